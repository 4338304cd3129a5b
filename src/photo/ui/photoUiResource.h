// Ids of the photo and media windows: dialogs, controls, timers and the
// message the remove buttons send to the main window.
#pragma once

#include "resource.h"

#define IDD_SHIFT_PHOTO_TIME 257
#define IDD_PHOTO_MGR 253
#define IDD_PHOTO_LIST_DLG 256
#define IDD_MEDIA_LIST_DLG 301

// The remove buttons' request to the main window (WM_APP + 1231); the main
// frame answers with its "Remove Photo" command.
#define WM_PHOTO_REMOVE_REQUEST 33999

// Shift dialog 257.
#define IDC_SHIFT_PLUS 1157
#define IDC_SHIFT_MINUS 1158
#define IDC_SHIFT_DAYS 1159
#define IDC_SHIFT_HOURS 1160
#define IDC_SHIFT_MINUTES 1161
#define IDC_SHIFT_SECONDS 1162
#define IDC_SHIFT_DAYS_LABEL 1164
#define IDC_SHIFT_HOURS_LABEL 1165
#define IDC_SHIFT_MINUTES_LABEL 1166
#define IDC_SHIFT_SECONDS_LABEL 1167
#define IDC_SHIFT_APPLY_GROUP 1336
#define IDC_SHIFT_ALL 1337
#define IDC_SHIFT_SELECTED 1267
#define IDC_SHIFT_BY_CAMERA 1268
#define IDC_SHIFT_CAMERA 1232

// Photo viewer pane 253.
#define IDC_PHOTO_STRIP 1149
#define IDC_PHOTO_VIEWER 1155
#define IDC_PHOTO_PREV 1157
#define IDC_PHOTO_NEXT 1158
#define IDC_PHOTO_NAME 1151
#define IDC_PHOTO_TIME 1152
#define IDC_PHOTO_ROTATE_LEFT 1150
#define IDC_PHOTO_ROTATE_RIGHT 1154
#define IDC_PHOTO_REMOVE 1156
#define IDC_PHOTO_COMMENT_LABEL 1153
#define IDC_PHOTO_COMMENT 1076
#define IDT_PHOTO_COMMENT 20

// Photo list pane 256.
#define IDC_PHOTOLIST_GRID 1157
#define IDC_PHOTOLIST_VIEWER 1155
#define IDC_PHOTOLIST_PROPS 1156
#define IDC_PHOTOLIST_REMOVE 1331

// Media list pane 301.
#define IDC_MEDIA_GRID 1288
#define IDC_MEDIA_PLAYER 1290
#define IDC_MEDIA_PROPS 1291
#define IDC_MEDIA_FULL_SCREEN 1292
#define IDC_MEDIA_REMOVE 1293
// The player's own controls, under its picture.
#define IDC_MEDIA_PLAY 1294
#define IDC_MEDIA_PAUSE 1295
#define IDC_MEDIA_STOP 1296
#define IDC_MEDIA_SEEK 1297
#define IDC_MEDIA_TIME 1298

#define IDC_BUTTON_OK 1
#define IDC_BUTTON_CANCEL 2
