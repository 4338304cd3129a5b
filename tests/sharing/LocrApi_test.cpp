// The locr client against the loopback fake: fresh signatures, the password
// proof, the upload body.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "HttpMethod.h"
#include "CMD5.h"
#include "LocrApi.h"
#include "serviceFakes.h"
#include "sharingTestFiles.h"
#include "testEnv.h"

using loopback::HttpReply;
using loopback::HttpRequest;
using loopback::ScriptedHttpServer;
using sharetest::FindPart;
using sharetest::Part;

namespace {

// Runs the locr client against a scripted loopback server and checks both the result codes and the
// exact requests sent. An account check is two requests, a signature fetch and then the check
// itself; posting a photo repeats that pair, fetches a second signature and uploads with it. The
// fixture shares one fake, one server and one account, so request counts and signature numbers add
// up within a test. The fake is declared before the server, and the server before the options that
// carry its address, because each later member uses the earlier one.
class Locr : public ::testing::Test {
protected:
  Locr()
  {
    account.username = u"walker";
    account.password = u"s3cret";
  }
  sharetest::LocrFake fake;
  // Passed by reference so the server calls this very object: a test can set refuseUpload or read
  // failedCheck on it, which a copy would not share.
  ScriptedHttpServer server{std::ref(fake)};
  sharetest::TestOptions options{server.Url()};
  testenv::TempDir tmp;
  CLocrAuth_C account;
};

}  // namespace

TEST_F(Locr, TheAccountCheckProvesThePasswordWithAFreshSignature)
{
  ASSERT_EQ(LocrApi_C(&account).GetAccount(), 0) << fake.failedCheck;
  const std::vector<HttpRequest> reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].target, "/api/get_api_signature.php");
  // The token is the MD5 of the password's own hex MD5 followed by the signature, so it changes
  // with each signature; sig1x7Q is the first one the fake hands out.
  const std::string token = md5HexDigest(md5HexDigest("s3cret") + "sig1x7Q");
  EXPECT_EQ(reqs[1].target,
            "/api/get_account_xml.php?auth_user_name=walker&api_signature=sig1x7Q&auth_token=" + token);
  EXPECT_EQ(reqs[1].raw.find("s3cret"), std::string::npos) << "the password never goes on the wire";

  account.password = u"wrong";
  EXPECT_EQ(LocrApi_C(&account).GetAccount(), 7);
}

TEST_F(Locr, AUserNameCannotAddAParameter)
{
  // Sent raw, this name would end at the ampersand and bring in a second auth_token.
  account.username = u"a&auth_token=x";
  EXPECT_EQ(LocrApi_C(&account).GetAccount(), 7);
  const HttpRequest req = server.Requests().at(1);
  EXPECT_EQ(req.QueryValue("auth_user_name"), "a&auth_token=x");
  // The genuine token is hex and cannot start with x, so a match here could only come from the
  // user name.
  EXPECT_EQ(req.target.find("auth_token=x"), std::string::npos) << req.target;
}

TEST_F(Locr, UploadSendsTheTableOfPartsUnderAGermanLocale)
{
  // German number formatting writes a decimal comma, while the upload must keep a point.
  // Coordinates go out with six significant digits: 25.0339639 becomes 25.034 and 121.5644677
  // becomes 121.564.
  testenv::ScopedLocale german("de_DE.UTF-8");
  const std::string path = tmp.path() + "/Taipei 101.jpg";
  const std::string jpeg = sharetest::MakeJpeg(path);
  ASSERT_FALSE(jpeg.empty());
  CUploadPhotoProp prop;
  prop.m_strTitle = u"Turm";
  prop.m_bPublic = true;
  // Public and family are both set to show that public wins, giving privacy 0.
  prop.m_bFamily = true;
  prop.m_dLatitude = 25.0339639;
  prop.m_dLongitude = 121.5644677;
  ASSERT_EQ(LocrApi_C(&account).PostPhoto(utf8ToWide(path).GetBuffer(), prop), 0) << fake.failedCheck;
  const std::vector<HttpRequest> reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 4u) << "signature, check, a second signature, upload";
  EXPECT_EQ(reqs[3].Header("Content-Type"), "multipart/form-data; boundary=\"MireltaBoundry\"");
  const std::vector<Part> parts = sharetest::ParseMultipart(reqs[3]);
  std::vector<std::pair<std::string, std::string>> texts;
  for (const Part& p : parts)
    if (p.name != "file")
      texts.push_back({p.name, p.value});
  // The upload is signed with the second signature; a token built from the first would not match.
  const std::string token = md5HexDigest(md5HexDigest("s3cret") + "sig2x7Q");
  // Comparing the whole list fixes the order of the text parts and rules out extra ones. The file
  // part is left out above and checked on its own below.
  EXPECT_EQ(texts, (std::vector<std::pair<std::string, std::string>>{{"auth_user_name", "walker"},
                                                                     {"api_signature", "sig2x7Q"},
                                                                     {"auth_token", token},
                                                                     {"photo_name", path},
                                                                     {"caption", "Turm"},
                                                                     {"privacy", "0"},
                                                                     {"latitude", "25.034"},
                                                                     {"longitude", "121.564"}}));
  const Part* file = FindPart(parts, "file");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->filename, path);
  EXPECT_EQ(file->type, "img/jpeg");
  EXPECT_TRUE(file->value == jpeg);
}

TEST_F(Locr, PrivacyFollowsTheFirstFlagSet)
{
  const std::string path = tmp.path() + "/p.jpg";
  ASSERT_FALSE(sharetest::MakeJpeg(path).empty());
  struct Case {
    bool pub, friends, family;
    // Flags are tried in the order public, friends, family: friends with family gives 500, family
    // alone 800, none 1000. The public case is covered by the upload test above.
    const char* privacy;
  } cases[] = {{false, true, true, "500"}, {false, false, true, "800"}, {false, false, false, "1000"}};
  for (const Case& c : cases) {
    CUploadPhotoProp prop;
    prop.m_bPublic = c.pub;
    prop.m_bFriend = c.friends;
    prop.m_bFamily = c.family;
    ASSERT_EQ(LocrApi_C(&account).PostPhoto(utf8ToWide(path).GetBuffer(), prop), 0);
    // The server keeps requests from earlier rounds too, but the upload is the last one a
    // successful post makes.
    const std::vector<Part> parts = sharetest::ParseMultipart(server.Requests().back());
    EXPECT_EQ(FindPart(parts, "privacy")->value, c.privacy);
    EXPECT_EQ(FindPart(parts, "latitude")->value, "0") << "no position sends 0";
    // These items have no title, and an empty caption is left out rather than sent blank.
    EXPECT_EQ(FindPart(parts, "caption"), nullptr);
  }
}

TEST_F(Locr, ResultCodes)
{
  const std::string path = tmp.path() + "/p.jpg";
  ASSERT_FALSE(sharetest::MakeJpeg(path).empty());
  account.password = u"wrong";
  EXPECT_EQ(LocrApi_C(&account).PostPhoto(utf8ToWide(path).GetBuffer(), CUploadPhotoProp()), 7);
  EXPECT_EQ(server.Count(), 2u) << "nothing uploaded after a refused account";
  account.password = u"s3cret";
  // The unreadable file is reported only after the account check and the second signature, so
  // three requests join the earlier two.
  EXPECT_EQ(LocrApi_C(&account).PostPhoto(u"/nonexistent.jpg", CUploadPhotoProp()), 3);
  EXPECT_EQ(server.Count(), 5u) << "check and second signature, no upload";
  fake.refuseUpload = true;
  EXPECT_EQ(LocrApi_C(&account).PostPhoto(utf8ToWide(path).GetBuffer(), CUploadPhotoProp()), 1);
}

// Separates the failure codes of the account check: 1 when no signature came, 2 when the check
// brought no usable XML reply, 7 when the XML is readable but does not say ok. Each case needs its
// own script, so the shared fixture is not used.
TEST(LocrReplies, SignaturePageAndRepliesThatFail)
{
  struct Case {
    const char* what;
    HttpReply signature, check;
    int expected;
  } cases[] = {
      {"empty signature", HttpReply::Text(""), HttpReply::Xml("<locr status=\"ok\"/>"), 1},
      {"check answers HTML", HttpReply::Text("s"), HttpReply::Text("<html><body>oops<br></body></html>", 500), 2},
      {"check without status", HttpReply::Text("s"), HttpReply::Xml("<locr/>"), 7},
      {"check redirected", HttpReply::Text("s"), HttpReply::Redirect("/elsewhere"), 2},
      {"check hangs up", HttpReply::Text("s"), HttpReply::Of(HttpReply::Close), 2},
  };
  for (const Case& c : cases) {
    // The handler refers to the current case, which is sound because the server ends with the loop
    // round. Every path other than the signature page gets the check reply, so a client following
    // the redirect would only be redirected again.
    ScriptedHttpServer server([&](const HttpRequest& r) {
      return r.path == "/api/get_api_signature.php" ? c.signature : c.check;
    });
    sharetest::TestOptions options(server.Url());
    CLocrAuth_C account;
    account.username = u"u";
    account.password = u"p";
    EXPECT_EQ(LocrApi_C(&account).GetAccount(), c.expected) << c.what;
  }
}

TEST_F(Locr, AFileHoldingTheBoundaryLineGetsALongerBoundary)
{
  const std::string path = tmp.path() + "/odd.jpg";
  // After a line break, this text is exactly the closing line of the default boundary, so a parser
  // would end the file part after "start". The spaces after the escapes also matter: a hex escape
  // swallows any hex digits that follow it.
  const std::string bytes = "\xff\xd8 start\r\n--MireltaBoundry--\r\n end";
  // The temporary stream closes at the end of the statement, so the bytes are on disk before the
  // upload reads them.
  std::ofstream(path, std::ios::binary) << bytes;
  ASSERT_EQ(LocrApi_C(&account).PostPhoto(utf8ToWide(path).GetBuffer(), CUploadPhotoProp()), 0);
  const HttpRequest req = server.Requests().back();
  EXPECT_NE(req.Header("Content-Type"), "multipart/form-data; boundary=\"MireltaBoundry\"");
  const std::vector<Part> parts = sharetest::ParseMultipart(req);
  ASSERT_NE(FindPart(parts, "file"), nullptr);
  // Getting the bytes back whole shows that the header and the body agree on the replacement
  // boundary.
  EXPECT_EQ(FindPart(parts, "file")->value, bytes);
}
