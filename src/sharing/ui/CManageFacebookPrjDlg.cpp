/*
 * Hosts a browser view for managing uploaded projects and connects it to m_web, which decides what
 * the view shows. The constructor builds the frame and gives m_web its callbacks; OnInitDialog
 * then makes the view and asks for the first page. It has to run before exec, as
 * uiManageUploadedProjects does.
 */
#include "CManageFacebookPrjDlg.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "CProjectMgr.h"
#include "CTabPageWnds.h"
#include "appUi.h"
#include "sharingUiResource.h"
#include "uiStrings.h"
#include "uiUtil.h"

CManageFacebookPrjDlg::CManageFacebookPrjDlg(CProjectMgr& projects, QWidget* parent) : QDialog(parent)
{
  uiSetDlgId(this, IDD_MANAGE_FACEBOOK_PRJ);
  setWindowTitle(uiLoadString(IDS_MANAGE_FB_PRJ_CAPTION));
  m_TabPages = new CTabPageWnds(this);
  uiSetCtlId(m_TabPages, IDC_FB_TABS);
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  uiSetCtlId(line, IDC_FB_MANAGE_LINE);
  auto* close = new QPushButton(uiLoadString(IDS_CLOSE), this);
  uiSetCtlId(close, IDOK);
  close->setDefault(true);
  connect(close, &QPushButton::clicked, this, [this] { done(IDOK); });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_TabPages, 1);
  layout->addWidget(line);
  layout->addLayout(buttons);
  resize(800, 560);

  // The callbacks are set before the view exists, so those using m_pView test it first; without a
  // view, loadHtml reports false. projects is captured by reference and must outlive the dialog.
  m_web.projectFolder = [&projects] { return projects.GetActivePrjFolder(); };
  m_web.navigate = [this](const kyWStr_C& url) {
    if (m_pView)
      m_pView->Navigate(url);
  };
  m_web.loadHtml = [this](const kyWStr_C& text, const kyWStr_C& path) {
    return m_pView && m_pView->LoadHtml(text, path);
  };
}

CManageFacebookPrjDlg::~CManageFacebookPrjDlg() = default;

void CManageFacebookPrjDlg::OnInitDialog()
{
  // The token is cleared and the view made before BuildPage, which needs both done to start signed
  // out and have somewhere to show its page.
  m_web.ResetAccessToken();
  m_pView = fbManageViewFactory()(*this);
  if (m_pView && m_pView->GetWidget())
    m_TabPages->InsertPage(m_pView->GetWidget(), uiLoadString(IDS_SHARE_WEB_TAB));
  m_web.BuildPage();
}

void uiManageUploadedProjects(CProjectMgr& projects)
{
  CManageFacebookPrjDlg dlg(projects);
  dlg.OnInitDialog();
  dlg.exec();
}
