#include "rmapUiInstall.h"

#include <QLabel>
#include <QPointer>
#include <QTabWidget>

#include "CActionRegistry.h"
#include "CEventTrigger.h"
#include "CIconMgrDlg.h"
#include "CMainAreaMapWnd.h"
#include "CMainFrame.h"
#include "CProjectMgr.h"
#include "IconListHdl.h"
#include "optStore.h"
#include "qelProj.h"
#include "resource.h"
#include "shellHelpers.h"

namespace {

QPointer<CMainAreaMapWnd> g_wnd;

// Commands of the frame and of the document that the window answers: the
// Track menu's and the document's map commands.
const unsigned kForwarded[] = {ID_REMOVE_SELECTED, ID_OBJECT_PROPERTIES, ID_SPLIT_TRACK, ID_SPLIT_TRACK2,
                               32800, 32840, 32841, 32811};

void OnProjectEvent(int32_t, int32_t eventId, void*, void*)
{
  if (!g_wnd)
    return;
  if (eventId == ProjectChange) {
    rmapProjectIconList().UpdateListFromIconMgr();
    rmapSetUpForProject(g_wnd);
  }
  else if (eventId == ProjectClose) {
    g_wnd->ResetView();
    g_wnd->update();
  }
}

// The frame's raster map view, which answers its commands first on the route.
void InstallFrameView(CMainFrame& frame, CCmdTarget&)
{
  auto* wnd = new CMainAreaMapWnd;
  g_wnd = wnd;
  static CCmdTarget target;
  for (unsigned id : kForwarded) {
    target.On(
        id, [id] { if (g_wnd) g_wnd->OnCommand(int(id == 32811 ? 144 : id)); },
        [id](CCmdUI& ui) {
          const CMainAreaMapWnd::CmdState_S s =
              g_wnd ? g_wnd->GetCmdState(int(id == 32811 ? 144 : id)) : CMainAreaMapWnd::CmdState_S();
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
  // Print and print preview of the map.
  for (unsigned id : {57607u, 57608u, 57609u})
    target.OnCommand(id, [id] {
      if (g_wnd)
        g_wnd->OnPrintCommand(int(id));
    });
  frame.GetActions()->SetTarget(CActionRegistry::RouteView, &target);
  frame.SetActiveView(wnd);
}

}  // namespace

CMainAreaMapWnd* GetRasterMapWnd() { return g_wnd; }

void rmapSetUpForProject(CMainAreaMapWnd* wnd)
{
  qelProj_C* proj = CProjectMgr::g_PrjMgr().GetActiveProj();
  if (!wnd || !proj)
    return;
  if (auto* tabs = qobject_cast<QTabWidget*>(wnd->parentWidget() ? wnd->parentWidget()->parentWidget() : nullptr))
    wnd->SetTabContainer(tabs);
  wnd->ResetView();
  const QRect fallback(0, 0, 800, 600);
  wnd->RecalcViewRect(&fallback);
  wnd->SetMap(proj->FindWorldMap());
  wnd->FitToProject();
  if (!wnd->HasMapImage())
    wnd->CreateBlankMapImage();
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
  SetRedrawMapViewFn([] {
    if (g_wnd)
      g_wnd->update();
  });
  CEventTrigger::g_EventTrigger().Subscribe(&OnProjectEvent, nullptr);
  uiAddFrameCommandInstaller(&InstallFrameView);
}
