// Runs the program with a project archive and a play file that adds photos,
// zooms the Track Editor in as far as it goes (so that no photo's placemark
// but the centre's is in view), then picks photos as a user does: a click in
// Photo View's strip, its next and previous buttons, a row of the Photo List.
// Then, each time with the map moved far off and its selection cleared, it
// changes the photos as a user does: rotates the current photo with Photo
// View's button, adds the further photo named, removes the current photo.
// After each pick or change it writes one line to the report:
//   "<where> <has placemark> <map selects it> <placemark in view>"
// with 1 or 0 for each question (about the current photo after a change).
// With a picture named, the main window is saved there at the end, for a
// person to look at.
//   rastermap_photo_follow <archive> <play file> <report> <further photo> [picture.png]
#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QPixmap>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

#include <cstdio>
#include <string>
#include <tuple>

#include "CMainAreaMapWnd.h"
#include "CMainFrame.h"
#include "CPhoto.h"
#include "CPhotoManager.h"
#include "CPhotoPanes.h"
#include "CQuorvelApp.h"
#include "MapCoordSys.h"
#include "kyUnicode.h"
#include "photoCmdObj.h"
#include "photoGridBase.h"
#include "photoUiResource.h"
#include "qelRecords.h"
#include "shellInstall.h"
#include "uiUtil.h"

namespace {

// Brings the right-hand page holding a pane to the front.
void ShowPane(QTabWidget* tabs, QWidget* pane)
{
  for (int i = 0; tabs && pane && i < tabs->count(); ++i)
    if (tabs->widget(i) == pane || tabs->widget(i)->isAncestorOf(pane))
      tabs->setCurrentIndex(i);
  QCoreApplication::processEvents();
}

// A press and release of the left button, as the system delivers a click.
void Click(QWidget* w, QPoint at)
{
  for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent event(type, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &event);
  }
  QCoreApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc != 5 && argc != 6) {
    std::fprintf(stderr, "usage: %s <archive> <play file> <report> <further photo> [picture.png]\n", argv[0]);
    return 2;
  }
  InstallShell();
  CQuorvelApp::PrepareProcess();
  QApplication qtApp(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  CQuorvelApp& app = theApp();
  std::string play = std::string("-play:") + argv[2];
  char* appArgs[] = {argv[0], argv[1], play.data()};
  app.SetArgs(3, appArgs);
  QString report;
  bool done = false;
  QTimer::singleShot(0, [&] {
    if (!app.InitInstance()) {
      QCoreApplication::exit(1);
      return;
    }
    CMainFrame* frame = app.GetMainWnd();
    frame->resize(1280, 800);
    auto* map = dynamic_cast<CMainAreaMapWnd*>(frame->GetActiveView());
    QTabWidget* right = frame->GetRightTabs();
    QWidget* viewPane = frame->findChild<QWidget*>(uiDlgName(IDD_PHOTO_MGR));
    QWidget* listPane = frame->findChild<QWidget*>(uiDlgName(IDD_PHOTO_LIST_DLG));
    if (!map || !viewPane || !listPane) {
      std::fprintf(stderr, "the Track Editor or a photo pane is missing\n");
      app.RequestExit();
      return;
    }
    if (QTabWidget* left = frame->GetLeftTabs())
      left->setCurrentWidget(map);
    QCoreApplication::processEvents();
    CPhotoManager& photos = CPhotoManager::g_PhotoMgr();
    for (int i = 0; i < 25; ++i)
      if (auto* zoomIn = map->findChild<QAbstractButton*>(QStringLiteral("ctl_144")))
        zoomIn->click();
    QCoreApplication::processEvents();
    const auto note = [&](const char* where, CPhoto* picked) {
      qelPOI_C* placemark = picked ? picked->GetPlacemark() : nullptr;
      const bool selected = placemark && map->GetFirstSelected() == placemark;
      const bool shown = placemark && map->ClientRect().contains(map->GeoToPixel(placemark->GetCoord()));
      report += QStringLiteral("%1 %2 %3 %4\n").arg(where).arg(placemark ? 1 : 0).arg(selected ? 1 : 0).arg(shown ? 1 : 0);
    };

    // The strip: the photo a cell right of the current one.
    ShowPane(right, viewPane);
    photos.GetFirstPhoto();
    CPhoto* current = photos.GetCurPhoto();
    auto* strip = viewPane->findChild<CPhotoListWnd*>(uiCtlName(IDC_PHOTO_STRIP));
    if (strip && current) {
      Click(strip, QPoint(strip->width() / 2 + strip->CellWidth(), strip->height() / 2));
      note("strip", current->m_pNext);
    }
    // The buttons under the photo.
    for (const auto& [id, where, next] : {std::tuple{IDC_PHOTO_NEXT, "next", true},
                                          std::tuple{IDC_PHOTO_PREV, "previous", false}}) {
      current = photos.GetCurPhoto();
      auto* button = viewPane->findChild<QAbstractButton*>(uiCtlName(id));
      if (button && current) {
        CPhoto* to = next ? current->m_pNext : current->m_pPrev;
        button->click();
        QCoreApplication::processEvents();
        note(where, to);
      }
    }
    // A row of the Photo List other than the current photo's.
    ShowPane(right, listPane);
    auto* grid = listPane->findChild<QTableView*>(uiCtlName(IDC_PHOTOLIST_GRID));
    for (int r = 0; grid && grid->model() && r < grid->model()->rowCount(); ++r) {
      const QModelIndex index = grid->model()->index(r, 0);
      auto* photo = reinterpret_cast<CPhoto*>(index.data(kPhotoGridRowData).value<quintptr>());
      if (photo && photo != photos.GetCurPhoto()) {
        grid->scrollTo(index);
        Click(grid->viewport(), grid->visualRect(index).center());
        note("list", photo);
        break;
      }
    }
    // The changes, each after the map was moved away and cleared.
    const auto away = [&] {
      map->Selection().Clear();
      map->ZoomTo(kyGeoPoint_S(-60, -30, 0), g_MapCoordSys().zoom);
      QCoreApplication::processEvents();
    };
    ShowPane(right, viewPane);
    away();
    if (auto* rotate = viewPane->findChild<QAbstractButton*>(uiCtlName(IDC_PHOTO_ROTATE_RIGHT))) {
      rotate->click();
      QCoreApplication::processEvents();
      note("rotate", photos.GetCurPhoto());
    }
    away();
    g_PhotoCmdObj()->AddPhotoFromFiles({kyWStr_C(kyUtf8ToWcs(argv[4]).c_str())});
    QCoreApplication::processEvents();
    note("add", photos.GetCurPhoto());
    away();
    g_PhotoCmdObj()->RemovePhoto(photos.GetCurPhoto());
    QCoreApplication::processEvents();
    note("remove", photos.GetCurPhoto());
    if (argc == 6)
      frame->grab().save(QString::fromLocal8Bit(argv[5]), "PNG");
    done = true;
    app.RequestExit();
  });
  QApplication::exec();
  const int code = app.ExitInstance();
  QFile out(QString::fromLocal8Bit(argv[3]));
  if (!done || !out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(report.toUtf8()) < 0) {
    std::fprintf(stderr, "no report was written\n");
    return 1;
  }
  return code;
}
