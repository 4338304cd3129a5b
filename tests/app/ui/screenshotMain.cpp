// Takes the picture of the main window for the documentation: the program's
// own start-up (the first project "New Project" in the workspace), then the
// window as the screen shows it, saved as PNG. screenshot.sh runs it under a
// virtual screen with every folder it writes in a scratch folder.
#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <cstdio>

#include "CMainFrame.h"
#include "CQuorvelApp.h"
#include "shellInstall.h"

int main(int argc, char** argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <picture.png>\n", argv[0]);
    return 2;
  }
  const QString picture = QString::fromLocal8Bit(argv[1]);
  InstallShell();
  CQuorvelApp::PrepareProcess();
  QApplication qtApp(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  CQuorvelApp& app = theApp();
  // Started without arguments, as from the desktop.
  app.SetArgs(1, argv);
  bool saved = false;
  QTimer::singleShot(0, [&] {
    if (!app.InitInstance()) {
      QCoreApplication::exit(1);
      return;
    }
    // The layout settles and the pages paint first.
    QTimer::singleShot(2000, [&] {
      CMainFrame* frame = app.GetMainWnd();
      QPixmap shot = frame->screen()->grabWindow(frame->winId());
      if (shot.isNull())
        shot = frame->grab();
      saved = shot.save(picture, "PNG");
      app.RequestExit();
    });
  });
  QApplication::exec();
  const int code = app.ExitInstance();
  if (!saved) {
    std::fprintf(stderr, "no picture was saved\n");
    return 1;
  }
  return code;
}
