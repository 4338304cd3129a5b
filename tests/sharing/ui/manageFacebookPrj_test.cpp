// The uploaded-projects manager without its browser: sign-in only from the
// exact login-success page, the page against its expected file with the
// user id escaped, the deletion asked first and sent, the page files in
// turn, and no sign-in loop when the user id cannot be read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include <QPushButton>

#include "CManageFacebookPrjDlg.h"
#include "CProjectMgr.h"
#include "appUi.h"
#include "golden.h"
#include "kyUnicode.h"
#include "manageFacebookPrj.h"
#include "resStrings.h"
#include "serviceFakes.h"
#include "stringTableScope.h"
#include "testEnv.h"

namespace {

using loopback::HttpReply;
using loopback::HttpRequest;
using loopback::ScriptedHttpServer;

std::string A(const kyWStr_C& s) { return kyWcsToUtf8(s.GetBuffer()); }
kyWStr_C W(const std::string& s) { return kyWStr_C(kyUtf8ToWcs(s.c_str()).c_str()); }

struct WebApp {
  std::mutex lock;
  std::vector<std::string> calls;
  std::vector<std::vector<sharetest::Part>> forms;
  std::string meAnswer = "{\"id\": \"10'0<42>\"}";
  HttpReply deleteAnswer = HttpReply::Text("{\"ok\": 1}");
  HttpReply operator()(const HttpRequest& req)
  {
    std::lock_guard<std::mutex> g(lock);
    calls.push_back(req.method + " " + req.path);
    forms.push_back(sharetest::ParseMultipart(req));
    if (req.path == "/graph/me")
      return HttpReply::Text(meAnswer);
    if (req.path == "/facebookApp/api_v3/deleteProject.php")
      return deleteAnswer;
    return HttpReply::Text("{\"ok\": 1}");
  }
};

// Every service on the test server except the web application's root,
// which stays the default so the page matches its expected file.
struct Options : sharetest::TestOptions {
  using sharetest::TestOptions::TestOptions;
  std::string GetFacebookWebUrl() const override { return GetFlickrApiUrl() + "/fbweb"; }
  std::string GetWebAppUrl() const override { return root; }
  std::string root;
};

struct ManagePrj : ::testing::Test {
  ManagePrj()
  {
    SetAppUi(&ui);
    options.root = server.Url();
    web.navigate = [this](const kyWStr_C& url) { navigated.push_back(A(url)); };
    web.loadHtml = [this](const kyWStr_C& text, const kyWStr_C& path) {
      loaded.push_back(A(path));
      std::ofstream(A(path), std::ios::binary) << A(text);
      return true;
    };
    web.projectFolder = [this] { return W(project); };
  }
  ~ManagePrj() override { SetAppUi(nullptr); }
  void SignInAs(const std::string& token)
  {
    web.OnNavigateComplete(W(server.Url() + "/fbweb/connect/login_success.html#access_token=" + token +
                             "&expires_in=5000"));
  }
  std::vector<std::string> Shown() const
  {
    std::vector<std::string> out;
    for (const auto& s : ui.GetShown())
      out.push_back(A(s.text));
    return out;
  }

  WebApp app;
  ScriptedHttpServer server{std::ref(app)};
  Options options{server.Url()};
  ScriptedUi_C ui;
  testenv::TempDir dir;
  std::string project = dir.path();
  CManageFacebookPrjWeb web;
  std::vector<std::string> navigated, loaded;
};

}  // namespace

TEST_F(ManagePrj, SignInThenThePageWithTheUserIdEscaped)
{
  web.BuildPage();
  ASSERT_EQ(navigated.size(), 1u);
  EXPECT_NE(navigated[0].find("/oauth/authorize?client_id=&redirect_uri="), std::string::npos);
  EXPECT_NE(navigated[0].find("scope=publish_stream"), std::string::npos);

  // Another page carrying the address in its query: nothing taken.
  web.OnNavigateComplete(W(server.Url() + "/fbweb/x?u=" + server.Url() +
                           "/fbweb/connect/login_success.html#access_token=STOLEN"));
  EXPECT_TRUE(web.m_strAccessToken.IsEmpty());
  CManageFacebookPrjWeb::SetPageSeq(3);
  SignInAs("EAAtoken");
  EXPECT_EQ(A(web.m_strAccessToken), "EAAtoken");
  EXPECT_EQ(A(web.m_strUserId), "10'0<42>");
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded[0], project + "/ManageFacebookPrjTempFile3.htm");

  // The page against its expected file, the server's address put back to
  // a fixed one.
  std::ifstream in(loaded[0], std::ios::binary);
  std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(page.find("var gUserID = '10\\'0\\x3C42>';\n"), std::string::npos);
  EXPECT_EQ(page.find("EAAtoken"), std::string::npos);
  for (size_t at; (at = page.find(server.Url())) != std::string::npos;)
    page.replace(at, server.Url().size(), "http://webapp.example");
  std::string data = std::getenv("MIRELTA_DATA_DIR");
  while (!data.empty() && data.back() == '/')
    data.pop_back();
  const size_t at = page.find("var gvoProdPath = '" + data + "/'");
  ASSERT_NE(at, std::string::npos);
  page.replace(at, 19 + data.size(), "var gvoProdPath = '/data");
  const std::string fixed = dir.file("page.htm");
  std::ofstream(fixed, std::ios::binary) << page;
  testenv::ExpectGolden(fixed, std::string(MIRELTA_TRIP_GOLDEN_DIR) + "/manage_page.htm");
}

TEST_F(ManagePrj, DeletionsAskFirstAndWriteThePageFilesInTurn)
{
  SignInAs("EAAtoken");
  CManageFacebookPrjWeb::SetPageSeq(3);
  loaded.clear();
  bool handled = false;

  // Asked; No sends nothing.
  ui.QueueButton(IDNO);
  EXPECT_TRUE(web.OnPageCommand(u"cmd:userDeletePrj:{\"prjID\":\"17\"}", &handled));
  EXPECT_TRUE(handled);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Are you sure you want to delete this trip?"}));
  EXPECT_EQ(ui.GetShown()[0].type, unsigned(MB_YESNO | MB_ICONQUESTION));
  EXPECT_TRUE(loaded.empty());

  // Yes, for a text, a number and a text with two colons in a row.
  const size_t before = app.calls.size();
  for (const char16_t* cmd : {u"cmd:userDeletePrj:{\"prjID\":\"17\"}", u"cmd:userDeletePrj:{\"prjID\":17}",
                              u"cmd:userDeletePrj:{\"prjID\":\"a::b\"}"}) {
    ui.QueueButton(IDYES);
    EXPECT_TRUE(web.OnPageCommand(cmd, &handled));
  }
  ASSERT_EQ(app.calls.size(), before + 3);
  std::vector<std::string> ids;
  for (size_t i = before; i < app.calls.size(); ++i) {
    EXPECT_EQ(app.calls[i], "POST /facebookApp/api_v3/deleteProject.php");
    ids.push_back(sharetest::FindPart(app.forms[i], "projectID")->value);
    EXPECT_EQ(sharetest::FindPart(app.forms[i], "userID")->value, "10'0<42>");
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"17", "17", "a:b"}));
  ASSERT_EQ(loaded.size(), 3u);
  EXPECT_EQ(loaded[0], project + "/ManageFacebookPrjTempFile3.htm");
  EXPECT_EQ(loaded[1], project + "/ManageFacebookPrjTempFile4.htm");
  EXPECT_EQ(loaded[2], project + "/ManageFacebookPrjTempFile0.htm");

  // No id: said, nothing sent; unknown commands and other texts.
  ui.ClearShown();
  EXPECT_TRUE(web.OnPageCommand(u"cmd:userDeletePrj:{}", &handled));
  EXPECT_TRUE(web.OnPageCommand(u"cmd:userDeletePrj:not json", &handled));
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Empty project ID!", "Empty project ID!"}));
  handled = false;
  EXPECT_FALSE(web.OnPageCommand(u"cmd:dropAll:{}", &handled));
  EXPECT_TRUE(handled);
  handled = false;
  EXPECT_FALSE(web.OnPageCommand(u"nav:userDeletePrj:{\"prjID\":\"1\"}", &handled));
  EXPECT_FALSE(handled);
  EXPECT_EQ(app.calls.size(), before + 3);

  // A dead web application: said, the page stays.
  ui.ClearShown();
  options.root = "http://127.0.0.1:1";
  ui.QueueButton(IDYES);
  EXPECT_TRUE(web.OnPageCommand(u"cmd:userDeletePrj:{\"prjID\":\"5\"}", &handled));
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Are you sure you want to delete this trip?", "Failed to delete project!"}));
  EXPECT_EQ(loaded.size(), 3u);

  // Without a project the page goes to the state folder.
  project.clear();
  options.root = server.Url();
  web.BuildPage();
  ASSERT_EQ(loaded.size(), 4u);
  EXPECT_EQ(loaded[3].rfind(std::string(std::getenv("MIRELTA_STATE_DIR")), 0), 0u) << loaded[3];
}

// A deletion the web application refuses (an error status, or an error
// object with any status) deleted nothing: its words and ours, the page stays.
TEST_F(ManagePrj, ARefusedDeletionIsShownAndThePageStays)
{
  SignInAs("EAAtoken");
  const size_t pages = loaded.size();
  const struct {
    int status;
    std::string body, shown;
  } cases[] = {
      {500, "<html><h1>Internal Server Error</h1></html>", "<html><h1>Internal Server Error</h1></html>"},
      {403, "{\"error\": \"not your project\"}", "{\"error\": \"not your project\"}"},
      {200, "{\"error\": \"no such project\"}", "{\"error\": \"no such project\"}"},
      {503, "", "The service refused the request (HTTP status 503)."},
  };
  for (const auto& c : cases) {
    app.deleteAnswer = HttpReply::Text(c.body, c.status);
    ui.ClearShown();
    ui.QueueButton(IDYES);
    bool handled = false;
    EXPECT_TRUE(web.OnPageCommand(u"cmd:userDeletePrj:{\"prjID\":\"17\"}", &handled));
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Are you sure you want to delete this trip?", c.shown,
                                                 "Failed to delete project!"}))
        << c.status;
    EXPECT_EQ(loaded.size(), pages) << c.status;
  }
}

// The manager's caption and button, and its messages of a missing token, a
// missing project id and a refused deletion, in the interface language; the
// status goes into the translated text by substitution.
TEST_F(ManagePrj, CaptionAndMessagesSpeakTheInterfaceLanguage)
{
  app.deleteAnswer = HttpReply::Text("", 503);
  struct Case {
    kyLangId lang;
    const char *caption, *close, *noToken, *noId;
    std::vector<std::string> refused;
  } cases[] = {
      {kLangEnglishUS,
       "Manage Uploaded Projects",
       "Close",
       "AccessToken is null!",
       "Empty project ID!",
       {"Are you sure you want to delete this trip?", "The service refused the request (HTTP status 503).",
        "Failed to delete project!"}},
      {0x0407,
       "Hochgeladene Projekte verwalten",
       "Schließen",
       "Kein Zugriffstoken vorhanden!",
       "Leere Projekt-ID!",
       {"Möchten Sie diese Reise wirklich löschen?", "Der Dienst hat die Anfrage abgelehnt (HTTP-Status 503).",
        "Das Projekt konnte nicht gelöscht werden!"}},
      {0x0411,
       "アップロードしたプロジェクトの管理",
       "閉じる",
       "アクセス トークンがありません!",
       "プロジェクト ID が空です!",
       {"この旅行を削除してもよろしいですか?", "サービスが要求を拒否しました (HTTP ステータス 503)。",
        "プロジェクトを削除できませんでした!"}},
  };
  const EnglishAtEnd_C english;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lang);
    SetResLanguage(c.lang);
    {
      CManageFacebookPrjDlg dlg(CProjectMgr::g_PrjMgr());
      EXPECT_EQ(dlg.windowTitle().toStdString(), c.caption);
      auto* close = dlg.findChild<QPushButton*>();
      ASSERT_NE(close, nullptr);
      EXPECT_EQ(close->text().toStdString(), c.close);
    }
    web.ResetAccessToken();
    ui.ClearShown();
    bool handled = false;
    EXPECT_TRUE(web.OnPageCommand(u"cmd:onInitWeb", &handled));
    EXPECT_EQ(Shown(), std::vector<std::string>{c.noToken});
    SignInAs("EAAtoken");
    ui.ClearShown();
    EXPECT_TRUE(web.OnPageCommand(u"cmd:userDeletePrj:{}", &handled));
    EXPECT_EQ(Shown(), std::vector<std::string>{c.noId});
    ui.ClearShown();
    ui.QueueButton(IDYES);
    EXPECT_TRUE(web.OnPageCommand(u"cmd:userDeletePrj:{\"prjID\":\"17\"}", &handled));
    EXPECT_EQ(Shown(), c.refused);
  }
}

TEST_F(ManagePrj, NoUserIdMeansNoSignInLoop)
{
  app.meAnswer = "<html>Service unavailable</html>";
  web.BuildPage();
  SignInAs("EAAtoken");
  // The answer was shown; the page neither shows nor signs in again.
  EXPECT_EQ(Shown(), (std::vector<std::string>{"<html>Service unavailable</html>"}));
  EXPECT_EQ(navigated.size(), 1u);
  EXPECT_TRUE(loaded.empty());
  // An empty token does nothing.
  web.m_strAccessToken.Empty();
  web.OnNavigateComplete(W(server.Url() + "/fbweb/connect/login_success.html#access_token=&x=1"));
  EXPECT_TRUE(web.m_strAccessToken.IsEmpty());
}
