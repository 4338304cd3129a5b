// Runs the program's start-up with a project archive named on the command
// line, shows the "Track Editor" page and saves the main window as PNG. The
// end-to-end test runs it offscreen; screenshot.sh runs it on a virtual
// screen for the picture in docs/.
//   rastermap_screenshot <archive> <picture.png> [zoom [lon,lat|- [pan]]]
// zoom +N or -N presses the Track Editor's Zoom In or Zoom Out button N times
// before the picture is taken, =N Zoom Out until the coarsest level and then
// Zoom In N times; with a position, the page is double-clicked there first
// (which centres the view on it one level finer). pan +N or -N then clicks
// the page's empty top-left corner and presses the Right or Left key N
// times. Beside the
// picture, <picture.png>.view holds where the page lies in it and the view
// it shows: "x y width height centreLon centreLat zoom". With
// MIRELTA_RMAP_PLAY naming a command file, the program plays it once the
// page has been laid out and painted (as a user's commands come), before the
// presses.
#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "CMainFrame.h"
#include "CQuorvelApp.h"
#include "MapCoordSys.h"
#include "kyCmdRegistry.h"
#include "kyUnicode.h"
#include "shellInstall.h"

int main(int argc, char** argv)
{
  double clickLon = 0, clickLat = 0;
  const bool click = argc >= 5 && std::sscanf(argv[4], "%lf,%lf", &clickLon, &clickLat) == 2;
  if (argc < 3 || argc > 6 || (argc >= 5 && !click && std::string(argv[4]) != "-")) {
    std::fprintf(stderr, "usage: %s <archive> <picture.png> [+N|-N|=N [lon,lat|- [+N|-N]]]\n", argv[0]);
    return 2;
  }
  const QString picture = QString::fromLocal8Bit(argv[2]);
  const bool toLevel = argc >= 4 && argv[3][0] == '=';
  const int zoomSteps = argc >= 4 ? std::atoi(argv[3] + (toLevel ? 1 : 0)) : 0;
  const int panSteps = argc >= 6 ? std::atoi(argv[5]) : 0;
  InstallShell();
  CQuorvelApp::PrepareProcess();
  QApplication qtApp(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  CQuorvelApp& app = theApp();
  // The archive as the command line's file, as from a file manager.
  app.SetArgs(2, argv);
  bool described = false;
  bool saved = false;
  QTimer::singleShot(0, [&] {
    if (!app.InitInstance()) {
      QCoreApplication::exit(1);
      return;
    }
    CMainFrame* frame = app.GetMainWnd();
    frame->resize(1280, 800);
    QWidget* page = frame->GetActiveView();
    if (QTabWidget* tabs = frame->GetLeftTabs())
      tabs->setCurrentWidget(page);
    // The picture is taken once the presses are done, however long they took.
    const auto grab = [&, frame, page] {
      if (page) {
        const MapCoordSys_C& cs = g_MapCoordSys();
        const QPoint at = page->mapTo(frame, QPoint(0, 0));
        QFile view(picture + QStringLiteral(".view"));
        described = view.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                    view.write(QStringLiteral("%1 %2 %3 %4 %5 %6 %7\n")
                                   .arg(at.x())
                                   .arg(at.y())
                                   .arg(page->width())
                                   .arg(page->height())
                                   .arg(cs.centreLon, 0, 'g', 17)
                                   .arg(cs.centreLat, 0, 'g', 17)
                                   .arg(cs.zoom)
                                   .toUtf8()) > 0;
      }
      QPixmap shot = frame->screen() ? frame->screen()->grabWindow(frame->winId()) : QPixmap();
      if (shot.isNull() || QGuiApplication::platformName() == QLatin1String("offscreen"))
        shot = frame->grab();
      saved = shot.save(picture, "PNG");
      app.RequestExit();
    };
    // The layout settles and the pages paint first; the zoom buttons are
    // pressed as a user would, one by one.
    QTimer::singleShot(1000, [page, zoomSteps, toLevel, panSteps, click, clickLon, clickLat, grab] {
      if (const char* play = std::getenv("MIRELTA_RMAP_PLAY")) {
        SetPlayMode(true);
        g_CmdRegistry()->PlayScript(kyWStr_C(kyUtf8ToWcs(play).c_str()).GetBuffer());
        QCoreApplication::processEvents();
      }
      if (page && click) {
        int x = 0, y = 0;
        g_MapCoordSys().GeoToPixel(clickLon, clickLat, x, y);
        const QPointF at(x, y);
        // As the system delivers a double click: press, release, double
        // click, release.
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                        QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
          const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
          QMouseEvent event(type, at, page->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
          QCoreApplication::sendEvent(page, &event);
        }
        QCoreApplication::processEvents();
      }
      const auto press = [page](int id, int times) {
        QAbstractButton* button = page ? page->findChild<QAbstractButton*>(QStringLiteral("ctl_%1").arg(id)) : nullptr;
        for (int i = 0; button && i < times; ++i) {
          button->click();
          QCoreApplication::processEvents();
        }
      };
      if (toLevel)
        press(133, MapCoordSys_C::kLevels);
      press(zoomSteps > 0 || toLevel ? 144 : 133, std::abs(zoomSteps));
      if (page && panSteps != 0) {
        // A click on the page, as the user gives it the keys, then the arrows.
        const QPointF at(2, 2);
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
          const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
          QMouseEvent event(type, at, page->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
          QCoreApplication::sendEvent(page, &event);
        }
        for (int i = 0; i < std::abs(panSteps); ++i) {
          QKeyEvent key(QEvent::KeyPress, panSteps > 0 ? Qt::Key_Right : Qt::Key_Left, Qt::NoModifier);
          QCoreApplication::sendEvent(page, &key);
          QCoreApplication::processEvents();
        }
      }
      QTimer::singleShot(0, grab);
    });
  });
  QApplication::exec();
  const int code = app.ExitInstance();
  if (!saved || !described) {
    std::fprintf(stderr, "no picture was saved\n");
    return 1;
  }
  return code;
}
