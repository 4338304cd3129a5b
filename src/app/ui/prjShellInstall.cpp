// The program's project shell is in place before main() starts the run.
#include "prjShellWiring.h"
#include "rmapUiInstall.h"

namespace {
const bool g_installed = (InstallProjectShell(), true);
const bool g_rasterMapInstalled = (InstallRasterMapUi(), true);
}
