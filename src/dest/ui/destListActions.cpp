#include "destListActions.h"

#include <vector>

#include "CDestGridListWnd.h"
#include "CDestMgr.h"
#include "CEventTrigger.h"
#include "CPDlg.h"
#include "appUi.h"
#include "qelRecords.h"
#include "resource.h"
#include "uiStrings.h"

bool destDeleteSelected(CDestGridListWnd& grid, int32_t listenerId)
{
  std::vector<CDestItem*> selected;
  if (grid.GetSelectedItems(selected) == 0)
    return false;
  if (AppMessageBox(uiLoadKyString(IDS_ASK_DELETE_SELECTION).GetBuffer(), MB_YESNO) != IDYES)
    return false;
  for (CDestItem* item : selected) {
    const int32_t id = item->GetPOIKey().id;
    CDestMgr::g_DestMgr().DeleteDest(item);
    evDBModified_S ev{DBModPOIDeleted, qelObjKey_S(), id};
    CEventTrigger::g_EventTrigger().Fire<DBModified>(listenerId, ev);
  }
  return true;
}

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

void destListFollowRecords(int32_t event, void* data, const std::function<void()>& refresh,
                           const std::function<void(const qelObjKey_S& poi)>& select)
{
  CDestMgr& mgr = CDestMgr::g_DestMgr();
  if (event == POISelect) {
    const auto* ev = static_cast<const evPOISelect_S*>(data);
    if (ev && ev->flag == 1 && mgr.IsDestObject(qelResolveAs<qelPOI_C>(ev->poi, qelUT_POI)))
      select(ev->poi);
  } else if (event == DBModified) {
    const auto* ev = static_cast<const evDBModified_S*>(data);
    if (!ev)
      return;
    if (ev->kind == DBModRecord || ev->kind == DBModPOIAdded) {
      if (mgr.IsDestObject(qelResolveAs<qelPOI_C>(ev->record, qelUT_POI))) {
        refresh();
        select(ev->record);
      }
    } else if (ev->kind == DBModPOIDeleted) {
      refresh();
    }
  }
}

namespace {

constexpr const kyWChar* kDstFilter = u"Destination File (*.dst)|*.dst|All Files|*.*||";

}  // namespace

bool destImportChosenFiles()
{
  FileDialog_S dialog;
  dialog.multiSelect = true;
  dialog.filter = kDstFilter;
  std::vector<kyWStr_C> paths;
  if (!GetAppUi()->ChooseFiles(dialog, paths) || paths.empty())
    return false;
  CWaitCursor wait;
  for (const kyWStr_C& path : paths)
    CDestMgr::g_DestMgr().ImportDstFile(path.GetBuffer());
  return true;
}

void destExportToChosenFile(const std::vector<CDestItem*>& dests)
{
  FileDialog_S dialog;
  dialog.save = true;
  dialog.confirmOverwrite = true;
  dialog.filter = kDstFilter;
  dialog.defaultExt = u"dst";
  std::vector<kyWStr_C> paths;
  if (!GetAppUi()->ChooseFiles(dialog, paths) || paths.empty() || paths[0].IsEmpty())
    return;
  if (!CDestMgr::g_DestMgr().ExportDstFile(paths[0].GetBuffer(), dests))
    AppMessageBox(uiLoadKyString(IDS_DESTLIST_EXPORT_FAILED).GetBuffer(), MB_OK | MB_ICONERROR);
}
