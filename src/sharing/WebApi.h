// The web-service requests: Facebook Graph, the maker's web application
// ("/facebookApp/api_v3/") and the partner site that hosts map pages. Each
// call makes one request, puts the whole reply body in answer and returns 0
// when the exchange completed (whatever its HTTP status: an error status
// brings the service's error page or error JSON as the answer) or 2 when it
// failed in transport. status, when given, receives the reply's HTTP status
// (0 without a reply), so that callers take an error status for the refusal
// it is. Tokens and ids are percent-encoded where they enter a URL; the
// access token is never traced.
#pragma once

#include "kyWStr.h"

int wapiFbGetMe(const kyWChar* token, kyWStr_C& answer, int* status = nullptr);
// Leaves answer untouched when the transfer fails.
int wapiFbCreateAlbum(const kyWChar* token, const kyWChar* name, const kyWChar* message, kyWStr_C& answer, int* status = nullptr);
int wapiFbUploadPhoto(const kyWChar* albumId, const kyWChar* token, const kyWChar* filePath, const kyWChar* message,
                      kyWStr_C& answer, int* status = nullptr);
int wapiFbGetObject(const kyWChar* objectId, const kyWChar* token, kyWStr_C& answer, int* status = nullptr);
int wapiFbPostFeed(const kyWChar* token, const kyWChar* message, const kyWChar* link, const kyWChar* name,
                   const kyWChar* description, kyWStr_C& answer, int* status = nullptr);
int wapiRequestHtmlLink(kyWStr_C& answer, int* status = nullptr);
int wapiUploadGMapFile(const kyWChar* fbUserId, const kyWChar* gmapFileLink, const kyWChar* htmlVer,
                       const kyWChar* filePath, kyWStr_C& answer, int* status = nullptr);
int wapiUploadPictureLink(const kyWChar* gmapFileLink, const kyWChar* pictureLink, kyWStr_C& answer, int* status = nullptr);
int wapiUpdateProject(const kyWChar* fbPostId, const kyWChar* gmapFileLink, const kyWChar* projectName,
                      const kyWChar* description, const kyWChar* pictureLink, kyWStr_C& answer, int* status = nullptr);
int wapiDeleteProject(const kyWChar* projectId, const kyWChar* userId, kyWStr_C& answer, int* status = nullptr);
int wapiUploadHtmlFile(const kyWChar* projId, const kyWChar* filePath, kyWStr_C& answer, int* status = nullptr);
