// The pages of the Flickr and locr upload wizards: photo selection (289),
// per-photo settings (290) and account, privacy and photo size (291 for
// Flickr, 341 for locr). The twins of the first two differ only in the items
// of the wizard's list, the account pages in the service; each is one
// template. The sheet sets their wizard buttons from their places.
#pragma once

#include <QString>

#include <vector>

#include "CWizardSheet.h"
#include "UploadItems.h"
#include "photoTickList.h"
#include "uploadServices.h"

// CPhotoManager, QLabel and QListWidget come with the tick list.
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

// Page 289: every photo of the library as a ticked tile; leaving the page
// makes the wizard's items from the ticked photos, in row order.
template <class List>
class TUploadSelPhotoPage : public CWizardPage {
public:
  TUploadSelPhotoPage(List& items, CPhotoManager& photos);

  bool OnInitDialog() override;
  bool OnKillActive() override;

  CPhotoTickList* TickList() const { return m_tickList; }
  QListWidget* PhotoList() const { return m_tickList ? m_tickList->PhotoList() : nullptr; }
  QLabel* CountLabel() const { return m_tickList ? m_tickList->CountLabel() : nullptr; }

private:
  List& m_items;
  CPhotoManager& m_photos;
  QLabel* m_lblPrompt = nullptr;
  CPhotoTickList* m_tickList = nullptr;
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

// The account, privacy and size page (291 for Flickr, 341 for locr); the
// store, sign-in and texts that differ between the services come from the
// service's configuration.
class CUploadAccountPage : public CWizardPage {
public:
  bool OnInitDialog() override;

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

template <class Service>
class TUploadAccountPage : public CUploadAccountPage {
public:
  TUploadAccountPage() : CUploadAccountPage(Service::kAccountPage, Service::kExclusivePrivacy) {}

protected:
  std::vector<kyWStr_C> i_StoredNames(kyWStr_C& active) const override;
  bool i_RemoveStored(const kyWStr_C& name, const kyWStr_C& newActive) override;
  QString i_DeleteQuestion(const QString& name) const override { return Service::DeleteQuestion(name); }
  int i_RunSignIn() override;
};

using CUploadGlobalSettingDlg = TUploadAccountPage<FlickrUpload_S>;
using CLocrGlobalSettingDlg = TUploadAccountPage<LocrUpload_S>;
