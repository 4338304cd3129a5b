/*
 * Filters the navigations of the embedded browsers, turns command addresses into queued calls, and
 * calls script functions in the loaded page. The page class hands each navigation request to
 * i_OnNavigation, which drops it, lets it go on or passes a command to i_PostCommand; a timer then
 * starts i_RunQueued from the event loop, which calls OnPageCommand. One flag shared by all
 * controls keeps commands from overlapping. A page may send commands only if TrustUrl has recorded
 * its source, which Navigate does before it loads.
 */
#include "CWebBrowser2.h"

#include <QDir>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>

#include <string>

#include "kyCmdRegistry.h"
#include "kyJson.h"
#include "webBridge.h"
#include "webSchemes.h"

namespace {

// Shared by all controls, so a command started in one also holds back the others. No lock guards
// it: it relies on all of them living in the user-interface thread.
bool g_commandRunning = false;

QString Q(const kyWChar* s) { return QString::fromUtf16(s ? s : u""); }

// The key under which a page's source is recorded: scheme, host and port for web pages, so all
// pages of one site share it, but the single cleaned path for a local file. A missing port becomes
// 443 for https and 80 for http, which makes the written and the implied port equal. Other schemes
// get an empty key, which never counts as trusted.
QString SourceKey(const QUrl& url)
{
  if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
    return url.scheme() + QLatin1String("://") + url.host() + QLatin1Char(':') +
           QString::number(url.port(url.scheme() == QLatin1String("https") ? 443 : 80));
  if (url.isLocalFile())
    return QStringLiteral("file:") + QDir::cleanPath(url.toLocalFile());
  return QString();
}

std::u16string JsQuote(const kyWChar* text)
{
  std::u16string out;
  kyJsonQuote(out, text ? text : u"");
  return out;
}

}  // namespace

// ---- Page ---------------------------------------------------------------------

obWebEnginePage::obWebEnginePage(CWebBrowser2* owner) : QWebEnginePage(owner), m_owner(owner)
{
  webInstallSchemeHandlers(profile());
}

bool obWebEnginePage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame)
{
  return m_owner->i_OnNavigation(url, isMainFrame);
}

QWebEnginePage* obWebEnginePage::createWindow(WebWindowType)
{
  // Pages never open windows of their own.
  return nullptr;
}

void obWebEnginePage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&)
{
}

// ---- Script caller --------------------------------------------------------------

bool CWebPage::AttachDocument(QWebEnginePage* document)
{
  if (!document) {
    SetError(u"NULL pointer");
    return false;
  }
  m_spDoc = document;
  return true;
}

void CWebPage::SetError(const kyWChar* message)
{
  m_strError = u"JSCall Error:\n";
  m_strError.Append(message);
}

bool CWebPage::CallScriptArgs(const kyWChar* function, const std::vector<kyWStr_C>& args)
{
  if (m_spDoc.isNull()) {
    SetError(u"Cannot GetScript");
    return false;
  }
  std::u16string list;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i)
      list += u',';
    list += JsQuote(args[i].GetBuffer());
  }
  // The function is looked up by name in window, so its name is quoted data and not script text.
  // Arguments x and y give the list "x","y". The script answers with an empty text on success and
  // with the reason otherwise. It runs in the main world because the page's own functions are
  // defined there.
  const std::u16string script = u"(function(){ var f = window[" + JsQuote(function) +
                                u"]; if (typeof f !== 'function') return 'Unknown name.'; try { f.apply(window, [" +
                                list + u"]); return ''; } catch (e) { return String((e && e.message) || e || "
                                       u"'Exception occurred.'); } })()";
  // The answer may come after this object is gone, so the lambda shares the flag and tests it
  // before it touches a member.
  std::shared_ptr<bool> alive = m_alive;
  m_spDoc->runJavaScript(QString::fromStdU16String(script), QWebEngineScript::MainWorld,
                         [this, alive](const QVariant& result) {
                           const QString text = result.toString();
                           if (*alive && !text.isEmpty())
                             SetError(reinterpret_cast<const kyWChar*>(text.utf16()));
                         });
  // True means that the call was issued; a failure in the page shows up later in m_strError.
  return true;
}

// ---- Control ------------------------------------------------------------------

CWebBrowser2::CWebBrowser2(int engine, QWidget* parent) : QWebEngineView(parent), m_nEngine(engine)
{
  m_enginePage = new obWebEnginePage(this);
  m_enginePage->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
  setPage(m_enginePage);
  connect(m_enginePage, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
    if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus)
      i_LoadFailed(info.url(), info.errorString(), info.errorCode());
  });
  connect(m_enginePage, &QWebEnginePage::loadFinished, this, [this](bool ok) {
    if (ok)
      m_bLoaded = true;
    // Failed loads are reported too. The address is a temporary that ends with the call, so an
    // override must copy it to keep it.
    if (m_nEngine == 1)
      OnNavigateComplete(reinterpret_cast<const kyWChar*>(m_enginePage->url().toString().utf16()));
  });
}

CWebBrowser2::~CWebBrowser2()
{
  m_bClosing = true;
  m_queue.clear();
  // The page goes before its view: the engine may still be answering it.
  if (QWebEnginePage* page = m_enginePage.data()) {
    m_enginePage = nullptr;
    delete page;
  }
}

bool CWebBrowser2::IsCommandRunning() { return g_commandRunning; }

void CWebBrowser2::TrustUrl(const QUrl& url)
{
  const QString key = SourceKey(url);
  if (!key.isEmpty())
    m_trusted.insert(key);
}

void CWebBrowser2::Navigate(const kyWChar* url)
{
  const QUrl target(Q(url));
  TrustUrl(target);
  m_enginePage->load(target);
}

void CWebBrowser2::ExecuteJS(const kyWChar* code)
{
  m_enginePage->runJavaScript(Q(code));
}

bool CWebBrowser2::i_IsTrustedSource() const
{
  const QString key = SourceKey(m_enginePage->url());
  return !key.isEmpty() && m_trusted.count(key);
}

bool CWebBrowser2::i_OnNavigation(const QUrl& url, bool isMainFrame)
{
  const std::string encoded = url.toString(QUrl::FullyEncoded).toStdString();
  const kyWStr_C text = webDecodeCommandUrl(encoded);
  if (url.scheme() == QLatin1String("cmd") || webIsPageCommand(text.GetBuffer())) {
    // An address handed back to the engine comes through here again. It is let through once and
    // the mark is cleared, so the same address counts as a command the next time.
    if (m_nEngine == 1 && url == m_passOnce) {
      m_passOnce.clear();
      return true;
    }
    // Commands come only from the main frame of a page the control loaded
    // itself; anything else is dropped, as are oversized texts.
    if (!isMainFrame || !i_IsTrustedSource() || text.GetLength() > kWebMaxCommandChars)
      return false;
    if (m_nEngine == 0) {
      i_PostCommand(text, url);
      return false;
    }
    // Engine 1 reads the page's appData before it decides.
    QPointer<CWebBrowser2> self(this);
    // The answer comes later, so the navigation is cancelled now and, if there is nothing to
    // deliver, loaded again with m_passOnce set. The application world sees the page's elements
    // but not its script variables.
    m_enginePage->runJavaScript(
        QStringLiteral("(function(){var e=document.getElementById('appData');return e?e.innerText:'';})()"),
        QWebEngineScript::ApplicationWorld, [self, text, url](const QVariant& v) {
          if (self.isNull() || self->m_bClosing)
            return;
          const QString data = v.toString();
          const WebCmdPick_S pick =
              webPickIeCommand(text.GetBuffer(), reinterpret_cast<const kyWChar*>(data.utf16()));
          if (pick.deliver && pick.text.GetLength() <= kWebMaxCommandChars) {
            self->i_PostCommand(pick.text, url);
          } else {
            self->m_passOnce = url;
            self->m_enginePage->load(url);
          }
        });
    return false;
  }
  // The cast requires that every control created with engine 1 is a CIeWebBrowser.
  if (m_nEngine == 1)
    static_cast<CIeWebBrowser*>(this)->m_strUrl = reinterpret_cast<const kyWChar*>(url.toString().utf16());
  return !OnBeforeNavigate(url, isMainFrame);
}

void CWebBrowser2::i_PostCommand(const kyWStr_C& text, const QUrl& url)
{
  if (m_bClosing)
    return;
  if (m_onCommandTaken)
    m_onCommandTaken(text);
  m_queue.push_back({text, url});
  if (!m_bDrainPosted) {
    m_bDrainPosted = true;
    QTimer::singleShot(0, this, [this] { i_RunQueued(); });
  }
}

void CWebBrowser2::i_RunQueued()
{
  // Cleared before the command runs, so that commands arriving meanwhile can post a drain of their
  // own.
  m_bDrainPosted = false;
  if (m_queue.empty())
    return;
  // One at a time: a command that pumps events (a modal dialog, an upload)
  // or a long command of the program makes the rest wait.
  if (g_commandRunning || g_CmdRegistry()->IsBusy()) {
    m_bDrainPosted = true;
    QTimer::singleShot(20, this, [this] { i_RunQueued(); });
    return;
  }
  Pending next = m_queue.front();
  m_queue.pop_front();
  // OnPageCommand may delete this control, so no member is touched afterwards until the guard has
  // been checked. The running flag lies outside the object and can be reset first.
  QPointer<CWebBrowser2> self(this);
  g_commandRunning = true;
  // Engine 0 starts with cancel set, engine 1 with it clear; if an engine 1 owner leaves it clear,
  // the address is loaded after all.
  bool cancel = m_nEngine == 0;
  OnPageCommand(next.text.GetBuffer(), &cancel);
  g_commandRunning = false;
  if (self.isNull())
    return;
  if (m_nEngine == 1 && !cancel) {
    m_passOnce = next.url;
    m_enginePage->load(next.url);
  }
  if (!m_queue.empty() && !m_bDrainPosted) {
    m_bDrainPosted = true;
    QTimer::singleShot(0, this, [this] { i_RunQueued(); });
  }
}

void CWebBrowser2::i_LoadFailed(const QUrl& url, const QString& error, int code)
{
  // A failed data address may be the error page itself; answering it with another error page could
  // repeat without end.
  if (m_nEngine != 0 || url.scheme() == QLatin1String("data") || url.scheme() == QLatin1String("cmd"))
    return;
  const std::string html =
      webLoadErrorHtml(url.toString().toStdString(), error.toStdString(), code);
  if (html.empty())
    return;
  m_enginePage->load(QUrl(QString::fromStdString(webMakeDataUri(html, "text/html"))));
}

void CCefWebBrowserV2::CallJSFunc(const kyWChar* function, const std::vector<kyWStr_C>& args)
{
  ExecuteJS(webBuildCallScript(function, args).GetBuffer());
}

void CIeWebBrowser::CallJSFunc(const kyWChar* function, const std::vector<kyWStr_C>& args)
{
  // The page is attached at the first call, and again if the attached one has been deleted.
  if (!m_page.HasDocument())
    m_page.AttachDocument(GetDocument());
  m_page.CallScriptArgs(function, args);
}

// gcc says it is built with the address checker one way, clang another.
#if defined(__SANITIZE_ADDRESS__)
#define WEB_ADDRESS_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define WEB_ADDRESS_CHECKED 1
#endif
#endif
#if defined(WEB_ADDRESS_CHECKED)
// The browser engine deletes some of its own objects through a base of
// another size; the address checker's report of that is not about our code.
extern "C" const char* __asan_default_options()
{
  // The checker's runtime looks this function up by name at start, hence the C linkage.
  return "new_delete_type_mismatch=0";
}
#endif
#undef WEB_ADDRESS_CHECKED
