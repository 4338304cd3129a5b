/*
 * Runs the upload wizard from its pages to the finished wall post. Finish brings up the sign-in
 * page, whose browser reports navigations to OnNavigateComplete; a sign-in queues StartUpload,
 * which hands over to the sheet's Upload2Facebook. That method collects texts, tracks and photos
 * from the other pages, lets the publisher m_Web upload them, posts the message and ends the
 * sheet. The publisher reaches back into the wizard through three callbacks, one of which stores
 * the links that the post needs.
 */
#include "facebookWizard.h"

#include <QTimer>
#include <QVBoxLayout>

#include "CPhotoManager.h"
#include "CTabPageWnds.h"
#include "CProjectMgr.h"
#include "appUi.h"
#include "debugLog.h"
#include "facebookWebCore.h"
#include "kyUnicode.h"
#include "shareOptions.h"
#include "sharingUiResource.h"
#include "shellHelpers.h"
#include "tripPage.h"
#include "uiStrings.h"
#include "uiUtil.h"

// ---- Page 370 ------------------------------------------------------------------

CUpload2FacebookDlg::CUpload2FacebookDlg(CUpload2FacebookWizard& wizard)
    : CWizardPage(IDD_UPLOAD_FACEBOOK), m_wizard(wizard)
{
  // The wizard is still under construction here, since this page is one of its members. The
  // callbacks therefore only capture this and use the wizard when they are called.
  m_Web.prepare2SendMsg = [this](const kyWStr_C& link, const kyWStr_C& picture) {
    m_wizard.Prepare2SendMsg(link, picture);
  };
  m_Web.openFacebookAndClose = [this] {
    ShellOpen(kyUtf8ToWcs(GetSharingOptions().GetFacebookWebUrl().c_str()).c_str());
    m_wizard.EndDialog(IDOK);
  };
  m_Web.prepareTripPage = [this](const kyWStr_C& file, const kyWStr_C& base, const std::vector<qelLine_C*>& tracks,
                                 const std::vector<CPhoto*>& photos) {
    // The input is put together at the time of the call, so it carries the trip text and the
    // active project as they are then, not as they were when the wizard opened.
    TripPageInput_S in;
    in.file = file;
    in.webBase = base;
    in.tripInfo = m_Web.m_strTripInfo;
    in.tracks = tracks;
    in.photos = photos;
    in.project = m_wizard.m_projects.GetActiveProj();
    return fbPrepareGMapHtml(in, m_wizard.m_photos);
  };
}

CUpload2FacebookDlg::~CUpload2FacebookDlg() = default;

bool CUpload2FacebookDlg::OnInitDialog()
{
  m_TabPages = new CTabPageWnds(this);
  uiSetCtlId(m_TabPages, IDC_FB_TABS);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_TabPages);
  setWindowTitle(uiLoadString(IDS_FACEBOOK_AUTH));
  // Every run of the wizard starts signed out.
  m_Web.m_strAccessToken.Empty();
  m_pWeb = fbWebPageFactory()(*this);
  // The factory may yield no page, or a page without a widget; the tab is then left out and the
  // dialog still opens.
  if (m_pWeb && m_pWeb->GetWidget())
    m_TabPages->InsertPage(m_pWeb->GetWidget(), uiLoadString(IDS_SHARE_WEB_TAB));
  return false;
}

bool CUpload2FacebookDlg::OnSetActive()
{
  CWaitCursor wait;
  if (m_pWeb)
    m_pWeb->BuildPage(m_Web);
  return true;
}

void CUpload2FacebookDlg::OnNavigateComplete(const kyWStr_C& url)
{
  switch (fbOnNavigateComplete(url, m_Web)) {
  case FbNavigate::SignedIn:
    // The run starts after the browser's load handler has returned, and
    // once per run of the wizard.
    if (!m_bQueued) {
      m_bQueued = true;
      // Passing this as the context object makes Qt drop the queued call if the page is destroyed
      // before the timer fires.
      QTimer::singleShot(0, this, [this] { StartUpload(); });
    }
    break;
  case FbNavigate::Denied:
    m_wizard.EndDialog(IDCANCEL);
    break;
  // The other results leave the wizard open, so the user can try the sign-in again or go back.
  default:
    break;
  }
}

void CUpload2FacebookDlg::StartUpload()
{
  m_wizard.Upload2Facebook();
}

// ---- The sheet -----------------------------------------------------------------

CUpload2FacebookWizard::CUpload2FacebookWizard(CProjectMgr& projects, CPhotoManager& photos)
    : CWizardSheet(QString()), m_projects(projects), m_photos(photos), m_SendMsgPage(projects),
      m_SelPhotoPage(projects, photos), m_EditCommentPage(m_SelPhotoPage, m_SendMsgPage), m_UploadPage(*this)
{
}

CUpload2FacebookWizard::~CUpload2FacebookWizard() = default;

void CUpload2FacebookWizard::Init()
{
  // This order differs from the order of the members, which has the message and photo pages
  // constructed before the comment page that takes references to them.
  AddPage(&m_SelPhotoPage);
  AddPage(&m_EditCommentPage);
  AddPage(&m_SendMsgPage);
  AddPage(&m_UploadPage);
}

void CUpload2FacebookWizard::ShowUploadPage()
{
  SetActivePage(&m_UploadPage);
}

void CUpload2FacebookWizard::Prepare2SendMsg(const kyWStr_C& pageLink, const kyWStr_C& pictureLink)
{
  m_strHtmlLink = pageLink;
  m_strPictureLink = pictureLink;
}

bool CUpload2FacebookWizard::DoPostMessage(const kyWStr_C& message, const kyWStr_C& name,
                                           const kyWStr_C& description)
{
  WriteDebugLog(u">>DoPostMessage\n");
  // The links are those last stored by Prepare2SendMsg and are empty if it was not called, so the
  // post has to come after the upload.
  return m_UploadPage.m_Web.PostToWall(message, m_strHtmlLink, m_strPictureLink, name, description);
}

void CUpload2FacebookWizard::Upload2Facebook()
{
  // The flag m_bRunDone is never reset, so a run that failed is not repeated within the same
  // wizard either.
  if (m_bRunDone || IsRunning() || IsEnded())
    return;
  m_bRunDone = true;
  WriteDebugLog(u">Upload2Facebook()\n");
  // BeginRun and EndRun enclose the whole run. An early return added between them would leave the
  // sheet marked as running.
  BeginRun();
  kyWStr_C message, name, description;
  m_SendMsgPage.GetMessageTexts(message, name, description);
  CFacebookPublisher& web = m_UploadPage.m_Web;
  // The trip text and album name must be in the publisher before its work starts, because the
  // prepareTripPage callback reads m_strTripInfo.
  web.m_strTripInfo = description;
  web.m_strAlbumName = m_projects.GetActivePrjName();
  const int edge = m_SelPhotoPage.GetMaxPhotoEdge();
  web.DoUploadPhotos(m_SelPhotoPage.GetSelectedTracks(), m_SelPhotoPage.m_SelPhotoList, edge);
  DoPostMessage(message, name, description);
  WriteDebugLog(u">EndDialog()\n");
  EndRun();
  // A good post has ended the sheet with IDOK already; that result stands.
  EndDialog(ID_WIZFINISH);
}

void uiUploadToFacebook(CProjectMgr& projects, CPhotoManager& photos)
{
  // The wizard, with its publisher and token, lives only for this call, and it merely refers to
  // projects and photos, which must stay valid until DoModal returns.
  CUpload2FacebookWizard wizard(projects, photos);
  wizard.Init();
  wizard.DoModal(0);
}
