// The Flickr REST client: frob sign-in, the signed authorisation page, the
// token, photo upload, photo sizes and location. Every request is signed with
// the application's shared secret (md5 of the secret and the sorted name and
// value pairs) and goes over the HTTP layer with TLS verified. The token and
// the secret never reach a trace, an error text or a plain file.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <libxml/tree.h>

#include "CFlickrAuth.h"
#include "UploadItems.h"
#include "kyWStr.h"

// Results of the photo-service clients and the texts their callers choose.
enum WebApiResult {
  WAPI_OK = 0,
  WAPI_REFUSED = 1,      // the service refused the request
  WAPI_NO_REPLY = 2,     // no reply, or a reply that is not XML
  WAPI_NO_FILE = 3,      // the photo file cannot be opened
  WAPI_UPLOAD_FAILED = 4,
  WAPI_NO_SIZES = 5,     // the size query was refused
  WAPI_NO_LOCATION = 6,  // the location was not set
  WAPI_BAD_ACCOUNT = 7,  // the locr account was not accepted
};

struct FlickrSize_S {
  kyWStr_C label;  // "Medium", ...
  int32_t width = 0;
  int32_t height = 0;
  kyWStr_C source;  // the image file of that size
  kyWStr_C url;     // the service's page for that size
};

constexpr int kFlickrMaxSizes = 8;

class FlickrApi_C {
public:
  explicit FlickrApi_C(const CFlickrAuth_C& account) : m_account(account) {}

  // Uploads the file, then reads the new photo's medium URL and sets its
  // location when both coordinates are non-zero. When the size query fails
  // the location is still set: 6 when that fails, else 5.
  // A status outside 2xx fails its request whatever the body says with the
  // step's refusal; GetServiceMessage then gives the service's message, or
  // the status when the body holds none, until the next upload. 2 is for no
  // reply at all.
  int UploadPhoto(const kyWChar* path, const CUploadPhotoProp& prop, kyWStr_C& photoId, kyWStr_C& mediumUrl);
  // count entries of the process-wide size table are filled (0 on failure).
  int GetSizes(const kyWChar* photoId, int& count, FlickrSize_S*& table);
  int SetLocation(const kyWChar* photoId, double latitude, double longitude);
  bool GetMapUrl(kyWStr_C& url) const;
  const kyWStr_C& GetServiceMessage() const { return m_strSaid; }

  // said, when given, receives the service's message of a refusal, whether
  // with an error status (the status when the body holds no message) or
  // with stat="fail" in a 2xx reply.
  static int GetFrob(kyWStr_C& frob, kyWStr_C* said = nullptr);
  static void GetAuthUrl(const kyWChar* frob, kyWStr_C& url);
  static int GetToken(const kyWChar* frob, CFlickrAuth_C& account, kyWStr_C* said = nullptr);

private:
  CFlickrAuth_C m_account;
  kyWStr_C m_strSaid;
};

// The GET of every REST request: the parsed reply, or null. Free with xmlFreeDoc.
xmlDocPtr flickrHttpGet(const std::string& url);
// 0 when the root's "stat" is "ok", else 1.
int flickrCheckReply(xmlDocPtr doc);
// The service's own message in a reply: the "msg" of the root's "err"
// element; empty when there is none.
kyWStr_C flickrReadError(const std::string& reply);

// The reply readers (the clients' second half; the fuzzer feeds them). Each
// gives 2 for a reply that is not XML, the step's refusal code for one that
// is refused or lacks what is read, and leaves its out-values untouched then.
int flickrReadStatus(const std::string& reply);                    // 0, 1, 2
int flickrReadFrob(const std::string& reply, kyWStr_C& frob);        // 0, 1, 2
int flickrReadPhotoId(const std::string& reply, kyWStr_C& photoId);  // 0, 1, 2
int flickrReadToken(const std::string& reply, CFlickrAuth_C& account);  // 0, 1, 2
// Fills up to kFlickrMaxSizes entries of table; count 0 unless 0 is returned.
int flickrReadSizes(const std::string& reply, FlickrSize_S* table, int& count);  // 0, 2, 5

// The signature of the parameters with the configured secret.
std::string flickrSign(std::vector<std::pair<std::string, std::string>> params);
