// The pages of the Flickr and locr upload wizards: photo selection (289),
// per-photo settings (290) and account, privacy and photo size (291 for
// Flickr, 341 for locr). The twins of the first two differ only in the items
// of the wizard's list, so they are one template each.
#pragma once

#include <QString>

#include <vector>

#include "CWizardSheet.h"
#include "UploadItems.h"

class CPhoto;
class CPhotoManager;
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

// Page 289: every photo of the library as a checked tile; leaving the page
// makes the wizard's items from the checked photos, in row order.
template <class List>
class TUploadSelPhotoPage : public CWizardPage {
public:
  TUploadSelPhotoPage(List& items, CPhotoManager& photos);

  bool OnInitDialog() override;
  bool OnSetActive() override;
  bool OnKillActive() override;

  void FillPhotoList();
  void UpdateSelCount();
  void OnItemChangedPhotoList();
  void OnSelectAll();
  void OnClearSelection();

  QListWidget* PhotoList() const { return m_listPhotos; }
  QLabel* CountLabel() const { return m_lblCount; }
  // The photo of a row.
  CPhoto* RowPhoto(int row) const { return m_rowPhotos.at(row); }

private:
  void i_LoadTexts();

  List& m_items;
  CPhotoManager& m_photos;
  QLabel* m_lblPrompt = nullptr;
  QListWidget* m_listPhotos = nullptr;
  QLabel* m_lblCount = nullptr;
  QPushButton* m_btnSelectAll = nullptr;
  QPushButton* m_btnClearSel = nullptr;
  std::vector<CPhoto*> m_rowPhotos;
  bool m_bInChange = false;
};

// Page 290: the items as tiles; each activation gives every item its
// defaults (title = file name, description = comment, position of its
// placemark); the three fields edit the highlighted items.
template <class List>
class TUploadSettingPage : public CWizardPage {
public:
  explicit TUploadSettingPage(List& items);

  bool OnInitDialog() override;
  bool OnSetActive() override;
  bool OnKillActive() override;

  void FillItemList();
  void UpdateSelCount();
  void ShowCommonValues();
  // Saving an edit: its whole text into that field of every highlighted item.
  void OnKillFocusTitle();
  void OnKillFocusDescription();
  void OnKillFocusTags();

  QListWidget* PhotoList() const { return m_listPhotos; }
  QLabel* CountLabel() const { return m_lblCount; }
  QLineEdit* TitleEdit() const { return m_editTitle; }
  QPlainTextEdit* DescriptionEdit() const { return m_editDescription; }
  QPlainTextEdit* TagsEdit() const { return m_editTags; }
  QCheckBox* TitleCheck() const { return m_chkTitle; }
  QCheckBox* DescriptionCheck() const { return m_chkDescription; }
  QCheckBox* TagsCheck() const { return m_chkTags; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  using Item = typename List::value_type;
  std::vector<Item*> i_Highlighted() const;
  void i_LoadTexts();

  List& m_items;
  QLabel* m_lblPrompt = nullptr;
  QListWidget* m_listPhotos = nullptr;
  QCheckBox* m_chkTitle = nullptr;
  QLabel* m_lblTitle = nullptr;
  QLineEdit* m_editTitle = nullptr;
  QCheckBox* m_chkDescription = nullptr;
  QLabel* m_lblDescription = nullptr;
  QPlainTextEdit* m_editDescription = nullptr;
  QCheckBox* m_chkTags = nullptr;
  QLabel* m_lblTags = nullptr;
  QPlainTextEdit* m_editTags = nullptr;
  QLabel* m_lblCount = nullptr;
  std::vector<Item*> m_rowItems;
};

using CUploadSelPhotoDlg = TUploadSelPhotoPage<CUploadPhotoList>;
using CLocrSelPhotoDlg = TUploadSelPhotoPage<CUploadLocrList>;
using CUploadPhotoSettingDlg = TUploadSettingPage<CUploadPhotoList>;
using CUploadLocrSettingDlg = TUploadSettingPage<CUploadLocrList>;

// What the account page hands to its wizard on Finish.
struct UploadChoices_S {
  kyWStr_C account;  // the selected entry's name
  bool isPublic = true;
  bool isFriend = false;
  bool isFamily = false;
  int maxEdge = 1280;  // -1: full size
};

// The account, privacy and size page; the store, sign-in and texts that
// differ between the services are the subclasses'.
class CUploadAccountPage : public CWizardPage {
public:
  bool OnInitDialog() override;
  bool OnSetActive() override;
  bool OnKillActive() override;

  void OnDeleteAccount();
  void OnNewAccount();
  UploadChoices_S GetChoices() const;

  QComboBox* AccountList() const { return m_cmbAccount; }
  QComboBox* SizeList() const { return m_cmbSize; }
  QPushButton* DeleteButton() const { return m_btnDelete; }
  QRadioButton* PublicButton() const { return m_radPublic; }
  QRadioButton* PrivateButton() const { return m_radPrivate; }
  // Check boxes on the Flickr page, radio buttons on the locr page.
  QAbstractButton* FriendsButton() const { return m_btnFriends; }
  QAbstractButton* FamilyButton() const { return m_btnFamily; }

protected:
  CUploadAccountPage(int dialogId, bool exclusivePrivacy);

  // The stored user names in list order and the active name.
  virtual std::vector<kyWStr_C> i_StoredNames(kyWStr_C& active) const = 0;
  // Removes the first stored account of the name and stores the list with
  // the new active name; false when no account has that name.
  virtual bool i_RemoveStored(const kyWStr_C& name, const kyWStr_C& newActive) = 0;
  virtual QString i_DeleteQuestion(const QString& name) const = 0;
  virtual int i_RunSignIn() = 0;

private:
  void i_FillAccounts(bool firstWhenNoMatch);
  void i_SetPrivacy(QAbstractButton* on);

  bool m_bExclusive;
  QLabel* m_lblAccount = nullptr;
  QComboBox* m_cmbAccount = nullptr;
  QLabel* m_lblPrivacy = nullptr;
  QRadioButton* m_radPublic = nullptr;
  QRadioButton* m_radPrivate = nullptr;
  QAbstractButton* m_btnFriends = nullptr;
  QAbstractButton* m_btnFamily = nullptr;
  QLabel* m_lblSize = nullptr;
  QComboBox* m_cmbSize = nullptr;
  QPushButton* m_btnDelete = nullptr;
  QPushButton* m_btnNew = nullptr;
};

class CUploadGlobalSettingDlg : public CUploadAccountPage {
public:
  CUploadGlobalSettingDlg();

protected:
  std::vector<kyWStr_C> i_StoredNames(kyWStr_C& active) const override;
  bool i_RemoveStored(const kyWStr_C& name, const kyWStr_C& newActive) override;
  QString i_DeleteQuestion(const QString& name) const override;
  int i_RunSignIn() override;
};

class CLocrGlobalSettingDlg : public CUploadAccountPage {
public:
  CLocrGlobalSettingDlg();

protected:
  std::vector<kyWStr_C> i_StoredNames(kyWStr_C& active) const override;
  bool i_RemoveStored(const kyWStr_C& name, const kyWStr_C& newActive) override;
  QString i_DeleteQuestion(const QString& name) const override;
  int i_RunSignIn() override;
};
