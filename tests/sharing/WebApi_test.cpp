// The web-service requests against a loopback Graph and web application.
#include <gtest/gtest.h>

#include <fstream>

#include "missingTool.h"
#include "HttpMethod.h"
#include "WebApi.h"
#include "loopbackServers.h"
#include "serviceFakes.h"
#include "sharingTestFiles.h"
#include "testEnv.h"
#include "toolRunner.h"

using loopback::HttpReply;
using loopback::HttpRequest;
using loopback::ScriptedHttpServer;

namespace {

// Calls the web-service functions against a loopback server and compares the request that arrived
// with the expected target and form. The default server answers any request with its own path as
// JSON, so an answer can be tied to its call. Tests look only at the latest request, which means
// each call must be checked before the next one is made. The failure test puts other servers in
// place of the default by creating further options objects.
class WebApi : public ::testing::Test {
protected:
  ScriptedHttpServer server{[](const HttpRequest& r) { return HttpReply::Text("{\"id\":\"" + r.path + "\"}"); }};
  sharetest::TestOptions options{server.Url()};
  testenv::TempDir tmp;

  HttpRequest Last() const { return server.Requests().back(); }
  // Flattens the last form into one string per part, in sending order. A text part reads
  // name=value; a part with a file name reads like file=<pic.jpg image/jpeg>, without its content,
  // which has to be compared separately.
  std::vector<std::string> Fields() const
  {
    std::vector<std::string> out;
    for (const sharetest::Part& p : sharetest::ParseMultipart(Last()))
      out.push_back(p.name + "=" + (p.filename.empty() ? p.value : "<" + p.filename + " " + p.type + ">"));
    return out;
  }
};

using Form = std::vector<std::string>;

}  // namespace

// Walks through the calls one by one, checking target, field names and field order. Empty
// arguments are passed on purpose to show which fields disappear and which are still sent.
TEST_F(WebApi, EachRequestHasItsTargetAndForm)
{
  const std::string photo = tmp.path() + "/pic.jpg";
  const std::string jpeg = sharetest::MakeJpeg(photo);
  ASSERT_FALSE(jpeg.empty());
  const std::string page = tmp.path() + "/upload.html";
  std::ofstream(page) << "<html></html>";
  // Named variables keep the wide paths alive, since the calls below take pointers into them.
  const kyWStr_C photoW = utf8ToWide(photo), pageW = utf8ToWide(page);
  kyWStr_C answer;

  ASSERT_EQ(wapiFbGetMe(u"TOK", answer), 0);
  EXPECT_EQ(Last().method + " " + Last().target, "GET /graph/me?access_token=TOK");
  EXPECT_EQ(std::u16string(answer.GetBuffer()), u"{\"id\":\"/graph/me\"}");

  ASSERT_EQ(wapiFbCreateAlbum(u"TOK", u"Trip", u"", answer), 0);
  EXPECT_EQ(Last().method + " " + Last().target, "POST /graph/me/albums?access_token=TOK");
  // The empty third argument produces no field at all, rather than a blank one.
  EXPECT_EQ(Fields(), (Form{"name=Trip"}));

  ASSERT_EQ(wapiFbUploadPhoto(u"A1", u"TOK", photoW.GetBuffer(), u"Grüße", answer), 0);
  EXPECT_EQ(Last().target, "/graph/A1/photos?access_token=TOK");
  // Only the last component of the path is sent as the file name, so the local directory stays out
  // of the request.
  EXPECT_EQ(Fields(), (Form{"message=Grüße", "file=<pic.jpg image/jpeg>"}));
  EXPECT_TRUE(sharetest::ParseMultipart(Last()).back().value == jpeg);

  ASSERT_EQ(wapiFbGetObject(u"P9", u"TOK", answer), 0);
  EXPECT_EQ(Last().method + " " + Last().target, "GET /graph/P9?access_token=TOK");

  ASSERT_EQ(wapiFbPostFeed(u"TOK", u"m", u"", u"n", u"d", answer), 0);
  EXPECT_EQ(Last().target, "/graph/me/feed?access_token=TOK");
  EXPECT_EQ(Fields(), (Form{"message=m", "name=n", "description=d"}));

  ASSERT_EQ(wapiRequestHtmlLink(answer), 0);
  EXPECT_EQ(Last().method + " " + Last().target, "GET /facebookApp/api_v3/requestHtmlLink.php");

  ASSERT_EQ(wapiUploadGMapFile(u"U1", u"L1", u"3", pageW.GetBuffer(), answer), 0);
  EXPECT_EQ(Last().target, "/facebookApp/api_v3/uploadGMapFile.php");
  EXPECT_EQ(Fields(), (Form{"fbUserId=U1", "gmapFileLink=L1", "htmlVer=3", "file=<upload.html text/html>"}));

  ASSERT_EQ(wapiUploadPictureLink(u"L1", u"http://p/1.jpg", answer), 0);
  EXPECT_EQ(Last().target, "/facebookApp/api_v3/uploadPictureLink.php");
  EXPECT_EQ(Fields(), (Form{"gmapFileLink=L1", "pictureLink=http://p/1.jpg"}));

  ASSERT_EQ(wapiUpdateProject(u"F1", u"L1", u"Alps", u"", u"pic", answer), 0);
  EXPECT_EQ(Last().target, "/facebookApp/api_v3/updateProject.php");
  // The empty fourth argument is dropped from the middle of the form, and the fields after it keep
  // their order.
  EXPECT_EQ(Fields(), (Form{"fbPostId=F1", "gmapFileLink=L1", "projectName=Alps", "pictureLink=pic"}));

  ASSERT_EQ(wapiDeleteProject(u"7", u"U1", answer), 0);
  EXPECT_EQ(Last().target, "/facebookApp/api_v3/deleteProject.php");
  EXPECT_EQ(Fields(), (Form{"projectID=7", "userID=U1"}));

  ASSERT_EQ(wapiUploadHtmlFile(u"", pageW.GetBuffer(), answer), 0);
  EXPECT_EQ(Last().target, "/api/QEL/uploadHtmlFile.php");
  // Here an empty id is still sent as a blank proj_id, unlike the empty fields dropped above. The
  // proj_type value is not an argument; the function supplies it.
  EXPECT_EQ(Fields(), (Form{"proj_id=", "proj_type=Mirelta", "file=<upload.html text/html>"}));
}

TEST_F(WebApi, TokensAndIdsCannotChangeTheTarget)
{
  kyWStr_C answer;
  ASSERT_EQ(wapiFbGetObject(u"../me/feed#x", u"T&debug=all", answer), 0);
  // Escaping the slashes keeps the id a single path segment, and %23 stops the rest from being cut
  // off as a fragment. In the token, %26 and %3D keep debug=all part of the value instead of a
  // parameter of its own.
  EXPECT_EQ(Last().target, "/graph/..%2Fme%2Ffeed%23x?access_token=T%26debug%3Dall");
}

// Has an independent parser read the multipart body, so a mistake shared by the client and the
// test's own parser would still show.
TEST_F(WebApi, BodiesParseWithPythonsEmailPackage)
{
  const std::string python = testenv::FindProgram("python3");
  if (python.empty())
    MIRELTA_MISSING_TOOL("no python3");
  const std::string photo = tmp.path() + "/pic.jpg";
  const std::string jpeg = sharetest::MakeJpeg(photo);
  kyWStr_C answer;
  ASSERT_EQ(wapiFbUploadPhoto(u"A1", u"TOK", utf8ToWide(photo).GetBuffer(), u"Grüße", answer), 0);
  const HttpRequest req = Last();
  const std::string message = tmp.path() + "/message";
  // The parser expects a complete message, so the Content-Type header, which names the boundary,
  // and a blank line go in front of the captured body.
  std::ofstream(message, std::ios::binary) << "Content-Type: " << req.Header("Content-Type") << "\r\n\r\n" << req.body;
  // Prints one line per part: name, file name, type, decoded length and, for parts without a file
  // name, the text.
  const std::string script =
      "import sys,email,email.policy\n"
      "m=email.message_from_binary_file(open(sys.argv[1],'rb'),policy=email.policy.HTTP)\n"
      "for p in m.iter_parts():\n"
      "  b=p.get_payload(decode=True)\n"
      "  print(p.get_param('name',header='content-disposition'),p.get_filename(),p.get_content_type(),len(b),"
      "b.decode('utf-8') if p.get_filename() is None else '')\n";
  const std::string out = tmp.path() + "/out";
  ASSERT_EQ(testenv::RunTool({python, "-c", script, message}, out, "/dev/null"), 0);
  std::ifstream in(out);
  std::string all((std::istreambuf_iterator<char>(in)), {});
  // The length counts bytes: Grüße has five letters, but ü and ß take two bytes each in UTF-8,
  // making 7. The file line ends in a space because print puts one before its empty last argument.
  EXPECT_EQ(all, "message None text/plain 7 Grüße\nfile pic.jpg image/jpeg " + std::to_string(jpeg.size()) + " \n");
}

TEST_F(WebApi, StatusesAndTransportFailures)
{
  ScriptedHttpServer failing(
      [](const HttpRequest&) { return HttpReply::Text("{\"error\":{\"message\":\"expired\"}}", 400); });
  sharetest::TestOptions failingOptions(failing.Url());
  // An error status completes the exchange: its body is the answer, and the
  // caller learns the status.
  kyWStr_C answer = u"kept";
  // Starts at 0 so that the 400 checked below must have been written by the call.
  int status = 0;
  EXPECT_EQ(wapiFbGetMe(u"T", answer, &status), 0);
  EXPECT_EQ(std::u16string(answer.GetBuffer()), u"{\"error\":{\"message\":\"expired\"}}");
  EXPECT_EQ(status, 400);
  // The trace quotes only the message taken out of the JSON error, while the caller receives the
  // whole body.
  EXPECT_EQ(failingOptions.traced, std::vector<std::string>{">>HTTP request failed: status 400, the service said: expired\n"});
  answer = u"kept";
  EXPECT_EQ(wapiFbCreateAlbum(u"T", u"n", u"", answer, &status), 0);
  EXPECT_EQ(std::u16string(answer.GetBuffer()), u"{\"error\":{\"message\":\"expired\"}}");

  // Opening a listener and closing it at once yields a port where nothing listens, so connecting
  // to it fails.
  int port = 0;
  ::close(loopback::ListenLoopback(port));
  sharetest::TestOptions closed("http://127.0.0.1:" + std::to_string(port));
  answer = u"kept";
  // Result 2 means no exchange took place. This call then leaves the answer untouched, but resets
  // the status so the earlier 400 cannot be mistaken for a new reply.
  EXPECT_EQ(wapiFbCreateAlbum(u"T", u"n", u"", answer, &status), 2);
  EXPECT_EQ(std::u16string(answer.GetBuffer()), u"kept");
  EXPECT_EQ(status, 0);
  // Posting to the feed behaves differently on the same failure: it empties the answer, which
  // still held the old text.
  EXPECT_EQ(wapiFbPostFeed(u"T", u"m", u"", u"", u"", answer), 2);
  EXPECT_EQ(answer.GetLength(), 0);
  // Filled again because the previous call emptied it; otherwise the length check below would
  // prove nothing.
  answer = u"kept";
  EXPECT_EQ(wapiUploadHtmlFile(u"1", u"/nonexistent.html", answer), 2);
  EXPECT_EQ(answer.GetLength(), 0);
}
