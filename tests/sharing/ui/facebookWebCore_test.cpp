// The browser page's work apart from the browser: the token taken only from
// the exact login-success page, the trace without it, the upload page text
// (no token, escaped values), the page commands and the sign-in address.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "appUi.h"
#include "uiAppUi.h"
#include "debugLog.h"
#include "facebookPublish.h"
#include "facebookWebCore.h"
#include "kyUnicode.h"
#include "missingTool.h"
#include "serviceFakes.h"
#include "testEnv.h"
#include "toolRunner.h"

namespace {

using loopback::HttpReply;
using loopback::HttpRequest;
using loopback::ScriptedHttpServer;

std::string A(const kyWStr_C& s) { return kyWcsToUtf8(s.GetBuffer()); }
kyWStr_C W(const std::string& s) { return kyWStr_C(kyUtf8ToWcs(s.c_str()).c_str()); }

// Graph's "me" and feed, and the web application's registration.
struct Graph {
  std::mutex lock;
  std::vector<std::string> calls;
  std::vector<std::vector<sharetest::Part>> forms;
  HttpReply operator()(const HttpRequest& req)
  {
    std::lock_guard<std::mutex> g(lock);
    calls.push_back(req.path + (req.query.empty() ? "" : "?" + req.query));
    forms.push_back(sharetest::ParseMultipart(req));
    if (req.path == "/graph/me")
      return HttpReply::Text("{\"id\": \"1000042\", \"name\": \"Ann\"}");
    if (req.path == "/graph/me/feed")
      return HttpReply::Text("{\"id\": \"9_9\"}");
    return HttpReply::Text("ok");
  }
};

// The Facebook web site on the test server too.
struct FbOptions : sharetest::TestOptions {
  using sharetest::TestOptions::TestOptions;
  std::string GetFacebookWebUrl() const override { return GetFlickrApiUrl() + "/fbweb"; }
};

struct FacebookWeb : ::testing::Test {
  FacebookWeb() { SetAppUi(&ui); }
  ~FacebookWeb() override { SetAppUi(nullptr); }
  std::vector<std::string> Shown() const
  {
    std::vector<std::string> out;
    for (const auto& s : ui.GetShown())
      out.push_back(A(s.text));
    return out;
  }
  Graph graph;
  ScriptedHttpServer server{std::ref(graph)};
  FbOptions options{server.Url()};
  ScriptedUi_C ui;
  CFacebookPublisher pub;
};

std::string DebugLogUtf8()
{
  std::ifstream in(A(DebugLogPath()), std::ios::binary);
  const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (raw.size() < 2)
    return std::string();
  return kyWcsToUtf8(std::u16string(reinterpret_cast<const char16_t*>(raw.data() + 2), (raw.size() - 2) / 2).c_str());
}

}  // namespace

TEST_F(FacebookWeb, TheTokenComesOnlyFromTheExactLoginSuccessPage)
{
  const std::string page = A(fbLoginSuccessUrl());
  ASSERT_EQ(page, server.Url() + "/fbweb/connect/login_success.html");
  const struct {
    std::string url;
    FbNavigate want;
    std::string token;
  } cases[] = {
      {page + "#access_token=AAA.b-c&expires_in=5183", FbNavigate::SignedIn, "AAA.b-c"},
      {page + "#access_token=&&XYZ", FbNavigate::SignedIn, "XYZ"},
      {page + "#access_token=&&&", FbNavigate::EmptyToken, ""},
      {page + "?error_reason=user_denied&error=access_denied", FbNavigate::Denied, ""},
      {page + "#state=1", FbNavigate::NoToken, ""},
      // The login-success address in another page's query, or on another
      // port, host or path: nothing taken.
      {server.Url() + "/fbweb/other.html?next=" + page + "#access_token=STOLEN", FbNavigate::OtherPage, ""},
      {"http://127.0.0.2:" + std::to_string(server.Port()) + "/fbweb/connect/login_success.html#access_token=STOLEN",
       FbNavigate::OtherPage, ""},
      {"http://127.0.0.1:1/fbweb/connect/login_success.html#access_token=STOLEN", FbNavigate::OtherPage, ""},
      {page + "x#access_token=STOLEN", FbNavigate::OtherPage, ""},
      // Another page's address with secrets of its own.
      {server.Url() + "/fbweb/dialog/oauth?oauth_token=OTOKEN77&signed_request=SIGNEDREQ.x&client_secret=CSECRET5",
       FbNavigate::OtherPage, ""},
  };
  for (const auto& c : cases) {
    CFacebookPublisher p;
    EXPECT_EQ(fbOnNavigateComplete(W(c.url), p), c.want) << c.url;
    EXPECT_EQ(A(p.m_strAccessToken), c.token) << c.url;
    EXPECT_EQ(A(p.m_strUserId), c.token.empty() ? "" : "1000042") << c.url;
  }
  EXPECT_EQ(Shown(), (std::vector<std::string>{page + "#state=1"}));
  // "me" was asked with the token; the trace never holds one.
  EXPECT_EQ(graph.calls.at(0), "/graph/me?access_token=AAA.b-c");
  const std::string log = DebugLogUtf8();
  EXPECT_NE(log.find("URL=> " + page + "\r\n>>AccessToken=\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find(">>AccessToken is empty!"), std::string::npos);
  EXPECT_NE(log.find(">>Can't find AccessToken"), std::string::npos);
  EXPECT_NE(log.find("URL=> " + server.Url() + "/fbweb/dialog/oauth\r\n"), std::string::npos);
  for (const char* secret : {"AAA.b-c", "XYZ", "STOLEN", "OTOKEN77", "SIGNEDREQ", "CSECRET5"})
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

// The sign-in browser passes pages that carry codes, tickets, sessions and
// passwords anywhere in their address: the trace keeps where the page is
// (scheme, host, path) and nothing else of it.
TEST_F(FacebookWeb, TheSignInTraceKeepsOnlyWhereThePageIs)
{
  const struct {
    std::string url, traced;
  } cases[] = {
      {"https://sso.example/cb?code=AQDx7Kq&state=s1", "https://sso.example/cb"},
      {"https://sso.example/login?auth=Zx81Secret&pass=hunter22Secret", "https://sso.example/login"},
      {"https://sso.example/s?sid=9f3cSecret#session=a1b2Secret&ticket=ST-1-Secret", "https://sso.example/s"},
      {"https://sso.example/app;jsessionid=F00DSecret?x=1", "https://sso.example/app"},
      {"http://127.0.0.1;sid=B0ldSecret/cb?x", "http://127.0.0.1"},
      {"https://ann:PASSsecret@sso.example:8443/home", "https://sso.example:8443/home"},
      {"https://ann:p%40ss%2Fword@sso.example/@walker/home?x", "https://sso.example/@walker/home"},
      {"https://sso.example", "https://sso.example"},
      {"about:blank#ticketSecret", "about:"},
      {"data:text/html,codeSecret", "data:"},
  };
  for (const auto& c : cases) {
    CFacebookPublisher p;
    EXPECT_EQ(fbOnNavigateComplete(W(c.url), p), FbNavigate::OtherPage) << c.url;
  }
  const std::string log = DebugLogUtf8();
  for (const auto& c : cases)
    EXPECT_NE(log.find("URL=> " + c.traced + "\r\n"), std::string::npos) << c.url;
  for (const char* secret : {"AQDx7Kq", "Secret", "secret", "ann", "word"})
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

TEST_F(FacebookWeb, UploadPageHoldsNoTokenAndEscapesItsValues)
{
  const std::string text = A(fbUploadPageText(u"C:\\data\\it's <b>&\\", 1));
  EXPECT_NE(text.find("var gvoAccessToken = '';\n"), std::string::npos);
  EXPECT_NE(text.find("var gvoProdPath = 'C:/data/it\\'s \\x3Cb>&/'; \n"), std::string::npos) << text;
  EXPECT_NE(text.find("href='C:/data/it&#39;s &lt;b&gt;&amp;/web/js/facebook/obFacebookUI.css'"), std::string::npos);
  EXPECT_NE(text.find("gBrowserEngine = 'IE'; \n"), std::string::npos);
  EXPECT_EQ(A(fbUploadPageText(u"/d", 7)).find("gBrowserEngine"), std::string::npos);
  EXPECT_EQ(A(fbTokenScript(u"to'k\\en")), "gvoAccessToken = 'to\\'k\\\\en';");
  // The page's own script and style sheet are in the data folder.
  const std::string data = A(fbProgramPath());
  for (const char* file : {"/web/js/facebook/obFacebookUI.js", "/web/js/facebook/obFacebookUI.css"})
    EXPECT_TRUE(std::ifstream(data + file).good()) << data + file;

  std::vector<std::string> names;
  for (int i = 0; i < 6; ++i)
    names.push_back(A(fbNextTempPageName()));
  // Five names in turn, then the first again.
  EXPECT_EQ(names.front(), names.back());
  for (size_t i = 1; i < 5; ++i)
    EXPECT_NE(names[i], names[0]);
  EXPECT_EQ(names[0].rfind("Upload2FacebookTempFile", 0), 0u);
}

TEST_F(FacebookWeb, PageCommandsAndTheSignInAddress)
{
  pub.m_strAccessToken = u"tok";
  bool handled = false;
  EXPECT_FALSE(fbOnPageCommand(u"nav:onInitWeb", &handled, pub));
  EXPECT_FALSE(handled);
  EXPECT_FALSE(fbOnPageCommand(u"cmd:deleteEverything:{}", &handled, pub));
  EXPECT_TRUE(handled);
  EXPECT_TRUE(fbOnPageCommand(u"cmd:onInitWeb", &handled, pub));
  EXPECT_TRUE(Shown().empty());

  // The JSON keeps a single colon; two in a row arrive as one.
  int opened = 0;
  pub.openFacebookAndClose = [&opened] { ++opened; };
  EXPECT_TRUE(fbOnPageCommand(
      u"cmd:userPostMessage:{\"Message\":\"At 10:30::go\",\"HtmlLink\":\"https://app.example/t/1\",\"Name\":\"N\"}",
      &handled, pub));
  ASSERT_GE(graph.forms.size(), 1u);
  const sharetest::Part* msg = sharetest::FindPart(graph.forms.at(0), "message");
  ASSERT_NE(msg, nullptr);
  EXPECT_EQ(msg->value, "At 10:30:go");
  EXPECT_EQ(opened, 1);
  // Bad JSON: empty members, so the post stops before any request.
  const size_t before = graph.calls.size();
  EXPECT_TRUE(fbOnPageCommand(u"cmd:userPostMessage:{nope", &handled, pub));
  EXPECT_EQ(graph.calls.size(), before);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Html URL is empty!"}));

  EXPECT_EQ(A(fbSignInUrl()), server.Url() + "/graph/oauth/authorize?client_id=&redirect_uri=" + server.Url() +
                                  "/fbweb/connect/login_success.html&type=user_agent&display=popup&scope=user_photos,"
                                  "photo_upload,publish_stream,status_update,create_note,read_stream,email,"
                                  "create_event,rsvp_event");
}

TEST(ServiceAnswers, AreShownAsPlainText)
{
  // The program's own message boxes, not the scripted ones.
  QtAppUi_C qt;
  SetAppUi(&qt);
  Qt::TextFormat format = Qt::RichText;
  QString shown;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    format = box->textFormat();
    shown = box->text();
    box->button(QMessageBox::Ok)->click();
  });
  std::vector<kyWStr_C> values;
  EXPECT_FALSE(fbReadAnswer(0, u"<html><img src='http://example.com/x.png'>denied</html>", {u"id"}, values));
  SetAppUi(nullptr);
  EXPECT_EQ(format, Qt::PlainText);
  EXPECT_EQ(shown.toStdString(), "<html><img src='http://example.com/x.png'>denied</html>");
}
