#include "prjShellWiring.h"

#include <QTabWidget>

#include <filesystem>
#include <memory>
#include <system_error>

#include "CAboutDlg.h"
#include "CActionRegistry.h"
#include "CDestMgr.h"
#include "CMainFrame.h"
#include "CPhotoManager.h"
#include "CPDlg.h"
#include "CPrjMgrDlg.h"
#include "CProjectMgr.h"
#include "CQuorvelApp.h"
#include "CmyPOIDoc.h"
#include "IconMgr.h"
#include "NameList.h"
#include "appServices.h"
#include "appShareOptions.h"
#include "devOptions.h"
#include "helpCmdObj.h"
#include "kyUnicode.h"
#include "optStore.h"
#include "photoOptions.h"
#include "platDirs.h"
#include "prjCmdObj.h"
#include "resource.h"
#include "toolCmdObj.h"
#include "uiDeviceHooks.h"
#include "uiShellHooks.h"
#include "uiUtil.h"

namespace {

std::unique_ptr<CmyPOIDoc>& DocHolder()
{
  // Made after the project manager, so it goes before the manager closes the
  // last project at exit.
  static std::unique_ptr<CmyPOIDoc> doc;
  return doc;
}

bool ProjectOpen()
{
  return CProjectMgr::g_PrjMgr().GetActiveProj() != nullptr;
}

class PrjMgrBackend_C : public PrjMgrBackend_V {
public:
  std::vector<kyWStr_C> GetProjectList() override
  {
    NameList_C names;
    CProjectMgr::g_PrjMgr().GetProjectList(names);
    std::vector<kyWStr_C> list;
    for (int i = 0; i < names.GetCount(); ++i)
      list.push_back(names.GetName(i));
    return list;
  }
  kyWStr_C GetActivePrjName() override { return CProjectMgr::g_PrjMgr().GetActivePrjName(); }
  bool OpenProject(const kyWChar* name) override
  {
    CmyPOIDoc* doc = GetShellDocument();
    return doc && doc->SaveModified() && doc->OpenProject(name);
  }
  bool DeleteProject(const kyWChar* name) override { return g_PrjCmdObj()->DeleteProject(name); }
  kyWStr_C ImportProjectArchive(const kyWChar* archive) override
  {
    return g_PrjCmdObj()->ImportProjectArchive(archive, true);
  }
  void ExportProject(const kyWChar* name) override
  {
    if (CmyPOIDoc* doc = GetShellDocument())
      doc->SaveFlow(name, false);
  }
};

// The document's link of the command route and its windows, set once the
// main frame exists.
void AttachFrame()
{
  static CCmdTarget target;
  static CMainFrame* attached = nullptr;
  CMainFrame* frame = theApp().GetMainWnd();
  CmyPOIDoc* doc = GetShellDocument();
  if (!frame || !doc || frame == attached)
    return;
  attached = frame;
  auto withProject = [](CCmdUI& ui) { ui.Enable(ProjectOpen()); };
  target.On(ID_FILE_NEW, [] { if (CmyPOIDoc* d = GetShellDocument()) d->OnFileNew(); }, nullptr);
  target.On(ID_FILE_OPEN, [] { if (CmyPOIDoc* d = GetShellDocument()) d->OnFileOpen(); }, nullptr);
  target.On(ID_FILE_SAVE, [] { if (CmyPOIDoc* d = GetShellDocument()) d->OnFileSave(); }, withProject);
  target.On(ID_FILE_SAVE_AS, [] { if (CmyPOIDoc* d = GetShellDocument()) d->OnFileSaveAs(); }, withProject);
  target.On(ID_INSERT_MAP, [] { if (CmyPOIDoc* d = GetShellDocument()) d->OnInsertMap(); }, withProject);
  frame->GetActions()->SetTarget(CActionRegistry::RouteDocument, &target);

  CmyPOIDoc::Views_S& v = doc->Views();
  v.titleChanged = [](const kyWChar* title) {
    if (CMainFrame* f = theApp().GetMainWnd())
      f->OnUpdateFrameTitle(uiQStr(kyWStr_C(title)));
  };
  v.resetFrame = [] {
    if (CMainFrame* f = theApp().GetMainWnd())
      f->Reset();
  };
  // Every project the document shows carries the destination schema.
  v.updateContents = [](bool preload) {
    CDestMgr::g_DestMgr().RegisterSchema(optGetDefaultCategory(), preload && optGetPreloadDestFile());
  };
  v.selectFirstDataPage = [] {
    if (CMainFrame* f = theApp().GetMainWnd())
      if (f->GetRightTabs())
        f->GetRightTabs()->setCurrentIndex(0);
  };
}

// The photo library behind the commands' photo entries and the display bias
// the project code reads; the manager itself is made on first use.
void WirePhotoLibrary()
{
  AppServices_S& s = appServices();
  s.setPhotoTimeZoneBias = [](int bias) { CPhotoManager::g_PhotoMgr().SetPhotoTimeZoneBias(bias); };
  s.autoBind = [] { CPhotoManager::g_PhotoMgr().AutoBind(); };
  s.setMaxTimeDiff = [](int minutes) { CPhotoManager::g_PhotoMgr().SetMaxTimeDiff(minutes); };
  s.setGroupPhotoDistance = [](int metres) { CPhotoManager::g_PhotoMgr().m_nGroupDistance = metres; };
  prjServices().displayTimeZoneBias = []() -> int32_t {
    return CPhotoManager::g_PhotoMgr().GetDisplayTimeZoneBias();
  };
}

// The icons the project's placemarks use. The pool is the user's own
// collection: the program's icons go in once and are never overwritten.
void AddProgramIcons()
{
  SystemPoolIconMgr& pool = SystemPoolIconMgr::g_IconMgr();
  // The pool is the program's own folder: private, whatever the umask.
  plat::MakeDirs(kyWcsToUtf8(pool.GetFolder()));
  for (const char* icon : {"camera.png", "media.png", "destination.png"}) {
    const std::u16string name = kyUtf8ToWcs(icon);
    if (!pool.HasFileName(name.c_str()))
      pool.AddIcon(kyUtf8ToWcs((plat::DataDir() + "/icon/" + icon).c_str()).c_str());
  }
}

bool Succeeded(const CmdResult_S& r)
{
  return r.status == CmdDone;
}

}  // namespace

CmyPOIDoc* GetShellDocument()
{
  return DocHolder().get();
}

void InstallProjectShell()
{
  static bool installed = false;
  if (installed)
    return;
  installed = true;

  SetCmdObjGetter(cmdSlotProject, []() -> cmdObj_V* { return g_PrjCmdObj(); });
  SetCmdObjGetter(cmdSlotOptions, []() -> cmdObj_V* { return g_ToolCmdObj(); });
  SetCmdObjGetter(cmdSlotHelp, []() -> cmdObj_V* { return g_HelpCmdObj(); });
  // The project code's services; the display bias among them is the photo
  // library's.
  InstallPrjServices();
  WirePhotoLibrary();
  AppServices_S& app = appServices();
  app.showAboutDialog = [] { ShowAboutBox(); };
  app.resetLocalizedResources = [] {
    if (CMainFrame* frame = GetMainFrame())
      frame->ResetLocalizedResources();
  };
  // The application object's units follow the options store's setters.
  optSetUnitSink([](bool latLong, int unit) {
    if (latLong)
      theApp().m_nLatLongUnit = unit;
    else
      theApp().m_nDistanceUnit = unit;
  });
  static PrjMgrBackend_C backend;
  SetPrjMgrBackend(&backend);

  // The device, sharing and photo code read their settings from the options
  // store, and pump events while they wait on the GUI thread.
  devInstallAppOptions();
  shareInstallAppOptions();
  photoInstallAppOptions();
  uiInstallDeviceIdleHook();

  PrjCmdHooks_S& cmd = prjCmdHooks();
  cmd.shutdown = [] {
    uiStopDeviceIdlePump();
    const int code = theApp().ShutdownApp();
    shareRemoveAppOptions();
    devRemoveAppOptions();
    return code;
  };
  cmd.requestExit = [] { theApp().RequestExit(); };

  ShellHooks_S& h = uiShellHooks();
  h.initProjectManager = [](const kyWChar* workspace, const kyWChar* programFolder) {
    InitPrjMgr(workspace, programFolder);
    AttachPrjServices();
    AddProgramIcons();
    if (!DocHolder()) {
      DocHolder() = std::make_unique<CmyPOIDoc>();
      CProjectMgr::g_PrjMgr().SetDocument(DocHolder().get());
      DocHolder()->Hooks().projectLoaded = [] { CPhotoManager::g_PhotoMgr().LoadFromProject(); };
    }
  };
  h.isProjectOpen = ProjectOpen;
  h.setDisplayTimeZoneBias = [](int bias) {
    SetPrjDisplayTimeZoneBias(bias);
    CPhotoManager::g_PhotoMgr().SetDisplayTimeZoneBias(bias);
  };
  h.newProject = [](const kyWChar* name) {
    AttachFrame();
    return Succeeded(g_PrjCmdObj()->NewProject(name));
  };
  h.openProject = [](const kyWChar* archive) {
    AttachFrame();
    return Succeeded(g_PrjCmdObj()->OpenProject(archive));
  };
  h.canCloseFrame = [] {
    CmyPOIDoc* doc = GetShellDocument();
    return !doc || doc->CanCloseFrame();
  };
  h.saveProjectAs = [](const kyWChar* name) { return Succeeded(g_PrjCmdObj()->SaveProjectAs(name)); };
  h.exitProg = [] { return g_PrjCmdObj()->ExitProg(); };
  appServices().hasDocument = [] { return GetShellDocument() != nullptr; };
  prjServices().newProgressDlg = uiNewPrjProgressDlg;
}
