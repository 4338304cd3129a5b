/*
 * Sends the requests to the Facebook Graph service, the web application and the partner server.
 * Each public function builds its URL on a base address from the sharing options, fills a GET or a
 * multipart POST and passes it to Run, which executes it and hands back answer and status. The
 * result is 0 as soon as any reply arrived, so a caller must read the status or the answer to
 * learn whether the service agreed.
 */
#include "WebApi.h"

#include <string>

#include "HttpMethod.h"
#include "shareOptions.h"
#include "shareWire.h"

namespace {

const char kWebAppBase[] = "/facebookApp/api_v3/";
const char kPartnerUpload[] = "/api/QEL/uploadHtmlFile.php";

// Null is encoded as empty text, so a missing token still gives a well-formed URL.
std::string Enc(const kyWChar* text) { return share::PercentEncode(wideToUtf8(text ? text : u"")); }

// The target is appended as given, so callers encode the variable parts before they join them.
kyWStr_C Graph(const std::string& target)
{
  return utf8ToWide(GetSharingOptions().GetFacebookGraphUrl() + "/" + target);
}

kyWStr_C WebApp(const char* name) { return utf8ToWide(GetSharingOptions().GetWebAppUrl() + kWebAppBase + name); }

bool Empty(const kyWChar* text) { return !text || !*text; }

// Null and empty are treated alike and leave the field out, so an empty text is never sent as an
// empty value through here.
void AddIfSet(CPostMethod& post, const kyWChar* name, const kyWChar* value)
{
  if (!Empty(value))
    post.AddField(name, value);
}

// Returns 0 for a completed exchange, an error status included, and 2 for a transport failure.
// With answerOnFailure false, a failed transfer leaves the caller's answer as it was.
int Run(CHttpMethod& request, kyWStr_C& answer, int* status, bool answerOnFailure = true)
{
  CHttpClient client;
  const bool failed = client.Execute(request) != 0;
  // Set on failure too, where it is 0 if no reply arrived; callers that don't need it pass null.
  if (status)
    *status = int(request.GetStatus());
  if (!failed || answerOnFailure)
    answer = request.GetResponse();
  return failed ? 2 : 0;
}

}  // namespace

int wapiFbGetMe(const kyWChar* token, kyWStr_C& answer, int* status)
{
  // The temporary wide text lives until the end of this declaration, so its buffer stays valid
  // while the constructor runs.
  CGetMethod get(Graph("me?access_token=" + Enc(token)).GetBuffer());
  return Run(get, answer, status);
}

int wapiFbCreateAlbum(const kyWChar* token, const kyWChar* name, const kyWChar* message, kyWStr_C& answer, int* status)
{
  CPostMethod post(Graph("me/albums?access_token=" + Enc(token)).GetBuffer());
  AddIfSet(post, u"name", name);
  AddIfSet(post, u"message", message);
  // The one call that keeps the caller's answer when the transfer fails; a reply with an error
  // status still replaces it.
  return Run(post, answer, status, false);
}

int wapiFbUploadPhoto(const kyWChar* albumId, const kyWChar* token, const kyWChar* filePath, const kyWChar* message,
                      kyWStr_C& answer, int* status)
{
  // Id and token are encoded apart from the fixed text, which keeps its "/" and "?": id 12 and
  // token ab give "12/photos?access_token=ab".
  CPostMethod post(Graph(Enc(albumId) + "/photos?access_token=" + Enc(token)).GetBuffer());
  AddIfSet(post, u"message", message);
  // The type given here stays with the part; libcurl chooses the one that is sent from the file's
  // extension.
  post.AddFile(u"file", filePath, u"img/jpeg");
  return Run(post, answer, status);
}

int wapiFbGetObject(const kyWChar* objectId, const kyWChar* token, kyWStr_C& answer, int* status)
{
  CGetMethod get(Graph(Enc(objectId) + "?access_token=" + Enc(token)).GetBuffer());
  return Run(get, answer, status);
}

int wapiFbPostFeed(const kyWChar* token, const kyWChar* message, const kyWChar* link, const kyWChar* name,
                   const kyWChar* description, kyWStr_C& answer, int* status)
{
  CPostMethod post(Graph("me/feed?access_token=" + Enc(token)).GetBuffer());
  AddIfSet(post, u"message", message);
  AddIfSet(post, u"link", link);
  AddIfSet(post, u"name", name);
  AddIfSet(post, u"description", description);
  return Run(post, answer, status);
}

int wapiRequestHtmlLink(kyWStr_C& answer, int* status)
{
  CGetMethod get(WebApp("requestHtmlLink.php").GetBuffer());
  return Run(get, answer, status);
}

int wapiUploadGMapFile(const kyWChar* fbUserId, const kyWChar* gmapFileLink, const kyWChar* htmlVer,
                       const kyWChar* filePath, kyWStr_C& answer, int* status)
{
  CPostMethod post(WebApp("uploadGMapFile.php").GetBuffer());
  AddIfSet(post, u"fbUserId", fbUserId);
  AddIfSet(post, u"gmapFileLink", gmapFileLink);
  AddIfSet(post, u"htmlVer", htmlVer);
  post.AddFile(u"file", filePath, u"img/jpeg");
  return Run(post, answer, status);
}

int wapiUploadPictureLink(const kyWChar* gmapFileLink, const kyWChar* pictureLink, kyWStr_C& answer, int* status)
{
  CPostMethod post(WebApp("uploadPictureLink.php").GetBuffer());
  AddIfSet(post, u"gmapFileLink", gmapFileLink);
  AddIfSet(post, u"pictureLink", pictureLink);
  return Run(post, answer, status);
}

// An argument left null or empty is not part of the request, so this call cannot pass on an
// emptied description.
int wapiUpdateProject(const kyWChar* fbPostId, const kyWChar* gmapFileLink, const kyWChar* projectName,
                      const kyWChar* description, const kyWChar* pictureLink, kyWStr_C& answer, int* status)
{
  CPostMethod post(WebApp("updateProject.php").GetBuffer());
  AddIfSet(post, u"fbPostId", fbPostId);
  AddIfSet(post, u"gmapFileLink", gmapFileLink);
  AddIfSet(post, u"projectName", projectName);
  AddIfSet(post, u"description", description);
  AddIfSet(post, u"pictureLink", pictureLink);
  return Run(post, answer, status);
}

int wapiDeleteProject(const kyWChar* projectId, const kyWChar* userId, kyWStr_C& answer, int* status)
{
  CPostMethod post(WebApp("deleteProject.php").GetBuffer());
  AddIfSet(post, u"projectID", projectId);
  AddIfSet(post, u"userID", userId);
  return Run(post, answer, status);
}

int wapiUploadHtmlFile(const kyWChar* projId, const kyWChar* filePath, kyWStr_C& answer, int* status)
{
  CPostMethod post(utf8ToWide(GetSharingOptions().GetPartnerUrl() + kPartnerUpload).GetBuffer());
  // Added directly rather than through AddIfSet, so proj_id is present in the form even when it is
  // empty.
  post.AddField(u"proj_id", projId ? projId : u"");
  post.AddField(u"proj_type", u"Mirelta");
  post.AddFile(u"file", filePath, u"text/html");
  return Run(post, answer, status);
}
