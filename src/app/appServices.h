// What the command objects of this layer ask of subsystems that sit beside or
// above it: the photo manager, the document with its map page, the main frame
// and the About dialog. The program shell fills every entry at start-up and
// checks that none is left empty. The change-event bus sits below this layer
// and is called directly.
#pragma once

#include <functional>

#include "kyHook.h"

// Photo manager: the photo time-zone bias (minutes, UTC = local + bias), a
// new match of every photo and medium to the tracks, the longest photo-to-
// track time difference (minutes) and the grouping distance (metres).
// Document: whether it exists, and writing the web map page again (mode;
// the offset option, or null for none).
// Main frame: reload the texts of menus, bars and panes in the new language.
// The About dialog, shown modally.
// The raster map: repaint its view (nothing while there is none).
// The application object: a unit the options store's setter changed (see
// optSetUnitSink).
#define APP_SERVICES_ENTRIES(X)                            \
  X(setPhotoTimeZoneBias, void(int))                       \
  X(autoBind, void())                                      \
  X(setMaxTimeDiff, void(int))                             \
  X(setGroupPhotoDistance, void(int))                      \
  X(hasDocument, bool())                                   \
  X(writeMapPage, void(int mode, const int* offsetOption)) \
  X(resetLocalizedResources, void())                       \
  X(showAboutDialog, void())                               \
  X(redrawMapView, void())                                 \
  X(unitChanged, void(bool latLong, int unit))
struct AppServices_S {
  KY_HOOKS("AppServices_S", APP_SERVICES_ENTRIES)
};

AppServices_S& appServices();

// Adds a step to resetLocalizedResources, run after those already there (a
// subsystem's panes relabel themselves once the frame has).
void appAddLocalizedReset(std::function<void()> step);
