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
#define IDS_ERR_NO_DISK_SPACE 23390
#define IDS_ERR_DB_OWN_DEFINITION 23391
#define IDS_ERR_DB_OWN_OBJECT 23392
#define IDS_ERR_DISK_FULL 23395
#define IDS_ERR_WORKSPACE_DISK_FULL 39220
// After an export whose archive is whole: the open project could not take
// the archive's name (the line of what failed and the line of the archive).
#define IDS_ERR_TAKE_ARCHIVE_NAME 39221
#define IDS_ARCHIVE_WRITTEN_WHOLE 39222
// The reason of a file that could not be made in a folder the user may not write.
#define IDS_ERR_FOLDER_READ_ONLY 39223
#define IDS_ERR_DB_ROW_MISSING 23397
#define IDS_ERR_DB_UNREADABLE 23398

// Document and project commands.
#define IDS_GLOBAL_MAP 76
#define IDS_TRACK_EDITOR 114
#define IDS_GENERATING_KMZ 116
#define IDS_KMZ_DONE 39372
// The KMZ export's progress lines.
#define IDS_KMZ_PREPARING_KML 39375
#define IDS_KMZ_PACKING_ICONS 39376
#define IDS_KMZ_PACKING 39377
#define IDS_KMZ_CLEANING 39378
// A page of the web view that could not be written (the path for its "%s").
#define IDS_ERR_WRITE_HTML 39379
#define IDS_DESCRIPTION 135
#define IDS_ERR_EXPORT_TRACKS 256
#define IDS_SAVE_CHANGES 327
#define IDS_UNTITLED 341
#define IDS_ASK_SIMPLIFY_KML 414
// Icon pool dialogs.
#define IDS_ICON_REPLACE 31
#define IDS_ICON_MANAGER 162
#define IDS_ICON_POOL 163
#define IDS_ICON_IMPORT 164
#define IDS_ICON_CLOSE 165
// The raster map view's picture that does not load.
#define IDS_OPEN_IMAGE_FAILED 2000
#define IDS_OPEN_IMAGE_ERROR 2001
// The raster map window: hints, readout, track point labels, questions and
// the tooltips of its buttons.
#define IDS_MAP_LINE_HINT 79
#define IDS_MAP_PROPERTY 134
#define IDS_MAP_LATITUDE 241
#define IDS_MAP_LONGITUDE 242
#define IDS_MAP_ALTITUDE 243
#define IDS_MAP_KMH 266
#define IDS_MAP_ELAPSED 290
#define IDS_MAP_SPEED 291
#define IDS_MAP_MIH 304
#define IDS_MAP_METRES 305
#define IDS_MAP_FEET 306
#define IDS_MAP_DELETE_SELECTION 308
#define IDS_MAP_ZOOM_IN 335
#define IDS_MAP_ZOOM_OUT 336
#define IDS_MAP_UNDO 337
#define IDS_MAP_REDO 338
#define IDS_MAP_REMOVE 339
#define IDS_MAP_AREA_SELECTION 340
// The placemark property dialog.
#define IDS_PM_DESCRIPTION 199
#define IDS_PM_CAPTION 237
#define IDS_PM_NAME 238
#define IDS_PM_GPS_INFO 239
#define IDS_PM_DATE_TIME 240
#define IDS_PM_PHOTOS 244
#define IDS_PM_ATTACH 329
#define IDS_PM_DETACH 330
// Labels of the raster map window's context menu (menu 167).
#define IDS_MENU_MAP_SPLIT_TRACK 46500
#define IDS_MENU_MAP_DELETE_POINT 46501
#define IDS_MENU_MAP_DELETE_SELECTED 46502
#define IDS_MENU_MAP_PROPERTIES 46503

// Button captions of the user-interface kit.
#define IDS_BUTTON_OK 61195
#define IDS_BUTTON_CANCEL 61196

// Texts of the windows.
#define IDS_YOU_MUST_GIVE_NAME 21
#define IDS_ENTER_NAME 27
#define IDS_ASK_DELETE_PROJECT 51
#define IDS_BUILD_DATE 58
#define IDS_METRIC 93
#define IDS_IMPERIAL 94
#define IDS_WND_TABS 96
#define IDS_PHOTO_VIEW 97
#define IDS_PHOTO_LIST 99
#define IDS_DISPLAY_TIME_ZONE 115
#define IDS_CONNECTING_GPS 125
#define IDS_GOOGLE_MAP 133
#define IDS_ASK_CLEAR_LOG 139
#define IDS_UNIT_AND_COORD 143
#define IDS_LATLONG 145
#define IDS_DEG_MIN_SEC 146
#define IDS_DEGREES 147
#define IDS_PHOTO 148
#define IDS_ABOUT 149
#define IDS_ALL_RIGHTS_RESERVED 150
#define IDS_SECONDS 158
#define IDS_METERS 160
#define IDS_COMPLETE 174
#define IDS_UPLOAD_FLICKR_CAPTION 181
#define IDS_GOOGLE_EARTH_MAP 187
#define IDS_CHINA_GOOGLE_MAP 188
#define IDS_LATITUDE_LABEL 241
#define IDS_LONGITUDE_LABEL 242
#define IDS_TRACK_LIST 245
#define IDS_RENAME 248
#define IDS_OLD_NAME 249
#define IDS_NEW_NAME 250
#define IDS_SELECT_EXPORT_TRACKS 255
#define IDS_MEDIA_LIST 271
#define IDS_ASK_RESET_DEVICE 278
#define IDS_SPEED_ALTITUDE_VIEW 333
#define IDS_SELECT_MERGE_TRACKS 343
#define IDS_TRACK 344
#define IDS_SEPARATE_TRACKS 345
#define IDS_GROUP_PHOTOS 346
#define IDS_MERGE_FAILED 347
#define IDS_DAYLIGHT_SAVING 378
#define IDS_SELECT_FOLDER 418
#define IDS_STAMP_PHOTO 488
#define IDS_ASK_STAMP_PHOTO 489
#define IDS_RESET_DEVICE_DONE 509
#define IDS_RATING_NONE 5005
#define IDS_YES_TEXT 5006
#define IDS_NO_TEXT 5007
#define IDS_APP_TITLE 57344
#define IDS_IDLE_PROMPT 57345
#define IDS_DISTANCE_UNIT 61185
#define IDS_PHOTO_TIME_ZONE 61186
#define IDS_MAX_PHOTO_DIFF 61187
#define IDS_MINUTES 61188
#define IDS_KMZ_PHOTO_SIZE 61190
#define IDS_PIXELS 61191
#define IDS_DISPLAY_LANGUAGE 61192
#define IDS_PREFERRED_LANGUAGE 61193
#define IDS_OPTIONS 61194

// Track selection dialog (287).
#define IDS_SELECT_TRACK 173
#define IDS_TRACK_NAME 232
#define IDS_START_TIME 233
#define IDS_END_TIME 234
#define IDS_TOTAL_DISTANCE 235
#define IDS_SELECT_ADD_TRACKS 236
#define IDS_SELECT_ADD_TRACKS2 254

// Track list, playback and the speed and altitude chart.
#define IDS_TIME 12
#define IDS_COLOR 246
#define IDS_DURATION 247
#define IDS_LINE_WIDTH 251
#define IDS_UNIT_KMH 266
#define IDS_TRACK_PROPERTIES 270
#define IDS_UNIT_MPH 304
#define IDS_UNIT_M 305
#define IDS_UNIT_FT 306
#define IDS_ASK_DELETE_SELECTION 308
#define IDS_REMOVE_SELECTED 334
#define IDS_PLAY 349
#define IDS_STOP 350
#define IDS_TIME_LABEL 351
#define IDS_PHOTO_SLIDE_SHOW 352
#define IDS_PLAY_VERY_FAST 353
#define IDS_PLAY_FAST 354
#define IDS_PLAY_NORMAL 355
#define IDS_PLAY_SLOW 356
#define IDS_PLAY_VERY_SLOW 357
#define IDS_SPEED 358
#define IDS_ALTITUDE 359
#define IDS_DISTANCE 381
#define IDS_STOPPED_TIME 382
#define IDS_MAX_SPEED 383
#define IDS_AVERAGE_SPEED 384
#define IDS_TOTAL_ASCENT 385
#define IDS_TOTAL_DESCENT 386
#define IDS_UNIT_KM 387
#define IDS_UNIT_MI 388
#define IDS_MOVING_TIME 59394

// Labels of the menu bar (menu 121).
#define IDS_MENU_FILE 46000
#define IDS_MENU_PHOTO 46001
#define IDS_MENU_TRACK 46002
#define IDS_MENU_UPLOAD 46003
#define IDS_MENU_TOOLS 46004
#define IDS_MENU_HELP 46005
#define IDS_MENU_ADD_MEDIA 46006
#define IDS_MENU_READ_LOG 46010
#define IDS_MENU_CLEAR_LOG 46011
#define IDS_MENU_CONFIG_GPS 46012
#define IDS_MENU_RESET_DEVICE 46013
#define IDS_MENU_DOWNLOAD_AGPS 46014
#define IDS_MENU_NEW_PROJECT 46015
#define IDS_MENU_OPEN_PROJECT 46016
#define IDS_MENU_SAVE_PROJECT 46017
#define IDS_MENU_SAVE_PROJECT_AS 46018
#define IDS_MENU_EXPORT_TRACKS 46019
#define IDS_MENU_CONVERT_OBM 46020
#define IDS_MENU_GOOGLE_EARTH 46021
#define IDS_MENU_EXPORT_KMZ 46022
#define IDS_MENU_EXIT 46023
#define IDS_MENU_FROM_FOLDER 46030
#define IDS_MENU_FROM_FILES 46031
#define IDS_MENU_REMOVE_PHOTO 46032
#define IDS_MENU_GEOTAG 46033
#define IDS_MENU_SHIFT_TIME 46034
#define IDS_MENU_STAMP_PHOTO 46035
#define IDS_MENU_SPLIT_TRACK 46040
#define IDS_MENU_MERGE_TRACKS 46041
#define IDS_MENU_REMOVE_SELECTED 46042
#define IDS_MENU_PROPERTIES 46043
#define IDS_MENU_DAYLIGHT_SAVING 46044
#define IDS_MENU_UPLOAD_FLICKR 46050
#define IDS_MENU_UPLOAD_LOCR 46051
#define IDS_MENU_OPTIONS 46060
#define IDS_MENU_USERS_MANUAL 46070
#define IDS_MENU_ABOUT 46071

// Photo and media panes, their grids, the shift dialog and the photo commands.
#define IDS_DATE 13
#define IDS_NAME 57
#define IDS_LATITUDE 64
#define IDS_LONGITUDE 65
#define IDS_PHOTO_NAME 102
#define IDS_GEO_TAGGED 103
#define IDS_PLACE_MARK 104
#define IDS_DATE_TIME 105
#define IDS_MAKE 106
#define IDS_MODEL 107
#define IDS_FLASH_USED 108
#define IDS_FOCAL_LENGTH 109
#define IDS_EXPOSURE_TIME 110
#define IDS_APERTURE 111
#define IDS_ISO_EQUIVALENT 112
#define IDS_EXPOSURE_BIAS 113
#define IDS_SHIFTING_PHOTO_TIME 117
#define IDS_WRITING_GPS_INFO 118
#define IDS_NEXT_PHOTO 128
#define IDS_PREVIOUS_PHOTO 129
#define IDS_ROTATE_LEFT 130
#define IDS_ROTATE_RIGHT 131
#define IDS_REMOVE_PHOTO_TIP 132
#define IDS_ADD_PHOTOS 138
#define IDS_COMMENTS 144
#define IDS_DAYS 169
#define IDS_HOURS 170
#define IDS_YES 259
#define IDS_NO 260
#define IDS_VIDEO_SIZE 272
#define IDS_MEDIA_DURATION 273
#define IDS_FULL_SCREEN 274
#define IDS_REMOVE_SELECTED_ITEMS 334
#define IDS_APPLY_PHOTOS 368
#define IDS_ALL_PHOTOS 369
#define IDS_SELECTED_PHOTOS 370
#define IDS_BY_CAMERA 371

// Texts of the Project Manager dialog's controls.
#define IDS_PRJMGR_CAPTION 46100
#define IDS_PRJMGR_LIST 46101
#define IDS_PRJMGR_OPEN 46102
#define IDS_PRJMGR_RENAME 46103
#define IDS_PRJMGR_DELETE 46104
#define IDS_PRJMGR_IMPORT 46105
#define IDS_PRJMGR_EXPORT 46106
#define IDS_PRJMGR_CLOSE 46107
#define IDS_SAVEAS_CAPTION 46110
#define IDS_SAVEAS_PROJECT_NAME 46111

// Destination dialogs and lists; the rating words (5000 to 5012) are read
// from the English table whatever the interface language.
#define IDS_CLOSE 165
#define IDS_DEST_INVALID_NAME 301
#define IDS_TAG_SELECTOR 326
#define IDS_DESTPROP_CAPTION 299
#define IDS_DESTPROP_BRIEF 322
#define IDS_DESTPROP_TAGS 323
#define IDS_DESTPROP_CATEGORY 324
#define IDS_DESTPROP_RATING 325
#define IDS_DESTPROP_SCHEDULE 413
#define IDS_DESTGRID_RATING 11
#define IDS_DESTGRID_CATEGORY 296
#define IDS_SELDEST_PROMPT 302
#define IDS_SELDEST_CAPTION 303
#define IDS_DESTLIST_EXPORT_FAILED 307
#define IDS_DESTLIST_SEARCH 311
#define IDS_DESTLIST_CLEAR_SEARCH 312
#define IDS_DESTLIST_TAG_FILTER 313
#define IDS_DESTLIST_CLEAR_TAG 314
#define IDS_DESTLIST_IMPORT 315
#define IDS_DESTLIST_EXPORT 316
#define IDS_DESTLIST_WRITE_DEVICE 317
#define IDS_DESTLIST_EDIT_CATEGORY 318
#define IDS_DESTLIST_PROPERTIES 319
#define IDS_DESTLIST_ITEM_INFO 321
#define IDS_DESTLIST_REMOVE 320
#define IDS_DESTLIST_READ_DEVICE 390
#define IDS_DESTLIST_WAYPOINT_LIST 391
#define IDS_DESTLIST_ROUTE_LIST 57666
#define IDS_DESTLIST_ADD_ROUTE 57667
#define IDS_DESTLIST_ROUTE_PROPERTIES 57668
#define IDS_DESTLIST_REMOVE_ROUTE 57669
#define IDS_RATING_EXCELLENT 5000
#define IDS_RATING_VERY_GOOD 5001
#define IDS_RATING_GOOD 5002
#define IDS_RATING_FAIR 5003
#define IDS_RATING_POOR 5004
#define IDS_PRICE_VERY_EXPENSIVE 5008
#define IDS_PRICE_EXPENSIVE 5009
#define IDS_PRICE_MODERATE 5010
#define IDS_PRICE_CHEAP 5011
#define IDS_PRICE_VERY_CHEAP 5012
#define IDS_EDITCAT_CAPTION 46510
#define IDS_EDITCAT_SET_DEFAULT 46511
// Online sharing: the sign-in dialogs and the upload wizards.
#define IDS_FLICKR_AUTH_CAPTION 175
#define IDS_FLICKR_AUTH_PROMPT 176
#define IDS_FLICKR_AUTH_RETURN 179
#define IDS_FLICKR_AUTH_DONE 180
#define IDS_SELECTED_COUNT 183
#define IDS_ASK_REMOVE_FLICKR_ACCOUNT 185
#define IDS_UPLOADING_FLICKR 186
#define IDS_DELETE_ACCOUNT 190
#define IDS_NEW_ACCOUNT 191
#define IDS_SELECT_PHOTOS 192
#define IDS_SELECT_PHOTOS_PROMPT 193
#define IDS_SELECT_ALL 194
#define IDS_CLEAR_SELECTION 195
#define IDS_UPLOAD_PHOTO_SETTING 196
#define IDS_EDIT_PHOTOS_PROMPT 197
#define IDS_TITLE_LABEL 198
#define IDS_DESCRIPTION_LABEL 199
#define IDS_TAGS_LABEL 200
#define IDS_UPLOAD_ACCOUNT_SETTING 201
#define IDS_ACCOUNT_NAME_LABEL 202
#define IDS_PRIVACY_SETTING 203
#define IDS_PUBLIC 204
#define IDS_PRIVATE 205
#define IDS_OPEN_FOR_FRIENDS 206
#define IDS_OPEN_FOR_FAMILY 207
#define IDS_MAX_PHOTO_EDGE 208
#define IDS_SIZE_500 209
#define IDS_SIZE_800 210
#define IDS_SIZE_1280 211
#define IDS_SIZE_1600 212
#define IDS_SIZE_2048 213
#define IDS_SIZE_FULL 216
#define IDS_ERR_FLICKR_AUTH 217
#define IDS_ERR_SERVER_NO_RESPONSE 218
#define IDS_ERR_OPEN_IMAGE 219
#define IDS_ERR_FLICKR_UPLOAD 220
#define IDS_ERR_FLICKR_SIZES 221
#define IDS_ERR_FLICKR_LOCATION 222
#define IDS_NAME_LABEL 238
#define IDS_FLICKR_AUTH_MAP 252
#define IDS_CONTINUE 253
#define IDS_UPLOADING_LOCR 374
#define IDS_ASK_REMOVE_LOCR_ACCOUNT 375
#define IDS_LOCR_AUTH_CAPTION 376
#define IDS_ERR_EMPTY_ACCOUNT 377
#define IDS_PASSWORD 379
#define IDS_INVALID_ACCOUNT 422
#define IDS_UPLOADING_FACEBOOK 492
#define IDS_FACEBOOK_AUTH 493
#define IDS_POST_TO_FACEBOOK 494
#define IDS_SELECT_TRACKS 496
#define IDS_SELECT_PHOTOS_LABEL 497
#define IDS_POST_ON_WALL 498
#define IDS_MESSAGE_LABEL 499
#define IDS_UPLOADING_N_OF_M 500
#define IDS_FB_PHOTO_SIZES 501
#define IDS_EDIT_PHOTO_COMMENTS 502
#define IDS_PHOTO_COLUMN 503
#define IDS_COMMENT_COLUMN 504
#define IDS_SHOW_PHOTO_ON_MAP 506
#define IDS_DELETE 507
#define IDS_ASK_DELETE_TRIP 508
// The upload wizards' buttons.
#define IDS_WIZARD_BACK 516
#define IDS_WIZARD_NEXT 517
#define IDS_WIZARD_FINISH 518
// Device configuration and log dialogs: results, progress, prompts and labels.
#define IDS_DEV_ERR_CONNECT 119
#define IDS_DEV_ERR_WRITE 120
#define IDS_DEV_ERR_READ 122
#define IDS_DEV_ERR_PROJECT 123
#define IDS_DEV_ERR_TEMP_FILE 124
#define IDS_DEV_CLEARING_LOG 141
#define IDS_DEV_CONFIG_TITLE 151
#define IDS_DEV_CONNECTION_SETTING 152
#define IDS_DEV_AUTO_SCAN_MODULE 153
#define IDS_DEV_MANUAL_SETTING 154
#define IDS_DEV_COM_PORT 155
#define IDS_DEV_LOG_SETTING 156
#define IDS_DEV_LOG_EVERY 157
#define IDS_DEV_CONNECT 161
#define IDS_DEV_CLOSE 165
#define IDS_DEV_CONNECT_PROMPT 168
#define IDS_DEVPROG_FIRMWARE 223
#define IDS_DEVPROG_ENTRY 224
#define IDS_DEVPROG_SECTOR 225
#define IDS_DEVPROG_LINE 226
#define IDS_DEVPROG_SCAN 227
#define IDS_DEVPROG_READ_LOG 228
#define IDS_DEVPROG_READ_STATUS 229
#define IDS_DEVPROG_CLEAR_LOG 230
#define IDS_DEVPROG_CONFIGURE 231
#define IDS_AGPS_START_TIME 233
#define IDS_AGPS_END_TIME 234
#define IDS_SELECT_TRACKS_TO_ADD 254
#define IDS_DEV_ERR_SWITCH 257
#define IDS_DEV_MEMORY_USED 261
#define IDS_DEV_LOG_OVER 263
#define IDS_DEV_MODE_GENERAL 264
#define IDS_DEV_LOG_CRITERIA 265
#define IDS_DEV_KMH 266
#define IDS_DEV_LOG_MEMORY 267
#define IDS_DEV_LOG_EMPTY 269
#define IDS_DEVPROG_BYTES 277
#define IDS_DEV_RESETTING 279
#define IDS_DEV_RESET_BUTTON 280
#define IDS_DEV_WHEN_FULL 281
#define IDS_DEV_OVERWRITE 282
#define IDS_DEV_STOP_LOG 283
#define IDS_DEVPROG_INIT 284
#define IDS_DEV_APPLY 285
#define IDS_DEV_ERR_AGPS_FETCH 286
#define IDS_DEV_ERR_AGPS_UPLOAD 287
#define IDS_DEVPROG_HOT_START 288
#define IDS_DEV_STATUS 289
#define IDS_DEV_ERR_DEST 309
#define IDS_DEV_ERR_LAYOUT 46520
#define IDS_DEVPROG_UPLOAD_DEST 310
#define IDS_DONT_SHOW_AGAIN 328
#define IDS_DEV_LOG_EVERY_DIST 348
#define IDS_DEV_ABORTED 360
#define IDS_DEV_MEMORY_FULL_TITLE 366
#define IDS_DEV_MEMORY_FULL_ASK 367
#define IDS_DEV_NAME_INVALID 372
#define IDS_DEV_NAME_LABEL 389
#define IDS_AGPS_UNSUPPORTED 392
#define IDS_AGPS_TITLE 393
#define IDS_AGPS_EXPIRES_IN 394
#define IDS_AGPS_EXPIRED 395
#define IDS_AGPS_NONE 396
#define IDS_AGPS_DOWNLOAD 398
#define IDS_AGPS_DOWNLOAD_DONE 399
#define IDS_AGPS_CLEAR_DONE 400
#define IDS_AGPS_CLEAR 401
#define IDS_DEV_SMART_LOG 402
#define IDS_DEV_SPEED_VALUE 403
#define IDS_DEV_SMART_LOW 404
#define IDS_DEV_SMART_MID 405
#define IDS_DEV_SMART_HIGH 406
#define IDS_DEV_LOW_SPEED 407
#define IDS_DEV_HIGH_SPEED 408
#define IDS_READ_FROM_DEVICE 409
#define IDS_READ_FROM_FILE 410
#define IDS_XMSG_OK 419
#define IDS_XMSG_CANCEL 420
#define IDS_TRACKING 424
#define IDS_STOP_TRACKING 425
#define IDS_TRACKER_AUTO_SCAN 426
#define IDS_DEV_VIBRATION 490
#define IDS_DEV_BUZZER 491
#define IDS_LOGIN_EMPTY 505
#define IDS_DEV_MEMORY_FULL_CONFIG 510
// The web map's key dialog and its pages.
#define IDS_GMAP_KEY_PROMPT 415
#define IDS_GMAP_KEY_CAPTION 416
#define IDS_GMAP_KEY_GET 417
#define IDS_GMAP_API_UNREACHABLE 39180
// The object info web dialog's toolbar commands.
#define ID_OBJINFO_BACKWARD 32912
#define ID_OBJINFO_FORWARD 32913
#define ID_OBJINFO_HOME 32914
// The GSM tracker's settings dialog.
#define IDS_KQ_TIME_ZONE 98
#define IDS_KQ_MAP_LOAD_FAILED 171
#define IDS_KQ_MAP_RELOAD 172
#define IDS_KQ_CONFIG_DEVICE 427
#define IDS_KQ_SHUT_DIRECT 428
#define IDS_KQ_SHUT_SMS 429
#define IDS_KQ_DISABLE 430
#define IDS_KQ_MINUTES 431
#define IDS_KQ_SECONDS 432
#define IDS_KQ_METERS 433
#define IDS_KQ_BAD_PASSWORD 434
#define IDS_KQ_INPUT_PASSWORD 435
#define IDS_KQ_PLEASE_PASSWORD 436
#define IDS_KQ_FENCE1 437
#define IDS_KQ_ENABLE 438
#define IDS_KQ_RADIUS 439
#define IDS_KQ_FENCE2 440
#define IDS_KQ_ZOOM_TO 441
#define IDS_KQ_SOS 442
#define IDS_KQ_LANGUAGE 443
#define IDS_KQ_PASSWORD 444
#define IDS_KQ_SHUT_DOWN 445
#define IDS_KQ_TONE 446
#define IDS_KQ_POWER_ON 447
#define IDS_KQ_POWER_OFF 448
#define IDS_KQ_MMS_SETTING 449
#define IDS_KQ_IMAGE_SIZE 450
#define IDS_KQ_APN 451
#define IDS_KQ_IMAGE_COUNT 452
#define IDS_KQ_IP 453
#define IDS_KQ_PORT 454
#define IDS_KQ_MMS_URL 455
#define IDS_KQ_MMS_USER 456
#define IDS_KQ_MMS_PASSWORD 457
#define IDS_KQ_ALLOW_ALL 458
#define IDS_KQ_PERIODICAL 459
#define IDS_KQ_TIME1 460
#define IDS_KQ_TIME2 461
#define IDS_KQ_TIME3 462
#define IDS_KQ_REPORT_ON1 463
#define IDS_KQ_REPORT_ON2 464
#define IDS_KQ_REPORT_ON3 465
#define IDS_KQ_REPORT_DATE 466
#define IDS_KQ_SUN 467
#define IDS_KQ_MON 468
#define IDS_KQ_TUE 469
#define IDS_KQ_WED 470
#define IDS_KQ_THU 471
#define IDS_KQ_FRI 472
#define IDS_KQ_SAT 473
#define IDS_KQ_REPORT_TIME 474
#define IDS_KQ_REPORT_INTERVAL 475
#define IDS_KQ_GPRS_USER 476
#define IDS_KQ_GPRS_PASSWORD 477
#define IDS_KQ_PROTOCOL 478
#define IDS_KQ_USER_ID 479
#define IDS_KQ_TAB_PERSONAL 480
#define IDS_KQ_TAB_PHONE 481
#define IDS_KQ_TAB_FENCE 482
#define IDS_KQ_TAB_REPORT 483
#define IDS_KQ_TAB_SERVICE 484
#define IDS_DEV_AGPS_SETTING 694
// Texts that stood in English in every language: Options' map server label,
// the media file dialog's filters, the generic logger dialog's mode words and
// the span formats of the Speed/Altitude pane's summary.
#define IDS_OPT_MAP_SERVER 39280
#define IDS_MEDIA_FILTER_ALL 39281
#define IDS_FILTER_ALL_FILES 39282
#define IDS_DEV_MODE_CAR 39283
#define IDS_DEV_MODE_CYCLING 39284
#define IDS_DEV_MODE_HIKING 39285
#define IDS_SPAN_HOURS_MINUTES 39286
#define IDS_SPAN_MINUTES 39287
// The Convert obm Files dialog, the file dialogs' type names (one name for
// the project archive wherever it is chosen) and the toolbar's title in the
// frame's context menu.
#define IDS_CONVERT_OBM_TITLE 39430
#define IDS_CONVERT_OBM_SOURCE 39431
#define IDS_CONVERT_OBM_TARGET 39432
#define IDS_BROWSE 39433
#define IDS_CONVERT_OBM_PROGRESS 39434
#define IDS_CONVERT_OBM_FILE 39435
#define IDS_FILTER_PROJECT_FILE 39436
#define IDS_FILTER_KMZ_FILE 39437
#define IDS_FILTER_GPX_FILE 39438
#define IDS_FILTER_NMEA_FILE 39439
#define IDS_FILTER_KML_FILE 39440
#define IDS_FILTER_CSV_FILE 39441
#define IDS_TOOLBAR_TITLE 39442
// The file dialogs' type names of destination lists, logger files, map
// images, icons and placemark photos, and Options' preload check box.
#define IDS_FILTER_DEST_FILE 39443
#define IDS_FILTER_DEST_ALL_FILES 39444
#define IDS_FILTER_SBN_FILE 39445
#define IDS_FILTER_SBP_FILE 39446
#define IDS_FILTER_IMAGE_FILE 39447
#define IDS_FILTER_ICON_FILE 39448
#define IDS_FILTER_PHOTO_FILE 39449
#define IDS_OPT_PRELOAD_DEST 39450
// The route dialog's name label and messages, the logger password dialogs'
// messages and the live tracking panel's message and position lines.
#define IDS_ROUTE_NAME_LABEL 39451
#define IDS_ROUTE_NAME_TOO_LONG 39452
#define IDS_ROUTE_TOO_FEW_POINTS 39453
#define IDS_DEV_LOGIN_INCORRECT 39454
#define IDS_DEV_PASSWORDS_DIFFER 39455
#define IDS_TRACKER_CONNECT_FAIL 39456
#define IDS_TRACKER_LAT_LON 39457
#define IDS_TRACKER_SPEED 39458
#define IDS_TRACKER_HEADING 39459
#define IDS_TRACKER_ALTITUDE 39460
// The compass gauge's caption.
#define IDS_GAUGE_HEADING 39461
// The Facebook upload's and the uploaded-projects manager's messages, the
// manager's caption and the tab of their browser page.
#define IDS_FB_NO_ACCESS_TOKEN 39462
#define IDS_FB_NO_PHOTO_LINK 39463
#define IDS_FB_NO_PHOTO_ID 39464
#define IDS_FB_NO_ALBUM_ID 39465
#define IDS_FB_UPLOAD_PHOTO_FAILED 39466
#define IDS_FB_NO_HTML_URL 39467
#define IDS_FB_EMPTY_PROJECT_ID 39468
#define IDS_FB_DELETE_PROJECT_FAILED 39469
#define IDS_MANAGE_FB_PRJ_CAPTION 39470
#define IDS_SHARE_WEB_TAB 39471
// A web service's refusal that said nothing itself; "%d" takes the HTTP status.
#define IDS_HTTP_REFUSED 39472
// The locr upload's and account check's messages, by result code 1 to 6.
#define IDS_LOCR_ERROR 39473
#define IDS_LOCR_NO_RESPONSE 39474
#define IDS_LOCR_OPEN_FILE_FAILED 39475
#define IDS_LOCR_UPLOAD_FAILED 39476
#define IDS_LOCR_GETSIZE_FAILED 39477
#define IDS_LOCR_LOCATION_FAILED 39478
// Read Device Log asked to read log files from a folder.
#define IDS_DEV_READ_FOLDER_UNSUPPORTED 39479
// The hover texts of the Speed/Altitude chart's time offset, the mode tabs
// of the per-model logger dialogs and the logger dialogs' texts that stood
// in English in every language.
#define IDS_HOVER_HMS 39340
#define IDS_HOVER_MS 39341
#define IDS_HOVER_S 39342
#define IDS_HOVER_HMS_TENTHS 39343
#define IDS_HOVER_MS_TENTHS 39344
#define IDS_HOVER_S_TENTHS 39345
#define IDS_DEV_TAB_SMART 39346
#define IDS_DEV_TAB_SMART_MODE 39347
#define IDS_DEV_TAB_WALK_MODE 39348
#define IDS_DEV_TAB_BIKE_MODE 39349
#define IDS_DEV_TAB_CAR_MODE 39350
#define IDS_DEV_TAB_5HZ_MODE 39351
#define IDS_DEV_TAB_1HZ_MODE 39352
#define IDS_DEV_FIVE_HZ 39353
#define IDS_DEV_SET_PASSWORD 39354
#define IDS_DEV_CHECK_PASSWORD 39355
#define IDS_DEV_AUTO_HOT_START 39356
#define IDS_DEV_JOMIRA_FIVE_HZ 39357
#define IDS_AXIS_TIME_UNITS 39358
#define IDS_SET_PWD_OLD_USER 39359
#define IDS_SET_PWD_OLD_PASSWORD 39360
#define IDS_SET_PWD_NEW_USER 39361
#define IDS_SET_PWD_NEW_PASSWORD 39362
#define IDS_SET_PWD_CONFIRM 39363
#define IDS_LOG_FILES_TITLE 39365
#define IDS_LOG_FILES_DIR 39366
#define IDS_LOG_FILES_NAME 39367
#define IDS_LOG_FILES_CLEAR_TITLE 39368
// A replayed command script with a record longer than the replay reads.
#define IDS_SCRIPT_RECORD_TOO_LONG 39101
// A replayed command script that is missing, no regular file or too large.
#define IDS_SCRIPT_UNREADABLE 39110
// The photo and media files a folder scan could not read: count and names.
#define IDS_UNREADABLE_PHOTOS 39111
// The folders a folder scan could not read: count and paths.
#define IDS_UNREADABLE_PHOTO_FOLDERS 39140
// The photos a geotag run could not write: count and names.
#define IDS_UNSAVED_GPS_PHOTOS 39141
// The one photo a geotag run could not write: its name.
#define IDS_UNSAVED_GPS_PHOTO 39146
// The photos a run or an export left out because their files are missing:
// count and names.
#define IDS_MISSING_PHOTOS_LEFT_OUT 39183
// A listed photo whose file is missing: the state the photo panes show.
#define IDS_PHOTO_FILE_MISSING 39188
// The user manual that Help would open is not there: its path.
#define IDS_USER_MANUAL_MISSING 39150
// View in Google Earth: the desktop has no program for its KML file.
#define IDS_NO_KML_VIEWER 39155
// The media player's pause button.
#define IDS_MEDIA_PAUSE 39160
// The media player cannot play a file: its path, then the reason.
#define IDS_MEDIA_CANNOT_PLAY 39240
// Reasons: the file does not decode, or cannot be read.
#define IDS_MEDIA_UNDECODABLE 39241
#define IDS_MEDIA_UNREADABLE 39242
// The chosen files that are neither photos nor media the player plays:
// count and names.
#define IDS_UNKNOWN_MEDIA_KINDS 39243
// The photo and media files an add could not record in the project (its
// disk full, most often): count and names.
#define IDS_UNRECORDED_PHOTOS 39244
// A film whose sound cannot be played shows its pictures without it: its
// path.
#define IDS_MEDIA_SOUND_CANNOT_PLAY 39245
// The media player's reason: the medium's name is a FIFO, a device or a
// socket.
#define IDS_MEDIA_NOT_A_FILE 39250
// The names an add met that are FIFOs, devices or sockets: count and names.
#define IDS_NOT_REGULAR_FILES 39251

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

// Commands of the main frame's menus, toolbar and windows.
#define ID_VIEW_MENUBAR 32771
#define ID_VIEW_THEME_SWITCHER 32775
#define ID_VIEW_RIGHT_BAR 32783
// Bar toggles of the user-interface kit for panes this program does not have.
#define ID_VIEW_KIT_BAR 32779
#define ID_VIEW_PROJECT_TREE_PANE 32780
#define ID_VIEW_TYPE_PANE 32782
#define ID_VIEW_PROPERTY_PANE 32808
#define ID_VIEW_POI_INFO_PANE 32928
#define ID_VIEW_OBJECT_LIST_PANE 32929
#define ID_VIEW_BROWSER_PANE 32933
#define ID_VIEW_OVERVIEW_PANE 32945
#define ID_IMPORT_PROJECT 32788
#define ID_EXPORT_PROJECT 32790
#define ID_TOOLS_OPTIONS 32804
#define ID_IMPORT_ICONS 32861
#define ID_INVOKE_PROJECT_MANAGER 32862
#define ID_INVOKE_ICON_MANAGER 32863
#define ID_SAVE_AS_TEMPLATE 32865
#define ID_ACCEL_CTRL_ALT_R 32881
#define ID_NO_ACTION 32965
#define ID_REMOVE_PHOTO 32975
#define ID_WRITE_GPS_INFO 32977
#define ID_SHIFT_PHOTO_TIME 32979
#define ID_REMOVE_SELECTED 32981
#define ID_OBJECT_PROPERTIES 32982
#define ID_ADD_FROM_FOLDER 32991
#define ID_ADD_FROM_FILES 32992
#define ID_READ_DEVICE_LOG 32995
#define ID_CLEAR_DEVICE_LOG 32996
#define ID_CONFIG_GPS 32997
#define ID_TB_READ_DEVICE_LOG 32998
#define ID_TB_ADD_FROM_FOLDER 32999
#define ID_TB_ADD_FROM_FILES 33000
#define ID_TB_WRITE_GPS_INFO 33001
#define ID_TB_GOOGLE_EARTH 33003
#define ID_TB_EXPORT_KMZ 33004
#define ID_TB_SHIFT_PHOTO_TIME 33006
#define ID_UPLOAD_FLICKR 33008
#define ID_UPLOAD_FLICKR2 33010
#define ID_MERGE_TRACKS 33018
#define ID_SPLIT_TRACK 33019
#define ID_SPLIT_TRACK2 33021
#define ID_DOWNLOAD_HOT_START 33022
#define ID_IMPORT_DEST_FILE 33025
#define ID_EXPORT_DEST_FILE 33026
#define ID_EXPORT_HTML 33031
#define ID_UPLOAD_LOCR 33033
#define ID_DOWNLOAD_AGPS 33034
#define ID_STAMP_PHOTO 33035
#define ID_UPLOAD_FACEBOOK 33037
#define ID_MANAGE_UPLOADED 33040
#define ID_WRITE_DEST_TO_DEVICE 33042
#define ID_RESET_DEVICE 33045
#define ID_CONVERT_OBM 33047
#define ID_FILE_PRINT 57607
#define ID_FILE_PRINT_PREVIEW 57609
#define ID_NEXT_PANE 57680
#define ID_PREV_PANE 57681

// Status-bar panes: the display time zone, and the download animation's.
#define ID_INDICATOR_TIME_ZONE 32810
#define ID_INDICATOR_DOWNLOAD 292

// ---- Dialogs, templates and windows --------------------------------------------

#define IDD_ABOUTBOX 100
#define IDR_POI_DOC_TEMPLATE 121
// Dialogs of the device configuration and log windows (also their scripted ids).
#define IDD_SELECT_TRACK 287
#define IDD_GPS_CONFIG 297
#define IDD_KESTORA_CONFIG 347
#define IDD_READ_FROM 348
#define IDD_AGPS 350
#define IDD_SIMPLE_CONFIG 351
#define IDD_TRACKER 355
#define IDD_READ_LOG_FILES 356
#define IDD_KQ_TRACKER 357
#define IDD_KQ_PASSWORD 363
#define IDD_CHECK_PASSWORD 365
#define IDD_SET_PASSWORD 396
#define IDD_CFG_JOMIRA 511
#define IDD_CFG_ZORINDPRO 576
#define IDD_CFG_HARLEXLITE 582
#define IDD_CFG_VARDELC 588
#define IDD_CFG_SUVANO 592
// First raster map view window; each further view adds the document's view count.
#define IDW_MAP_VIEW_FIRST 59649
