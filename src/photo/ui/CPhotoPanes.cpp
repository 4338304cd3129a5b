/*
 * Keeps two docked panes in step with the library's one current photo. A click, a step or a bus
 * event ends in CPhotoPane::ShowPhoto, which sets the current photo in the library and then either
 * redraws viewer, details and buttons at once or leaves that to OnSetFocus. Changes to the library
 * take the other path, UpdateContents, which leads to i_Refresh now or later. The panes hold no
 * photo pointer of their own but ask photoUiLib again at each use. Code that follows m_pPrev and
 * m_pNext calls GetFirstPhoto beforehand, since that call puts the links in time order.
 */
#include "CPhotoPanes.h"

#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPolygonF>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

#include "CActionRegistry.h"
#include "CEventTrigger.h"
#include "CMainFrame.h"
#include "CPhoto.h"
#include "CPhotoGrids.h"
#include "CPhotoManager.h"
#include "CProjectMgr.h"
#include "appUi.h"
#include "debugLog.h"
#include "kyUnicode.h"
#include "photoCmdObj.h"
#include "photoMeta.h"
#include "photoProject.h"
#include "photoUiResource.h"
#include "platImage.h"
#include "prjServices.h"
#include "qelRecords.h"
#include "resStrings.h"
#include "uiCtl.h"
#include "uiIcon.h"
#include "uiStrings.h"
#include "uiUtil.h"

namespace {

// The pause in typing, in milliseconds, after which the comment is saved; a further change to the
// text starts the wait again.
constexpr int kCommentDelayMs = 2000;
// Also sets the cell size: CellWidth is the height divided by 0.75, so 60 gives cells 80 pixels
// wide.
constexpr int kStripHeight = 60;

// A one-line label that never widens its pane: a text longer than the room
// ends in "..." and shows whole in the tooltip.
class PhotoPaneLineLabel : public QLabel {
public:
  explicit PhotoPaneLineLabel(QWidget* parent) : QLabel(parent)
  {
    // With the Ignored policy the layout disregards the width the text asks for, so a long name
    // cannot push the pane wider.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  }
  // A minimum width of 0 lets the layout shrink the label below its text; the height still comes
  // from QLabel.
  QSize minimumSizeHint() const override { return QSize(0, QLabel::minimumSizeHint().height()); }

protected:
  void paintEvent(QPaintEvent*) override
  {
    QPainter p(this);
    const QRect room = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, room.width());
    // Worked out again at each paint because it depends on the current width; an empty string
    // removes the tooltip once the whole text fits.
    setToolTip(shown == text() ? QString() : text());
    style()->drawItemText(&p, room, int(alignment()), palette(), isEnabled(), shown, foregroundRole());
  }
};

// The rotate buttons' pictures: a ring three quarters round from twelve
// o'clock, turning anticlockwise to an arrowhead at three o'clock that points
// up into the gap; the clockwise one is its mirror image. Light on a dark
// outline, as the other buttons' pictures, so it reads on light and dark
// buttons alike; faded when disabled.
QIcon PhotoRotateIcon(bool clockwise)
{
  QImage picture(32, 32, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::transparent);
  {
    // The inner scope ends the painter before the picture is mirrored or handed on.
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath arrow;
    // Qt counts angles anticlockwise from three o'clock: 90 is the top, and a sweep of 270 from
    // there ends at 360, which is three o'clock again.
    arrow.arcMoveTo(QRectF(6, 7, 19, 19), 90);
    arrow.arcTo(QRectF(6, 7, 19, 19), 90, 270);
    const QPolygonF head({QPointF(25.5, 5), QPointF(18.5, 16), QPointF(31.5, 16)});
    // Two passes, the dark one first: its line is 4 + 2.5 = 6.5 wide, and the white line of 4
    // drawn over it leaves a dark rim of 1.25 on either side. In the other order the dark pass
    // would cover the white.
    for (const auto& [colour, grow] : {std::pair{QColor(0x3a, 0x3a, 0x3a), 2.5}, std::pair{QColor(Qt::white), 0.0}}) {
      p.setPen(QPen(colour, 4 + grow, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
      p.setBrush(Qt::NoBrush);
      p.drawPath(arrow);
      // The head is a filled shape, so it gets its rim from a pen in the dark pass and has no pen
      // in the white one.
      p.setPen(grow > 0 ? QPen(colour, grow, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin) : QPen(Qt::NoPen));
      p.setBrush(colour);
      p.drawPolygon(head);
    }
  }
  return uiFadedWhenDisabled(clockwise ? picture.mirrored(true, false) : picture);
}

// Does nothing when there is no project manager or no open document.
void SetDocumentModified()
{
  if (CProjectMgr* mgr = photoPrjMgr())
    if (prjDocument_I* doc = mgr->GetDocument())
      doc->SetModifiedFlag(true);
}

// The placemark step of both panes' POISelect: true when the event names a
// POI that is not the current photo's placemark; photo is then the photo
// attached to it (null when there is none).
bool OtherPlacemarkPhoto(const void* data, CPhoto*& photo)
{
  // Cleared first, so the caller finds null in it also when the answer is false.
  photo = nullptr;
  const auto* ev = EventData<POISelect>(data);
  auto* poi = ev ? qelResolveAs<qelPOI_C>(ev->poi, qelUT_POI) : nullptr;
  CPhoto* current = photoUiLib().GetCurPhoto();
  // An event without data, or one whose POI cannot be resolved, gets the same answer as the
  // current photo's own placemark.
  if (!poi || (current && current->GetPlacemark() == poi))
    return false;
  photo = CPhoto::FromObject(poi);
  return true;
}

}  // namespace

// Goes through the main frame's command routing instead of calling the library, so the button and
// the command share one path. Without a main frame nothing happens.
void photoUiRequestRemove()
{
  if (CMainFrame* frame = GetMainFrame())
    frame->GetActions()->Route(ID_REMOVE_PHOTO);
}

// ---- CPhotoListWnd ----------------------------------------------------------------

CPhotoListWnd::CPhotoListWnd(CPhotoMgrDlg* owner) : QWidget(owner), m_owner(owner)
{
  uiSetCtlId(this, IDC_PHOTO_STRIP);
  setFixedHeight(kStripHeight);
}

// How many neighbours fill the strip from the centre cell to its edge; the outermost may be cut
// off. For a width of 800 and cells of 80: (400 - 40) / 80 + 1 = 5. Gives 0 when the strip is too
// low to have a cell width.
int CPhotoListWnd::CellsPerSide() const
{
  const int b = CellWidth();
  return b > 0 ? (width() / 2 - b / 2) / b + 1 : 0;
}

// Turns a click into a signed number of photos, negative for earlier ones. The position is first
// moved half a cell away from the centre; the division then truncates towards zero, so the whole
// centre cell gives 0. With a width of 800 and cells of 80, x = 430 gives 70 / 80 = 0, x = 450
// gives 90 / 80 = 1 and x = 350 gives -90 / 80 = -1.
int CPhotoListWnd::StepsForClick(int x) const
{
  const int b = CellWidth();
  if (b <= 0)
    return 0;
  const int c = width() / 2;
  x += x < c ? -b / 2 : b / 2;
  return (x - c) / b;
}

QImage CPhotoListWnd::GetThumbnail(CPhoto* photo)
{
  const QString key = uiQStr(photo->GetOrgPath());
  // A null image found here counts as a hit as well: it marks a file that could not be read.
  auto it = m_cache.find(key);
  if (it != m_cache.end())
    return it.value();
  // Leaves 2 pixels above and below, matching the inset of the neighbour cells in paintEvent.
  const int hc = height() - 4;
  // The card is returned without being cached, so the file is tried again once the photo is no
  // longer missing.
  if (photo->IsMissing())
    return photoMissingPicture(QSize(static_cast<int>(hc / 0.75), hc));
  plat::DecodeOptions opt;
  opt.minHeight = hc;
  plat::Image picture;
  QImage thumb;
  if (hc > 0 && plat::LoadImageFile(kyWcsToUtf8(photo->GetOrgPath().GetBuffer()), picture, opt).ok() &&
      picture.Width() > 0) {
    // Height over width decides which side limits the size. With hc = 56, a picture of 6000 x 3000
    // has x = 0.5, is flatter than the cell and takes the full width: 74 x 37. A square one has x
    // = 1 and takes the full height: 56 x 56.
    const double x = static_cast<double>(picture.Height()) / picture.Width();
    int w, h;
    if (x < 0.75) {
      w = static_cast<int>(hc / 0.75);
      h = static_cast<int>(hc * x / 0.75);
    } else {
      w = static_cast<int>(hc / x);
      h = hc;
    }
    // A very long or very tall picture can round down to 0 on one side, and scaling to 0 would
    // give a null image; hence the minimum of 1.
    thumb = photoQImage(picture).scaled(std::max(w, 1), std::max(h, 1), Qt::IgnoreAspectRatio,
                                        Qt::SmoothTransformation);
  }
  // The strip shows the photo file as stored; an unreadable file keeps an
  // empty cell (cached too, so it is not read again at every paint).
  m_cache.insert(key, thumb);
  return thumb;
}

// Files are read again at the next paint, including those that were unreadable before.
void CPhotoListWnd::Reset()
{
  m_cache.clear();
  update();
}

void CPhotoListWnd::DropThumbnail(CPhoto* photo)
{
  RemoveThumbnail(photo);
}

// True when a thumbnail was cached for the photo's path; a null photo gives false. Nothing is
// repainted here, so the caller has to refresh the strip.
bool CPhotoListWnd::RemoveThumbnail(CPhoto* photo)
{
  return photo && m_cache.remove(uiQStr(photo->GetOrgPath())) > 0;
}

// Paints the current photo in the middle, framed, with earlier photos to the left and later ones
// to the right. Without a current photo the strip stays blank.
void CPhotoListWnd::paintEvent(QPaintEvent*)
{
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  // The links are in time order once the list was read from its head.
  photoUiLib().GetFirstPhoto();
  CPhoto* current = photoUiLib().GetCurPhoto();
  if (!current)
    return;
  // Thumbnails that are not cached yet are read from their files during this paint, which can take
  // a while.
  CWaitCursor wait;
  const int b = CellWidth(), h = height();
  const QRect cell((width() - b) / 2, 0, b, h);
  // Returns the rectangle the picture took up, or a null one when there is no thumbnail; the frame
  // around the current photo is drawn from that result.
  auto draw = [&](CPhoto* photo, const QRect& area) {
    const QImage thumb = GetThumbnail(photo);
    if (thumb.isNull())
      return QRect();
    QRect r(QPoint(0, 0), thumb.size());
    // The area gives just the centre; the thumbnail keeps the size GetThumbnail made it.
    r.moveCenter(area.center());
    painter.drawImage(r, thumb);
    return r;
  };
  const QRect shown = draw(current, cell.adjusted(8, 8, -8, -8));
  if (!shown.isNull()) {
    QPen pen(QColor(0, 158, 255, 255));
    pen.setWidth(2);
    painter.setPen(pen);
    painter.drawRect(shown.adjusted(-1, -1, 1, 1));
  }
  const int n = CellsPerSide();
  CPhoto* prev = current->m_pPrev;
  CPhoto* next = current->m_pNext;
  // Walks outwards on both sides at once. A side that runs out of photos stays at null and draws
  // nothing more, while the other goes on.
  for (int i = 1; i <= n; ++i) {
    if (prev) {
      draw(prev, cell.translated(-i * b, 0).adjusted(2, 2, -2, -2));
      prev = prev->m_pPrev;
    }
    if (next) {
      draw(next, cell.translated(i * b, 0).adjusted(2, 2, -2, -2));
      next = next->m_pNext;
    }
  }
}

void CPhotoListWnd::mousePressEvent(QMouseEvent* event)
{
  if (event->button() != Qt::LeftButton)
    return;
  // Has to come before the current photo changes: SaveComment writes the text to whichever photo
  // is current in the library.
  m_owner->SaveComment();
  const int k = StepsForClick(static_cast<int>(event->position().x()));
  // The same ordering call as in paintEvent, so that the steps counted below land on the photo
  // painted in the clicked cell.
  photoUiLib().GetFirstPhoto();
  CPhoto* photo = photoUiLib().GetCurPhoto();
  if (k == 0 || !photo)
    return;
  // Ends early with null when the click was on an empty cell beyond the first or last photo; the
  // click then changes nothing.
  for (int i = 0; i < std::abs(k) && photo; ++i)
    photo = k > 0 ? photo->m_pNext : photo->m_pPrev;
  if (!photo)
    return;
  m_owner->ShowPhoto(photo, false);
  // Sent under the pane's own id, so it does not come back to the pane, which has just shown the
  // photo itself.
  CEventTrigger::g_EventTrigger().Fire<PhotoSelect>(m_owner->GetListenerId(), evPhotoSelect_S{photo});
}

// ---- what both panes share ----------------------------------------------------

void CPhotoPane::SetTabContainer(QTabWidget* tabs)
{
  // Coming to the front is handed the same handler as taking the focus, so both catch up on
  // postponed work in the same way.
  m_deferred.SetTabContainer(tabs, [this] { OnSetFocus(); });
}

void CPhotoPane::ShowPhoto(CPhoto* photo, bool force)
{
  CWaitCursor wait;
  // Set even when the pane is hidden, so that the other pane and the commands work on the same
  // photo at once.
  photoUiLib().SetCurPhoto(photo);
  // When the pane cannot draw now, nothing of the photo is kept here; OnSetFocus later asks the
  // library for the one that is current by then.
  if (!m_deferred.ShowNow(force))
    return;
  m_viewer->Redraw();
  i_ShowDetails(photo);
  i_UpdateButtons();
  m_deferred.Shown();
}

// Catches up on what was put off while the pane was hidden. The refresh goes first because
// i_Refresh ends in ShowPhoto itself, and the pending state is looked at after that. If several
// photos were chosen in the meantime, just the last is drawn.
void CPhotoPane::OnSetFocus()
{
  m_deferred.Flush();
  if (m_deferred.IsShowPending())
    ShowPhoto(photoUiLib().GetCurPhoto(), true);
}

void CPhotoPane::focusInEvent(QFocusEvent* event)
{
  QWidget::focusInEvent(event);
  OnSetFocus();
}

// ---- CPhotoMgrDlg --------------------------------------------------------------------

CPhotoMgrDlg::CPhotoMgrDlg(QWidget* parent) : CPhotoPane(parent)
{
  uiSetDlgId(this, IDD_PHOTO_MGR);
  // Lets the pane take the focus by click or Tab, which is what brings it to focusInEvent.
  setFocusPolicy(Qt::StrongFocus);
  m_strip = new CPhotoListWnd(this);
  m_viewer = new CImgViewer(this);
  uiSetCtlId(m_viewer, IDC_PHOTO_VIEWER);
  m_prev = uiMakeIconButton<QPushButton>(this, IDC_PHOTO_PREV, QStyle::SP_ArrowLeft);
  m_next = uiMakeIconButton<QPushButton>(this, IDC_PHOTO_NEXT, QStyle::SP_ArrowRight);
  m_rotateLeft = uiMakeCtl<QPushButton>(this, IDC_PHOTO_ROTATE_LEFT);
  m_rotateLeft->setIcon(PhotoRotateIcon(false));
  m_rotateRight = uiMakeCtl<QPushButton>(this, IDC_PHOTO_ROTATE_RIGHT);
  m_rotateRight->setIcon(PhotoRotateIcon(true));
  m_remove = uiMakeIconButton<QPushButton>(this, IDC_PHOTO_REMOVE, QStyle::SP_TrashIcon);
  // A long name ends in "..." and a long date wraps, rather than widening
  // the right-hand pane over the map.
  m_name = uiMakeCtl<PhotoPaneLineLabel>(this, IDC_PHOTO_NAME);
  m_time = uiMakeCtl<QLabel>(this, IDC_PHOTO_TIME);
  m_time->setWordWrap(true);
  m_time->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  m_commentLabel = uiMakeCtl<QLabel>(this, IDC_PHOTO_COMMENT_LABEL);
  m_comment = uiMakeCtl<QPlainTextEdit>(this, IDC_PHOTO_COMMENT);
  m_comment->setFixedHeight(60);
  // The pane needs to see the text box lose the focus, which QPlainTextEdit does not report with a
  // signal; see eventFilter.
  m_comment->installEventFilter(this);
  m_timer = new QTimer(this);
  m_timer->setObjectName(QStringLiteral("timer_%1").arg(IDT_PHOTO_COMMENT));
  m_timer->setSingleShot(true);
  m_timer->setInterval(kCommentDelayMs);

  // Anchors: the strip and viewer grow, the bottom rows follow the bottom edge.
  auto* top = new QVBoxLayout(this);
  top->addWidget(m_strip);
  top->addWidget(m_viewer, 1);
  auto* row = new QHBoxLayout();
  row->addWidget(m_prev);
  row->addWidget(m_next);
  auto* labels = new QVBoxLayout();
  labels->addWidget(m_name);
  labels->addWidget(m_time);
  row->addLayout(labels, 1);
  row->addWidget(m_rotateLeft);
  row->addWidget(m_rotateRight);
  row->addWidget(m_remove);
  top->addLayout(row);
  top->addWidget(m_commentLabel);
  top->addWidget(m_comment);

  connect(m_prev, &QPushButton::clicked, this, [this] { i_Step(false); });
  connect(m_next, &QPushButton::clicked, this, [this] { i_Step(true); });
  connect(m_rotateLeft, &QPushButton::clicked, this, [this] { i_Rotate(kPhotoRotateCCW); });
  connect(m_rotateRight, &QPushButton::clicked, this, [this] { i_Rotate(kPhotoRotateCW); });
  connect(m_remove, &QPushButton::clicked, this, [] { photoUiRequestRemove(); });
  // Starting a running timer restarts it, so the save comes after a pause and not after each key.
  connect(m_comment, &QPlainTextEdit::textChanged, this, [this] { m_timer->start(); });
  connect(m_timer, &QTimer::timeout, this, [this] {
    m_timer->stop();
    SaveComment();
  });

  // Subscribed once the controls exist, because the handlers use them.
  m_events.Subscribe(this, &CPhotoMgrDlg::i_OnEvent);
  ResetLocalizedResources();
  i_UpdateButtons();
}

void CPhotoMgrDlg::i_OnEvent(int32_t eventId, void* data)
{
  switch (eventId) {
    case ProjectChange:
      WriteDebugLog(u">>CEventTrigger::ProjectChange => CPhotoMgrDlg\n");
      // Texts and thumbnails of the former project go at once, even in a hidden pane; the refresh
      // that follows may be put off.
      Reset();
      UpdateContents(false);
      break;
    case PhotoChange:
    case DBModified:
    case DisplayTimeChange:
      UpdateContents(false);
      break;
    case PhotoSelect:
      if (const auto* ev = EventData<PhotoSelect>(data))
        ShowPhoto(ev->photo, false);
      break;
    case POISelect: {
      // The viewer alone shows its current photo again for its own placemark.
      CPhoto* photo;
      // A false answer shows the current photo again. A POI without a photo gives true with null,
      // and the pane stays as it is.
      if (!OtherPlacemarkPhoto(data, photo))
        ShowPhoto(photoUiLib().GetCurPhoto(), false);
      else if (photo)
        ShowPhoto(photo, false);
      break;
    }
    default:
      break;
  }
}

void CPhotoMgrDlg::i_ShowDetails(CPhoto* photo)
{
  m_strip->update();
  if (photo) {
    m_name->setText(uiQStr(photo->GetFileName()));
    kyWStr_C time;
    time.Format(u"%s %s", photo->GetDateText().GetBuffer(), photo->GetLocalTimeText().GetBuffer());
    // The notice takes the place of date and time for a photo whose file is missing.
    m_time->setText(photo->IsMissing() ? uiLoadString(IDS_PHOTO_FILE_MISSING) : uiQStr(time));
    const QString comment = uiQStr(photo->GetComment());
    // An equal text is left alone so the caret stays where it is.
    if (m_comment->toPlainText() != comment) {
      // Without the block, loading a photo's comment would look like typing and start the save
      // timer.
      const QSignalBlocker block(m_comment);
      m_comment->setPlainText(comment);
    }
  }
}

// Falls back to the first photo when none is current; with an empty library both are null and
// ShowPhoto gets null.
void CPhotoMgrDlg::i_Refresh()
{
  CPhotoManager& lib = photoUiLib();
  ShowPhoto(lib.GetCurPhoto() ? lib.GetCurPhoto() : lib.GetFirstPhoto(), false);
}

// Clears what the pane displays and the strip's cache; the library and its current photo are left
// alone.
void CPhotoMgrDlg::Reset()
{
  m_name->clear();
  m_time->clear();
  {
    const QSignalBlocker block(m_comment);
    m_comment->clear();
  }
  m_viewer->Redraw();
  m_strip->Reset();
  i_UpdateButtons();
}

void CPhotoMgrDlg::ResetLocalizedResources()
{
  m_commentLabel->setText(uiLoadString(IDS_COMMENTS));
  m_prev->setToolTip(uiLoadString(IDS_PREVIOUS_PHOTO));
  m_next->setToolTip(uiLoadString(IDS_NEXT_PHOTO));
  m_rotateLeft->setToolTip(uiLoadString(IDS_ROTATE_LEFT));
  m_rotateRight->setToolTip(uiLoadString(IDS_ROTATE_RIGHT));
  m_remove->setToolTip(uiLoadString(IDS_REMOVE_PHOTO_TIP));
}

// The previous and next buttons depend on the links, so the list is put in order first.
void CPhotoMgrDlg::i_UpdateButtons()
{
  photoUiLib().GetFirstPhoto();
  CPhoto* photo = photoUiLib().GetCurPhoto();
  m_prev->setEnabled(photo && photo->m_pPrev);
  m_next->setEnabled(photo && photo->m_pNext);
  // A missing photo has no picture to turn.
  m_rotateLeft->setEnabled(photo && !photo->IsMissing());
  m_rotateRight->setEnabled(photo && !photo->IsMissing());
  m_remove->setEnabled(photo != nullptr);
}

// Counts on i_UpdateButtons having disabled the button where there is no neighbour: at the end of
// the list the link is null, and null would be shown and sent on.
void CPhotoMgrDlg::i_Step(bool next)
{
  photoUiLib().GetFirstPhoto();
  CPhoto* photo = photoUiLib().GetCurPhoto();
  if (!photo)
    return;
  CPhoto* to = next ? photo->m_pNext : photo->m_pPrev;
  ShowPhoto(to, false);
  m_events.Fire<PhotoSelect>(evPhotoSelect_S{to});
}

void CPhotoMgrDlg::i_Rotate(int code)
{
  CWaitCursor wait;
  CPhoto* photo = photoUiLib().GetCurPhoto();
  if (!photo || photo->IsMissing())
    return;
  photoUiLib().RotatePhoto(photo, code);
  // The cache goes by path, so without this the strip would go on showing the picture as it was
  // before the turn.
  m_strip->DropThumbnail(photo);
  // The pane refreshes itself, as its own event below is meant for the other listeners.
  UpdateContents(false);
  m_events.Fire<PhotoChange>(2);
}

// Called from the timer and from a click on the strip. An unchanged text returns early, so calling
// it once too often neither marks the project as modified nor sends an event.
void CPhotoMgrDlg::SaveComment()
{
  CPhoto* photo = photoUiLib().GetCurPhoto();
  if (!photo)
    return;
  const kyWStr_C text = uiKyStr(m_comment->toPlainText());
  if (text == photo->GetComment())
    return;
  photo->SetComment(text.GetBuffer());
  if (CProjectMgr* mgr = photoPrjMgr())
    mgr->SetModified(true);
  qelPOI_C* placemark = photo->GetPlacemark();
  // For a photo without a placemark the event carries an empty key. It is sent after the comment
  // is stored, so listeners read the new text.
  evDBModified_S ev{DBModRecord, placemark ? placemark->GetKey() : qelObjKey_S(), 0};
  m_events.Fire<DBModified>(ev);
}

// Leaving the text box starts the same delay as typing. The event is then passed on, so the box
// still handles its loss of focus.
bool CPhotoMgrDlg::eventFilter(QObject* watched, QEvent* event)
{
  if (watched == m_comment && event->type() == QEvent::FocusOut)
    m_timer->start();
  return QWidget::eventFilter(watched, event);
}


// ---- CPhotoListDlg -----------------------------------------------------------------

CPhotoListDlg::CPhotoListDlg(QWidget* parent) : CPhotoPane(parent)
{
  uiSetDlgId(this, IDD_PHOTO_LIST_DLG);
  setFocusPolicy(Qt::StrongFocus);
  m_grid = new CPhotoGridListWnd(this);
  uiSetCtlId(m_grid, IDC_PHOTOLIST_GRID);
  m_viewer = new CImgViewer(this);
  uiSetCtlId(m_viewer, IDC_PHOTOLIST_VIEWER);
  m_props = new CPhotoPropGridWnd(this);
  uiSetCtlId(m_props, IDC_PHOTOLIST_PROPS);
  m_remove = uiMakeIconButton<QPushButton>(this, IDC_PHOTOLIST_REMOVE, QStyle::SP_TrashIcon);

  auto* top = new QVBoxLayout(this);
  top->addWidget(m_grid, 1);
  auto* bottom = new QHBoxLayout();
  bottom->addWidget(m_viewer, 1);
  auto* right = new QVBoxLayout();
  right->addWidget(m_remove, 0, Qt::AlignRight);
  right->addWidget(m_props);
  bottom->addLayout(right);
  top->addLayout(bottom, 1);

  connect(m_remove, &QPushButton::clicked, this, [this] { OnRemove(); });
  // Needs the grid to have its model by now: setting a model gives a QTableView a new selection
  // model, and this connection would stay with the old one.
  connect(m_grid->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { i_UpdateButtons(); });

  m_events.Subscribe(this, &CPhotoListDlg::i_OnEvent);
  // Filled directly and not through UpdateContents, so the first filling does not wait until the
  // pane is in front.
  m_grid->UpdateContents();
  m_props->ShowPhoto(photoUiLib().GetCurPhoto());
  ResetLocalizedResources();
  i_UpdateButtons();
}

void CPhotoListDlg::i_OnEvent(int32_t eventId, void* data)
{
  switch (eventId) {
    case ProjectChange:
    case PhotoChange:
    case DBModified:
    case UnitChange:
    case DisplayTimeChange:
      WriteDebugLog(
          u">>CEventTrigger::ProjectChange/PhotoChange/DBModified/UnitChange/DisplayTimeChange => CPhotoListDlg\n");
      UpdateContents(false);
      break;
    case PhotoSelect:
      if (const auto* ev = EventData<PhotoSelect>(data))
        ShowPhoto(ev->photo, false);
      break;
    case POISelect: {
      CPhoto* photo;
      // Unlike the viewer pane, this one does nothing for the current photo's own placemark.
      if (OtherPlacemarkPhoto(data, photo) && photo)
        ShowPhoto(photo, false);
      break;
    }
    default:
      break;
  }
}

void CPhotoListDlg::i_ShowDetails(CPhoto* photo)
{
  if (photo) {
    m_grid->SelectPhoto(photo);
    m_props->ShowPhoto(photo);
  } else {
    m_props->Clear();
  }
}

void CPhotoListDlg::i_Refresh()
{
  // The rows are rebuilt first because ShowPhoto then selects the photo's row among them.
  m_grid->UpdateContents();
  CPhotoManager& lib = photoUiLib();
  ShowPhoto(lib.GetCurPhoto() ? lib.GetCurPhoto() : lib.GetFirstPhoto(), false);
  // ShowPhoto updates the button just when it draws at once, so this covers the case where it was
  // put off.
  i_UpdateButtons();
}

void CPhotoListDlg::Reset()
{
  m_grid->Clear(true);
  m_viewer->Redraw();
}

void CPhotoListDlg::ResetLocalizedResources()
{
  m_grid->ResetLocalizedResources();
  m_props->ResetLocalizedResources();
  m_remove->setToolTip(uiLoadString(IDS_REMOVE_SELECTED_ITEMS));
}

// Follows the rows selected in the grid, not the library's current photo as the viewer pane does.
void CPhotoListDlg::i_UpdateButtons()
{
  std::vector<CPhoto*> selected;
  m_remove->setEnabled(m_grid->GetSelectedPhotos(selected) > 0);
}

// A single photo goes through the main window's remove command. Several are confirmed here with
// one question and removed directly, followed by one refresh and one pair of events for the whole
// lot.
void CPhotoListDlg::OnRemove()
{
  std::vector<CPhoto*> selected;
  const int count = m_grid->GetSelectedPhotos(selected);
  if (count == 0)
    return;
  if (count == 1) {
    photoUiRequestRemove();
    return;
  }
  kyWStr_C ask;
  LoadResString(IDS_ASK_DELETE_SELECTION, ask);
  if (AppMessageBox(ask.GetBuffer(), MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  // The selection was copied into a vector beforehand, so changes to the grid cannot disturb this
  // loop.
  for (CPhoto* p : selected)
    photoUiLib().RemovePhoto(p);
  UpdateContents(false);
  // The empty key stands for no particular record, since the removed photos may have belonged to
  // several placemarks.
  evDBModified_S ev{DBModRecord, qelObjKey_S(), 0};
  m_events.Fire<DBModified>(ev);
  m_events.Fire<PhotoChange>(1);
  SetDocumentModified();
}

