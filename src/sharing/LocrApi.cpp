/*
 * Checks a locr account and uploads a photo to it. Both calls fetch a signature from the service,
 * combine it with the password into a token, send user name, signature and token together, and
 * read the status in the XML reply. An upload runs the account check first and then signs anew, so
 * a full one makes four requests in turn: signature, account, signature, photo.
 */
#include "LocrApi.h"

#include <memory>
#include <utility>
#include <vector>

#include "CMD5.h"
#include "HttpMethod.h"
#include "kyFormat.h"
#include "shareOptions.h"
#include "shareWire.h"

namespace {

using LocrDoc = std::unique_ptr<xmlDoc, share::DocFree>;

std::string Url(const char* path) { return GetSharingOptions().GetLocrUrl() + path; }


// The general format with six significant digits, as the service reads it.
std::string Degrees(double value) { return kyFmtA("%g", value); }

}  // namespace

int locrReadStatus(const std::string& reply)
{
  LocrDoc doc(share::ParseReply(reply, Url("/api/")));
  if (!doc)
    return WAPI_NO_REPLY;
  std::string status;
  // A missing attribute and any value other than exactly "ok" both count as refused; "OK" in
  // capitals would too.
  return share::Attribute(xmlDocGetRootElement(doc.get()), "status", status) && status == "ok" ? WAPI_OK
                                                                                             : WAPI_REFUSED;
}

bool locrGetApiSignature(std::string& signature)
{
  // The reply lands in a local first, so the caller's signature keeps its old value when the
  // request fails or the reply is empty.
  std::string reply;
  if (!share::HttpGet(Url("/api/get_api_signature.php"), reply) || reply.empty())
    return false;
  signature = reply;
  return true;
}

bool locrMakeAuthToken(const CLocrAuth_C& account, const std::string& signature, std::string& token)
{
  // The inner digest enters the outer one as hex text with the signature appended directly. The
  // token therefore fits only this signature, and the two must be sent together.
  token = md5HexDigest(md5HexDigest(wideToUtf8(account.password)) + signature);
  return true;
}

int LocrApi_C::GetAccount()
{
  std::string signature, token;
  if (!locrGetApiSignature(signature))
    return WAPI_REFUSED;
  locrMakeAuthToken(*m_account, signature, token);
  const std::string url = Url("/api/get_account_xml.php") +
                          "?auth_user_name=" + share::PercentEncode(wideToUtf8(m_account->username)) +
                          "&api_signature=" + share::PercentEncode(signature) +
                          "&auth_token=" + share::PercentEncode(token);
  std::string reply;
  if (!share::HttpGet(url, reply))
    return WAPI_NO_REPLY;
  const int status = locrReadStatus(reply);
  // Only a refusal is turned into a bad account; an unreadable reply stays WAPI_NO_REPLY.
  return status == WAPI_REFUSED ? WAPI_BAD_ACCOUNT : status;
}

int LocrApi_C::PostPhoto(const kyWChar* path, const CUploadPhotoProp& prop)
{
  // Any failure of the check, a lost connection included, ends here as WAPI_BAD_ACCOUNT.
  if (GetAccount() != WAPI_OK)
    return WAPI_BAD_ACCOUNT;
  std::string signature, token;
  if (!locrGetApiSignature(signature))
    return WAPI_NO_REPLY;
  locrMakeAuthToken(*m_account, signature, token);

  const std::string pathText = wideToUtf8(path);
  std::vector<std::pair<std::string, std::string>> fields = {{"auth_user_name", wideToUtf8(m_account->username)},
                                                             {"api_signature", signature},
                                                             {"auth_token", token},
                                                             {"photo_name", pathText}};
  if (prop.m_strTitle.GetLength() > 0)
    fields.push_back({"caption", wideToUtf8(prop.m_strTitle)});
  if (prop.m_strDescription.GetLength() > 0)
    fields.push_back({"description", wideToUtf8(prop.m_strDescription)});
  if (prop.m_strTags.GetLength() > 0)
    fields.push_back({"tags", wideToUtf8(prop.m_strTags)});
  // The first flag set wins: public and family together give "0", family alone "800", no flag
  // "1000".
  const char* privacy = prop.m_bPublic ? "0" : prop.m_bFriend ? "500" : prop.m_bFamily ? "800" : "1000";
  fields.push_back({"privacy", privacy});
  // Six significant digits in all, not six decimals: 48.858222 is sent as 48.8582.
  fields.push_back({"latitude", Degrees(prop.m_dLatitude)});
  fields.push_back({"longitude", Degrees(prop.m_dLongitude)});

  share::MultipartFile file;
  file.name = "file";
  file.filename = pathText;
  file.type = "img/jpeg";
  file.path = file.filename;
  std::string body, boundary;
  if (!share::BuildMultipart(fields, file, body, boundary))
    return WAPI_NO_FILE;

  std::string reply;
  const bool sent = share::HttpPostBuffer(Url("/api/post_photo_xml.php"),
                                          "multipart/form-data; boundary=\"" + boundary + "\"", body, reply);
  // Released before the result is looked at, so the failure return below is covered as well.
  share::ReleaseBody(body);
  if (!sent)
    return WAPI_NO_REPLY;
  return locrReadStatus(reply);
}
