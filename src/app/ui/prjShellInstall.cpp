// The program's project shell is in place before main() starts the run.
#include "prjShellWiring.h"
#include "trackUiInstall.h"

namespace {
const bool g_installed = (InstallProjectShell(), true);
const bool g_trackInstalled = (InstallTrackUi(), true);
}
