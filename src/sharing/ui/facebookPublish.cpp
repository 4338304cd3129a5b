/*
 * Runs the upload as a chain in which each step feeds the next. DoUploadPhotos calls UploadPhotos,
 * which stores the reserved page link in m_strHtmlLink before it creates the album and sends the
 * photos. UploadGMapHtml then writes the trip page, uploads it with that same link and passes the
 * page and picture links to prepare2SendMsg. PostToWall is a separate, later call that needs the
 * page link. The access token and user id have to be set from outside beforehand, and the steps
 * report failure as false or an empty string.
 */
#include "facebookPublish.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "CPDlg.h"
#include "CPhoto.h"
#include "WebApi.h"
#include "appUi.h"
#include "debugLog.h"
#include "fbPageInput.h"
#include "kyUnicode.h"
#include "platDirs.h"
#include "resource.h"
#include "shareOptions.h"
#include "sharingUiUtil.h"
#include "uiStrings.h"
#include "uiUtil.h"
#include "uploadWizards.h"

namespace fs = std::filesystem;

namespace {

void Trace(const kyWChar* text)
{
  WriteDebugLog(text);
}

void Say(const kyWChar* text)
{
  AppMessageBox(text, MB_OK);
}

// The copies' numbers grow for the whole run of the program.
int NextCopyNumber()
{
  // The first copy gets 1, and a later run of the wizard in the same process carries on from the
  // last number instead of reusing names.
  static int counter = 0;
  return ++counter;
}

}  // namespace

// Shows the message for a refused or unreadable answer here, so callers can simply stop on false.
// A transport failure stays silent, so a caller that wants the user to hear of it has to speak
// itself, as UploadPhotos does when it gets no album id.
bool fbReadAnswer(int result, const kyWStr_C& answer, const std::vector<const kyWChar*>& names,
                  std::vector<kyWStr_C>& values, int status)
{
  switch (fbReadMembers(result, answer, names, values, status)) {
  case FbAnswer::Transport:
    return false;
  case FbAnswer::Refused:
    Say(fbRefusalText(answer, status).GetBuffer());
    return false;
  case FbAnswer::NotJson:
    Say(fbShownAnswer(answer).GetBuffer());
    return false;
  default:
    return true;
  }
}

kyWStr_C CFacebookPublisher::TripPageFile()
{
  std::string dir = plat::StateDir();
  // The folder is made before the path is handed out, because the page writer and the upload both
  // receive only the finished file name. That name is fixed, so each run uses the same path.
  plat::MakeDirs(dir);
  return kyWStr_C(kyUtf8ToWcs((dir + "/tmpGMapFile_FB.htm").c_str()).c_str());
}

kyWStr_C CFacebookPublisher::TripPageWebBase()
{
  return kyWStr_C(kyUtf8ToWcs((GetSharingOptions().GetWebAppUrl() + "/webApp/Mirelta/V3.0").c_str()).c_str());
}

// The order is binding: the page upload needs the link that UploadPhotos reserves, and takes its
// picture from the first photo's Facebook data. If the photos fail, no trip page is made and
// prepare2SendMsg is not called. Nothing is returned; the outcome goes to the debug log.
void CFacebookPublisher::DoUploadPhotos(const std::vector<qelLine_C*>& tracks, const std::vector<CPhoto*>& photos,
                                        int maxEdge)
{
  Trace(u">DoUploadPhotos()\n");
  if (!UploadPhotos(photos, maxEdge)) {
    Trace(u"!!!failed to upload photos\n");
    return;
  }
  if (!UploadGMapHtml(tracks, photos))
    Trace(u"!!!failed to upload GMapHtml\n");
}

// Returns an empty string on any failure, which UploadPhotos takes as the sign to stop. An answer
// that reads well but lacks the link gets its own message here.
kyWStr_C CFacebookPublisher::QueryHtmlLink()
{
  kyWStr_C answer;
  int status = 0;
  const int rc = wapiRequestHtmlLink(answer, &status);
  std::vector<kyWStr_C> v;
  if (!fbReadAnswer(rc, answer, {u"link"}, v, status))
    return kyWStr_C();
  if (v[0].IsEmpty())
    Say(uiLoadKyString(IDS_FB_NO_PHOTO_LINK).GetBuffer());
  return v[0];
}

// An empty id means that no album is available, and UploadPhotos then gives up before sending any
// photo.
kyWStr_C CFacebookPublisher::CreateAlbum(const kyWStr_C& name)
{
  if (m_strAccessToken.IsEmpty()) {
    Say(uiLoadKyString(IDS_FB_NO_ACCESS_TOKEN).GetBuffer());
    return kyWStr_C();
  }
  kyWStr_C answer;
  int status = 0;
  const int rc = wapiFbCreateAlbum(m_strAccessToken.GetBuffer(), name.GetBuffer(), u"", answer, &status);
  std::vector<kyWStr_C> v;
  fbReadAnswer(rc, answer, {u"id"}, v, status);
  return v[0];
}

// Makes a resized copy, sends it with its caption and returns the new photo's id. An empty id
// means failure, and only some causes are announced here, so UploadPhotos adds a general message
// for all of them.
kyWStr_C CFacebookPublisher::UploadPhoto(const kyWStr_C& albumId, CPhoto* photo, const std::string& folder,
                                         int maxEdge)
{
  if (m_strAccessToken.IsEmpty()) {
    Say(uiLoadKyString(IDS_FB_NO_ACCESS_TOKEN).GetBuffer());
    return kyWStr_C();
  }
  if (albumId.IsEmpty() || !photo)
    return kyWStr_C();
  // No folder of our own: the photo fails as a missing copy would.
  if (folder.empty())
    return kyWStr_C();
  char name[32];
  // The number is padded to at least three digits: 7 gives "/P007.jpg" and 1000 gives
  // "/P1000.jpg". Even the largest int fits the 32-byte buffer.
  std::snprintf(name, sizeof(name), "/P%03d.jpg", NextCopyNumber());
  const std::string copy = folder + name;
  const kyWStr_C copyPath(kyUtf8ToWcs(copy.c_str()).c_str());
  // A copy left by anything earlier must not be uploaded as this photo.
  std::error_code ec;
  // The error_code form does not throw, and a file that is not there is no error.
  fs::remove(copy, ec);
  // Both the save result and the file on disk are checked, so a save that reports success without
  // leaving a file is not sent.
  if (!photo->SaveResizedCopy(copyPath.GetBuffer(), maxEdge) || !fs::is_regular_file(copy, ec))
    return kyWStr_C();
  // The caption is the localized text, a space, the trip page link, a blank line and then the
  // photo's comment. m_strHtmlLink must therefore be set before any photo is sent.
  kyWStr_C caption = uiLoadKyString(IDS_SHOW_PHOTO_ON_MAP);
  caption.Append(u" ");
  caption.AppendStr(m_strHtmlLink);
  caption.Append(u" \r\n \r\n ");
  caption.AppendStr(photo->GetComment());
  kyWStr_C answer;
  int status = 0;
  const int rc = wapiFbUploadPhoto(albumId.GetBuffer(), m_strAccessToken.GetBuffer(), copyPath.GetBuffer(),
                                   caption.GetBuffer(), answer, &status);
  // Deleted before the answer is read, so the copy goes whether the request succeeded or not.
  fs::remove(copy, ec);
  std::vector<kyWStr_C> v;
  fbReadAnswer(rc, answer, {u"id"}, v, status);
  return v[0];
}

// Both addresses are required. The outputs stay untouched when the answer cannot be read, but may
// be partly filled when one of the two is missing, so use them only after true.
bool CFacebookPublisher::GetPhotoLink(const kyWStr_C& photoId, kyWStr_C& source, kyWStr_C& picture)
{
  if (m_strAccessToken.IsEmpty()) {
    Say(uiLoadKyString(IDS_FB_NO_ACCESS_TOKEN).GetBuffer());
    return false;
  }
  if (photoId.IsEmpty()) {
    Say(uiLoadKyString(IDS_FB_NO_PHOTO_ID).GetBuffer());
    return false;
  }
  kyWStr_C answer;
  int status = 0;
  const int rc = wapiFbGetObject(photoId.GetBuffer(), m_strAccessToken.GetBuffer(), answer, &status);
  std::vector<kyWStr_C> v;
  if (!fbReadAnswer(rc, answer, {u"source", u"picture"}, v, status))
    return false;
  source = v[0];
  picture = v[1];
  if (source.IsEmpty() || picture.IsEmpty()) {
    Say(uiLoadKyString(IDS_FB_NO_PHOTO_LINK).GetBuffer());
    return false;
  }
  return true;
}

bool CFacebookPublisher::UploadPhotos(const std::vector<CPhoto*>& photos, int maxEdge)
{
  Trace(u">>CUpload2FacebookWeb::UploadPhotos()\n");
  Trace(u">>_queryGMapHtmlLink()\n");
  // Reserved first, and even without photos, because the captions and the later trip page upload
  // both use it.
  m_strHtmlLink = QueryHtmlLink();
  if (m_strHtmlLink.IsEmpty())
    return false;
  // A publication of tracks alone is complete at this point: it needs no album, and UploadGMapHtml
  // can go on with the reserved link.
  if (photos.empty())
    return true;
  if (m_strAccessToken.IsEmpty()) {
    Say(uiLoadKyString(IDS_FB_NO_ACCESS_TOKEN).GetBuffer());
    return false;
  }
  CWaitCursor wait;
  const kyWStr_C title = uiLoadKyString(IDS_UPLOADING_FACEBOOK);
  CPDlgRunner progress;
  progress.SetTitle(title.GetBuffer());
  progress.SetText(1, title.GetBuffer());
  progress.HideCancel();
  progress.Start();

  Trace(u">>_CreateAlbum()\n");
  const kyWStr_C album = CreateAlbum(m_strAlbumName);
  if (album.IsEmpty()) {
    // The progress window is closed before the message box so that the two are not open together.
    progress.Close();
    Say(uiLoadKyString(IDS_FB_NO_ALBUM_ID).GetBuffer());
    return false;
  }
  // If no folder could be made the string is empty, UploadPhoto returns no id and the run ends at
  // the first photo.
  const std::string folder = uploadMakeCopyFolder();
  const int count = static_cast<int>(photos.size());
  progress.SetPosRange(0, count);
  bool ok = true;
  for (int n = 1; n <= count; ++n) {
    CPhoto* photo = photos[n - 1];
    const QString line = uiSubst(uiLoadString(IDS_UPLOADING_N_OF_M), {QString::number(n), QString::number(count)});
    progress.SetText(2, uiKyStr(line).GetBuffer());
    progress.SetPos(n);
    if (uploadProgressHook())
      uploadProgressHook()(progress, n);
    Trace(u">>_UploadPhoto()\n");
    const kyWStr_C photoId = UploadPhoto(album, photo, folder, maxEdge);
    // The first failure ends the loop. If photo 3 of 5 fails, photos 1 and 2 stay in the album, 4
    // and 5 are not tried, and the result is false.
    if (photoId.IsEmpty()) {
      progress.Close();
      Say(uiLoadKyString(IDS_FB_UPLOAD_PHOTO_FAILED).GetBuffer());
      ok = false;
      break;
    }
    Trace(u">>_GetPhotoLink()\n");
    kyWStr_C source, picture;
    // Missing links do not stop the run: the photo is already uploaded, and only its Facebook data
    // is not recorded.
    if (GetPhotoLink(photoId, source, picture))
      photo->SetFacebookInfo(photoId.GetBuffer(), source.GetBuffer(), picture.GetBuffer());
  }
  if (!folder.empty()) {
    std::error_code ec;
    // fs::remove deletes a directory only when it is empty, so this depends on UploadPhoto having
    // removed its copies. A failure is ignored.
    fs::remove(folder, ec);
  }
  return ok;
}

bool CFacebookPublisher::UploadGMapHtm2Server(const kyWStr_C& file, kyWStr_C& link)
{
  kyWStr_C answer;
  int status = 0;
  const int rc = wapiUploadGMapFile(m_strUserId.GetBuffer(), m_strHtmlLink.GetBuffer(), u"3.0", file.GetBuffer(),
                                    answer, &status);
  std::vector<kyWStr_C> v;
  if (!fbReadAnswer(rc, answer, {u"link"}, v, status))
    return false;
  link = v[0];
  if (link.IsEmpty()) {
    Say(uiLoadKyString(IDS_FB_NO_PHOTO_LINK).GetBuffer());
    return false;
  }
  return true;
}

// pictureLink goes in as Facebook's address and comes out as the one the web application answers
// with. An empty one counts as success without a request. After a failed request or an unreadable
// answer it keeps its old value.
bool CFacebookPublisher::UploadPictureLink2Server(kyWStr_C& pictureLink)
{
  if (pictureLink.IsEmpty())
    return true;
  kyWStr_C answer;
  int status = 0;
  const int rc = wapiUploadPictureLink(m_strHtmlLink.GetBuffer(), pictureLink.GetBuffer(), answer, &status);
  if (rc != 0)
    return false;
  std::vector<kyWStr_C> v;
  if (!fbReadAnswer(rc, answer, {u"photoLink"}, v, status))
    return false;
  pictureLink = v[0];
  if (pictureLink.IsEmpty()) {
    Say(uiLoadKyString(IDS_FB_NO_PHOTO_LINK).GetBuffer());
    return false;
  }
  return true;
}

bool CFacebookPublisher::UploadGMapHtml(const std::vector<qelLine_C*>& tracks, const std::vector<CPhoto*>& photos)
{
  Trace(u">>CUpload2FacebookWeb::UploadGMapHtml\n");
  const kyWStr_C file = TripPageFile();
  Trace(u">>_PrepareGMapHtml\n");
  // The page writer is required: when none is set, the step fails before anything is sent.
  if (!prepareTripPage || !prepareTripPage(file, TripPageWebBase(), tracks, photos))
    return false;
  Trace(u">>_UploadGMapHtm2Server\n");
  kyWStr_C pageLink;
  if (!UploadGMapHtm2Server(file, pageLink))
    return false;
  kyWStr_C picture;
  // Only the first photo supplies the picture; without photos it stays empty.
  if (!photos.empty() && photos.front())
    photos.front()->GetFacebookInfo(nullptr, nullptr, &picture);
  Trace(u">>_UploadPictureLink2Server\n");
  // The result is not tested, because the trip page is already uploaded and the post can go ahead
  // without a registered picture.
  UploadPictureLink2Server(picture);
  Trace(u">>pSheet->Prepare2SendMsg\n");
  if (prepare2SendMsg)
    prepare2SendMsg(pageLink, picture);
  return true;
}

// Posts first and registers second, because the registration needs the id of the new post. The
// picture link goes only to the registration, not into the post request.
bool CFacebookPublisher::PostToWall(const kyWStr_C& message, const kyWStr_C& pageLink, const kyWStr_C& pictureLink,
                                    const kyWStr_C& name, const kyWStr_C& description)
{
  if (m_strAccessToken.IsEmpty()) {
    Say(uiLoadKyString(IDS_FB_NO_ACCESS_TOKEN).GetBuffer());
    return false;
  }
  if (pageLink.IsEmpty()) {
    Say(uiLoadKyString(IDS_FB_NO_HTML_URL).GetBuffer());
    return false;
  }
  kyWStr_C answer;
  int status = 0;
  const int rc = wapiFbPostFeed(m_strAccessToken.GetBuffer(), message.GetBuffer(), pageLink.GetBuffer(),
                                name.GetBuffer(), description.GetBuffer(), answer, &status);
  std::vector<kyWStr_C> v;
  if (!fbReadAnswer(rc, answer, {u"id"}, v, status))
    return false;
  if (v[0].IsEmpty()) {
    // No post was made (Graph answered with an error): say what it said and
    // do not pretend success by opening Facebook.
    Say(fbShownAnswer(answer).GetBuffer());
    return false;
  }
  // Only these copies are escaped for the registration; the wall post above was sent with the
  // texts as typed.
  kyWStr_C jsName = name, jsDescription = description;
  jsName.EscapeJs();
  jsDescription.EscapeJs();
  kyWStr_C registered;
  if (wapiUpdateProject(v[0].GetBuffer(), pageLink.GetBuffer(), jsName.GetBuffer(), jsDescription.GetBuffer(),
                        pictureLink.GetBuffer(), registered, &status) != 0)
    return false;
  // Only the result is read, but a refused registration is no success.
  if (fbIsRefusal(registered, status)) {
    Say(fbRefusalText(registered, status).GetBuffer());
    return false;
  }
  if (openFacebookAndClose)
    openFacebookAndClose();
  return true;
}
