/*
 * Builds three wizard pages that pick tracks and photos, edit photo comments and collect the wall
 * text. On each page OnInitDialog creates the widgets and OnSetActive fills them from the project
 * or the photos; on the first two, OnKillActive reads the user's input back. The comment page
 * works from m_SelPhotoList, which the selection page writes only in its OnKillActive, so that
 * page has to be left before the comment page is activated. Each grid is paired by row index with
 * a vector (m_rowTracks or m_rowPhotos), and the two must be rebuilt together.
 */
#include "facebookPages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTimeZone>
#include <QVBoxLayout>

#include "CPhoto.h"
#include "CPhotoManager.h"
#include "CProjectMgr.h"
#include "UnitConv.h"
#include "appUi.h"
#include "kyPtrList.h"
#include "optStore.h"
#include "qelProj.h"
#include "qelRecords.h"
#include "sharingUiResource.h"
#include "sharingUiUtil.h"
#include "uiCtl.h"
#include "uiStrings.h"
#include "uiUtil.h"
#include "uploadThumb.h"

namespace {

// 100-nanosecond units from 1601 to 1970.
constexpr int64_t kUnixEpochFt = 116444736000000000LL;

// Subtracts the 1970 offset, divides by 10000 to get milliseconds, then takes off the bias in
// minutes. The result is labelled UTC so that Qt does not add the computer's own zone on top. For
// example, the count 116444736000000000 with a bias of -60 gives 3600000 ms, shown as 01:00.
QDateTime Shown(uint64_t fileTime, int bias)
{
  const int64_t ms = (int64_t(fileTime) - kUnixEpochFt) / 10000 - int64_t(bias) * 60000;
  return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
}

// Longest edges offered for the uploaded copies, in pixels. The order matters: OnInitDialog falls
// back to index 2, which is 720, so a new size placed before it would change that default.
constexpr int kEdges[] = {480, 640, 720, 800, 1024};

}  // namespace

QString fbFormatDate(uint64_t fileTime, int bias)
{
  return QLocale::system().toString(Shown(fileTime, bias).date(), QLocale::ShortFormat);
}

// Adds seconds to a short format that lacks them: "HH:mm" becomes "HH:mm:ss" and "h:mm AP" becomes
// "h:mm:ss AP". A format that already contains an s is left alone, or the seconds would appear
// twice.
QString fbFormatTime(uint64_t fileTime, int bias)
{
  QString format = QLocale::system().timeFormat(QLocale::ShortFormat);
  if (!format.contains(u's'))
    format.replace(QStringLiteral("mm"), QStringLiteral("mm:ss"));
  return QLocale::system().toString(Shown(fileTime, bias).time(), format);
}

// ---- Page 572 ------------------------------------------------------------------

CFacebookSelPhotoDlg::CFacebookSelPhotoDlg(CProjectMgr& projects, CPhotoManager& photos)
    : CWizardPage(IDD_FACEBOOK_SEL_PHOTO), m_projects(projects), m_photos(photos)
{
}

bool CFacebookSelPhotoDlg::OnInitDialog()
{
  m_lblTracks = uiPageLabel(this, IDC_FB_TRACKS_LABEL, true);
  m_gridTracks = uiMakeCtl<QTableWidget>(this, IDC_FB_TRACK_GRID);
  m_gridTracks->verticalHeader()->hide();
  m_gridTracks->setSelectionMode(QAbstractItemView::NoSelection);
  m_gridTracks->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The header's check box over column 0 ticks or unticks every row.
  m_pHeaderCheck = new QCheckBox(m_gridTracks->horizontalHeader());
  m_pHeaderCheck->setObjectName(uiCtlName(IDC_FB_TRACK_GRID) + QStringLiteral("_header"));
  m_lblPhotos = uiPageLabel(this, IDC_FB_PHOTOS_LABEL, true);
  m_tickList = new CPhotoTickList(this);
  m_lblEdge = uiPageLabel(this, IDC_FB_EDGE_LABEL, false);
  m_cmbEdge = uiMakeCtl<QComboBox>(this, IDC_FB_EDGE);
  m_lblPixels = uiPageLabel(this, IDC_FB_PIXELS_LABEL, false);
  // These three go into the tick list's button row, which is why the layout below does not place
  // them.
  for (QWidget* w : {static_cast<QWidget*>(m_lblEdge), static_cast<QWidget*>(m_cmbEdge),
                     static_cast<QWidget*>(m_lblPixels)})
    m_tickList->AddToButtonRow(w);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_lblTracks);
  layout->addWidget(m_gridTracks, 1);
  layout->addWidget(m_lblPhotos);
  layout->addWidget(m_tickList, 2);

  // clicked is emitted for the user's own click but not for the setChecked call in
  // RefreshTrackList, so refilling the grid does not run this handler.
  connect(m_pHeaderCheck, &QCheckBox::clicked, this, [this](bool on) { i_OnHeaderCheck(on); });
  // The size is stored as soon as it is chosen.
  connect(m_cmbEdge, &QComboBox::activated, this,
          [this](int index) { optSetMaxFBPhotoSize(m_cmbEdge->itemData(index).toInt()); });

  // The grid and its header check box must exist by now, because RefreshTrackList sets up both.
  RefreshTrackList();
  const int stored = optGetMaxFBPhotoSize();
  int selected = -1;
  for (int edge : kEdges) {
    if (edge == stored)
      selected = m_cmbEdge->count();
    m_cmbEdge->addItem(QString::number(edge), edge);
  }
  // A stored size that is not offered, say 900, selects 720 on screen. Setting the index from code
  // does not emit activated, so the stored option stays 900 until the user picks a size.
  m_cmbEdge->setCurrentIndex(selected >= 0 ? selected : 2);

  setWindowTitle(uiLoadString(IDS_SELECT_PHOTOS));
  m_lblTracks->setText(uiLoadString(IDS_SELECT_TRACKS));
  m_lblPhotos->setText(uiLoadString(IDS_SELECT_PHOTOS_LABEL));
  m_lblEdge->setText(uiLoadString(IDS_FB_PHOTO_SIZES));
  m_lblPixels->setText(uiLoadString(IDS_PIXELS));
  m_lblEdge->hide();
  m_cmbEdge->hide();
  m_lblPixels->hide();
  return true;
}

void CFacebookSelPhotoDlg::RefreshPage()
{
  RefreshTrackList();
  // Only photos on the map are published.
  m_tickList->FillPhotoList(m_photos, true);
  m_tickList->UpdateSelCount();
}

void CFacebookSelPhotoDlg::RefreshTrackList()
{
  CWaitCursor wait;
  // clear also drops the header texts, so the labels are set again below. m_rowTracks is emptied
  // along with it because its entry i has to belong to grid row i.
  m_gridTracks->clear();
  m_rowTracks.clear();
  m_gridTracks->setColumnCount(5);
  m_gridTracks->setHorizontalHeaderLabels({QString(), uiLoadString(IDS_TRACK_NAME), uiLoadString(IDS_START_TIME),
                                           uiLoadString(IDS_END_TIME), uiLoadString(IDS_TOTAL_DISTANCE)});
  QHeaderView* header = m_gridTracks->horizontalHeader();
  header->setSectionResizeMode(0, QHeaderView::Fixed);
  const int widths[] = {22, 150, 140, 140, 100};
  for (int c = 0; c < 5; ++c)
    m_gridTracks->setColumnWidth(c, widths[c]);
  m_pHeaderCheck->setChecked(true);
  // Fits the box inside the header but never below 16 pixels high: a header of 30 gives 24, one of
  // 10 still gives 16.
  m_pHeaderCheck->setGeometry(3, 3, 16, qMax(16, header->height() - 6));

  std::vector<qelLine_C*> lines;
  // Without an active project the vector stays empty and the grid ends up with no rows. The line
  // pointers serve only within this call; what outlives it is each line's key.
  if (qelProj_C* proj = m_projects.GetActiveProj()) {
    kyPtrList_C list;
    proj->QueryLines(&list, nullptr, true);
    for (kyPtrNode_S* pos = list.GetHeadPosition(); pos;)
      lines.push_back(static_cast<qelLine_C*>(list.GetNext(pos)));
  }
  const int bias = m_photos.GetDisplayTimeZoneBias();
  UnitConv_C& units = g_UnitConv();
  // The unit is read from the options at every refill, so a changed distance unit shows up the
  // next time the page is activated.
  units.SetUnitSystem(optGetDistanceUnit());
  m_gridTracks->setRowCount(static_cast<int>(lines.size()));
  for (int row = 0; row < static_cast<int>(lines.size()); ++row) {
    qelLine_C* line = lines[row];
    auto* check = new QTableWidgetItem;
    check->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    check->setCheckState(Qt::Checked);
    m_gridTracks->setItem(row, 0, check);
    // Every row gets an entry, even one whose key is null, to keep the indexes in step with the
    // grid. OnKillActive leaves null keys out.
    m_rowTracks.push_back(line->GetKey());
    m_gridTracks->setItem(row, 1, new QTableWidgetItem(uiQStr(line->GetName())));
    uint32_t hi = 0, lo = 0;
    QString start, end;
    // A line that reports no start or end time keeps that cell blank. The high half is widened to
    // 64 bits before the shift, since shifting a 32-bit value by 32 is undefined; hi 1 and lo 5
    // give 4294967301.
    if (line->GetTime(&hi, &lo)) {
      const uint64_t ft = (uint64_t(hi) << 32) | lo;
      start = fbFormatDate(ft, bias) + u' ' + fbFormatTime(ft, bias);
    }
    if (line->GetEndTime(&hi, &lo)) {
      const uint64_t ft = (uint64_t(hi) << 32) | lo;
      end = fbFormatDate(ft, bias) + u' ' + fbFormatTime(ft, bias);
    }
    m_gridTracks->setItem(row, 2, new QTableWidgetItem(start));
    m_gridTracks->setItem(row, 3, new QTableWidgetItem(end));
    kyWStr_C value, unit;
    units.FormatDistance(line->GetLength(), value, unit, false);
    auto* distance = new QTableWidgetItem(uiQStr(value) + u' ' + uiQStr(unit));
    distance->setTextAlignment(Qt::AlignCenter);
    m_gridTracks->setItem(row, 4, distance);
  }
}

// Relies on RefreshTrackList having put a check item into column 0 of every row, because item()
// returns null for a cell that was never filled.
void CFacebookSelPhotoDlg::i_OnHeaderCheck(bool on)
{
  for (int row = 0; row < m_gridTracks->rowCount(); ++row)
    m_gridTracks->item(row, 0)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

// When there are photos the combo box decides, even while it is hidden; with no photos, or before
// the page's widgets exist, the stored option answers. With 900 stored and photos loaded the
// result is 720 until another size is chosen.
int CFacebookSelPhotoDlg::GetMaxPhotoEdge() const
{
  if (m_photos.GetPhotoCount() <= 0 || !m_cmbEdge)
    return optGetMaxFBPhotoSize();
  return m_cmbEdge->currentData().toInt();
}

bool CFacebookSelPhotoDlg::OnSetActive()
{
  RefreshPage();
  return true;
}

// Replaces the previous selection with the rows ticked now. It returns true in every case, so this
// page does not hold the user back.
bool CFacebookSelPhotoDlg::OnKillActive()
{
  m_SelTrackList.clear();
  for (int row = 0; row < m_gridTracks->rowCount(); ++row)
    if (m_gridTracks->item(row, 0)->checkState() == Qt::Checked && !m_rowTracks[row].IsNull())
      m_SelTrackList.push_back(m_rowTracks[row]);
  m_SelPhotoList = m_tickList->GetTickedPhotos();
  return true;
}

// Looks the keys up again at each call instead of keeping pointers. The result can be shorter than
// m_SelTrackList, so an index into one must not be used for the other; before the page is first
// left it is empty.
std::vector<qelLine_C*> CFacebookSelPhotoDlg::GetSelectedTracks() const
{
  std::vector<qelLine_C*> lines;
  for (const qelObjKey_S& key : m_SelTrackList)
    if (qelLine_C* line = qelResolveAs<qelLine_C>(key, qelUT_Line))
      lines.push_back(line);
  return lines;
}

// ---- Page 574 ------------------------------------------------------------------

CFacebookEditPhotoCommentDlg::CFacebookEditPhotoCommentDlg(CFacebookSelPhotoDlg& selection, CWizardPage& messagePage)
    : CWizardPage(IDD_FACEBOOK_EDIT_COMMENT), m_selection(selection), m_messagePage(messagePage)
{
}

bool CFacebookEditPhotoCommentDlg::OnInitDialog()
{
  m_grid = uiMakeCtl<QTableWidget>(this, IDC_FB_COMMENT_GRID);
  m_grid->verticalHeader()->hide();
  // Without this the view would shrink the thumbnails to its small default icon size.
  m_grid->setIconSize(QSize(kThumbTileW, kThumbTileH));
  // CurrentChanged opens the editor as soon as a comment cell becomes current, so the user can
  // move from row to row and type at once.
  m_grid->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
                          QAbstractItemView::DoubleClicked);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_grid);
  setWindowTitle(uiLoadString(IDS_EDIT_PHOTO_COMMENTS));
  return true;
}

void CFacebookEditPhotoCommentDlg::RefreshGrid()
{
  CWaitCursor wait;
  m_grid->clear();
  // This copy keeps rows and photos matched for OnKillActive even if the selection page's list
  // changes later.
  m_rowPhotos = m_selection.m_SelPhotoList;
  m_grid->setColumnCount(2);
  m_grid->setRowCount(static_cast<int>(m_rowPhotos.size()));
  m_grid->setHorizontalHeaderLabels({uiLoadString(IDS_PHOTO_COLUMN), uiLoadString(IDS_COMMENT_COLUMN)});
  m_grid->setColumnWidth(0, 200);
  m_grid->setColumnWidth(1, 470);
  m_grid->verticalHeader()->setDefaultSectionSize(kThumbTileH + 10);
  for (int row = 0; row < static_cast<int>(m_rowPhotos.size()); ++row) {
    CPhoto* photo = m_rowPhotos[row];
    auto* picture = new QTableWidgetItem(QIcon(QPixmap::fromImage(MakeThumbTile(photo))), QString());
    // Leaving out the editable and selectable flags makes column 1 the only one that takes input.
    picture->setFlags(Qt::ItemIsEnabled);
    m_grid->setItem(row, 0, picture);
    auto* comment = new QTableWidgetItem(uiQStr(photo->GetComment()));
    comment->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    comment->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    m_grid->setItem(row, 1, comment);
  }
}

// With no photo selected, the sheet is sent on to the message page and false refuses this
// activation. The selection list has to be current here, because both the check and the grid read
// it.
bool CFacebookEditPhotoCommentDlg::OnSetActive()
{
  if (m_selection.m_SelPhotoList.empty()) {
    GetSheet()->SetActivePage(&m_messagePage);
    return false;
  }
  RefreshGrid();
  return true;
}

// Walks m_rowPhotos, the list the grid was built from, rather than the current selection. Before
// the first RefreshGrid that list is empty and no cell is read. A comment that still equals the
// photo's own is not written back.
bool CFacebookEditPhotoCommentDlg::OnKillActive()
{
  for (int row = 0; row < static_cast<int>(m_rowPhotos.size()); ++row) {
    const kyWStr_C text = uiKyStr(m_grid->item(row, 1)->text());
    CPhoto* photo = m_rowPhotos[row];
    if (!(text == photo->GetComment()))
      photo->SetComment(text.GetBuffer());
  }
  return true;
}

// ---- Page 573 ------------------------------------------------------------------

CSendPrjMsg2FBDlg::CSendPrjMsg2FBDlg(CProjectMgr& projects) : CWizardPage(IDD_FACEBOOK_SEND_MSG), m_projects(projects)
{
}

bool CSendPrjMsg2FBDlg::OnInitDialog()
{
  QLabel* prompt = uiPageLabel(this, IDC_FB_MSG_PROMPT, true);
  QLabel* lblMessage = uiPageLabel(this, IDC_FB_MSG_LABEL, false);
  QLabel* lblName = uiPageLabel(this, IDC_FB_NAME_LABEL, false);
  QLabel* lblDescription = uiPageLabel(this, IDC_FB_DESCRIPTION_LABEL, false);
  for (QLabel* l : {lblMessage, lblName, lblDescription})
    l->setAlignment(Qt::AlignRight | Qt::AlignTop);
  m_editMessage = new QPlainTextEdit(this);
  m_editName = new QLineEdit(this);
  m_editDescription = new QPlainTextEdit(this);
  m_editMessage->setLineWrapMode(QPlainTextEdit::NoWrap);
  m_editDescription->setLineWrapMode(QPlainTextEdit::NoWrap);
  uiSetCtlId(m_editMessage, IDC_FB_MSG);
  uiSetCtlId(m_editName, IDC_FB_NAME);
  uiSetCtlId(m_editDescription, IDC_FB_DESCRIPTION);
  auto* grid = new QGridLayout;
  grid->addWidget(lblMessage, 0, 0);
  grid->addWidget(m_editMessage, 0, 1);
  grid->addWidget(lblName, 1, 0);
  grid->addWidget(m_editName, 1, 1);
  grid->addWidget(lblDescription, 2, 0);
  grid->addWidget(m_editDescription, 2, 1);
  grid->setRowStretch(2, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(prompt);
  layout->addLayout(grid, 1);
  setWindowTitle(uiLoadString(IDS_POST_TO_FACEBOOK));
  prompt->setText(uiLoadString(IDS_POST_ON_WALL));
  lblMessage->setText(uiLoadString(IDS_MESSAGE_LABEL));
  lblName->setText(uiLoadString(IDS_NAME_LABEL));
  lblDescription->setText(uiLoadString(IDS_DESCRIPTION_LABEL));
  return true;
}

// A name typed by the user is replaced when the page is activated again, while the message and
// description keep their text.
bool CSendPrjMsg2FBDlg::OnSetActive()
{
  m_editName->setText(uiQStr(m_projects.GetActivePrjName()));
  return true;
}

// Reads the fields as they stand at the moment of the call, since this page stores nothing when it
// is left. All three outputs are overwritten on either path, so no earlier text of the caller
// survives.
void CSendPrjMsg2FBDlg::GetMessageTexts(kyWStr_C& message, kyWStr_C& name, kyWStr_C& description) const
{
  // A page never shown has empty fields.
  if (!IsCreated() || !m_editMessage) {
    message.Empty();
    name.Empty();
    description.Empty();
    return;
  }
  message = uiKyStr(m_editMessage->toPlainText());
  name = uiKyStr(m_editName->text());
  description = uiKyStr(m_editDescription->toPlainText());
}
