// The program's project shell is in place before main() starts the run.
#include "CGoogleMapView.h"
#include "destUiInstall.h"
#include "devCfgUi.h"
#include "photoUiInstall.h"
#include "prjShellWiring.h"
#include "rmapLinks.h"
#include "rmapUiInstall.h"
#include "sharingUiInstall.h"
#include "trackUiInstall.h"

namespace {
const bool g_installed = (InstallProjectShell(), true);
const bool g_sharingUi = (InstallSharingUi(), true);
const bool g_photoInstalled = (InstallPhotoUi(), true);
const bool g_rasterMapInstalled = (InstallRasterMapUi(), true);
const bool g_deviceCfgInstalled = (InstallDeviceCfgUi(), true);
const bool g_webMap = (InstallWebMap(), true);
const bool g_destInstalled = (InstallDestUi(), true);
const bool g_trackInstalled = (InstallTrackUi(), true);
const bool g_rasterMapLinks = (InstallRasterMapLinks(), true);
}
