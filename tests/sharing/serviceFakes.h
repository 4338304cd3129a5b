// Loopback fakes of the photo services for the sharing tests, in the
// services' own reply layout (whitespace between elements), and the test
// settings that point every service at one scripted server.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "hookStandIns.h"
#include "scriptedHttp.h"
#include "shareOptions.h"

namespace sharetest {

inline const char kApiKey[] = "0123456789abcdef0123456789abcdef";
inline const char kSecret[] = "fedcba9876543210";

// Every URL at the given server; installed for the object's life, the source
// before it put back afterwards. Requests wait on the test's thread: a pump
// with nothing to pump is installed with it.
class TestOptions : public SharingOptions_I {
public:
  explicit TestOptions(std::string url, std::string caBundle = std::string());
  ~TestOptions() override;
  std::string GetFlickrApiUrl() const override { return url_; }
  std::string GetFlickrWebUrl() const override { return url_ + "/web"; }
  std::string GetLocrUrl() const override { return url_; }
  std::string GetFacebookGraphUrl() const override { return url_ + "/graph"; }
  std::string GetWebAppUrl() const override { return url_; }
  std::string GetPartnerUrl() const override { return url_; }
  std::string GetFlickrApiKey() const override { return kApiKey; }
  std::string GetFlickrApiSecret() const override { return kSecret; }
  std::string GetHttpCaBundle() const override { return ca_; }
  void TraceFailure(const std::string& line) const override { traced.push_back(line); }

  mutable std::vector<std::string> traced;

private:
  std::string url_, ca_;
  kyHook_T<const SharingOptions_I*> before_;
  hooktest::ScopedIdlePump pump_;
};

// One part of a multipart body.
struct Part {
  std::string name, filename, type, value;
};
// The parts of a multipart request (boundary from its Content-Type); empty
// when the body does not parse.
std::vector<Part> ParseMultipart(const loopback::HttpRequest& req);
const Part* FindPart(const std::vector<Part>& parts, const std::string& name);

// md5 of the secret and the sorted name+value pairs.
std::string SignOf(std::vector<std::pair<std::string, std::string>> params);

// The Flickr service: checks api_sig on every request, answers in its layout.
struct FlickrFake {
  std::vector<std::string> sizeLabels = {"Square", "Thumbnail", "Small", "Medium", "Large"};
  bool refuseUpload = false;
  bool refuseSizes = false;
  bool refuseLocation = false;
  int badSignatures = 0;
  loopback::HttpReply operator()(const loopback::HttpRequest& req);
};

// The locr service: a fresh signature per request; accepts the one account.
struct LocrFake {
  std::string user = "walker";
  std::string password = "s3cret";
  std::vector<std::string> issued;  // signatures handed out
  std::string failedCheck;          // why the last token check failed, if it did
  bool refuseUpload = false;
  loopback::HttpReply operator()(const loopback::HttpRequest& req);
};

}  // namespace sharetest
