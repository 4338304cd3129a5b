#include "shellInstall.h"

#include "CGoogleMapView.h"
#include "destUiInstall.h"
#include "devCfgUi.h"
#include "photoUiInstall.h"
#include "prjShellWiring.h"
#include "rmapLinks.h"
#include "rmapUiInstall.h"
#include "sharingUiInstall.h"
#include "trackUiInstall.h"
#include "uiAppUi.h"

void InstallShell()
{
  // Later installers overwrite or chain on what earlier ones set: the order
  // is fixed here, not left to the order of static initialisers.
  InstallAppUi();
  InstallProjectShell();
  InstallSharingUi();
  InstallPhotoUi();
  InstallRasterMapUi();
  InstallDeviceCfgUi();
  InstallWebMap();
  InstallDestUi();
  InstallTrackUi();
  InstallRasterMapLinks();
}
