// Failed service requests in the trace log, with the program's own sharing
// settings: a stand-in service echoes each whole request (request line,
// headers, form) back with an error status, and debug.log must keep the
// statuses and the echo but none of the tokens, signatures, keys or secrets.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "FlickrApi.h"
#include "HttpMethod.h"
#include "LocrApi.h"
#include "WebApi.h"
#include "appShareOptions.h"
#include "debugLog.h"
#include "kyUnicode.h"
#include "optStore.h"
#include "platRegistry.h"
#include "platSecrets.h"
#include "serviceFakes.h"
#include "sharingTestFiles.h"
#include "testEnv.h"

namespace {

using loopback::HttpReply;
using loopback::HttpRequest;
using loopback::ScriptedHttpServer;

// Each with a character that travels percent-encoded.
constexpr char kFlickrToken[] = "72157633-flickrT0ken/Zq";
constexpr char kGraphToken[] = "EAAB-graphT0ken+Yx";
constexpr char16_t kApiKey[] = u"9f8e7d6c5b4a39281706f5e4d3c2b1a0";
constexpr char16_t kApiSecret[] = u"5ecretSa1t0042";

std::string ReadLog()
{
  std::ifstream in(kyWcsToUtf8(DebugLogPath().GetBuffer()), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::u16string wide(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2);
  return kyWcsToUtf8(wide.c_str());
}

}  // namespace

TEST(ServiceTrace, EchoedRequestsLeaveNoSecretInTheLog)
{
  testenv::TempDir tmp;
  plat::CloseRegistryStores();
  testenv::ScopedEnv config("MIRELTA_CONFIG_DIR", tmp.file("config").c_str());
  int status = 500;
  ScriptedHttpServer server([&](const HttpRequest& r) {
    // locr's signature and account check pass, so that its upload form goes out.
    if (r.path == "/api/get_api_signature.php")
      return HttpReply::Text("locrSig7731x");
    if (r.path == "/api/get_account_xml.php")
      return HttpReply::Xml("<?xml version=\"1.0\"?>\n<locr status=\"ok\"><account/></locr>\n");
    return HttpReply::Text(r.raw, status);
  });
  const std::u16string url = kyUtf8ToWcs(server.Url().c_str());
  for (const char16_t* name : {u"FlickrApiUrl", u"LocrUrl", u"FacebookGraphUrl", u"WebAppUrl", u"PartnerUrl"})
    optSetSharingText(name, url.c_str());
  optSetSharingText(u"FlickrApiKey", kApiKey);
  optSetFlickrApiSecret(kApiSecret);
  shareInstallAppOptions();

  const std::string photo = tmp.path() + "/p.jpg";
  ASSERT_FALSE(sharetest::MakeJpeg(photo).empty());
  const kyWStr_C photoW = utf8ToWide(photo);
  CFlickrAuth_C flickr;
  flickr.token = kyUtf8ToWcs(kFlickrToken).c_str();
  CLocrAuth_C locr;
  locr.username = u"walker";
  locr.password = u"s3cretPassw0rd";
  CUploadPhotoProp prop;
  prop.m_strTitle = u"Pier";

  const int statuses[] = {400, 401, 403, 418, 500, 503, 599};
  for (int s : statuses) {
    status = s;
    kyWStr_C id, medium, answer, frob;
    CFlickrAuth_C signedIn;
    EXPECT_NE(FlickrApi_C(flickr).UploadPhoto(photoW.GetBuffer(), prop, id, medium), 0) << s;
    int count = 0;
    FlickrSize_S* table = nullptr;
    EXPECT_NE(FlickrApi_C(flickr).GetSizes(u"5039412345", count, table), 0) << s;
    EXPECT_NE(FlickrApi_C::GetToken(u"72157601-5f3a", signedIn), 0) << s;
    EXPECT_NE(LocrApi_C(&locr).PostPhoto(photoW.GetBuffer(), prop), 0) << s;
    const std::u16string graph = kyUtf8ToWcs(kGraphToken);
    EXPECT_EQ(wapiFbPostFeed(graph.c_str(), u"Great day", u"https://app.example/t/1", u"n", u"d", answer), 0) << s;
    EXPECT_EQ(wapiFbUploadPhoto(u"alb1", graph.c_str(), photoW.GetBuffer(), u"caption", answer), 0) << s;
  }
  shareRemoveAppOptions();

  // Every secret value that reached the service, as it saw it.
  std::vector<std::string> secrets = {kFlickrToken, kGraphToken, kyWcsToUtf8(kApiKey), kyWcsToUtf8(kApiSecret),
                                      "s3cretPassw0rd", "locrSig7731x"};
  for (const HttpRequest& r : server.Requests()) {
    for (const char* name : {"api_sig", "auth_token", "access_token", "api_signature"}) {
      if (!r.QueryValue(name).empty())
        secrets.push_back(r.QueryValue(name));
    }
    for (const sharetest::Part& p : sharetest::ParseMultipart(r))
      if (p.name == "api_sig" || p.name == "auth_token" || p.name == "api_signature")
        secrets.push_back(p.value);
  }
  ASSERT_GT(secrets.size(), 20u);
  const std::string log = ReadLog();
  for (int s : statuses)
    EXPECT_NE(log.find(">>HTTP request failed: status " + std::to_string(s) + ", the service said: POST /services/upload/"),
              std::string::npos)
        << s;
  EXPECT_NE(log.find("POST /api/post_photo_xml.php"), std::string::npos) << "the locr form was echoed";
  EXPECT_NE(log.find("GET /services/rest/?method="), std::string::npos) << "the REST requests were echoed";
  for (const std::string& secret : secrets) {
    char* encoded = curl_easy_escape(nullptr, secret.data(), int(secret.size()));
    ASSERT_NE(encoded, nullptr);
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
    EXPECT_EQ(log.find(encoded), std::string::npos) << encoded;
    curl_free(encoded);
  }
  plat::CloseRegistryStores();
  plat::ForgetSecretKey();
}
