#include "shellCheck.h"

#include <cstdio>
#include <cstdlib>

#include "CGoogleMapView.h"
#include "CMainAreaMapWnd.h"
#include "CmyPOIDoc.h"
#include "appServices.h"
#include "debugLog.h"
#include "devCfgHooks.h"
#include "kyMem.h"
#include "kyUnicode.h"
#include "photoRuns.h"
#include "prjCmdObj.h"
#include "prjServices.h"
#include "prjShellWiring.h"
#include "uiShellHooks.h"

namespace {

class Missing_C {
public:
  template <typename T>
  void Need(const T& entry, const char* name)
  {
    if (!entry)
      m_names.emplace_back(name);
  }
  std::vector<std::string> m_names;
};

}  // namespace

std::vector<std::string> ShellMissingHooks()
{
  Missing_C m;
  const AppServices_S& app = appServices();
  m.Need(app.setPhotoTimeZoneBias, "AppServices_S::setPhotoTimeZoneBias");
  m.Need(app.autoBind, "AppServices_S::autoBind");
  m.Need(app.setMaxTimeDiff, "AppServices_S::setMaxTimeDiff");
  m.Need(app.setGroupPhotoDistance, "AppServices_S::setGroupPhotoDistance");
  m.Need(app.hasDocument, "AppServices_S::hasDocument");
  m.Need(app.writeMapPage, "AppServices_S::writeMapPage");
  m.Need(app.resetLocalizedResources, "AppServices_S::resetLocalizedResources");
  m.Need(app.showAboutDialog, "AppServices_S::showAboutDialog");

  const prjServices_S& prj = prjServices();
  m.Need(prj.ask, "prjServices_S::ask");
  m.Need(prj.folderPicker, "prjServices_S::folderPicker");
  m.Need(prj.newProgressDlg, "prjServices_S::newProgressDlg");
  m.Need(prj.displayTimeZoneBias, "prjServices_S::displayTimeZoneBias");

  const PrjCmdHooks_S& cmd = prjCmdHooks();
  m.Need(cmd.shutdown, "PrjCmdHooks_S::shutdown");
  m.Need(cmd.requestExit, "PrjCmdHooks_S::requestExit");
  m.Need(cmd.viewInGoogleEarth, "PrjCmdHooks_S::viewInGoogleEarth");
  m.Need(cmd.exportKMZ, "PrjCmdHooks_S::exportKMZ");

  const ShellHooks_S& shell = uiShellHooks();
  m.Need(shell.isProjectOpen, "ShellHooks_S::isProjectOpen");
  m.Need(shell.setDisplayTimeZoneBias, "ShellHooks_S::setDisplayTimeZoneBias");
  m.Need(shell.initProjectManager, "ShellHooks_S::initProjectManager");
  m.Need(shell.newProject, "ShellHooks_S::newProject");
  m.Need(shell.openProject, "ShellHooks_S::openProject");
  m.Need(shell.canCloseFrame, "ShellHooks_S::canCloseFrame");
  m.Need(shell.saveProjectAs, "ShellHooks_S::saveProjectAs");
  m.Need(shell.exitProg, "ShellHooks_S::exitProg");
  m.Need(shell.installIdleHook, "ShellHooks_S::installIdleHook");
  m.Need(shell.removeIdleHook, "ShellHooks_S::removeIdleHook");

  const PhotoRunHooks_S& photo = photoRunHooks();
  m.Need(photo.errorBox, "PhotoRunHooks_S::errorBox");
  m.Need(photo.openFile, "PhotoRunHooks_S::openFile");
  m.Need(photo.pause, "PhotoRunHooks_S::pause");

  const GMapViewServices_S& web = gmapViewServices();
  m.Need(web.placemarkDialog, "GMapViewServices_S::placemarkDialog");
  m.Need(web.moveRasterMap, "GMapViewServices_S::moveRasterMap");
  m.Need(web.destinationDialog, "GMapViewServices_S::destinationDialog");
  m.Need(web.destMgr, "GMapViewServices_S::destMgr");

  const RasterMapHooks_S& raster = rmapHooks();
  m.Need(raster.callWndZoomTo, "RasterMapHooks_S::callWndZoomTo");
  m.Need(raster.makeInfoPopup, "RasterMapHooks_S::makeInfoPopup");
  m.Need(raster.locationPane, "RasterMapHooks_S::locationPane");
  m.Need(raster.distanceUnit, "RasterMapHooks_S::distanceUnit");
  m.Need(raster.latLongUnit, "RasterMapHooks_S::latLongUnit");

  const DevCfgHooks_S& dev = devCfgHooks();
  m.Need(dev.makeProgress, "DevCfgHooks_S::makeProgress");
  m.Need(dev.login, "DevCfgHooks_S::login");
  m.Need(dev.selectTracks, "DevCfgHooks_S::selectTracks");
  m.Need(dev.showTrackList, "DevCfgHooks_S::showTrackList");
  m.Need(dev.prepareSession, "DevCfgHooks_S::prepareSession");

  // The document exists once start-up has made the first project.
  CmyPOIDoc* doc = GetShellDocument();
  m.Need(doc, "the program's document");
  if (doc) {
    const CmyPOIDoc::Views_S& views = doc->Views();
    m.Need(views.titleChanged, "CmyPOIDoc::Views_S::titleChanged");
    m.Need(views.updateContents, "CmyPOIDoc::Views_S::updateContents");
    m.Need(views.resetFrame, "CmyPOIDoc::Views_S::resetFrame");
    m.Need(views.selectFirstDataPage, "CmyPOIDoc::Views_S::selectFirstDataPage");
    m.Need(doc->Hooks().projectLoaded, "CmyPOIDoc::Hooks_S::projectLoaded");
    const CmyPOIDoc::MapViews_S& maps = doc->MapViews();
    m.Need(maps.create, "CmyPOIDoc::MapViews_S::create");
    m.Need(maps.place, "CmyPOIDoc::MapViews_S::place");
    m.Need(maps.setUp, "CmyPOIDoc::MapViews_S::setUp");
    m.Need(maps.load, "CmyPOIDoc::MapViews_S::load");
    m.Need(maps.hasImage, "CmyPOIDoc::MapViews_S::hasImage");
    m.Need(maps.show, "CmyPOIDoc::MapViews_S::show");
    m.Need(maps.fitToWindow, "CmyPOIDoc::MapViews_S::fitToWindow");
    m.Need(maps.update, "CmyPOIDoc::MapViews_S::update");
    m.Need(maps.close, "CmyPOIDoc::MapViews_S::close");
  }
  return m.m_names;
}

void ShellCheckHooks()
{
  const std::vector<std::string> missing = ShellMissingHooks();
  for (const std::string& name : missing) {
    const std::string line = ">>Start-up check: " + name + " is not set\n";
    WriteDebugLog(kyUtf8ToWcs(line.c_str()).c_str());
  }
#ifdef NDEBUG
  const char* answers = std::getenv("MIRELTA_ANSWERS");
  const bool strict = answers && *answers;
#else
  const bool strict = true;
#endif
  if (strict && !missing.empty()) {
    for (const std::string& name : missing)
      std::fprintf(stderr, "Start-up check: %s is not set\n", name.c_str());
    kyAssertFail("shell\\shellCheck", __LINE__);
  }
}
