// Helpers that the user-interface code of every subsystem calls: the folder
// picker and the repaint of the raster map.
#pragma once

#include "kyWStr.h"

// Asks for a folder (only existing file-system folders count), starting at
// initial when given. 1 with the folder in out when one was chosen; 0 with
// out emptied when cancelled; 0 with out unchanged when the answer is not an
// existing folder. The owner window is the interface's business.
int BrowseForFolder(kyWStr_C& out, const kyWChar* title, void* owner, const kyWChar* root,
                    const kyWChar* initial);

// Opens a file or a web address with the desktop's handler (xdg-open, started
// with an argument vector, never through a shell). False when it cannot be
// started, or when the target is a file for which the desktop names no
// program (plat::LastError() is then plat::kErrNoAssociation); what the
// handler then does is its own business. Targets that start with "-" are
// refused so they cannot pass for options.
bool ShellOpen(const kyWChar* target);
// Tests and the windows may put in their own opener; nullptr restores xdg-open.
typedef bool (*ShellOpenFn_T)(const kyWChar* target);
void SetShellOpenFn(ShellOpenFn_T fn);

// Repaints the raster map view when there is one: the raster map's installer
// puts the repaint in (AppServices_S::redrawMapView).
void RedrawMapView();
typedef void (*RedrawMapViewFn_T)();
void SetRedrawMapViewFn(RedrawMapViewFn_T fn);
