// The main frame's link of the command route: the menu, toolbar and bar
// toggle commands it answers and the rules that enable them. Commands of
// subsystems that are not part of the program yet have no handler here, so
// their items show disabled until those subsystems put theirs in.
#include <QMenuBar>
#include <QToolBar>

#include "CConvertObmFileDlg.h"
#include "CMainFrame.h"
#include "CPrjMgrDlg.h"
#include "optStore.h"
#include "uiAppUi.h"
#include "uiResource.h"
#include "uiShellHooks.h"

namespace {

bool IsProjectOpen()
{
  return uiShellHooks().isProjectOpen();
}

void EnableWithProject(CCmdUI& ui)
{
  ui.Enable(IsProjectOpen());
}

void LeaveAsItIs(CCmdUI&) {}
void DoNothing() {}

// Bar toggles of the user-interface kit for which no bar exists.
constexpr unsigned kBarlessToggles[] = {ID_VIEW_KIT_BAR,          ID_VIEW_PROJECT_TREE_PANE, ID_VIEW_TYPE_PANE,
                                        ID_VIEW_PROPERTY_PANE,    ID_VIEW_POI_INFO_PANE,     ID_VIEW_OBJECT_LIST_PANE,
                                        ID_VIEW_BROWSER_PANE,     ID_VIEW_OVERVIEW_PANE};

}  // namespace

void CMainFrame::i_ToggleBar(QWidget* bar)
{
  bar->setVisible(!bar->isVisible());
}

void CMainFrame::i_RegisterCommands()
{
  CCmdTarget& t = m_frameTarget;

  t.On(ID_DISPLAY_DAYLIGHT_SAVING, [this] { OnToggleDaylightSaving(); },
       [](CCmdUI& ui) { ui.SetCheck(optGetDaylightSaving()); });

  t.On(ID_VIEW_MENUBAR, [this] { i_ToggleBar(menuBar()); },
       [this](CCmdUI& ui) { ui.SetCheck(menuBar()->isVisible()); });
  t.On(ID_VIEW_THEME_SWITCHER, [this] { i_ToggleBar(m_wndThemeSwitcher); },
       [this](CCmdUI& ui) { ui.SetCheck(m_wndThemeSwitcher->isVisible()); });
  for (unsigned id : kBarlessToggles)
    t.On(id, DoNothing, LeaveAsItIs);

  // The Project Manager in import mode: it shows only when an archive was
  // imported.
  t.On(ID_IMPORT_PROJECT,
       [] {
         CPrjMgrDlg dlg(nullptr);
         dlg.m_bImportFirst = true;
         dlg.DoModal();
       },
       nullptr);

  // Writes the open project to an archive the user always chooses anew (the
  // document's save flow without reusing the archive it came from).
  t.On(ID_EXPORT_PROJECT,
       [] {
         PrjMgrBackend_V* backend = GetPrjMgrBackend();
         backend->ExportProject(backend->GetActivePrjName().GetBuffer());
       },
       EnableWithProject);

  // Project archives of a folder to CSV files; offered once the document
  // that opens archives is part of the program.
  t.On(ID_CONVERT_OBM,
       [this] {
         CConvertObmFileDlg dlg(this);
         uiExecDialog(dlg);
       },
       [](CCmdUI& ui) { ui.Enable(CConvertObmFileDlg::IsAvailable()); });

  // Features this edition does not offer: their commands do nothing.
  t.On(ID_WRITE_DEST_TO_DEVICE, DoNothing, nullptr);
  t.On(ID_EXPORT_HTML, DoNothing, EnableWithProject);
  t.On(ID_IMPORT_DEST_FILE, DoNothing, LeaveAsItIs);
  t.On(ID_EXPORT_DEST_FILE, DoNothing, LeaveAsItIs);
  t.On(ID_DOWNLOAD_HOT_START, DoNothing, LeaveAsItIs);
  t.On(ID_SAVE_AS_TEMPLATE, DoNothing, EnableWithProject);
}
