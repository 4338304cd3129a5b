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

int CHttpClient::Execute(CHttpMethod& request)
{
  CURL* curl = request.CreateHandle();
  if (!curl)
    return 1;
  if (plat::HttpPerform(curl) != CURLE_OK)
    return 1;
  return httpReplyOk(curl, wideToUtf8(request.m_url), request.m_body) ? 0 : 1;
}

namespace {

constexpr size_t kTracedReply = 512;

void Blot(std::string& text, const std::string& secret)
{
  if (secret.size() < 4)
    return;
  for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3))
    text.replace(at, secret.size(), "***");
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

}  // namespace

bool httpReplyOk(CURL* curl, const std::string& url, std::string& body)
{
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  if (status >= 200 && status <= 299)
    return true;
  std::string said = body.substr(0, kTracedReply);
  for (char& c : said)
    if (static_cast<unsigned char>(c) < 0x20)
      c = ' ';
  const SharingOptions_I& options = GetSharingOptions();
  for (const std::string& value : QueryValues(url))
    Blot(said, value);
  Blot(said, options.GetFlickrApiKey());
  Blot(said, options.GetFlickrApiSecret());
  options.TraceFailure(">>HTTP request failed: status " + std::to_string(status) + ", the service said: " + said +
                       "\n");
  body.clear();
  return false;
}

kyWStr_C utf8ToWide(const std::string& bytes)
{
  const size_t end = bytes.find('\0');
  const std::u16string wide = kyUtf8ToWcs(bytes.data(), ptrdiff_t(end == std::string::npos ? bytes.size() : end));
  return kyWStr_C(wide.c_str());
}

std::string wideToUtf8(const kyWChar* text) { return kyWcsToUtf8(text); }
