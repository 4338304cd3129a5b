/*
 * Lets the user tick tracks in a table and hands the ticked ones back to the caller. The
 * constructor only builds the controls; rows and texts arrive in OnInitDialog, which DoModal runs
 * first. A click on the header's box goes through onToggled to the rows, and a changed tick
 * reaches the dialog through the model's itemChanged signal, which recomputes the OK button. The
 * grid's model and its key vector share one row index, so they must be filled and cleared
 * together.
 */
#include "CSelectTrackDlg.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyleOptionButton>
#include <QVBoxLayout>

#include "UnitConv.h"
#include "appUi.h"
#include "kyPtrList.h"
#include "optStore.h"
#include "qelRecords.h"
#include "resource.h"
#include "shellHelpers.h"
#include "trackUiResource.h"
#include "trackUiText.h"
#include "uiAppUi.h"
#include "uiCtl.h"
#include "uiStrings.h"
#include "uiUtil.h"

namespace {

}  // namespace

// ---- Header ---------------------------------------------------------------------

CSelTrackHeader::CSelTrackHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
  // Sections of a header made by hand start out not clickable, unlike those of the header a
  // QTableView makes for itself.
  setSectionsClickable(true);
}

// Changes the box alone: onToggled is not called, so Populate can set it without touching the
// rows.
void CSelTrackHeader::SetChecked(bool on)
{
  m_checked = on;
  viewport()->update();
}

QRect CSelTrackHeader::CheckRect() const
{
  // Viewport position, so the box moves with horizontal scrolling. In a 22 pixel section at x 0
  // the box starts at (22 - 13) / 2 = 4.
  const int x = sectionViewportPosition(0);
  const int w = sectionSize(0);
  const int box = 13;
  return QRect(x + (w - box) / 2, (height() - box) / 2, box, box);
}

void CSelTrackHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
  painter->save();
  QHeaderView::paintSection(painter, rect, logicalIndex);
  painter->restore();
  if (logicalIndex != 0)
    return;
  QStyleOptionButton opt;
  opt.rect = CheckRect();
  opt.state = QStyle::State_Enabled | (m_checked ? QStyle::State_On : QStyle::State_Off);
  style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &opt, painter);
}

void CSelTrackHeader::mousePressEvent(QMouseEvent* event)
{
  // The target is 2 pixels larger than the box on each side, 17 by 17.
  if (logicalIndexAt(event->pos()) == 0 && CheckRect().adjusted(-2, -2, 2, 2).contains(event->pos())) {
    SetChecked(!m_checked);
    if (onToggled)
      onToggled(m_checked);
    // The base class does not see this press, so it starts no section click or column selection.
    return;
  }
  QHeaderView::mousePressEvent(event);
}

// ---- Grid -------------------------------------------------------------------------

CSelTrackGridListWnd::CSelTrackGridListWnd(CSelectTrackDlg* dlg) : QTableView(dlg), m_pDlg(dlg)
{
  uiSetCtlId(this, IDC_SELECT_TRACK_GRID);
  m_model = new QStandardItemModel(this);
  setModel(m_model);
  m_header = new CSelTrackHeader(this);
  setHorizontalHeader(m_header);
  verticalHeader()->hide();
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Each row that changes already updates OK through itemChanged; the call after the loop also
  // covers a toggle that changes no row.
  m_header->onToggled = [this](bool on) {
    for (int r = 0; r < GetRowCount(); ++r)
      SetRowCheck(r, on);
    m_pDlg->UpdateOkButton();
  };
  connect(m_model, &QStandardItemModel::itemChanged, this, [this](QStandardItem* item) {
    if (item->column() == 0)
      m_pDlg->UpdateOkButton();
  });
}

// Also drops the model's columns and header labels, which is why Populate sets them up again each
// time.
void CSelTrackGridListWnd::Clear()
{
  m_model->clear();
  m_tracks.clear();
}

void CSelTrackGridListWnd::Populate(kyPtrList_C* tracks)
{
  CWaitCursor wait;
  if (m_model->rowCount() || m_model->columnCount())
    Clear();
  // The columns must exist before the header's sections can be sized.
  m_model->setColumnCount(5);
  m_model->setHorizontalHeaderLabels({QString(), uiLoadString(IDS_TRACK_NAME), uiLoadString(IDS_START_TIME),
                                      uiLoadString(IDS_END_TIME), uiLoadString(IDS_TOTAL_DISTANCE)});
  m_header->SetChecked(true);
  // The minimum comes first because resizeSection raises a smaller size to it.
  m_header->setMinimumSectionSize(22);
  m_header->resizeSection(0, 22);
  m_header->setSectionResizeMode(0, QHeaderView::Fixed);
  const int widths[] = {22, 150, 140, 140, 100};
  for (int c = 1; c < 5; ++c)
    m_header->resizeSection(c, widths[c]);
  g_UnitConv().SetUnitSystem(optGetDistanceUnit());
  // GetNext moves pos on, so the continue below cannot loop forever. A null list gives an empty
  // grid.
  for (kyPtrNode_S* pos = tracks ? tracks->GetHeadPosition() : nullptr; pos;) {
    qelLine_C* line = static_cast<qelLine_C*>(tracks->GetNext(pos));
    if (!line)
      continue;
    QList<QStandardItem*> row;
    auto* check = new QStandardItem;
    check->setCheckable(true);
    // The item is not in a model yet, so this sends no itemChanged; OnInitDialog updates OK itself
    // afterwards.
    check->setCheckState(Qt::Checked);
    row << check << new QStandardItem(uiQStr(line->GetName()));
    uint32_t hi = 0, lo = 0;
    row << new QStandardItem(line->GetTime(&hi, &lo) ? trackTimeText(trackFileTime(hi, lo)) : QString());
    row << new QStandardItem(line->GetEndTime(&hi, &lo) ? trackTimeText(trackFileTime(hi, lo)) : QString());
    auto* dist = new QStandardItem(trackDistanceText(line->GetLength()));
    dist->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row << dist;
    // Pushed once per appended row, so m_tracks[r] belongs to row r. A null list entry adds
    // neither, and sorting the model would break the match.
    m_tracks.push_back(line->GetKey());
    m_model->appendRow(row);
  }
  viewport()->update();
}

int CSelTrackGridListWnd::GetRowCount() const
{
  return m_model->rowCount();
}

int CSelTrackGridListWnd::GetRowCheck(int row) const
{
  QStandardItem* item = m_model->item(row, 0);
  return item && item->checkState() == Qt::Checked ? 1 : 0;
}

void CSelTrackGridListWnd::SetRowCheck(int row, bool on)
{
  if (QStandardItem* item = m_model->item(row, 0))
    item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

qelLine_C* CSelTrackGridListWnd::GetRowTrack(int row) const
{
  // Guards the vector index; a row outside the grid reads as no track.
  if (row < 0 || row >= static_cast<int>(m_tracks.size()))
    return nullptr;
  return qelResolveAs<qelLine_C>(m_tracks[row], qelUT_Line);
}

QString CSelTrackGridListWnd::GetCellText(int row, int column) const
{
  QStandardItem* item = m_model->item(row, column);
  return item ? item->text() : QString();
}

// ---- Dialog ----------------------------------------------------------------------

CSelectTrackDlg::CSelectTrackDlg(kyPtrList_C* tracks, QWidget* parent) : QDialog(parent), m_pTracks(tracks)
{
  // The list is kept by pointer and first read in OnInitDialog, so it must live until then.
  uiSetDlgId(this, IDD);
  m_prompt = uiMakeCtl<QLabel>(this, IDC_SELECT_TRACK_PROMPT);
  m_wndGrid = new CSelTrackGridListWnd(this);
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  uiSetCtlId(line, IDC_SELECT_TRACK_SEPARATOR);
  m_ok = uiMakeCtl<QPushButton>(this, IDC_BUTTON_OK);
  m_ok->setDefault(true);
  m_cancel = uiMakeCtl<QPushButton>(this, IDC_BUTTON_CANCEL);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(m_ok);
  buttons->addWidget(m_cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_prompt);
  layout->addWidget(m_wndGrid, 1);
  layout->addWidget(line);
  layout->addLayout(buttons);
  resize(600, 340);
  connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Each call refills the grid with every row ticked, so earlier ticks are lost. The prompt is
// loaded here, after the caller could set m_nPromptId.
void CSelectTrackDlg::OnInitDialog()
{
  RedrawMapView();
  m_wndGrid->Populate(m_pTracks);
  i_SetTexts();
  UpdateOkButton();
}

int CSelectTrackDlg::DoModal()
{
  OnInitDialog();
  // Through the program's dialog runner, so that scripted answers reach it.
  return uiExecDialog(*this) == QDialog::Accepted ? 1 : 2;
}

void CSelectTrackDlg::i_SetTexts()
{
  setWindowTitle(uiLoadString(IDS_SELECT_TRACK));
  m_prompt->setText(uiLoadString(m_nPromptId));
  m_ok->setText(uiLoadString(IDS_BUTTON_OK));
  m_cancel->setText(uiLoadString(IDS_BUTTON_CANCEL));
}

// Stops at the first ticked row: with only row 1 of three ticked, it reads rows 0 and 1. An empty
// grid disables OK.
void CSelectTrackDlg::UpdateOkButton()
{
  bool any = false;
  for (int r = 0; r < m_wndGrid->GetRowCount() && !any; ++r)
    any = m_wndGrid->GetRowCheck(r) == 1;
  m_ok->setEnabled(any);
}

// Appends to the list without clearing it. A ticked row whose track is gone is skipped, so three
// ticks with one track deleted return 2.
int CSelectTrackDlg::GetCheckedTracks(kyPtrList_C* out) const
{
  int n = 0;
  for (int r = 0; r < m_wndGrid->GetRowCount(); ++r)
    if (m_wndGrid->GetRowCheck(r) == 1)
      if (qelLine_C* line = m_wndGrid->GetRowTrack(r)) {
        out->AddTail(line);
        ++n;
      }
  return n;
}
