// The raster map's links in the installed program: a main frame made after
// the program's installers, with the web map's browser and the raster map
// window on their pages; the web map's new placemark answered through the
// real placemark dialog from a script; the dialog's photo buttons recorded
// as photo commands; the two maps moving each other; the info balloon.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QTabWidget>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <cmath>
#include <memory>

#include "CGoogleMapView.h"
#include "CMainAreaMapWnd.h"
#include "CMainFrame.h"
#include "CPhoto.h"
#include "CPhotoManager.h"
#include "CPlacemarkPropDlg.h"
#include "MapCoordSys.h"
#include "appServices.h"
#include "kyCmdRegistry.h"
#include "kyPtrList.h"
#include "mapTrackCmds.h"
#include "mapView.h"
#include "photoFixtures.h"
#include "photoUiInstall.h"
#include "qelProj.h"
#include "qelRecords.h"
#include "resource.h"
#include "rmapLinks.h"
#include "rmapUiInstall.h"
#include "uiAppUi.h"
#include "uiTestApp.h"
#include "webmapTestUtil.h"

using webtest::A;
using webtest::W;

namespace {

// The track editing commands are not part of these runs: the placemark
// dialog's properties go nowhere.
class NoTrackCmds_C : public MapTrackCmds_I {
public:
  bool MoveObject(qelObj_C*, const kyGeoPoint_S&) override { return false; }
  bool RemoveObject(qelObjList_C&) override { return false; }
  bool SplitTrack(qelWayPoint_C*) override { return false; }
  bool ObjectProperty(qelPOI_C*, const ObjectProperty_S&) override { return false; }
};

std::string Utf16File(const std::string& path)
{
  const std::vector<unsigned char> bytes = testenv::ReadBytes(path);
  std::u16string text;
  for (size_t i = 2; i + 1 < bytes.size(); i += 2)
    text += char16_t(bytes[i] | (bytes[i + 1] << 8));
  return A(text.c_str());
}

int CountPOIs(qelProj_C* proj)
{
  kyPtrList_C pois;
  return proj->QueryPOIs(&pois, nullptr, kyGeoQuad_C());
}

// The program's frame as the installers make it, over an open project, with
// a script answering its dialogs and the command record open.
struct Program {
  explicit Program(const std::string& answers)
  {
    InstallPhotoUi();
    InstallRasterMapUi();
    InstallWebMap();
    InstallRasterMapLinks();
    appServices().hasDocument = [] { return true; };
    gmapViewServices().destMgr = &noDestinations;
    rmapSetTrackCmds(&noTrackCmds);
    const std::string answerFile = prj.dir.file("answers.txt");
    testenv::WriteText(answerFile, answers);
    shown = prj.dir.file("shown.txt");
    EXPECT_TRUE(ui.Load(QString::fromStdString(answerFile), QString::fromStdString(shown)));
    SetAppUi(&ui);
    record = prj.dir.file("record.cmd");
    g_CmdRegistry()->OpenRecordFiles(W(record).c_str(), nullptr);
    frame = std::make_unique<CMainFrame>();
    EXPECT_TRUE(frame->OnCreate());
    frame->Reset();
  }
  ~Program()
  {
    frame.reset();
    g_CmdRegistry()->CloseRecordFiles();
    SetAppUi(nullptr);
    appServices().hasDocument = nullptr;
    rmapSetTrackCmds(nullptr);
    CPhotoManager::g_PhotoMgr().Clear();
  }
  bool Page(const char16_t* command)
  {
    bool handled = false;
    return gmapGetView()->OnPageCommand(command, &handled);
  }
  std::string Shown() const
  {
    const std::vector<unsigned char> bytes = testenv::ReadBytes(shown);
    return std::string(bytes.begin(), bytes.end());
  }
  std::string Record() const { return Utf16File(record); }

  webtest::Project prj;
  webtest::NoDestinations_C noDestinations;
  NoTrackCmds_C noTrackCmds;
  FileScriptedUi_C ui;
  std::string shown, record;
  std::unique_ptr<CMainFrame> frame;
};

}  // namespace

TEST(RasterMapLinks, FrameGetsBothMapsFromTheInstallers)
{
  Program p("");
  QTabWidget* left = p.frame->GetLeftTabs();
  ASSERT_EQ(left->count(), 2);
  ASSERT_NE(gmapGetView(), nullptr);
  EXPECT_EQ(left->widget(0), p.frame->GetWebMapView());
  EXPECT_EQ(left->widget(0), gmapGetView()->GetCtrl());
  EXPECT_EQ(left->widget(0)->objectName(), "googleMapView");
  ASSERT_NE(GetRasterMapWnd(), nullptr);
  EXPECT_EQ(left->widget(1), GetRasterMapWnd());
  EXPECT_EQ(p.frame->GetActiveView(), GetRasterMapWnd());
  EXPECT_EQ(left->tabText(1), "Track Editor");
  // Its info popup is the web map's balloon with the object form.
  int balloons = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    balloons += w->findChild<QWidget*>("dlg_204") != nullptr;
  EXPECT_EQ(balloons, 1);
  // The window answers its commands on the route (32841: area zoom).
  p.prj.Poi("Hut", 47.5, 8.5);
  rmapSetUpForProject(GetRasterMapWnd());
  EXPECT_FALSE(GetRasterMapWnd()->GetCmdState(32841).checked);
  EXPECT_TRUE(p.frame->GetActions()->Route(32841));
  EXPECT_TRUE(GetRasterMapWnd()->GetCmdState(32841).checked);
}

// The page's new placemark: the placemark dialog opens from the script's
// answer; OK keeps the POI and tells the page, Cancel removes it.
TEST(RasterMapLinks, WebMapNewPlacemarkAnsweredThroughThePlacemarkDialog)
{
  struct Case {
    const char* answer;
    int pois;
    const char* end;
  };
  const Case cases[] = {{"dialog 264: ok\n", 1, "end\t264\t1"}, {"dialog 264: cancel\n", 0, "end\t264\t0"}};
  for (const Case& c : cases) {
    Program p(c.answer);
    EXPECT_TRUE(p.Page(u"cmd:UserAddPOI:47.5:8.25:Hut:false:a <b>note</b>"));
    EXPECT_EQ(CountPOIs(p.prj.proj), c.pois) << c.answer;
    const std::string shown = p.Shown();
    EXPECT_NE(shown.find("dialog\t264\tPlace Mark Property"), std::string::npos) << shown;
    EXPECT_NE(shown.find(c.end), std::string::npos) << shown;
  }
  // Unanswered, the dialog is cancelled and the placemark not kept.
  Program p("");
  EXPECT_TRUE(p.Page(u"cmd:UserAddPOI:47.5:8.25"));
  EXPECT_EQ(CountPOIs(p.prj.proj), 0);
}

// The raster map's Properties command opens the dialog; its photo buttons
// run the photo commands, which the record keeps.
TEST(RasterMapLinks, PlacemarkDialogPhotosGoThroughThePhotoCommands)
{
  testenv::TempDir photos;
  const std::string photo = photos.file("a.jpg");
  testenv::WriteBytes(photo, phototest::Jpeg(64, 48, phototest::CameraBlock("2024:03:01 12:00:00")));
  // The button asks for the files while the dialog runs.
  Program p("dialog 264: ctl_1326; cancel\nfiles: " + photo + "\n");
  qelPOI_C* poi = p.prj.Poi("Hut", 47.5, 8.5);
  CMainAreaMapWnd* wnd = GetRasterMapWnd();
  rmapSetUpForProject(wnd);
  ASSERT_TRUE(wnd->SelectObject(poi, false, false, false));
  EXPECT_TRUE(p.frame->GetActions()->Route(ID_OBJECT_PROPERTIES));

  // Attached at once; Cancel does not take it back.
  kyPtrList_C attached;
  ASSERT_EQ(CPhotoManager::g_PhotoMgr().GetPlacemarkPhotos(poi, &attached), 1);
  const std::string record = p.Record();
  const std::string id = std::to_string(poi->GetID());
  EXPECT_NE(record.find("attachPhoto("), std::string::npos) << record;
  EXPECT_NE(record.find(id), std::string::npos) << record;
  EXPECT_NE(record.find("a.jpg"), std::string::npos) << record;

  // Detach from the dialog's list.
  CPlacemarkPropDlg dlg(poi, nullptr);
  ASSERT_EQ(dlg.PhotoList()->count(), 1);
  dlg.PhotoList()->item(0)->setSelected(true);
  dlg.OnDetachPhotos();
  EXPECT_EQ(dlg.PhotoList()->count(), 0);
  kyPtrList_C after;
  EXPECT_EQ(CPhotoManager::g_PhotoMgr().GetPlacemarkPhotos(poi, &after), 0);
  EXPECT_NE(p.Record().find("detachPhoto("), std::string::npos) << p.Record();
}

// The page moves the raster map; the raster map, once painted with a changed
// view, moves the page.
TEST(RasterMapLinks, MapsMoveEachOther)
{
  Program p("");
  p.prj.Poi("Hut", 47.5, 8.5);
  CMainAreaMapWnd* wnd = GetRasterMapWnd();
  rmapSetUpForProject(wnd);
  p.frame->GetLeftTabs()->setCurrentIndex(1);
  p.frame->resize(1000, 700);
  p.frame->show();

  QWebEnginePage* page = p.frame->GetWebMapView()->page();
  bool loaded = false;
  QObject::connect(page, &QWebEnginePage::loadFinished, [&](bool) { loaded = true; });
  page->setHtml("<html><head><title>ready</title><script>"
                "function wndZoomTo(lat, lon, zoom) { document.title = lat + ',' + lon + ',' + zoom; }"
                "</script></head><body></body></html>");
  ASSERT_TRUE(uitest::PumpUntil([&] { return loaded; }));

  EXPECT_TRUE(p.Page(u"cmd:wndZoomTo:30.5:114.25:9"));
  MapCoordSys_C& cs = g_MapCoordSys();
  EXPECT_NEAR(cs.centreLat, 30.5, 1e-9);
  EXPECT_NEAR(cs.centreLon, 114.25, 1e-9);
  EXPECT_EQ(cs.zoom, 9);

  // The raster view's repaint after the move tells the page.
  wnd->repaint();
  EXPECT_TRUE(uitest::PumpUntil([&] {
    const QStringList got = page->title().split(',');
    return got.size() == 3 && std::abs(got[0].toDouble() - 30.5) < 1e-6 &&
           std::abs(got[1].toDouble() - 114.25) < 1e-6 && got[2] == "9";
  })) << page->title().toStdString();

  // The page's centre on the date line is taken as the raster view's own
  // -180, which the view's panning and drawing keep to; the page is told so.
  EXPECT_TRUE(p.Page(u"cmd:wndZoomTo:30.5:180:2"));
  EXPECT_EQ(cs.centreLon, -180);
  wnd->repaint();
  EXPECT_TRUE(uitest::PumpUntil([&] { return page->title().split(',').value(1).toDouble() == -180; }))
      << page->title().toStdString();

  // Without a document the page's command is declined.
  appServices().hasDocument = [] { return false; };
  EXPECT_FALSE(p.Page(u"cmd:wndZoomTo:10:20:5"));
  EXPECT_NEAR(cs.centreLat, 30.5, 1e-9);
}

// The raster view's popup is the web map's balloon; it keeps its object by
// key, so a refresh after the object is gone shows nothing instead of
// reading a freed record.
TEST(RasterMapLinks, InfoPopupIsTheObjectBalloon)
{
  webtest::Project prj;
  qelPOI_C* poi = prj.Poi("Hut", 47.5, 8.5);
  QWidget view;
  std::unique_ptr<MapInfoPopup_I> popup = rmapMakeInfoPopup(&view);
  popup->ClearIcon();
  popup->SetObject(poi);
  const QString page = popup->BuildPage(poi, 1);
  EXPECT_TRUE(page.contains("POI Info"));
  EXPECT_TRUE(page.contains("Hut"));
  popup->SetContentSize(200, 100);
  popup->Show(QRect(300, 300, 16, 16), true);
  EXPECT_TRUE(popup->IsShown());
  popup->Hide();
  EXPECT_FALSE(popup->IsShown());
  poi->Delete();
  popup->RefreshInfo(false);
  EXPECT_FALSE(popup->IsShown());
}
