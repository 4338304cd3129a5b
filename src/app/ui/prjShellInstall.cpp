// The program's project shell is in place before main() starts the run.
#include "CGoogleMapView.h"
#include "prjShellWiring.h"

namespace {
const bool g_installed = (InstallProjectShell(), true);
const bool g_webMap = (InstallWebMap(), true);
}
