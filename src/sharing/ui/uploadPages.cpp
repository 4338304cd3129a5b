#include "uploadPages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "CPhoto.h"
#include "CPhotoManager.h"
#include "appUi.h"
#include "optStore.h"
#include "resource.h"
#include "sharingUiUtil.h"
#include "uiCtl.h"
#include "uiStrings.h"
#include "uiUtil.h"
#include "uploadThumb.h"

namespace {

QListWidget* MakeTileList(QWidget* parent, int id)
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

QString CountText(int selected, int total)
{
  return uiSubst(uiLoadString(IDS_SELECTED_COUNT), {QString::number(selected), QString::number(total)});
}

QListWidgetItem* AddTile(QListWidget* list, CPhoto* photo)
{
  auto* row = new QListWidgetItem(QIcon(QPixmap::fromImage(MakeThumbTile(photo))),
                                  uiQStr(photo->GetFileName()), list);
  return row;
}

}  // namespace

// ---- Photo selection -----------------------------------------------------------

template <class List>
TUploadSelPhotoPage<List>::TUploadSelPhotoPage(List& items, CPhotoManager& photos)
    : CWizardPage(289), m_items(items), m_photos(photos)
{
}

template <class List>
bool TUploadSelPhotoPage<List>::OnInitDialog()
{
  m_lblPrompt = uiPageLabel(this, 1251, true);
  m_listPhotos = MakeTileList(this, 1203);
  m_lblCount = uiPageLabel(this, 1250, true);
  m_lblCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  m_btnSelectAll = uiPageButton(this, 1253);
  m_btnClearSel = uiPageButton(this, 1254);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(m_btnSelectAll);
  bottom->addWidget(m_btnClearSel);
  bottom->addStretch(1);
  bottom->addWidget(m_lblCount);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_lblPrompt);
  layout->addWidget(m_listPhotos, 1);
  layout->addLayout(bottom);

  QObject::connect(m_listPhotos, &QListWidget::itemChanged, this, [this] { OnItemChangedPhotoList(); });
  QObject::connect(m_listPhotos, &QListWidget::itemSelectionChanged, this, [this] { OnItemChangedPhotoList(); });
  QObject::connect(m_btnSelectAll, &QPushButton::clicked, this, [this] { OnSelectAll(); });
  QObject::connect(m_btnClearSel, &QPushButton::clicked, this, [this] { OnClearSelection(); });
  FillPhotoList();
  UpdateSelCount();
  i_LoadTexts();
  return true;
}

template <class List>
void TUploadSelPhotoPage<List>::i_LoadTexts()
{
  setWindowTitle(uiLoadString(IDS_SELECT_PHOTOS));
  m_lblPrompt->setText(uiLoadString(IDS_SELECT_PHOTOS_PROMPT));
  m_btnSelectAll->setText(uiLoadString(IDS_SELECT_ALL));
  m_btnClearSel->setText(uiLoadString(IDS_CLEAR_SELECTION));
}

template <class List>
void TUploadSelPhotoPage<List>::FillPhotoList()
{
  CWaitCursor wait;
  m_bInChange = true;
  m_listPhotos->setUpdatesEnabled(false);
  m_listPhotos->clear();
  m_rowPhotos.clear();
  if (m_photos.GetPhotoCount() > 0)
    for (CPhoto* photo = m_photos.GetFirstPhoto(); photo; photo = photo->m_pNext) {
      QListWidgetItem* row = AddTile(m_listPhotos, photo);
      row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
      row->setCheckState(Qt::Checked);
      m_rowPhotos.push_back(photo);
    }
  m_listPhotos->setUpdatesEnabled(true);
  m_bInChange = false;
}

template <class List>
void TUploadSelPhotoPage<List>::UpdateSelCount()
{
  int checked = 0;
  for (int i = 0; i < m_listPhotos->count(); ++i)
    if (m_listPhotos->item(i)->checkState() == Qt::Checked)
      ++checked;
  m_lblCount->setText(CountText(checked, m_listPhotos->count()));
}

template <class List>
void TUploadSelPhotoPage<List>::OnItemChangedPhotoList()
{
  if (m_bInChange)
    return;
  // A highlighted row cannot stay unchecked.
  m_bInChange = true;
  for (QListWidgetItem* row : m_listPhotos->selectedItems())
    if (row->checkState() != Qt::Checked)
      row->setCheckState(Qt::Checked);
  m_bInChange = false;
  UpdateSelCount();
}

template <class List>
void TUploadSelPhotoPage<List>::OnSelectAll()
{
  m_bInChange = true;
  for (int i = 0; i < m_listPhotos->count(); ++i)
    m_listPhotos->item(i)->setCheckState(Qt::Checked);
  m_bInChange = false;
  UpdateSelCount();
}

template <class List>
void TUploadSelPhotoPage<List>::OnClearSelection()
{
  m_bInChange = true;
  for (int i = 0; i < m_listPhotos->count(); ++i)
    m_listPhotos->item(i)->setCheckState(Qt::Unchecked);
  m_bInChange = false;
  OnItemChangedPhotoList();
}

template <class List>
bool TUploadSelPhotoPage<List>::OnSetActive()
{
  uiSetPageButtons(this, PSWIZB_NEXT | PSWIZB_DISABLEDFINISH);
  return true;
}

template <class List>
bool TUploadSelPhotoPage<List>::OnKillActive()
{
  uiSetPageButtons(this, PSWIZB_BACK | PSWIZB_NEXT | PSWIZB_DISABLEDFINISH);
  std::vector<CPhoto*> checked;
  for (int i = 0; i < m_listPhotos->count(); ++i)
    if (m_listPhotos->item(i)->checkState() == Qt::Checked)
      checked.push_back(m_rowPhotos[i]);
  uploadMakeItems(m_items, checked);
  return true;
}

template class TUploadSelPhotoPage<CUploadPhotoList>;
template class TUploadSelPhotoPage<CUploadLocrList>;

// ---- Per-photo settings --------------------------------------------------------

template <class List>
TUploadSettingPage<List>::TUploadSettingPage(List& items) : CWizardPage(290), m_items(items)
{
}

template <class List>
bool TUploadSettingPage<List>::OnInitDialog()
{
  m_lblPrompt = uiPageLabel(this, 1252, true);
  m_listPhotos = MakeTileList(this, 1203);
  m_chkTitle = new QCheckBox(this);
  m_lblTitle = uiPageLabel(this, 1237, false);
  m_editTitle = new QLineEdit(this);
  m_chkDescription = new QCheckBox(this);
  m_lblDescription = uiPageLabel(this, 1153, false);
  m_editDescription = new QPlainTextEdit(this);
  m_chkTags = new QCheckBox(this);
  m_lblTags = uiPageLabel(this, 1241, false);
  m_editTags = new QPlainTextEdit(this);
  m_lblCount = uiPageLabel(this, 1250, true);
  m_lblCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  uiSetCtlId(m_chkTitle, 1236);
  uiSetCtlId(m_editTitle, 1226);
  uiSetCtlId(m_chkDescription, 1238);
  uiSetCtlId(m_editDescription, 1227);
  uiSetCtlId(m_chkTags, 1240);
  uiSetCtlId(m_editTags, 1228);
  m_editDescription->setLineWrapMode(QPlainTextEdit::NoWrap);
  m_editTags->setLineWrapMode(QPlainTextEdit::NoWrap);

  auto* fields = new QGridLayout;
  fields->addWidget(m_chkTitle, 0, 0);
  fields->addWidget(m_lblTitle, 0, 1);
  fields->addWidget(m_editTitle, 1, 1);
  fields->addWidget(m_chkDescription, 2, 0);
  fields->addWidget(m_lblDescription, 2, 1);
  fields->addWidget(m_editDescription, 3, 1);
  fields->addWidget(m_chkTags, 4, 0);
  fields->addWidget(m_lblTags, 4, 1);
  fields->addWidget(m_editTags, 5, 1);
  fields->setRowStretch(3, 3);
  fields->setRowStretch(5, 1);
  auto* left = new QVBoxLayout;
  left->addWidget(m_listPhotos, 1);
  left->addWidget(m_lblCount);
  auto* body = new QHBoxLayout;
  body->addLayout(left, 7);
  body->addLayout(fields, 3);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_lblPrompt);
  layout->addLayout(body, 1);

  QObject::connect(m_listPhotos, &QListWidget::itemSelectionChanged, this, [this] {
    UpdateSelCount();
    ShowCommonValues();
  });
  QObject::connect(m_chkTitle, &QCheckBox::clicked, this, [this](bool on) { m_editTitle->setEnabled(on); });
  QObject::connect(m_chkDescription, &QCheckBox::clicked, this,
                   [this](bool on) { m_editDescription->setEnabled(on); });
  QObject::connect(m_chkTags, &QCheckBox::clicked, this, [this](bool on) { m_editTags->setEnabled(on); });
  // The edits are saved whenever they lose the focus, changed or not, and
  // Enter in the title saves it at once.
  for (QWidget* edit : {static_cast<QWidget*>(m_editTitle), static_cast<QWidget*>(m_editDescription),
                        static_cast<QWidget*>(m_editTags)})
    edit->installEventFilter(this);

  FillItemList();
  UpdateSelCount();
  ShowCommonValues();
  i_LoadTexts();
  return true;
}

template <class List>
void TUploadSettingPage<List>::i_LoadTexts()
{
  setWindowTitle(uiLoadString(IDS_UPLOAD_PHOTO_SETTING));
  m_lblPrompt->setText(uiLoadString(IDS_EDIT_PHOTOS_PROMPT));
  m_lblTitle->setText(uiLoadString(IDS_TITLE_LABEL));
  m_lblDescription->setText(uiLoadString(IDS_DESCRIPTION_LABEL));
  m_lblTags->setText(uiLoadString(IDS_TAGS_LABEL));
}

template <class List>
bool TUploadSettingPage<List>::eventFilter(QObject* watched, QEvent* event)
{
  if (event->type() == QEvent::FocusOut) {
    if (watched == m_editTitle)
      OnKillFocusTitle();
    else if (watched == m_editDescription)
      OnKillFocusDescription();
    else if (watched == m_editTags)
      OnKillFocusTags();
  } else if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (enter && watched == m_editTitle) {
      OnKillFocusTitle();
      return true;
    }
    // The description takes no line break (its texts are single paragraphs).
    if (enter && watched == m_editDescription)
      return true;
  }
  return CWizardPage::eventFilter(watched, event);
}

template <class List>
void TUploadSettingPage<List>::FillItemList()
{
  CWaitCursor wait;
  const QSignalBlocker block(m_listPhotos);
  m_listPhotos->setUpdatesEnabled(false);
  m_listPhotos->clear();
  m_rowItems.clear();
  uploadRefreshItems(m_items);
  for (Item& item : m_items) {
    AddTile(m_listPhotos, item.m_pPhoto);
    m_rowItems.push_back(&item);
  }
  m_listPhotos->setUpdatesEnabled(true);
}

template <class List>
std::vector<typename TUploadSettingPage<List>::Item*> TUploadSettingPage<List>::i_Highlighted() const
{
  std::vector<Item*> items;
  for (int i = 0; i < m_listPhotos->count(); ++i)
    if (m_listPhotos->item(i)->isSelected())
      items.push_back(m_rowItems[i]);
  return items;
}

template <class List>
void TUploadSettingPage<List>::UpdateSelCount()
{
  m_lblCount->setText(CountText(static_cast<int>(i_Highlighted().size()), m_listPhotos->count()));
}

template <class List>
void TUploadSettingPage<List>::ShowCommonValues()
{
  const std::vector<Item*> items = i_Highlighted();
  // The value shared by every item with a non-empty value: empty texts take
  // no part, one difference empties the candidate for good.
  auto common = [&items](kyWStr_C CUploadPhotoProp::*field, bool& same) {
    kyWStr_C candidate;
    same = true;
    for (Item* item : items) {
      const kyWStr_C& value = item->m_Prop.*field;
      if (value.IsEmpty())
        continue;
      if (candidate.IsEmpty()) {
        if (same)
          candidate = value;
      } else if (!(value == candidate)) {
        same = false;
        candidate.Empty();
      }
    }
    return candidate;
  };
  bool sameTitle, sameDesc, sameTags;
  m_editTitle->setText(uiQStr(common(&CUploadPhotoProp::m_strTitle, sameTitle)));
  m_editDescription->setPlainText(uiQStr(common(&CUploadPhotoProp::m_strDescription, sameDesc)));
  m_editTags->setPlainText(uiQStr(common(&CUploadPhotoProp::m_strTags, sameTags)));
  const bool several = items.size() > 1;
  const struct {
    QCheckBox* box;
    QWidget* edit;
    bool same;
  } fields[] = {{m_chkTitle, m_editTitle, sameTitle},
                {m_chkDescription, m_editDescription, sameDesc},
                {m_chkTags, m_editTags, sameTags}};
  for (const auto& f : fields) {
    f.box->setVisible(several);
    f.box->setChecked(several && f.same);
    f.edit->setEnabled(!several || f.same);
  }
}

template <class List>
void TUploadSettingPage<List>::OnKillFocusTitle()
{
  const kyWStr_C text = uiKyStr(m_editTitle->text());
  for (Item* item : i_Highlighted())
    item->m_Prop.m_strTitle = text;
}

template <class List>
void TUploadSettingPage<List>::OnKillFocusDescription()
{
  const kyWStr_C text = uiKyStr(m_editDescription->toPlainText());
  for (Item* item : i_Highlighted())
    item->m_Prop.m_strDescription = text;
}

template <class List>
void TUploadSettingPage<List>::OnKillFocusTags()
{
  // Line breaks stay as typed.
  const kyWStr_C tags = uiKyStr(m_editTags->toPlainText());
  for (Item* item : i_Highlighted())
    item->m_Prop.m_strTags = tags;
}

template <class List>
bool TUploadSettingPage<List>::OnSetActive()
{
  uiSetPageButtons(this, PSWIZB_BACK | PSWIZB_NEXT | PSWIZB_DISABLEDFINISH);
  FillItemList();
  UpdateSelCount();
  ShowCommonValues();
  return true;
}

template <class List>
bool TUploadSettingPage<List>::OnKillActive()
{
  uiSetPageButtons(this, PSWIZB_BACK | PSWIZB_NEXT | PSWIZB_DISABLEDFINISH);
  return true;
}

template class TUploadSettingPage<CUploadPhotoList>;
template class TUploadSettingPage<CUploadLocrList>;

// ---- Account, privacy and size -------------------------------------------------

CUploadAccountPage::CUploadAccountPage(int dialogId, bool exclusivePrivacy)
    : CWizardPage(dialogId), m_bExclusive(exclusivePrivacy)
{
}

bool CUploadAccountPage::OnInitDialog()
{
  m_lblAccount = uiPageLabel(this, 1244, false);
  m_cmbAccount = new QComboBox(this);
  m_lblPrivacy = uiPageLabel(this, 1245, false);
  m_radPublic = new QRadioButton(this);
  m_radPrivate = new QRadioButton(this);
  if (m_bExclusive) {
    m_btnFriends = new QRadioButton(this);
    m_btnFamily = new QRadioButton(this);
  } else {
    m_btnFriends = new QCheckBox(this);
    m_btnFamily = new QCheckBox(this);
  }
  // The buttons are set by the handlers, as the page's own rules say.
  for (QAbstractButton* b : {static_cast<QAbstractButton*>(m_radPublic), static_cast<QAbstractButton*>(m_radPrivate),
                             m_btnFriends, m_btnFamily})
    b->setAutoExclusive(false);
  m_lblSize = uiPageLabel(this, 1246, false);
  m_cmbSize = new QComboBox(this);
  m_btnDelete = uiPageButton(this, 1273);
  m_btnNew = uiPageButton(this, 1338);
  uiSetCtlId(m_cmbAccount, 1232);
  uiSetCtlId(m_radPublic, 1238);
  uiSetCtlId(m_radPrivate, 1239);
  uiSetCtlId(m_btnFriends, 1240);
  uiSetCtlId(m_btnFamily, 1241);
  uiSetCtlId(m_cmbSize, 1242);

  auto* account = new QHBoxLayout;
  account->addWidget(m_cmbAccount, 1);
  account->addWidget(m_btnDelete);
  account->addWidget(m_btnNew);
  auto* privacy = new QGridLayout;
  privacy->addWidget(m_radPublic, 0, 0, 1, 2);
  privacy->addWidget(m_radPrivate, 1, 0, 1, 2);
  privacy->addWidget(m_btnFriends, 2, 1);
  privacy->addWidget(m_btnFamily, 3, 1);
  privacy->setColumnMinimumWidth(0, 20);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_lblAccount);
  layout->addLayout(account);
  layout->addSpacing(8);
  layout->addWidget(m_lblPrivacy);
  layout->addLayout(privacy);
  layout->addSpacing(8);
  layout->addWidget(m_lblSize);
  layout->addWidget(m_cmbSize);
  layout->addStretch(1);

  QObject::connect(m_radPublic, &QRadioButton::clicked, this, [this] { i_SetPrivacy(m_radPublic); });
  QObject::connect(m_radPrivate, &QRadioButton::clicked, this, [this] { i_SetPrivacy(m_radPrivate); });
  if (m_bExclusive) {
    QObject::connect(m_btnFriends, &QAbstractButton::clicked, this, [this] { i_SetPrivacy(m_btnFriends); });
    QObject::connect(m_btnFamily, &QAbstractButton::clicked, this, [this] { i_SetPrivacy(m_btnFamily); });
  }
  QObject::connect(m_btnDelete, &QPushButton::clicked, this, [this] { OnDeleteAccount(); });
  QObject::connect(m_btnNew, &QPushButton::clicked, this, [this] { OnNewAccount(); });

  i_FillAccounts(true);
  m_radPublic->setChecked(true);
  m_radPrivate->setChecked(false);
  if (m_bExclusive) {
    m_btnFriends->setChecked(false);
    m_btnFamily->setChecked(false);
  } else {
    m_btnFriends->setChecked(true);
    m_btnFamily->setChecked(true);
    m_btnFriends->setEnabled(false);
    m_btnFamily->setEnabled(false);
  }
  const struct {
    unsigned text;
    int edge;
  } sizes[] = {{IDS_SIZE_500, 500},   {IDS_SIZE_800, 800},   {IDS_SIZE_1280, 1280},
               {IDS_SIZE_1600, 1600}, {IDS_SIZE_2048, 2048}, {IDS_SIZE_FULL, -1}};
  for (const auto& s : sizes)
    m_cmbSize->addItem(uiLoadString(s.text), s.edge);
  m_cmbSize->setCurrentIndex(2);

  setWindowTitle(uiLoadString(IDS_UPLOAD_ACCOUNT_SETTING));
  m_lblAccount->setText(uiLoadString(IDS_ACCOUNT_NAME_LABEL));
  m_lblPrivacy->setText(uiLoadString(IDS_PRIVACY_SETTING));
  m_radPublic->setText(uiLoadString(IDS_PUBLIC));
  m_radPrivate->setText(uiLoadString(IDS_PRIVATE));
  m_btnFriends->setText(uiLoadString(IDS_OPEN_FOR_FRIENDS));
  m_btnFamily->setText(uiLoadString(IDS_OPEN_FOR_FAMILY));
  m_lblSize->setText(uiLoadString(IDS_MAX_PHOTO_EDGE));
  m_btnDelete->setText(uiLoadString(IDS_DELETE_ACCOUNT));
  m_btnNew->setText(uiLoadString(IDS_NEW_ACCOUNT));
  return true;
}

void CUploadAccountPage::i_FillAccounts(bool firstWhenNoMatch)
{
  kyWStr_C active;
  const std::vector<kyWStr_C> names = i_StoredNames(active);
  m_cmbAccount->clear();
  int selected = -1;
  for (const kyWStr_C& name : names) {
    if (selected < 0 && name == active)
      selected = m_cmbAccount->count();
    m_cmbAccount->addItem(uiQStr(name));
  }
  if (selected < 0 && firstWhenNoMatch && !names.empty())
    selected = 0;
  m_cmbAccount->setCurrentIndex(selected);
  m_btnDelete->setEnabled(m_cmbAccount->count() > 0);
}

void CUploadAccountPage::i_SetPrivacy(QAbstractButton* on)
{
  if (m_bExclusive) {
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(m_radPublic),
                               static_cast<QAbstractButton*>(m_radPrivate), m_btnFriends, m_btnFamily})
      b->setChecked(b == on);
    return;
  }
  // Flickr: the share boxes count only for private photos; their marks stay.
  const bool isPublic = on == m_radPublic;
  m_radPublic->setChecked(isPublic);
  m_radPrivate->setChecked(!isPublic);
  m_btnFriends->setEnabled(!isPublic);
  m_btnFamily->setEnabled(!isPublic);
}

bool CUploadAccountPage::OnSetActive()
{
  if (CWizardSheet* sheet = GetSheet())
    sheet->SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
  return true;
}

bool CUploadAccountPage::OnKillActive()
{
  if (CWizardSheet* sheet = GetSheet())
    sheet->SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT | PSWIZB_DISABLEDFINISH);
  return true;
}

UploadChoices_S CUploadAccountPage::GetChoices() const
{
  UploadChoices_S c;
  if (!m_cmbAccount)
    return c;  // never shown: the page's initial choices
  if (m_cmbAccount->currentIndex() >= 0)
    c.account = uiKyStr(m_cmbAccount->currentText());
  c.isPublic = m_radPublic->isChecked();
  if (m_bExclusive) {
    c.isFriend = m_btnFriends->isChecked();
    c.isFamily = m_btnFamily->isChecked();
  } else {
    c.isFriend = !c.isPublic && m_btnFriends->isChecked();
    c.isFamily = !c.isPublic && m_btnFamily->isChecked();
  }
  c.maxEdge = m_cmbSize->currentData().toInt();
  return c;
}

void CUploadAccountPage::OnDeleteAccount()
{
  const QString name = m_cmbAccount->currentIndex() >= 0 ? m_cmbAccount->currentText() : QString();
  if (uiMessage(i_DeleteQuestion(name), MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  kyWStr_C active;
  bool stored = false;
  for (const kyWStr_C& n : i_StoredNames(active))
    if (n == uiKyStr(name)) {
      stored = true;
      break;
    }
  if (!stored)
    return;
  m_cmbAccount->removeItem(m_cmbAccount->currentIndex());
  const kyWStr_C newActive =
      m_cmbAccount->currentIndex() >= 0 ? uiKyStr(m_cmbAccount->currentText()) : kyWStr_C();
  i_RemoveStored(uiKyStr(name), newActive);
  m_btnDelete->setEnabled(m_cmbAccount->count() > 0);
}

void CUploadAccountPage::OnNewAccount()
{
  if (i_RunSignIn() != IDOK)
    return;
  i_FillAccounts(false);
}

// ---- Flickr --------------------------------------------------------------------

CUploadGlobalSettingDlg::CUploadGlobalSettingDlg() : CUploadAccountPage(291, false) {}

std::vector<kyWStr_C> CUploadGlobalSettingDlg::i_StoredNames(kyWStr_C& active) const
{
  std::vector<kyWStr_C> names;
  for (const CFlickrAuth_C& a : optGetFlickrAccounts(active))
    names.push_back(a.username);
  return names;
}

bool CUploadGlobalSettingDlg::i_RemoveStored(const kyWStr_C& name, const kyWStr_C& newActive)
{
  kyWStr_C active;
  std::vector<CFlickrAuth_C> accounts = optGetFlickrAccounts(active);
  for (auto it = accounts.begin(); it != accounts.end(); ++it)
    if (it->username == name) {
      accounts.erase(it);
      optSetFlickrAccounts(accounts, newActive.GetBuffer());
      return true;
    }
  return false;
}

QString CUploadGlobalSettingDlg::i_DeleteQuestion(const QString& name) const
{
  return uiSubst(uiLoadString(IDS_ASK_REMOVE_FLICKR_ACCOUNT), {uiProductName(), name});
}

int CUploadGlobalSettingDlg::i_RunSignIn()
{
  return uploadFlickrSignIn() ? uploadFlickrSignIn()(this) : IDCANCEL;
}

// ---- locr ----------------------------------------------------------------------

CLocrGlobalSettingDlg::CLocrGlobalSettingDlg() : CUploadAccountPage(341, true) {}

std::vector<kyWStr_C> CLocrGlobalSettingDlg::i_StoredNames(kyWStr_C& active) const
{
  std::vector<kyWStr_C> names;
  for (const CLocrAuth_C& a : optGetLocrAccounts(active))
    names.push_back(a.username);
  return names;
}

bool CLocrGlobalSettingDlg::i_RemoveStored(const kyWStr_C& name, const kyWStr_C& newActive)
{
  kyWStr_C active;
  std::vector<CLocrAuth_C> accounts = optGetLocrAccounts(active);
  for (auto it = accounts.begin(); it != accounts.end(); ++it)
    if (it->username == name) {
      accounts.erase(it);
      optSetLocrAccounts(accounts, newActive.GetBuffer());
      return true;
    }
  return false;
}

QString CLocrGlobalSettingDlg::i_DeleteQuestion(const QString& name) const
{
  return uiSubst(uiLoadString(IDS_ASK_REMOVE_LOCR_ACCOUNT), {name});
}

int CLocrGlobalSettingDlg::i_RunSignIn()
{
  return uploadLocrSignIn() ? uploadLocrSignIn()(this) : IDCANCEL;
}
