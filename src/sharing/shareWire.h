// What the Flickr and locr clients share on the wire: percent-encoding of
// query values, the hand-built multipart body, a POST of one buffer, and the
// reading of their XML replies (libxml2's tree parser: no network, no entity
// substitution, default limits). Internal to the sharing library.
#pragma once

#include <libxml/tree.h>

#include <string>
#include <utility>
#include <vector>

namespace share {

// RFC 3986: every byte but the unreserved ones as %XX (upper-case hex).
std::string PercentEncode(const std::string& utf8);

// A multipart/form-data body built by hand, the file read straight into it
// (one copy of the photo in memory). The boundary is "MireltaBoundry" unless
// a value or the file holds it: that request then uses the word plus random
// hex digits, so no text can end a part early or add one. False when the
// file cannot be read; nothing is built then.
struct MultipartFile {
  std::string name;      // the part's name
  std::string filename;  // as sent in filename=, before escaping
  std::string type;      // the Content-Type line's value
  std::string path;      // the file to send
};
bool BuildMultipart(const std::vector<std::pair<std::string, std::string>>& fields, const MultipartFile& file,
                    std::string& body, std::string& boundary);

// Frees a request body and hands its pages back to the system at once, so
// that a run of photos of different sizes holds one photo's worth at a time.
void ReleaseBody(std::string& body);

// GET and POST of one buffer through the HTTP layer; false on a transport
// failure or a status outside 2xx (the status traced with the service's own
// error text, masked). The reply body goes to reply either way: an error reply
// may carry the service's own message. status, when given, receives the
// reply's HTTP status: 0 when no reply came.
bool HttpGet(const std::string& url, std::string& reply, long* status = nullptr);
bool HttpPostBuffer(const std::string& url, const std::string& contentType, const std::string& body,
                    std::string& reply, long* status = nullptr);

// The parsed reply; null when it is not XML.
xmlDocPtr ParseReply(const std::string& reply, const std::string& baseUrl);

// Element children by position, counting elements only: index 0 is the first
// element child. Null when there is none.
xmlNodePtr ElementChild(xmlNodePtr node, int index = 0);
xmlNodePtr NextElement(xmlNodePtr node);
// The text of an element's first child, which must be a text node.
bool ElementText(xmlNodePtr node, std::string& text);
bool Attribute(xmlNodePtr node, const char* name, std::string& value);

struct DocFree {
  void operator()(xmlDocPtr doc) const { xmlFreeDoc(doc); }
};

}  // namespace share
