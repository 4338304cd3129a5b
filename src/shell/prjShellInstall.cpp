#include "shellInstall.h"

#include "CGoogleMapView.h"
#include "CPhotoManager.h"
#include "GMapPageHost.h"
#include "destUiInstall.h"
#include "devCfgUi.h"
#include "photoUiInstall.h"
#include "platProcess.h"
#include "platSaveFile.h"
#include "platSoundOut.h"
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

void StopShellThreads()
{
  CPhotoManager::JoinAllPreviews();
  plat::SoundOut::StopAll();
  GMapPageHost::g_Host().Stop();
  plat::StopDetachedWaits();
  // Last: the threads above may have saved over large files.
  plat::StopSaveThreads();
}
