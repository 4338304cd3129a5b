#include "rmapUiInstall.h"

#include <QLabel>
#include <QPointer>
#include <QStatusBar>
#include <QTabWidget>

#include <algorithm>
#include <vector>

#include "CActionRegistry.h"
#include "CEventTrigger.h"
#include "evSubscription.h"
#include "CIconMgrDlg.h"
#include "CMainAreaMapWnd.h"
#include "CMainFrame.h"
#include "CProjectMgr.h"
#include "CmyPOIDoc.h"
#include "IconListHdl.h"
#include "kyUnicode.h"
#include "optStore.h"
#include "qelProj.h"
#include "qelRecords.h"
#include "resource.h"
#include "shellHelpers.h"
#include "uiUtil.h"

namespace {

// Every map window made here; the document holds them as opaque handles,
// which are checked against this list before use.
std::vector<QPointer<CMainAreaMapWnd>>& Windows()
{
  // Never destroyed: the project manager closes its project at exit and
  // the event reaches this file after its statics are gone.
  static auto* windows = new std::vector<QPointer<CMainAreaMapWnd>>;
  windows->erase(std::remove_if(windows->begin(), windows->end(), [](const auto& w) { return w.isNull(); }),
                 windows->end());
  return *windows;
}

// A window that shows no map and is the frame's active view (the frame's
// first one, or the one the document kept when it closed its windows): the
// document's next map takes it instead of a new one.
QPointer<CMainAreaMapWnd>& Spare()
{
  static auto* spare = new QPointer<CMainAreaMapWnd>;
  return *spare;
}

CMainAreaMapWnd* Live(void* handle)
{
  if (!handle)
    return nullptr;
  for (const QPointer<CMainAreaMapWnd>& w : Windows())
    if (static_cast<void*>(w.data()) == handle)
      return w.data();
  return nullptr;
}

QTabWidget* LeftTabs()
{
  CMainFrame* frame = GetMainFrame();
  return frame ? frame->GetLeftTabs() : nullptr;
}

// A window on a page of the left tabs paints only while its page is shown.
void AttachToTabs(CMainAreaMapWnd* wnd)
{
  QTabWidget* tabs = LeftTabs();
  if (tabs && tabs->indexOf(wnd) >= 0)
    wnd->SetTabContainer(tabs);
}

// The client rectangle of the left tabs' current page; a window that is not
// laid out yet takes its size from there.
QRect PageRect()
{
  if (QTabWidget* tabs = LeftTabs())
    if (QWidget* page = tabs->currentWidget())
      if (!page->rect().isEmpty())
        return page->rect();
  return QRect(0, 0, 800, 600);
}

void FitToPage(CMainAreaMapWnd* wnd)
{
  const QRect page = PageRect();
  // A hidden window keeps the size it was made with; the shared coordinate
  // system must get the page's.
  if (!wnd->isVisible())
    wnd->resize(page.size());
  wnd->RecalcViewRect(&page);
}

void SetUp(CMainAreaMapWnd* wnd, qelMap_C* map)
{
  AttachToTabs(wnd);
  wnd->ResetView();
  FitToPage(wnd);
  wnd->SetMap(map);
}

// The world map fits itself to the project on a blank picture; any other map
// loads its image file.
bool Load(CMainAreaMapWnd* wnd, qelMap_C* map, const kyWChar* imagePath)
{
  if (!map)
    return false;
  if (map->IsGlobal()) {
    wnd->FitToProject();
    if (!wnd->HasMapImage())
      wnd->CreateBlankMapImage();
  } else {
    wnd->LoadMapImage(kyWcsToUtf8(imagePath ? imagePath : u""), false);
  }
  wnd->UpdateButtons();
  return wnd->HasMapImage();
}

CMainAreaMapWnd* NewWindow(QWidget* parent)
{
  auto* wnd = new CMainAreaMapWnd(parent);
  Windows().push_back(wnd);
  return wnd;
}

void OnProjectEvent(int32_t eventId, void*)
{
  if (eventId == ProjectChange) {
    rmapProjectIconList().UpdateListFromIconMgr();
  } else if (eventId == ProjectClose) {
    // The records they show are gone.
    for (const QPointer<CMainAreaMapWnd>& w : Windows()) {
      w->ResetView();
      w->UpdateButtons();
      w->update();
    }
  }
}

// Commands of the frame and of the document that the active window answers:
// the Track menu's and the document's map commands.
const unsigned kForwarded[] = {ID_REMOVE_SELECTED, ID_OBJECT_PROPERTIES, ID_SPLIT_TRACK, ID_SPLIT_TRACK2,
                               32800, 32840, 32841, 32811};

// The frame's first raster map view, which the document's first map takes,
// and the route link that hands the commands to the active window.
void InstallFrameView(CMainFrame& frame, CCmdTarget&)
{
  CMainAreaMapWnd* wnd = NewWindow(nullptr);
  Spare() = wnd;
  static CCmdTarget target;
  static bool targetMade = false;
  if (!targetMade) {
    targetMade = true;
    for (unsigned id : kForwarded) {
      const int wndId = int(id == 32811 ? 144 : id);
      target.On(
          id,
          [wndId] {
            if (CMainAreaMapWnd* w = GetRasterMapWnd())
              w->OnCommand(wndId);
          },
          [id, wndId](CCmdUI& ui) {
            CMainAreaMapWnd* w = GetRasterMapWnd();
            const CMainAreaMapWnd::CmdState_S s = w ? w->GetCmdState(wndId) : CMainAreaMapWnd::CmdState_S();
            ui.Enable(s.enabled);
            if (id == 32800 || id == 32841)
              ui.SetCheck(s.checked);
          });
    }
    // The icon pool: import first (32861) or the Icon Manager alone (32863).
    for (unsigned id : {32861u, 32863u}) {
      target.OnCommand(id, [id] {
        CIconMgrDlg dlg(GetMainFrame());
        dlg.m_bImportFirst = id == 32861u;
        dlg.DoModal();
      });
    }
    // Print and print preview of the map shown. The handler asks the window
    // too: Ctrl+P can fire before the action's state is brought up to date.
    for (unsigned id : {57607u, 57608u, 57609u})
      target.On(
          id,
          [id] {
            CMainAreaMapWnd* w = GetRasterMapWnd();
            if (w && w->GetCmdState(int(id)).enabled)
              w->OnPrintCommand(int(id));
          },
          [id](CCmdUI& ui) {
            CMainAreaMapWnd* w = GetRasterMapWnd();
            ui.Enable(w && w->GetCmdState(int(id)).enabled);
          });
  }
  frame.GetActions()->SetTarget(CActionRegistry::RouteView, &target);
  frame.SetActiveView(wnd);
  if (CmyPOIDoc* doc = GetPOIDoc()) {
    rmapInstallMapViews(*doc);
    // Windows of a former frame went with it.
    doc->CloseMapViews();
  }
}

}  // namespace

CMainAreaMapWnd* GetRasterMapWnd()
{
  CMainFrame* frame = GetMainFrame();
  return frame ? dynamic_cast<CMainAreaMapWnd*>(frame->GetActiveView()) : nullptr;
}

int rmapMapWindowCount()
{
  return static_cast<int>(Windows().size());
}

namespace {

// The document's map windows over CMainAreaMapWnd; a handle that is no live
// window (deleted on a close) does nothing.
class RasterMapViews_C : public MapWindows_I {
public:
  void* Create(qelMap_C*, const kyWChar* caption) override
  {
    CMainAreaMapWnd* wnd = Spare().data();
    Spare() = nullptr;
    if (!wnd) {
      wnd = NewWindow(LeftTabs());
      wnd->hide();
      uiSetCtlId(wnd, IDW_MAP_VIEW_FIRST + static_cast<int>(Windows().size()) - 1);
    }
    wnd->setWindowTitle(QString::fromUtf16(caption));
    return wnd;
  }
  void Place(void* view, void*) override
  {
    CMainAreaMapWnd* wnd = Live(view);
    CMainFrame* frame = GetMainFrame();
    if (!wnd || !frame)
      return;
    frame->SetActiveView(wnd);
    AttachToTabs(wnd);
  }
  void SetUp(void* view, qelMap_C* map) override
  {
    if (CMainAreaMapWnd* wnd = Live(view))
      ::SetUp(wnd, map);
  }
  bool Load(void* view, qelMap_C* map, const kyWChar* path) override
  {
    CMainAreaMapWnd* wnd = Live(view);
    return wnd && ::Load(wnd, map, path);
  }
  bool HasImage(void* view) override
  {
    CMainAreaMapWnd* wnd = Live(view);
    return wnd && wnd->HasMapImage();
  }
  // The page's stack shows the window while its page is the selected one.
  void Show(void* view) override
  {
    if (CMainAreaMapWnd* wnd = Live(view)) {
      FitToPage(wnd);
      wnd->update();
    }
  }
  void FitToWindow(void* view) override
  {
    if (CMainAreaMapWnd* wnd = Live(view))
      wnd->OnFitToWindow();
  }
  void Update(void* view) override
  {
    if (CMainAreaMapWnd* wnd = Live(view))
      wnd->update();
  }
  void Close(void* view, bool keep) override
  {
    CMainAreaMapWnd* wnd = Live(view);
    if (!wnd)
      return;
    wnd->ResetView();
    wnd->UpdateButtons();
    CMainFrame* frame = GetMainFrame();
    // The page's window stays, reset, for the next project's first map.
    if (keep || (frame && frame->GetActiveView() == wnd)) {
      Spare() = wnd;
      wnd->update();
      return;
    }
    // Nothing reaches the others any more: they go, so that projects opened
    // one after the other do not pile up hidden windows.
    if (QTabWidget* tabs = LeftTabs()) {
      const int page = tabs->indexOf(wnd);
      if (page >= 0)
        tabs->removeTab(page);
    }
    wnd->hide();
    if (Spare() == wnd)
      Spare() = nullptr;
    delete wnd;
  }
};

}  // namespace

void rmapInstallMapViews(CmyPOIDoc& doc)
{
  static RasterMapViews_C views;
  doc.MapViews().windows = &views;
}

void rmapSetUpForProject(CMainAreaMapWnd* wnd)
{
  qelProj_C* proj = CProjectMgr::g_PrjMgr().GetActiveProj();
  if (!wnd || !proj)
    return;
  qelMap_C* map = wnd->GetMap();
  if (!map)
    map = proj->FindWorldMap();
  const kyPath_C path = map && !map->IsGlobal() ? CProjectMgr::g_PrjMgr().GetMapImagePath(map) : kyPath_C();
  SetUp(wnd, map);
  Load(wnd, map, path.GetBuffer());
  wnd->OnFitToWindow();
  wnd->update();
}

void InstallRasterMapUi()
{
  static bool installed = false;
  if (installed)
    return;
  installed = true;
  RasterMapHooks_S& hooks = rmapHooks();
  hooks.locationPane = []() -> QLabel* { return GetMainFrame() ? GetMainFrame()->GetLocationPane() : nullptr; };
  hooks.distanceUnit = [] { return optGetDistanceUnit(); };
  hooks.latLongUnit = [] { return optGetLatLongUnit(); };
  hooks.statusMessage = [](const QString& text) {
    if (CMainFrame* frame = GetMainFrame())
      frame->statusBar()->showMessage(text);
  };
  SetRedrawMapViewFn([] {
    if (CMainAreaMapWnd* wnd = GetRasterMapWnd())
      wnd->update();
  });
  // For the life of the process; installing again keeps one subscription.
  static evSubscription_C projectEvents;
  projectEvents.Subscribe(&OnProjectEvent);
  uiAddFrameCommandInstaller(&InstallFrameView);
}
