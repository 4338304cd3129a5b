#include "sharingUiInstall.h"

#include "CMainFrame.h"
#include "CPhotoManager.h"
#include "CProjectMgr.h"
#include "CManageFacebookPrjDlg.h"
#include "CManageFacebookPrjWebView.h"
#include "CUpload2FacebookWeb.h"
#include "GMapPage.h"
#include "facebookWizard.h"
#include "resource.h"
#include "tripPage.h"
#include "uiShellHooks.h"
#include "uploadWizards.h"

namespace {

// A project is open and its library holds a photo.
void EnableWithPhotos(CCmdUI& ui)
{
  const bool project = uiShellHooks().isProjectOpen();
  ui.Enable(project && CPhotoManager::g_PhotoMgr().GetPhotoCount() > 0);
}

void InstallFrameCommands(CMainFrame&, CCmdTarget& target)
{
  target.On(ID_UPLOAD_FLICKR, [] { uiUploadToFlickr(CPhotoManager::g_PhotoMgr()); }, EnableWithPhotos);
  target.On(ID_UPLOAD_LOCR, [] { uiUploadToLocr(CPhotoManager::g_PhotoMgr()); }, EnableWithPhotos);
  // Reached through the action registry only (not in a menu).
  target.On(ID_UPLOAD_FACEBOOK, [] { uiUploadToFacebook(CProjectMgr::g_PrjMgr(), CPhotoManager::g_PhotoMgr()); },
            [](CCmdUI& ui) { ui.Enable(uiShellHooks().isProjectOpen()); });
  target.On(ID_MANAGE_UPLOADED, [] { uiManageUploadedProjects(CProjectMgr::g_PrjMgr()); }, nullptr);
}

}  // namespace

SharingUiHooks_S& sharingUiHooks()
{
  static SharingUiHooks_S hooks;
  return hooks;
}

void InstallSharingUi()
{
  static bool installed = false;
  if (installed)
    return;
  installed = true;
  uiAddFrameCommandInstaller(&InstallFrameCommands);
  // The browser pages of the Facebook wizard and the manager, on the web
  // map's browser classes, and the trip page's map language.
  fbWebPageFactory() = &fbMakeWebPage;
  fbManageViewFactory() = &fbMakeManageView;
  fbMapLanguageIndex() = &gmapGetLanguageIndex;
}
