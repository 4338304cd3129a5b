// What the command objects of this layer ask of subsystems that sit beside or
// above it: the photo manager, the document with its map page, the main frame
// and the About dialog. The program shell fills every entry at start-up and
// checks that none is left empty. The change-event bus sits below this layer
// and is called directly.
#pragma once

#include <functional>

struct AppServices_S {
  // Photo manager: the photo time-zone bias (minutes, UTC = local + bias), a
  // new match of every photo and medium to the tracks, the longest photo-to-
  // track time difference (minutes) and the grouping distance (metres).
  std::function<void(int)> setPhotoTimeZoneBias;
  std::function<void()> autoBind;
  std::function<void(int)> setMaxTimeDiff;
  std::function<void(int)> setGroupPhotoDistance;

  // Document: whether it exists, and writing the web map page again (mode;
  // the offset option, or null for none).
  std::function<bool()> hasDocument;
  std::function<void(int mode, const int* offsetOption)> writeMapPage;

  // Main frame: reload the texts of menus, bars and panes in the new language.
  std::function<void()> resetLocalizedResources;

  // The About dialog, shown modally.
  std::function<void()> showAboutDialog;
};

AppServices_S& appServices();

// Adds a step to resetLocalizedResources, run after those already there (a
// subsystem's panes relabel themselves once the frame has).
void appAddLocalizedReset(std::function<void()> step);
