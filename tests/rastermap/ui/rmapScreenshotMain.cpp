// Runs the program's start-up with a project archive named on the command
// line, shows the "Track Editor" page and saves the main window as PNG. The
// end-to-end test runs it offscreen; screenshot.sh runs it on a virtual
// screen for the picture in docs/.
//   rastermap_screenshot <archive> <picture.png>
#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>

#include "CMainFrame.h"
#include "CQuorvelApp.h"
#include "shellInstall.h"

int main(int argc, char** argv)
{
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <archive> <picture.png>\n", argv[0]);
    return 2;
  }
  const QString picture = QString::fromLocal8Bit(argv[2]);
  InstallShell();
  CQuorvelApp::PrepareProcess();
  QApplication qtApp(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  CQuorvelApp& app = theApp();
  // The archive as the command line's file, as from a file manager.
  app.SetArgs(2, argv);
  bool saved = false;
  QTimer::singleShot(0, [&] {
    if (!app.InitInstance()) {
      QCoreApplication::exit(1);
      return;
    }
    CMainFrame* frame = app.GetMainWnd();
    frame->resize(1280, 800);
    if (QTabWidget* tabs = frame->GetLeftTabs())
      tabs->setCurrentWidget(frame->GetActiveView());
    // The layout settles and the pages paint first.
    QTimer::singleShot(1500, [&, frame] {
      QPixmap shot = frame->screen() ? frame->screen()->grabWindow(frame->winId()) : QPixmap();
      if (shot.isNull() || QGuiApplication::platformName() == QLatin1String("offscreen"))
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
