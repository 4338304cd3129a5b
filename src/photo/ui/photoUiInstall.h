// Puts the photo subsystem into the program: the photo command object in
// its slot, the project commands' KMZ and Google Earth entries, what the
// photo runs ask of the windows, and (once the main frame is built) the
// photo and media panes and the handlers of the photo menus and toolbar.
#pragma once

class CCmdTarget;
class CMainFrame;
class CMediaListDlg;
class CPhotoListDlg;
class CPhotoMgrDlg;

// Once per process; later calls change nothing.
void InstallPhotoUi();
// The frame's part; InstallPhotoUi registers it with the frame.
void photoUiInstallFrame(CMainFrame& frame, CCmdTarget& target);

// The panes the frame got, or null.
CPhotoMgrDlg* photoUiViewerPane();
CPhotoListDlg* photoUiListPane();
CMediaListDlg* photoUiMediaPane();
