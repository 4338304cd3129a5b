// Ids of the web map's windows and dialogs and of their controls: the map
// key dialog, the object info dialog and popup, and the browser control. String
// and command ids are in resource.h.
#pragma once

#include "uiResource.h"

#define IDD_OBJ_POPUP_INFO 204
#define IDD_OBJ_INFO_WEB 212
#define IDD_GMAP_KEY 352

// The browser control of the embedding windows.
#define IDC_WEB_BROWSER 10001

// Object info dialog (212) and popup (204): the page's browser is the same id.
#define IDC_OBJ_INFO_BROWSER 1069
#define IDC_OBJ_INFO_TOOLBAR 1081

// Map key dialog (352).
#define IDC_GMAP_KEY_EDIT 1226
#define IDC_GMAP_KEY_LINK 1273
#define IDC_GMAP_KEY_PROMPT 1366
