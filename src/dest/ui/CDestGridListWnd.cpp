/*
 * Shows destinations as table rows and turns user actions on them into item changes and events.
 * Fill builds the columns chosen in the constructor and notes where the name and rating columns
 * landed; the other methods find cells through these positions. Each cell carries the address of
 * its CDestItem, not owned, so the items must stay alive until the next Clear or Fill. A rating
 * edit runs from the delegate to ApplyRatingEntry, while mouse and key releases report the focused
 * destination.
 */
#include "CDestGridListWnd.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QStyledItemDelegate>

#include "CDestItem.h"
#include "destPropDlg.h"
#include "CGeoCoord.h"
#include "appUi.h"
#include "qelRecords.h"
#include "resource.h"
#include "uiStrings.h"
#include "uiUtil.h"

namespace {

constexpr int kItemRole = Qt::UserRole + 1;
// The cell displays a word and a picture, so the number itself is kept under this role for the
// editor to start from.
constexpr int kRatingRole = Qt::UserRole + 2;
const QColor kHighlight(241, 245, 250);
// Dark text on the light highlight, whatever colour the skin gives texts.
const QColor kHighlightText(31, 33, 36);

// The rating cell edits in a drop-down list of the six pictures and words.
class RatingDelegate : public QStyledItemDelegate {
public:
  explicit RatingDelegate(CDestGridListWnd* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
  {
    auto* box = new QComboBox(parent);
    CRatingImageList& images = m_grid->RatingImages();
    images.Load();
    // The list runs from rating 5 down to 0. Pictures are indexed by list entry and words by
    // rating, hence k beside 5 - k: entry 1 shows picture 1 with the word for rating 4.
    for (int k = 0; k < 6; ++k)
      box->addItem(QIcon(QPixmap::fromImage(images.GetImage(k))), uiQStr(images.GetText(5 - k)));
    box->setIconSize(QSize(CRatingImageList::kWidth, CRatingImageList::kHeight));
    return box;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override
  {
    const int rating = index.data(kRatingRole).toInt();
    // A rating outside 0 to 5 selects entry 5, the one for rating 0.
    static_cast<QComboBox*>(editor)->setCurrentIndex(rating >= 0 && rating <= 5 ? 5 - rating : 5);
  }
  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
  {
    // Bypasses the model on purpose of order: the grid changes the item first and then redraws the
    // cell from it.
    m_grid->ApplyRatingEntry(index.row(), static_cast<QComboBox*>(editor)->currentIndex());
  }

private:
  CDestGridListWnd* m_grid;
};

}  // namespace

CDestGridListWnd::CDestGridListWnd(bool showCheck, bool showRating, bool showCategory, bool showCoordinates,
                                   QWidget* parent)
    : QTableView(parent),
      m_showCheck(showCheck),
      m_showRating(showRating),
      m_showCategory(showCategory),
      m_showCoordinates(showCoordinates),
      m_model(new QStandardItemModel(this))
{
  // The handler does nothing, so the grid takes no action on events it receives; m_events serves
  // to fire its own.
  m_events.Subscribe([](int32_t, void*) {});
  uiSetCtlId(this, kGridId);
  setModel(m_model);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  // These triggers reach just the rating cells, as Fill makes the other cells read-only.
  setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::DoubleClicked);
  verticalHeader()->hide();
  setItemDelegate(new QStyledItemDelegate(this));
  // Connected just for grids with check boxes, because otherwise section 0 is an ordinary column.
  if (showCheck)
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
      if (section == 0)
        SetHeaderChecked(!m_headerChecked);
    });
}

CDestGridListWnd::~CDestGridListWnd() = default;

void CDestGridListWnd::Clear()
{
  // Clearing the model removes the columns and headers too, so the rating position is reset and
  // Fill must build everything again.
  m_model->clear();
  m_ratingColumn = -1;
}

void CDestGridListWnd::i_ShowRating(QStandardItem* cell, int rating)
{
  m_images.Load();
  // Rating 4 gives entry 1, picture 1 and word 4. A rating out of range is drawn as 0, while the
  // role below keeps the number as given.
  const int entry = rating >= 0 && rating <= 5 ? 5 - rating : 5;
  cell->setData(rating, kRatingRole);
  cell->setText(uiQStr(m_images.GetText(5 - entry)));
  cell->setData(QPixmap::fromImage(m_images.GetImage(entry)), Qt::DecorationRole);
}

// Rebuilds the whole table with every row checked. The items must not be null, as they are used
// without a test.
void CDestGridListWnd::Fill(const std::vector<CDestItem*>& items)
{
  CWaitCursor wait;
  Clear();
  QStringList titles;
  std::vector<int> widths;
  if (m_showCheck) {
    titles << QString();
    widths.push_back(40);
  }
  if (m_showCategory) {
    titles << uiLoadString(IDS_DESTGRID_CATEGORY);
    widths.push_back(80);
  }
  // Positions depend on the columns before them: with check boxes and categories shown, the name
  // is column 2 and the rating column 3.
  m_nameColumn = int(titles.size());
  titles << uiLoadString(IDS_NAME);
  widths.push_back(220);
  if (m_showRating) {
    m_ratingColumn = int(titles.size());
    titles << uiLoadString(IDS_DESTGRID_RATING);
    widths.push_back(150);
  }
  if (m_showCoordinates) {
    titles << uiLoadString(IDS_LATITUDE) << uiLoadString(IDS_LONGITUDE);
    widths.push_back(80);
    widths.push_back(80);
  }
  m_model->setColumnCount(int(titles.size()));
  m_model->setHorizontalHeaderLabels(titles);
  // Matches the rows, which all start checked, so the first click on the header clears them.
  m_headerChecked = true;
  if (m_showCheck)
    m_model->horizontalHeaderItem(0)->setText(QString(QChar(0x2611)));
  for (int row = 0; row < int(items.size()); ++row) {
    CDestItem* item = items[size_t(row)];
    QList<QStandardItem*> cells;
    // The address travels as an integer, which i_ItemAt turns back into the pointer; both must use
    // the same integer type.
    const QVariant data = QVariant::fromValue(reinterpret_cast<quintptr>(item));
    const bool preload = item->IsPreload();
    // Appends a cell to the row, so the calls below must follow the same order as the titles
    // above.
    auto cell = [&](const QString& text, bool highlight) {
      auto* c = new QStandardItem(text);
      c->setEditable(false);
      c->setData(data, kItemRole);
      if (highlight) {
        c->setBackground(kHighlight);
        c->setForeground(kHighlightText);
      }
      cells << c;
      return c;
    };
    if (m_showCheck) {
      QStandardItem* c = cell(QString(), preload);
      c->setCheckable(true);
      c->setCheckState(Qt::Checked);
    }
    if (m_showCategory)
      cell(uiQStr(item->GetCategoryName()), preload);
    cell(uiQStr(item->GetDisplayName()), preload);
    if (m_showRating) {
      QStandardItem* c = cell(QString(), preload);
      // Undoes the read-only default of the helper so that the drop-down list can open here.
      c->setEditable(true);
      i_ShowRating(c, item->GetRating());
    }
    if (m_showCoordinates) {
      // An item without a placemark shows zero for both coordinates.
      double lat = 0, lon = 0;
      if (qelPOI_C* poi = item->GetPOI()) {
        lat = poi->GetCoord().lat;
        lon = poi->GetCoord().lon;
      }
      // The coordinate cells of the first ten rows carry the highlight.
      cell(destPropDlg_C::FormatCoord(lat, GeoCoordLatitude), row < 10);
      cell(destPropDlg_C::FormatCoord(lon, GeoCoordLongitude), row < 10);
    }
    m_model->appendRow(cells);
  }
  // Set on every fill, because the columns were removed and made anew.
  for (int c = 0; c < int(widths.size()); ++c)
    setColumnWidth(c, widths[size_t(c)]);
  if (m_ratingColumn >= 0)
    setItemDelegateForColumn(m_ratingColumn, new RatingDelegate(this));
}

CDestItem* CDestGridListWnd::i_ItemAt(int row) const
{
  if (row < 0 || row >= m_model->rowCount() || m_model->columnCount() == 0)
    return nullptr;
  // The name column is used because it exists under every choice of columns.
  return reinterpret_cast<CDestItem*>(m_model->item(row, m_nameColumn)->data(kItemRole).value<quintptr>());
}

// Compares keys, not pointers, and makes the first matching row current. Without a match the
// current row stays.
void CDestGridListWnd::SelectByPOI(const qelPOI_C* poi)
{
  if (!poi)
    return;
  for (int row = 0; row < m_model->rowCount(); ++row) {
    CDestItem* item = i_ItemAt(row);
    if (item && item->GetPOIKey() == poi->GetKey()) {
      setCurrentIndex(m_model->index(row, m_nameColumn));
      return;
    }
  }
}

int CDestGridListWnd::GetSelectedItems(std::vector<CDestItem*>& out) const
{
  out.clear();
  // Walking the rows yields table order, whatever order the user selected them in.
  for (int row = 0; row < m_model->rowCount(); ++row)
    if (selectionModel()->isRowSelected(row, QModelIndex()))
      out.push_back(i_ItemAt(row));
  return int(out.size());
}

// Uses the current cell, which is one row at most even when several are selected.
CDestItem* CDestGridListWnd::GetFocusedItem() const
{
  return currentIndex().isValid() ? i_ItemAt(currentIndex().row()) : nullptr;
}

int CDestGridListWnd::GetCheckedItems(std::vector<CDestItem*>& out) const
{
  out.clear();
  // A grid without check boxes reports no items, not all of them.
  if (!m_showCheck)
    return 0;
  for (int row = 0; row < m_model->rowCount(); ++row)
    if (m_model->item(row, 0)->checkState() == Qt::Checked)
      out.push_back(i_ItemAt(row));
  return int(out.size());
}

void CDestGridListWnd::SetHeaderChecked(bool checked)
{
  if (!m_showCheck || m_model->columnCount() == 0)
    return;
  // Rows ticked one by one do not change this flag: after a fill, unticking a single row leaves it
  // true, so the next header click clears all rows.
  m_headerChecked = checked;
  m_model->horizontalHeaderItem(0)->setText(QString(QChar(checked ? 0x2611 : 0x2610)));
  for (int row = 0; row < m_model->rowCount(); ++row)
    m_model->item(row, 0)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// Turns the list entry back into a rating, entry 1 into 4, and stores it in the item. Choosing the
// rating already set does nothing, so no event is sent for it.
void CDestGridListWnd::ApplyRatingEntry(int row, int entry)
{
  CDestItem* item = i_ItemAt(row);
  if (!item || m_ratingColumn < 0 || entry < 0 || entry > 5)
    return;
  const int rating = 5 - entry;
  if (rating == item->GetRating())
    return;
  item->SetRating(rating);
  i_ShowRating(m_model->item(row, m_ratingColumn), rating);
  // Fired last, so listeners already find the new rating. An item without a placemark has no key
  // to report and is changed without an event.
  if (qelPOI_C* poi = item->GetPOI())
    m_events.Fire<DBModified>(evDBModified_S{DBModRecord, poi->GetKey(), 0});
}

void CDestGridListWnd::i_FirePick()
{
  CDestItem* item = GetFocusedItem();
  if (!item)
    return;
  m_events.Fire<POISelect>(evPOISelect_S{item->GetPOIKey(), 1});
}

void CDestGridListWnd::mouseReleaseEvent(QMouseEvent* event)
{
  // The base class goes first, so the pick reports the row that is current once the release has
  // been handled.
  QTableView::mouseReleaseEvent(event);
  i_FirePick();
}

void CDestGridListWnd::mouseDoubleClickEvent(QMouseEvent* event)
{
  // Qt sends a release after the double click as well, so listeners get the same pick a second
  // time.
  QTableView::mouseDoubleClickEvent(event);
  i_FirePick();
}

void CDestGridListWnd::keyReleaseEvent(QKeyEvent* event)
{
  QTableView::keyReleaseEvent(event);
  // Holding an arrow key down produces repeated releases; skipping them sends one pick, for the
  // row where the key is let go.
  if (!event->isAutoRepeat())
    i_FirePick();
}
