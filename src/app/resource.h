// Numeric ids of the program's resources: strings, commands, dialogs,
// controls, menus and bitmaps. The texts of the string ids are in the string
// tables under res/strings/ (one per language); command ids double as string
// ids whose text is a status prompt and a tooltip separated by a line feed.
#pragma once

// ---- Strings ----------------------------------------------------------------

// Project error messages; "%s" stands for the name given with the code.
#define IDS_NAME_EXISTS_OR_INVALID 24
#define IDS_TEMPLATE_EXISTS_REPLACE 32
#define IDS_DELETE_ACTIVE_PROJECT 33
#define IDS_ERR_CREATE_DIR 34
#define IDS_ERR_NOT_DIRECTORY 35
#define IDS_ERR_PROJECT_MISSING 36
#define IDS_ERR_DELETE_PROJECT 37
#define IDS_ERR_RENAME_PROJECT 38
#define IDS_ERR_RENAME_DIR 39
#define IDS_ERR_TEMPLATE_MISSING 40
#define IDS_ERR_DELETE_TEMPLATE 41
#define IDS_ERR_CREATE_MAP 42
#define IDS_ERR_DELETE_MAP 43
#define IDS_ERR_DELETE_FILE 44
#define IDS_ERR_CREATE_FILE 45
#define IDS_ERR_NO_ACTIVE_PROJECT 46
#define IDS_ERR_COPY_FILE 47
#define IDS_ERR_MOVE_FILE 48
#define IDS_ERR_ICON_EXISTS 49
#define IDS_ERR_NO_DATA_IN_DEVICE 136
#define IDS_ERR_LOAD_RAPI 140
#define IDS_ERR_CONNECT_MOBILE 142
#define IDS_ERR_PROJECT_EXISTS 262
#define IDS_ERR_OPEN_PROJECT 23377
#define IDS_ERR_SAVE_PROJECT 23380

// Document and project commands.
#define IDS_GLOBAL_MAP 76
#define IDS_TRACK_EDITOR 114
#define IDS_GENERATING_KMZ 116
#define IDS_DESCRIPTION 135
#define IDS_ERR_EXPORT_TRACKS 256
#define IDS_SAVE_CHANGES 327
#define IDS_UNTITLED 341
#define IDS_ASK_SIMPLIFY_KML 414

// Button captions of the user-interface kit.
#define IDS_BUTTON_OK 61195
#define IDS_BUTTON_CANCEL 61196

// ---- Commands -----------------------------------------------------------------

#define ID_FILE_NEW 57600
#define ID_FILE_OPEN 57601
#define ID_FILE_SAVE 57603
#define ID_FILE_SAVE_AS 57604
#define ID_APP_ABOUT 57664
#define ID_APP_EXIT 57665

#define ID_INSERT_MAP 32793
#define ID_ADD_NEW_POI 32800
#define ID_MAP_VIEW_STEP 32811
#define ID_ZOOM_100 32839
#define ID_FIT_TO_WINDOW 32840
#define ID_AREA_ZOOM 32841
#define ID_USERS_MANUAL 32951
#define ID_VIEW_IN_GOOGLE_EARTH 32969
#define ID_EXPORT_KMZ 32971
#define ID_ONLINE_SUPPORT 33005
#define ID_SOFTWARE_UPDATE 33012
#define ID_EXPORT_TRACKS 33014
#define ID_DISPLAY_DAYLIGHT_SAVING 33039

// Status-bar pane of the display time zone.
#define ID_INDICATOR_TIME_ZONE 32810

// ---- Dialogs, templates and windows --------------------------------------------

#define IDD_ABOUTBOX 100
#define IDR_POI_DOC_TEMPLATE 121
// First raster map view window; each further view adds the document's view count.
#define IDW_MAP_VIEW_FIRST 59649
