// The Flickr and locr photo upload wizards: photo selection, per-photo
// settings, account and size; Finish runs the upload on the user-interface
// thread under a progress dialog while the sheet takes no input, then closes
// the sheet whatever the result.
//
// Each photo goes as a copy made in a private folder created for the run
// (mkdtemp); exactly that copy is deleted after its step and the folder at
// the end. A copy that cannot be made fails its photo as a missing file
// (code 3) without a request.
#pragma once

#include <functional>
#include <string>

#include "CFlickrAuth.h"
#include "CWizardSheet.h"
#include "UploadItems.h"
#include "uploadPages.h"

class CPDlgRunner;
class CPhotoManager;

template <class List>
class TUploadWizard : public CWizardSheet {
public:
  TUploadWizard(const QString& caption, CPhotoManager& photos);

  // Adds the three pages; once, before DoModal.
  void Init();
  // Copies the account page's choices into the wizard and the items.
  virtual void ApplyToWizard() = 0;
  // The run: true when every item went up without an error and the user did
  // not cancel.
  bool UploadPhotos();
  bool IsUploadOK() const { return m_bUploadOK; }

  List m_UploadList;
  int m_nMaxPhotoEdge = -1;  // not greater than 0: full size
  TUploadSelPhotoPage<List> m_SelPhotoPage;
  TUploadSettingPage<List> m_PhotoSettingPage;

protected:
  void OnWizardFinish() override;
  virtual CUploadAccountPage& i_AccountPage() = 0;
  virtual unsigned i_ProgressText() const = 0;
  virtual void i_BeginClient() = 0;
  virtual void i_EndClient() = 0;
  // One item's upload from the copy at path; the client's result.
  virtual int i_Upload(const kyWChar* path, typename List::value_type& item) = 0;
  virtual void i_ShowError(int code) = 0;

  bool m_bUploadOK = false;
};

class FlickrApi_C;
class LocrApi_C;

class CUploadPhotoWizard : public TUploadWizard<CUploadPhotoList> {
public:
  CUploadPhotoWizard(const QString& caption, CPhotoManager& photos);
  ~CUploadPhotoWizard() override;
  void ApplyToWizard() override;

  CFlickrAuth_C m_Account;
  CUploadGlobalSettingDlg m_AccountPage;

protected:
  CUploadAccountPage& i_AccountPage() override { return m_AccountPage; }
  unsigned i_ProgressText() const override;
  void i_BeginClient() override;
  void i_EndClient() override;
  int i_Upload(const kyWChar* path, CUploadPhotoItem& item) override;
  void i_ShowError(int code) override;

private:
  FlickrApi_C* m_pClient = nullptr;
};

class CUploadLocrWizard : public TUploadWizard<CUploadLocrList> {
public:
  CUploadLocrWizard(const QString& caption, CPhotoManager& photos);
  ~CUploadLocrWizard() override;
  void ApplyToWizard() override;

  CLocrAuth_C m_Account;
  CLocrGlobalSettingDlg m_AccountPage;

protected:
  CUploadAccountPage& i_AccountPage() override { return m_AccountPage; }
  unsigned i_ProgressText() const override;
  void i_BeginClient() override;
  void i_EndClient() override;
  int i_Upload(const kyWChar* path, CUploadLocrItem& item) override;
  void i_ShowError(int code) override;

private:
  LocrApi_C* m_pClient = nullptr;
};

// The error messages of a failed photo; codes without a text show nothing.
void uploadShowFlickrError(int code);
void uploadShowLocrError(int code);

// Makes a private folder for one run's copies in the system's temporary
// folder; "" when none can be made.
std::string uploadMakeCopyFolder();

// Tests: called after each photo's progress lines are set, before its copy
// is uploaded (the counter is 1-based).
std::function<void(CPDlgRunner& progress, int counter)>& uploadProgressHook();

// The main frame's commands 33008 and 33033: the sign-in while no account is
// active, then the wizard; locr says "Complete" after a good run.
void uiUploadToFlickr(CPhotoManager& photos);
void uiUploadToLocr(CPhotoManager& photos);
