// The document's raster map windows in a main frame made by the raster map
// installer, over a real project with the world map and an image map: one
// window per map, the one shown on the "Track Editor" page as the frame's
// active view, the frame's commands reaching that one only, and closing and
// reopening the project without piling up windows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTabWidget>
#include <QTimer>
#include <filesystem>
#include <memory>

#include "CActionRegistry.h"
#include "CIconMgrDlg.h"
#include "CMainAreaMapWnd.h"
#include "CMainFrame.h"
#include "CPlacemarkPropDlg.h"
#include "CProjectMgr.h"
#include "CmyPOIDoc.h"
#include "appUi.h"
#include "hookStandIns.h"
#include "kyUnicode.h"
#include "prjCmdObj.h"
#include "qelProj.h"
#include "qelRecords.h"
#include "resStrings.h"
#include "rmapTestUtil.h"
#include "rmapUiInstall.h"
#include "testEnv.h"
#include "uiTestApp.h"

namespace {

constexpr int kImageWidth = 64;
constexpr int kImageHeight = 48;

class MapWindows : public ::testing::Test {
protected:
  void SetUp() override
  {
    SetAppUi(&ui);
    std::filesystem::create_directories(dir.file("ws"));
    std::filesystem::create_directories(dir.file("app"));
    InitPrjMgr(W(dir.file("ws")).GetBuffer(), W(dir.file("app")).GetBuffer());
    InstallPrjServices();
    AttachPrjServices();
    CProjectMgr::g_PrjMgr().SetDocument(&doc);
    // The frame's installer gives the document its window side; the web map
    // and the document's other windows are not here.
    InstallRasterMapUi();
    hooktest::FillStandIns(rmapHooks());
    hooktest::FillStandIns(doc.Views());
    hooktest::FillStandIns(doc.Hooks());
    frame = std::make_unique<CMainFrame>(false);
    ASSERT_TRUE(frame->OnCreate());
    frame->Reset();
    frame->resize(1000, 700);
    frame->show();
    frame->GetLeftTabs()->setCurrentIndex(1);
  }
  void TearDown() override
  {
    frame.reset();
    CProjectMgr::g_PrjMgr().CloseActiveProject();
    CProjectMgr::g_PrjMgr().SetDocument(nullptr);
    doc.MapViews() = CmyPOIDoc::MapViews_S();
    SetAppUi(nullptr);
  }
  static kyWStr_C W(const std::string& s) { return kyWStr_C(kyUtf8ToWcs(s.c_str()).c_str()); }

  // The project "Maps" with the world map and "valley", a small picture
  // with its calibration beside it, written to an archive and opened from it.
  void MakeProject()
  {
    ASSERT_EQ(g_PrjCmdObj()->NewProject(u"Draft").status, CmdDone);
    const std::string picture = dir.file("valley.png");
    ASSERT_TRUE(rmaptest::WritePng(picture, kImageWidth, kImageHeight));
    ASSERT_TRUE(testenv::WriteText(dir.file("valley.gmi"),
                                   rmaptest::GmiText("valley.png", kImageWidth, kImageHeight,
                                                     {{0, 0, 8.48, 47.26}, {64, 0, 8.52, 47.26}, {0, 48, 8.48, 47.24}})));
    int error = -1;
    ASSERT_NE(CProjectMgr::g_PrjMgr().InsertRasterMap(W(picture).GetBuffer(), &error), nullptr);
    ASSERT_EQ(error, 0);
    archive = dir.file("Maps.obm");
    ASSERT_EQ(g_PrjCmdObj()->ExportProject(u"Draft", W(archive).GetBuffer()).status, CmdDone);
    Reopen();
  }
  void Reopen()
  {
    doc.SetModifiedFlag(false);
    ASSERT_EQ(g_PrjCmdObj()->OpenProject(W(archive).GetBuffer()).status, CmdDone);
    qelProj_C* proj = CProjectMgr::g_PrjMgr().GetActiveProj();
    ASSERT_NE(proj, nullptr);
    world = proj->FindWorldMap();
    kyPtrList_C maps;
    ASSERT_EQ(proj->QueryMaps(&maps, nullptr, false, false), 1);
    image = static_cast<qelMap_C*>(maps.GetHead());
    ASSERT_TRUE(world && image);
  }
  CMainAreaMapWnd* Of(qelMap_C* map) const { return static_cast<CMainAreaMapWnd*>(doc.FindMapView(map)); }
  QWidget* Page() const { return frame->GetLeftTabs()->widget(1); }

  testenv::TempDir dir;
  ScriptedUi_C ui;
  CmyPOIDoc doc;
  std::unique_ptr<CMainFrame> frame;
  qelMap_C* world = nullptr;
  qelMap_C* image = nullptr;
  std::string archive;
};

}  // namespace

TEST_F(MapWindows, OneWindowPerMapTheShownOneOnThePage)
{
  ASSERT_NO_FATAL_FAILURE(MakeProject());
  ASSERT_EQ(doc.GetMapViewCount(), 2);
  EXPECT_EQ(rmapMapWindowCount(), 2);
  CMainAreaMapWnd* w = Of(world);
  CMainAreaMapWnd* v = Of(image);
  ASSERT_TRUE(w && v);
  ASSERT_NE(w, v);
  EXPECT_EQ(w->windowTitle(), "Global Map");
  EXPECT_EQ(v->windowTitle(), QString::fromUtf16(image->GetName()));
  EXPECT_EQ(w->GetMap(), world);
  EXPECT_EQ(v->GetMap(), image);

  // The world map is loaded at once; the image map, opened last, holds the
  // page and loads its picture from the project.
  EXPECT_TRUE(w->HasMapImage());
  EXPECT_TRUE(v->HasMapImage());
  EXPECT_EQ(v->MapImage().size(), QSize(kImageWidth, kImageHeight));
  QTabWidget* tabs = frame->GetLeftTabs();
  ASSERT_EQ(tabs->count(), 2);
  EXPECT_EQ(tabs->tabText(1), "Track Editor");
  EXPECT_EQ(Page(), v);
  EXPECT_EQ(frame->GetActiveView(), v);
  EXPECT_EQ(GetRasterMapWnd(), v);
  EXPECT_EQ(doc.GetMapView(), v);
  EXPECT_EQ(tabs->indexOf(w), -1);
  EXPECT_FALSE(w->isVisible());

  // Showing the world map's window swaps the page's window; the selected
  // page stays, whichever it is.
  doc.ShowMapView(w);
  EXPECT_EQ(Page(), w);
  EXPECT_EQ(frame->GetActiveView(), w);
  EXPECT_EQ(GetRasterMapWnd(), w);
  EXPECT_EQ(tabs->currentIndex(), 1);
  EXPECT_TRUE(w->isVisible());
  EXPECT_FALSE(v->isVisible());
  tabs->setCurrentIndex(0);
  doc.ShowMapView(v);
  EXPECT_EQ(Page(), v);
  EXPECT_EQ(tabs->currentIndex(), 0);
  EXPECT_EQ(tabs->count(), 2);
  EXPECT_TRUE(v->HasMapImage());
}

TEST_F(MapWindows, FrameCommandsReachTheShownWindowOnly)
{
  ASSERT_NO_FATAL_FAILURE(MakeProject());
  CMainAreaMapWnd* w = Of(world);
  CMainAreaMapWnd* v = Of(image);
  ASSERT_TRUE(w && v);
  CActionRegistry* actions = frame->GetActions();

  // Area zoom (32841) needs a picture: a window reset has none.
  v->ResetView();
  EXPECT_FALSE(v->GetCmdState(32841).enabled);
  doc.ShowMapView(w);
  EXPECT_TRUE(actions->Route(32841));
  EXPECT_TRUE(w->IsAreaZoom());
  EXPECT_FALSE(v->IsAreaZoom());

  doc.ShowMapView(v);
  EXPECT_TRUE(actions->Route(32841));
  EXPECT_TRUE(v->IsAreaZoom());
  EXPECT_TRUE(w->IsAreaZoom());
  EXPECT_TRUE(actions->Route(32841));
  EXPECT_FALSE(v->IsAreaZoom());
  EXPECT_TRUE(w->IsAreaZoom());
}

TEST_F(MapWindows, PrintAndPreviewNeedAProjectWithItsMapShown)
{
  CActionRegistry* actions = frame->GetActions();
  // Counts the dialogs a command opens, closing each.
  int dialogs = 0;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&dialogs] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      ++dialogs;
      modal->close();
    }
  });
  watch.start(20);
  auto enabled = [actions] {
    std::string s;
    for (unsigned id : {57607u, 57608u, 57609u})
      s += actions->Query(id).m_enabled ? '1' : '0';
    return s;
  };

  EXPECT_EQ(enabled(), "000");
  EXPECT_TRUE(actions->Route(57609));  // Ctrl+P's neighbour, reached anyway
  EXPECT_EQ(dialogs, 0);

  ASSERT_NO_FATAL_FAILURE(MakeProject());
  CMainAreaMapWnd* v = Of(image);
  ASSERT_NE(v, nullptr);
  doc.ShowMapView(v);
  EXPECT_EQ(enabled(), "111");
  EXPECT_TRUE(actions->Route(57609));
  EXPECT_EQ(dialogs, 1);

  // A window without its map, and no project at all.
  v->ResetView();
  EXPECT_EQ(enabled(), "000");
  doc.ShowMapView(Of(world));
  EXPECT_EQ(enabled(), "111");
  CProjectMgr::g_PrjMgr().CloseActiveProject();
  EXPECT_EQ(enabled(), "000");
  EXPECT_TRUE(actions->Route(57609));
  EXPECT_EQ(dialogs, 1);
}

TEST_F(MapWindows, ClosingKeepsThePageWindowAndReopeningReusesIt)
{
  ASSERT_NO_FATAL_FAILURE(MakeProject());
  QPointer<CMainAreaMapWnd> w = Of(world);
  QPointer<CMainAreaMapWnd> v = Of(image);
  ASSERT_TRUE(w && v);

  // A new project closes the windows: the page's one stays, reset; the
  // other goes.
  doc.SetModifiedFlag(false);
  ASSERT_EQ(g_PrjCmdObj()->NewProject(u"Other").status, CmdDone);
  EXPECT_TRUE(w.isNull());
  ASSERT_FALSE(v.isNull());
  EXPECT_EQ(rmapMapWindowCount(), 1);
  // The new project's world map took the kept window.
  EXPECT_EQ(Page(), v.data());
  EXPECT_EQ(doc.GetMapViewCount(), 1);
  EXPECT_EQ(v->GetMap(), CProjectMgr::g_PrjMgr().GetActiveProj()->FindWorldMap());
  EXPECT_TRUE(v->HasMapImage());
  EXPECT_TRUE(v->Selection().IsEmpty());

  // Opening "Maps" again, twice: two windows, never more.
  for (int round = 0; round < 2; ++round) {
    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_EQ(rmapMapWindowCount(), 2) << round;
    EXPECT_EQ(doc.GetMapViewCount(), 2) << round;
    EXPECT_EQ(frame->GetLeftTabs()->count(), 2) << round;
    EXPECT_EQ(Page(), Of(image)) << round;
    EXPECT_EQ(Of(world)->GetMap(), world) << round;
  }

  // Closing the project without the document resets every window.
  const QPointer<CMainAreaMapWnd> windows[] = {Of(world), Of(image)};
  CProjectMgr::g_PrjMgr().CloseActiveProject();
  for (const QPointer<CMainAreaMapWnd>& wnd : windows) {
    ASSERT_FALSE(wnd.isNull());
    EXPECT_EQ(wnd->GetMap(), nullptr);
    EXPECT_FALSE(wnd->HasMapImage());
  }
}

TEST_F(MapWindows, InsertMapOpensEachPictureAndStopsAtTheFirstFailure)
{
  ASSERT_NO_FATAL_FAILURE(MakeProject());
  const std::string first = dir.file("ridge.png");
  const std::string second = dir.file("lake.png");
  ASSERT_TRUE(rmaptest::WritePng(first, 40, 30));
  ASSERT_TRUE(rmaptest::WritePng(second, 20, 10));
  const std::string broken = dir.file("broken.jpg");
  ASSERT_TRUE(testenv::WriteText(broken, "not a picture"));
  doc.SetModifiedFlag(false);
  ui.ClearShown();

  // Cancelled: nothing happens.
  ui.QueueCancel();
  doc.OnInsertMap();
  EXPECT_EQ(doc.GetMapViewCount(), 2);
  EXPECT_FALSE(doc.IsModified());

  // The first picture becomes a map shown in its own window with its
  // picture; the unreadable one shows the error and the last is left out.
  ui.QueuePaths({W(first), W(broken), W(second)});
  doc.OnInsertMap();
  kyPtrList_C maps;
  ASSERT_EQ(CProjectMgr::g_PrjMgr().GetActiveProj()->QueryMaps(&maps, nullptr, false, false), 2);
  EXPECT_EQ(doc.GetMapViewCount(), 3);
  EXPECT_EQ(rmapMapWindowCount(), 3);
  auto* shown = static_cast<CMainAreaMapWnd*>(doc.GetMapView());
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(Page(), shown);
  ASSERT_NE(shown->GetMap(), image);
  EXPECT_TRUE(shown->HasMapImage());
  EXPECT_EQ(shown->MapImage().size(), QSize(40, 30));
  EXPECT_TRUE(doc.IsModified());
  const auto& prompts = ui.GetShown();
  ASSERT_GE(prompts.size(), 3u);
  EXPECT_EQ(prompts.back().kind, ScriptedUi_C::PromptMessage);
  EXPECT_NE(QString::fromUtf16(prompts.back().text.GetBuffer()).indexOf("broken.jpg"), -1)
      << QString::fromUtf16(prompts.back().text.GetBuffer()).toStdString();
}

// Insert Map, the icon pool's import and a placemark's photos choose
// pictures under filters whose type names speak the interface language;
// the formats' own names stay.
TEST_F(MapWindows, PictureChoosersNameTheirTypesInTheInterfaceLanguage)
{
  ASSERT_NO_FATAL_FAILURE(MakeProject());
  qelPOI_C* poi = CProjectMgr::g_PrjMgr().GetActiveProj()->CreatePOI(
      u"P", CProjectMgr::g_PrjMgr().GetPlaceMarkType(), kyIntPoint_S(0, 0), kyGeoPoint_S(8.5, 47.25, 0), nullptr, 0);
  ASSERT_NE(poi, nullptr);
  const std::string images =
      "|*.BMP;*.DIB;*.RLE;*.JPG;*.JPEG;*.JPE;*.JFIF;*.GIF;*.TIF;*.TIFF;*.PNG|BMP (*.BMP;*.DIB;*.RLE)|*.BMP;*.DIB;*.RLE|"
      "JPEG (*.JPG;*.JPEG;*.JPE;*.JFIF)|*.JPG;*.JPEG;*.JPE;*.JFIF|GIF (*.GIF)|*.GIF|TIFF (*.TIF;*.TIFF)|*.TIF;*.TIFF|"
      "PNG (*.PNG)|*.PNG|";
  const std::string icons =
      "|*.BMP;*.DIB;*.RLE;*.JPG;*.JPEG;*.JPE;*.JFIF;*.GIF;*.TIF;*.TIFF;*.PNG;*.ICO|BMP (*.BMP;*.DIB;*.RLE)|*.BMP;*.DIB;"
      "*.RLE|JPEG (*.JPG;*.JPEG;*.JPE;*.JFIF)|*.JPG;*.JPEG;*.JPE;*.JFIF|GIF (*.GIF)|*.GIF|TIFF (*.TIF;*.TIFF)|*.TIF;"
      "*.TIFF|PNG (*.PNG)|*.PNG|ICO (*.ICO)|*.ICO||";
  struct Case {
    kyLangId lang;
    const char* image;
    const char* icon;
    const char* photo;
    const char* all;
  } cases[] = {{kLangEnglishUS, "Image File (BMP;JPEG;GIF;TIFF;PNG)", "Icon File (BMP;JPEG;GIF;TIFF;PNG;ICO)",
                "Photo File (all photo type)", "All files"},
               {0x0407, "Bilddateien (BMP;JPEG;GIF;TIFF;PNG)", "Symboldateien (BMP;JPEG;GIF;TIFF;PNG;ICO)",
                "Fotodateien (alle Fototypen)", "Alle Dateien"},
               {0x0411, "画像ファイル (BMP;JPEG;GIF;TIFF;PNG)", "アイコン ファイル (BMP;JPEG;GIF;TIFF;PNG;ICO)",
                "写真ファイル (すべての種類)", "すべてのファイル"},
               {0x0419, "Файлы изображений (BMP;JPEG;GIF;TIFF;PNG)", "Файлы значков (BMP;JPEG;GIF;TIFF;PNG;ICO)",
                "Файлы фотографий (все типы)", "Все файлы"}};
  for (const Case& c : cases) {
    SetResLanguage(c.lang);
    ui.ClearShown();
    ui.QueueCancel();
    doc.OnInsertMap();
    CIconMgrDlg icon;
    ui.QueueCancel();
    EXPECT_FALSE(icon.i_ImportIcons()) << c.lang;
    CPlacemarkPropDlg placemark(poi);
    ui.QueueCancel();
    placemark.OnAttachPhotos();
    std::vector<std::string> filters;
    for (const auto& shown : ui.GetShown())
      filters.push_back(kyWcsToUtf8(shown.caption.GetBuffer()));
    EXPECT_EQ(filters, (std::vector<std::string>{c.image + images + "|", c.icon + icons,
                                                 c.photo + images + c.all + "|*.*||"}))
        << c.lang;
  }
  SetResLanguage(kLangEnglishUS);
}
