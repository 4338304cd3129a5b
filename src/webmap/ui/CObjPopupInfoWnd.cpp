/*
 * Turns one map object into an HTML page, writes the page to a file and has a browser inside a
 * balloon load it. The balloon hands its object pointer to the form in Show and RefreshInfo, so
 * its SetObject takes effect at the next of these calls. The form picks the page builder by the
 * object's type and raises m_bLoading just before its own load; the browser cancels navigations
 * while that flag is down. The object is held by raw pointers that this code never deletes, so it
 * must outlive their use.
 */
#include "CObjPopupInfoWnd.h"

#include <QVBoxLayout>
#include <QWebEngineSettings>

#include "CProjectMgr.h"
#include "CStdioFileEx.h"
#include "kyUnicode.h"
#include "objInfoPages.h"
#include "optStore.h"
#include "qelObj.h"
#include "uiUtil.h"
#include "webmapUiResource.h"

namespace {
constexpr uint8_t kPoiType = 9;
constexpr uint8_t kLineType = 11;
}  // namespace

int& objInfoFileCounter()
{
  static int counter = 0;
  return counter;
}

// The form's browser: only the form's own loads go through.
class CObjInfoForm::Browser_C : public CMyHtmlEditCtrl {
public:
  Browser_C(CObjInfoForm* form) : CMyHtmlEditCtrl(form), m_form(form) {}
  bool OnBeforeNavigate(const QUrl& url, bool) override
  {
    m_form->m_lastUrl = url.toString();
    // True cancels: once a load has completed, a click on a link leads nowhere, though its address
    // has been recorded.
    return !m_form->m_bLoading;
  }
  void OnNavigateComplete(const kyWChar*) override
  {
    SetDesignMode(false);
    m_form->m_bLoading = false;
  }

private:
  CObjInfoForm* m_form;
};

CObjInfoForm::CObjInfoForm(QWidget* parent) : QWidget(parent)
{
  uiSetDlgId(this, IDD_OBJ_POPUP_INFO);
  m_browser = new Browser_C(this);
  uiSetCtlId(m_browser, IDC_OBJ_INFO_BROWSER);
  // Texts of imported projects may hold markup: the page runs no script.
  m_browser->page()->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
  m_browser->page()->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_browser);
}

void CObjInfoForm::ShowObjectInfo(bool navigate)
{
  if (!m_pObj)
    return;
  kyWStr_C html;
  if (m_pObj->GetUserType() == kPoiType) {
    CPoiInfoStylize s(m_pObj);
    s.unit = optGetLatLongUnit();
    s.GetHtml(html, 0);
  } else if (m_pObj->GetUserType() == kLineType) {
    CRouteInfoStylize s(m_pObj);
    s.unit = optGetDistanceUnit();
    s.GetHtml(html, 0);
  } else {
    // Other types have no info page: no file is written and the counter stays.
    return;
  }
  kyWStr_C folder = CProjectMgr::g_PrjMgr().GetActivePrjFolder();
  if (folder.GetLength() && folder.GetBuffer()[folder.GetLength() - 1] != u'/')
    folder.Append(u"/");
  int& counter = objInfoFileCounter();
  kyWStr_C path;
  path.Format(u"%sObjInfoTempFile%d.htm", folder.GetBuffer(), counter);
  // The counter moves on even when the page is not loaded, so successive pages get different
  // names; after file 4 comes file 0, which is overwritten.
  counter = (counter + 1) % 5;
  // UTF-16LE with its byte-order mark.
  std::string bytes = "\xFF\xFE";
  // Low byte first: 'A' (0x0041) becomes 41 00. The loop ends at the first zero unit, which is not
  // written.
  for (const kyWChar* p = html.GetBuffer(); *p; ++p) {
    bytes += char(*p & 0xFF);
    bytes += char(*p >> 8);
  }
  const std::string file = kyWcsToUtf8(path.GetBuffer());
  if (FILE* f = std::fopen(file.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  m_lastFile = QString::fromStdString(file);
  if (navigate && m_browser) {
    // The flag must be up before load(), or OnBeforeNavigate would cancel the form's own page.
    m_bLoading = true;
    const QUrl url = QUrl::fromLocalFile(m_lastFile);
    m_browser->TrustUrl(url);
    m_browser->page()->load(url);
  }
}

CObjPopupInfoWnd::CObjPopupInfoWnd()
{
  m_form = new CObjInfoForm(this);
  m_form->hide();
}

bool CObjPopupInfoWnd::Show(QWidget* parent, const QRect& anchor, bool noDelay)
{
  m_bShown = true;
  m_form->SetObject(m_pObj);
  const bool ok = CMyPopupMenuTipWnd::Show(parent, anchor, noDelay);
  m_form->show();
  m_form->ShowObjectInfo(true);
  return ok;
}

void CObjPopupInfoWnd::Hide()
{
  m_bShown = false;
  if (m_form)
    m_form->hide();
  CMyPopupMenuTipWnd::Hide();
}

void CObjPopupInfoWnd::RefreshInfo(bool navigate)
{
  m_form->SetObject(m_pObj);
  m_form->ShowObjectInfo(navigate);
}

void CObjPopupInfoWnd::resizeEvent(QResizeEvent* event)
{
  CMyPopupMenuTipWnd::resizeEvent(event);
  // The form fills the body, 10 pixels in, and keeps the tail's 50 free.
  const int top = IsPlacedBelow() ? 10 + kBalloonTailHeight : 10;
  const int bottom = IsPlacedBelow() ? 10 : 10 + kBalloonTailHeight;
  m_form->m_bPlacing = true;
  // A balloon of 300 by 200 placed below, with its tail of 50, has top 60 and bottom 10, which
  // leaves a form of 280 by 130.
  m_form->setGeometry(10, top, width() - 20, height() - top - bottom);
  m_form->m_bPlacing = false;
}
