/*
 * Answers the HTTP requests of photo upload clients from memory and checks their signatures. A
 * request goes to FlickrFake or LocrFake, which choose the reply by path; form bodies are first
 * cut up by ParseMultipart, query strings by QueryPairs. FlickrFake recomputes the signature with
 * SignOf before it acts on the method or on its refuse flags. LocrFake needs an order of calls: a
 * signature must have been fetched from it before an account or photo request can pass.
 * TestOptions swaps the global option source while it lives.
 */
#include "serviceFakes.h"

#include <algorithm>

#include "CMD5.h"

namespace sharetest {

TestOptions::TestOptions(std::string url, std::string caBundle)
    : url_(std::move(url)), ca_(std::move(caBundle)), before_(sharingOptionHooks().sharing)
{
  // before_ is already filled here, as members are initialised before the body runs; installing
  // first would save this object as its own predecessor.
  SetSharingOptions(this);
}

// Puts back what the constructor found, so nested objects must end in reverse order of their
// creation.
TestOptions::~TestOptions() { sharingOptionHooks().sharing = before_; }

// Steps from delimiter to delimiter, with pos on a delimiter at the top of each round. A part
// without a blank line after its headers, or with no delimiter after its value, empties the whole
// result, including the parts already read.
std::vector<Part> ParseMultipart(const loopback::HttpRequest& req)
{
  std::vector<Part> parts;
  const std::string type = req.Header("Content-Type");
  size_t b = type.find("boundary=");
  if (b == std::string::npos)
    return parts;
  // Takes the rest of the header after the nine characters of "boundary=", so an unquoted boundary
  // must be the last parameter.
  std::string boundary = type.substr(b + 9);
  // For "abc" in quotes the closing quote is at index 4, so three characters from index 1 are
  // kept.
  if (!boundary.empty() && boundary.front() == '"')
    boundary = boundary.substr(1, boundary.find('"', 1) - 1);
  const std::string delim = "--" + boundary;
  const std::string& body = req.body;
  size_t pos = body.find(delim);
  while (pos != std::string::npos) {
    pos += delim.size();
    // Two dashes straight after the delimiter mark the end of the body.
    if (body.compare(pos, 2, "--") == 0)
      break;
    pos += 2;  // CR LF
    const size_t headEnd = body.find("\r\n\r\n", pos);
    if (headEnd == std::string::npos)
      return {};
    const std::string head = body.substr(pos, headEnd - pos);
    // The search starts at the value's first byte, so an empty value is found too. The CR LF
    // before the delimiter belongs to the delimiter and stays out of the value.
    const size_t next = body.find("\r\n" + delim, headEnd + 4);
    if (next == std::string::npos)
      return {};
    Part part;
    part.value = body.substr(headEnd + 4, next - headEnd - 4);
    // Takes the first match in the part's headers. The text name=" also ends filename=", so name
    // has to stand before filename.
    const auto quoted = [&](const std::string& key) {
      const size_t k = head.find(key + "=\"");
      if (k == std::string::npos)
        return std::string();
      const size_t s = k + key.size() + 2;
      return head.substr(s, head.find('"', s) - s);
    };
    part.name = quoted("name");
    part.filename = quoted("filename");
    const size_t t = head.find("Content-Type: ");
    // The last header line has no CR LF left in head; the length then becomes huge and substr
    // stops at the end of head.
    if (t != std::string::npos)
      part.type = head.substr(t + 14, head.find("\r\n", t) - t - 14);
    parts.push_back(part);
    // Skips the CR LF only, which puts pos back on the delimiter.
    pos = next + 2;
  }
  return parts;
}

// The pointer leads into the caller's vector and lasts only as long as that is unchanged. The
// first of several equal names wins; null means none.
const Part* FindPart(const std::vector<Part>& parts, const std::string& name)
{
  for (const Part& p : parts)
    if (p.name == name)
      return &p;
  return nullptr;
}

// Works on its own copy, so the caller's order stays. The pairs b=2 and a=1 are hashed as the
// secret followed by a1b2.
std::string SignOf(std::vector<std::pair<std::string, std::string>> params)
{
  std::sort(params.begin(), params.end());
  std::string input = kSecret;
  for (const auto& p : params)
    input += p.first + p.second;
  return md5HexDigest(input);
}

namespace {

loopback::HttpReply Fail(const char* code, const char* msg)
{
  return loopback::HttpReply::Xml(std::string("<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<rsp stat=\"fail\">\n\t<err code=\"") +
                                  code + "\" msg=\"" + msg + "\" />\n</rsp>\n");
}

// The inner text brings its own indentation and line ends; an empty one gives a bare success
// reply.
loopback::HttpReply Ok(const std::string& inner)
{
  return loopback::HttpReply::Xml("<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<rsp stat=\"ok\">\n" + inner + "</rsp>\n");
}

std::vector<std::pair<std::string, std::string>> QueryPairs(const loopback::HttpRequest& req)
{
  std::vector<std::pair<std::string, std::string>> out;
  size_t pos = 0;
  while (pos < req.query.size()) {
    size_t amp = req.query.find('&', pos);
    // The last pair has no ampersand after it; using the query's size ends the loop after this
    // round.
    if (amp == std::string::npos)
      amp = req.query.size();
    const std::string pair = req.query.substr(pos, amp - pos);
    const size_t eq = pair.find('=');
    out.push_back({pair.substr(0, eq), loopback::PercentDecode(pair.substr(eq + 1))});
    pos = amp + 1;
  }
  return out;
}

}  // namespace

loopback::HttpReply FlickrFake::operator()(const loopback::HttpRequest& req)
{
  if (req.path == "/services/upload/") {
    const std::vector<Part> parts = ParseMultipart(req);
    std::vector<std::pair<std::string, std::string>> signedParts;
    std::string sig;
    // The photo's bytes and the signature itself are not signed; every other part is.
    for (const Part& p : parts) {
      if (p.name == "api_sig")
        sig = p.value;
      else if (p.name != "photo")
        signedParts.push_back({p.name, p.value});
    }
    // Checked before refuseUpload, so a badly signed upload counts as such even when uploads are
    // refused.
    if (sig != SignOf(signedParts)) {
      ++badSignatures;
      return Fail("96", "Invalid signature");
    }
    if (refuseUpload)
      return Fail("3", "General upload failure");
    return Ok("\t<photoid>5039412345</photoid>\n");
  }
  if (req.path != "/services/rest/")
    return loopback::HttpReply::Text("<html>not found</html>", 404);
  auto pairs = QueryPairs(req);
  std::string sig, method;
  std::vector<std::pair<std::string, std::string>> signedPairs;
  // The method is signed like the other parameters, and values are compared in decoded form.
  for (const auto& p : pairs) {
    if (p.first == "api_sig")
      sig = p.second;
    else
      signedPairs.push_back(p);
    if (p.first == "method")
      method = p.second;
  }
  if (sig != SignOf(signedPairs)) {
    ++badSignatures;
    return Fail("96", "Invalid signature");
  }
  if (method == "flickr.auth.getFrob")
    return Ok("\t<frob>72157601-5f3a</frob>\n");
  if (method == "flickr.auth.getToken")
    return Ok("\t<auth>\n\t\t<token>45-76598454353455</token>\n\t\t<perms>write</perms>\n"
              "\t\t<user nsid=\"12037949754@N01\" username=\"Bees\" fullname=\"Cal H\" />\n\t</auth>\n");
  if (method == "flickr.photos.getSizes") {
    if (refuseSizes)
      return Fail("1", "Photo not found");
    std::string inner = "\t<sizes canblog=\"1\" canprint=\"1\" candownload=\"1\">\n";
    // Sizes grow with the position: the first label gets 100 x 75 and 0.jpg, the fifth 500 x 375
    // and 4.jpg.
    for (size_t i = 0; i < sizeLabels.size(); ++i)
      inner += "\t\t<size label=\"" + sizeLabels[i] + "\" width=\"" + std::to_string(100 * (i + 1)) + "\" height=\"" +
               std::to_string(75 * (i + 1)) + "\" source=\"https://farm.example/" + std::to_string(i) +
               ".jpg\" url=\"https://www.flickr.example/p/" + std::to_string(i) + "\" media=\"photo\" />\n";
    return Ok(inner + "\t</sizes>\n");
  }
  if (method == "flickr.photos.geo.setLocation")
    return refuseLocation ? Fail("2", "Photo has no location") : Ok("");
  return Fail("112", "Method not found");
}

loopback::HttpReply LocrFake::operator()(const loopback::HttpRequest& req)
{
  // A signature stays in issued after use, so it can serve several requests. failedCheck is not
  // cleared by a later success.
  const auto tokenOk = [&](const std::string& name, const std::string& signature, const std::string& token) {
    if (std::find(issued.begin(), issued.end(), signature) == issued.end()) {
      failedCheck = "unknown signature";
      return false;
    }
    if (name != user || token != md5HexDigest(md5HexDigest(password) + signature)) {
      failedCheck = "wrong token";
      return false;
    }
    return true;
  };
  if (req.path == "/api/get_api_signature.php") {
    // The number is taken before the push: the first signature is sig1x7Q, the second sig2x7Q.
    issued.push_back("sig" + std::to_string(issued.size() + 1) + "x7Q");
    return loopback::HttpReply::Text(issued.back());
  }
  if (req.path == "/api/get_account_xml.php") {
    const bool ok = tokenOk(req.QueryValue("auth_user_name"), req.QueryValue("api_signature"),
                            req.QueryValue("auth_token"));
    return loopback::HttpReply::Xml(std::string("<?xml version=\"1.0\"?>\n<locr status=\"") + (ok ? "ok" : "error") +
                                    "\">\n  <account />\n</locr>\n");
  }
  if (req.path == "/api/post_photo_xml.php") {
    const std::vector<Part> parts = ParseMultipart(req);
    const Part* name = FindPart(parts, "auth_user_name");
    const Part* sig = FindPart(parts, "api_signature");
    const Part* token = FindPart(parts, "auth_token");
    // The null checks must come before the values are read. refuseUpload comes last, so the token
    // is still checked and failedCheck set on a refused upload.
    const bool ok = name && sig && token && tokenOk(name->value, sig->value, token->value) && !refuseUpload;
    return loopback::HttpReply::Xml(std::string("<?xml version=\"1.0\"?>\n<locr status=\"") + (ok ? "ok" : "error") +
                                    "\">\n  <photo id=\"77\" />\n</locr>\n");
  }
  return loopback::HttpReply::Text("<html>not found</html>", 404);
}

}  // namespace sharetest
