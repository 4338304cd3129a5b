/*
 * Three wizard pages collect what an upload needs: the photos, their texts, and the account with
 * privacy and size. Leaving the selection page turns the ticked photos into items, and the
 * settings page edits the texts of the highlighted items in place. The account page keeps its
 * choices in its widgets until GetChoices reads them, and reaches the stored accounts and the
 * sign-in through functions that a service class fills in. The widgets are made in OnInitDialog,
 * so that must run before the handlers that use them.
 */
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
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "CPhoto.h"
#include "appUi.h"
#include "photoTickList.h"
#include "sharingUiResource.h"
#include "sharingUiUtil.h"
#include "uiCtl.h"
#include "uiStrings.h"
#include "uiUtil.h"

// ---- Photo selection -----------------------------------------------------------

template <class List>
TUploadSelPhotoPage<List>::TUploadSelPhotoPage(List& items, CPhotoManager& photos)
    : CWizardPage(IDD_UPLOAD_SEL_PHOTO), m_items(items), m_photos(photos)
{
}

// Builds the page and then fills the tick list, so the count is set after the photos are in.
template <class List>
bool TUploadSelPhotoPage<List>::OnInitDialog()
{
  m_lblPrompt = uiPageLabel(this, IDC_UPLOAD_SEL_PROMPT, true);
  m_tickList = new CPhotoTickList(this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_lblPrompt);
  layout->addWidget(m_tickList, 1);
  m_tickList->FillPhotoList(m_photos, false);
  m_tickList->UpdateSelCount();
  setWindowTitle(uiLoadString(IDS_SELECT_PHOTOS));
  m_lblPrompt->setText(uiLoadString(IDS_SELECT_PHOTOS_PROMPT));
  return true;
}

// Passes the ticked photos to the item list as the page is left. It returns true even when nothing
// is ticked, so an empty choice has to be handled elsewhere.
template <class List>
bool TUploadSelPhotoPage<List>::OnKillActive()
{
  uploadMakeItems(m_items, m_tickList->GetTickedPhotos());
  return true;
}

// The member functions are defined in this source file, so other sources can link only against the
// list types instantiated here. A further list type needs its own line.
template class TUploadSelPhotoPage<CUploadPhotoList>;
template class TUploadSelPhotoPage<CUploadLocrList>;

// ---- Per-photo settings --------------------------------------------------------

template <class List>
TUploadSettingPage<List>::TUploadSettingPage(List& items) : CWizardPage(IDD_UPLOAD_PHOTO_SETTING), m_items(items)
{
}

// Builds the tile list on the left and the three texts on the right, connects the handlers, and
// then shows the items. The check boxes belong to the case of several highlighted photos;
// ShowCommonValues hides them otherwise.
template <class List>
bool TUploadSettingPage<List>::OnInitDialog()
{
  m_lblPrompt = uiPageLabel(this, IDC_UPLOAD_SETTING_PROMPT, true);
  m_listPhotos = uiMakeTileList(this, IDC_UPLOAD_PHOTO_LIST);
  m_chkTitle = new QCheckBox(this);
  m_lblTitle = uiPageLabel(this, IDC_UPLOAD_TITLE_LABEL, false);
  m_editTitle = new QLineEdit(this);
  m_chkDescription = new QCheckBox(this);
  m_lblDescription = uiPageLabel(this, IDC_UPLOAD_DESCRIPTION_LABEL, false);
  m_editDescription = new QPlainTextEdit(this);
  m_chkTags = new QCheckBox(this);
  m_lblTags = uiPageLabel(this, IDC_UPLOAD_TAGS_LABEL, false);
  m_editTags = new QPlainTextEdit(this);
  m_lblCount = uiPageLabel(this, IDC_UPLOAD_SEL_COUNT, true);
  m_lblCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // These controls are made with plain constructors and get their ids here; the labels and the
  // tile list got theirs when they were made.
  uiSetCtlId(m_chkTitle, IDC_UPLOAD_TITLE_CHECK);
  uiSetCtlId(m_editTitle, IDC_UPLOAD_TITLE);
  uiSetCtlId(m_chkDescription, IDC_UPLOAD_DESCRIPTION_CHECK);
  uiSetCtlId(m_editDescription, IDC_UPLOAD_DESCRIPTION);
  uiSetCtlId(m_chkTags, IDC_UPLOAD_TAGS_CHECK);
  uiSetCtlId(m_editTags, IDC_UPLOAD_TAGS);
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
  // Spare height is shared 3 to 1 between the description and the tags; the title row does not
  // stretch.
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

  // A new highlight changes both the count and the texts shown, as the edits always stand for the
  // highlighted items.
  QObject::connect(m_listPhotos, &QListWidget::itemSelectionChanged, this, [this] {
    UpdateSelCount();
    ShowCommonValues();
  });
  // clicked comes from the user and not from setChecked, so ShowCommonValues can set the boxes
  // without running these handlers. It sets the enabling of the edits itself.
  QObject::connect(m_chkTitle, &QCheckBox::clicked, this, [this](bool on) { m_editTitle->setEnabled(on); });
  QObject::connect(m_chkDescription, &QCheckBox::clicked, this,
                   [this](bool on) { m_editDescription->setEnabled(on); });
  QObject::connect(m_chkTags, &QCheckBox::clicked, this, [this](bool on) { m_editTags->setEnabled(on); });
  // The edits are saved whenever they lose the focus, changed or not, and
  // Enter in the title saves it at once.
  for (QWidget* edit : {static_cast<QWidget*>(m_editTitle), static_cast<QWidget*>(m_editDescription),
                        static_cast<QWidget*>(m_editTags)})
    edit->installEventFilter(this);

  // The rows must exist first, as the count and the common values are both read from them.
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

// Watches the three edits. A lost focus is saved and then passed on, so the widget still does its
// own work with it. Enter in the title or the description is swallowed, which also keeps it from
// reaching the dialog; in the tags it goes through and makes a line break.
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

// Rebuilds the tiles and m_rowItems together, so that entry i is the item behind tile i. The
// entries point into m_items: when that list is remade or its items move, they are stale until the
// next call.
template <class List>
void TUploadSettingPage<List>::FillItemList()
{
  CWaitCursor wait;
  // Clearing the list could otherwise report a selection change while the tiles and m_rowItems do
  // not match. As the handler is silenced, callers must run UpdateSelCount and ShowCommonValues
  // themselves.
  const QSignalBlocker block(m_listPhotos);
  m_listPhotos->setUpdatesEnabled(false);
  m_listPhotos->clear();
  m_rowItems.clear();
  // Done before the loop takes addresses, so a change to the list here cannot leave old pointers
  // in m_rowItems.
  uploadRefreshItems(m_items);
  for (Item& item : m_items) {
    uiAddPhotoTile(m_listPhotos, item.m_pPhoto);
    m_rowItems.push_back(&item);
  }
  m_listPhotos->setUpdatesEnabled(true);
}

// Returns the items in row order, whatever order they were clicked in. The row number indexes
// m_rowItems directly, so both must have the same length.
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
  m_lblCount->setText(uiSelCountText(static_cast<int>(i_Highlighted().size()), m_listPhotos->count()));
}

// Puts into each edit the text that the highlighted items share, and decides whether it can be
// edited. With nothing highlighted the edits are empty but enabled, and the boxes are hidden.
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
      // For "Rome", "", "Oslo", "Rome" the candidate is Rome, the empty text is skipped, and Oslo
      // clears both the candidate and the flag. The last Rome then finds an empty candidate but is
      // refused because same is false. If all texts are empty, the result is empty and same stays
      // true.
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
  // With several photos, a field whose texts differ starts unticked and disabled; ticking its box
  // lets the user type one text for all of them. With one photo or none, the edit is enabled
  // without a box.
  for (const auto& f : fields) {
    f.box->setVisible(several);
    f.box->setChecked(several && f.same);
    f.edit->setEnabled(!several || f.same);
  }
}

// Writes the text to each item highlighted at the moment of the call, so it must run while the
// highlight still belongs to the text shown. An empty text is written too and clears the titles;
// with no highlight nothing is stored. The description and the tags work the same way.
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

// Fills the page again each time it is shown, because the selection page may have remade the items
// since and m_rowItems would point to the old ones.
template <class List>
bool TUploadSettingPage<List>::OnSetActive()
{
  FillItemList();
  UpdateSelCount();
  ShowCommonValues();
  return true;
}

// Needed for the same reason as the instantiations of the selection page.
template class TUploadSettingPage<CUploadPhotoList>;
template class TUploadSettingPage<CUploadLocrList>;

// ---- Account, privacy and size -------------------------------------------------

CUploadAccountPage::CUploadAccountPage(int dialogId, bool exclusivePrivacy)
    : CWizardPage(dialogId), m_bExclusive(exclusivePrivacy)
{
}

// Builds the page in one of two forms. In the exclusive form all four privacy buttons are radio
// buttons and one of them is marked; otherwise friends and family are check boxes that refine
// "private". Both kinds are held as QAbstractButton, so the later code is shared.
bool CUploadAccountPage::OnInitDialog()
{
  m_lblAccount = uiPageLabel(this, IDC_UPLOAD_ACCOUNT_LABEL, false);
  m_cmbAccount = new QComboBox(this);
  m_lblPrivacy = uiPageLabel(this, IDC_UPLOAD_PRIVACY_LABEL, false);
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
  m_lblSize = uiPageLabel(this, IDC_UPLOAD_SIZE_LABEL, false);
  m_cmbSize = new QComboBox(this);
  m_btnDelete = uiPageButton(this, IDC_UPLOAD_DELETE_ACCOUNT);
  m_btnNew = uiPageButton(this, IDC_UPLOAD_NEW_ACCOUNT);
  uiSetCtlId(m_cmbAccount, IDC_UPLOAD_ACCOUNT);
  uiSetCtlId(m_radPublic, IDC_UPLOAD_PUBLIC);
  uiSetCtlId(m_radPrivate, IDC_UPLOAD_PRIVATE);
  uiSetCtlId(m_btnFriends, IDC_UPLOAD_FRIENDS);
  uiSetCtlId(m_btnFamily, IDC_UPLOAD_FAMILY);
  uiSetCtlId(m_cmbSize, IDC_UPLOAD_SIZE);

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

  // With auto-exclusion off, clicking a marked radio button would clear it and leave the others
  // alone. i_SetPrivacy therefore sets the marks anew after each click, including that of the
  // clicked button.
  QObject::connect(m_radPublic, &QRadioButton::clicked, this, [this] { i_SetPrivacy(m_radPublic); });
  QObject::connect(m_radPrivate, &QRadioButton::clicked, this, [this] { i_SetPrivacy(m_radPrivate); });
  // In the other form friends and family are independent check boxes, which toggle by themselves
  // and need no handler.
  if (m_bExclusive) {
    QObject::connect(m_btnFriends, &QAbstractButton::clicked, this, [this] { i_SetPrivacy(m_btnFriends); });
    QObject::connect(m_btnFamily, &QAbstractButton::clicked, this, [this] { i_SetPrivacy(m_btnFamily); });
  }
  QObject::connect(m_btnDelete, &QPushButton::clicked, this, [this] { OnDeleteAccount(); });
  QObject::connect(m_btnNew, &QPushButton::clicked, this, [this] { OnNewAccount(); });

  i_FillAccounts(true);
  // Sets the starting state by hand, as setChecked does not emit clicked. Friends and family start
  // ticked but disabled in the check box form, which is the state i_SetPrivacy gives for public
  // photos.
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
  // Each entry carries its edge length as item data, which GetChoices reads back; -1 stands for
  // the full size.
  const struct {
    unsigned text;
    int edge;
  } sizes[] = {{IDS_SIZE_500, 500},   {IDS_SIZE_800, 800},   {IDS_SIZE_1280, 1280},
               {IDS_SIZE_1600, 1600}, {IDS_SIZE_2048, 2048}, {IDS_SIZE_FULL, -1}};
  for (const auto& s : sizes)
    m_cmbSize->addItem(uiLoadString(s.text), s.edge);
  // Index 2 is the 1280 entry; changing the order of the table changes this default.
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

// Refills the box from the store and selects the active account, the first one if the name occurs
// twice. When no name matches, firstWhenNoMatch decides between the first account and no
// selection.
void CUploadAccountPage::i_FillAccounts(bool firstWhenNoMatch)
{
  kyWStr_C active;
  const std::vector<kyWStr_C> names = i_StoredNames(active);
  m_cmbAccount->clear();
  int selected = -1;
  for (const kyWStr_C& name : names) {
    // The count is read before the item is added, so it is the row this name will get: with A and
    // B stored and B active, the count is 1 at B.
    if (selected < 0 && name == active)
      selected = m_cmbAccount->count();
    m_cmbAccount->addItem(uiQStr(name));
  }
  if (selected < 0 && firstWhenNoMatch && !names.empty())
    selected = 0;
  // Needed for -1 as well, since a combo box selects the first item added to it by itself.
  m_cmbAccount->setCurrentIndex(selected);
  m_btnDelete->setEnabled(m_cmbAccount->count() > 0);
}

// Sets the marks for the clicked button. In the exclusive form exactly that button ends up marked;
// in the other form only the public and private buttons are passed in.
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

// Reads the choices straight from the widgets. The account stays at its default value when nothing
// is selected.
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
    // The boxes keep their ticks while public is chosen, so they are masked here: in the starting
    // state both are ticked, yet both results are false.
    c.isFriend = !c.isPublic && m_btnFriends->isChecked();
    c.isFamily = !c.isPublic && m_btnFamily->isChecked();
  }
  c.maxEdge = m_cmbSize->currentData().toInt();
  return c;
}

// Asks first, then removes the account from the box and from the store. A name that is no longer
// in the store ends the call with the box unchanged.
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
  // Removed from the box before the store is written, so that the box moves to a remaining account
  // and that one becomes the new active one. With A and B and A selected, B is stored as active;
  // after the last account, the active name is empty.
  m_cmbAccount->removeItem(m_cmbAccount->currentIndex());
  const kyWStr_C newActive =
      m_cmbAccount->currentIndex() >= 0 ? uiKyStr(m_cmbAccount->currentText()) : kyWStr_C();
  i_RemoveStored(uiKyStr(name), newActive);
  m_btnDelete->setEnabled(m_cmbAccount->count() > 0);
}

// The sign-in stores the new account and makes it active, so refilling selects it. Passing false
// leaves the box without a selection if the active name is not found. Any answer but IDOK changes
// nothing here.
void CUploadAccountPage::OnNewAccount()
{
  if (i_RunSignIn() != IDOK)
    return;
  i_FillAccounts(false);
}

// ---- The services' stores -----------------------------------------------------

template <class Service>
std::vector<kyWStr_C> TUploadAccountPage<Service>::i_StoredNames(kyWStr_C& active) const
{
  // LoadAccounts also fills in active, which is how the caller learns the active name; the names
  // keep the order of the store.
  std::vector<kyWStr_C> names;
  for (const typename Service::Account& a : Service::LoadAccounts(active))
    names.push_back(a.username);
  return names;
}

// Loads the accounts afresh, drops the first one with this name and stores the rest with the new
// active name. Without a match nothing is written and the result is false.
template <class Service>
bool TUploadAccountPage<Service>::i_RemoveStored(const kyWStr_C& name, const kyWStr_C& newActive)
{
  kyWStr_C active;
  std::vector<typename Service::Account> accounts = Service::LoadAccounts(active);
  for (auto it = accounts.begin(); it != accounts.end(); ++it)
    if (it->username == name) {
      // erase makes the iterator invalid, so the function must return without going on with the
      // loop.
      accounts.erase(it);
      Service::StoreAccounts(accounts, newActive.GetBuffer());
      return true;
    }
  return false;
}

template <class Service>
int TUploadAccountPage<Service>::i_RunSignIn()
{
  // The first SignIn() tests whether a runner is set, the second fetches it for the call with this
  // page as parent. An empty runner counts as a cancelled sign-in, since calling an empty
  // std::function throws.
  return Service::SignIn() ? Service::SignIn()(this) : IDCANCEL;
}

// One line for each service; a new service needs the account type, the load and store functions
// and the sign-in that the functions above use.
template class TUploadAccountPage<FlickrUpload_S>;
template class TUploadAccountPage<LocrUpload_S>;
