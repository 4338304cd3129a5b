#include "sharingUiInstall.h"

#include "CMainFrame.h"
#include "CPhotoManager.h"
#include "CProjectMgr.h"
#include "CManageFacebookPrjDlg.h"
#include "CManageFacebookPrjWebView.h"
#include "CUpload2FacebookWeb.h"
#include "GMapPage.h"
#include "appUi.h"
#include "facebookWizard.h"
#include "resStrings.h"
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

// The photos kept while their files are missing are not offered for upload:
// the user learns which before choosing.
CPhotoManager& OfferedPhotos()
{
  CPhotoManager& photos = CPhotoManager::g_PhotoMgr();
  std::vector<kyWStr_C> names;
  if (const int count = photos.CollectMissing(names, false); count > 0)
    AppMessageBox(LoadCountAndNames(IDS_MISSING_PHOTOS_LEFT_OUT, count, names).GetBuffer(), MB_OK | MB_ICONWARNING);
  return photos;
}

void InstallFrameCommands(CMainFrame&, CCmdTarget& target)
{
  target.On(ID_UPLOAD_FLICKR, [] { uiUploadToFlickr(OfferedPhotos()); }, EnableWithPhotos);
  target.On(ID_UPLOAD_LOCR, [] { uiUploadToLocr(OfferedPhotos()); }, EnableWithPhotos);
  // Reached through the action registry only (not in a menu).
  target.On(ID_UPLOAD_FACEBOOK, [] { uiUploadToFacebook(CProjectMgr::g_PrjMgr(), OfferedPhotos()); },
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
