// The handlers of the program's own schemes on a browser profile: "cmd"
// (page commands; the views take them in acceptNavigationRequest, and the
// handler refuses whatever still reaches it) and "mirelta-media" (the
// pictures markers show, served only from the photo library's temporary
// folder and the open project's folder). Installed once per profile.
#pragma once

#include <string>

class QWebEngineProfile;

void webInstallSchemeHandlers(QWebEngineProfile* profile);
// Whether the media scheme may serve the file (an absolute path).
bool webMediaPathAllowed(const std::string& path);
