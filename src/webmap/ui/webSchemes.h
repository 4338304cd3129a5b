// The handlers of the program's own schemes on a browser profile: "cmd"
// (page commands; the views take them in acceptNavigationRequest, and the
// handler refuses whatever still reaches it) and "mirelta-media" (the
// pictures markers and the slide show show, served only from the photo
// library's temporary folder, the open project's folder and the project's
// own photos by their paths). Installed once per profile.
#pragma once

#include <string>

class QWebEngineProfile;

void webInstallSchemeHandlers(QWebEngineProfile* profile);
// Whether the media scheme may serve the file (an absolute path).
bool webMediaPathAllowed(const std::string& path);
