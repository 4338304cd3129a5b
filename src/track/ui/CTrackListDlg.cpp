/*
 * Lists the active project's tracks with their colour and line width, shows one track's figures
 * and plays along it with a slider and a timer. Tracks are kept as keys and resolved when needed,
 * because a line can be deleted while the pane still names it. Grid edits go through
 * OnCellInputComplete(), which changes the track and fires a modification event. Clicks and keys
 * in the grid fire LineSelect; the pane answers that event with SelectTrack(), which brings
 * slider, grid and property table onto the same track. OnInitDialog() has to run before playback,
 * as it sets the slider's range and time label.
 */
#include "CTrackListDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "CEventTrigger.h"
#include "CPhoto.h"
#include "CPhotoManager.h"
#include "CProjectMgr.h"
#include "CRenameDlg.h"
#include "UnitConv.h"
#include "appUi.h"
#include "debugLog.h"
#include "kyPtrList.h"
#include "optStore.h"
#include "prjDrift.h"
#include "prjTripStats.h"
#include "qelLineLook.h"
#include "qelProj.h"
#include "qelRecords.h"
#include "resource.h"
#include "trackUiResource.h"
#include "shellHelpers.h"
#include "trackUiText.h"
#include "trackUndo.h"
#include "uiCtl.h"
#include "uiStrings.h"
#include "uiUtil.h"

namespace {

// Picks the colour with the system's colour dialog; the choice ends in the
// grid's input-complete handling.
class ColorDelegate : public QStyledItemDelegate {
public:
  explicit ColorDelegate(CTrackObjGridListWnd* grid) : QStyledItemDelegate(grid), m_grid(grid) {}
  // Runs the modal dialog in place of an in-cell editor. Returning null tells the view there is no
  // editor to open, so setModelData() is not used and the result goes to the grid directly.
  QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex& index) const override
  {
    const QColor old = index.data(Qt::DecorationRole).value<QColor>();
    const QColor chosen = QColorDialog::getColor(old, m_grid);
    // Cancelling gives an invalid colour, which leaves the track and the cell as they were.
    if (chosen.isValid())
      m_grid->OnCellInputComplete(index.row(), index.column(), chosen);
    return nullptr;
  }

private:
  CTrackObjGridListWnd* m_grid;
};

// The name leaves the right of its cell to the rename button: a name too long
// for the rest ends in "..." where the user sees it end, not under the button.
class TrackNameDelegate : public QStyledItemDelegate {
public:
  explicit TrackNameDelegate(CTrackObjGridListWnd* grid) : QStyledItemDelegate(grid) {}
  // The width in pixels to keep free at the right; i_FitColumns() sets it after measuring the
  // buttons.
  void SetButtonRoom(int room) { m_buttonRoom = room; }
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
  {
    QStyleOptionViewItem room(option);
    // Only this copy of the option is narrowed, so the text is shortened to fit beside the button.
    // A cell ending at 199 with 30 kept free has its text end at 169.
    room.rect.setRight(room.rect.right() - m_buttonRoom);
    QStyledItemDelegate::paint(painter, room, index);
  }

private:
  int m_buttonRoom = 0;
};

// The rename button's "..." as three square dots: a font's dots are thin and
// smoothed (fainter still in a CJK font), and the button's own text colour is
// not the one a selected row's text is drawn in.
QIcon RenameDots(const QColor& colour, qreal ratio)
{
  // The pixmap has 16 x 16 logical pixels whatever the screen: a ratio of 2 gives 32 x 32 device
  // pixels, and the drawing below still counts in logical ones.
  QPixmap pm(QSize(16, 16) * ratio);
  pm.setDevicePixelRatio(ratio);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  // The dots start at x = 2, 7 and 12, each 2 wide, which leaves a margin of 2 on both sides of
  // the 16.
  for (int i = 0; i < 3; ++i)
    p.fillRect(QRectF(2 + i * 5, 11, 2, 2), colour);
  return QIcon(pm);
}

// Relative luminance as the accessibility guidelines define it.
double Luminance(const QColor& c)
{
  // Turns a gamma-coded channel into linear light before weighting. The weights add up to 1, so
  // black gives 0 and white gives 1.
  auto channel = [](double s) { return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double Contrast(const QColor& a, const QColor& b)
{
  const double la = Luminance(a), lb = Luminance(b);
  // The lighter colour is always the numerator, so the order of the arguments does not matter. The
  // 0.05 keeps the divisor above zero: white against black gives 1.05 / 0.05 = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The items "1" to "8".
class WidthDelegate : public QStyledItemDelegate {
public:
  explicit WidthDelegate(CTrackObjGridListWnd* grid) : QStyledItemDelegate(grid), m_grid(grid) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
  {
    auto* combo = new QComboBox(parent);
    for (int i = 1; i <= 8; ++i)
      combo->addItem(QString::number(i));
    return combo;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override
  {
    // The text "3" selects index 2. An empty cell, which Fill() uses for a width outside 1 to 8,
    // converts to 0 and gives -1: nothing selected.
    static_cast<QComboBox*>(editor)->setCurrentIndex(index.data().toInt() - 1);
  }
  // Leaves the model alone: OnCellInputComplete() sets the track's style first and then the cell,
  // so the cell shows only a width that was accepted.
  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
  {
    m_grid->OnCellInputComplete(index.row(), index.column(), static_cast<QComboBox*>(editor)->currentText());
  }

private:
  CTrackObjGridListWnd* m_grid;
};

}  // namespace

// ---- Track grid ---------------------------------------------------------------------

CTrackObjGridListWnd::CTrackObjGridListWnd(QWidget* parent) : QTableView(parent)
{
  uiSetCtlId(this, IDC_TRACK_GRID);
  // The grid only announces; it hears nothing.
  m_events.Subscribe(nullptr);
  m_model = new QStandardItemModel(this);
  setModel(m_model);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  // These triggers reach the colour and width cells only. Fill() makes the name items read-only,
  // and a name is changed with its rename button.
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked);
  verticalHeader()->hide();
  // One line to a name: a long one ends in "...".
  setWordWrap(false);
  // The view does not take ownership of delegates; they live as long as the grid because it is
  // their parent. i_FitColumns() casts the name column's delegate to TrackNameDelegate, so that
  // column must keep this type.
  setItemDelegateForColumn(ColName, new TrackNameDelegate(this));
  setItemDelegateForColumn(ColColor, new ColorDelegate(this));
  setItemDelegateForColumn(ColWidth, new WidthDelegate(this));
}

// Removes the columns as well as the rows, so whoever fills the grid again has to set the columns
// up. Rows and keys must go together, as a row number is the index into m_tracks.
void CTrackObjGridListWnd::Clear()
{
  m_model->clear();
  m_tracks.clear();
}

// Also creates the three columns if the model has none yet, unlike ResetColumnTitles(), which
// leaves a grid without columns alone.
void CTrackObjGridListWnd::RelabelColumns()
{
  m_model->setHorizontalHeaderLabels(
      {uiLoadString(IDS_TRACK_NAME), uiLoadString(IDS_COLOR), uiLoadString(IDS_LINE_WIDTH)});
  i_FitColumns();
}

void CTrackObjGridListWnd::i_FitColumns()
{
  // A resize can arrive before the columns exist.
  if (m_model->columnCount() < 3)
    return;
  // Each column at least as wide as it always was, and as its title needs in
  // the current language.
  QHeaderView* header = horizontalHeader();
  const int minimum[3] = {150, 60, 80};
  int widths[3];
  for (int c = 0; c < 3; ++c)
    widths[c] = std::max(minimum[c], header->sectionSizeHint(c));
  // The names whole beside their rename buttons.
  int buttonRoom = 0;
  // Measured from the cell widgets, so rows without one yet are passed over and an empty grid
  // keeps no room.
  for (int r = 0; r < m_model->rowCount(); ++r)
    if (QWidget* cell = indexWidget(m_model->index(r, ColName)))
      buttonRoom = std::max(buttonRoom, cell->sizeHint().width());
  static_cast<TrackNameDelegate*>(itemDelegateForColumn(ColName))->SetButtonRoom(buttonRoom);
  // The name column gives way to keep Color, Line Width and the rename
  // button in view: a longer name ends in "..." (whole in its tooltip).
  if (m_model->rowCount() > 0) {
    // What the viewport leaves for the name; it can be less than the minimum, or even negative, in
    // a narrow pane.
    const int room = viewport()->width() - widths[ColColor] - widths[ColWidth];
    // With a viewport of 300 and widths of 60 and 80 the room is 160: a name needing 195 with its
    // button gets 160. With a viewport of 250 the room is only 110, and the minimum of 150 wins.
    widths[ColName] = std::max(widths[ColName], std::min(sizeHintForColumn(ColName) + buttonRoom, room));
  }
  for (int c = 0; c < 3; ++c)
    header->resizeSection(c, widths[c]);
}

// Rebuilds every row from the project. This is not a pure display step: names with control
// characters are written back to their tracks.
void CTrackObjGridListWnd::Fill()
{
  CWaitCursor wait;
  // Clear() loses the current index, so the focused track is remembered by key and found again
  // while the rows are added.
  const qelObjKey_S focused = GetFocusedTrack() ? GetFocusedTrack()->GetKey() : qelObjKey_S();
  Clear();
  m_model->setColumnCount(3);
  RelabelColumns();
  qelProj_C* proj = prjActiveProj();
  // Without a project the grid stays empty under its titles.
  if (!proj)
    return;
  kyPtrList_C lines;
  proj->QueryLines(&lines, nullptr, true);
  int row = 0;
  // GetNext() in the body moves pos on; the loop header only counts the row.
  for (kyPtrNode_S* pos = lines.GetHeadPosition(); pos; ++row) {
    qelLine_C* line = static_cast<qelLine_C*>(lines.GetNext(pos));
    // Control characters would break the grid's single-line cells.
    kyWStr_C name(line->GetName());
    bool cleaned = false;
    std::u16string clean = name.GetBuffer();
    for (char16_t& c : clean)
      if (c < 32) {
        // One space for each character, so a tab or line break does not join two words.
        c = u' ';
        cleaned = true;
      }
    // A name that was already in order is not written again.
    if (cleaned)
      line->SetName(clean.c_str());
    // A track without a style of its own shows the look the maps draw it in.
    qelVStyle_C* style = line->GetStyle();
    uint8_t r = qelStylelessLineLook.red, g = qelStylelessLineLook.green, b = qelStylelessLineLook.blue, a = 255;
    if (style)
      style->GetFColorRGBA(&r, &g, &b, &a);
    const int width = style ? style->GetWidth() : qelStylelessLineLook.width;
    auto* nameItem = new QStandardItem(QString::fromUtf16(clean.c_str()));
    nameItem->setEditable(false);
    nameItem->setToolTip(nameItem->text());
    auto* colorItem = new QStandardItem;
    colorItem->setData(QColor(r, g, b), Qt::DecorationRole);
    // A width the list of choices does not offer is shown as an empty cell, while the track keeps
    // it.
    auto* widthItem = new QStandardItem(width >= 1 && width <= 8 ? QString::number(width) : QString());
    m_model->appendRow({nameItem, colorItem, widthItem});
    // Keeps m_tracks in step with the model: entry n belongs to row n.
    m_tracks.push_back(line->GetKey());
    auto* rename = new QToolButton(this);
    rename->setText(QStringLiteral("..."));
    rename->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The row is captured by value. It stays right because the buttons are made anew, with new
    // numbers, each time the grid is filled.
    connect(rename, &QToolButton::clicked, this, [this, row] { OnRenamePressed(row); });
    // The wrapper fills the whole name cell and its stretch pushes the button to the right edge.
    // i_PaintRenameButtons() finds the button as a child of this wrapper.
    QWidget* cell = new QWidget(this);
    auto* lay = new QHBoxLayout(cell);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addStretch();
    lay->addWidget(rename);
    // The view takes ownership of the widget and deletes it when the model is cleared.
    setIndexWidget(m_model->index(row, ColName), cell);
    if (line->GetKey() == focused)
      setCurrentIndex(m_model->index(row, 0));
  }
  // RelabelColumns() above fitted the columns with no rows in place; the names and buttons can be
  // measured only now.
  i_FitColumns();
  // Setting the current row may already have painted the icons, but the rows after it had no
  // buttons then.
  i_PaintRenameButtons();
}

// The icons carry fixed colours, so this has to run again whenever the selection, the palette or
// the style changes. Two icons are drawn once and shared by the rows.
void CTrackObjGridListWnd::i_PaintRenameButtons()
{
  const QPalette& pal = palette();
  const QColor text = pal.color(QPalette::Active, QPalette::Text);
  // A selected row: whichever of the palette's text colours stands out more
  // from the selection (the skin's selected text, the plain look's text).
  const QColor highlight = pal.color(QPalette::Active, QPalette::Highlight);
  const QColor highlighted = pal.color(QPalette::Active, QPalette::HighlightedText);
  // On equal contrast the palette's own selected-text colour is kept.
  const QColor onSelection = Contrast(highlighted, highlight) >= Contrast(text, highlight) ? highlighted : text;
  const qreal ratio = devicePixelRatioF();
  const QIcon plain = RenameDots(text, ratio), selected = RenameDots(onSelection, ratio);
  for (int r = 0; r < m_model->rowCount(); ++r) {
    QWidget* cell = indexWidget(m_model->index(r, ColName));
    auto* button = cell ? cell->findChild<QToolButton*>() : nullptr;
    if (button)
      button->setIcon(selectionModel() && selectionModel()->isRowSelected(r) ? selected : plain);
  }
}

void CTrackObjGridListWnd::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
  QTableView::selectionChanged(selected, deselected);
  i_PaintRenameButtons();
}

void CTrackObjGridListWnd::resizeEvent(QResizeEvent* event)
{
  QTableView::resizeEvent(event);
  // The name column's share depends on the viewport's width.
  i_FitColumns();
}

void CTrackObjGridListWnd::changeEvent(QEvent* event)
{
  QTableView::changeEvent(event);
  // A skin sets the grid's colours when it polishes it.
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
    i_PaintRenameButtons();
}

// Changes the titles in place and keeps the rows, then fits the columns because the new titles may
// be wider.
void CTrackObjGridListWnd::ResetColumnTitles()
{
  if (m_model->columnCount() == 0)
    return;
  const unsigned ids[3] = {IDS_TRACK_NAME, IDS_COLOR, IDS_LINE_WIDTH};
  for (int c = 0; c < 3 && c < m_model->columnCount(); ++c)
    m_model->setHeaderData(c, Qt::Horizontal, uiLoadString(ids[c]));
  i_FitColumns();
  viewport()->update();
}

int CTrackObjGridListWnd::GetRowCount() const
{
  return m_model->rowCount();
}

// Null for a row out of range and also for a key that no longer resolves to a line, so callers
// have to check even for a row they can see.
qelLine_C* CTrackObjGridListWnd::GetRowTrack(int row) const
{
  if (row < 0 || row >= static_cast<int>(m_tracks.size()))
    return nullptr;
  return qelResolveAs<qelLine_C>(m_tracks[row], qelUT_Line);
}

// Makes the track's row both current, which is what GetFocusedTrack() reads, and selected. It
// fires no LineSelect, so it can be used to answer that event. An unknown track leaves the
// selection as it is.
void CTrackObjGridListWnd::SelectTrack(const qelLine_C* track)
{
  if (!track)
    return;
  for (int r = 0; r < GetRowCount(); ++r)
    if (m_tracks[r] == track->GetKey()) {
      setCurrentIndex(m_model->index(r, 0));
      selectRow(r);
      return;
    }
}

// Replaces the list's contents with the selected tracks, top row first. Rows whose track is gone
// are left out, so the count can be smaller than the number of selected rows.
int CTrackObjGridListWnd::GetSelectedTracks(kyPtrList_C* list) const
{
  list->RemoveAll();
  if (!selectionModel())
    return 0;
  QModelIndexList rows = selectionModel()->selectedRows();
  // selectedRows() promises no order.
  std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  for (const QModelIndex& i : rows)
    if (qelLine_C* line = GetRowTrack(i.row()))
      list->AddTail(line);
  return list->GetCount();
}

// The focused track is that of the current cell, which need not be the only selected row or be
// selected at all.
qelLine_C* CTrackObjGridListWnd::GetFocusedTrack() const
{
  const QModelIndex i = currentIndex();
  return i.isValid() ? GetRowTrack(i.row()) : nullptr;
}

// The common end of colour, width and name edits. For the name column the value is not used:
// OnRenamePressed() has already set the name and needs only the event at the end.
void CTrackObjGridListWnd::OnCellInputComplete(int row, int column, const QVariant& value)
{
  qelLine_C* line = GetRowTrack(row);
  if (!line)
    return;
  qelProj_C* proj = prjActiveProj();
  // A track without a style of its own gets one on its first edit, starting
  // from the look it was shown in: the property not edited stays as it was.
  qelVStyle_C* style = line->GetStyle();
  // No style is made for a rename, so a track without one keeps following the shared look.
  if (!style && proj && column != ColName) {
    style = proj->CreateObjStyle(line);
    if (style) {
      const qelLineLook_S& look = qelStylelessLineLook;
      style->SetFColorRGBA(look.red, look.green, look.blue, 255);
      style->SetWidth(look.width);
    }
  }
  if (column == ColColor && style) {
    const QColor c = value.value<QColor>();
    style->SetFColorRGBA(c.red(), c.green(), c.blue(), 255);
    if (QStandardItem* item = m_model->item(row, column))
      item->setData(QColor(c.red(), c.green(), c.blue()), Qt::DecorationRole);
  } else if (column == ColWidth && style) {
    const int width = value.toString().toInt();
    // Any other text, including an empty choice that converts to 0, changes neither style nor
    // cell.
    if (width >= 1 && width <= 8) {
      style->SetWidth(width);
      if (QStandardItem* item = m_model->item(row, column))
        item->setText(QString::number(width));
    }
  } else if (column != ColName) {
    // Reached when a colour or width has no style to go into, or for a column not handled here:
    // nothing changed, so nothing is announced.
    return;
  }
  trackFireModified(m_events.Id(), DBModRecord, line);
}

void CTrackObjGridListWnd::OnRenamePressed(int row)
{
  qelLine_C* line = GetRowTrack(row);
  if (!line)
    return;
  RedrawMapView();
  // A copy, so the dialog's starting text does not depend on the track.
  const kyWStr_C old(line->GetName());
  CRenameDlg dlg(old.GetBuffer(), this);
  if (dlg.exec() != QDialog::Accepted)
    return;
  line = GetRowTrack(row);  // the dialog ran the event loop
  if (!line)
    return;
  const kyWStr_C& name = dlg.GetNewName();
  // An empty name is not taken, and an unchanged one is not written again.
  if (!name.IsEmpty() && !(name == line->GetName())) {
    line->SetName(name.GetBuffer());
    if (QStandardItem* item = m_model->item(row, ColName))
      item->setText(uiQStr(name));
  }
  OnCellInputComplete(row, ColName, QVariant());
}

// Tells the other listeners which track has the focus. Called only from the input handlers below,
// so moving the focus from code stays silent.
void CTrackObjGridListWnd::i_AnnounceFocused()
{
  qelLine_C* line = GetFocusedTrack();
  if (!line)
    return;
  evLineSelect_S ev{line->GetKey(), 1};
  m_events.Fire<LineSelect>(ev);
}

void CTrackObjGridListWnd::mouseReleaseEvent(QMouseEvent* event)
{
  QTableView::mouseReleaseEvent(event);
  i_AnnounceFocused();
}

void CTrackObjGridListWnd::mouseDoubleClickEvent(QMouseEvent* event)
{
  // The base class may start an edit here; for a colour cell that runs the whole dialog before
  // returning. The focused track is read after it, not before.
  QTableView::mouseDoubleClickEvent(event);
  i_AnnounceFocused();
}

void CTrackObjGridListWnd::keyReleaseEvent(QKeyEvent* event)
{
  QTableView::keyReleaseEvent(event);
  // A held arrow key sends repeated releases. Only the real one announces, so running down a long
  // list does not select each track on the way.
  if (!event->isAutoRepeat())
    i_AnnounceFocused();
}

// ---- Property grid -----------------------------------------------------------------

CTrackPropGridWnd::CTrackPropGridWnd(QWidget* parent) : QTableWidget(parent)
{
  uiSetCtlId(this, IDC_TRACK_PROPS);
  horizontalHeader()->hide();
  horizontalHeader()->setStretchLastSection(true);
  verticalHeader()->setMinimumWidth(100);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  ResetRows();
}

void CTrackPropGridWnd::ResetRows()
{
  // clear() removes the row titles along with the values, which is why RelabelRows() has to
  // follow.
  clear();
  setColumnCount(1);
  setRowCount(5);
  RelabelRows();
}

// The order of these titles must match the row numbers ShowTrack() writes to.
void CTrackPropGridWnd::RelabelRows()
{
  setVerticalHeaderLabels({uiLoadString(IDS_TRACK_NAME), uiLoadString(IDS_START_TIME), uiLoadString(IDS_END_TIME),
                           uiLoadString(IDS_DURATION), uiLoadString(IDS_TOTAL_DISTANCE)});
}

// A row without an item, as after ResetRows(), reads as an empty text.
QString CTrackPropGridWnd::GetValue(int row) const
{
  QTableWidgetItem* i = item(row, 0);
  return i ? i->text() : QString();
}

// Starts from blank rows, so null simply empties the table and no value of the previous track
// remains.
void CTrackPropGridWnd::ShowTrack(qelLine_C* track)
{
  ResetRows();
  if (!track)
    return;
  auto set = [this](int row, const QString& text) { setItem(row, 0, new QTableWidgetItem(text)); };
  set(0, uiQStr(track->GetName()));
  uint32_t hi = 0, lo = 0;
  const bool hasStart = track->GetTime(&hi, &lo);
  // Joined at once, because hi and lo are used again for the end time.
  const uint64_t start = trackFileTime(hi, lo);
  set(1, hasStart ? trackTimeText(start) : QString());
  const bool hasEnd = track->GetEndTime(&hi, &lo);
  const uint64_t end = trackFileTime(hi, lo);
  set(2, hasEnd ? trackTimeText(end) : QString());
  // Signed: times out of order give 0, not a span of thousands of years.
  int64_t seconds = 0;
  // The difference is unsigned and makes sense only with end after start. Times count in steps of
  // 100 ns: 37,250,000,000 of them are 3725 seconds, shown as "1:02:05". Hours are not wrapped
  // into days.
  if (hasStart && hasEnd && start && end && end > start)
    seconds = static_cast<int64_t>(end - start) / 10000000;
  set(3, QStringLiteral("%1:%2:%3")
             .arg(seconds / 3600)
             .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
             .arg(seconds % 60, 2, 10, QLatin1Char('0')));
  // The unit option is read each time a track is shown, so a change of units appears with the next
  // call.
  g_UnitConv().SetUnitSystem(optGetDistanceUnit());
  set(4, trackDistanceText(track->GetLength()));
}

// ---- Slider ----------------------------------------------------------------------------

CTrackSlider::CTrackSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
  uiSetCtlId(this, IDC_TRACK_SLIDER);
  m_events.Subscribe(this, &CTrackSlider::i_OnEvent);
}

// Sets the track and its time span but not the handle, which stays at its old position until
// something moves it.
void CTrackSlider::SetTrack(qelLine_C* track)
{
  m_track = track ? track->GetKey() : qelObjKey_S();
  m_span.SetTrack(track);
}

qelLine_C* CTrackSlider::GetTrack() const
{
  return qelResolveAs<qelLine_C>(m_track, qelUT_Line);
}

// Turns the handle's offset into a time on the track and looks up the point for it. Null without a
// track or when no way point is found.
qelWayPoint_C* CTrackSlider::GetPointAtPos() const
{
  qelLine_C* line = GetTrack();
  if (!line)
    return nullptr;
  const uint64_t t = m_span.start + static_cast<uint64_t>(GetOffset());
  return qelResolveAs<qelWayPoint_C>(trackPointAtTime(line, t), qelUT_WP);
}

// Moves on by n and returns true, or goes back to 0 and returns false if it already stood at the
// end. From 990 a step of 40 stops at 1000 with true; the next call rewinds, so the last position
// is seen for one tick.
bool CTrackSlider::Step(int n)
{
  const int pos = value();
  if (pos == maximum()) {
    setValue(0);
    return false;
  }
  setValue(std::min(pos + n, maximum()));
  return true;
}

// Fires the point first and then its position, both for the point under the handle. Nothing is
// fired where there is no point.
void CTrackSlider::AnnouncePoint()
{
  qelWayPoint_C* p = GetPointAtPos();
  if (!p)
    return;
  evWayPointSelect_S sel{p->GetKey()};
  m_events.Fire<WayPointSelect>(sel);
  evPositionSelect_S at{p->GetKey(), p->GetLongitude(), p->GetLatitude()};
  m_events.Fire<PositionSelect>(at);
}

void CTrackSlider::UpdateTimeText()
{
  // The label belongs to the pane, which sets it in OnInitDialog().
  if (!m_pTimeLabel)
    return;
  kyWStr_C text;
  FormatDuration(GetTrack() ? GetOffset() : 0, text);
  m_pTimeLabel->setText(uiQStr(text));
}

void CTrackSlider::SetPosFromPoint(const qelWayPoint_C* point)
{
  uint32_t hi = 0, lo = 0;
  double speed = 0;
  // A span without length is refused here, as the position below is divided by it.
  if (!point || !GetTrack() || !point->GetLogTime(&hi, &lo, &speed) || m_span.duration <= 0)
    return;
  const uint64_t t = trackFileTime(hi, lo);
  // Points outside the track's time are ignored; the check also keeps the unsigned subtraction
  // below from wrapping.
  if (t < m_span.start || t > m_span.end)
    return;
  // Multiplied first, since the integer quotient alone would be 0 for any point before the end. A
  // point 30 seconds into a span of 120 gives 250. The 1000 matches the range set in
  // CTrackListDlg::OnInitDialog().
  setValue(static_cast<int>(static_cast<int64_t>(t - m_span.start) * 1000 / m_span.duration));
  UpdateTimeText();
}

// Follows a way point selected elsewhere. A point that no longer resolves becomes null, which
// SetPosFromPoint() ignores.
void CTrackSlider::i_OnEvent(int32_t eventId, void* data)
{
  if (eventId != WayPointSelect)
    return;
  auto* d = EventData<WayPointSelect>(data);
  SetPosFromPoint(qelResolveAs<qelWayPoint_C>(d->point, qelUT_WP));
}

// ---- Pane --------------------------------------------------------------------------------

CTrackListDlg::CTrackListDlg(QWidget* parent) : QWidget(parent)
{
  uiSetDlgId(this, IDD);
  m_grid = new CTrackObjGridListWnd(this);
  m_remove = uiMakeCtl<QPushButton>(this, IDC_TRACK_REMOVE);
  m_remove->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
  m_drift = new QPushButton(QStringLiteral("Drift Correction"), this);
  uiSetCtlId(m_drift, IDC_TRACK_DRIFT);
  m_play = uiMakeCtl<QPushButton>(this, IDC_TRACK_PLAY);
  m_speed = uiMakeCtl<QComboBox>(this, IDC_TRACK_SPEED);
  m_slider = new CTrackSlider(this);
  m_time = uiMakeCtl<QLabel>(this, IDC_TRACK_TIME);
  m_slideShow = uiMakeCtl<QCheckBox>(this, IDC_TRACK_SLIDE_SHOW);
  m_propLabel = uiMakeCtl<QLabel>(this, IDC_TRACK_PROPS_LABEL);
  m_props = new CTrackPropGridWnd(this);
  m_props->setMaximumHeight(170);
  m_timer = new QTimer(this);
  m_timer->setInterval(kTickMs);
  connect(m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
  connect(m_play, &QPushButton::clicked, this, [this] { OnPlay(); });
  connect(m_remove, &QPushButton::clicked, this, [this] { OnRemoveTracks(); });
  connect(m_drift, &QPushButton::clicked, this, [this] { OnDriftCorrection(); });
  // sliderMoved comes only while the handle is held down, so playback and SetPosFromPoint(), which
  // use setValue(), do not normally announce through here. OnTimer() makes these two calls itself.
  connect(m_slider, &QSlider::sliderMoved, this, [this](int) {
    m_slider->UpdateTimeText();
    m_slider->AnnouncePoint();
  });
  connect(m_grid, &QTableView::clicked, this, [this] { UpdateRemoveButton(); });

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(m_drift);
  buttons->addWidget(m_remove);
  auto* play = new QHBoxLayout;
  play->addWidget(m_play);
  play->addWidget(m_speed);
  play->addWidget(m_slider, 1);
  auto* play2 = new QHBoxLayout;
  play2->addWidget(m_time, 1);
  play2->addWidget(m_slideShow);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_grid, 1);
  layout->addLayout(buttons);
  layout->addLayout(play);
  layout->addLayout(play2);
  layout->addWidget(m_propLabel);
  layout->addWidget(m_props);
  // Subscribed last, because the handler uses the grid, slider, buttons and timer made above.
  m_events.Subscribe(this, &CTrackListDlg::i_OnEvent);
}

void CTrackListDlg::OnInitDialog()
{
  // Positions are thousandths of the track's time, not seconds.
  m_slider->setRange(0, 1000);
  m_slider->setTickInterval(250);
  m_slider->setTickPosition(QSlider::TicksBelow);
  m_slider->m_pTimeLabel = m_time;
  // Fills the speed list, so it must come before a speed is chosen from it.
  ResetLocalizedResources();
  m_speed->setCurrentIndex(2);  // "Normal"
  m_grid->Fill();
  m_props->ShowTrack(m_grid->GetFocusedTrack());
  UpdateRemoveButton();
  m_drift->hide();
}

void CTrackListDlg::ResetLocalizedResources()
{
  m_grid->RelabelColumns();
  m_props->RelabelRows();
  m_propLabel->setText(uiLoadString(IDS_TRACK_PROPERTIES));
  m_remove->setToolTip(uiLoadString(IDS_REMOVE_SELECTED));
  // The button's text depends on the state, so a change of language during playback keeps "Stop".
  m_play->setText(uiLoadString(m_playing ? IDS_STOP : IDS_PLAY));
  m_time->setText(uiLoadString(IDS_TIME_LABEL));
  m_slideShow->setText(uiLoadString(IDS_PHOTO_SLIDE_SHOW));
  // The chosen speed is kept by index across the refill; -1 before the first choice stays -1.
  const int index = m_speed->currentIndex();
  m_speed->clear();
  for (unsigned id : {IDS_PLAY_VERY_FAST, IDS_PLAY_FAST, IDS_PLAY_NORMAL, IDS_PLAY_SLOW, IDS_PLAY_VERY_SLOW})
    m_speed->addItem(uiLoadString(id));
  m_speed->setCurrentIndex(index);
}

void CTrackListDlg::UpdateContents(bool force)
{
  // At once: the fill cleans the tracks' names, and a command that follows in
  // the same turn (a replayed save) must find them cleaned.
  m_deferred.Update(force);
}

// Refills the grid and brings the other controls onto one track again. The grid's focused track
// comes first; if that is gone, the slider's track is used, and if both are gone the properties
// are blanked and playback is disabled.
void CTrackListDlg::i_Refresh()
{
  m_grid->Fill();
  qelLine_C* focused = m_grid->GetFocusedTrack();
  if (!focused)
    focused = m_slider->GetTrack();
  if (focused)
    m_grid->SelectTrack(focused);
  m_props->ShowTrack(focused);
  m_slider->SetTrack(focused);  // the track's times may have changed
  EnablePlayback();
  UpdateRemoveButton();
}

// Carries out a refresh still waiting when the pane comes into view.
void CTrackListDlg::showEvent(QShowEvent* event)
{
  QWidget::showEvent(event);
  m_deferred.Flush();
}

// Puts slider, grid and properties on the same track, then updates what depends on them. It fires
// no event, so i_OnEvent() can call it for LineSelect without a loop.
void CTrackListDlg::SelectTrack(qelLine_C* track)
{
  m_slider->SetTrack(track);
  m_grid->SelectTrack(track);
  m_props->ShowTrack(track);
  EnablePlayback();
  UpdateRemoveButton();
}

void CTrackListDlg::EnablePlayback()
{
  const bool on = m_slider->GetTrack() != nullptr;
  for (QWidget* w : std::initializer_list<QWidget*>{m_play, m_slider, m_speed, m_time, m_slideShow})
    w->setEnabled(on);
}

void CTrackListDlg::UpdateRemoveButton()
{
  kyPtrList_C sel;
  // Counts the tracks that still resolve, not just the selected rows.
  m_remove->setEnabled(m_grid->GetSelectedTracks(&sel) > 0);
}

// Leaves the handle where it is and keeps the photo state; OnPlay() resets that state on the next
// start.
void CTrackListDlg::i_StopPlayback()
{
  m_timer->stop();
  m_playing = false;
  m_play->setText(uiLoadString(IDS_PLAY));
}

// Stops playback and forgets both the track and the photo waiting to be shown, then disables the
// playback controls.
void CTrackListDlg::i_DropTrack()
{
  i_StopPlayback();
  m_slider->SetTrack(nullptr);
  m_pNextPhoto = nullptr;
  m_bPausing = false;
  m_nPauseTicks = 0;
  EnablePlayback();
}

// With fromStart it takes the first photo of the library. Otherwise it skips those whose position
// lies before the handle, and ends with null if none is left.
void CTrackListDlg::i_TakeNextPhoto(bool fromStart)
{
  m_pNextPhoto = CPhotoManager::g_PhotoMgr().GetFirstPhoto();
  if (fromStart)
    return;
  // After the library changed: the first photo not yet passed.
  while (m_pNextPhoto && m_slider->TimeToPos(m_pNextPhoto->GetUtcTime()) < m_slider->value())
    m_pNextPhoto = m_pNextPhoto->m_pNext;
}

// One button for both: a second press stops playback, and the next one goes on from wherever the
// handle stands.
void CTrackListDlg::OnPlay()
{
  if (m_playing) {
    i_StopPlayback();
    return;
  }
  m_timer->start();
  m_playing = true;
  m_play->setText(uiLoadString(IDS_STOP));
  i_TakeNextPhoto(true);
  m_bPausing = false;
  m_nPauseTicks = 0;
}

// One tick of playback: it either counts down a photo's pause or moves the handle. A step that
// would pass the next photo is cut short to land on it, and the tick after that starts the pause.
void CTrackListDlg::OnTimer()
{
  // The track may have been deleted since the last tick.
  if (!m_slider->GetTrack()) {
    i_DropTrack();
    return;
  }
  // In the order of the speed list. At "Normal" the 1000 positions take 1000 / 8 = 125 ticks
  // without photos; with no speed chosen the step is 10.
  static const int kSteps[] = {40, 20, 8, 5, 1};
  const int index = m_speed->currentIndex();
  int step = index >= 0 && index < 5 ? kSteps[index] : 10;
  // The missing photos, listed last, have no time to stop at.
  if (m_slideShow->isChecked() && m_pNextPhoto && !m_pNextPhoto->IsMissing() && !m_bPausing) {
    const int64_t target = m_slider->TimeToPos(m_pNextPhoto->GetUtcTime());
    const int pos = m_slider->value();
    if (pos >= target) {
      m_bPausing = true;
      // The count goes down in this same tick, so the pause lasts 36 ticks: the photo is shown on
      // the 6th, hidden on the 30th, and the handle moves again on the 37th.
      m_nPauseTicks = 36;
      evPhotoSelect_S sel{m_pNextPhoto};
      m_events.Fire<PhotoSelect>(sel);
    }
    // At position 96 with a step of 8 and a photo at 100 the step becomes 4. Without this the
    // handle would stand at 104 when the photo comes up.
    if (target > pos && pos + step >= target)
      step = static_cast<int>(target - pos);
  }
  if (m_bPausing) {
    --m_nPauseTicks;
    if (m_nPauseTicks == 30) {
      evPlaybackMove_S show{1, m_pNextPhoto};
      m_events.Fire<PlaybackMove>(show);
    } else if (m_nPauseTicks == 6) {
      evPlaybackMove_S hide{0, nullptr};
      m_events.Fire<PlaybackMove>(hide);
    }
    if (m_nPauseTicks <= 0) {
      m_bPausing = false;
      // The pause is over: go on to the following photo, or to none after the last.
      m_pNextPhoto = m_pNextPhoto ? m_pNextPhoto->m_pNext : nullptr;
    }
    return;
  }
  // False means the handle was at the end and is now back at 0. The text and point below are then
  // those of the track's start.
  if (!m_slider->Step(step) && m_playing)
    i_StopPlayback();
  m_slider->UpdateTimeText();
  m_slider->AnnouncePoint();
}

// Deletes the selected tracks after asking. The work runs over keys, each resolved just before its
// turn, because the events fired in between can reach code that changes the project.
void CTrackListDlg::OnRemoveTracks()
{
  kyPtrList_C sel;
  if (m_grid->GetSelectedTracks(&sel) == 0)
    return;
  if (AppMessageBox(uiLoadKyString(IDS_ASK_DELETE_SELECTION).GetBuffer(), MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  std::vector<qelObjKey_S> keys;
  for (kyPtrNode_S* pos = sel.GetHeadPosition(); pos;)
    keys.push_back(static_cast<qelLine_C*>(sel.GetNext(pos))->GetKey());
  // An empty key announces that no line is selected, while the lines still exist.
  evLineSelect_S none{qelObjKey_S(), 1};
  m_events.Fire<LineSelect>(none);
  for (const qelObjKey_S& key : keys) {
    qelLine_C* line = qelResolveAs<qelLine_C>(key, qelUT_Line);
    if (!line)
      continue;
    // Read before the delete, since the event afterwards can carry only the number and no line.
    const int32_t id = line->GetID();
    qelLine_C::Delete(line, false);
    trackFireModified(m_events.Id(), DBModLineDeleted, nullptr, id);
  }
  // These deletions leave no undo record, so no record may name them.
  trackForgetHistory();
  // The slider's track may have been among those deleted.
  if (!m_slider->GetTrack())
    i_DropTrack();
  UpdateContents(false);
}

void CTrackListDlg::OnDriftCorrection()
{
  kyPtrList_C sel;
  if (m_grid->GetSelectedTracks(&sel) == 0)
    return;
  // Keys instead of the list's pointers: a message box runs between the tracks, and a track
  // deleted meanwhile is skipped.
  std::vector<qelObjKey_S> keys;
  for (kyPtrNode_S* pos = sel.GetHeadPosition(); pos;)
    keys.push_back(static_cast<qelLine_C*>(sel.GetNext(pos))->GetKey());
  for (const qelObjKey_S& key : keys) {
    qelLine_C* line = qelResolveAs<qelLine_C>(key, qelUT_Line);
    if (!line)
      continue;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int n = CorrectDriftPoints(line);
    // The removed points leave no undo record, so no record may name them.
    if (n > 0)
      trackForgetHistory();
    // Restored before the box opens, so the user does not answer it under a wait cursor.
    QApplication::restoreOverrideCursor();
    kyWStr_C text;
    text.Format(u"%d drift points corrected", n);
    AppMessageBox(text.GetBuffer(), MB_OK);
    // The box ran the event loop.
    if ((line = qelResolveAs<qelLine_C>(key, qelUT_Line)))
      trackFireModified(m_events.Id(), DBModPointsRemoved, line);
  }
}

void CTrackListDlg::i_OnEvent(int32_t eventId, void* data)
{
  switch (eventId) {
    case ProjectChange:
    case LogChange: {
      WriteDebugLog(u">>CEventTrigger::ProjectChange/LogChange => CTrackListDlg\n");
      // A new project ends playback; a changed log keeps it and only refreshes the list.
      if (eventId == ProjectChange)
        i_DropTrack();
      UpdateContents(false);
      // Starts on the first track of the project. Without any track the selection is left to the
      // refresh.
      if (qelProj_C* proj = prjActiveProj()) {
        kyPtrList_C lines;
        if (proj->QueryLines(&lines, nullptr, true) > 0)
          SelectTrack(static_cast<qelLine_C*>(lines.GetHead()));
      }
      break;
    }
    case ProjectClose:
      i_DropTrack();
      // Emptied directly, not by a refresh, so no row outlives the project it came from.
      m_grid->Clear();
      m_props->ShowTrack(nullptr);
      break;
    case PhotoChange: {
      // The photo held may have left the library: take the next one anew.
      if (m_bPausing && m_nPauseTicks > 6 && m_nPauseTicks <= 30) {
        evPlaybackMove_S hide{0, nullptr};
        m_events.Fire<PlaybackMove>(hide);
      }
      m_bPausing = false;
      m_nPauseTicks = 0;
      // During playback the photo is looked up from the handle's position, so those already passed
      // do not come up again. When stopped, OnPlay() will take one anew.
      if (m_playing)
        i_TakeNextPhoto(false);
      else
        m_pNextPhoto = nullptr;
      break;
    }
    case LineSelect: {
      auto* d = EventData<LineSelect>(data);
      if (qelLine_C* line = qelResolveAs<qelLine_C>(d->line, qelUT_Line))
        SelectTrack(line);
      break;
    }
    case DBModified: {
      auto* d = EventData<DBModified>(data);
      // Checked for each kind of change, so playback ends as soon as its track is gone.
      if (!m_slider->GetTrack())
        i_DropTrack();
      if (d->kind == DBModRecord || d->kind == DBModLineAdded || d->kind == DBModPointsRemoved ||
          d->kind == DBModPointMoved || d->kind == DBModLineDeleted) {
        // Many record events in one turn (an undo of a large removal)
        // refresh once.
        m_deferred.MarkDirty();
        // A deletion comes without a line to select; the other kinds bring the changed track into
        // the controls.
        if (d->kind != DBModLineDeleted)
          if (qelLine_C* line = qelResolveAs<qelLine_C>(d->record, qelUT_Line))
            SelectTrack(line);
      }
      break;
    }
    // The property table holds finished texts, so new units or a new time display need them built
    // again.
    case UnitChange:
    case DisplayTimeChange: UpdateContents(false); break;
    default: break;
  }
}
