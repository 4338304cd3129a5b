// The Facebook publishing run, after the sign-in: a link reserved for the
// trip page, an album named after the project, each selected photo as a
// resized copy with a caption pointing at the trip page (its Facebook ids
// recorded on the photo), the trip page written and uploaded with its
// picture, then the wall post, registered with the web application.
//
// Every answer is read the same way: a transport failure fails the step
// silently; a refusal (an error status, or Graph's error object) and an
// answer that is not a JSON object are shown as plain text (cut after a few
// thousand characters) and fail it; members read as text.
// Trace lines go to the debug log; the access token never does.
//
// The browser page that signs in (and owns the token) is the web map's;
// it fills the token and the user id and supplies the two browser actions.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "kyWStr.h"

class CPhoto;
class qelLine_C;

class CFacebookPublisher {
public:
  kyWStr_C m_strAccessToken;
  kyWStr_C m_strUserId;
  kyWStr_C m_strHtmlLink;  // the reserved trip-page link
  kyWStr_C m_strTripInfo;  // the trip's description
  kyWStr_C m_strAlbumName; // the open project's name

  // Writes the trip page file; false when it cannot be written.
  std::function<bool(const kyWStr_C& file, const kyWStr_C& webBase, const std::vector<qelLine_C*>& tracks,
                     const std::vector<CPhoto*>& photos)>
      prepareTripPage;
  // Opens Facebook in the user's browser and ends the wizard with IDOK.
  std::function<void()> openFacebookAndClose;
  // Hands the page link and the picture link to the wizard for the post.
  std::function<void(const kyWStr_C& pageLink, const kyWStr_C& pictureLink)> prepare2SendMsg;

  // The wizard page's entry: photos, then the trip page.
  void DoUploadPhotos(const std::vector<qelLine_C*>& tracks, const std::vector<CPhoto*>& photos, int maxEdge);
  bool UploadPhotos(const std::vector<CPhoto*>& photos, int maxEdge);
  bool UploadGMapHtml(const std::vector<qelLine_C*>& tracks, const std::vector<CPhoto*>& photos);
  bool PostToWall(const kyWStr_C& message, const kyWStr_C& pageLink, const kyWStr_C& pictureLink,
                  const kyWStr_C& name, const kyWStr_C& description);

  kyWStr_C QueryHtmlLink();
  kyWStr_C CreateAlbum(const kyWStr_C& name);
  // The copy goes into folder (the run's private one) as "P%03d.jpg" with the
  // next number of the process-wide counter and is deleted after its request.
  kyWStr_C UploadPhoto(const kyWStr_C& albumId, CPhoto* photo, const std::string& folder, int maxEdge);
  bool GetPhotoLink(const kyWStr_C& photoId, kyWStr_C& source, kyWStr_C& picture);
  bool UploadGMapHtm2Server(const kyWStr_C& file, kyWStr_C& link);
  bool UploadPictureLink2Server(kyWStr_C& pictureLink);

  // The trip page file: "tmpGMapFile_FB.htm" in the state folder.
  static kyWStr_C TripPageFile();
  // The hosted folder of the trip page's scripts on the web application.
  static kyWStr_C TripPageWebBase();
};

// The answer rule: false (nothing shown) for a transport failure, false
// after showing the answer for a refusal (an error status or a Graph error
// object, fbIsRefusal) or one that is not a JSON object; otherwise the named
// members as text (empty when missing).
bool fbReadAnswer(int result, const kyWStr_C& answer, const std::vector<const kyWChar*>& names,
                  std::vector<kyWStr_C>& values, int status = 200);
