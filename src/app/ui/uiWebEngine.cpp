#include "uiWebEngine.h"

#include <QByteArray>
#include <QWebEngineUrlScheme>

#include <cstdlib>
#include <string>
#include <unistd.h>

void uiPrepareWebEngine()
{
  static bool done = false;
  if (done)
    return;
  done = true;
  // Not a local scheme: the engine would refuse the navigation from the
  // hosted http page before the view could take the command.
  QWebEngineUrlScheme cmd("cmd");
  cmd.setSyntax(QWebEngineUrlScheme::Syntax::Path);
  QWebEngineUrlScheme::registerScheme(cmd);
  QWebEngineUrlScheme media("mirelta-media");
  media.setSyntax(QWebEngineUrlScheme::Syntax::Path);
  media.setFlags(QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(media);
  // The browser engine's sandbox refuses to run as root.
  if (geteuid() == 0) {
    const char* set = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS");
    std::string flags = set ? set : "";
    if (flags.find("--no-sandbox") == std::string::npos) {
      flags += flags.empty() ? "--no-sandbox" : " --no-sandbox";
      setenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.c_str(), 1);
    }
  }
}
