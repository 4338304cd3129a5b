/*
 * Talks to Flickr's REST and upload services for one account. A request is built from name and
 * value pairs, signed by flickrSign, sent through the share HTTP helpers, and its XML reply handed
 * to a flickrRead function that needs no network or object. Sign-in runs GetFrob, GetAuthUrl for
 * the page the user approves, then GetToken, whose account a FlickrApi_C object is built with.
 * UploadPhoto posts the file and then uses GetSizes and SetLocation on the new photo id. Size
 * entries live in one table shared by the whole process, while the last service message is kept
 * per object.
 */
#include "FlickrApi.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CMD5.h"
#include "HttpMethod.h"
#include "kyFormat.h"
#include "shareOptions.h"
#include "shareWire.h"

namespace {

using Params = std::vector<std::pair<std::string, std::string>>;
using Doc = std::unique_ptr<xmlDoc, share::DocFree>;

const char kRestPath[] = "/services/rest/";
const char kUploadPath[] = "/services/upload/";
const char kAuthPath[] = "/services/auth/";

std::string RestEndpoint() { return GetSharingOptions().GetFlickrApiUrl() + kRestPath; }

// The query in the order given, values percent-encoded; the signature is
// over the plain values.
std::string Query(const Params& params)
{
  std::string q;
  for (const auto& p : params) {
    if (!q.empty())
      q += '&';
    // Names go in unencoded, so they must be plain URL-safe words, as the literals used here are.
    q += p.first + "=" + share::PercentEncode(p.second);
  }
  return q;
}

kyWStr_C Wide(const std::string& utf8) { return utf8ToWide(utf8); }

// Shared by every FlickrApi_C object: the pointer GetSizes hands out shows new entries after the
// next successful query, so callers copy what they want to keep.
FlickrSize_S g_sizes[kFlickrMaxSizes];

bool EqualsNoCase(const std::string& a, const char* b)
{
  const std::string bb(b);
  if (a.size() != bb.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Folds ASCII letters only, so the result does not depend on the locale.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(bb[i]))
      return false;
  }
  return true;
}

bool ReadInt(const std::string& text, int32_t& value)
{
  // Ten digits at most keep the sum far inside int64_t, so the range test below sees the true
  // value: 2147483647 passes, 2147483648 fails. Signs and blanks are refused, and value is written
  // only on success.
  if (text.empty() || text.size() > 10)
    return false;
  int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9')
      return false;
    v = v * 10 + (c - '0');
  }
  if (v > INT32_MAX)
    return false;
  value = int32_t(v);
  return true;
}

}  // namespace

std::string flickrSign(Params params)
{
  // Sorting here lets callers list parameters in any order. With secret S, the pairs perms=write,
  // api_key=K and frob=F give the input "Sapi_keyKfrobFpermswrite", without separators or
  // percent-encoding.
  std::stable_sort(params.begin(), params.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string input = GetSharingOptions().GetFlickrApiSecret();
  for (const auto& p : params)
    input += p.first + p.second;
  return md5HexDigest(input);
}

xmlDocPtr flickrHttpGet(const std::string& url)
{
  std::string reply;
  if (!share::HttpGet(url, reply))
    return nullptr;
  return share::ParseReply(reply, RestEndpoint());
}

int flickrCheckReply(xmlDocPtr doc)
{
  std::string stat;
  // A missing stat attribute counts as a refusal, and the comparison is case-sensitive.
  return share::Attribute(xmlDocGetRootElement(doc), "stat", stat) && stat == "ok" ? 0 : 1;
}

namespace {

// A request that failed: 2 when no reply came; for an error status the
// step's refusal, said receiving the service's own message or, when the body
// holds none (a blank body, a proxy's page), the status.
int WireFailure(const std::string& reply, long status, int refusal, kyWStr_C* said)
{
  // Callers start status at 0, so a value still 0 after a failed request means that no HTTP answer
  // came.
  if (status == 0)
    return WAPI_NO_REPLY;
  kyWStr_C msg = flickrReadError(reply);
  if (msg.IsEmpty())
    msg = httpRefusedText(status);
  if (said)
    *said = msg;
  return refusal;
}

// A refusal in a reply with a 2xx status (stat="fail", the service's usual
// way) carries the service's message as an error status does.
int WithMessage(int result, int refusal, const std::string& reply, kyWStr_C* said)
{
  // Other results, WAPI_NO_REPLY among them, leave said as it was.
  if (result == refusal && said)
    *said = flickrReadError(reply);
  return result;
}

// A signed REST URL: the parameters in the order sent, then api_sig.
std::string SignedUrl(const Params& params)
{
  // api_sig is not part of what is signed, and as hex digits it needs no encoding.
  return RestEndpoint() + "?" + Query(params) + "&api_sig=" + flickrSign(params);
}

Doc Parse(const std::string& reply) { return Doc(share::ParseReply(reply, RestEndpoint())); }

// The text of the root's first element; the step's refusal when it is missing.
int ReadRootText(const std::string& reply, kyWStr_C& out)
{
  Doc doc = Parse(reply);
  if (!doc)
    return WAPI_NO_REPLY;
  // The element's name is not checked, only its place as first child of the root, which is why one
  // reader serves both the frob and the photo id.
  std::string text;
  if (flickrCheckReply(doc.get()) != 0 ||
      !share::ElementText(share::ElementChild(xmlDocGetRootElement(doc.get())), text))
    return WAPI_REFUSED;
  out = Wide(text);
  return WAPI_OK;
}

}  // namespace

kyWStr_C flickrReadError(const std::string& reply)
{
  Doc doc = Parse(reply);
  if (!doc)
    return kyWStr_C();
  xmlNodePtr root = xmlDocGetRootElement(doc.get());
  // Walks all children of the root, so an err element is found even when others precede it; one
  // without msg is passed over.
  for (xmlNodePtr e = share::ElementChild(root); e; e = share::NextElement(e)) {
    std::string msg;
    if (xmlStrcmp(e->name, reinterpret_cast<const xmlChar*>("err")) == 0 && share::Attribute(e, "msg", msg))
      return Wide(msg);
  }
  return kyWStr_C();
}

int flickrReadStatus(const std::string& reply)
{
  Doc doc = Parse(reply);
  if (!doc)
    return WAPI_NO_REPLY;
  return flickrCheckReply(doc.get()) == 0 ? WAPI_OK : WAPI_REFUSED;
}

int flickrReadFrob(const std::string& reply, kyWStr_C& frob) { return ReadRootText(reply, frob); }

int flickrReadPhotoId(const std::string& reply, kyWStr_C& photoId) { return ReadRootText(reply, photoId); }

int flickrReadToken(const std::string& reply, CFlickrAuth_C& account)
{
  Doc doc = Parse(reply);
  if (!doc)
    return WAPI_NO_REPLY;
  if (flickrCheckReply(doc.get()) != 0)
    return WAPI_REFUSED;
  // The fields are found by position: the root's first element holds token, perms and user in that
  // order. Their names are not checked, so a reordered reply would fail or be misread.
  xmlNodePtr auth = share::ElementChild(xmlDocGetRootElement(doc.get()));
  xmlNodePtr token = share::ElementChild(auth);
  xmlNodePtr perms = share::NextElement(token);
  xmlNodePtr user = share::NextElement(perms);
  std::string tokenText, permsText, nsid, username, fullname;
  if (!share::ElementText(token, tokenText) || !share::ElementText(perms, permsText) ||
      !share::Attribute(user, "nsid", nsid) || !share::Attribute(user, "username", username) ||
      !share::Attribute(user, "fullname", fullname))
    return WAPI_REFUSED;
  // Assigned only once all five texts are read, so a partial reply cannot mix a new token with an
  // old user.
  account.nsid = Wide(nsid);
  account.username = Wide(username);
  account.fullname = Wide(fullname);
  account.token = Wide(tokenText);
  account.perms = Wide(permsText);
  return WAPI_OK;
}

int flickrReadSizes(const std::string& reply, FlickrSize_S* table, int& count)
{
  count = 0;
  Doc doc = Parse(reply);
  if (!doc)
    return WAPI_NO_REPLY;
  if (flickrCheckReply(doc.get()) != 0)
    return WAPI_NO_SIZES;
  xmlNodePtr list = share::ElementChild(xmlDocGetRootElement(doc.get()));
  if (!list)
    return WAPI_NO_SIZES;
  // Read whole entries first, so a broken one leaves the table as it was.
  FlickrSize_S read[kFlickrMaxSizes];
  int n = 0;
  // Entries beyond the eighth are never looked at, so a broken one there does no harm. A list with
  // no entries succeeds with a count of 0.
  for (xmlNodePtr size = share::ElementChild(list); size && n < kFlickrMaxSizes; size = share::NextElement(size)) {
    std::string label, width, height, source, url;
    FlickrSize_S& e = read[n];
    if (!share::Attribute(size, "label", label) || !share::Attribute(size, "width", width) ||
        !share::Attribute(size, "height", height) || !share::Attribute(size, "source", source) ||
        !share::Attribute(size, "url", url) || !ReadInt(width, e.width) || !ReadInt(height, e.height))
      return WAPI_NO_SIZES;
    e.label = Wide(label);
    e.source = Wide(source);
    e.url = Wide(url);
    ++n;
  }
  for (int i = 0; i < n; ++i)
    table[i] = read[i];
  count = n;
  return WAPI_OK;
}

int FlickrApi_C::GetFrob(kyWStr_C& frob, kyWStr_C* said)
{
  const Params params = {{"method", "flickr.auth.getFrob"}, {"api_key", GetSharingOptions().GetFlickrApiKey()}};
  std::string reply;
  long status = 0;
  if (!share::HttpGet(SignedUrl(params), reply, &status))
    return WireFailure(reply, status, WAPI_REFUSED, said);
  // The frob is parsed first; only a refusal makes WithMessage parse the same reply again for its
  // message.
  return WithMessage(flickrReadFrob(reply, frob), WAPI_REFUSED, reply, said);
}

void FlickrApi_C::GetAuthUrl(const kyWChar* frob, kyWStr_C& url)
{
  const std::string key = GetSharingOptions().GetFlickrApiKey();
  const std::string f = wideToUtf8(frob);
  // Signed over the plain frob and key, while the URL below carries them percent-encoded. The
  // perms value appears in both places and must be changed in both, or the signature no longer
  // matches.
  const std::string sig = flickrSign({{"api_key", key}, {"frob", f}, {"perms", "write"}});
  const std::string text = GetSharingOptions().GetFlickrWebUrl() + kAuthPath + "?api_key=" +
                           share::PercentEncode(key) + "&perms=write&frob=" + share::PercentEncode(f) +
                           "&api_sig=" + sig;
  url = Wide(text);
}

int FlickrApi_C::GetToken(const kyWChar* frob, CFlickrAuth_C& account, kyWStr_C* said)
{
  const Params params = {{"method", "flickr.auth.getToken"},
                         {"api_key", GetSharingOptions().GetFlickrApiKey()},
                         {"frob", wideToUtf8(frob)}};
  std::string reply;
  long status = 0;
  if (!share::HttpGet(SignedUrl(params), reply, &status))
    return WireFailure(reply, status, WAPI_REFUSED, said);
  return WithMessage(flickrReadToken(reply, account), WAPI_REFUSED, reply, said);
}

int FlickrApi_C::GetSizes(const kyWChar* photoId, int& count, FlickrSize_S*& table)
{
  count = 0;
  // Set before the request, so the caller gets a valid pointer even on failure; count is then 0
  // and the entries may be from an earlier query.
  table = g_sizes;
  const std::string key = GetSharingOptions().GetFlickrApiKey();
  const std::string token = wideToUtf8(m_account.token);
  const std::string id = wideToUtf8(photoId);
  const std::string sig = flickrSign(
      {{"method", "flickr.photos.getSizes"}, {"api_key", key}, {"auth_token", token}, {"photo_id", id}});
  // The sending order may differ from the signed one, but names and values must be the same set in
  // both lists: a parameter added to one belongs in the other.
  const Params sent = {{"method", "flickr.photos.getSizes"}, {"api_key", key}, {"photo_id", id}, {"auth_token", token}};
  std::string reply;
  long status = 0;
  if (!share::HttpGet(RestEndpoint() + "?" + Query(sent) + "&api_sig=" + sig, reply, &status))
    return WireFailure(reply, status, WAPI_NO_SIZES, &m_strSaid);
  const int result = flickrReadSizes(reply, g_sizes, count);
  table = g_sizes;
  return result;
}

int FlickrApi_C::SetLocation(const kyWChar* photoId, double latitude, double longitude)
{
  const std::string key = GetSharingOptions().GetFlickrApiKey();
  const std::string token = wideToUtf8(m_account.token);
  const std::string id = wideToUtf8(photoId);
  // Formatted once, so that the signed text and the sent text are identical; 47.5 becomes
  // "47.500000" in both.
  const std::string lat = kyFmtA("%f", latitude);
  const std::string lon = kyFmtA("%f", longitude);
  const std::string sig = flickrSign({{"method", "flickr.photos.geo.setLocation"},
                                      {"api_key", key},
                                      {"auth_token", token},
                                      {"lat", lat},
                                      {"lon", lon},
                                      {"photo_id", id}});
  const Params sent = {{"method", "flickr.photos.geo.setLocation"},
                       {"api_key", key},
                       {"photo_id", id},
                       {"lat", lat},
                       {"lon", lon},
                       {"auth_token", token}};
  std::string reply;
  long status = 0;
  if (!share::HttpGet(RestEndpoint() + "?" + Query(sent) + "&api_sig=" + sig, reply, &status))
    return WireFailure(reply, status, WAPI_NO_LOCATION, &m_strSaid);
  // The general refusal becomes this step's own code, so that UploadPhoto's caller can tell a
  // missing location from a refused upload.
  switch (flickrReadStatus(reply)) {
  case WAPI_OK:
    return WAPI_OK;
  case WAPI_REFUSED:
    return WAPI_NO_LOCATION;
  default:
    return WAPI_NO_REPLY;
  }
}

bool FlickrApi_C::GetMapUrl(kyWStr_C& url) const
{
  // Without a user id there is no map page to name, and url stays untouched.
  if (m_account.nsid.GetLength() == 0)
    return false;
  url = Wide(GetSharingOptions().GetFlickrWebUrl() + "/" + share::PercentEncode(wideToUtf8(m_account.nsid)) +
             "/map/");
  return true;
}

int FlickrApi_C::UploadPhoto(const kyWChar* path, const CUploadPhotoProp& prop, kyWStr_C& photoId,
                             kyWStr_C& mediumUrl)
{
  const std::string key = GetSharingOptions().GetFlickrApiKey();
  const std::string token = wideToUtf8(m_account.token);
  const std::string title = wideToUtf8(prop.m_strTitle);
  const std::string description = wideToUtf8(prop.m_strDescription);
  const std::string tags = wideToUtf8(prop.m_strTags);
  const char* isPublic = prop.m_bPublic ? "1" : "0";
  const char* isFriend = prop.m_bFriend ? "1" : "0";
  const char* isFamily = prop.m_bFamily ? "1" : "0";
  // Drops the message of an earlier upload, since the steps below write it only when they fail.
  m_strSaid.Empty();

  // Every form field except api_sig is signed, the photo itself is not. Empty texts are left out
  // here and from the form below under the same tests; a field present in only one of them would
  // break the signature.
  Params signedParams = {{"api_key", key}, {"auth_token", token}};
  if (!description.empty())
    signedParams.push_back({"description", description});
  signedParams.push_back({"is_family", isFamily});
  signedParams.push_back({"is_friend", isFriend});
  signedParams.push_back({"is_public", isPublic});
  if (!tags.empty())
    signedParams.push_back({"tags", tags});
  if (!title.empty())
    signedParams.push_back({"title", title});

  Params fields = {{"api_key", key}, {"auth_token", token}, {"api_sig", flickrSign(signedParams)}};
  if (!title.empty())
    fields.push_back({"title", title});
  if (!description.empty())
    fields.push_back({"description", description});
  if (!tags.empty())
    fields.push_back({"tags", tags});
  fields.push_back({"is_public", isPublic});
  fields.push_back({"is_friend", isFriend});
  fields.push_back({"is_family", isFamily});

  share::MultipartFile file;
  file.name = "photo";
  file.filename = wideToUtf8(path);
  file.type = "img/jpeg";
  file.path = file.filename;
  std::string body, boundary;
  // The file is read into the body here, so an unreadable photo ends the upload before anything is
  // sent.
  if (!share::BuildMultipart(fields, file, body, boundary))
    return WAPI_NO_FILE;

  std::string reply;
  long status = 0;
  const bool sent = share::HttpPostBuffer(GetSharingOptions().GetFlickrApiUrl() + kUploadPath,
                                          "multipart/form-data; boundary=\"" + boundary + "\"", body, reply, &status);
  // The body holds the whole photo and is no longer needed once the post returns, whether it
  // succeeded or not.
  share::ReleaseBody(body);
  if (!sent)
    return WireFailure(reply, status, WAPI_REFUSED, &m_strSaid);
  const int accepted = flickrReadPhotoId(reply, photoId);
  if (accepted != WAPI_OK)
    return accepted;

  // From here on the photo is on the service and photoId is set, so WAPI_NO_SIZES and
  // WAPI_NO_LOCATION report an incomplete follow-up, not a failed upload. Uploading again on these
  // codes would make a second copy.
  int count = 0;
  FlickrSize_S* table = nullptr;
  const bool sized = GetSizes(photoId.GetBuffer(), count, table) == WAPI_OK;
  // A size list without a "Medium" entry leaves mediumUrl as the caller passed it and still counts
  // as success.
  for (int i = 0; sized && i < count; ++i) {
    if (EqualsNoCase(wideToUtf8(table[i].label), "Medium")) {
      mediumUrl = table[i].source;
      break;
    }
  }
  // A location failure takes precedence: if both steps fail, only WAPI_NO_LOCATION is returned. A
  // photo without a position skips the request.
  if (prop.HasPosition() &&
      SetLocation(photoId.GetBuffer(), prop.m_dLatitude, prop.m_dLongitude) != WAPI_OK)
    return WAPI_NO_LOCATION;
  return sized ? WAPI_OK : WAPI_NO_SIZES;
}
