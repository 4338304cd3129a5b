// The HTTP layer against the scripted loopback server and openssl s_server.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "missingTool.h"
#include "FlickrApi.h"
#include "HttpMethod.h"
#include "hookStandIns.h"
#include "loopbackServers.h"
#include "platHttp.h"
#include "scriptedHttp.h"
#include "serviceFakes.h"
#include "shareOptions.h"
#include "testEnv.h"

using loopback::HttpReply;
using loopback::HttpRequest;
using loopback::ScriptedHttpServer;

namespace {

// Checks the request classes and the client beneath the sharing services, plus the masking of
// secrets in its trace and the text conversion. A test builds a CGetMethod or CPostMethod, hands
// it to CHttpClient::Execute, and then reads status and body from the request object: 0 means an
// exchange was completed, whatever its status, and 1 that it failed on the way.
// sharetest::TestOptions replaces the fixture's settings and collects the trace lines in traced.
// The timeouts set through plat::SetHttpTimeouts hold for the whole program, so the tests that
// shorten them put the defaults back.
std::string Write(const std::string& path, const std::string& bytes)
{
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

kyWStr_C W(const std::string& utf8) { return utf8ToWide(utf8); }

// The built-in service settings unless a test points them elsewhere; requests
// wait on the test's thread, with no windows to keep alive.
class HttpRequests : public ::testing::Test {
protected:
  HttpRequests() { SetSharingOptions(&builtIn_); }
  // Runs before builtIn_ is destroyed, so the program is not left with a pointer to it.
  ~HttpRequests() override { sharingOptionHooks().sharing = nullptr; }

  const SharingOptions_I builtIn_;
  hooktest::ScopedIdlePump pump_;
};

}  // namespace

TEST_F(HttpRequests, PostSendsFieldsBeforeFilesNamedAndTypedByTheirPath)
{
  testenv::TempDir tmp;
  // The length is given because the bytes hold a zero, at which a plain literal would end: 4 + 5 +
  // 1 + 5 bytes and the literal's closing zero make 16.
  const std::string photo = Write(tmp.path() + "/Gipfel Zürich.jpg", std::string("\xff\xd8\xff\xe0 jpeg\0bytes", 16));
  ScriptedHttpServer server([](const HttpRequest&) { return HttpReply::Text("{\"id\":\"1\"}"); });
  sharetest::TestOptions options(server.Url());

  CPostMethod post(W(server.Url() + "/up").GetBuffer());
  // Added first, yet expected as the last part below. An empty field is sent as a part of its own,
  // unlike the empty texts of a Flickr upload.
  post.AddFile(u"file", W(photo).GetBuffer(), u"img/jpeg");
  post.AddField(u"message", u"Grüße");
  post.AddField(u"empty", u"");
  EXPECT_EQ(CHttpClient().Execute(post), 0);
  EXPECT_EQ(std::u16string(post.GetResponse().GetBuffer()), u"{\"id\":\"1\"}");

  ASSERT_EQ(server.Count(), 1u);
  const std::vector<sharetest::Part> parts = sharetest::ParseMultipart(server.Requests()[0]);
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0].name, "message");
  EXPECT_EQ(parts[0].value, "Grüße");
  EXPECT_EQ(parts[1].name, "empty");
  EXPECT_EQ(parts[2].name, "file");
  EXPECT_EQ(parts[2].filename, "Gipfel Zürich.jpg");
  EXPECT_EQ(parts[2].type, "image/jpeg") << "libcurl's type for the extension, not the one given";
  EXPECT_EQ(parts[2].value, std::string("\xff\xd8\xff\xe0 jpeg\0bytes", 16));
}

TEST_F(HttpRequests, QuotesAndLineBreaksInAFileNameAreEscaped)
{
  testenv::TempDir tmp;
  // In the part's head a quote would end the file name and a line break would start a new header
  // line. The raw request is searched because the spelling on the wire is what counts here.
  const std::string photo = Write(tmp.path() + "/a\"b\r\nc.jpg", "x");
  ScriptedHttpServer server([](const HttpRequest&) { return HttpReply::Text("ok"); });
  CPostMethod post(W(server.Url() + "/up").GetBuffer());
  post.AddFile(u"file", W(photo).GetBuffer(), u"img/jpeg");
  ASSERT_EQ(CHttpClient().Execute(post), 0);
  const std::string raw = server.Requests().at(0).raw;
  EXPECT_NE(raw.find("filename=\"a%22b%0D%0Ac.jpg\""), std::string::npos) << raw;
}

TEST_F(HttpRequests, GetGivesTheWholeBodyAndEmptyTextForAnEmptyOne)
{
  ScriptedHttpServer server([](const HttpRequest& r) {
    return HttpReply::Text(r.path == "/empty" ? "" : "  {\"link\":\"x\"}\n");
  });
  CGetMethod get(W(server.Url() + "/full").GetBuffer());
  ASSERT_EQ(CHttpClient().Execute(get), 0);
  EXPECT_EQ(std::u16string(get.GetResponse().GetBuffer()), u"  {\"link\":\"x\"}\n");
  CGetMethod empty(W(server.Url() + "/empty").GetBuffer());
  ASSERT_EQ(CHttpClient().Execute(empty), 0);
  EXPECT_EQ(empty.GetResponse().GetLength(), 0);
}

// A browser beside the program opens connections ahead of its requests and
// may leave one idle: the program's request is answered all the same.
TEST_F(HttpRequests, AnIdleConnectionBesideHoldsUpNoRequest)
{
  // 5 seconds to connect and 1 second of silence at most, so that a request held up behind the
  // idle connection fails soon instead of blocking the run.
  plat::SetHttpTimeouts(5, 1);
  ScriptedHttpServer server([](const HttpRequest&) { return HttpReply::Text("answered"); });
  const int idle = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(uint16_t(server.Port()));
  // Connected, but nothing is sent on it: a server that served one connection after the other
  // would wait here.
  ASSERT_EQ(::connect(idle, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  for (int n = 0; n < 3; ++n) {
    CGetMethod get(W(server.Url() + "/x").GetBuffer());
    EXPECT_EQ(CHttpClient().Execute(get), 0) << n;
    EXPECT_EQ(get.GetBody(), "answered") << n;
  }
  ::close(idle);
  plat::SetHttpTimeouts(plat::kHttpConnectTimeoutS, plat::kHttpStallTimeS);
}

// Transport failures: each gives 1, memory stays bounded, nothing is followed.
TEST_F(HttpRequests, TransportFailuresGiveOne)
{
  plat::SetHttpTimeouts(5, 1);
  // One byte over kHttpMaxReply is the smallest body that must fail. The endless one would never
  // finish without that limit, and the silent server needs the one-second stall time set above.
  struct Case {
    const char* what;
    HttpReply reply;
  } cases[] = {
      {"endless chunked body", HttpReply::Of(HttpReply::Endless)},
      {"body over the cap", HttpReply::Text(std::string(kHttpMaxReply + 1, 'a'))},
      {"lying Content-Length", [] { HttpReply r = HttpReply::Text("short"); r.mode = HttpReply::LyingLength; return r; }()},
      {"connection closed without reply", HttpReply::Of(HttpReply::Close)},
      {"server silent past the stall limit", HttpReply::Of(HttpReply::Silence)},
  };
  for (const Case& c : cases) {
    ScriptedHttpServer server([&](const HttpRequest&) { return c.reply; });
    CGetMethod get(W(server.Url() + "/x").GetBuffer());
    EXPECT_EQ(CHttpClient().Execute(get), 1) << c.what;
    EXPECT_LE(get.GetBody().size(), kHttpMaxReply) << c.what;
  }
  plat::SetHttpTimeouts(plat::kHttpConnectTimeoutS, plat::kHttpStallTimeS);

  int port = 0;
  // Listening for a moment finds a free port; once closed, a connection to it is refused.
  const int fd = loopback::ListenLoopback(port);
  ::close(fd);  // nobody listens there now
  CGetMethod refused(W("http://127.0.0.1:" + std::to_string(port) + "/").GetBuffer());
  EXPECT_EQ(CHttpClient().Execute(refused), 1);
  CGetMethod ftp(u"ftp://127.0.0.1/");
  EXPECT_EQ(CHttpClient().Execute(ftp), 1) << "http and https only";
}

TEST_F(HttpRequests, RedirectsAreNotFollowed)
{
  ScriptedHttpServer server([](const HttpRequest& r) {
    return r.path == "/from" ? HttpReply::Redirect("/to") : HttpReply::Text("target");
  });
  CGetMethod get(W(server.Url() + "/from").GetBuffer());
  // A redirect is a finished exchange, so Execute gives 0; callers have to look at the status to
  // tell it from an answer.
  EXPECT_EQ(CHttpClient().Execute(get), 0);
  EXPECT_EQ(get.GetStatus(), 302) << "the callers take it for no answer";
  EXPECT_EQ(std::u16string(get.GetResponse().GetBuffer()), u"<html>moved</html>");
  ASSERT_EQ(server.Count(), 1u) << "nothing reaches the target";
}

// Every status completes the exchange and keeps its body, the service's
// error text. One outside 2xx is traced with the status and that text,
// never the token.
// An error status goes to the trace with the service's own words (Graph's
// error.message, Flickr's err msg), masked; never the URL or the rest of the
// body, which may echo the request in any spelling.
TEST_F(HttpRequests, ErrorStatusesKeepTheServicesTextAndAreTraced)
{
  const std::string echo = "GET /me?access_token=tok-3Fsecret%2F1 key " + std::string(sharetest::kApiKey);
  // The URL carries the token as tok-3Fsecret%2F1. The Graph text has it decoded, with a plain
  // slash, and the Flickr text with a small %2f; both have to be recognised as the same secret.
  // Bodies without the service's message add nothing after the status.
  const struct {
    const char* what;
    std::string body;
    std::string said;  // what the trace adds to the status
  } bodies[] = {
      {"Graph", "{\"error\": {\"message\": \"token tok-3Fsecret/1 expired\", \"type\": \"OAuthException\", \"code\": 190},"
                "\n\"echo\": \"" + echo + "\"}",
       ", the service said: token *** expired"},
      {"Flickr", "<rsp stat=\"fail\"><err code=\"98\" msg=\"Invalid auth token tok-3Fsecret%2f1\"/><echo>" + echo +
                     "</echo></rsp>",
       ", the service said: Invalid auth token ***"},
      {"a proxy's page", "<html><body>" + echo + "</body></html>", ""},
      {"an error member that is no object", "{\"error\": \"" + echo + "\"}", ""},
      {"blank", "", ""},
  };
  // 299 and 302 lie on either side of the 2xx range's end: up to 299 nothing is traced, from 302
  // on there is one line.
  const int statuses[] = {200, 201, 299, 302, 400, 401, 404, 500, 503};
  for (const auto& b : bodies) {
    for (const int status : statuses) {
      ScriptedHttpServer server([&](const HttpRequest&) { return HttpReply::Text(b.body, status); });
      sharetest::TestOptions options(server.Url());
      for (bool post : {false, true}) {
        // One options object serves both the GET and the POST round, so the lines of the first are
        // dropped.
        options.traced.clear();
        const kyWStr_C url = W(server.Url() + "/me?access_token=tok-3Fsecret%2F1&x=1");
        CGetMethod get(url.GetBuffer());
        CPostMethod form(url.GetBuffer());
        form.AddField(u"a", u"b");
        // The cast gives both branches the common base type, so request refers to form or get
        // itself and the results are read from the object that was run.
        CHttpMethod& request = post ? static_cast<CHttpMethod&>(form) : get;
        EXPECT_EQ(CHttpClient().Execute(request), 0) << b.what << status;
        EXPECT_EQ(request.GetStatus(), status);
        EXPECT_EQ(request.GetBody(), b.body) << "the caller reads the whole reply";
        if (httpStatusOk(status)) {
          EXPECT_TRUE(options.traced.empty()) << b.what << status;
          continue;
        }
        EXPECT_EQ(options.traced, std::vector<std::string>{">>HTTP request failed: status " + std::to_string(status) +
                                                           b.said + "\n"})
            << b.what;
      }
    }
  }
}

// What a service's words may echo of a request, in the forms services write
// it: the secret values go, however spelled, and the service's own words stay.
TEST_F(HttpRequests, TracedRepliesLoseEverySecretTheyEcho)
{
  // Two ways of finding a secret are covered. Many rows name it, as in api_key= or a multipart
  // part's name, and the value after the name goes. The rows with tok-3F, a/b+c==, p&ss and pa/ss
  // show the request's own values, found without a name in URL, JSON or HTML spelling. In
  // "api_key=9f8e7d6c&secret: no" the first value goes, but the word after "secret:" stays.
  const struct {
    const char* text;
    const char* masked;
  } cases[] = {
      {"GET /x?auth_token=T0k3nValue&api_sig=abcd1234 HTTP/1.1", "GET /x?auth_token=***&api_sig=*** HTTP/1.1"},
      {"{\"access_token\": \"EAAB\\\"x\", \"message\": \"kept\"}", "{\"access_token\": \"***\", \"message\": \"kept\"}"},
      {"<oauth_token>abc123</oauth_token>", "<oauth_token>***</oauth_token>"},
      {"<user password='pw1234' name='kept'/>", "<user password='***' name='kept'/>"},
      {"Authorization: Bearer abc.def\r\nCookie: sid=1; x=2\r\nHost: kept", "Authorization: ***\r\nCookie: ***\r\nHost: kept"},
      {"api_key=9f8e7d6c&secret: no", "api_key=***&secret: no"},
      // Multipart parts: the value follows the part's head, whatever it holds.
      {"name=\"auth_token\"\r\n\r\nT0k3nValue\r\n--b", "name=\"auth_token\"\r\n\r\n***\r\n--b"},
      {"name=\"auth_token\"\r\nContent-Type: text/plain\r\n\r\nT0k3nValue\r\n--b",
       "name=\"auth_token\"\r\nContent-Type: text/plain\r\n\r\n***\r\n--b"},
      {"name=\"access_token\"; filename=\"t.txt\"\r\n\r\nT0k3nValue\r\n--b",
       "name=\"access_token\"; filename=\"t.txt\"\r\n\r\n***\r\n--b"},
      // Sign-in and session names, and credentials after their scheme.
      {"back?code=AQDx7abc&state=st1", "back?code=***&state=st1"},
      {"auth=Zx81; pass=hunter22; sid=9f3c; session=a1b2c3; ticket=ST-1-x; jsessionid=F00D",
       "auth=***; pass=***; sid=***; session=***; ticket=***; jsessionid=***"},
      {"refused Basic d2Fsa2VyOmh1bnRlcjI= and Bearer EAAB9xYz.q", "refused Basic *** and Bearer ***"},
      // The request's own secrets however a reply spells them: the URL's
      // token, its user information's password and Basic credential, a form's
      // secret values.
      {"said tok-3F/1 and tok-3F%2F1 and tok-3F%2f1 and tok\\u002D3F\\/1", "said *** and *** and *** and ***"},
      {"echo a%2Fb%2Bc%3D%3D and a\\/b+c== and a/b+c== and a%2fb%2bc%3d%3d", "echo *** and *** and *** and ***"},
      {"p&amp;ss w0rd&lt; p&#38;ss&#x20;w0rd< p\\u0026ss w0rd\\u003C p%26ss+w0rd%3c p%26ss%20w0rd%3C",
       "*** *** *** *** ***"},
      {"user pa/ss, d2Fsa2VyOnBhL3Nz", "user ***, ***"},
      // Prose keeps its words.
      {"Invalid OAuth access token: Session has expired; the token expired",
       "Invalid OAuth access token: Session has expired; the token expired"},
      {"Basic authentication failed; the passcode was wrong", "Basic authentication failed; the passcode was wrong"},
  };
  // The second argument is the request's URL, which yields the password pa/ss and the token
  // tok-3F/1 once decoded; the list holds a form's secret values.
  for (const auto& c : cases)
    EXPECT_EQ(httpMaskSecrets(c.text, "http://walker:pa%2Fss@h/p?access_token=tok-3F%2F1", {"a/b+c==", "p&ss w0rd<"}),
              c.masked)
        << c.text;
}

// A form's secret field that the service echoes in its own words, where no
// name gives it away: the value itself is blotted out.
TEST_F(HttpRequests, AFormsSecretFieldsAreBlottedWhereverTheReplyPutsThem)
{
  ScriptedHttpServer server([](const HttpRequest&) {
    // C++ and JSON each take one layer of escapes off, so the message reads pass\/W0rd-9,
    // pass/W0rd-9, pass%2FW0rd-9 and pass&#47;W0rd-9: four spellings of one value, and four *** in
    // the trace.
    return HttpReply::Text(
        "{\"error\": {\"message\": \"denied pass\\\\/W0rd-9, pass/W0rd-9, pass%2FW0rd-9, pass\\u0026#47;W0rd-9\"}}", 403);
  });
  sharetest::TestOptions options(server.Url());
  CPostMethod post(W(server.Url() + "/login").GetBuffer());
  post.AddField(u"user", u"walker");
  post.AddField(u"password", u"pass/W0rd-9");
  ASSERT_EQ(CHttpClient().Execute(post), 0);
  EXPECT_EQ(options.traced,
            std::vector<std::string>{">>HTTP request failed: status 403, the service said: denied ***, ***, ***, ***\n"});
}

TEST_F(HttpRequests, AMissingFilePartFailsBeforeAnythingIsSent)
{
  ScriptedHttpServer server([](const HttpRequest&) { return HttpReply::Text("ok"); });
  CPostMethod post(W(server.Url() + "/up").GetBuffer());
  post.AddField(u"a", u"b");
  post.AddFile(u"file", u"/nonexistent/photo.jpg", u"img/jpeg");
  // The missing file is noticed before the request goes out, so not even the field added ahead of
  // it is sent.
  EXPECT_EQ(CHttpClient().Execute(post), 1);
  // A marker request through the same server proves the first never came.
  CGetMethod marker(W(server.Url() + "/marker").GetBuffer());
  ASSERT_EQ(CHttpClient().Execute(marker), 0);
  ASSERT_EQ(server.Count(), 1u);
  EXPECT_EQ(server.Requests()[0].path, "/marker");
}

TEST_F(HttpRequests, TheIdlePumpRunsWhileARequestWaitsOnTheMainThreadOnly)
{
  ScriptedHttpServer server([](const HttpRequest&) {
    HttpReply r = HttpReply::Text("late");
    // The wait leaves the pump time to run at least once during the request.
    r.delayMs = 400;
    return r;
  });
  int calls = 0;
  const hooktest::ScopedIdlePump counting([&calls] { ++calls; });
  std::thread other([&] {
    CGetMethod get(W(server.Url() + "/").GetBuffer());
    EXPECT_EQ(CHttpClient().Execute(get), 0);
  });
  // Joined before calls is read, so the request is over and the count of 0 is final for that
  // thread.
  other.join();
  EXPECT_EQ(calls, 0);
  CGetMethod get(W(server.Url() + "/").GetBuffer());
  EXPECT_EQ(CHttpClient().Execute(get), 0);
  EXPECT_GT(calls, 0);
}

TEST_F(HttpRequests, TlsIsRefusedUnlessTheCaBundleNamesTheIssuer)
{
  testenv::TempDir tmp;
  std::string cert, key;
  if (!loopback::MakeTestCertificate(tmp.path(), cert, key))
    MIRELTA_MISSING_TOOL("openssl cannot make a test certificate");
  loopback::TlsServer tls(cert, key);
  ASSERT_TRUE(tls.ok());
  {
    // No CA bundle is given, so the server's certificate has no known issuer. The service address
    // is not used, as get carries the full one.
    sharetest::TestOptions options("http://127.0.0.1:1");
    CGetMethod get(W(tls.Url()).GetBuffer());
    EXPECT_EQ(CHttpClient().Execute(get), 1) << "a certificate no trusted authority issued";
  }
  {
    // The XML clients read an unverified peer as no reply.
    std::string base = tls.Url();
    // The client's paths begin with a slash, so the base must end without one.
    base.pop_back();
    sharetest::TestOptions options(base);
    kyWStr_C frob;
    EXPECT_EQ(FlickrApi_C::GetFrob(frob), 2);
  }
  {
    // The test certificate itself is given as the CA bundle, and the same request now succeeds.
    sharetest::TestOptions options("http://127.0.0.1:1", cert);
    CGetMethod get(W(tls.Url()).GetBuffer());
    EXPECT_EQ(CHttpClient().Execute(get), 0);
    EXPECT_NE(get.GetBody().find("s_server"), std::string::npos) << "s_server's status page";
  }
}

TEST(HttpText, ConvertsBetweenUtf8AndWideText)
{
  const std::string zurich = wideToUtf8(u"Zürich");
  EXPECT_EQ(zurich, "Z\xc3\xbcrich");
  EXPECT_EQ(std::u16string(utf8ToWide(zurich).GetBuffer()), u"Zürich");
  // The length of 5 keeps the zero byte in the source; the wide text read through GetBuffer ends
  // there.
  EXPECT_EQ(std::u16string(utf8ToWide(std::string("ab\0cd", 5)).GetBuffer()), u"ab");
  // The byte 0xff never occurs in UTF-8 and becomes U+FFFD, while the text around it is kept. The
  // literal is split because b is a hex digit and would be read as part of the escape.
  EXPECT_EQ(std::u16string(utf8ToWide("a\xff" "b").GetBuffer()), u"a\uFFFDb");
  EXPECT_EQ(wideToUtf8(u""), "");
}
