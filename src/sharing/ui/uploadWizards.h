// The Flickr and locr photo upload wizards, one wizard over the service's
// client: photo selection, per-photo settings, account and size; Finish runs the upload on the user-interface
// thread under a progress dialog while the sheet takes no input, then closes
// the sheet whatever the result.
//
// Each photo goes as a copy made in a private folder created for the run
// (mkdtemp); exactly that copy is deleted after its step and the folder at
// the end. A copy that cannot be made fails its photo as a missing file
// (code 3) without a request.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "CWizardSheet.h"
#include "uploadPages.h"
#include "uploadServices.h"

class CPDlgRunner;
class CPhotoManager;

// One wizard for either service (uploadServices.h).
template <class Service>
class TUploadWizard : public CWizardSheet {
public:
  using List = typename Service::List;

  TUploadWizard(const QString& caption, CPhotoManager& photos);
  ~TUploadWizard() override;

  // Adds the three pages; once, before DoModal.
  void Init();
  // Copies the account page's choices into the wizard and the items.
  void ApplyToWizard();
  // The run: true when every item went up without an error and the user did
  // not cancel.
  bool UploadPhotos();
  bool IsUploadOK() const { return m_bUploadOK; }

  List m_UploadList;
  int m_nMaxPhotoEdge = -1;  // not greater than 0: full size
  typename Service::Account m_Account;
  TUploadSelPhotoPage<List> m_SelPhotoPage;
  TUploadSettingPage<List> m_PhotoSettingPage;
  TUploadAccountPage<Service> m_AccountPage;

protected:
  void OnWizardFinish() override;

private:
  // Made for a run and gone after it.
  std::unique_ptr<typename Service::Client> m_pClient;
  bool m_bUploadOK = false;
};

using CUploadPhotoWizard = TUploadWizard<FlickrUpload_S>;
using CUploadLocrWizard = TUploadWizard<LocrUpload_S>;
extern template class TUploadWizard<FlickrUpload_S>;
extern template class TUploadWizard<LocrUpload_S>;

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
