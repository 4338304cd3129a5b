/*
 * Runs a searchable list of destinations with editable details for the one selected. A search text
 * or a clicked tag goes through GetFilteredDests to the manager, and the matches refill the grid.
 * Selecting a row copies that destination's texts into the info boxes. Typing there starts a timer
 * for that box, and OnTimer writes the text to the destination and announces the change. A pending
 * edit belongs to the destination it began on, so the boxes save what is pending before they show
 * other text.
 */
#include "CDestListDlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "CDestGridListWnd.h"
#include "CDestMgr.h"
#include "CDestinationProgDlg.h"
#include "CEditCategoryDlg.h"
#include "CSelectDestItemDlg.h"
#include "CTagSelectorDlg.h"
#include "appUi.h"
#include "destListActions.h"
#include "destMgrSource.h"
#include "destUiResource.h"
#include "qelRecords.h"
#include "uiAppUi.h"
#include "uiCtl.h"
#include "uiStrings.h"
#include "uiUtil.h"

namespace {

// Destinations are held here as keys and resolved anew at each use, so one removed in the meantime
// comes out as null instead of a stale pointer.
qelPOI_C* DestListPOI(const qelObjKey_S& key)
{
  return qelResolveAs<qelPOI_C>(key, qelUT_POI);
}

}  // namespace

CDestListDlg::CDestListDlg(QWidget* parent)
    : destListPane_C(parent, IDD_DEST_LIST, u">>CEventTrigger::ProjectChange => CDestListDlg\n", nullptr)
{
  m_search = uiMakeCtl<QLineEdit>(this, IDC_DESTLIST_SEARCH);
  QToolButton* clearSearch =
      uiMakeIconButton<QToolButton>(this, IDC_DESTLIST_CLEAR_SEARCH, QStyle::SP_LineEditClearButton, IDS_DESTLIST_CLEAR_SEARCH);
  auto* tagBox = new QGroupBox(uiLoadString(IDS_DESTLIST_TAG_FILTER), this);
  uiSetCtlId(tagBox, IDC_DESTLIST_TAG_GROUP);
  m_tags = uiMakeCtl<QListWidget>(tagBox, IDC_DESTLIST_TAG_LIST);
  m_tags->setViewMode(QListView::ListMode);
  m_tags->setFlow(QListView::LeftToRight);
  m_tags->setWrapping(true);
  m_tags->setSelectionMode(QAbstractItemView::SingleSelection);
  QToolButton* clearTag =
      uiMakeIconButton<QToolButton>(tagBox, IDC_DESTLIST_CLEAR_TAG, QStyle::SP_LineEditClearButton, IDS_DESTLIST_CLEAR_TAG);
  auto* tagRow = new QHBoxLayout(tagBox);
  tagRow->addWidget(m_tags, 1);
  tagRow->addWidget(clearTag, 0, Qt::AlignTop);
  QToolButton* import = uiMakeIconButton<QToolButton>(this, IDC_DEST_IMPORT, QStyle::SP_DialogOpenButton, IDS_DESTLIST_IMPORT);
  QToolButton* exportButton =
      uiMakeIconButton<QToolButton>(this, IDC_DEST_EXPORT, QStyle::SP_DialogSaveButton, IDS_DESTLIST_EXPORT);
  QToolButton* write = uiMakeIconButton<QToolButton>(this, IDC_DEST_WRITE_DEVICE, QStyle::SP_ArrowUp, IDS_DESTLIST_WRITE_DEVICE);
  QToolButton* read = uiMakeIconButton<QToolButton>(this, IDC_DEST_READ_DEVICE, QStyle::SP_ArrowDown, IDS_DESTLIST_READ_DEVICE);
  QToolButton* category =
      uiMakeIconButton<QToolButton>(this, IDC_DESTLIST_CATEGORY, QStyle::SP_FileDialogDetailedView, IDS_DESTLIST_EDIT_CATEGORY);
  QToolButton* properties =
      uiMakeIconButton<QToolButton>(this, IDC_DEST_PROPERTIES, QStyle::SP_FileDialogInfoView, IDS_DESTLIST_PROPERTIES);
  QToolButton* remove = uiMakeIconButton<QToolButton>(this, IDC_DEST_REMOVE, QStyle::SP_TrashIcon, IDS_DESTLIST_REMOVE);
  // The grid has to exist before the layout below adds m_grid.
  i_MakeGrid(true);
  m_info = new QGroupBox(uiLoadString(IDS_DESTLIST_ITEM_INFO), this);
  uiSetCtlId(m_info, IDC_DESTLIST_INFO_GROUP);
  m_brief = uiMakeCtl<QLineEdit>(m_info, IDC_DEST_BRIEF);
  m_description = uiMakeCtl<QPlainTextEdit>(m_info, IDC_DEST_DESCRIPTION);
  m_tagText = uiMakeCtl<QLineEdit>(m_info, IDC_DEST_TAGS);
  m_tagSelector = uiMakeCtl<QPushButton>(m_info, IDC_DESTLIST_TAG_SELECTOR, QStringLiteral("..."));
  m_tagSelector->setToolTip(uiLoadString(IDS_TAG_SELECTOR));
  auto* info = new QGridLayout(m_info);
  info->addWidget(uiMakeLabel(m_info, IDC_DEST_BRIEF_LABEL, IDS_DESTPROP_BRIEF), 0, 0, 1, 2);
  info->addWidget(m_brief, 1, 0, 1, 2);
  info->addWidget(uiMakeLabel(m_info, IDC_DEST_DESCRIPTION_LABEL, IDS_DESCRIPTION_LABEL), 2, 0, 1, 2);
  info->addWidget(m_description, 3, 0, 1, 2);
  info->addWidget(uiMakeLabel(m_info, IDC_DEST_TAGS_LABEL, IDS_DESTPROP_TAGS), 4, 0, 1, 2);
  info->addWidget(m_tagText, 5, 0);
  info->addWidget(m_tagSelector, 5, 1);

  auto* searchRow = new QHBoxLayout;
  searchRow->addWidget(uiMakeLabel(this, IDC_DESTLIST_SEARCH_LABEL, IDS_DESTLIST_SEARCH));
  searchRow->addWidget(m_search, 1);
  searchRow->addWidget(clearSearch);
  auto* tools = new QHBoxLayout;
  for (QToolButton* b : {import, exportButton, write, read, category})
    tools->addWidget(b);
  tools->addStretch();
  tools->addWidget(properties);
  tools->addWidget(remove);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(searchRow);
  layout->addWidget(tagBox);
  layout->addLayout(tools);
  layout->addWidget(m_grid, 1);
  layout->addWidget(m_info);

  // Timer i serves id kBriefTimer + i: 0 is the brief (20), 1 the description (21), 2 the tags
  // (22). The lambda takes i by value because the loop variable is gone when the timer fires.
  for (int i = 0; i < 3; ++i) {
    m_timers[i] = new QTimer(this);
    m_timers[i]->setSingleShot(true);
    m_timers[i]->setInterval(kEditDelayMs);
    connect(m_timers[i], &QTimer::timeout, this, [this, i] { OnTimer(kBriefTimer + i); });
  }
  // Only the user's edits start the timers: text put into the boxes by the
  // panel itself (showing another destination, emptying) is never written.
  connect(m_brief, &QLineEdit::textEdited, this, [this] { i_UserEdited(kBriefTimer); });
  connect(m_tagText, &QLineEdit::textEdited, this, [this] { i_UserEdited(kTagsTimer); });
  connect(m_description, &QPlainTextEdit::textChanged, this, [this] {
    if (!m_description->signalsBlocked())
      i_UserEdited(kDescriptionTimer);
  });
  connect(m_search, &QLineEdit::textChanged, this, [this] { OnSearchChange(); });
  connect(m_tags, &QListWidget::itemClicked, this, [this] { OnTagListClick(); });
  connect(clearSearch, &QToolButton::clicked, this, [this] { OnClearSearch(); });
  connect(clearTag, &QToolButton::clicked, this, [this] { OnClearTagFilter(); });
  connect(import, &QToolButton::clicked, this, [this] { OnImport(); });
  connect(exportButton, &QToolButton::clicked, this, [this] { OnExport(); });
  connect(write, &QToolButton::clicked, this, [this] { OnWriteToDevice(); });
  connect(read, &QToolButton::clicked, this, [this] { OnReadFromDevice(); });
  connect(category, &QToolButton::clicked, this, [this] { OnEditCategory(); });
  connect(properties, &QToolButton::clicked, this, [this] { OnProperties(); });
  connect(remove, &QToolButton::clicked, this, [this] { OnRemove(); });
  connect(m_tagSelector, &QPushButton::clicked, this, [this] { OnTagSelector(); });
  i_EnableWithRows({exportButton, write});
  i_EnableWithSelection({remove});
  i_EnableWithOne({m_info, properties, m_tagSelector});
  // The first fill comes last because it reaches this class's overrides: i_BeforeFill uses the
  // search box and tag list, and i_SelectionCount can lead to i_SavePendingEdits, which reads all
  // three timers.
  Refresh();
  UpdateButtons();
}

void CDestListDlg::i_BeforeFill()
{
  // Clearing a search that holds text emits textChanged and so calls OnSearchChange, which returns
  // early during a refresh.
  m_search->clear();
  FillTagList();
}

void CDestListDlg::FillTagList()
{
  std::vector<kyWStr_C> names;
  CDestMgr::g_DestMgr().GetTagNames(names);
  m_tags->clear();
  for (const kyWStr_C& n : names)
    m_tags->addItem(uiQStr(n));
}

// Hands the manager the selected tags, joined by spaces, and the search text; with neither set,
// both strings are empty. The converted strings are temporaries that last until the call returns,
// so their buffers must not be kept beyond it.
int CDestListDlg::GetFilteredDests(std::vector<CDestItem*>& out) const
{
  QStringList tags;
  for (QListWidgetItem* item : m_tags->selectedItems())
    tags << item->text();
  return CDestMgr::g_DestMgr().FilterDests(out, uiKyStr(tags.join(' ')).GetBuffer(),
                                           uiKyStr(m_search->text()).GetBuffer(), -1);
}

void CDestListDlg::i_SetInfo(const QString& brief, const QString& description, const QString& tags)
{
  // Must come before the first setText, because OnTimer reads the text to save out of these same
  // boxes.
  i_SavePendingEdits();
  m_brief->setText(brief);
  // QPlainTextEdit has no textEdited signal, only textChanged, which also fires for text set by
  // code. Unblocked, showing a destination would start the description timer as if the user had
  // typed.
  m_description->blockSignals(true);
  m_description->setPlainText(description);
  m_description->blockSignals(false);
  m_tagText->setText(tags);
}

void CDestListDlg::ShowItemInfo(const qelObjKey_S& poi)
{
  CDestMgr& mgr = CDestMgr::g_DestMgr();
  qelPOI_C* p = DestListPOI(poi);
  // A key that does not lead to a destination leaves the boxes, and any edit still waiting, as
  // they are.
  if (!mgr.IsDestObject(p))
    return;
  if (CDestItem* item = mgr.FindByPOI(p))
    i_SetInfo(uiQStr(item->GetBrief()), uiQStr(item->GetDescription()), uiQStr(item->GetTagText()));
}

void CDestListDlg::i_SelectionCount(int count)
{
  // A single selected row is left to ShowItemInfo. With 0 or 2 rows the boxes are emptied, and
  // i_SetInfo first saves what was typed for the row shown before.
  if (count != 1)
    i_SetInfo(QString(), QString(), QString());
}

void CDestListDlg::i_ShowFiltered()
{
  std::vector<CDestItem*> items;
  GetFilteredDests(items);
  m_grid->Fill(items);
  // Fill gives the grid new rows, so the remembered destination has to be selected again
  // afterwards.
  SelectPOI(m_currentPOI);
}

void CDestListDlg::OnSearchChange()
{
  if (i_IsRefreshing())
    return;
  // Typing in the search drops the tag filter. When the search was emptied by a click on a tag,
  // that tag must stay selected, or the filter just chosen would be lost.
  if (!m_tagClickInProgress)
    m_tags->clearSelection();
  i_ShowFiltered();
}

void CDestListDlg::OnTagListClick()
{
  m_tagClickInProgress = true;
  m_search->clear();
  // Needed even though clearing the search may already have refilled the grid through
  // OnSearchChange: an empty search box emits no textChanged, and then this is the only fill.
  i_ShowFiltered();
  m_tagClickInProgress = false;
}

void CDestListDlg::OnClearSearch()
{
  // The textChanged signal does the rest: OnSearchChange drops the tag selection and refills the
  // grid.
  m_search->clear();
}

void CDestListDlg::OnClearTagFilter()
{
  m_tags->clearSelection();
  i_ShowFiltered();
}

void CDestListDlg::i_UserEdited(int id)
{
  const int i = id - kBriefTimer;
  // The target is fixed by the first keystroke only; later ones just restart the delay. Typing at
  // 0 s and again at 1.5 s writes once, at 3.5 s, to the destination focused at 0 s.
  if (!m_timers[i]->isActive()) {
    CDestItem* item = m_grid->GetFocusedItem();
    m_editTarget[i] = item ? item->GetPOIKey() : qelObjKey_S();
  }
  m_timers[i]->start();
}

void CDestListDlg::i_SavePendingEdits()
{
  // The boxes are about to show other text: each pending edit goes now to
  // the destination it was typed for, with the text typed, and the focus
  // stays where the user put it.
  m_savingPending = true;
  for (int id = kBriefTimer; id <= kTagsTimer; ++id)
    if (m_timers[id - kBriefTimer]->isActive())
      OnTimer(id);
  m_savingPending = false;
}

bool CDestListDlg::IsTimerActive(int id) const
{
  // The range test must stay in front, since it keeps an id outside 20 to 22 from indexing past
  // the three timers.
  return id >= kBriefTimer && id <= kTagsTimer && m_timers[id - kBriefTimer]->isActive();
}

// Returns null when the stored key is empty or its destination has gone since typing began;
// OnTimer then drops the edit.
CDestItem* CDestListDlg::i_EditTarget(int id) const
{
  qelPOI_C* poi = DestListPOI(m_editTarget[id - kBriefTimer]);
  return poi ? CDestMgr::g_DestMgr().FindByPOI(poi) : nullptr;
}

// Writes one box to its edit target, called either by the timer running out or early by
// i_SavePendingEdits. A text equal to the stored one is neither written nor announced.
void CDestListDlg::OnTimer(int id)
{
  if (id < kBriefTimer || id > kTagsTimer)
    return;
  // On an early save the timer is still running; left active, it would fire later and read a box
  // that by then shows another destination.
  m_timers[id - kBriefTimer]->stop();
  CDestItem* item = i_EditTarget(id);
  if (!item)
    return;
  bool written = false;
  if (id == kBriefTimer) {
    const kyWStr_C brief = uiKyStr(m_brief->text());
    // A refused brief is not written. When the timer ran out, the text stays selected for
    // correction; during a pending save the focus is left alone, as the box is about to be
    // refilled.
    if (!CDestMgr::IsValidText(brief.GetBuffer())) {
      AppMessageBox(uiLoadKyString(IDS_DEST_INVALID_NAME).GetBuffer(), MB_OK);
      if (!m_savingPending) {
        m_brief->selectAll();
        m_brief->setFocus();
      }
      return;
    }
    if (!(brief == item->GetBrief())) {
      item->SetBrief(brief.GetBuffer());
      if (!m_savingPending)
        m_brief->setFocus();
      written = true;
    }
  } else if (id == kDescriptionTimer) {
    const kyWStr_C text = uiKyStr(m_description->toPlainText());
    if (!(text == item->GetDescription())) {
      item->SetDescription(text.GetBuffer());
      written = true;
    }
  } else {
    const kyWStr_C text = uiKyStr(m_tagText->text());
    if (!(text == item->GetTagText())) {
      item->SetTags(text.GetBuffer());
      // New tags can change the names the manager offers, so the filter list is read again.
      FillTagList();
      written = true;
    }
  }
  if (written)
    i_Events().Fire<DBModified>(evDBModified_S{DBModRecord, item->GetPOIKey(), 0});
}

// Offers the destinations that pass the current filters and returns how many were ticked, or -1
// when the dialog is cancelled. Callers treat 0 differently: OnExport goes on with it,
// OnWriteToDevice stops.
int CDestListDlg::i_SelectedDests(const char*, std::vector<CDestItem*>& out)
{
  std::vector<CDestItem*> shown;
  GetFilteredDests(shown);
  CSelectDestItemDlg dlg(shown);
  if (uiExecDialog(dlg) != QDialog::Accepted)
    return -1;
  return dlg.GetCheckedItems(out);
}

void CDestListDlg::OnExport()
{
  std::vector<CDestItem*> chosen;
  if (i_SelectedDests("export", chosen) < 0)
    return;
  destExportToChosenFile(chosen);
}

void CDestListDlg::OnWriteToDevice()
{
  std::vector<CDestItem*> chosen;
  if (i_SelectedDests("write", chosen) <= 0)
    return;
  destShowConnectingProgress();
}

void CDestListDlg::OnProperties()
{
  // The dialog writes and announces its own changes when accepted, so its result is not needed
  // here.
  if (qelPOI_C* poi = i_FocusedPOI()) {
    CDestinationProgDlg dlg(poi, false);
    uiExecDialog(dlg);
  }
}

void CDestListDlg::OnEditCategory()
{
  CEditCategoryDlg dlg(destMgrSource_C::Instance());
  // Refresh passes through i_BeforeFill, so accepting the category dialog also ends the current
  // search and tag filter.
  if (uiExecDialog(dlg) == QDialog::Accepted)
    Refresh();
}

void CDestListDlg::OnTagSelector()
{
  // Text set by code emits no textEdited, so comparing before and after is what notices a picked
  // tag and starts the tags timer.
  const QString before = m_tagText->text();
  CTagSelectorDlg dlg(m_tagText, destMgrSource_C::Instance(), this);
  uiExecDialog(dlg);
  // A picked tag is an edit of the user's like a typed one.
  if (m_tagText->text() != before)
    i_UserEdited(kTagsTimer);
}
