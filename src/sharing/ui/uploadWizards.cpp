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
#include "optStore.h"
#include "qelRecords.h"
#include "resource.h"
#include "sharingUiUtil.h"
#include "uiStrings.h"
#include "uiUtil.h"

namespace fs = std::filesystem;

std::function<void(CPDlgRunner&, int)>& uploadProgressHook()
{
  static std::function<void(CPDlgRunner&, int)> hook;
  return hook;
}

std::string uploadMakeCopyFolder()
{
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec || base.empty())
    base = "/tmp";
  std::string pattern = (base / "mirelta-upload-XXXXXX").string();
  if (!mkdtemp(pattern.data()))
    return std::string();
  return pattern;
}

template <class List>
TUploadWizard<List>::TUploadWizard(const QString& caption, CPhotoManager& photos)
    : CWizardSheet(caption), m_SelPhotoPage(m_UploadList, photos), m_PhotoSettingPage(m_UploadList)
{
}

template <class List>
void TUploadWizard<List>::Init()
{
  m_UploadList.clear();
  AddPage(&m_SelPhotoPage);
  AddPage(&m_PhotoSettingPage);
  AddPage(&i_AccountPage());
}

template <class List>
void TUploadWizard<List>::OnWizardFinish()
{
  // The pages' own finish handling does not run; the sheet stays on the
  // screen, taking no input, until the run is over.
  if (IsRunning())
    return;
  ApplyToWizard();
  BeginRun();
  m_bUploadOK = UploadPhotos();
  EndRun();
  EndDialog(ID_WIZFINISH);
}

template <class List>
bool TUploadWizard<List>::UploadPhotos()
{
  CWaitCursor wait;
  const int count = static_cast<int>(m_UploadList.size());
  const QString progressText = uiLoadString(i_ProgressText());
  CPDlgRunner progress;
  progress.SetTitle(uiKyStr(progressText).GetBuffer());
  progress.SetCancelText(uiLoadKyString(61196).GetBuffer());
  progress.SetText(1, uiKyStr(progressText).GetBuffer());
  progress.Start();
  progress.SetPosRange(0, count);

  const std::string folder = uploadMakeCopyFolder();
  i_BeginClient();
  bool result = true;
  const int edge = m_nMaxPhotoEdge > 0 ? m_nMaxPhotoEdge : 0;
  int counter = 0;
  for (auto& item : m_UploadList) {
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
    const int status = copied ? i_Upload(copyPath.GetBuffer(), item) : WAPI_NO_FILE;
    if (status != 0) {
      i_ShowError(status);
      result = false;
    }
    if (!copy.empty())
      fs::remove(copy, ec);
  }
  i_EndClient();
  if (!folder.empty()) {
    std::error_code ec;
    fs::remove(folder, ec);
  }
  return result;
}

template class TUploadWizard<CUploadPhotoList>;
template class TUploadWizard<CUploadLocrList>;

// ---- Flickr --------------------------------------------------------------------

CUploadPhotoWizard::CUploadPhotoWizard(const QString& caption, CPhotoManager& photos)
    : TUploadWizard<CUploadPhotoList>(caption, photos)
{
}

CUploadPhotoWizard::~CUploadPhotoWizard()
{
  delete m_pClient;
}

void CUploadPhotoWizard::ApplyToWizard()
{
  const UploadChoices_S c = m_AccountPage.GetChoices();
  kyWStr_C active;
  for (const CFlickrAuth_C& a : optGetFlickrAccounts(active))
    if (a.username == c.account)
      m_Account = a;
  uploadSetPrivacy(m_UploadList, c.isPublic, c.isFriend, c.isFamily);
  m_nMaxPhotoEdge = c.maxEdge;
}

unsigned CUploadPhotoWizard::i_ProgressText() const
{
  return IDS_UPLOADING_FLICKR;
}

void CUploadPhotoWizard::i_BeginClient()
{
  delete m_pClient;
  m_pClient = new FlickrApi_C(m_Account);
}

void CUploadPhotoWizard::i_EndClient()
{
  delete m_pClient;
  m_pClient = nullptr;
}

int CUploadPhotoWizard::i_Upload(const kyWChar* path, CUploadPhotoItem& item)
{
  kyWStr_C photoId, mediumUrl;
  const int status = m_pClient->UploadPhoto(path, item.m_Prop, photoId, mediumUrl);
  // Known ids are written back even when only the location failed.
  if (!photoId.IsEmpty() && !mediumUrl.IsEmpty())
    if (qelMedia_C* record = item.m_pPhoto->GetFileRecord())
      record->SetFlickrIds(photoId.GetBuffer(), mediumUrl.GetBuffer());
  return status;
}

void CUploadPhotoWizard::i_ShowError(int code)
{
  uploadShowFlickrError(code);
}

void uploadShowFlickrError(int code)
{
  unsigned id = 0;
  switch (code) {
  case 1: id = IDS_ERR_FLICKR_UPLOAD; break;
  case 2: id = IDS_ERR_SERVER_NO_RESPONSE; break;
  case 3: id = IDS_ERR_OPEN_IMAGE; break;
  case 4: id = IDS_ERR_FLICKR_UPLOAD; break;
  case 5: id = IDS_ERR_FLICKR_SIZES; break;
  case 6: id = IDS_ERR_FLICKR_LOCATION; break;
  default: return;
  }
  uiMessage(uiLoadString(id), MB_OK | MB_ICONERROR);
}

// ---- locr ----------------------------------------------------------------------

CUploadLocrWizard::CUploadLocrWizard(const QString& caption, CPhotoManager& photos)
    : TUploadWizard<CUploadLocrList>(caption, photos)
{
}

CUploadLocrWizard::~CUploadLocrWizard()
{
  delete m_pClient;
}

void CUploadLocrWizard::ApplyToWizard()
{
  const UploadChoices_S c = m_AccountPage.GetChoices();
  kyWStr_C active;
  for (const CLocrAuth_C& a : optGetLocrAccounts(active))
    if (a.username == c.account)
      m_Account = a;
  uploadSetPrivacy(m_UploadList, c.isPublic, c.isFriend, c.isFamily);
  m_nMaxPhotoEdge = c.maxEdge;
}

unsigned CUploadLocrWizard::i_ProgressText() const
{
  return IDS_UPLOADING_LOCR;
}

void CUploadLocrWizard::i_BeginClient()
{
  delete m_pClient;
  m_pClient = new LocrApi_C(&m_Account);
}

void CUploadLocrWizard::i_EndClient()
{
  delete m_pClient;
  m_pClient = nullptr;
}

int CUploadLocrWizard::i_Upload(const kyWChar* path, CUploadLocrItem& item)
{
  return m_pClient->PostPhoto(path, item.m_Prop);
}

void CUploadLocrWizard::i_ShowError(int code)
{
  uploadShowLocrError(code);
}

void uploadShowLocrError(int code)
{
  QString text;
  switch (code) {
  case 1: text = QStringLiteral("ERROR"); break;
  case 2: text = QStringLiteral("SERVER NO RESPONSE"); break;
  case 3: text = QStringLiteral("OPEN FILE FAILED"); break;
  case 4: text = QStringLiteral("UPLOAD FAILED"); break;
  case 5: text = QStringLiteral("PHOTO GETSIZE FALIED"); break;
  case 6: text = QStringLiteral("PHOTO LOCATION FAILED"); break;
  case 7: text = uiLoadString(IDS_INVALID_ACCOUNT); break;
  default: return;
  }
  uiMessage(text, MB_OK | MB_ICONERROR);
}

// ---- The openers ---------------------------------------------------------------

namespace {

// Signs in while no account is active; false when the user gave up.
template <class Account>
bool EnsureAccount(std::vector<Account>& (*load)(kyWStr_C&), SignInRunner_T& signIn)
{
  for (;;) {
    kyWStr_C active;
    const bool none = load(active).empty();
    if (!none && !active.IsEmpty())
      return true;
    if (!signIn || signIn(nullptr) != IDOK)
      return false;
  }
}

}  // namespace

void uiUploadToFlickr(CPhotoManager& photos)
{
  if (!EnsureAccount(&optGetFlickrAccounts, uploadFlickrSignIn()))
    return;
  CUploadPhotoWizard wizard(uiLoadString(IDS_UPLOAD_FLICKR_CAPTION), photos);
  wizard.Init();
  wizard.DoModal(0);
}

void uiUploadToLocr(CPhotoManager& photos)
{
  if (!EnsureAccount(&optGetLocrAccounts, uploadLocrSignIn()))
    return;
  // The menu text up to its line break.
  CUploadLocrWizard wizard(uiLoadString(ID_UPLOAD_LOCR), photos);
  wizard.Init();
  wizard.DoModal(0);
  if (wizard.IsUploadOK())
    uiMessage(uiLoadString(IDS_COMPLETE), MB_OK);
}
