// Ids of the track windows' controls. The dialog ids are in resource.h with
// every other string, command and dialog id.
#pragma once

#include "uiResource.h"

// Track selection dialog (287).
#define IDC_SELECT_TRACK_SEPARATOR 1079
#define IDC_SELECT_TRACK_GRID 1233
#define IDC_SELECT_TRACK_PROMPT 1260

// Speed and altitude chart (the chart itself and the pane around it).
#define IDC_GRAPH 157
#define IDC_GRAPH_SCROLL 1341
#define IDC_GRAPH_ZOOM_IN 1273
#define IDC_GRAPH_ZOOM_OUT 1340
#define IDC_GRAPH_BY_DISTANCE 1337
#define IDC_GRAPH_BY_TIME 1267
#define IDC_GRAPH_TRACKS 1318
#define IDC_GRAPH_SERIES 1232

// Track pane: the track grid, its slider and properties.
#define IDC_TRACK_GRID 1233
#define IDC_TRACK_PROPS 1287
#define IDC_TRACK_SLIDER 6042
#define IDC_TRACK_REMOVE 1333
#define IDC_TRACK_DRIFT 1365
#define IDC_TRACK_PLAY 1273
#define IDC_TRACK_SPEED 1232
#define IDC_TRACK_TIME 1294
#define IDC_TRACK_SLIDE_SHOW 1274
#define IDC_TRACK_PROPS_LABEL 1286
