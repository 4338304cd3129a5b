/*
 * Shows photos as tiles with tick boxes and reports which are ticked. Row i of the list widget
 * belongs to m_rowPhotos[i], so the two must be filled and cleared together. Changes by the user
 * arrive through Qt signals at OnItemChangedPhotoList, which ticks highlighted tiles and renews
 * the count. Changes made by the code itself set m_bInChange, so that the signals they cause are
 * ignored.
 */
#include "photoTickList.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "CPhoto.h"
#include "CPhotoManager.h"
#include "appUi.h"
#include "sharingUiResource.h"
#include "sharingUiUtil.h"
#include "uiCtl.h"
#include "uiStrings.h"
#include "uiUtil.h"
#include "uploadThumb.h"

QListWidget* uiMakeTileList(QWidget* parent, int id)
{
  auto* list = uiMakeCtl<QListWidget>(parent, id);
  list->setViewMode(QListView::IconMode);
  list->setResizeMode(QListView::Adjust);
  list->setMovement(QListView::Static);
  list->setIconSize(QSize(kThumbTileW, kThumbTileH));
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list->setUniformItemSizes(true);
  return list;
}

QListWidgetItem* uiAddPhotoTile(QListWidget* list, CPhoto* photo)
{
  // Giving the list to the constructor appends the item and makes the list its owner, so a later
  // clear() deletes it.
  return new QListWidgetItem(QIcon(QPixmap::fromImage(MakeThumbTile(photo))), uiQStr(photo->GetFileName()), list);
}

QString uiSelCountText(int selected, int total)
{
  return uiSubst(uiLoadString(IDS_SELECTED_COUNT), {QString::number(selected), QString::number(total)});
}

CPhotoTickList::CPhotoTickList(QWidget* parent) : QWidget(parent)
{
  m_listPhotos = uiMakeTileList(this, IDC_UPLOAD_PHOTO_LIST);
  m_lblCount = uiPageLabel(this, IDC_UPLOAD_SEL_COUNT, true);
  m_lblCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  m_btnSelectAll = uiPageButton(this, IDC_UPLOAD_SELECT_ALL);
  m_btnClearSel = uiPageButton(this, IDC_UPLOAD_CLEAR_SEL);
  m_btnSelectAll->setText(uiLoadString(IDS_SELECT_ALL));
  m_btnClearSel->setText(uiLoadString(IDS_CLEAR_SELECTION));

  m_buttonRow = new QHBoxLayout;
  m_buttonRow->addWidget(m_btnSelectAll);
  m_buttonRow->addWidget(m_btnClearSel);
  m_buttonRow->addStretch(1);
  m_buttonRow->addWidget(m_lblCount);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_listPhotos, 1);
  layout->addLayout(m_buttonRow);

  // Both a changed tick and a changed highlight lead to the same handler, because either one can
  // leave a highlighted tile unticked.
  connect(m_listPhotos, &QListWidget::itemChanged, this, [this] { OnItemChangedPhotoList(); });
  connect(m_listPhotos, &QListWidget::itemSelectionChanged, this, [this] { OnItemChangedPhotoList(); });
  connect(m_btnSelectAll, &QPushButton::clicked, this, [this] { OnSelectAll(); });
  connect(m_btnClearSel, &QPushButton::clicked, this, [this] { OnClearSelection(); });
}

// The row starts with four items: two buttons, the stretch and the count. Count minus 2 is then
// index 2, the place of the stretch; with a fifth item it is 3, so added controls keep their
// order.
void CPhotoTickList::AddToButtonRow(QWidget* control)
{
  // Before the stretch that keeps the count at the right.
  m_buttonRow->insertWidget(m_buttonRow->count() - 2, control);
}

void CPhotoTickList::FillPhotoList(CPhotoManager& photos, bool placedOnly)
{
  CWaitCursor wait;
  // Ticking a new tile emits itemChanged before its photo is in m_rowPhotos. Without the flag the
  // handler would count the ticks at that moment and index past the end of the vector.
  m_bInChange = true;
  m_listPhotos->setUpdatesEnabled(false);
  m_listPhotos->clear();
  m_rowPhotos.clear();
  if (photos.GetPhotoCount() > 0)
    for (CPhoto* photo = photos.GetFirstPhoto(); photo; photo = photo->m_pNext) {
      // A missing photo has no file to send.
      if ((placedOnly && !photo->GetPlacemark()) || photo->IsMissing())
        continue;
      QListWidgetItem* row = uiAddPhotoTile(m_listPhotos, photo);
      row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
      row->setCheckState(Qt::Checked);
      // Skipped photos take no row: with A, a missing B and C, row 1 and m_rowPhotos[1] both stand
      // for C.
      m_rowPhotos.push_back(photo);
    }
  m_listPhotos->setUpdatesEnabled(true);
  // The label still shows the old count here, as the signals were ignored; the caller has to
  // follow with UpdateSelCount.
  m_bInChange = false;
}

void CPhotoTickList::UpdateSelCount()
{
  m_lblCount->setText(uiSelCountText(static_cast<int>(GetTickedPhotos().size()), m_listPhotos->count()));
}

std::vector<CPhoto*> CPhotoTickList::GetTickedPhotos() const
{
  std::vector<CPhoto*> ticked;
  for (int i = 0; i < m_listPhotos->count(); ++i)
    if (m_listPhotos->item(i)->checkState() == Qt::Checked)
      ticked.push_back(m_rowPhotos[i]);
  return ticked;
}

void CPhotoTickList::OnItemChangedPhotoList()
{
  if (m_bInChange)
    return;
  // Each setCheckState below emits itemChanged and so enters this method again. The flag makes
  // those inner calls return at once, and the count is renewed a single time after the loop.
  m_bInChange = true;
  for (QListWidgetItem* row : m_listPhotos->selectedItems())
    if (row->checkState() != Qt::Checked)
      row->setCheckState(Qt::Checked);
  m_bInChange = false;
  UpdateSelCount();
}

void CPhotoTickList::i_SetAll(Qt::CheckState state)
{
  // The flag spares a recount for every row and keeps highlighted tiles from being ticked again
  // midway. The caller must bring the count up to date afterwards.
  m_bInChange = true;
  for (int i = 0; i < m_listPhotos->count(); ++i)
    m_listPhotos->item(i)->setCheckState(state);
  m_bInChange = false;
}

void CPhotoTickList::OnSelectAll()
{
  i_SetAll(Qt::Checked);
  UpdateSelCount();
}

void CPhotoTickList::OnClearSelection()
{
  // The flag is false again once i_SetAll returns, so the handler does its full work, including
  // the count. With five tiles and two highlighted, the result is 2 of 5.
  i_SetAll(Qt::Unchecked);
  // The highlighted tiles are ticked again.
  OnItemChangedPhotoList();
}
