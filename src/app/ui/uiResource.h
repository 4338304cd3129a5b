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

// Standard buttons.
#define IDC_BUTTON_OK 1
#define IDC_BUTTON_CANCEL 2
