#include "destListActions.h"

#include <vector>

#include "CDestGridListWnd.h"
#include "CDestMgr.h"
#include "CEventTrigger.h"
#include "CPDlg.h"
#include "appUi.h"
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
