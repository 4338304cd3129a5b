// Ids of the destination windows: their dialogs and controls. The ids of
// strings are in resource.h with every other string id. One control may
// carry the same id in several dialogs; a name that starts IDC_DEST_ is one
// such shared part.
#pragma once

#include "uiResource.h"

#define IDD_DEST_LIST 310
#define IDD_DEST_PROP 311
#define IDD_EDIT_CATEGORY 312
#define IDD_SELECT_DEST 313
#define IDD_TAG_SELECTOR 320
#define IDD_DEVICE_DEST_LIST 343
#define IDD_DEVICE_DEST_PROP 345
#define IDD_ROUTE_PROP 346
#define IDD_DEST_LIST_PANEL 575

// Shared by the dialogs.
#define IDC_DEST_SEPARATOR 1079
#define IDC_DEST_GRID 1305

// Tool buttons of the destination lists 310, 575 and 343.
#define IDC_DEST_IMPORT 1325
#define IDC_DEST_EXPORT 1327
#define IDC_DEST_WRITE_DEVICE 1273
#define IDC_DEST_READ_DEVICE 1274
#define IDC_DEST_PROPERTIES 1307
#define IDC_DEST_REMOVE 1306

// The texts of one destination, in list 310 and property dialog 311.
#define IDC_DEST_BRIEF_LABEL 1314
#define IDC_DEST_BRIEF 1227
#define IDC_DEST_DESCRIPTION_LABEL 1204
#define IDC_DEST_DESCRIPTION 1205
#define IDC_DEST_TAGS_LABEL 1241
#define IDC_DEST_TAGS 1228

// Name and position, in property dialogs 311 and 345.
#define IDC_DEST_NAME_LABEL 1193
#define IDC_DEST_NAME 1194
#define IDC_DEST_GPS_GROUP 1220
#define IDC_DEST_LATITUDE_LABEL 1098
#define IDC_DEST_LATITUDE 1198
#define IDC_DEST_LONGITUDE_LABEL 1097
#define IDC_DEST_LONGITUDE 1199

// Destination list 310.
#define IDC_DESTLIST_SEARCH_LABEL 1309
#define IDC_DESTLIST_SEARCH 1226
#define IDC_DESTLIST_CLEAR_SEARCH 1323
#define IDC_DESTLIST_TAG_GROUP 1311
#define IDC_DESTLIST_TAG_LIST 1312
#define IDC_DESTLIST_CLEAR_TAG 1324
#define IDC_DESTLIST_CATEGORY 1308
#define IDC_DESTLIST_INFO_GROUP 1313
#define IDC_DESTLIST_TAG_SELECTOR 1310

// Property dialog 311.
#define IDC_DESTPROP_CATEGORY_LABEL 1307
#define IDC_DESTPROP_CATEGORY 1232
#define IDC_DESTPROP_RATING_LABEL 1319
#define IDC_DESTPROP_RATING 1233
#define IDC_DESTPROP_PICTURE 1320
#define IDC_DESTPROP_SCHEDULE 1274
#define IDC_DESTPROP_WHEN 1364

// Category names 312: labels and boxes of the category ids 0, 1, ... in a row.
#define IDC_EDITCAT_FIRST_LABEL 1308
#define IDC_EDITCAT_FIRST_NAME 1226
#define IDC_EDITCAT_SET_DEFAULT 1273

// Tag selector 320.
#define IDC_TAGSEL_LIST 1327
#define IDC_TAGSEL_CLOSE 1273

// Selection dialog 313.
#define IDC_SELDEST_PROMPT 1321

// Device destination and route list 343.
#define IDC_DEVLIST_WAYPOINT_GROUP 1350
#define IDC_DEVLIST_ROUTE_GROUP 1351
#define IDC_DEVLIST_ADD_ROUTE 1326
#define IDC_DEVLIST_ROUTE_PROPERTIES 1328
#define IDC_DEVLIST_REMOVE_ROUTE 1329
#define IDC_DEVLIST_ROUTES 1343

// Route editor 346.
#define IDC_ROUTE_AVAILABLE 1344
#define IDC_ROUTE_POINTS 1345
#define IDC_ROUTE_ADD 1346
#define IDC_ROUTE_REMOVE 1306
#define IDC_ROUTE_UP 1327
#define IDC_ROUTE_DOWN 1328
#define IDC_ROUTE_NAME_LABEL 1347
#define IDC_ROUTE_NAME 1226
