// The sharing pages in the real browser engine against loopback stand-ins of
// Facebook, Graph and the web application: the wizard's sign-in through an
// authorize endpoint that redirects (the token taken only on the exact
// login-success page), the upload page that gets the token by a script call
// and never in its file, and the manager's page whose script asks for a
// deletion, which is asked first and then sent.
#include <gtest/gtest.h>

#include <QTabWidget>
#include <QWebEnginePage>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "CManageFacebookPrjDlg.h"
#include "CManageFacebookPrjWebView.h"
#include "CUpload2FacebookWeb.h"
#include "appUi.h"
#include "facebookWebCore.h"
#include "facebookWizard.h"
#include "kyUnicode.h"
#include "photoTestUtil.h"
#include "serviceFakes.h"
#include "sharingUiInstall.h"
#include "shellHelpers.h"
#include "testEnv.h"
#include "webUiTestUtil.h"

namespace {

using namespace phototest;
using loopback::HttpReply;
using loopback::HttpRequest;
using loopback::ScriptedHttpServer;
using webuitest::WaitTrue;
namespace fs = std::filesystem;

constexpr char kToken[] = "EAA-browser-token-77";
constexpr char kManagerToken[] = "EAA-manager-token-88";

HttpReply Html(const std::string& body)
{
  HttpReply r = HttpReply::Text("<html><body>" + body + "</body></html>");
  r.contentType = "text/html; charset=utf-8";
  return r;
}

HttpReply Script(const std::string& body)
{
  HttpReply r = HttpReply::Text(body);
  r.contentType = "application/javascript";
  return r;
}

// Facebook's sign-in and Graph, and the web application, as they answer.
struct Services {
  std::mutex lock;
  std::vector<std::string> calls;  // method, path and query
  std::vector<std::vector<sharetest::Part>> forms;
  std::string authorizeTarget;  // where the authorize endpoint redirects
  std::string decoyTarget;      // where the decoy page sends the browser
  int managerScripts = 0;
  HttpReply operator()(const HttpRequest& req)
  {
    std::lock_guard<std::mutex> g(lock);
    calls.push_back(req.method + " " + req.path + (req.query.empty() ? "" : "?" + req.query));
    forms.push_back(sharetest::ParseMultipart(req));
    const std::string& p = req.path;
    if (p == "/graph/oauth/authorize")
      return HttpReply::Redirect(authorizeTarget);
    if (p == "/fbweb/other.html")
      return Html("elsewhere<script>window.addEventListener('load', function () { setTimeout(function () {"
                  " location.replace('" + decoyTarget + "'); }, 0); });</script>");
    if (p == "/fbweb/connect/login_success.html")
      return Html("Success");
    if (p == "/graph/me")
      return HttpReply::Text("{\"id\": \"1000042\"}");
    if (p == "/facebookApp/api_v3/requestHtmlLink.php")
      return HttpReply::Text("{\"link\": \"https://app.example/trip/42\"}");
    if (p == "/facebookApp/api_v3/uploadGMapFile.php")
      return HttpReply::Text("{\"link\": \"https://app.example/trip/42.htm\"}");
    if (p == "/graph/me/feed")
      return HttpReply::Text("{\"id\": \"123_456\"}");
    if (p == "/facebookApp/api_v3/updateProject.php" || p == "/facebookApp/api_v3/deleteProject.php")
      return HttpReply::Text("ok");
    if (p == "/webApp/Mirelta/V3.0/js/facebook/manageFacebookPrjUI.js") {
      // The trips page's script: the first time it asks to delete trip 17
      // (as the user's click would), afterwards it only shows the list.
      if (managerScripts++ == 0)
        return Script("window.showContextMenu = function () { return false; };\n"
                      "window.addEventListener('load', function () {\n"
                      "  if (gUserID !== '1000042' || strCapDelete !== 'Delete') return;\n"
                      "  var text = 'cmd:userDeletePrj:' + JSON.stringify({prjID: '17'});\n"
                      "  document.getElementById('appData').textContent = text;\n"
                      "  window.location.href = text;\n"
                      "});\n");
      return Script("window.showContextMenu = function () { return false; };\nwindow.listShown = true;\n");
    }
    return HttpReply::Text("not here", 404);
  }
  std::vector<std::string> Calls()
  {
    std::lock_guard<std::mutex> g(lock);
    return calls;
  }
  size_t Find(const std::string& prefix)
  {
    std::lock_guard<std::mutex> g(lock);
    for (size_t i = 0; i < calls.size(); ++i)
      if (calls[i].rfind(prefix, 0) == 0)
        return i;
    return size_t(-1);
  }
};

// Facebook's web site and script host on the test server too: nothing
// leaves the machine.
struct Options : sharetest::TestOptions {
  using sharetest::TestOptions::TestOptions;
  std::string GetFacebookWebUrl() const override { return GetFlickrApiUrl() + "/fbweb"; }
  std::string GetFacebookSdkUrl() const override { return GetFlickrApiUrl() + "/sdk"; }
};

std::vector<std::string> g_opened;
bool RecordOpen(const kyWChar* target)
{
  g_opened.push_back(kyWcsToUtf8(target));
  return true;
}

std::string ReadFile(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every file under the folders that holds the secret, in UTF-8 or UTF-16LE.
std::vector<std::string> FilesHolding(const std::vector<std::string>& folders, const std::string& secret)
{
  std::string wide;
  for (char c : secret)
    wide += std::string{c, '\0'};
  std::vector<std::string> out;
  for (const std::string& folder : folders) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      if (!it->is_regular_file())
        continue;
      const std::string bytes = ReadFile(it->path().string());
      if (bytes.find(secret) != std::string::npos || bytes.find(wide) != std::string::npos)
        out.push_back(it->path().string());
    }
  }
  return out;
}

struct FacebookBrowser : ::testing::Test {
  FacebookBrowser()
  {
    SetAppUi(&ui);
    SetShellOpenFn(&RecordOpen);
    g_opened.clear();
    InstallSharingUi();  // the real browser pages
  }
  ~FacebookBrowser() override
  {
    SetShellOpenFn(nullptr);
    SetAppUi(nullptr);
  }
  std::string Success() const { return server.Url() + "/fbweb/connect/login_success.html"; }
  std::vector<std::string> Shown() const
  {
    std::vector<std::string> out;
    for (const auto& s : ui.GetShown())
      out.push_back(kyWcsToUtf8(s.text.GetBuffer()));
    return out;
  }
  std::vector<std::string> Folders() const { return {f.dir.path(), std::getenv("MIRELTA_STATE_DIR")}; }
  static void ExpectOnlyTab(QWidget* owner, QWidget* view)
  {
    auto* tabs = owner->findChild<QTabWidget*>(QStringLiteral("ctl_1462"));
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 1);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Web"));
    EXPECT_EQ(tabs->widget(0), view);
  }

  Services services;
  ScriptedHttpServer server{std::ref(services)};
  Options options{server.Url()};
  ScriptedUi_C ui;
  Fixture f;
};

}  // namespace

TEST_F(FacebookBrowser, SignInThenTheUploadPageGetsTheTokenByScriptOnly)
{
  // The authorize endpoint sends the browser to another page that carries
  // the login-success address and a token in its query; that page goes on
  // to the real login-success page.
  services.authorizeTarget = server.Url() + "/fbweb/other.html?next=" + Success() + "&access_token=STOLEN";
  services.decoyTarget = Success() + "#access_token=" + kToken + "&expires_in=5183";
  CUpload2FacebookWizard wizard(f.mgr, f.lib);
  wizard.Init();
  ASSERT_TRUE(wizard.Start());
  wizard.SetActivePage(2);
  wizard.OnCommand(ID_WIZFINISH);
  auto* web = dynamic_cast<CUpload2FacebookWeb*>(wizard.m_UploadPage.GetWeb());
  ASSERT_NE(web, nullptr);
  EXPECT_EQ(web->GetEngine(), 1);
  ExpectOnlyTab(&wizard.m_UploadPage, web->GetWidget());

  // Signed in, the run goes and the wizard closes.
  ASSERT_TRUE(uitest::PumpUntil([&] { return wizard.IsEnded(); }));
  EXPECT_EQ(wizard.GetResult(), IDOK);
  EXPECT_TRUE(Shown().empty()) << Shown().front();
  const std::vector<std::string> calls = services.Calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0], "GET /graph/oauth/authorize?client_id=&redirect_uri=" + Success() +
                          "&type=user_agent&display=popup&scope=user_photos,photo_upload,publish_stream,"
                          "status_update,create_note,read_stream,email,create_event,rsvp_event");
  const size_t decoy = services.Find("GET /fbweb/other.html");
  const size_t success = services.Find("GET /fbweb/connect/login_success.html");
  const size_t me = services.Find("GET /graph/me?");
  ASSERT_LT(decoy, success);
  ASSERT_LT(success, me);
  EXPECT_EQ(calls[me], std::string("GET /graph/me?access_token=") + kToken);
  EXPECT_NE(services.Find(std::string("POST /graph/me/feed?access_token=") + kToken), size_t(-1));
  for (size_t i = decoy + 1; i < calls.size(); ++i)
    EXPECT_EQ(calls[i].find("STOLEN"), std::string::npos) << calls[i];
  EXPECT_EQ(g_opened, (std::vector<std::string>{server.Url() + "/fbweb"}));

  // Shown again with the token: the upload page, which gets the token in
  // the page and tells the program it is ready.
  std::vector<std::string> commands;
  web->GetCtrl()->m_onCommandTaken = [&commands](const kyWStr_C& text) {
    commands.push_back(kyWcsToUtf8(text.GetBuffer()));
  };
  web->BuildPage(wizard.m_UploadPage.m_Web);
  QWebEnginePage* page = web->GetCtrl()->page();
  EXPECT_TRUE(WaitTrue(page, QStringLiteral("typeof gvoAccessToken === 'string' && gvoAccessToken === '%1' && "
                                            "gBrowserEngine === 'IE'").arg(kToken)));
  ASSERT_TRUE(uitest::PumpUntil([&] {
    return !commands.empty() && web->GetCtrl()->PendingCommands() == 0 && !CWebBrowser2::IsCommandRunning();
  }));
  EXPECT_EQ(commands[0], "cmd:onInitWeb:{}");
  // The page's progress message, shown, updated and hidden by the program.
  web->ShowProgressMsg(kyWStr_C(u"Uploading"), kyWStr_C(u"photo 1"));
  EXPECT_TRUE(WaitTrue(page, "(function(){ var e = document.querySelector('.obfb-progress');"
                             " return !!e && e.textContent === 'Uploading photo 1' && e.style.display === 'block'; })()"));
  web->UpdateProgressMsg(12.5, kyWStr_C(u"%"));
  EXPECT_TRUE(WaitTrue(page, "document.querySelector('.obfb-progress').textContent === '12.50 %'"));
  web->HideProgressMsg();
  EXPECT_TRUE(WaitTrue(page, "document.querySelector('.obfb-progress').style.display === 'none'"));
  // The page file may use the web application's scripts.
  EXPECT_NE(services.Find("GET /webApp/extJS/ext-3.2.1/ext-all.js"), size_t(-1));
  EXPECT_TRUE(Shown().empty()) << Shown().front();
  const std::string file = web->GetPagePath().toStdString();
  EXPECT_EQ(fs::path(file).parent_path() / "", fs::path(A(f.mgr.GetActivePrjFolder())));
  EXPECT_EQ(fs::path(file).filename().string().rfind("Upload2FacebookTempFile", 0), 0u) << file;
  EXPECT_NE(ReadFile(file).find("var gvoAccessToken = '';\n"), std::string::npos);
  // The token is in no file: page files, trace, settings.
  EXPECT_EQ(FilesHolding(Folders(), kToken), std::vector<std::string>{});
  EXPECT_EQ(FilesHolding(Folders(), "STOLEN"), std::vector<std::string>{});
}

TEST_F(FacebookBrowser, ManagerPageAsksThenDeletesTheTripItsScriptNames)
{
  services.authorizeTarget = Success() + "#access_token=" + kManagerToken + "&expires_in=60";
  ui.QueueButton(IDYES);
  CManageFacebookPrjDlg dlg(f.mgr);
  dlg.OnInitDialog();
  auto* view = dynamic_cast<CManageFacebookPrjWebView*>(dlg.GetView());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetEngine(), 1);
  ExpectOnlyTab(&dlg, view->GetWidget());

  // Signed in, the page's script names trip 17: asked, sent, and the page
  // shown anew.
  QWebEnginePage* page = view->GetCtrl()->page();
  ASSERT_TRUE(uitest::PumpUntil([&] { return services.Find("POST /facebookApp/api_v3/deleteProject.php") != size_t(-1); }))
      << ::testing::PrintToString(services.Calls()) << ::testing::PrintToString(Shown());
  EXPECT_TRUE(WaitTrue(page, QStringLiteral("window.listShown === true")));
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Are you sure you want to delete this trip?"}));
  EXPECT_EQ(A(dlg.Web().m_strUserId), "1000042");

  const std::vector<std::string> calls = services.Calls();
  EXPECT_EQ(calls.at(0), "GET /graph/oauth/authorize?client_id=&redirect_uri=" + Success() +
                             "&type=user_agent&display=popup&scope=publish_stream");
  EXPECT_EQ(calls.at(services.Find("GET /graph/me?")), std::string("GET /graph/me?access_token=") + kManagerToken);
  size_t deletions = 0;
  for (size_t i = 0; i < calls.size(); ++i) {
    if (calls[i] != "POST /facebookApp/api_v3/deleteProject.php")
      continue;
    ++deletions;
    std::lock_guard<std::mutex> g(services.lock);
    EXPECT_EQ(sharetest::FindPart(services.forms[i], "projectID")->value, "17");
    EXPECT_EQ(sharetest::FindPart(services.forms[i], "userID")->value, "1000042");
  }
  EXPECT_EQ(deletions, 1u);
  EXPECT_EQ(FilesHolding(Folders(), kManagerToken), std::vector<std::string>{});
}
