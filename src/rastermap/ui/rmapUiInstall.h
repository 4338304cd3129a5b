// Puts the raster map windows into the program: the main frame's "Track
// Editor" page gets a CMainAreaMapWnd, the document makes one such window
// per map record of the open project (the one it shows takes the page and
// becomes the frame's active view), and the frame's Track menu commands and
// the document's map commands reach the active window.
#pragma once

class CMainAreaMapWnd;
class CmyPOIDoc;

// Once per process, before the main frame is made; later calls change nothing.
void InstallRasterMapUi();
// The document's map windows are made, placed, loaded and closed here. The
// frame's installer does it for the program's document; a document made
// after the frame needs this call.
void rmapInstallMapViews(CmyPOIDoc& doc);
// The active raster map window (the frame's active view), or null.
CMainAreaMapWnd* GetRasterMapWnd();
// The document's set-up of the window for the open project, on the map it
// shows (the world map when it shows none): picture loaded, fitted.
void rmapSetUpForProject(CMainAreaMapWnd* wnd);
// The map windows that exist, the active one among them.
int rmapMapWindowCount();
