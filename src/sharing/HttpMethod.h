// The small HTTP layer of the web-service requests: a request knows its URL
// and, for a POST, its form parts; CHttpClient runs it on the calling thread
// (through plat/platHttp: TLS verified, redirects not followed, the reply
// capped in memory); the request then hands back the reply as wide text.
// A reply outside 2xx is a failure: its status and the service's text go to
// the trace (query values and the configured key and secret blotted out),
// and its body is dropped, so no caller stores an error page as an answer.
#pragma once

#include <curl/curl.h>

#include <string>
#include <vector>

#include "kyWStr.h"

// Largest reply kept in memory; a longer one fails the transfer.
constexpr size_t kHttpMaxReply = 4u << 20;

class CHttpMethod {
public:
  explicit CHttpMethod(const kyWChar* url);
  virtual ~CHttpMethod();
  CHttpMethod(const CHttpMethod&) = delete;
  CHttpMethod& operator=(const CHttpMethod&) = delete;

  // Prepares the handle for this request; null when none can be made.
  virtual CURL* CreateHandle() = 0;
  void ReleaseHandle();
  // The reply as wide text (empty for an empty reply).
  kyWStr_C GetResponse() const;
  const std::string& GetBody() const { return m_body; }

  static size_t WriteCallback(char* data, size_t size, size_t count, void* body);

protected:
  friend class CHttpClient;
  CURL* InitHandle();

  kyWStr_C m_url;
  CURL* m_handle = nullptr;
  std::string m_body;

private:
  struct Sink;
  Sink* m_sink = nullptr;
};

class CGetMethod : public CHttpMethod {
public:
  explicit CGetMethod(const kyWChar* url) : CHttpMethod(url) {}
  CURL* CreateHandle() override;
};

// A multipart/form-data POST: all field parts, then all file parts, in the
// order they were added. A file part is named by the last component of its
// path and typed by libcurl from the extension; the content type given is
// kept with the part but not sent.
class CPostMethod : public CHttpMethod {
public:
  explicit CPostMethod(const kyWChar* url) : CHttpMethod(url) {}
  ~CPostMethod() override;
  void AddField(const kyWChar* name, const kyWChar* value);
  void AddFile(const kyWChar* name, const kyWChar* path, const kyWChar* contentType);
  CURL* CreateHandle() override;

private:
  struct Field {
    kyWStr_C name, value;
  };
  struct File {
    kyWStr_C name, path, contentType;
  };
  std::vector<Field> m_fields;
  std::vector<File> m_files;
  curl_mime* m_form = nullptr;
};

class CHttpClient {
public:
  // 0 when the exchange completed with a 2xx status, 1 on any failure.
  int Execute(CHttpMethod& request);
};

// After a completed transfer: true for a 2xx status. Otherwise the status and
// the start of the body go to the sharing trace, without the URL and with
// every query value of the URL and the configured key and secret blotted
// out, the body is emptied, and the answer is false.
bool httpReplyOk(CURL* curl, const std::string& url, std::string& body);

// UTF-8 bytes to wide text: invalid sequences become U+FFFD and the text ends
// at a zero byte.
kyWStr_C utf8ToWide(const std::string& bytes);
// Wide text to UTF-8 (unpaired surrogates become U+FFFD).
std::string wideToUtf8(const kyWChar* text);
inline std::string wideToUtf8(const kyWStr_C& text) { return wideToUtf8(text.GetBuffer()); }
