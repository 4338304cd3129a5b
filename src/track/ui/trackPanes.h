// The track list and speed and altitude panes in the main frame's right-hand
// tab bar (pages 300 and 321).
#pragma once

class CMainFrame;

void trackInstallPanes(CMainFrame* frame);
