/*
 * Keeps a destination grid in step with the manager and the event bus. Project changes, item
 * reloads, removal and import lead to Refresh, which fetches the items anew, refills the grid and
 * then reselects the remembered destination through SelectPOI, which in turn updates the buttons.
 * The remembered destination is a key rather than a pointer, since items are freed when the
 * manager rebuilds them. A derived list must call i_MakeGrid before any of this runs, because
 * m_grid is null until then.
 */
#include "destListPane.h"

#include <QItemSelectionModel>
#include <QStandardItemModel>

#include "CDestGridListWnd.h"
#include "CDestMgr.h"
#include "appUi.h"
#include "debugLog.h"
#include "destListActions.h"
#include "qelRecords.h"
#include "resource.h"
#include "uiStrings.h"
#include "uiUtil.h"

namespace {

qelPOI_C* POI(const qelObjKey_S& key)
{
  return qelResolveAs<qelPOI_C>(key, qelUT_POI);
}

}  // namespace

destListPane_C::destListPane_C(QWidget* parent, int dialogId, const kyWChar* projectChangeTrace,
                               const kyWChar* reloadTrace)
    : QWidget(parent), m_projectChangeTrace(projectChangeTrace), m_reloadTrace(reloadTrace)
{
  m_events.Subscribe(this, &destListPane_C::i_OnEvent);
  uiSetDlgId(this, dialogId);
}

CDestGridListWnd* destListPane_C::i_MakeGrid(bool ratingAndCategory)
{
  // The one flag turns on either the rating and category columns or the coordinate columns, never
  // both sets.
  m_grid = new CDestGridListWnd(false, ratingAndCategory, ratingAndCategory, !ratingAndCategory, this);
  // The grid keeps its selection model across fills.
  connect(m_grid->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateButtons(); });
  return m_grid;
}

void destListPane_C::Refresh()
{
  // Loading may announce a reload, which would refresh again.
  if (m_inRefresh)
    return;
  m_inRefresh = true;
  i_BeforeFill();
  std::vector<CDestItem*> all;
  CDestMgr::g_DestMgr().GetAllDests(all);
  m_grid->Fill(all);
  i_AfterFill(all);
  // Cleared before the selection step, so i_Selected sees i_IsRefreshing() as false.
  m_inRefresh = false;
  SelectPOI(m_currentPOI);
}

void destListPane_C::SelectPOI(const qelObjKey_S& poi)
{
  m_currentPOI = poi;
  m_grid->SelectByPOI(POI(poi));
  i_Selected(poi);
  UpdateButtons();
}

void destListPane_C::UpdateButtons()
{
  const bool rows = m_grid->Model()->rowCount() > 0;
  std::vector<CDestItem*> selected;
  const int n = m_grid->GetSelectedItems(selected);
  i_SelectionCount(n);
  for (QWidget* w : m_withRows)
    w->setEnabled(rows);
  // With two rows selected, m_withSelection is enabled and m_withOne is not.
  for (QWidget* w : m_withSelection)
    w->setEnabled(n > 0);
  for (QWidget* w : m_withOne)
    w->setEnabled(n == 1);
}

qelPOI_C* destListPane_C::i_FocusedPOI() const
{
  CDestItem* item = m_grid->GetFocusedItem();
  return item ? item->GetPOI() : nullptr;
}

void destListPane_C::OnRemove()
{
  std::vector<CDestItem*> selected;
  if (m_grid->GetSelectedItems(selected) == 0)
    return;
  if (AppMessageBox(uiLoadKyString(IDS_ASK_DELETE_SELECTION).GetBuffer(), MB_YESNO) != IDYES)
    return;
  for (CDestItem* item : selected) {
    // Read before the deletion, since the event needs the id once the item is gone.
    const int32_t id = item->GetPOIKey().id;
    CDestMgr::g_DestMgr().DeleteDest(item);
    m_events.Fire<DBModified>(evDBModified_S{DBModPOIDeleted, qelObjKey_S(), id});
  }
  Refresh();
}

void destListPane_C::i_ImportFiles()
{
  if (destImportChosenFiles())
    i_AnnounceImport();
}

void destListPane_C::i_AnnounceImport()
{
  // The list is refilled first, so that listeners to the event find it current.
  Refresh();
  m_events.Fire<DestinationFileImport>();
}

void destListPane_C::i_OnEvent(int32_t event, void* data)
{
  CDestMgr& mgr = CDestMgr::g_DestMgr();
  switch (event) {
  case ProjectChange:
    if (m_projectChangeTrace)
      WriteDebugLog(m_projectChangeTrace);
    Refresh();
    break;
  case DestinationUpdate:
    // The manager rebuilt its items: the grid's rows point at freed ones.
    if (m_reloadTrace)
      WriteDebugLog(m_reloadTrace);
    Refresh();
    break;
  case POISelect:
    // A destination picked elsewhere is selected here.
    if (const auto* ev = EventData<POISelect>(data); ev && ev->flag == 1 && mgr.IsDestObject(POI(ev->poi)))
      SelectPOI(ev->poi);
    break;
  case DBModified:
    // An added or changed destination is shown and selected; a deletion
    // refreshes the list.
    if (const auto* ev = EventData<DBModified>(data)) {
      if (ev->kind == DBModRecord || ev->kind == DBModPOIAdded) {
        if (mgr.IsDestObject(POI(ev->record))) {
          // The row must exist before it can be selected; Refresh itself ends on the previously
          // remembered destination.
          Refresh();
          SelectPOI(ev->record);
        }
      } else if (ev->kind == DBModPOIDeleted) {
        // As OnRemove fires it, the event carries an empty key, so IsDestObject cannot be asked
        // and each deletion refills the grid.
        Refresh();
      }
    }
    break;
  default:
    break;
  }
}
