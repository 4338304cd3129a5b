// Ids of the raster map's dialogs and their controls: the icon pool dialogs
// and the placemark property dialog. String ids are in resource.h.
#pragma once

#include "uiResource.h"

#define IDD_ICON_MANAGER 179
#define IDD_PLACEMARK_PROP 264
#define IDD_ICON_SELECTOR 266

// Icon Manager (179) and icon selector (266). The Icon Manager's Close button
// ends the dialog with its own id, as IDCLOSE does.
#define IDC_ICON_CLOSE 8
#define IDC_ICON_LIST 1046
#define IDC_ICON_POOL_LABEL 1047
#define IDC_ICON_IMPORT 1053
#define IDC_ICON_DELETE 1054

// Placemark properties (264).
#define IDC_PM_SEPARATOR 1079
#define IDC_PM_LON_LABEL 1097
#define IDC_PM_LAT_LABEL 1098
#define IDC_PM_NAME_LABEL 1193
#define IDC_PM_NAME 1194
#define IDC_PM_TIME_LABEL 1196
#define IDC_PM_TIME 1197
#define IDC_PM_LAT 1198
#define IDC_PM_LON 1199
#define IDC_PM_ALT_LABEL 1200
#define IDC_PM_ALT 1201
#define IDC_PM_PHOTOS_LABEL 1202
#define IDC_PM_PHOTOS 1203
#define IDC_PM_DESCRIPTION_LABEL 1204
#define IDC_PM_DESCRIPTION 1205
#define IDC_PM_GPS_GROUP 1220
#define IDC_PM_ATTACH 1326
#define IDC_PM_DETACH 1329
