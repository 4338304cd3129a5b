/*
 * Edits a route through m_points, a working list of destination pointers: the right-hand list
 * shows it in order and the left-hand list shows the destinations not in it. Adding, removing and
 * moving change m_points first and then call FillLists, which rebuilds both lists, so the widgets
 * are views and m_points is the source. List entries carry the destination's pointer, which
 * i_Selected turns back into a CDestItem. accept checks the name and the number of points before
 * it touches the route.
 */
#include "CDialogPendraxRouteProp.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

#include "CDestMgr.h"
#include "appUi.h"
#include "destDlgParts.h"
#include "destUiResource.h"
#include "uiCtl.h"
#include "uiStrings.h"
#include "uiUtil.h"

namespace {

// Selection after a refill, as the list box's own select-by-text does.
void Reselect(QListWidget* list, const QString& text, int oldIndex, const QString& oldText)
{
  if (list->count() == 0)
    return;
  auto startsWith = [list](const QString& t) {
    for (int i = 0; i < list->count(); ++i)
      if (list->item(i)->text().startsWith(t, Qt::CaseInsensitive))
        return i;
    return -1;
  };
  // A given text that begins no entry leaves row at -1, which clears the current row. Without a
  // text, a list that had no current row gets its first entry.
  int row = -1;
  if (!text.isEmpty()) {
    row = startsWith(text);
  } else if (oldIndex < 0) {
    row = 0;
  } else {
    row = startsWith(oldText);
    // The old entry is gone, so its position is kept, or the last row when the list became
    // shorter: old row 2 with two entries left gives row 1.
    if (row < 0)
      row = oldIndex < list->count() ? oldIndex : list->count() - 1;
  }
  list->setCurrentRow(row);
}

}  // namespace

CDialogPendraxRouteProp::CDialogPendraxRouteProp(CDestRoute* route, QWidget* parent)
    : QDialog(parent), m_route(route)
{
  uiSetDlgId(this, IDD_ROUTE_PROP);
  setWindowTitle(QStringLiteral("Dialog"));
  // A null route means a new one: m_points starts empty and accept creates the route.
  if (route)
    route->GetPoints(m_points);
  m_available = uiMakeCtl<QListWidget>(this, IDC_ROUTE_AVAILABLE);
  m_inRoute = uiMakeCtl<QListWidget>(this, IDC_ROUTE_POINTS);
  QPushButton* add = uiMakeIconButton<QPushButton>(this, IDC_ROUTE_ADD, QStyle::SP_ArrowRight);
  QPushButton* remove = uiMakeIconButton<QPushButton>(this, IDC_ROUTE_REMOVE, QStyle::SP_ArrowLeft);
  QPushButton* up = uiMakeIconButton<QPushButton>(this, IDC_ROUTE_UP, QStyle::SP_ArrowUp);
  QPushButton* down = uiMakeIconButton<QPushButton>(this, IDC_ROUTE_DOWN, QStyle::SP_ArrowDown);
  auto* label = uiMakeCtl<QLabel>(this, IDC_ROUTE_NAME_LABEL, uiLoadString(IDS_ROUTE_NAME_LABEL));
  m_name = uiMakeCtl<QLineEdit>(this, IDC_ROUTE_NAME);

  auto* grid = new QGridLayout;
  auto* nameRow = new QHBoxLayout;
  nameRow->addWidget(label);
  nameRow->addWidget(m_name, 1);
  grid->addLayout(nameRow, 0, 2);
  grid->addWidget(m_available, 1, 0);
  auto* middle = new QVBoxLayout;
  middle->addStretch();
  middle->addWidget(add);
  middle->addWidget(remove);
  middle->addStretch();
  grid->addLayout(middle, 1, 1);
  grid->addWidget(m_inRoute, 1, 2);
  auto* right = new QVBoxLayout;
  right->addStretch();
  right->addWidget(up);
  right->addWidget(down);
  right->addStretch();
  grid->addLayout(right, 1, 3);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid, 1);
  layout->addLayout(destMakeOkCancel(this));

  connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
  connect(remove, &QPushButton::clicked, this, [this] { OnRemove(); });
  connect(up, &QPushButton::clicked, this, [this] { OnMoveUp(); });
  connect(down, &QPushButton::clicked, this, [this] { OnMoveDown(); });

  CDestMgr& mgr = CDestMgr::g_DestMgr();
  if (route) {
    m_name->setText(uiQStr(route->GetName()));
  } else {
    // Proposes the first free name: with Route01 and Route02 taken, the loop stops at Route03. The
    // number is padded to two digits, so 100 gives Route100.
    kyWStr_C name;
    for (int n = 1;; ++n) {
      name.Format(u"Route%.2d", n);
      if (!mgr.FindRouteByName(name.GetBuffer()))
        break;
    }
    m_name->setText(uiQStr(name));
  }
  FillLists(QString(), QString());
}

void CDialogPendraxRouteProp::FillLists(const QString& available, const QString& inRoute)
{
  // The current rows and their texts have to be read before clear(), which destroys the entries.
  const int oldAvail = m_available->currentRow();
  const QString oldAvailText = oldAvail >= 0 ? m_available->item(oldAvail)->text() : QString();
  const int oldRoute = m_inRoute->currentRow();
  const QString oldRouteText = oldRoute >= 0 ? m_inRoute->item(oldRoute)->text() : QString();
  m_available->clear();
  m_inRoute->clear();
  auto add = [](QListWidget* list, CDestItem* item) {
    auto* entry = new QListWidgetItem(uiQStr(item->GetName()), list);
    entry->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(item)));
  };
  std::vector<CDestItem*> all;
  CDestMgr::g_DestMgr().GetAllDests(all);
  for (CDestItem* item : all)
    if (std::find(m_points.begin(), m_points.end(), item) == m_points.end())
      add(m_available, item);
  for (CDestItem* item : m_points)
    add(m_inRoute, item);
  Reselect(m_available, available, oldAvail, oldAvailText);
  Reselect(m_inRoute, inRoute, oldRoute, oldRouteText);
}

CDestItem* CDialogPendraxRouteProp::i_Selected(QListWidget* list) const
{
  // The list can have a current item that is not selected, so both are tested before the pointer
  // is handed out.
  QListWidgetItem* entry = list->currentItem();
  if (!entry || !entry->isSelected())
    return nullptr;
  return reinterpret_cast<CDestItem*>(entry->data(Qt::UserRole).value<quintptr>());
}

void CDialogPendraxRouteProp::OnAdd()
{
  CDestItem* item = i_Selected(m_available);
  if (!item)
    return;
  // The left-hand list leaves out whatever is in m_points, so adding cannot put a destination in
  // twice.
  m_points.push_back(item);
  FillLists(QString(), uiQStr(item->GetName()));
}

void CDialogPendraxRouteProp::OnRemove()
{
  CDestItem* item = i_Selected(m_inRoute);
  if (!item)
    return;
  // find always succeeds, because the right-hand list is filled from m_points; this holds as long
  // as every change of m_points is followed by FillLists.
  m_points.erase(std::find(m_points.begin(), m_points.end(), item));
  FillLists(uiQStr(item->GetName()), QString());
}

void CDialogPendraxRouteProp::i_Move(int by)
{
  CDestItem* item = i_Selected(m_inRoute);
  const int s = m_inRoute->currentRow();
  const int target = s + by;
  if (!item || target < 0 || target >= int(m_points.size()))
    return;
  // The first occurrence moves (a route read from a device may hold a
  // destination twice).
  m_points.erase(std::find(m_points.begin(), m_points.end(), item));
  // The target counts positions after the erase. With A, B, C and B selected, moving down gives
  // target 2: erasing leaves A, C and inserting at 2 gives A, C, B. The range check above keeps
  // target at or before the end of the shortened list.
  m_points.insert(m_points.begin() + target, item);
  FillLists(QString(), uiQStr(item->GetName()));
}

void CDialogPendraxRouteProp::OnMoveUp()
{
  i_Move(-1);
}

void CDialogPendraxRouteProp::OnMoveDown()
{
  i_Move(1);
}

void CDialogPendraxRouteProp::accept()
{
  // With no points at all OK does nothing and the dialog stays open without a message.
  if (m_points.empty())
    return;
  const kyWStr_C name = uiKyStr(m_name->text());
  kyWStr_C message;
  // A name with an unbalanced parenthesis could not be read back from the
  // stored route text.
  if (name.IsEmpty() || !CDestMgr::IsValidText(name.GetBuffer()) || !CDestRoute::IsBalanced(name.GetBuffer()))
    message = uiLoadKyString(IDS_DEST_INVALID_NAME);
  // Each later check replaces the message of an earlier one, so one box is shown; too few points
  // wins over a bad name.
  if (name.GetLength() > kMaxNameLength)
    message.Format(uiLoadKyString(IDS_ROUTE_NAME_TOO_LONG).GetBuffer(), kMaxNameLength);
  if (m_inRoute->count() < 2)
    message = uiLoadKyString(IDS_ROUTE_TOO_FEW_POINTS);
  if (!message.IsEmpty()) {
    AppMessageBox(message.GetBuffer(), MB_OK);
    m_name->selectAll();
    m_name->setFocus();
    return;
  }
  // An existing route is emptied first, since the loop below appends. A new route is kept in
  // m_route, where GetRoute finds it after the dialog closes.
  if (m_route)
    m_route->RemoveAllPoints();
  else
    m_route = CDestMgr::g_DestMgr().NewRoute();
  m_route->SetName(name.GetBuffer());
  for (CDestItem* item : m_points)
    m_route->AddPoint(item);
  QDialog::accept();
}
