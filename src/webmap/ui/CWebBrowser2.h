// The embedded browser controls. Both engines of the program are Qt WebEngine
// views with a page class of our own; the engine value picks the rules:
//
// - engine 0 (CCefWebBrowserV2): a "cmd" navigation is always cancelled and
//   its text goes to OnPageCommand; script calls are script texts run in the
//   page (fire and forget); a failed load shows a small error page.
// - engine 1 (CIeWebBrowser): a "cmd" navigation hands on the page's appData
//   text (or the address) and is cancelled only when the owner says so;
//   every completed load is reported; script calls go through CWebPage.
//
// Page commands are taken only from the main frame of a page the control
// loaded itself, and never run inside the engine's callback: they are posted
// to the user-interface thread and run one at a time, in arrival order, and
// not while a command of the program's command registry runs.
#pragma once

#include <QPointer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "kyWStr.h"

class CWebBrowser2;

// The page class of every control.
class obWebEnginePage : public QWebEnginePage {
public:
  explicit obWebEnginePage(CWebBrowser2* owner);

protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
  QWebEnginePage* createWindow(WebWindowType type) override;
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                const QString& source) override;

private:
  CWebBrowser2* m_owner;
};

// Calls functions of a loaded page with string arguments (engine 1's script
// caller). The call is issued and returns at once; m_strError holds
// "JSCall Error:\n" and the reason once the page has answered a failed call.
class CWebPage {
public:
  // The engine may answer a call while the page goes away: answers check
  // that the caller still lives.
  virtual ~CWebPage() { *m_alive = false; }
  bool AttachDocument(QWebEnginePage* document);
  bool CallScriptArgs(const kyWChar* function, const std::vector<kyWStr_C>& args);
  bool CallScript0(const kyWChar* function) { return CallScriptArgs(function, {}); }
  bool CallScript1(const kyWChar* function, const kyWStr_C& a) { return CallScriptArgs(function, {a}); }
  bool CallScript2(const kyWChar* function, const kyWStr_C& a, const kyWStr_C& b)
  {
    return CallScriptArgs(function, {a, b});
  }
  bool CallScript3(const kyWChar* function, const kyWStr_C& a, const kyWStr_C& b, const kyWStr_C& c)
  {
    return CallScriptArgs(function, {a, b, c});
  }
  // The page that runs the document's script; false ("NULL pointer")
  // without a document.
  bool GetScriptDispatch(QWebEnginePage** out);
  // The texts of the document's script elements, in document order, handed
  // to done once the page answers; false ("NULL pointer") without a document.
  bool GetScriptElements(std::function<void(const std::vector<kyWStr_C>&)> done);
  // The system's message text for an error number; "FormatMessage Netive
  // Error" when the system has none.
  static kyWStr_C GetSystemErrorText(int code);
  // Reads the next token of the script text (separated by blanks, tabs and
  // line ends; comments between "/*" and "*/" are skipped) and removes what
  // it read from the text; empty at the end.
  static kyWStr_C NextToken(kyWStr_C& script);
  // At the next "function" token: the function's name, its parameter names
  // in params, and the text after the parameter list left in script. An
  // empty name when the text holds no further function.
  static kyWStr_C ScanScriptFunctions(kyWStr_C& script, std::vector<kyWStr_C>& params);
  CWebPage() = default;
  CWebPage(const CWebPage&) = delete;
  CWebPage& operator=(const CWebPage&) = delete;
  void SetError(const kyWChar* message);
  bool HasDocument() const { return !m_spDoc.isNull(); }

  kyWStr_C m_strError;

private:
  QPointer<QWebEnginePage> m_spDoc;
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

class CWebBrowser2 : public QWebEngineView {
public:
  CWebBrowser2(int engine, QWidget* parent);
  ~CWebBrowser2() override;

  int GetEngine() const { return m_nEngine; }
  obWebEnginePage* GetDocument() const { return m_enginePage; }
  // Loads the address; the page it shows may then send commands.
  virtual void Navigate(const kyWChar* url);
  // Runs script text in the main frame (nothing before the first load).
  void ExecuteJS(const kyWChar* code);

  // Up-calls of the engines.
  virtual bool OnPageCommand(const kyWChar* /*text*/, bool* /*cancel*/) { return true; }
  virtual void OnNavigateComplete(const kyWChar* /*url*/) {}
  // Every other navigation (engine 1's BeforeNavigate2); true cancels it.
  virtual bool OnBeforeNavigate(const QUrl& /*url*/, bool /*mainFrame*/) { return false; }

  // The commands waiting to run, and whether one runs now (process-wide).
  size_t PendingCommands() const { return m_queue.size(); }
  static bool IsCommandRunning();
  // True from the start of destruction on.
  bool IsClosing() const { return m_bClosing; }
  // Every page command the control took (for the tests): the decoded text.
  std::function<void(const kyWStr_C&)> m_onCommandTaken;

  // The engine navigation handler (obWebEnginePage).
  bool i_OnNavigation(const QUrl& url, bool isMainFrame);
  // Drops what the control trusts (a new page of another origin).
  void TrustUrl(const QUrl& url);

protected:
  bool i_IsTrustedSource() const;
  void i_PostCommand(const kyWStr_C& text, const QUrl& url);
  void i_RunQueued();
  void i_LoadFailed(const QUrl& url, const QString& error, int code);

  int m_nEngine;
  // Set first thing in the destructor: the engine answers pending script
  // calls while its page is deleted, and those answers must do nothing.
  bool m_bClosing = false;
  QString m_lastDesignMode;
  QPointer<obWebEnginePage> m_enginePage;
  bool m_bLoaded = false;  // a page has loaded
  std::set<QString> m_trusted;  // origins and file addresses it loaded itself
  QUrl m_passOnce;              // an engine-1 command address let through
  struct Pending {
    kyWStr_C text;
    QUrl url;
  };
  std::deque<Pending> m_queue;
  bool m_bDrainPosted = false;
};

// Engine 0.
class CCefWebBrowserV2 : public CWebBrowser2 {
public:
  explicit CCefWebBrowserV2(QWidget* parent) : CWebBrowser2(0, parent) {}
  void CallJSFunc(const kyWChar* function, const std::vector<kyWStr_C>& args);
};

// Engine 1.
class CIeWebBrowser : public CWebBrowser2 {
public:
  explicit CIeWebBrowser(QWidget* parent) : CWebBrowser2(1, parent) {}
  void CallJSFunc(const kyWChar* function, const std::vector<kyWStr_C>& args);

  CWebPage m_page;
  kyWStr_C m_strUrl;
};
