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

// Repaints the raster map view when there is one; the main frame installs
// the repaint once the view exists.
void RedrawMapView();
typedef void (*RedrawMapViewFn_T)();
void SetRedrawMapViewFn(RedrawMapViewFn_T fn);
