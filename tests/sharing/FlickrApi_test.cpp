// The Flickr client against the loopback fake, which checks every api_sig.
#include <gtest/gtest.h>

#include <functional>

#include "FlickrApi.h"
#include "HttpMethod.h"
#include "serviceFakes.h"
#include "sharingTestFiles.h"
#include "testEnv.h"

using loopback::HttpReply;
using loopback::HttpRequest;
using loopback::ScriptedHttpServer;
using sharetest::FindPart;
using sharetest::Part;

namespace {

// Drives the Flickr client through sign-in, upload, size lists and failing replies, and checks the
// return code, the texts handed back and the requests that reached the server. The fixture starts
// a loopback server that answers through fake and points the client's service address at it with
// options; a test then steers the replies by setting fields of fake and reads back the recorded
// requests. The order of the members matters: the server refers to fake, and options needs the
// server's address. The tests with hand-written replies start a server of their own per case.
class Flickr : public ::testing::Test {
protected:
  // Requests made with account act as signed in; EmptyTextsAreNeitherSentNorSigned repeats this
  // token in the signature it expects.
  Flickr() { account.token = u"45-76598454353455"; }
  sharetest::FlickrFake fake;
  // std::ref lets the server answer from this very object. With a copy, the refuse flags set later
  // would not reach it and badSignatures would stay 0 here.
  ScriptedHttpServer server{std::ref(fake)};
  sharetest::TestOptions options{server.Url()};
  testenv::TempDir tmp;
  CFlickrAuth_C account;

  std::vector<HttpRequest> Requests() const { return server.Requests(); }
};

std::string U8(const kyWStr_C& text) { return wideToUtf8(text); }

}  // namespace

TEST_F(Flickr, SignInRequestsAreSignedAndReadTheReplies)
{
  kyWStr_C frob;
  ASSERT_EQ(FlickrApi_C::GetFrob(frob), 0);
  EXPECT_EQ(U8(frob), "72157601-5f3a");
  const std::string frobSig = sharetest::SignOf({{"method", "flickr.auth.getFrob"}, {"api_key", sharetest::kApiKey}});
  EXPECT_EQ(Requests().at(0).target,
            std::string("/services/rest/?method=flickr.auth.getFrob&api_key=") + sharetest::kApiKey + "&api_sig=" + frobSig);

  kyWStr_C url;
  // Builds the address without a request: the token request below is still number 1 in the list.
  FlickrApi_C::GetAuthUrl(frob.GetBuffer(), url);
  EXPECT_EQ(U8(url), server.Url() + "/web/services/auth/?api_key=" + sharetest::kApiKey +
                         "&perms=write&frob=72157601-5f3a&api_sig=" +
                         sharetest::SignOf({{"api_key", sharetest::kApiKey}, {"frob", "72157601-5f3a"}, {"perms", "write"}}));

  CFlickrAuth_C signedIn;
  ASSERT_EQ(FlickrApi_C::GetToken(frob.GetBuffer(), signedIn), 0);
  const std::string tokenLine = std::string("/services/rest/?method=flickr.auth.getToken&api_key=") +
                                sharetest::kApiKey + "&frob=72157601-5f3a&api_sig=";
  EXPECT_EQ(Requests().at(1).target.substr(0, tokenLine.size()), tokenLine);
  EXPECT_EQ(U8(signedIn.token), "45-76598454353455");
  EXPECT_EQ(U8(signedIn.perms), "write");
  EXPECT_EQ(U8(signedIn.nsid), "12037949754@N01");
  EXPECT_EQ(U8(signedIn.username), "Bees");
  EXPECT_EQ(U8(signedIn.fullname), "Cal H");
  EXPECT_EQ(fake.badSignatures, 0);

  kyWStr_C map;
  EXPECT_TRUE(FlickrApi_C(signedIn).GetMapUrl(map));
  // The @ of the user id must be escaped as %40 in the path. An account that never signed in has
  // no id, and so no map address.
  EXPECT_EQ(U8(map), server.Url() + "/web/12037949754%40N01/map/");
  EXPECT_FALSE(FlickrApi_C(CFlickrAuth_C()).GetMapUrl(map));
}

TEST_F(Flickr, AFrobCannotAddAParameter)
{
  CFlickrAuth_C out;
  // Sent unescaped, the & would start a second auth_token parameter and the # would cut off the
  // rest of the address. Escaping applies to the address alone: the signature is made over the
  // value as it stands.
  ASSERT_EQ(FlickrApi_C::GetToken(u"a&auth_token=x#y", out), 0);
  const HttpRequest req = Requests().at(0);
  EXPECT_EQ(req.QueryValue("frob"), "a&auth_token=x#y");
  EXPECT_EQ(req.target.find("&auth_token"), std::string::npos) << req.target;
  EXPECT_EQ(fake.badSignatures, 0) << "signed over the plain value";
}

TEST_F(Flickr, UploadSendsTheFileAndSetsTheLocationUnderAGermanLocale)
{
  // German number format writes a decimal comma, which would spoil lat and lon in the location
  // request.
  testenv::ScopedLocale german("de_DE.UTF-8");
  const std::string path = tmp.path() + "/IMG 0001.jpg";
  const std::string jpeg = sharetest::MakeJpeg(path);
  ASSERT_FALSE(jpeg.empty());
  CUploadPhotoProp prop;
  prop.m_strTitle = u"Gipfel";
  prop.m_strDescription = u"Über den Wolken";
  prop.m_strTags = u"alpen\r\nschnee";
  prop.m_bPublic = true;
  // Sent with six decimals: 25.0339639 becomes 25.033964 and -121.5644677 becomes -121.564468.
  prop.m_dLatitude = 25.0339639;
  prop.m_dLongitude = -121.5644677;
  kyWStr_C id, medium;
  ASSERT_EQ(FlickrApi_C(account).UploadPhoto(utf8ToWide(path).GetBuffer(), prop, id, medium), 0);
  EXPECT_EQ(U8(id), "5039412345");
  EXPECT_EQ(U8(medium), "https://farm.example/3.jpg");
  EXPECT_EQ(fake.badSignatures, 0);

  const std::vector<HttpRequest> reqs = Requests();
  // One upload, one size query for the medium picture's address, one location call, in that order.
  ASSERT_EQ(reqs.size(), 3u);
  EXPECT_EQ(reqs[0].Header("Content-Type"), "multipart/form-data; boundary=\"MireltaBoundry\"");
  // libcurl may announce a large POST with Expect: 100-continue and wait for the server's
  // go-ahead; the upload is to go without it.
  EXPECT_EQ(reqs[0].Header("Expect"), "");
  const std::vector<Part> parts = sharetest::ParseMultipart(reqs[0]);
  std::vector<std::string> names;
  for (const Part& p : parts)
    names.push_back(p.name);
  // The signature comes before the texts, and the photo last. The list is compared in order, so a
  // new field has to be placed here as well.
  EXPECT_EQ(names, (std::vector<std::string>{"api_key", "auth_token", "api_sig", "title", "description", "tags",
                                             "is_public", "is_friend", "is_family", "photo"}));
  EXPECT_EQ(FindPart(parts, "description")->value, "Über den Wolken");
  EXPECT_EQ(FindPart(parts, "tags")->value, "alpen\r\nschnee");
  EXPECT_EQ(FindPart(parts, "is_public")->value, "1");
  EXPECT_EQ(FindPart(parts, "is_friend")->value, "0");
  const Part* photo = FindPart(parts, "photo");
  EXPECT_EQ(photo->filename, path);
  EXPECT_EQ(photo->type, "img/jpeg");
  EXPECT_TRUE(photo->value == jpeg) << "the received bytes are the file";

  EXPECT_EQ(reqs[1].QueryValue("method"), "flickr.photos.getSizes");
  // Cut before the token; the rest of the line, with the signature, is left to the check in fake.
  EXPECT_EQ(reqs[2].target.substr(0, reqs[2].target.find("&auth_token")),
            std::string("/services/rest/?method=flickr.photos.geo.setLocation&api_key=") + sharetest::kApiKey +
                "&photo_id=5039412345&lat=25.033964&lon=-121.564468");
}

TEST_F(Flickr, EmptyTextsAreNeitherSentNorSigned)
{
  const std::string path = tmp.path() + "/p.jpg";
  ASSERT_FALSE(sharetest::MakeJpeg(path).empty());
  kyWStr_C id, medium;
  ASSERT_EQ(FlickrApi_C(account).UploadPhoto(utf8ToWide(path).GetBuffer(), CUploadPhotoProp(), id, medium), 0);
  const std::vector<Part> parts = sharetest::ParseMultipart(Requests().at(0));
  // Ten parts less title, description and tags. Of the seven, the signature below covers the five
  // that are neither the photo nor the signature itself; the three flags are sent even when they
  // are 0.
  ASSERT_EQ(parts.size(), 7u);
  EXPECT_EQ(FindPart(parts, "api_sig")->value,
            sharetest::SignOf({{"api_key", sharetest::kApiKey}, {"auth_token", "45-76598454353455"}, {"is_family", "0"},
                               {"is_friend", "0"}, {"is_public", "0"}}));
  EXPECT_EQ(server.Count(), 2u) << "no position: no location call";
}

// A coordinate of 0.0 means no position, even with the other one set.
TEST_F(Flickr, PositionOnEquatorOrPrimeMeridianSetsNoLocation)
{
  const std::string path = tmp.path() + "/p.jpg";
  ASSERT_FALSE(sharetest::MakeJpeg(path).empty());
  const double coords[][2] = {{51.4779, 0.0}, {0.0, 9.4553}};
  for (const auto& c : coords) {
    CUploadPhotoProp prop;
    prop.m_dLatitude = c[0];
    prop.m_dLongitude = c[1];
    const size_t before = server.Count();
    kyWStr_C id, medium;
    ASSERT_EQ(FlickrApi_C(account).UploadPhoto(utf8ToWide(path).GetBuffer(), prop, id, medium), 0);
    EXPECT_EQ(server.Count(), before + 2) << c[0] << ", " << c[1] << ": upload and sizes only";
  }
}

TEST_F(Flickr, ABoundaryLineInsideAValueGetsALongerBoundary)
{
  const std::string path = tmp.path() + "/p.jpg";
  ASSERT_FALSE(sharetest::MakeJpeg(path).empty());
  CUploadPhotoProp prop;
  // The text holds the usual boundary line followed by a made-up is_public part. Under that
  // boundary the receiver would read two is_public parts, one of them 1, and the photo could
  // become public.
  prop.m_strDescription = u"x\r\n--MireltaBoundry\r\nContent-Disposition: form-data; name=\"is_public\"\r\n\r\n1";
  kyWStr_C id, medium;
  ASSERT_EQ(FlickrApi_C(account).UploadPhoto(utf8ToWide(path).GetBuffer(), prop, id, medium), 0);
  const HttpRequest req = Requests().at(0);
  // The client has to notice the clash and choose another boundary, and then the description
  // arrives whole.
  EXPECT_NE(req.Header("Content-Type"), "multipart/form-data; boundary=\"MireltaBoundry\"");
  const std::vector<Part> parts = sharetest::ParseMultipart(req);
  int publics = 0;
  for (const Part& p : parts)
    publics += p.name == "is_public";
  EXPECT_EQ(publics, 1);
  EXPECT_EQ(FindPart(parts, "is_public")->value, "0");
  EXPECT_EQ(FindPart(parts, "description")->value, wideToUtf8(prop.m_strDescription));
}

TEST_F(Flickr, SizeListsAreReadByElementPosition)
{
  // Ten sizes, of which the client keeps eight: index 7 is X, and Y and Z are dropped. MEDIUM at
  // index 3 stands before Medium at index 4, so the upload below takes the address ending in
  // 3.jpg.
  fake.sizeLabels = {"Square", "Thumbnail", "Small", "MEDIUM", "Medium", "Large", "Original", "X", "Y", "Z"};
  int count = 0;
  FlickrSize_S* table = nullptr;
  ASSERT_EQ(FlickrApi_C(account).GetSizes(u"5039412345", count, table), 0);
  EXPECT_EQ(count, 8);
  EXPECT_EQ(U8(table[7].label), "X");
  EXPECT_EQ(table[3].width, 400);
  EXPECT_EQ(table[3].height, 300);

  const std::string path = tmp.path() + "/p.jpg";
  ASSERT_FALSE(sharetest::MakeJpeg(path).empty());
  kyWStr_C id, medium;
  ASSERT_EQ(FlickrApi_C(account).UploadPhoto(utf8ToWide(path).GetBuffer(), CUploadPhotoProp(), id, medium), 0);
  EXPECT_EQ(U8(medium), "https://farm.example/3.jpg") << "the first Medium in any case";
}

// Result codes of the upload and what it leaves behind.
TEST_F(Flickr, UploadResultCodes)
{
  const std::string path = tmp.path() + "/p.jpg";
  ASSERT_FALSE(sharetest::MakeJpeg(path).empty());
  // With a position set the upload goes on to the location call, without which refuseLocation
  // would have no effect.
  CUploadPhotoProp located;
  located.m_dLatitude = 48.1;
  located.m_dLongitude = 11.5;
  // 1 means the upload was refused and there is no id. After that the photo exists, so the id is
  // given with 5 and 6 too: 5 for failed sizes, 6 for a failed location. Failed sizes do not stop
  // the location call, and when both fail 6 wins.
  struct Case {
    const char* what;
    bool refuseUpload, refuseSizes, refuseLocation;
    int expected;
    const char* id;
  } cases[] = {
      {"upload refused", true, false, false, 1, ""},
      {"sizes refused, location set", false, true, false, 5, "5039412345"},
      {"sizes and location refused", false, true, true, 6, "5039412345"},
      {"location refused", false, false, true, 6, "5039412345"},
  };
  for (const Case& c : cases) {
    fake.refuseUpload = c.refuseUpload;
    fake.refuseSizes = c.refuseSizes;
    fake.refuseLocation = c.refuseLocation;
    kyWStr_C id, medium;
    EXPECT_EQ(FlickrApi_C(account).UploadPhoto(utf8ToWide(path).GetBuffer(), located, id, medium), c.expected) << c.what;
    EXPECT_EQ(U8(id), c.id) << c.what;
  }
  const size_t before = server.Count();
  kyWStr_C id, medium;
  EXPECT_EQ(FlickrApi_C(account).UploadPhoto(u"/nonexistent/p.jpg", located, id, medium), 3);
  kyWStr_C frob;
  ASSERT_EQ(FlickrApi_C::GetFrob(frob), 0);  // a marker: the missing photo sent nothing
  EXPECT_EQ(server.Count(), before + 1);
}

namespace {

HttpReply WithStatus(HttpReply reply, int status)
{
  reply.status = status;
  return reply;
}

}  // namespace

// GetFrob gives 0 with a frob, 1 for a refusal or for XML without a usable frob, and 2 for no
// reply or one that is not XML. The external entity is left unexpanded, so its frob stays empty
// and counts as missing; had it been read, the file's text would pass as the frob.
TEST(FlickrReplies, WhatIsNotTheExpectedXmlFails)
{
  struct Case {
    const char* what;
    HttpReply reply;
    int expected;
    const char* said = "";
  } cases[] = {
      // An error status is a refusal: the service's message, or the status
      // when the body holds none.
      {"a proxy's HTML error page", HttpReply::Text("<html><body>Bad gateway<br></body></html>", 502), 1,
       "The service refused the request (HTTP status 502)."},
      {"a blank error reply", HttpReply::Text(" \r\n", 503), 1, "The service refused the request (HTTP status 503)."},
      {"an error status whatever the reply says",
       WithStatus(HttpReply::Xml("<rsp stat=\"ok\"><frob>99</frob></rsp>"), 500), 1,
       "The service refused the request (HTTP status 500)."},
      {"an error status with the service's message",
       WithStatus(HttpReply::Xml("<rsp stat=\"fail\"><err code=\"105\" msg=\"Service currently unavailable\"/></rsp>"),
                  503),
       1, "Service currently unavailable"},
      {"a redirect", HttpReply::Redirect("http://127.0.0.1:1/"), 1, "The service refused the request (HTTP status 302)."},
      // No reply at all, or one that is not XML.
      {"the connection closed unanswered", HttpReply::Of(HttpReply::Close), 2},
      {"an HTML page with status 200", HttpReply::Text("<html><body>Welcome<br></body></html>"), 2},
      // The service's usual refusal: status 200 and its message.
      {"a refusal with status 200", HttpReply::Xml("<rsp stat=\"fail\"><err code=\"96\" msg=\"Invalid\"/></rsp>"), 1,
       "Invalid"},
      {"no stat", HttpReply::Xml("<rsp><frob>1</frob></rsp>"), 1},
      {"stat ok without the frob", HttpReply::Xml("<rsp stat=\"ok\"></rsp>"), 1},
      {"an empty frob element", HttpReply::Xml("<rsp stat=\"ok\"><frob/></rsp>"), 1},
      {"compact layout", HttpReply::Xml("<rsp stat=\"ok\"><frob>99</frob></rsp>"), 0},
      {"an entity is not expanded from outside", HttpReply::Xml(
          "<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><rsp stat=\"ok\"><frob>&e;</frob></rsp>"), 1},
  };
  for (const Case& c : cases) {
    ScriptedHttpServer server([&](const HttpRequest&) { return c.reply; });
    sharetest::TestOptions options(server.Url());
    kyWStr_C frob, said;
    EXPECT_EQ(FlickrApi_C::GetFrob(frob, &said), c.expected) << c.what;
    EXPECT_EQ(U8(said), c.said) << c.what;
    if (c.expected != 0) {
      // A failed call must leave no half-read frob that a caller could go on to sign in with.
      EXPECT_TRUE(frob.IsEmpty()) << c.what;
    }
  }
}

// An upload answered 500 is no upload, even with stat="ok" and an id; the
// service's message of a refused one is kept for the user, or the status
// when there is none. A later step's error status is that step's refusal.
TEST_F(Flickr, AnUploadWithAnErrorStatusFails)
{
  const std::string path = tmp.path() + "/p.jpg";
  ASSERT_FALSE(sharetest::MakeJpeg(path).empty());
  CUploadPhotoProp prop;
  // The position is needed for the last case: without it no location call would be made.
  prop.m_dLatitude = 48.1;
  prop.m_dLongitude = 11.5;
  struct Case {
    const char* what;
    const char* failingMethod;  // "upload" for the upload itself
    HttpReply reply;
    int expected;
    const char* said;
  } cases[] = {
      {"upload with the service's message", "upload",
       WithStatus(HttpReply::Xml("<rsp stat=\"fail\"><err code=\"3\" msg=\"Upload quota exceeded\"/></rsp>"), 500), 1,
       "Upload quota exceeded"},
      {"upload with an id", "upload", WithStatus(HttpReply::Xml("<rsp stat=\"ok\"><photoid>5039412345</photoid></rsp>"), 500),
       1, "The service refused the request (HTTP status 500)."},
      {"upload with a proxy's page", "upload", HttpReply::Text("<html><h1>502 Bad Gateway</h1></html>", 502), 1,
       "The service refused the request (HTTP status 502)."},
      {"sizes with a blank reply", "flickr.photos.getSizes", HttpReply::Text("", 503), 5,
       "The service refused the request (HTTP status 503)."},
      {"location with a proxy's page", "flickr.photos.geo.setLocation",
       HttpReply::Text("<html><h1>504 Gateway Timeout</h1></html>", 504), 6,
       "The service refused the request (HTTP status 504)."},
  };
  for (const Case& c : cases) {
    // Gives the case's reply to the one step it names and passes the other requests to fake. With
    // flickr.photos.getSizes the upload goes to fake, since the first comparison is false == true;
    // the size query gives false == false and its method matches, so it gets c.reply.
    ScriptedHttpServer failing([&](const HttpRequest& r) {
      const bool upload = r.path == "/services/upload/";
      if ((std::string(c.failingMethod) == "upload") == upload &&
          (upload || r.QueryValue("method") == c.failingMethod))
        return c.reply;
      return fake(r);
    });
    sharetest::TestOptions failingOptions(failing.Url());
    FlickrApi_C api(account);
    kyWStr_C id, medium;
    EXPECT_EQ(api.UploadPhoto(utf8ToWide(path).GetBuffer(), prop, id, medium), c.expected) << c.what;
    EXPECT_EQ(U8(api.GetServiceMessage()), c.said) << c.what;
    // Code 1 stops the upload at its first request; 5 and 6 come from the later steps, which need
    // the id.
    if (c.expected == 1) {
      EXPECT_TRUE(id.IsEmpty()) << c.what;
      EXPECT_EQ(failing.Count(), 1u) << "no size query for a photo that is not there";
    }
  }
}
