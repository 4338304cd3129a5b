/*
 * Runs the file dialogs of the destination lists and hands the chosen paths to the manager. Import
 * takes several files and export one, both under the same filter. Neither touches a list, so the
 * caller refreshes after a true result from the import.
 */
#include "destListActions.h"

#include <vector>

#include "CDestMgr.h"
#include "CPDlg.h"
#include "appUi.h"
#include "resStrings.h"
#include "resource.h"
#include "uiStrings.h"

void destShowConnectingProgress()
{
  CPDlgRunner progress;
  progress.SetTitle(uiLoadKyString(IDS_CONNECTING_GPS).GetBuffer());
  progress.SetText(0, uiLoadKyString(IDS_CONNECTING_GPS).GetBuffer());
  progress.SetCancelText(uiLoadKyString(IDS_BUTTON_CANCEL).GetBuffer());
  progress.SetPosRange(0, 100);
  progress.Start();
  progress.Close();
}

namespace {

// The names in the interface language.
kyWStr_C DstFilter()
{
  // Bars part each name from its pattern, and the double bar ends the filter.
  kyWStr_C filter = FileTypeFilterPart(IDS_FILTER_DEST_FILE, u"dst");
  filter.AppendStr(LoadResText(IDS_FILTER_DEST_ALL_FILES));
  filter.Append(u"|*.*||");
  return filter;
}

}  // namespace

bool destImportChosenFiles()
{
  FileDialog_S dialog;
  dialog.multiSelect = true;
  dialog.filter = DstFilter();
  std::vector<kyWStr_C> paths;
  if (!GetAppUi()->ChooseFiles(dialog, paths) || paths.empty())
    return false;
  CWaitCursor wait;
  for (const kyWStr_C& path : paths)
    CDestMgr::g_DestMgr().ImportDstFile(path.GetBuffer());
  // True tells that files were chosen, not how each import went.
  return true;
}

void destExportToChosenFile(const std::vector<CDestItem*>& dests)
{
  FileDialog_S dialog;
  dialog.save = true;
  dialog.confirmOverwrite = true;
  dialog.filter = DstFilter();
  dialog.defaultExt = u"dst";
  std::vector<kyWStr_C> paths;
  // The empty test must come before paths[0] is read.
  if (!GetAppUi()->ChooseFiles(dialog, paths) || paths.empty() || paths[0].IsEmpty())
    return;
  if (!CDestMgr::g_DestMgr().ExportDstFile(paths[0].GetBuffer(), dests))
    AppMessageBox(uiLoadKyString(IDS_DESTLIST_EXPORT_FAILED).GetBuffer(), MB_OK | MB_ICONERROR);
}
