// Failed service requests in the trace log, with the program's own sharing
// settings, against a stand-in service that echoes what it was sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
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
#include "hookStandIns.h"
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

// Each with characters that the spellings below change.
constexpr char kFlickrToken[] = "72157633-fl&ckr T0k/n<q";
constexpr char kGraphToken[] = "EAAB-gr&ph T0ken/Yx+z";
constexpr char16_t kApiKey[] = u"9f8e7d6c5b4a39281706f5e4d3c2b1a0";
constexpr char16_t kApiSecret[] = u"5ecretSa1t0042";
// The user information of the services' address: libcurl sends it as a
// Basic credential.
constexpr char kUser[] = "walker";
constexpr char kPassword[] = "pa&s w/rd";
constexpr char kPasswordInUrl[] = "pa%26s%20w%2Frd";

std::string ReadLog()
{
  std::ifstream in(kyWcsToUtf8(DebugLogPath().GetBuffer()), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::u16string wide(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2);
  return kyWcsToUtf8(wide.c_str());
}

bool Plain(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// A value as services write it back: as it came, HTML-escaped, with JSON's
// \u escapes, form-encoded ("+" for a space, lower-case hex) and
// percent-encoded in either case.
std::vector<std::string> Spellings(const std::string& v)
{
  static const char kHex[] = "0123456789abcdef";
  std::string html, json, form, lower, upper;
  for (char c : v) {
    const unsigned char b = static_cast<unsigned char>(c);
    const std::string hex = {kHex[b >> 4], kHex[b & 15]};
    std::string up = hex;
    for (char& h : up)
      h = char(std::toupper(static_cast<unsigned char>(h)));
    html += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '"' ? "&quot;" : std::string(1, c);
    json += Plain(c) ? std::string(1, c) : "\\u00" + hex;
    form += Plain(c) ? std::string(1, c) : c == ' ' ? "+" : "%" + hex;
    lower += Plain(c) ? std::string(1, c) : "%" + hex;
    upper += Plain(c) ? std::string(1, c) : "%" + up;
  }
  std::vector<std::string> out = {v, html, json, form, lower, upper};
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::string Escaped(const std::string& text, bool json)
{
  std::string out;
  for (char c : text) {
    if (json && (c == '"' || c == '\\'))
      out += std::string("\\") + c;
    else if (json && static_cast<unsigned char>(c) < 0x20)
      out += "\\u00" + std::string{"0123456789abcdef"[c >> 4], "0123456789abcdef"[c & 15]};
    else if (!json && (c == '&' || c == '<' || c == '"'))
      out += c == '&' ? "&amp;" : c == '<' ? "&lt;" : "&quot;";
    else if (!json && static_cast<unsigned char>(c) < 0x20)
      out += ' ';
    else
      out += c;
  }
  return out;
}

std::string Decoded(const std::string& text)
{
  int n = 0;
  char* plain = curl_easy_unescape(nullptr, text.data(), int(text.size()), &n);
  const std::string out(plain ? plain : "", size_t(plain ? n : 0));
  curl_free(plain);
  return out;
}

std::string Base64Decoded(const std::string& text)
{
  static const std::string kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned v = 0;
  int bits = 0;
  for (char c : text) {
    const size_t d = kDigits.find(c);
    if (d == std::string::npos)
      break;
    v = (v << 6) | unsigned(d);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += char((v >> bits) & 0xff);
    }
  }
  return out;
}

// What a request carried: its query's values, its form's text values, and
// its Basic credential with the password in it.
std::vector<std::string> Carried(const HttpRequest& r)
{
  std::vector<std::string> out;
  size_t at = 0;
  while (at < r.query.size()) {
    const size_t end = std::min(r.query.find('&', at), r.query.size());
    const size_t eq = r.query.find('=', at);
    if (eq != std::string::npos && eq < end)
      out.push_back(Decoded(r.query.substr(eq + 1, end - eq - 1)));
    at = end + 1;
  }
  for (const sharetest::Part& p : sharetest::ParseMultipart(r))
    if (p.filename.empty())
      out.push_back(p.value);
  const std::string auth = r.Header("Authorization");
  if (auth.rfind("Basic ", 0) == 0) {
    out.push_back(auth.substr(6));
    const std::string pair = Base64Decoded(auth.substr(6));
    out.push_back(pair.substr(pair.find(':') + 1));
  }
  return out;
}

}  // namespace

// Failed service requests in the trace log, with the program's own sharing
// settings: a stand-in service refuses each request with an error status and
// echoes in its own error words (Flickr's err msg, Graph's error.message)
// every value the request carried, in each spelling services write, and the
// request's head beside them; locr's refusal is the plain echo. debug.log
// keeps the statuses and the services' words, and none of the tokens,
// signatures, keys, passwords or credentials in any spelling.
TEST(ServiceTrace, EchoedRequestsLeaveNoSecretInTheLog)
{
  // The requests wait on this thread; a slow reply (the sanitizers' build)
  // calls the pump the program would have installed.
  hooktest::ScopedIdlePump pump;
  testenv::TempDir tmp;
  plat::CloseRegistryStores();
  testenv::ScopedEnv config("MIRELTA_CONFIG_DIR", tmp.file("config").c_str());
  int status = 500;
  ScriptedHttpServer server([&](const HttpRequest& r) {
    // locr's signature and account check pass, so that its upload form goes out.
    if (r.path == "/api/get_api_signature.php")
      return HttpReply::Text("locrSig&77 31/x");
    if (r.path == "/api/get_account_xml.php")
      return HttpReply::Xml("<?xml version=\"1.0\"?>\n<locr status=\"ok\"><account/></locr>\n");
    if (r.path.rfind("/api/", 0) == 0)
      return HttpReply::Text(r.raw, status);
    std::string said = "Rejected:";
    for (const std::string& value : Carried(r))
      for (const std::string& spelled : Spellings(value))
        said += " " + spelled;
    const std::string head = r.raw.substr(0, r.raw.find("\r\n\r\n"));
    if (r.path.rfind("/services/", 0) == 0)
      return HttpReply::Text("<rsp stat=\"fail\"><err code=\"98\" msg=\"" + Escaped(said, false) + "\"/><echo>" +
                                 Escaped(head, false) + "</echo></rsp>",
                             status);
    return HttpReply::Text("{\"error\": {\"message\": \"" + Escaped(said, true) +
                               "\", \"type\": \"OAuthException\", \"code\": 190}, \"echo\": \"" + Escaped(head, true) +
                               "\"}",
                           status);
  });
  std::string base = server.Url();
  base.insert(base.find("://") + 3, std::string(kUser) + ":" + kPasswordInUrl + "@");
  const std::u16string url = kyUtf8ToWcs(base.c_str());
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
  std::vector<std::string> secrets = {kFlickrToken,       kGraphToken,  kyWcsToUtf8(kApiKey), kyWcsToUtf8(kApiSecret),
                                      "s3cretPassw0rd", "locrSig&77 31/x", kPassword};
  bool basic = false;
  for (const HttpRequest& r : server.Requests()) {
    for (const char* name : {"api_sig", "auth_token", "access_token", "api_signature"}) {
      if (!r.QueryValue(name).empty())
        secrets.push_back(r.QueryValue(name));
    }
    for (const sharetest::Part& p : sharetest::ParseMultipart(r))
      if (p.name == "api_sig" || p.name == "auth_token" || p.name == "api_signature")
        secrets.push_back(p.value);
    const std::string auth = r.Header("Authorization");
    if (auth.rfind("Basic ", 0) == 0) {
      secrets.push_back(auth.substr(6));
      basic = true;
    }
  }
  ASSERT_TRUE(basic) << "the user information went as a Basic credential";
  ASSERT_GT(secrets.size(), 20u);
  const std::string log = ReadLog();
  for (int s : statuses) {
    const std::string line = ">>HTTP request failed: status " + std::to_string(s);
    EXPECT_NE(log.find(line + ", the service said: Rejected: "), std::string::npos) << s;
    EXPECT_NE(log.find(line + "\r\n"), std::string::npos) << "locr's refusal holds no words of the service: " << s;
  }
  EXPECT_NE(log.find("Rejected: *** *** *** *** *** *** Great day "), std::string::npos) << "the service's words stay";
  EXPECT_NE(log.find(" Pier 0 0 0 "), std::string::npos) << "the service's words stay";
  for (const std::string& secret : secrets)
    for (const std::string& spelled : Spellings(secret))
      EXPECT_EQ(log.find(spelled), std::string::npos) << spelled;
  plat::CloseRegistryStores();
  plat::ForgetSecretKey();
}
