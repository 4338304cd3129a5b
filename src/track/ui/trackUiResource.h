// Ids of the track windows' controls. The dialog ids are in resource.h with
// every other string, command and dialog id.
#pragma once

#include "uiResource.h"

// Track selection dialog (287).
#define IDC_SELECT_TRACK_SEPARATOR 1079
#define IDC_SELECT_TRACK_GRID 1233
#define IDC_SELECT_TRACK_PROMPT 1260
