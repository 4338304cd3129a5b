/*
 * Shows the library's media as a grid, a player and a four-row property table, and keeps the three
 * on one current item. That item is held by the photo library, not by the dialog: a MediaSelect or
 * POISelect event leads to CMediaListDlg::ShowMedia, which records it there and then updates the
 * panes, or leaves them for later when m_deferred says so. Changes of project, media, units or
 * time display go through Refresh, and OnSetFocus catches up on what was put off. Rows carry bare
 * item addresses, so the grid has to be refilled after items are removed.
 */
#include "CMediaListDlg.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include "CEventTrigger.h"
#include "CMedia.h"
#include "CMediaPlayer.h"
#include "CPhotoGrids.h"
#include "CPhotoManager.h"
#include "CProjectMgr.h"
#include "appUi.h"
#include "debugLog.h"
#include "optStore.h"
#include "photoCmdObj.h"
#include "photoProject.h"
#include "photoUiResource.h"
#include "prjServices.h"
#include "qelRecords.h"
#include "resStrings.h"
#include "uiCtl.h"
#include "uiStrings.h"
#include "uiUtil.h"

namespace {

// The order is that of the cells Fill appends, and the count is repeated as a plain 5 in Fill and
// SetHeaderTexts; a new column has to change all of them.
const photoGridColumn_S kMediaColumns[5] = {
    {IDS_NAME, 100}, {IDS_DATE, 130}, {IDS_PLACE_MARK, 100}, {IDS_LATITUDE, 100}, {IDS_LONGITUDE, 100}};
// Rows 0 and 1 are written by ShowMedia, rows 2 and 3 by SetMediaInfo, each by its fixed index, so
// reordering these titles means changing both methods.
const unsigned kMediaPropRows[4] = {IDS_NAME, IDS_DATE_TIME, IDS_VIDEO_SIZE, IDS_MEDIA_DURATION};

// The path of the item last put into a property grid. It belongs to the process and not to one
// grid, so it outlives the grid; ResetLastPath forgets it, and the next item is then filled in
// even if it is the same one.
kyWStr_C g_lastPropPath;

QString MediaDateText(const CMedia* m)
{
  kyWStr_C text;
  text.Format(u"%s %s", m->GetDateText().GetBuffer(), m->GetLocalTimeText().GetBuffer());
  return uiQStr(text);
}

// The path in the project's file record goes before the item's own; the property grid uses the
// result to tell whether it already shows the item.
kyWStr_C RecordPath(CMedia* m)
{
  if (qelMedia_C* rec = m->GetFileRecord())
    return kyWStr_C(rec->GetPath());
  return m->GetPath();
}

}  // namespace

// ---- CMediaGridListWnd ----------------------------------------------------------

CMediaGridListWnd::CMediaGridListWnd(QWidget* parent) : CFocusAnnouncingGrid(parent), m_model(new QStandardItemModel(this))
{
  uiSetCtlId(this, IDC_MEDIA_GRID);
  setModel(m_model);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  verticalHeader()->hide();
  // The grid only announces; it hears nothing.
  m_events.Subscribe(nullptr);
}

void CMediaGridListWnd::ClearGrid()
{
  m_model->clear();
}

void CMediaGridListWnd::SetHeaderTexts()
{
  // After ClearGrid the model has no columns, so there are no headers to name; Fill sets the
  // column count before it calls this.
  if (m_model->columnCount() == 0)
    return;
  for (int c = 0; c < 5; ++c)
    m_model->setHeaderData(c, Qt::Horizontal, uiLoadString(kMediaColumns[c].title));
  viewport()->update();
}

void CMediaGridListWnd::Fill()
{
  CWaitCursor wait;
  // Clearing the model drops its columns and headers along with the rows, which is why the count,
  // titles and widths are all set again below.
  if (m_model->rowCount() || m_model->columnCount())
    ClearGrid();
  m_model->setColumnCount(5);
  SetHeaderTexts();
  for (int c = 0; c < 5; ++c)
    setColumnWidth(c, kMediaColumns[c].width);
  CPhotoManager& lib = photoUiLib();
  const int unit = optGetLatLongUnit();
  const int count = lib.GetMediaCount();
  int row = 0;
  for (CMedia* m = lib.GetFirstMedia(); m && row < count; m = m->m_pNext, ++row) {
    QList<QStandardItem*> cells;
    auto* name = new QStandardItem(uiQStr(m->GetFileName()));
    // The item's address is kept as a number in column 0 and owns nothing. SelectMedia,
    // GetSelectedMedia and GetFocusedMedia read it back from there, so it must stay on the first
    // cell.
    name->setData(QVariant::fromValue(reinterpret_cast<quintptr>(m)), kPhotoGridRowData);
    cells << name << new QStandardItem(MediaDateText(m));
    if (const qelPOI_C* poi = m->GetPlacemark()) {
      const kyGeoPoint_S c = poi->GetCoord();
      cells << new QStandardItem(uiQStr(poi->GetName()))
            << new QStandardItem(uiQStr(photoCoordText(c.lat, 2, unit, true)))
            << new QStandardItem(uiQStr(photoCoordText(c.lon, 1, unit, true)));
    } else {
      // An item without a placemark still gets its three cells, empty, so that the row has all
      // five columns.
      cells << new QStandardItem() << new QStandardItem() << new QStandardItem();
    }
    m_model->appendRow(cells);
  }
  viewport()->update();
}

// Makes the item's row the current one and drops any other selection. When no row holds the item,
// the selection stays as it was.
void CMediaGridListWnd::SelectMedia(CMedia* media)
{
  for (int r = 0; r < m_model->rowCount(); ++r) {
    const QStandardItem* item = m_model->item(r, 0);
    if (item && reinterpret_cast<CMedia*>(item->data(kPhotoGridRowData).value<quintptr>()) == media)
      selectionModel()->setCurrentIndex(m_model->index(r, 0),
                                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
}

// Collects in row order, not in the order of clicking: with rows 3 and 1 selected, the list holds
// row 1's item, then row 3's, and the result is 2.
int CMediaGridListWnd::GetSelectedMedia(std::vector<CMedia*>& list) const
{
  list.clear();
  for (int r = 0; r < m_model->rowCount(); ++r)
    if (selectionModel()->isRowSelected(r, QModelIndex()))
      list.push_back(reinterpret_cast<CMedia*>(m_model->item(r, 0)->data(kPhotoGridRowData).value<quintptr>()));
  return static_cast<int>(list.size());
}

// Goes by the current row, which need not be a selected one; null when there is no current row.
CMedia* CMediaGridListWnd::GetFocusedMedia() const
{
  const QModelIndex current = selectionModel()->currentIndex();
  if (!current.isValid())
    return nullptr;
  const QStandardItem* item = m_model->item(current.row(), 0);
  return item ? reinterpret_cast<CMedia*>(item->data(kPhotoGridRowData).value<quintptr>()) : nullptr;
}

void CMediaGridListWnd::i_AnnounceFocused()
{
  if (CMedia* media = GetFocusedMedia())
    m_events.Fire<MediaSelect>(evMediaSelect_S{media});
}

// ---- CMediaPropGridWnd ---------------------------------------------------------

CMediaPropGridWnd::CMediaPropGridWnd(QWidget* parent) : QTableView(parent), m_model(new QStandardItemModel(this))
{
  uiSetCtlId(this, IDC_MEDIA_PROPS);
  setModel(m_model);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  horizontalHeader()->hide();
  horizontalHeader()->setStretchLastSection(true);
  Reset(false);
}

void CMediaPropGridWnd::ResetLastPath()
{
  g_lastPropPath = kyWStr_C();
}

// Every row gets a fresh empty item, because ShowMedia and SetMediaInfo write through item()
// without a null check.
void CMediaPropGridWnd::Reset(bool redraw)
{
  m_model->clear();
  m_model->setColumnCount(1);
  m_model->setRowCount(4);
  for (int r = 0; r < 4; ++r) {
    m_model->setHeaderData(r, Qt::Vertical, uiLoadString(kMediaPropRows[r]));
    m_model->setItem(r, 0, new QStandardItem());
  }
  if (redraw)
    viewport()->update();
}

void CMediaPropGridWnd::ShowMedia(CMedia* media)
{
  if (media) {
    const kyWStr_C path = RecordPath(media);
    // The same item keeps its size and duration.
    if (path == g_lastPropPath)
      return;
    g_lastPropPath = path;
  } else {
    // The empty grid shows no item: the next one is shown, the last one too.
    g_lastPropPath = kyWStr_C();
  }
  {
    CWaitCursor wait;
    // This also blanks the size and duration of the item before; they stay empty until
    // SetMediaInfo brings the new ones.
    Reset(false);
  }
  if (media) {
    m_model->item(0, 0)->setText(uiQStr(media->GetFileName()));
    m_model->item(1, 0)->setText(MediaDateText(media));
  }
  viewport()->update();
}

void CMediaPropGridWnd::SetMediaInfo(const kyWChar* size, const kyWChar* duration)
{
  m_model->item(2, 0)->setText(uiQStr(size));
  m_model->item(3, 0)->setText(uiQStr(duration));
  viewport()->update();
}

// ---- CMediaListDlg -------------------------------------------------------------

CMediaListDlg::CMediaListDlg(QWidget* parent) : QWidget(parent)
{
  uiSetDlgId(this, IDD_MEDIA_LIST_DLG);
  setFocusPolicy(Qt::StrongFocus);
  m_grid = new CMediaGridListWnd(this);
  m_player = new CMediaPlayerHtmlCtrl(this, this);
  m_props = new CMediaPropGridWnd(this);
  m_fullScreen = uiMakeCtl<QPushButton>(this, IDC_MEDIA_FULL_SCREEN);
  // Its sign is drawn in the button's text colour, which a skin sets when it
  // polishes the button: the style's own sign is dark on any face.
  m_fullScreen->setIcon(mediaFullScreenIcon(m_fullScreen));
  m_fullScreen->installEventFilter(this);
  m_remove = uiMakeCtl<QPushButton>(this, IDC_MEDIA_REMOVE);
  m_remove->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));

  auto* top = new QVBoxLayout(this);
  top->addWidget(m_grid, 1);
  auto* bottom = new QHBoxLayout();
  bottom->addWidget(m_player, 1);
  auto* right = new QVBoxLayout();
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  buttons->addWidget(m_fullScreen);
  buttons->addWidget(m_remove);
  right->addLayout(buttons);
  right->addWidget(m_props);
  bottom->addLayout(right);
  top->addLayout(bottom, 1);

  connect(m_fullScreen, &QPushButton::clicked, this, [this] { OnFullScreen(); });
  connect(m_remove, &QPushButton::clicked, this, [this] { OnRemove(); });

  m_events.Subscribe(this, &CMediaListDlg::i_OnEvent);
  m_grid->Fill();
  // The player is given no item here; it gets one when ShowMedia runs past its deferral check.
  m_props->ShowMedia(photoUiLib().GetCurMedia());
  ResetLocalizedResources();
  i_UpdateButtons();
}

CMediaListDlg::~CMediaListDlg()
{
  // The player is a child and outlives this part of the dialog.
  m_player->Detach();
}

bool CMediaListDlg::eventFilter(QObject* watched, QEvent* event)
{
  // The icon is drawn for the button's present colours, so it is made again when the palette or
  // style changes. The event itself is still passed on to the base class.
  if (watched == m_fullScreen && (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange))
    m_fullScreen->setIcon(mediaFullScreenIcon(m_fullScreen));
  return QWidget::eventFilter(watched, event);
}

void CMediaListDlg::SetTabContainer(QTabWidget* tabs)
{
  // The callback is the same catch-up that runs when the dialog gets the keyboard focus.
  m_deferred.SetTabContainer(tabs, [this] { OnSetFocus(); });
}

void CMediaListDlg::ResetLocalizedResources()
{
  m_grid->SetHeaderTexts();
  for (int r = 0; r < 4; ++r)
    m_props->Model()->setHeaderData(r, Qt::Vertical, uiLoadString(kMediaPropRows[r]));
  m_fullScreen->setToolTip(uiLoadString(IDS_FULL_SCREEN));
  m_remove->setToolTip(uiLoadString(IDS_REMOVE_SELECTED_ITEMS));
  m_player->ResetLocalizedResources();
}

void CMediaListDlg::i_OnEvent(int32_t eventId, void* data)
{
  switch (eventId) {
    // All four can change what the rows say, such as the date text or the unit of the coordinates,
    // so the list is refreshed and not just the current item.
    case ProjectChange:
    case MediaChange:
    case UnitChange:
    case DisplayTimeChange:
      WriteDebugLog(u">>CEventTrigger::ProjectChange/MediaChange/UnitChange/DisplayTimeChange => CMediaListDlg\n");
      Refresh(false);
      break;
    case MediaSelect:
      if (const auto* ev = EventData<MediaSelect>(data))
        ShowMedia(ev->media, false);
      break;
    case POISelect: {
      const auto* ev = EventData<POISelect>(data);
      auto* poi = ev ? qelResolveAs<qelPOI_C>(ev->poi, qelUT_POI) : nullptr;
      // A selected point that belongs to no media item leaves the current item alone.
      if (poi)
        if (CMedia* media = CMedia::FromObject(poi))
          ShowMedia(media, false);
      break;
    }
    default:
      break;
  }
}

void CMediaListDlg::Refresh(bool force)
{
  m_deferred.Update(force);
}

void CMediaListDlg::i_Refresh()
{
  // Refilling loses the selection, so the current item is shown again afterwards. Without one the
  // first item is taken, and an empty library passes null, which empties the player and the
  // properties.
  m_grid->Fill();
  CPhotoManager& lib = photoUiLib();
  ShowMedia(lib.GetCurMedia() ? lib.GetCurMedia() : lib.GetFirstMedia(), false);
}

void CMediaListDlg::ShowMedia(CMedia* media, bool force)
{
  CWaitCursor wait;
  // Recorded before the deferral check: if the panes are not updated now, OnSetFocus later reads
  // the item back from the library and shows it.
  photoUiLib().SetCurMedia(media);
  if (!m_deferred.ShowNow(force))
    return;
  if (media) {
    m_grid->SelectMedia(media);
    m_player->PlayMedia(media);
    m_props->ShowMedia(media);
  } else {
    m_player->ShowInitPage();
    m_props->ShowMedia(nullptr);
  }
  i_UpdateButtons();
  // Reached only when the panes were really updated; the early return above leaves the showing
  // unmarked.
  m_deferred.Shown();
}

void CMediaListDlg::UpdateMediaInfo(const kyWChar* size, const kyWChar* duration)
{
  m_props->SetMediaInfo(size, duration);
}

// Empties the panes only: the library's current item and the buttons' state stay as they were.
void CMediaListDlg::Clear()
{
  m_grid->ClearGrid();
  m_player->ShowInitPage();
  m_props->ShowMedia(nullptr);
}

void CMediaListDlg::OnSetFocus()
{
  // The flush comes first, so the check below sees whether a showing is still pending after it.
  // That showing is forced.
  m_deferred.Flush();
  if (m_deferred.IsShowPending())
    ShowMedia(photoUiLib().GetCurMedia(), true);
}

void CMediaListDlg::focusInEvent(QFocusEvent* event)
{
  QWidget::focusInEvent(event);
  OnSetFocus();
}

void CMediaListDlg::i_UpdateButtons()
{
  CMedia* media = photoUiLib().GetCurMedia();
  // Full screen is offered for a current item that is not a movie. Both buttons follow the current
  // item, while OnRemove works on the selected rows, so a click on an enabled remove button can
  // still find nothing to do.
  m_fullScreen->setEnabled(media && !media->IsMovie());
  m_remove->setEnabled(media != nullptr);
}

void CMediaListDlg::OnFullScreen()
{
  m_player->FullScreen();
}

void CMediaListDlg::OnRemove()
{
  std::vector<CMedia*> selected;
  if (m_grid->GetSelectedMedia(selected) == 0)
    return;
  kyWStr_C ask;
  LoadResString(IDS_ASK_DELETE_SELECTION, ask);
  if (AppMessageBox(ask.GetBuffer(), MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  // The items were gathered into a list of their own beforehand, so the removal does not walk the
  // grid, whose rows still hold the old addresses until the refresh.
  for (CMedia* m : selected)
    photoUiLib().RemoveMedia(m);
  Refresh(false);
  m_events.Fire<MediaChange>(1);
  // The project is marked as modified only after the removal was confirmed and carried out, and
  // only if a document is there.
  if (CProjectMgr* mgr = photoPrjMgr())
    if (prjDocument_I* doc = mgr->GetDocument())
      doc->SetModifiedFlag(true);
}
