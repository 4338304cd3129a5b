// Ids of the sharing windows: the sign-in dialogs, the pages of the upload
// wizards and the Facebook dialogs, with their controls. The ids of strings
// and commands are in resource.h with every other string and command id.
#pragma once

#include "resource.h"

// ---- Dialogs and pages ------------------------------------------------------------

#define IDD_FLICKR_AUTH 288
#define IDD_LOCR_AUTH 340
#define IDD_UPLOAD_SEL_PHOTO 289
#define IDD_UPLOAD_PHOTO_SETTING 290
#define IDD_UPLOAD_FLICKR_ACCOUNT 291
#define IDD_UPLOAD_LOCR_ACCOUNT 341
#define IDD_MANAGE_FACEBOOK_PRJ 366
#define IDD_UPLOAD_FACEBOOK 370
#define IDD_FACEBOOK_SEL_PHOTO 572
#define IDD_FACEBOOK_SEND_MSG 573
#define IDD_FACEBOOK_EDIT_COMMENT 574

// ---- Controls ---------------------------------------------------------------------

// The photo tick list of pages 289 and 572 (the list also on page 290).
#define IDC_UPLOAD_PHOTO_LIST 1203
#define IDC_UPLOAD_SEL_COUNT 1250
#define IDC_UPLOAD_SELECT_ALL 1253
#define IDC_UPLOAD_CLEAR_SEL 1254

// Photo selection 289.
#define IDC_UPLOAD_SEL_PROMPT 1251

// Per-photo settings 290.
#define IDC_UPLOAD_SETTING_PROMPT 1252
#define IDC_UPLOAD_TITLE_CHECK 1236
#define IDC_UPLOAD_TITLE_LABEL 1237
#define IDC_UPLOAD_TITLE 1226
#define IDC_UPLOAD_DESCRIPTION_CHECK 1238
#define IDC_UPLOAD_DESCRIPTION_LABEL 1153
#define IDC_UPLOAD_DESCRIPTION 1227
#define IDC_UPLOAD_TAGS_CHECK 1240
#define IDC_UPLOAD_TAGS_LABEL 1241
#define IDC_UPLOAD_TAGS 1228

// Account, privacy and size 291 and 341.
#define IDC_UPLOAD_ACCOUNT_LABEL 1244
#define IDC_UPLOAD_ACCOUNT 1232
#define IDC_UPLOAD_PRIVACY_LABEL 1245
#define IDC_UPLOAD_PUBLIC 1238
#define IDC_UPLOAD_PRIVATE 1239
#define IDC_UPLOAD_FRIENDS 1240
#define IDC_UPLOAD_FAMILY 1241
#define IDC_UPLOAD_SIZE_LABEL 1246
#define IDC_UPLOAD_SIZE 1242
#define IDC_UPLOAD_DELETE_ACCOUNT 1273
#define IDC_UPLOAD_NEW_ACCOUNT 1338

// Flickr sign-in 288.
#define IDC_FLICKR_AUTH_TEXT1 1234
#define IDC_FLICKR_AUTH_TEXT2 1235
#define IDC_FLICKR_AUTH_LINE 1079

// locr sign-in 340.
#define IDC_LOCR_AUTH_NAME_LABEL 1244
#define IDC_LOCR_AUTH_PASSWORD_LABEL 1339
#define IDC_LOCR_AUTH_NAME 1226
#define IDC_LOCR_AUTH_PASSWORD 1227

// The browser tabs of 366 and 370, and the rule above 366's button.
#define IDC_FB_TABS 1462
#define IDC_FB_MANAGE_LINE 1079

// Tracks and photos 572.
#define IDC_FB_TRACKS_LABEL 1260
#define IDC_FB_TRACK_GRID 1233
#define IDC_FB_PHOTOS_LABEL 1463
#define IDC_FB_EDGE_LABEL 1348
#define IDC_FB_EDGE 1232
#define IDC_FB_PIXELS_LABEL 1171

// Photo comments 574.
#define IDC_FB_COMMENT_GRID 1472

// Wall message 573.
#define IDC_FB_MSG_PROMPT 1466
#define IDC_FB_MSG_LABEL 1467
#define IDC_FB_MSG 1226
#define IDC_FB_NAME_LABEL 1193
#define IDC_FB_NAME 1194
#define IDC_FB_DESCRIPTION_LABEL 1204
#define IDC_FB_DESCRIPTION 1205
