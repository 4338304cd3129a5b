#include "HttpMethod.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "FlickrApi.h"
#include "kyFormat.h"
#include "kyIdle.h"
#include "kyJson.h"
#include "kyJsonReader.h"
#include "kyUnicode.h"
#include "platHttp.h"
#include "resStrings.h"
#include "resource.h"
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
  if (plat::HttpPerform(curl, kyIdle) != CURLE_OK)
    return 1;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &request.m_status);
  // An error status is an answer too: the caller reads the service's text.
  httpReplyOk(curl, wideToUtf8(request.m_url), request.m_body, request.SecretValues());
  return 0;
}

namespace {

constexpr size_t kTracedText = 512;
// A service's error text is read only from a reply this short: error JSON
// and error XML are small, and a long page is no one's error text.
constexpr size_t kReadErrorReply = 64 * 1024;

// The value of n hex digits at text[at], or -1.
int HexAt(const std::string& text, size_t at, size_t n)
{
  if (at + n > text.size())
    return -1;
  int v = 0;
  for (size_t i = 0; i < n; ++i) {
    const int d = kyHexDigitValue(static_cast<unsigned char>(text[at + i]));
    if (d < 0)
      return -1;
    v = v * 16 + d;
  }
  return v;
}

// The lengths of the ways text[at] may spell the byte b, in one layer of the
// escapes that replies put secrets through: as is, "+" for a space, %XX in
// either case, a JSON escape (\uXXXX, \/, \", \\) and an HTML character
// reference (&amp; and the like, &#N;, &#xH;).
int Spellings(const std::string& text, size_t at, unsigned char b, size_t out[4])
{
  int n = 0;
  if (at >= text.size())
    return 0;
  const char c = text[at];
  if (static_cast<unsigned char>(c) == b || (c == '+' && b == ' '))
    out[n++] = 1;
  if (c == '%' && HexAt(text, at + 1, 2) == b)
    out[n++] = 3;
  if (c == '\\' && at + 1 < text.size()) {
    const char e = text[at + 1];
    if (static_cast<unsigned char>(e) == b && (b == '/' || b == '"' || b == '\\' || b == '\''))
      out[n++] = 2;
    if (e == 'u' && HexAt(text, at + 2, 4) == b)
      out[n++] = 6;
  }
  if (c == '&' && b < 0x80) {
    static const struct {
      const char* name;
      char byte;
    } kNamed[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    for (const auto& e : kNamed)
      if (e.byte == char(b) && text.compare(at, std::strlen(e.name), e.name) == 0)
        out[n++] = std::strlen(e.name);
    if (at + 1 < text.size() && text[at + 1] == '#') {
      const bool hex = at + 2 < text.size() && (text[at + 2] == 'x' || text[at + 2] == 'X');
      size_t p = at + (hex ? 3 : 2);
      long v = 0;
      const size_t digits = p;
      while (p < text.size() && p - digits < 8) {
        const int d = hex ? kyHexDigitValue(static_cast<unsigned char>(text[p]))
                          : (text[p] >= '0' && text[p] <= '9' ? text[p] - '0' : -1);
        if (d < 0)
          break;
        v = v * (hex ? 16 : 10) + d;
        ++p;
      }
      if (p > digits && p < text.size() && text[p] == ';' && v == b)
        out[n++] = p + 1 - at;
    }
  }
  return n;
}

// The length of the secret spelled from text[at] on, or 0.
size_t MatchAt(const std::string& text, size_t at, const std::string& secret, size_t from = 0)
{
  if (from == secret.size())
    return 0;
  size_t lengths[4];
  const int n = Spellings(text, at, static_cast<unsigned char>(secret[from]), lengths);
  for (int i = 0; i < n; ++i) {
    if (from + 1 == secret.size())
      return lengths[i];
    if (const size_t rest = MatchAt(text, at + lengths[i], secret, from + 1))
      return lengths[i] + rest;
  }
  return 0;
}

// Blots the secret out however a reply spells it.
void Blot(std::string& text, const std::string& secret)
{
  if (secret.size() < 4)
    return;
  for (size_t at = 0; at < text.size();) {
    const size_t n = MatchAt(text, at, secret);
    if (n == 0) {
      ++at;
      continue;
    }
    text.replace(at, n, "***");
    at += 3;
  }
}

std::string Unescaped(const std::string& raw)
{
  std::string out = raw;
  if (char* plain = curl_easy_unescape(nullptr, raw.c_str(), int(raw.size()), nullptr)) {
    out = plain;
    curl_free(plain);
  }
  return out;
}

std::string Base64(const std::string& bytes)
{
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    unsigned v = unsigned(static_cast<unsigned char>(bytes[i])) << 16;
    if (i + 1 < bytes.size())
      v |= unsigned(static_cast<unsigned char>(bytes[i + 1])) << 8;
    if (i + 2 < bytes.size())
      v |= static_cast<unsigned char>(bytes[i + 2]);
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kDigits[(v >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kDigits[v & 63] : '=';
  }
  return out;
}

// What a URL carries that is secret: its query's values (tokens, keys,
// signatures), raw and percent-decoded, and the password of its user
// information with the Basic credential that libcurl makes of it.
std::vector<std::string> UrlSecrets(const std::string& url)
{
  std::vector<std::string> out;
  const size_t scheme = url.find("://");
  if (scheme != std::string::npos) {
    const size_t host = scheme + 3;
    const size_t end = std::min(url.find_first_of("/?#", host), url.size());
    const size_t at = url.rfind('@', end - 1);
    if (at != std::string::npos && at >= host && end > host) {
      const std::string info = url.substr(host, at - host);
      const size_t colon = info.find(':');
      if (colon != std::string::npos) {
        out.push_back(info.substr(colon + 1));
        out.push_back(Unescaped(info.substr(colon + 1)));
        out.push_back(Base64(Unescaped(info.substr(0, colon)) + ":" + Unescaped(info.substr(colon + 1))));
      }
    }
  }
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
      out.push_back(Unescaped(raw));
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

bool IsCredentialChar(char c)
{
  return IsNameChar(c) || c == '+' || c == '/' || c == '=' || c == '.' || c == '~';
}

bool HeaderEqualsNoCase(const std::string& text, size_t at, size_t n, const char* word)
{
  if (n != std::strlen(word))
    return false;
  for (size_t i = 0; i < n; ++i) {
    char c = text[at + i];
    if (c >= 'A' && c <= 'Z')
      c = char(c - 'A' + 'a');
    if (c != word[i])
      return false;
  }
  return true;
}

// Where the value of a multipart part named at nameStart begins: after the
// blank line that ends its head, when the name stands in name="..." and what
// follows the closing quote is more of that head (parameters such as
// filename=, or header lines such as Content-Type:). npos otherwise.
size_t PartValueAt(const std::string& text, size_t nameStart, size_t afterQuote)
{
  if (nameStart < 6 || !HeaderEqualsNoCase(text, nameStart - 6, 5, "name=") ||
      (text[nameStart - 1] != '"' && text[nameStart - 1] != '\''))
    return std::string::npos;
  if (text.compare(afterQuote, 4, "\r\n\r\n") == 0)
    return afterQuote + 4;
  if (afterQuote >= text.size() || (text[afterQuote] != ';' && text.compare(afterQuote, 2, "\r\n") != 0))
    return std::string::npos;
  const size_t blank = text.find("\r\n\r\n", afterQuote);
  if (blank == std::string::npos || blank - afterQuote > 1024)
    return std::string::npos;
  return blank + 4;
}

// Blots the value after each secret-looking name: name=value (query, form,
// attribute), "name": value (JSON), name: value (a header line, to its end),
// <name>value (XML), a multipart part named so (value after its head) and the
// credential after "Basic" or "Bearer".
void BlotNamedValues(std::string& text)
{
  size_t i = 0;
  while (i < text.size()) {
    if (!IsNameChar(text[i])) {
      ++i;
      continue;
    }
    const bool lineStart = i == 0 || text[i - 1] == '\n' || text[i - 1] == '\r';
    const size_t nameStart = i;
    size_t end = i;
    while (end < text.size() && IsNameChar(text[end]))
      ++end;
    i = end;
    if (HeaderEqualsNoCase(text, nameStart, end - nameStart, "basic") ||
        HeaderEqualsNoCase(text, nameStart, end - nameStart, "bearer")) {
      size_t p = end;
      while (p < text.size() && IsBlank(text[p]))
        ++p;
      size_t v = p;
      // A credential, not a word of prose ("Basic authentication failed"):
      // it holds a digit, a sign or a capital past its first letter.
      bool coded = false;
      while (v < text.size() && IsCredentialChar(text[v])) {
        const char c = text[v];
        coded = coded || (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '=' || (v > p && c >= 'A' && c <= 'Z');
        ++v;
      }
      if (p > end && v - p >= 8 && coded) {
        text.replace(p, v - p, "***");
        i = p + 3;
      }
      continue;
    }
    if (!httpIsSecretName(text.substr(nameStart, end - nameStart)))
      continue;
    size_t p = end;
    bool quoted = false;
    if (p < text.size() && (text[p] == '"' || text[p] == '\'')) {
      quoted = true;
      ++p;
    }
    bool header = false;
    bool part = false;
    if (quoted && (p = PartValueAt(text, nameStart, p)) != std::string::npos) {
      part = true;
    } else {
      p = end + (quoted ? 1 : 0);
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
    if (!part && p < text.size() && (text[p] == '"' || text[p] == '\'')) {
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
                 (!header && !part &&
                  (c == '&' || c == '<' || c == '"' || c == '\'' || c == ',' || c == ';' || c == '}' || c == ']' ||
                   IsBlank(c)))) {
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

// An object's member; null when the value is no object or has none.
const kyJson_C* Member(const kyJson_C* value, const char16_t* name)
{
  if (!value || value->GetType() != kyJT_Object)
    return nullptr;
  const kyJsonMap_T* members = value->GetObjectMap();
  const auto it = members->find(name);
  return it == members->end() ? nullptr : it->second;
}

std::string TrimmedStart(const std::string& body)
{
  size_t at = 0;
  while (at < body.size() && (IsBlank(body[at]) || body[at] == '\r' || body[at] == '\n'))
    ++at;
  return body.substr(at);
}

}  // namespace

bool httpIsSecretName(const std::string& name)
{
  std::string lower;
  for (char c : name)
    lower += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  static const char* const kParts[] = {"token",  "sig",   "key",           "secret", "password", "passwd",
                                       "pwd",    "oauth", "authorization", "cookie", "session"};
  for (const char* part : kParts)
    if (lower.find(part) != std::string::npos)
      return true;
  // Short names that sign-in pages and OAuth use for what grants access.
  static const char* const kNames[] = {"code", "auth", "pass", "sid", "ticket", "jsessionid"};
  for (const char* whole : kNames)
    if (lower == whole)
      return true;
  return false;
}

std::string httpMaskSecrets(std::string text, const std::string& url, const std::vector<std::string>& secrets)
{
  const SharingOptions_I& options = GetSharingOptions();
  for (const std::string& value : UrlSecrets(url))
    Blot(text, value);
  for (const std::string& value : secrets)
    Blot(text, value);
  for (const std::string& value : options.GetTraceSecrets())
    Blot(text, value);
  Blot(text, options.GetFlickrApiKey());
  Blot(text, options.GetFlickrApiSecret());
  BlotNamedValues(text);
  return text;
}

std::string httpServiceErrorText(const std::string& body)
{
  if (body.size() > kReadErrorReply)
    return std::string();
  const std::string text = TrimmedStart(body);
  if (text.empty())
    return std::string();
  if (text[0] == '{') {
    // Graph: {"error": {"message": "...", ...}}.
    const kyWStr_C wide = utf8ToWide(text);
    kyJsonReader_C reader;
    const std::unique_ptr<kyJson_C> root(reader.Parse(wide.GetBuffer(), wide.GetLength()));
    const kyJson_C* error = Member(root.get(), u"error");
    const kyJson_C* message = Member(error, u"message");
    const std::u16string* said = message ? message->GetStdString() : nullptr;
    return said ? kyWcsToUtf8(said->c_str()) : std::string();
  }
  if (text[0] == '<') {
    // Flickr: <rsp stat="fail"><err code="..." msg="..."/></rsp>.
    const kyWStr_C msg = flickrReadError(text);
    return msg.IsEmpty() ? std::string() : wideToUtf8(msg);
  }
  return std::string();
}

kyWStr_C httpRefusedText(long status)
{
  // The status goes in by substitution: the translated text is no format.
  kyWStr_C number;
  number.Format(u"%d", int(status));
  kyWStr_C text = LoadResText(IDS_HTTP_REFUSED);
  text.Replace(u"%d", number.GetBuffer());
  return text;
}

bool httpReplyOk(CURL* curl, const std::string& url, const std::string& body, const std::vector<std::string>& secrets)
{
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  if (httpStatusOk(status))
    return true;
  // Only the status and the service's own error text: a body may echo the
  // request in spellings no mask can foresee. The text is masked whole
  // before it is cut, so that no secret is cut in two and half kept.
  std::string line = ">>HTTP request failed: status " + std::to_string(status);
  const std::string said = httpServiceErrorText(body);
  if (!said.empty()) {
    std::string masked = httpMaskSecrets(said, url, secrets).substr(0, kTracedText);
    for (char& c : masked)
      if (static_cast<unsigned char>(c) < 0x20)
        c = ' ';
    line += ", the service said: " + masked;
  }
  GetSharingOptions().TraceFailure(line + "\n");
  return false;
}

kyWStr_C utf8ToWide(const std::string& bytes)
{
  const size_t end = bytes.find('\0');
  const std::u16string wide = kyUtf8ToWcs(bytes.data(), ptrdiff_t(end == std::string::npos ? bytes.size() : end));
  return kyWStr_C(wide.c_str());
}

std::string wideToUtf8(const kyWChar* text) { return kyWcsToUtf8(text); }
