// The small HTTP layer of the web-service requests: a request knows its URL
// and, for a POST, its form parts; CHttpClient runs it on the calling thread
// (through plat/platHttp: TLS verified, redirects not followed, the reply
// capped in memory); the request then hands back the reply as wide text.
// Any reply completes the exchange: an error status keeps its body, the
// service's error page or error JSON, for the caller to read and show. A
// status outside 2xx also goes to the trace with the service's own error text,
// every token, signature, key and password blotted out.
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
  // The reply's HTTP status; 0 before a reply arrived.
  long GetStatus() const { return m_status; }
  // What the trace must blot out beside the URL's query values: the values
  // of the form's secret-named fields.
  virtual std::vector<std::string> SecretValues() const { return {}; }

  static size_t WriteCallback(char* data, size_t size, size_t count, void* body);

protected:
  friend class CHttpClient;
  CURL* InitHandle();

  kyWStr_C m_url;
  CURL* m_handle = nullptr;
  std::string m_body;
  long m_status = 0;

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
  std::vector<std::string> SecretValues() const override;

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
  // 0 when the exchange completed, whatever its status (GetStatus tells it),
  // 1 on a transport failure.
  int Execute(CHttpMethod& request);
};

// True for a status in 2xx.
inline bool httpStatusOk(long status) { return status >= 200 && status <= 299; }

// After a completed transfer: true for a 2xx status. Otherwise the status
// goes to the sharing trace with the service's own error text
// (httpServiceErrorText) masked by httpMaskSecrets, never the URL or the rest
// of the body, and the answer is false. The body is left as it came.
bool httpReplyOk(CURL* curl, const std::string& url, const std::string& body,
                 const std::vector<std::string>& secrets = {});

// The service's own words in an error reply: Graph's error.message, Flickr's
// err msg; empty for any other body.
std::string httpServiceErrorText(const std::string& body);

// What the user is told of an error status whose body says nothing the
// program can show, in the interface language.
kyWStr_C httpRefusedText(long status);

// The text with what a request's secrets could leave in it blotted out as
// "***": the values of the URL's query, its user information's password and
// the Basic credential made of it, the given values, the options' trace
// secrets and the configured key and secret, each however a reply spells it (as sent, "+" for a space,
// percent-encoded in either case, JSON or HTML escapes); and any value
// written after a secret-looking name (httpIsSecretName) as a query, form
// part, JSON member, XML element or attribute, or header line would carry it,
// and the credential after "Basic" or "Bearer".
std::string httpMaskSecrets(std::string text, const std::string& url, const std::vector<std::string>& secrets);
// A name whose value is a secret: one holding token, sig, key, secret,
// password, passwd, pwd, oauth, authorization, cookie or session, or one of
// code, auth, pass, sid, ticket, jsessionid.
bool httpIsSecretName(const std::string& name);

// UTF-8 bytes to wide text: invalid sequences become U+FFFD and the text ends
// at a zero byte.
kyWStr_C utf8ToWide(const std::string& bytes);
// Wide text to UTF-8 (unpaired surrogates become U+FFFD).
std::string wideToUtf8(const kyWChar* text);
inline std::string wideToUtf8(const kyWStr_C& text) { return wideToUtf8(text.GetBuffer()); }
