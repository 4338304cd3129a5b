// Ids of the logger configuration windows: the logging-mode pages and the
// controls of the generic configuration dialog (297), the per-model
// dialogs (511, 576, 582, 588, 592) and their pages. The configuration
// dialogs share most of their controls, so one id keeps one name here.
#pragma once

#include "resource.h"
#include "uiResource.h"

// Logging-mode pages of the per-model dialogs.
#define IDD_PAGE_SUVANO_NORMAL 577
#define IDD_PAGE_ZORINDPRO_SMART 578
#define IDD_PAGE_ZORINDPRO_CAR 579
#define IDD_PAGE_HARLEXLITE_SMART 584
#define IDD_PAGE_HARLEXLITE_1HZ 585
#define IDD_PAGE_VARDELC_SMART 586
#define IDD_PAGE_VARDELC_1HZ 587
#define IDD_PAGE_SUVANO_SMART 590
#define IDD_PAGE_SUVANO_CAR 591
#define IDD_PAGE_JOMIRA_NORMAL 593

// Connection and device name.
#define IDC_CONNECTION_GROUP 1175
#define IDC_AUTO_SCAN 1176
#define IDC_MANUAL_SETTING 1177
#define IDC_COM_PORT 1178
#define IDC_COM_PORT_LABEL 1182
#define IDC_RECONNECT 1221
#define IDC_RESET_DEVICE 1223
#define IDC_DEVICE_NAME 1206
#define IDC_DEVICE_NAME_LABEL 1207

// Log setting: the mode radios and their pictures.
#define IDC_LOG_SETTING_GROUP 1184
#define IDC_MODE_GENERAL 1269
#define IDC_MODE_CAR 1266
#define IDC_MODE_CYCLING 1267
#define IDC_MODE_HIKING 1268
#define IDC_PICTURE_CAR 1270
#define IDC_PICTURE_CYCLING 1271
#define IDC_PICTURE_HIKING 1272
#define IDC_MODE_TABS 1375

// Criteria rows and the device-status column.
#define IDC_LOG_CRITERIA_LABEL 1285
#define IDC_STATUS_LABEL 1301
#define IDC_PERIOD_CHECK 1185
#define IDC_PERIOD 1180
#define IDC_PERIOD_UNIT 1186
#define IDC_PERIOD_STATUS 1302
#define IDC_PERIOD_STATUS_UNIT 1187
#define IDC_DISTANCE_CHECK 1275
#define IDC_DISTANCE 1181
#define IDC_DISTANCE_UNIT 1188
#define IDC_DISTANCE_STATUS 1303
#define IDC_DISTANCE_STATUS_UNIT 1189
#define IDC_SPEED_CHECK 1277
#define IDC_SPEED 1278
#define IDC_SPEED_UNIT 1279
#define IDC_SPEED_STATUS 1304
#define IDC_SPEED_STATUS_UNIT 1280

// Speed band of the smart log.
#define IDC_AUTO_GEAR 1056
#define IDC_BAND_LOW_TEXT 1356
#define IDC_BAND_MID_TEXT 1357
#define IDC_BAND_HIGH_TEXT 1358
#define IDC_LOW_SPEED_LABEL 1360
#define IDC_LOW_SPEED 1355
#define IDC_LOW_SPEED_VALUE 1362
#define IDC_HIGH_SPEED_LABEL 1361
#define IDC_HIGH_SPEED 1354
#define IDC_HIGH_SPEED_VALUE 1363

// Data log memory.
#define IDC_MEMORY_GROUP 1281
#define IDC_MEMORY_BAR 1282
#define IDC_MEMORY_TEXT 1283
#define IDC_WHEN_FULL_LABEL 1296
#define IDC_OVERWRITE 1295
#define IDC_STOP_LOG 1298

// Switches and buttons (OK and Cancel are IDC_BUTTON_OK and IDC_BUTTON_CANCEL).
#define IDC_FIVE_HZ 1284
#define IDC_JOMIRA_FIVE_HZ 1426
#define IDC_VIBRATION 1425
#define IDC_BUZZER 1455
#define IDC_HOT_START 1276
#define IDC_CHECK_PASSWORD 1274
#define IDC_SET_PASSWORD 1273
#define IDC_DOWNLOAD_AGPS 1009
#define IDC_APPLY 1299

// AGPS dialog.
#define IDC_AGPS_START 1353
#define IDC_AGPS_END 1355
#define IDC_AGPS_EXPIRES 1354

// Logger login dialog.
#define IDC_LOGIN_USER_LABEL 1193
#define IDC_LOGIN_PASSWORD_LABEL 1339
#define IDC_LOGIN_USER 1194
#define IDC_LOGIN_PASSWORD 1227

// Read-from choice and the log files dialog.
#define IDC_READ_FROM_DEVICE 1337
#define IDC_READ_FROM_FILE 1267
#define IDC_LOG_FILES_FOLDER 1273
#define IDC_LOG_FILES_LABEL 1371
#define IDC_LOG_FILES_GRID 1372

// Live tracker pane.
#define IDC_TRACKER_START 1370
#define IDC_TRACKER_PORTS 1232
#define IDC_TRACKER_TEXT 1226
#define IDC_TRACKER_SPEED 1227
#define IDC_TRACKER_COMPASS 1228

// Tracker configuration dialog and its pages.
#define IDC_KQ_MAP 1069
#define IDC_KQ_TABS 1375
#define IDC_KQ_TONE_LABEL 1389
#define IDC_KQ_POWER_ON_TONE 1274
#define IDC_KQ_POWER_OFF_TONE 1378
#define IDC_KQ_ALLOW_ALL 1274
#define IDC_KQ_PERIODICAL_LABEL 1453
#define IDC_KQ_PERIODICAL 1454
#define IDC_KQ_ENABLE 1274
#define IDC_KQ_PASSWORD_LABEL 1481
#define IDC_KQ_PASSWORD 1227

// Track selection before a device operation (the ids of the track selection dialog).
#define IDC_SELECT_TRACK_PROMPT 1260
#define IDC_SELECT_TRACK_LIST 1261
