// The Facebook upload wizard: tracks and photos (572), comments (574), wall
// message (573) and the sign-in page (370). Finish on any page shows the
// sign-in page; a successful sign-in starts the publishing run once, after
// the browser's own handling of the navigation has returned, and the sheet
// ends after the run whatever happened.
//
// The browser view on page 370 is the web map's: the sharing installer sets
// the factory below.
#pragma once

#include <functional>
#include <memory>

#include "CWizardSheet.h"
#include "facebookPages.h"
#include "facebookPublish.h"
#include "sharingUiHooks.h"

class CPhotoManager;
class CProjectMgr;
class CUpload2FacebookDlg;
class CUpload2FacebookWizard;
class CTabPageWnds;

// The browser side of page 370.
class FacebookWebPage_I {
public:
  virtual ~FacebookWebPage_I() = default;
  // The browser view, shown as the tab "Web".
  virtual QWidget* GetWidget() = 0;
  // Every activation of the page: signed out (no token in the publisher),
  // navigate to fbSignInUrl(); signed in, load fbUploadPageText and run
  // fbTokenScript in it. After every completed navigation the browser calls
  // CUpload2FacebookDlg::OnNavigateComplete, and "cmd" texts go to
  // fbOnPageCommand with the page's publisher.
  virtual void BuildPage(CFacebookPublisher& publisher) = 0;
};
using FacebookWebFactory_T = decltype(SharingUiHooks_S::webPage);
inline FacebookWebFactory_T& fbWebPageFactory() { return sharingUiHooks().webPage; }

class CUpload2FacebookDlg : public CWizardPage {
public:
  explicit CUpload2FacebookDlg(CUpload2FacebookWizard& wizard);
  ~CUpload2FacebookDlg() override;

  bool OnInitDialog() override;
  bool OnSetActive() override;
  // Back, and Finish shown disabled: the run starts from the sign-in.
  unsigned GetActiveButtons(unsigned) const override { return PSWIZB_BACK | PSWIZB_DISABLEDFINISH; }

  // From the browser: takes the token on the login-success page and queues
  // the run; a refusal cancels the wizard.
  void OnNavigateComplete(const kyWStr_C& url);
  void StartUpload();

  CFacebookPublisher m_Web;
  FacebookWebPage_I* GetWeb() const { return m_pWeb.get(); }
  CUpload2FacebookWizard& GetWizard() const { return m_wizard; }

private:
  CUpload2FacebookWizard& m_wizard;
  CTabPageWnds* m_TabPages = nullptr;
  std::unique_ptr<FacebookWebPage_I> m_pWeb;
  bool m_bQueued = false;
};

class CUpload2FacebookWizard : public CWizardSheet {
public:
  CUpload2FacebookWizard(CProjectMgr& projects, CPhotoManager& photos);
  ~CUpload2FacebookWizard() override;

  void Init();
  void Upload2Facebook();
  void Prepare2SendMsg(const kyWStr_C& pageLink, const kyWStr_C& pictureLink);
  bool DoPostMessage(const kyWStr_C& message, const kyWStr_C& name, const kyWStr_C& description);
  void ShowUploadPage();

  CProjectMgr& m_projects;
  CPhotoManager& m_photos;
  CSendPrjMsg2FBDlg m_SendMsgPage;
  CFacebookSelPhotoDlg m_SelPhotoPage;
  CFacebookEditPhotoCommentDlg m_EditCommentPage;
  CUpload2FacebookDlg m_UploadPage;
  kyWStr_C m_strHtmlLink;
  kyWStr_C m_strPictureLink;

protected:
  void OnWizardFinish() override { ShowUploadPage(); }

private:
  bool m_bRunDone = false;
};

// The main frame's command 33037.
void uiUploadToFacebook(CProjectMgr& projects, CPhotoManager& photos);
