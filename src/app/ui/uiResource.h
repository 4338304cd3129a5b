// Ids of the application windows' own parts: dialogs, the main frame's bars
// and panes, and the controls of the About box. The ids of strings and
// commands are in resource.h with every other string and command id.
#pragma once

#include "resource.h"

// ---- Dialogs and controls --------------------------------------------------------

#define IDD_PROGRESS 101
#define IDD_PRJMGR 177
#define IDD_SAVE_AS 180
#define IDD_OPTIONS 170
#define IDD_RENAME 296
#define IDD_CONVERT_OBM 367

// Main frame.
#define IDW_MENUBAR ID_VIEW_MENUBAR
#define IDW_TOOLBAR 59392
#define IDW_STATUS_BAR 59393
#define IDW_RIGHT_BAR ID_VIEW_RIGHT_BAR
#define IDW_RIGHT_TABS 1
#define IDW_LEFT_TABS_CREATED 59903
#define IDW_LEFT_TABS 59648
#define IDW_DOWNLOAD_ANIM 5005
#define IDC_TZ_LABEL 1127
#define IDC_TZ_COMBO 1128
#define IDC_DST_CHECK 1129
#define IDD_TRACK_LIST 300
#define IDD_SPEED_ALTITUDE 321
#define IDD_PHOTO_VIEW 253
#define IDD_PHOTO_LIST 256
#define IDD_MEDIA_LIST 301

// About box.
#define IDC_ABOUT_VERSION 1008
#define IDC_ABOUT_NOTICE 1009
#define IDC_ABOUT_RIGHTS 1010
#define IDC_ABOUT_PICTURE 1011
#define IDC_ABOUT_BUILD_DATE 1073
#define IDC_ABOUT_LOGO 1222
#define IDC_ABOUT_URL 1224
#define IDC_ABOUT_COMPANY 1225

// Progress dialog (101).
#define IDC_PROGRESS_CANCEL 1
#define IDC_PROGRESS_BAR 1001
#define IDC_PROGRESS_LINE1 1002
#define IDC_PROGRESS_LINE2 1003

// Archive conversion dialog (367).
#define IDC_CONVERT_SOURCE 1226
#define IDC_CONVERT_TARGET 1227
#define IDC_CONVERT_BROWSE_SOURCE 1273
#define IDC_CONVERT_BROWSE_TARGET 1365
#define IDC_CONVERT_SOURCE_LABEL 1482
#define IDC_CONVERT_TARGET_LABEL 1483
#define IDC_CONVERT_GROUP 1484

// Standard buttons, and the sunken line above them.
#define IDC_BUTTON_OK 1
#define IDC_BUTTON_CANCEL 2
#define IDC_SEPARATOR 1002

// Options dialog (170).
#define IDC_OPT_UNIT_GROUP 1141
#define IDC_OPT_DISTANCE_LABEL 1142
#define IDC_OPT_DISTANCE 1138
#define IDC_OPT_LATLONG_LABEL 1143
#define IDC_OPT_DMS 1139
#define IDC_OPT_DEGREES 1140
#define IDC_OPT_TRACK_GROUP 1147
#define IDC_OPT_SEPARATE_LABEL 1176
#define IDC_OPT_SEPARATE 1175
#define IDC_OPT_SEPARATE_UNIT 1233
#define IDC_OPT_SEPARATE_MINUTES 1177
#define IDC_OPT_PHOTO_GROUP 1144
#define IDC_OPT_ZONE_LABEL 1168
#define IDC_OPT_ZONE 1145
#define IDC_OPT_PHOTO_DST 1373
#define IDC_OPT_DIFF_LABEL 1174
#define IDC_OPT_DIFF 1172
#define IDC_OPT_DIFF_MINUTES 1173
#define IDC_OPT_GROUP_LABEL 1178
#define IDC_OPT_GROUP 1179
#define IDC_OPT_GROUP_METERS 1180
#define IDC_OPT_MAP_GROUP 1146
#define IDC_OPT_KMZ_LABEL 1170
#define IDC_OPT_KMZ 1169
#define IDC_OPT_KMZ_PIXELS 1171
#define IDC_OPT_SERVER_LABEL 1374
#define IDC_OPT_SERVER 1318
#define IDC_OPT_CHINA 1259
#define IDC_OPT_LANG_GROUP 1230
#define IDC_OPT_LANG_LABEL 1231
#define IDC_OPT_LANG 1232
#define IDC_OPT_PRELOAD 1274

// Project Manager dialog (177).
#define IDC_PRJMGR_LIST 1033
#define IDC_PRJMGR_LIST_LABEL 1034
#define IDC_PRJMGR_OPEN 1035
#define IDC_PRJMGR_RENAME 1036
#define IDC_PRJMGR_DELETE 1037
#define IDC_PRJMGR_IMPORT 1038
#define IDC_PRJMGR_EXPORT 1039

// Rename dialog (296) and Save As dialog (180).
#define IDC_RENAME_NEW_NAME 1226
#define IDC_RENAME_OLD_LABEL 1263
#define IDC_RENAME_NEW_LABEL 1264
#define IDC_RENAME_OLD_NAME 1265
#define IDC_SAVE_AS_LABEL 1003
#define IDC_SAVE_AS_NAME 1004
