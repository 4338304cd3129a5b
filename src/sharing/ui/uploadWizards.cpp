/*
 * Carries a photo upload from sign-in to the closing of the wizard, with one template instantiated
 * for both services. An opener repeats the sign-in until an account is active, then builds the
 * wizard, calls Init and runs it modally. The first two pages work on the wizard's own item list
 * by reference, and Finish adds the account page's choices before uploading from that list. The
 * upload runs inside the Finish handler, so the opener can read the result as soon as the modal
 * call returns.
 */
#include "uploadWizards.h"

#include <stdlib.h>

#include <filesystem>
#include <system_error>

#include "CPDlg.h"
#include "CPhoto.h"
#include "CPhotoManager.h"
#include "FlickrApi.h"
#include "LocrApi.h"
#include "appUi.h"
#include "kyUnicode.h"
#include "resource.h"
#include "sharingUiUtil.h"
#include "uiStrings.h"
#include "uiUtil.h"

namespace fs = std::filesystem;

std::function<void(CPDlgRunner&, int)>& uploadProgressHook()
{
  // Created empty on the first call; an empty function tests false, so a run without a hook skips
  // the call.
  static std::function<void(CPDlgRunner&, int)> hook;
  return hook;
}

std::string uploadMakeCopyFolder()
{
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec || base.empty())
    base = "/tmp";
  // mkdtemp replaces the six X in place, so the same string then holds the real folder name. The
  // folder is accessible to its owner only.
  std::string pattern = (base / "mirelta-upload-XXXXXX").string();
  if (!mkdtemp(pattern.data()))
    return std::string();
  return pattern;
}

// The two pages keep references to m_UploadList, which is declared before them and is therefore
// built first and destroyed last.
template <class Service>
TUploadWizard<Service>::TUploadWizard(const QString& caption, CPhotoManager& photos)
    : CWizardSheet(caption), m_SelPhotoPage(m_UploadList, photos), m_PhotoSettingPage(m_UploadList)
{
}

template <class Service>
TUploadWizard<Service>::~TUploadWizard() = default;

template <class Service>
void TUploadWizard<Service>::Init()
{
  m_UploadList.clear();
  AddPage(&m_SelPhotoPage);
  AddPage(&m_PhotoSettingPage);
  AddPage(&m_AccountPage);
}

template <class Service>
void TUploadWizard<Service>::ApplyToWizard()
{
  // The page hands over only the account's name, so the full record is looked up in the store and
  // copied.
  const UploadChoices_S c = m_AccountPage.GetChoices();
  kyWStr_C active;
  for (const typename Service::Account& a : Service::LoadAccounts(active))
    if (a.username == c.account)
      m_Account = a;
  uploadSetPrivacy(m_UploadList, c.isPublic, c.isFriend, c.isFamily);
  m_nMaxPhotoEdge = c.maxEdge;
}

template <class Service>
void TUploadWizard<Service>::OnWizardFinish()
{
  // The pages' own finish handling does not run; the sheet stays on the
  // screen, taking no input, until the run is over.
  if (IsRunning())
    return;
  // The choices must be applied first, because UploadPhotos reads the account, the privacy and the
  // size from the wizard. The result is stored before the dialog ends, since the opener asks for
  // it afterwards.
  ApplyToWizard();
  BeginRun();
  m_bUploadOK = UploadPhotos();
  EndRun();
  EndDialog(ID_WIZFINISH);
}

template <class Service>
bool TUploadWizard<Service>::UploadPhotos()
{
  CWaitCursor wait;
  const int count = static_cast<int>(m_UploadList.size());
  const QString progressText = uiLoadString(Service::kProgressText);
  CPDlgRunner progress;
  progress.SetTitle(uiKyStr(progressText).GetBuffer());
  progress.SetCancelText(uiLoadKyString(IDS_BUTTON_CANCEL).GetBuffer());
  progress.SetText(1, uiKyStr(progressText).GetBuffer());
  progress.Start();
  progress.SetPosRange(0, count);

  const std::string folder = uploadMakeCopyFolder();
  m_pClient = Service::MakeClient(m_Account);
  bool result = true;
  // Full size is passed on as 0: an edge of -1 becomes 0, while 1280 stays 1280.
  const int edge = m_nMaxPhotoEdge > 0 ? m_nMaxPhotoEdge : 0;
  int counter = 0;
  for (auto& item : m_UploadList) {
    // Cancelling is looked at only here, before a photo begins; one already under way is finished
    // first.
    if (progress.IsCancelled()) {
      result = false;
      break;
    }
    ++counter;
    std::string copy;
    if (!folder.empty())
      copy = folder + "/" + kyWcsToUtf8(item.m_pPhoto->GetFileName().GetBuffer());
    const kyWStr_C copyPath(kyUtf8ToWcs(copy.c_str()).c_str());
    progress.SetText(1, uiKyStr(progressText + QStringLiteral(" (%1/%2)").arg(counter).arg(count)).GetBuffer());
    progress.SetText(2, copyPath.GetBuffer());
    progress.SetPos(counter);
    if (uploadProgressHook())
      uploadProgressHook()(progress, counter);

    // Nothing of an earlier photo may stand in for this one.
    std::error_code ec;
    bool copied = false;
    if (!copy.empty()) {
      fs::remove(copy, ec);
      copied = item.m_pPhoto->SaveResizedCopy(copyPath.GetBuffer(), edge) && fs::is_regular_file(copy, ec);
    }
    const int status = copied ? Service::Upload(*m_pClient, copyPath.GetBuffer(), item) : WAPI_NO_FILE;
    // A failed photo does not end the run: if the third of five fails, its message appears, the
    // fourth and fifth are still tried, and the result is false.
    if (status != 0) {
      Service::ShowError(status, *m_pClient);
      result = false;
    }
    if (!copy.empty())
      fs::remove(copy, ec);
  }
  m_pClient.reset();
  if (!folder.empty()) {
    std::error_code ec;
    // This remove deletes a folder only when it is empty, which is why each copy is removed in its
    // own step.
    fs::remove(folder, ec);
  }
  return result;
}

// The header declares both instantiations extern and the member bodies are only here, so another
// service needs a line in both places.
template class TUploadWizard<FlickrUpload_S>;
template class TUploadWizard<LocrUpload_S>;

// ---- The openers ---------------------------------------------------------------

namespace {

// Signs in while no account is active, then runs the wizard; true when it
// uploaded everything.
template <class Service>
bool RunUploadWizard(CPhotoManager& photos, const QString& caption)
{
  // The store is read again in each round, so an account added by the sign-in is seen. Any answer
  // other than OK gives up without opening the wizard.
  for (;;) {
    kyWStr_C active;
    const bool none = Service::LoadAccounts(active).empty();
    if (!none && !active.IsEmpty())
      break;
    if (!Service::SignIn() || Service::SignIn()(nullptr) != IDOK)
      return false;
  }
  TUploadWizard<Service> wizard(caption, photos);
  wizard.Init();
  wizard.DoModal(0);
  return wizard.IsUploadOK();
}

}  // namespace

void uiUploadToFlickr(CPhotoManager& photos)
{
  RunUploadWizard<FlickrUpload_S>(photos, uiLoadString(IDS_UPLOAD_FLICKR_CAPTION));
}

void uiUploadToLocr(CPhotoManager& photos)
{
  // The menu text up to its line break.
  if (RunUploadWizard<LocrUpload_S>(photos, uiLoadString(ID_UPLOAD_LOCR)))
    uiMessage(uiLoadString(IDS_COMPLETE), MB_OK);
}
