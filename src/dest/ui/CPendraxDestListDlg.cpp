/*
 * Shows destinations in a grid and routes in a list below it, with buttons for files, device
 * transfer and editing. Refresh lets the base pane refill the grid; i_AfterFill then rebuilds the
 * route list from the manager and writes the route text into the destinations. The route handlers
 * therefore change the manager and call Refresh, without storing anything themselves. Device
 * transfers run through i_RunDeviceOperation, which locks the page while they last.
 */
#include "CPendraxDestListDlg.h"

#include <QGroupBox>
#include <QListWidget>
#include <QResizeEvent>
#include <QStyle>
#include <QToolButton>

#include <vector>

#include "CDestGridListWnd.h"
#include "CDestMgr.h"
#include "CDialogPendraxRouteProp.h"
#include "CPDlg.h"
#include "CPendraxDestinationProgDlg.h"
#include "CVoskarinSession.h"
#include "appUi.h"
#include "destListActions.h"
#include "destUiResource.h"
#include "devCfgHooks.h"
#include "devMessages.h"
#include "optStore.h"
#include "qelRecords.h"
#include "uiAppUi.h"
#include "uiCtl.h"
#include "uiStrings.h"
#include "uiUtil.h"

namespace {

constexpr int kVendorType = 3;

// The entry holds the route's address as a number, so the result is good only while the manager
// keeps that route.
CDestRoute* RouteOf(const QListWidgetItem* entry)
{
  return entry ? reinterpret_cast<CDestRoute*>(entry->data(Qt::UserRole).value<quintptr>()) : nullptr;
}

// A route Loop with points A and B reads "Loop   (A,B)". The point names are part of the text, so
// editing the points changes it too, which matters where entries are matched by text.
QString RouteEntryText(const CDestRoute& route)
{
  QStringList names;
  for (const CDestItem* item : route.Points())
    names << uiQStr(item->GetName());
  return uiQStr(route.GetName()) + QStringLiteral("   (") + names.join(QLatin1Char(',')) + QLatin1Char(')');
}

using RunnerProgress_C = DevRunnerProgress_T<CPDlgRunner>;

constexpr const kyWChar* kReloadTrace = u">>CEventTrigger::ProjectChange/DestinationUpdate => CPendraxDestListDlg\n";

}  // namespace

CPendraxDestListDlg::CPendraxDestListDlg(QWidget* parent)
    : destListPane_C(parent, IDD_DEVICE_DEST_LIST, kReloadTrace, kReloadTrace)
{
  // Group boxes first: the buttons, grid and list drawn inside them are
  // siblings placed over them.
  m_waypointBox = new QGroupBox(uiLoadString(IDS_DESTLIST_WAYPOINT_LIST), this);
  uiSetCtlId(m_waypointBox, IDC_DEVLIST_WAYPOINT_GROUP);
  m_routeBox = new QGroupBox(uiLoadString(IDS_DESTLIST_ROUTE_LIST), this);
  uiSetCtlId(m_routeBox, IDC_DEVLIST_ROUTE_GROUP);
  m_import = uiMakeIconButton<QToolButton>(this, IDC_DEST_IMPORT, QStyle::SP_DialogOpenButton, IDS_DESTLIST_IMPORT);
  m_export = uiMakeIconButton<QToolButton>(this, IDC_DEST_EXPORT, QStyle::SP_DialogSaveButton, IDS_DESTLIST_EXPORT);
  m_write = uiMakeIconButton<QToolButton>(this, IDC_DEST_WRITE_DEVICE, QStyle::SP_ArrowUp, IDS_DESTLIST_WRITE_DEVICE);
  m_read = uiMakeIconButton<QToolButton>(this, IDC_DEST_READ_DEVICE, QStyle::SP_ArrowDown, IDS_DESTLIST_READ_DEVICE);
  m_properties =
      uiMakeIconButton<QToolButton>(this, IDC_DEST_PROPERTIES, QStyle::SP_FileDialogInfoView, IDS_DESTLIST_PROPERTIES);
  m_remove = uiMakeIconButton<QToolButton>(this, IDC_DEST_REMOVE, QStyle::SP_TrashIcon, IDS_DESTLIST_REMOVE);
  m_addRoute =
      uiMakeIconButton<QToolButton>(this, IDC_DEVLIST_ADD_ROUTE, QStyle::SP_FileDialogNewFolder, IDS_DESTLIST_ADD_ROUTE);
  m_routeProperties = uiMakeIconButton<QToolButton>(this, IDC_DEVLIST_ROUTE_PROPERTIES, QStyle::SP_FileDialogDetailedView,
                                                    IDS_DESTLIST_ROUTE_PROPERTIES);
  m_removeRoute =
      uiMakeIconButton<QToolButton>(this, IDC_DEVLIST_REMOVE_ROUTE, QStyle::SP_TrashIcon, IDS_DESTLIST_REMOVE_ROUTE);
  i_MakeGrid(false);
  m_routes = uiMakeCtl<QListWidget>(this, IDC_DEVLIST_ROUTES);
  m_routes->setSelectionMode(QAbstractItemView::SingleSelection);

  connect(m_import, &QToolButton::clicked, this, [this] { OnImport(); });
  connect(m_export, &QToolButton::clicked, this, [this] { OnExport(); });
  connect(m_write, &QToolButton::clicked, this, [this] { OnWriteToDevice(); });
  connect(m_read, &QToolButton::clicked, this, [this] { OnReadFromDevice(); });
  connect(m_properties, &QToolButton::clicked, this, [this] { OnProperties(); });
  connect(m_remove, &QToolButton::clicked, this, [this] { OnRemove(); });
  connect(m_addRoute, &QToolButton::clicked, this, [this] { OnAddRoute(); });
  connect(m_routeProperties, &QToolButton::clicked, this, [this] { OnRouteProperties(); });
  connect(m_removeRoute, &QToolButton::clicked, this, [this] { OnRemoveRoute(); });
  connect(m_routes, &QListWidget::itemSelectionChanged, this, [this] { OnRouteSelChange(); });
  i_EnableWithRows({m_export, m_write});
  i_EnableWithSelection({m_remove});
  i_EnableWithOne({m_properties});

  // The first fill must come after the widgets are made, because i_AfterFill uses the route list
  // and its buttons. The base constructor could not do it: a virtual call made there does not
  // reach this class.
  Refresh();
  UpdateButtons();
  resize(540, 470);
}

CDestRoute* CPendraxDestListDlg::SelectedRoute() const
{
  QListWidgetItem* entry = m_routes->currentItem();
  // A current entry can be unselected, and then no route counts as selected.
  return entry && entry->isSelected() ? RouteOf(entry) : nullptr;
}

void CPendraxDestListDlg::Refresh(const CDestRoute* select)
{
  // A refresh started meanwhile (a reload announced while loading) is left
  // to the running one.
  if (i_IsRefreshing())
    return;
  // Passes the wanted route to i_AfterFill, which has no parameter for it. It is cleared
  // afterwards so that a refill from elsewhere does not select that route again.
  m_routeToSelect = select;
  destListPane_C::Refresh();
  m_routeToSelect = nullptr;
}

void CPendraxDestListDlg::i_AfterFill(const std::vector<CDestItem*>& all)
{
  CDestMgr& mgr = CDestMgr::g_DestMgr();
  // The old selection is noted before clear() destroys the entries; -1 means nothing was selected.
  const int oldIndex = SelectedRoute() ? m_routes->currentRow() : -1;
  const QString oldText = oldIndex >= 0 ? m_routes->item(oldIndex)->text() : QString();
  std::vector<CDestRoute*> routes;
  mgr.GetRoutes(routes);
  int wanted = -1;
  {
    // Without the blocker, clear() and setCurrentRow() would run OnRouteSelChange on a half-filled
    // list. It is called once by hand after the fill instead.
    const QSignalBlocker quiet(m_routes);
    m_routes->clear();
    for (CDestRoute* route : routes) {
      if (route == m_routeToSelect)
        wanted = m_routes->count();
      auto* entry = new QListWidgetItem(RouteEntryText(*route), m_routes);
      entry->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(route)));
    }
    if (m_routes->count() > 0) {
      // The wanted route comes first, then row 0 if nothing was selected before, then the first
      // entry beginning with the old text, and last the old position. With three routes and the
      // last one deleted, old row 2 becomes row 1.
      int row = wanted;
      if (row < 0 && oldIndex < 0)
        row = 0;
      for (int i = 0; row < 0 && i < m_routes->count(); ++i)
        if (m_routes->item(i)->text().startsWith(oldText, Qt::CaseInsensitive))
          row = i;
      if (row < 0)
        row = oldIndex < m_routes->count() ? oldIndex : m_routes->count() - 1;
      m_routes->setCurrentRow(row);
    }
  }
  // A route needs destinations to choose from, so an empty project offers no new one.
  m_addRoute->setEnabled(!all.empty());
  OnRouteSelChange();

  // The route text lives in every destination; this is where route edits
  // are written.
  if (!all.empty()) {
    // The text is built once and every destination gets the same copy, even when no route changed.
    const kyWStr_C info = mgr.BuildRouteInfo();
    for (CDestItem* item : all)
      item->SetRouteInfo(info.GetBuffer());
  }
}

void CPendraxDestListDlg::OnRouteSelChange()
{
  const bool selected = SelectedRoute() != nullptr;
  m_routeProperties->setEnabled(selected);
  m_removeRoute->setEnabled(selected);
}

template <typename Transfer>
int CPendraxDestListDlg::i_RunDeviceOperation(Transfer transfer)
{
  // progress is declared before session, so it is destroyed after it; the session is given its
  // address for the progress callback.
  RunnerProgress_C progress;
  devPrepareConnecting(progress);
  progress.Start();
  CVoskarinSession session;
  session.Init(kVendorType, optGetGPSAutoScan(), optGetGPSComPort(), OnDeviceProgress, &progress);
  // The transfer waits pump events: nothing on this page may change the
  // destinations under it meanwhile.
  const bool enabled = !testAttribute(Qt::WA_ForceDisabled);
  // Disabling the page stops its buttons, but the handlers are public and can still be called
  // while events are pumped. This flag makes such a second transfer return at once.
  m_deviceBusy = true;
  setEnabled(false);
  const int result = transfer(session);
  // WA_ForceDisabled tells whether this page itself was disabled, while isEnabled() is also false
  // under a disabled parent. The page thus gets its own earlier state back.
  setEnabled(enabled);
  m_deviceBusy = false;
  // Hidden before returning, so a caller's error box does not appear along with the progress
  // window.
  progress.Hide();
  return result;
}

void CPendraxDestListDlg::OnWriteToDevice()
{
  if (m_deviceBusy)
    return;
  CDestMgr& mgr = CDestMgr::g_DestMgr();
  // The destinations are collected inside the transfer, when the page is already locked.
  const DeviceResult result = i_RunDeviceOperation([&mgr](CVoskarinSession& session) {
    std::vector<CDestItem*> all;
    mgr.GetAllDests(all);
    return session.UploadDestinations(mgr, all);
  });
  if (result != DEVRES_OK)
    ShowDeviceError(result);
}

void CPendraxDestListDlg::OnReadFromDevice()
{
  if (m_deviceBusy)
    return;
  CDestMgr& mgr = CDestMgr::g_DestMgr();
  const DeviceResult result =
      i_RunDeviceOperation([&mgr](CVoskarinSession& session) { return session.DownloadDestinations(mgr); });
  // A failed read reports the error and announces no import.
  if (result != DEVRES_OK) {
    ShowDeviceError(result);
    return;
  }
  i_AnnounceImport();
}

void CPendraxDestListDlg::OnProperties()
{
  // A change comes back as a record event, which refreshes this page.
  if (qelPOI_C* poi = i_FocusedPOI()) {
    CPendraxDestinationProgDlg dlg(poi, false, nullptr);
    uiExecDialog(dlg);
  }
}

void CPendraxDestListDlg::OnExport()
{
  // Exports every destination, whatever is selected in the grid.
  std::vector<CDestItem*> all;
  CDestMgr::g_DestMgr().GetAllDests(all);
  destExportToChosenFile(all);
}

void CPendraxDestListDlg::OnAddRoute()
{
  CDialogPendraxRouteProp dlg(nullptr);
  uiExecDialog(dlg);
  // After Cancel GetRoute is null and the list keeps its selection; after OK the new route is
  // selected.
  Refresh(dlg.GetRoute());
}

void CPendraxDestListDlg::OnRouteProperties()
{
  CDestRoute* route = SelectedRoute();
  if (!route)
    return;
  CDialogPendraxRouteProp dlg(route);
  uiExecDialog(dlg);
  // The dialog edits the route in place, so the pointer is still good here and finds the entry
  // even if its text changed.
  Refresh(route);
}

void CPendraxDestListDlg::OnRemoveRoute()
{
  CDestRoute* route = SelectedRoute();
  if (!route)
    return;
  if (AppMessageBox(uiLoadKyString(IDS_ASK_DELETE_SELECTION).GetBuffer(), MB_YESNO) != IDYES)
    return;
  CDestMgr::g_DestMgr().DeleteRoute(route);
  // Must follow the deletion directly: the list entry still holds the deleted route's address.
  // i_AfterFill only tests that address for null before clearing the list.
  Refresh();
}

void CPendraxDestListDlg::resizeEvent(QResizeEvent* event)
{
  // The children have no layout object, so each resize has to place them again.
  QWidget::resizeEvent(event);
  i_Layout();
}

void CPendraxDestListDlg::i_Layout()
{
  const QRect client = rect();
  // Below this size the children keep their places. At height 200 the grid still gets 24 pixels,
  // and at width 100 the four top buttons end at 92.
  if (client.width() < 100 || client.height() < 200)
    return;
  const int m = kMargin, b = kButtonSize;
  const int left = client.left(), top = client.top();
  // QRect::right() and bottom() lie one pixel inside the edge, so the outer edges are computed
  // from width and height.
  const int right = left + client.width(), bottom = top + client.height();
  // The route part is 150 high, or half of a page lower than 300: 260 gives 130.
  const int r = client.height() < 300 ? client.height() / 2 : kRoutePartHeight;
  // Corners as (left, top) to (right, bottom), the way the page is drawn.
  auto place = [](QWidget* w, int x0, int y0, int x1, int y1) { w->setGeometry(x0, y0, x1 - x0, y1 - y0); };

  QToolButton* top4[] = {m_import, m_export, m_write, m_read};
  for (int k = 0; k < 4; ++k)
    top4[k]->setGeometry(left + m + k * (m + b), top + m, b, b);

  // At 540 by 470 this box runs from y 26 to 317, its buttons from 41 to 61 and the grid from 67
  // to 311. The route box follows from 320 to 467.
  place(m_waypointBox, left + m, top + m + b + m, right - m, bottom - r - m);
  const QRect wp = m_waypointBox->geometry();
  QToolButton* wpButtons[] = {m_properties, m_remove};
  for (int k = 0; k < 2; ++k)
    wpButtons[k]->setGeometry(wp.left() + 2 * m + k * (m + b), wp.top() + 5 * m, b, b);
  const int wpButtonBottom = wp.top() + 5 * m + b;
  place(m_grid, wp.left() + 2 * m, wpButtonBottom + 2 * m, wp.left() + wp.width() - 2 * m,
        wp.top() + wp.height() - 2 * m);

  place(m_routeBox, left + m, wp.top() + wp.height() + m, right - m, bottom - m);
  const QRect rt = m_routeBox->geometry();
  QToolButton* rtButtons[] = {m_addRoute, m_routeProperties, m_removeRoute};
  for (int k = 0; k < 3; ++k)
    rtButtons[k]->setGeometry(rt.left() + 2 * m + k * (m + b), rt.top() + 5 * m, b, b);
  const int rtButtonBottom = rt.top() + 5 * m + b;
  place(m_routes, rt.left() + 2 * m, rtButtonBottom + 2 * m, rt.left() + rt.width() - 2 * m,
        rt.top() + rt.height() - 2 * m);
}
