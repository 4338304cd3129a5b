// Puts the raster map window into the program: the main frame's "Track
// Editor" page becomes a CMainAreaMapWnd, its Track menu commands and the
// document's map commands reach that window, and each opened project is
// shown on its world map.
#pragma once

// Once per process, before the main frame is made; later calls change nothing.
void InstallRasterMapUi();
// The window the frame made, or null.
class CMainAreaMapWnd;
CMainAreaMapWnd* GetRasterMapWnd();
// The set-up of the window for the open project: its world map, fitted.
void rmapSetUpForProject(CMainAreaMapWnd* wnd);
