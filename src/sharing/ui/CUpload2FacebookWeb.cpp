#include "CUpload2FacebookWeb.h"

#include <QFileInfo>
#include <QUrl>
#include <QWebEngineSettings>

#include <string>

#include "CProjectMgr.h"
#include "appUi.h"
#include "facebookWebCore.h"
#include "kyUnicode.h"
#include "platDirs.h"

namespace {

QString Q(const kyWStr_C& s)
{
  return QString::fromUtf16(s.GetBuffer(), s.GetLength());
}

// The same file, whatever form of file address the engine reports.
bool IsFile(const QString& url, const QString& path)
{
  const QUrl u(url);
  if (!u.isLocalFile() || path.isEmpty())
    return false;
  const QString a = QFileInfo(u.toLocalFile()).canonicalFilePath();
  return !a.isEmpty() && a == QFileInfo(path).canonicalFilePath();
}

}  // namespace

CUpload2FacebookWeb::CUpload2FacebookWeb(CUpload2FacebookDlg& owner) : m_owner(owner) {}

void fbAllowRemoteScripts(obWebBrowser& browser)
{
  // The pages are files we write; their scripts and styles come from the
  // web application's host.
  if (CWebBrowser2* ctrl = browser.GetCtrl())
    ctrl->page()->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
}

QWidget* CUpload2FacebookWeb::Create(int engine, QWidget* parent)
{
  m_owner.m_Web.m_strAccessToken.Empty();
  QWidget* ctrl = obWebBrowser::Create(engine, parent);
  fbAllowRemoteScripts(*this);
  return ctrl;
}

void CUpload2FacebookWeb::SignIn()
{
  m_pagePath.clear();
  Navigate(fbSignInUrl().GetBuffer());
}

void CUpload2FacebookWeb::BuildPage(CFacebookPublisher& publisher)
{
  CWaitCursor wait;
  if (publisher.m_strAccessToken.IsEmpty()) {
    SignIn();
    return;
  }
  // The project's folder; without a project the state folder (the data
  // folder is read-only).
  const kyWStr_C folder = m_owner.GetWizard().m_projects.GetActivePrjFolder();
  std::string dir = folder.IsEmpty() ? plat::StateDir() : kyWcsToUtf8(folder.GetBuffer());
  plat::MakeDirs(dir);
  while (dir.size() > 1 && dir.back() == '/')
    dir.pop_back();
  const std::string path = dir + "/" + kyWcsToUtf8(fbNextTempPageName().GetBuffer());
  m_pagePath = QString::fromStdString(path);
  if (!LoadHtml(fbUploadPageText(fbProgramPath(), GetEngine()), kyUtf8ToWcs(path.c_str()).c_str()))
    m_pagePath.clear();
}

bool CUpload2FacebookWeb::OnPageCommand(const kyWChar* text, bool* cancel)
{
  bool handled = false;
  const bool taken = fbOnPageCommand(kyWStr_C(text ? text : u""), &handled, m_owner.m_Web);
  // A page command never becomes a navigation of the page.
  if (handled && cancel)
    *cancel = true;
  return taken;
}

bool CUpload2FacebookWeb::ReloadPage()
{
  BuildPage(m_owner.m_Web);
  return true;
}

void CUpload2FacebookWeb::OnNavigateComplete(const kyWChar* url)
{
  const kyWStr_C address(url ? url : u"");
  // The upload page has loaded: it gets the token now, in memory only.
  const kyWStr_C& token = m_owner.m_Web.m_strAccessToken;
  if (!token.IsEmpty() && IsFile(Q(address), m_pagePath))
    if (CWebBrowser2* ctrl = GetCtrl())
      ctrl->ExecuteJS(fbTokenScript(token).GetBuffer());
  m_owner.OnNavigateComplete(address);
}

std::unique_ptr<FacebookWebPage_I> fbMakeWebPage(CUpload2FacebookDlg& page)
{
  auto view = std::make_unique<CUpload2FacebookWeb>(page);
  view->Create(1, &page);
  return view;
}

void CUpload2FacebookWeb::ShowProgressMsg(const kyWStr_C& text1, const kyWStr_C& text2)
{
  CallJS(u"appShowProgressMsg", {text1, text2});
}

void CUpload2FacebookWeb::UpdateProgressMsg(double value, const kyWStr_C& text)
{
  kyWStr_C number;
  number.Format(u"%.2f", value);
  CallJS(u"appUpdateProgressMsg", {number, text});
}

void CUpload2FacebookWeb::HideProgressMsg() { CallJS(u"appHideProgressMsg", {}); }
