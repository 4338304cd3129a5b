/*
 * Builds requests for the photo services, runs them through libcurl and reads XML replies with
 * libxml2. A photo upload goes through BuildMultipart, then HttpPostBuffer with the same boundary
 * in its content type, then ReleaseBody. HttpGet and HttpPostBuffer both end in WireRun, which
 * performs the transfer and judges the status. ParseReply turns a reply into a tree that the
 * element and attribute helpers walk; their node pointers last only as long as that document.
 */
#include "shareWire.h"

#include <libxml/parser.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>

#include "HttpMethod.h"
#include "kyIdle.h"
#include "platHttp.h"
#include "shareOptions.h"

namespace share {

namespace {

const char kBoundaryWord[] = "MireltaBoundry";

// Looks for the boundary with its leading "--" anywhere in the text, not just at a line start,
// which is stricter than multipart requires.
bool Holds(const std::string& text, const std::string& boundary)
{
  return text.find("--" + boundary) != std::string::npos;
}

// '"', CR and LF cannot stand in a quoted header value.
std::string QuoteSafe(const std::string& text)
{
  std::string out;
  for (char c : text) {
    if (c == '"')
      out += "%22";
    else if (c == '\r')
      out += "%0D";
    else if (c == '\n')
      out += "%0A";
    else
      out += c;
  }
  return out;
}

// Owns the handle and the header list for one exchange. libcurl does not copy the list, so it has
// to live until the transfer is over.
struct Request {
  CURL* curl = nullptr;
  curl_slist* headers = nullptr;
  ~Request()
  {
    if (headers)
      curl_slist_free_all(headers);
    if (curl)
      curl_easy_cleanup(curl);
  }
};

struct BodyReader {
  const std::string* body;
  size_t sent;
};

size_t ReadBody(char* out, size_t size, size_t count, void* user)
{
  BodyReader* r = static_cast<BodyReader*>(user);
  // Never more than what is left; at the end of the body this is 0, which tells libcurl the upload
  // is finished.
  const size_t n = std::min(size * count, r->body->size() - r->sent);
  std::memcpy(out, r->body->data() + r->sent, n);
  r->sent += n;
  return n;
}

bool WireRun(Request& r, const std::string& url, std::string& reply, long* status,
         const std::vector<std::string>& secrets = {})
{
  // Cleared first, so a caller sees 0 when the handle is missing or the transfer fails.
  if (status)
    *status = 0;
  if (!r.curl)
    return false;
  reply.clear();
  plat::HttpMemorySink sink{&reply, kHttpMaxReply};
  curl_easy_setopt(r.curl, CURLOPT_URL, url.c_str());
  plat::HttpSetMemorySink(r.curl, sink);
  if (r.headers)
    curl_easy_setopt(r.curl, CURLOPT_HTTPHEADER, r.headers);
  if (plat::HttpPerform(r.curl, kyIdle) != CURLE_OK)
    return false;
  if (status)
    curl_easy_getinfo(r.curl, CURLINFO_RESPONSE_CODE, status);
  // Only a 2xx reply is the service's answer: not a redirect (never followed),
  // not an error page. The body stays for the service's own message.
  return httpReplyOk(r.curl, url, reply, secrets);
}

// The values of the secret-named field parts of a body that BuildMultipart made.
std::vector<std::string> FormSecrets(const std::string& body)
{
  static const char kName[] = "Content-Disposition: form-data; name=\"";
  std::vector<std::string> out;
  // Each round reads one field's name and value and goes on from the value's end. A body without
  // such part headers yields an empty list.
  for (size_t at = body.find(kName); at != std::string::npos; at = body.find(kName, at)) {
    at += sizeof kName - 1;
    const size_t quote = body.find('"', at);
    if (quote == std::string::npos || body.compare(quote, 5, "\"\r\n\r\n") != 0)
      break;  // the file part: nothing after it is a field
    // Skips the closing quote and the two line ends that separate the part's header from its
    // value.
    const size_t value = quote + 5;
    const size_t end = body.find("\r\n--", value);
    if (end == std::string::npos)
      break;
    if (httpIsSecretName(body.substr(at, quote - at)))
      out.push_back(body.substr(value, end - value));
    at = end;
  }
  return out;
}

}  // namespace

std::string PercentEncode(const std::string& utf8)
{
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  // The byte must be unsigned: a negative char would index kHex out of range. Example: a space
  // becomes "%20", and the UTF-8 bytes C3 A9 become "%C3%A9".
  for (unsigned char c : utf8) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += char(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

namespace {

// Ends exactly where the file's bytes begin. Field values go in unescaped, which is why
// BuildMultipart checks them against the boundary.
std::string Head(const std::string& boundary, const std::vector<std::pair<std::string, std::string>>& fields,
                 const MultipartFile& file)
{
  std::string head;
  for (const auto& f : fields) {
    head += "--" + boundary + "\r\n";
    head += "Content-Disposition: form-data; name=\"" + f.first + "\"\r\n\r\n";
    head += f.second + "\r\n";
  }
  head += "--" + boundary + "\r\n";
  head += "Content-Disposition: form-data; name=\"" + file.name + "\"; filename=\"" + QuoteSafe(file.filename) +
          "\"\r\n";
  head += "Content-Type: " + file.type + "\r\n\r\n";
  return head;
}

// Appends the whole file; false when it cannot be opened or read.
bool AppendFile(const std::string& path, std::string& out)
{
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!f)
    return false;
  // The size only serves to reserve memory once, with spare room for the closing boundary. If
  // seeking fails, the read loop below still decides the outcome.
  if (std::fseek(f.get(), 0, SEEK_END) == 0) {
    const long size = std::ftell(f.get());
    if (size > 0)
      out.reserve(out.size() + size_t(size) + 256);
    std::rewind(f.get());
  }
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0)
    out.append(buf, n);
  return !std::ferror(f.get());
}

}  // namespace

// Reads the file behind a head with the plain boundary, then checks for clashes, so the file is
// read once and never held twice by this code. On failure body is empty, though boundary is
// already set.
bool BuildMultipart(const std::vector<std::pair<std::string, std::string>>& fields, const MultipartFile& file,
                    std::string& body, std::string& boundary)
{
  boundary = kBoundaryWord;
  body = Head(boundary, fields, file);
  size_t headSize = body.size();
  if (!AppendFile(file.path, body)) {
    body = std::string();
    return false;
  }
  std::random_device random;
  for (;;) {
    // The file's bytes sit between the head and the end of the body.
    bool clash = body.find("--" + boundary, headSize) != std::string::npos;
    for (const auto& f : fields)
      clash = clash || Holds(f.second, boundary);
    if (!clash)
      break;
    // Sixteen hex digits and the terminator.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%08x%08x", unsigned(random()), unsigned(random()));
    boundary = std::string(kBoundaryWord) + hex;
    const std::string head = Head(boundary, fields, file);
    // Swaps only the head; the file's bytes move along behind it. headSize must follow, or the
    // next search would start at the wrong place and could find the head's own boundary.
    body.replace(0, headSize, head);
    headSize = head.size();
  }
  // The line end before the closing boundary belongs to the delimiter, not to the file.
  body += "\r\n--" + boundary + "--\r\n";
  return true;
}

void ReleaseBody(std::string& body)
{
  // Swapping with an empty string gives up the capacity, which clear() may keep; malloc_trim then
  // returns free heap pages to the system.
  std::string().swap(body);
  malloc_trim(0);
}

bool HttpGet(const std::string& url, std::string& reply, long* status)
{
  Request r;
  r.curl = plat::HttpNewHandle("http,https", GetSharingOptions().GetHttpCaBundle());
  return WireRun(r, url, reply, status);
}

bool HttpPostBuffer(const std::string& url, const std::string& contentType, const std::string& body,
                    std::string& reply, long* status)
{
  // Needed here as well as in WireRun, because a missing handle returns before that call.
  if (status)
    *status = 0;
  Request r;
  r.curl = plat::HttpNewHandle("http,https", GetSharingOptions().GetHttpCaBundle());
  if (!r.curl)
    return false;
  // Read out of the caller's buffer piece by piece: libcurl keeps no copy.
  BodyReader reader{&body, 0};
  curl_easy_setopt(r.curl, CURLOPT_POST, 1L);
  curl_easy_setopt(r.curl, CURLOPT_READFUNCTION, ReadBody);
  curl_easy_setopt(r.curl, CURLOPT_READDATA, &reader);
  // Announces the length up front, as the read callback alone does not tell libcurl how much will
  // come.
  curl_easy_setopt(r.curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
  r.headers = curl_slist_append(r.headers, ("Content-Type: " + contentType).c_str());
  // An empty "Expect:" removes the header libcurl may add to large posts, which would make it wait
  // for a "100 Continue" first.
  r.headers = curl_slist_append(r.headers, "Expect:");
  return WireRun(r, url, reply, status, FormSecrets(body));
}

// The size is checked because xmlReadMemory takes an int. The caller owns the returned document
// and frees it, for instance through DocFree.
xmlDocPtr ParseReply(const std::string& reply, const std::string& baseUrl)
{
  if (reply.empty() || reply.size() > size_t(INT32_MAX))
    return nullptr;
  return xmlReadMemory(reply.data(), int(reply.size()), baseUrl.c_str(), nullptr,
                       XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
}

xmlNodePtr ElementChild(xmlNodePtr node, int index)
{
  if (!node)
    return nullptr;
  for (xmlNodePtr c = node->children; c; c = c->next) {
    // The index counts down only on elements, so whitespace text between tags does not shift
    // positions.
    if (c->type == XML_ELEMENT_NODE && index-- == 0)
      return c;
  }
  return nullptr;
}

xmlNodePtr NextElement(xmlNodePtr node)
{
  if (!node)
    return nullptr;
  for (xmlNodePtr c = node->next; c; c = c->next) {
    if (c->type == XML_ELEMENT_NODE)
      return c;
  }
  return nullptr;
}

// An empty element gives false and leaves text untouched. With mixed content only the part before
// the first child element is read: "a<b/>c" gives "a".
bool ElementText(xmlNodePtr node, std::string& text)
{
  if (!node || !node->children || node->children->type != XML_TEXT_NODE || !node->children->content)
    return false;
  text = reinterpret_cast<const char*>(node->children->content);
  return true;
}

bool Attribute(xmlNodePtr node, const char* name, std::string& value)
{
  if (!node)
    return false;
  // xmlGetProp returns an allocated copy, so it is freed once value has taken the text.
  xmlChar* v = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  if (!v)
    return false;
  value = reinterpret_cast<const char*>(v);
  xmlFree(v);
  return true;
}

}  // namespace share
