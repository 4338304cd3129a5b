#include "HttpMethod.h"

#include <fcntl.h>
#include <unistd.h>

#include "kyUnicode.h"
#include "platHttp.h"
#include "shareOptions.h"

struct CHttpMethod::Sink {
  plat::HttpMemorySink sink;
};

CHttpMethod::CHttpMethod(const kyWChar* url) : m_url(url) {}

CHttpMethod::~CHttpMethod()
{
  ReleaseHandle();
  delete m_sink;
}

size_t CHttpMethod::WriteCallback(char* data, size_t size, size_t count, void* body)
{
  if (!body)
    return 0;
  static_cast<std::string*>(body)->append(data, size * count);
  return size * count;
}

CURL* CHttpMethod::InitHandle()
{
  ReleaseHandle();
  m_handle = plat::HttpNewHandle("http,https", GetSharingOptions().GetHttpCaBundle());
  if (!m_handle)
    return nullptr;
  const std::string url = wideToUtf8(m_url);
  curl_easy_setopt(m_handle, CURLOPT_URL, url.c_str());
  if (!m_sink)
    m_sink = new Sink;
  m_sink->sink.body = &m_body;
  m_sink->sink.cap = kHttpMaxReply;
  plat::HttpSetMemorySink(m_handle, m_sink->sink);
  return m_handle;
}

void CHttpMethod::ReleaseHandle()
{
  if (m_handle) {
    curl_easy_cleanup(m_handle);
    m_handle = nullptr;
  }
  // The body is kept: it is the reply that GetResponse reads after the run.
}

kyWStr_C CHttpMethod::GetResponse() const
{
  if (m_body.empty())
    return kyWStr_C();
  return utf8ToWide(m_body);
}

CURL* CGetMethod::CreateHandle() { return InitHandle(); }

CPostMethod::~CPostMethod()
{
  if (m_form)
    curl_mime_free(m_form);
}

void CPostMethod::AddField(const kyWChar* name, const kyWChar* value)
{
  m_fields.push_back({kyWStr_C(name), kyWStr_C(value)});
}

void CPostMethod::AddFile(const kyWChar* name, const kyWChar* path, const kyWChar* contentType)
{
  m_files.push_back({kyWStr_C(name), kyWStr_C(path), kyWStr_C(contentType)});
}

CURL* CPostMethod::CreateHandle()
{
  if (m_form) {
    curl_mime_free(m_form);
    m_form = nullptr;
  }
  // A file that cannot be read fails the request before anything is sent.
  for (const File& f : m_files) {
    const int fd = ::open(wideToUtf8(f.path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
      return nullptr;
    ::close(fd);
  }
  CURL* curl = InitHandle();
  if (!curl)
    return nullptr;
  m_form = curl_mime_init(curl);
  if (!m_form)
    return nullptr;
  for (const Field& f : m_fields) {
    curl_mimepart* part = curl_mime_addpart(m_form);
    const std::string value = wideToUtf8(f.value);
    if (!part || curl_mime_name(part, wideToUtf8(f.name).c_str()) != CURLE_OK ||
        curl_mime_data(part, value.data(), value.size()) != CURLE_OK)
      return nullptr;
  }
  for (const File& f : m_files) {
    curl_mimepart* part = curl_mime_addpart(m_form);
    if (!part || curl_mime_name(part, wideToUtf8(f.name).c_str()) != CURLE_OK ||
        curl_mime_filedata(part, wideToUtf8(f.path).c_str()) != CURLE_OK)
      return nullptr;
  }
  curl_easy_setopt(curl, CURLOPT_MIMEPOST, m_form);
  return curl;
}

std::vector<std::string> CPostMethod::SecretValues() const
{
  std::vector<std::string> out;
  for (const Field& f : m_fields)
    if (httpIsSecretName(wideToUtf8(f.name)))
      out.push_back(wideToUtf8(f.value));
  return out;
}

int CHttpClient::Execute(CHttpMethod& request)
{
  CURL* curl = request.CreateHandle();
  if (!curl)
    return 1;
  if (plat::HttpPerform(curl) != CURLE_OK)
    return 1;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &request.m_status);
  // An error status is an answer too: the caller reads the service's text.
  httpReplyOk(curl, wideToUtf8(request.m_url), request.m_body, request.SecretValues());
  return 0;
}

namespace {

constexpr size_t kTracedReply = 512;
// Masking looks this far into a reply, so that a secret which the traced
// start cuts in two is still found whole.
constexpr size_t kMaskedReply = 64 * 1024;

void Blot(std::string& text, const std::string& secret)
{
  if (secret.size() < 4)
    return;
  for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3))
    text.replace(at, secret.size(), "***");
}

// A secret as a reply may echo it: as sent, percent-encoded, or with the
// "/" that JSON writers escape.
void BlotForms(std::string& text, const std::string& secret)
{
  Blot(text, secret);
  if (char* encoded = curl_easy_escape(nullptr, secret.data(), int(secret.size()))) {
    Blot(text, encoded);
    curl_free(encoded);
  }
  std::string json;
  for (char c : secret)
    json += c == '/' ? std::string("\\/") : std::string(1, c);
  Blot(text, json);
}

// The values of the URL's query, raw and percent-decoded: tokens, keys, signatures.
std::vector<std::string> QueryValues(const std::string& url)
{
  std::vector<std::string> out;
  const size_t q = url.find('?');
  if (q == std::string::npos)
    return out;
  size_t at = q + 1;
  while (at <= url.size()) {
    size_t end = url.find('&', at);
    if (end == std::string::npos)
      end = url.size();
    const size_t eq = url.find('=', at);
    if (eq != std::string::npos && eq < end) {
      const std::string raw = url.substr(eq + 1, end - eq - 1);
      out.push_back(raw);
      if (char* plain = curl_easy_unescape(nullptr, raw.c_str(), int(raw.size()), nullptr)) {
        out.emplace_back(plain);
        curl_free(plain);
      }
    }
    at = end + 1;
  }
  return out;
}

bool IsNameChar(char c)
{
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Blots the value after each secret-looking name: name=value (query, form,
// attribute), "name": value (JSON), name: value (a header line, to its end),
// <name>value (XML) and a multipart part named so (value after the blank line).
void BlotNamedValues(std::string& text)
{
  size_t i = 0;
  while (i < text.size()) {
    if (!IsNameChar(text[i])) {
      ++i;
      continue;
    }
    const bool lineStart = i == 0 || text[i - 1] == '\n' || text[i - 1] == '\r';
    size_t end = i;
    while (end < text.size() && IsNameChar(text[end]))
      ++end;
    const bool secret = httpIsSecretName(text.substr(i, end - i));
    i = end;
    if (!secret)
      continue;
    size_t p = end;
    bool quoted = false;
    if (p < text.size() && (text[p] == '"' || text[p] == '\'')) {
      quoted = true;
      ++p;
    }
    bool header = false;
    if (quoted && text.compare(p, 4, "\r\n\r\n") == 0) {
      p += 4;
    } else {
      while (p < text.size() && IsBlank(text[p]))
        ++p;
      // A bare "name:" is a header only at the start of a line; in prose
      // ("the token: ...") it is no separator.
      header = p < text.size() && text[p] == ':' && !quoted;
      if (p >= text.size() || (text[p] != '=' && text[p] != ':' && text[p] != '>') || (header && !lineStart))
        continue;
      ++p;
      while (p < text.size() && IsBlank(text[p]))
        ++p;
    }
    char close = 0;
    if (p < text.size() && (text[p] == '"' || text[p] == '\'')) {
      close = text[p];
      ++p;
    }
    size_t v = p;
    while (v < text.size()) {
      const char c = text[v];
      if (close) {
        if (c == close)
          break;
        if (c == '\\' && v + 1 < text.size())
          ++v;
      } else if (c == '\r' || c == '\n' ||
                 (!header && (c == '&' || c == '<' || c == '"' || c == '\'' || c == ',' || c == ';' || c == '}' ||
                              c == ']' || IsBlank(c)))) {
        break;
      }
      ++v;
    }
    if (v > text.size())
      v = text.size();
    if (v > p && text.compare(p, v - p, "***") != 0) {
      text.replace(p, v - p, "***");
      v = p + 3;
    }
    i = v;
  }
}

}  // namespace

bool httpIsSecretName(const std::string& name)
{
  std::string lower;
  for (char c : name)
    lower += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  static const char* const kParts[] = {"token", "sig",     "key",    "secret",        "password",
                                       "passwd", "pwd",    "oauth",  "authorization", "cookie"};
  for (const char* part : kParts)
    if (lower.find(part) != std::string::npos)
      return true;
  return false;
}

std::string httpMaskSecrets(std::string text, const std::string& url, const std::vector<std::string>& secrets)
{
  const SharingOptions_I& options = GetSharingOptions();
  for (const std::string& value : QueryValues(url))
    BlotForms(text, value);
  for (const std::string& value : secrets)
    BlotForms(text, value);
  BlotForms(text, options.GetFlickrApiKey());
  BlotForms(text, options.GetFlickrApiSecret());
  BlotNamedValues(text);
  return text;
}

bool httpReplyOk(CURL* curl, const std::string& url, const std::string& body, const std::vector<std::string>& secrets)
{
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  if (httpStatusOk(status))
    return true;
  // Masked before it is cut, so that no secret is cut in two and half kept.
  std::string said = httpMaskSecrets(body.substr(0, kMaskedReply), url, secrets).substr(0, kTracedReply);
  for (char& c : said)
    if (static_cast<unsigned char>(c) < 0x20)
      c = ' ';
  GetSharingOptions().TraceFailure(">>HTTP request failed: status " + std::to_string(status) +
                                   ", the service said: " + said + "\n");
  return false;
}

kyWStr_C utf8ToWide(const std::string& bytes)
{
  const size_t end = bytes.find('\0');
  const std::u16string wide = kyUtf8ToWcs(bytes.data(), ptrdiff_t(end == std::string::npos ? bytes.size() : end));
  return kyWStr_C(wide.c_str());
}

std::string wideToUtf8(const kyWChar* text) { return kyWcsToUtf8(text); }
