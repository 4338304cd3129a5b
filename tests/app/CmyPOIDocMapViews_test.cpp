// The document's table of raster map windows over a recording window side:
// one window per map record, the world map's loaded at once and the others
// on first show, reuse on a second update, and closing all but the last.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CProjectMgr.h"
#include "CmyPOIDoc.h"
#include "appServices.h"
#include "appTestUtil.h"
#include "appUi.h"
#include "hookStandIns.h"
#include "mapViewStandIn.h"
#include "prjCmdObj.h"
#include "qelProj.h"
#include "qelRecords.h"
#include "testEnv.h"

namespace {

struct FakeView {
  std::string caption;
  bool image = false;
};

class DocMapViews : public ::testing::Test {
protected:
  void SetUp() override
  {
    SetAppUi(&ui);
    InitPrjMgr(W(dir.file("ws")).GetBuffer(), W(dir.file("app")).GetBuffer());
    InstallPrjServices();
    AttachPrjServices();
    CProjectMgr::g_PrjMgr().SetDocument(&doc);
    // Until Hook(), a window side that makes no window.
    hooktest::FillStandIns(doc.Views());
    hooktest::FillStandIns(doc.Hooks());
    hooktest::FillMapViews(doc);
    hooktest::FillStandIns(appServices());
  }
  // The recording window side, once the project is set up.
  class Recorder_C : public MapWindows_I {
  public:
    explicit Recorder_C(DocMapViews& t) : t_(t) {}
    void* Create(qelMap_C*, const kyWChar* caption) override
    {
      t_.views.push_back(std::make_unique<FakeView>());
      t_.views.back()->caption = apptest::U8(caption);
      t_.Log("create " + t_.views.back()->caption);
      return t_.views.back().get();
    }
    void Place(void* view, void* previous) override
    {
      t_.Log("place " + Name(view) + " over " + (previous ? Name(previous) : "-"));
    }
    void SetUp(void* view, qelMap_C*) override { t_.Log("setUp " + Name(view)); }
    bool Load(void* view, qelMap_C* map, const kyWChar*) override
    {
      t_.Log("load " + Name(view) + (map->IsGlobal() ? " world" : " file"));
      static_cast<FakeView*>(view)->image = true;
      return true;
    }
    bool HasImage(void* view) override { return static_cast<FakeView*>(view)->image; }
    void Show(void* view) override { t_.Log("show " + Name(view)); }
    void FitToWindow(void* view) override { t_.Log("fit " + Name(view)); }
    void Update(void* view) override { t_.Log("update " + Name(view)); }
    void Close(void* view, bool keep) override
    {
      t_.Log("close " + Name(view) + (keep ? " keep" : ""));
      static_cast<FakeView*>(view)->image = false;
    }

  private:
    DocMapViews& t_;
  };
  void Hook() { doc.MapViews().windows = &recorder; }
  void TearDown() override
  {
    CProjectMgr::g_PrjMgr().CloseActiveProject();
    CProjectMgr::g_PrjMgr().SetDocument(nullptr);
    SetAppUi(nullptr);
  }
  static kyWStr_C W(const std::string& s) { return kyWStr_C(apptest::U16(s).c_str()); }
  static std::string Name(void* view) { return static_cast<FakeView*>(view)->caption; }
  void Log(const std::string& s) { log.push_back(s); }

  testenv::TempDir dir;
  ScriptedUi_C ui;
  CmyPOIDoc doc;
  std::vector<std::unique_ptr<FakeView>> views;
  std::vector<std::string> log;
  Recorder_C recorder{*this};
};

}  // namespace

TEST_F(DocMapViews, OneWindowPerMapRecord)
{
  ASSERT_EQ(g_PrjCmdObj()->NewProject(u"Maps").status, CmdDone);
  qelProj_C* proj = CProjectMgr::g_PrjMgr().GetActiveProj();
  ASSERT_NE(proj, nullptr);
  qelMap_C* world = proj->FindWorldMap();
  ASSERT_NE(world, nullptr);
  qelMap_C* north = proj->CreateMap(u"North", u"north.png", world, nullptr);
  qelMap_C* south = proj->CreateMap(u"South", u"south.png", world, nullptr);
  ASSERT_TRUE(north && south);
  Hook();

  doc.UpdateContents(false);
  // The world map is loaded, fitted and shown at once; the others only get
  // their window and their page, the last one opened being the active one,
  // which then loads its picture so the page is not left empty.
  EXPECT_EQ(log, (std::vector<std::string>{
                     "create Global Map", "place Global Map over -", "setUp Global Map", "load Global Map world",
                     "show Global Map", "fit Global Map", "update Global Map", "create North",
                     "place North over Global Map", "setUp North", "create South", "place South over North",
                     "setUp South", "load South file", "show South", "fit South", "update South"}));
  EXPECT_EQ(doc.GetMapViewCount(), 3);
  EXPECT_EQ(doc.GetMapView(), doc.FindMapView(south));
  EXPECT_NE(doc.FindMapView(north), doc.FindMapView(south));

  // A window shown takes the page; without a picture it loads the map's
  // image file first.
  log.clear();
  doc.ShowMapView(doc.FindMapView(north));
  doc.ShowMapView(doc.FindMapView(north));
  EXPECT_EQ(log, (std::vector<std::string>{"place North over South", "load North file", "show North", "show North"}));
  EXPECT_EQ(doc.GetMapView(), doc.FindMapView(north));

  // Another update reuses the windows it has.
  doc.UpdateContents(false);
  EXPECT_EQ(views.size(), 3u);
  EXPECT_EQ(doc.GetMapViewCount(), 3);

  // Closing keeps the active window, reset, and forgets the records.
  void* kept = doc.GetMapView();
  log.clear();
  doc.CloseMapViews();
  EXPECT_EQ(log, (std::vector<std::string>{"close Global Map", "close North", "close South keep"}));
  EXPECT_EQ(doc.GetMapViewCount(), 0);
  EXPECT_EQ(doc.FindMapView(south), nullptr);
  EXPECT_EQ(doc.GetMapView(), kept);
  log.clear();
  EXPECT_NE(doc.OpenMapView(north, false), nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"create North", "place North over South", "setUp North"}));
}

TEST_F(DocMapViews, NoWindowSideOrNoMap)
{
  ASSERT_EQ(g_PrjCmdObj()->NewProject(u"Bare").status, CmdDone);
  Hook();
  EXPECT_EQ(doc.OpenMapView(nullptr, true), nullptr);
  EXPECT_TRUE(log.empty());
  doc.MapViews() = CmyPOIDoc::MapViews_S();
  hooktest::FillMapViews(doc);
  qelMap_C* world = CProjectMgr::g_PrjMgr().GetActiveProj()->FindWorldMap();
  EXPECT_EQ(doc.OpenMapView(world, true), nullptr);
  doc.UpdateContents(false);
  doc.UpdateMapView();
  doc.CloseMapViews();
  EXPECT_EQ(doc.GetMapView(), nullptr);
}
