// The main raster map window offscreen on a real project: selection by
// clicks with Ctrl and Shift and the events they fire, drags that call the
// track commands, deletion, the deleted-record events, the location readout,
// the buttons, the context menu and the commands' states.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <map>
#include <filesystem>

#include "CEventTrigger.h"
#include "colourContrast.h"
#include "CMainAreaMapWnd.h"
#include "CMapEditorBar.h"
#include "CProjectMgr.h"
#include "MapCoordSys.h"
#include "appUi.h"
#include "hookStandIns.h"
#include "kyPtrList.h"
#include "kyUnicode.h"
#include "mapTrackCmds.h"
#include "qelProj.h"
#include "qelRecords.h"
#include "skinScope.h"
#include "testEnv.h"
#include "uiTestApp.h"

namespace {

// The track commands, recorded.
struct RecordingCmds : MapTrackCmds_I {
  std::vector<std::string> calls;
  std::vector<kyGeoPoint_S> positions;
  std::vector<std::vector<qelObj_C*>> removed;
  bool MoveObject(qelObj_C* obj, const kyGeoPoint_S& pos) override
  {
    calls.push_back("move " + std::to_string(obj->GetUserType()));
    positions.push_back(pos);
    return true;
  }
  bool RemoveObject(qelObjList_C& objs) override
  {
    calls.push_back("remove " + std::to_string(objs.GetCount()));
    std::vector<qelObj_C*> v;
    for (kyPtrNode_S* p = objs.GetHeadPosition(); p;)
      v.push_back(static_cast<qelObj_C*>(objs.GetNext(p)));
    removed.push_back(v);
    return true;
  }
  bool SplitTrack(qelWayPoint_C*) override
  {
    calls.push_back("split");
    return true;
  }
  bool ObjectProperty(qelPOI_C*, const ObjectProperty_S&) override { return true; }
};

// Events the window fires.
struct Listener {
  std::vector<int> events;
  int32_t id;
  Listener() { id = CEventTrigger::g_EventTrigger().Subscribe(&Listener::On, this); }
  ~Listener() { CEventTrigger::g_EventTrigger().Unsubscribe(id); }
  static void On(int32_t, int32_t eventId, void*, void* self) { static_cast<Listener*>(self)->events.push_back(eventId); }
};

class MapWindow : public ::testing::Test {
protected:
  testenv::TempDir dir;
  CProjectMgr& mgr = CProjectMgr::g_PrjMgr();
  qelProj_C* proj = nullptr;
  ScriptedUi_C ui;
  RecordingCmds cmds;
  QLabel pane;
  std::unique_ptr<CMainAreaMapWnd> wnd;

  void SetUp() override
  {
    SetAppUi(&ui);
    rmapSetTrackCmds(&cmds);
    rmapHooks().locationPane = [this] { return &pane; };
    hooktest::FillStandIns(rmapHooks());
    std::filesystem::create_directories(dir.file("ws"));
    std::filesystem::create_directories(dir.file("app/icon"));
    mgr.SetWorkspaceFolder(kyUtf8ToWcs(dir.file("ws").c_str()).c_str());
    mgr.SetAppFolder(kyUtf8ToWcs(dir.file("app").c_str()).c_str());
    kyWStr_C name(u"wnd");
    int code = -1;
    ASSERT_TRUE(mgr.CreateNewProject(name, code, true));
    proj = mgr.GetActiveProj();
    wnd = std::make_unique<CMainAreaMapWnd>();
    wnd->resize(800, 600);
    wnd->ResetView();
    wnd->RecalcViewRect(nullptr);
    wnd->SetMap(proj->FindWorldMap());
    ASSERT_TRUE(wnd->CreateBlankMapImage());
    g_MapCoordSys().SetView(11.0, 48.0, 15, 800, 600);
  }
  void TearDown() override
  {
    wnd.reset();
    mgr.CloseActiveProject();
    rmapSetTrackCmds(nullptr);
    rmapHooks() = RasterMapHooks_S();
    SetAppUi(nullptr);
  }

  kyGeoPoint_S At(QPoint p)
  {
    const MapCoordSys_C& cs = g_MapCoordSys();
    double lon, lat;
    cs.PixelToGeo(p.x(), p.y(), lon, lat);
    return kyGeoPoint_S(lon + cs.degX[cs.zoom] / 2, lat - cs.degY[cs.zoom] / 2, 0);
  }
  qelPOI_C* POI(const char16_t* name, QPoint p)
  {
    return proj->CreatePOI(name, mgr.GetPlaceMarkType(), kyIntPoint_S(p.x(), p.y()), At(p), proj->FindWorldMap(), 0);
  }
  qelLine_C* Line(std::vector<QPoint> pixels, std::vector<qelWayPoint_C*>* out = nullptr)
  {
    std::vector<kyGeoPoint_S> at;
    for (QPoint p : pixels)
      at.push_back(At(p));
    return LineAt(at, out, pixels);
  }
  // A track through the positions, its points at the map pixels given (none
  // where there are none).
  qelLine_C* LineAt(const std::vector<kyGeoPoint_S>& at, std::vector<qelWayPoint_C*>* out = nullptr,
                    const std::vector<QPoint>& pixels = {})
  {
    qelType_C* type = proj->CreateType(u"Route", u"DefaultRouteIcon", nullptr, nullptr, qelUT_Line, true);
    qelLine_C* line = proj->CreateLine(u"L", type, proj->FindWorldMap(), nullptr);
    qelWayPoint_C* after = nullptr;
    uint64_t t = 133171022450000000ULL;
    for (size_t i = 0; i < at.size(); ++i) {
      const kyIntPoint_S px = i < pixels.size() ? kyIntPoint_S(pixels[i].x(), pixels[i].y()) : kyIntPoint_S(-1, -1);
      after = qelLine_C::AddLoggedPoint(proj, line, px, at[i], proj->FindWorldMap(), uint32_t(t >> 32), uint32_t(t), 0,
                                        after, 0, 0, 0, 0, 0, 0, 0, 0);
      t += 600000000ULL;
      if (out)
        out->push_back(after);
    }
    proj->CreateObjStyle(line);
    return line;
  }
  void Mouse(QEvent::Type type, QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier)
  {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease || type == QEvent::MouseMove
                                      ? Qt::NoButton
                                      : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent e(type, QPointF(p), wnd->mapToGlobal(QPointF(p)), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  held, mods);
    QCoreApplication::sendEvent(wnd.get(), &e);
  }
  void Click(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier)
  {
    Mouse(QEvent::MouseButtonPress, p, mods);
    Mouse(QEvent::MouseButtonRelease, p, mods);
  }
  std::vector<qelObj_C*> Selected()
  {
    qelObjList_C list;
    wnd->Selection().FillList(list);
    std::vector<qelObj_C*> out;
    for (kyPtrNode_S* p = list.GetHeadPosition(); p;)
      out.push_back(static_cast<qelObj_C*>(list.GetNext(p)));
    return out;
  }
};

using Objs = std::vector<qelObj_C*>;

TEST_F(MapWindow, ClicksSelectAndFireTheirEvents)
{
  qelPOI_C* a = POI(u"A", {200, 200});
  qelPOI_C* b = POI(u"B", {300, 200});
  std::vector<qelWayPoint_C*> pts;
  // Lines slope a little: a perfectly flat line's box is no valid area.
  qelLine_C* line = Line({{100, 400}, {400, 410}, {700, 420}}, &pts);
  Listener bus;

  Click({201, 201});
  EXPECT_EQ(Selected(), (Objs{a}));
  Click({300, 200}, Qt::ControlModifier);
  EXPECT_EQ(Selected(), (Objs{b, a}));
  Click({300, 200}, Qt::ControlModifier);
  EXPECT_EQ(Selected(), (Objs{a}));
  // On the line away from its points: the line; near a point: that point.
  Click({250, 406});
  EXPECT_EQ(Selected(), (Objs{line}));
  EXPECT_EQ(bus.events, (std::vector<int>{POISelect, POISelect, POISelect, LineSelect}));
  Click({402, 408});
  EXPECT_EQ(Selected(), (Objs{pts[1]}));
  EXPECT_EQ(wnd->GetPickedPoint(), pts[1]);
  // Shift: the points between, the clicked one first.
  Click({700, 420}, Qt::ShiftModifier);
  EXPECT_EQ(Selected(), (Objs{pts[2], pts[1]}));
  // An empty spot: nothing selected, no event.
  const size_t before = bus.events.size();
  Click({600, 100});
  EXPECT_TRUE(Selected().empty());
  EXPECT_EQ(bus.events.size(), before);

  // A POI within 4 pixels wins over a nearer line.
  qelPOI_C* onLine = POI(u"C", {550, 418});
  Click({550, 416});
  EXPECT_EQ(Selected(), (Objs{onLine}));
  // With the line selected, a POI on it is passed over.
  wnd->Selection().SelectOnly(line);
  Click({550, 416});
  EXPECT_EQ(Selected(), (Objs{line}));
  // An exactly east-west line is hit too (its box has no height).
  qelLine_C* flat = Line({{100, 550}, {700, 550}});
  Click({300, 551});
  EXPECT_EQ(Selected(), (Objs{flat}));
}

// A view across 180 degrees shows a POI stored just west of -180 east of
// 180, and a click there picks it; a view wider than the globe shows it at
// every turn, and a click at any of them picks it.
TEST_F(MapWindow, PoiAcross180DegreesIsPickedWhereItIsDrawn)
{
  qelPOI_C* poi = proj->CreatePOI(u"Date line", mgr.GetPlaceMarkType(), kyIntPoint_S(-1, -1),
                                  kyGeoPoint_S(-179.99, -16.8, 0), proj->FindWorldMap(), 0);
  ASSERT_TRUE(poi);
  const struct {
    double centreLon;
    int zoom;
    double clickLon;
  } cases[] = {{179.5, 10, 180.01}, {100, 0, 180.01}, {100, 0, -179.99}, {100, 0, 540.01}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.zoom << " " << c.clickLon);
    MapCoordSys_C& cs = g_MapCoordSys();
    cs.SetView(c.centreLon, -16.8, c.zoom, 800, 600);
    int x = 0, y = 0;
    cs.GeoToPixel(c.clickLon, -16.8, x, y);
    ASSERT_TRUE(wnd->rect().contains(x, y));
    (void)wnd->grab();
    wnd->Selection().Clear();
    Click({x, y});
    EXPECT_EQ(Selected(), (Objs{poi}));
  }
}

// A track stored across 180 degrees is drawn the short way round, past 180
// in a view east of it and at every turn in a view wider than the globe: it
// is hovered, clicked, its points picked and drawn picked, and taken by an
// area selection where it is drawn, and nowhere else (not along the
// parallel its stored longitudes span). A record dropped on a turn past 180
// is stored within -180..180.
TEST_F(MapWindow, TrackAcross180DegreesIsPickedWhereItIsDrawn)
{
  const std::vector<kyGeoPoint_S> stored = {
      {179.90, -16.800, 0}, {179.96, -16.810, 0}, {-179.98, -16.820, 0}, {-179.92, -16.830, 0}};
  std::vector<qelWayPoint_C*> pts;
  qelLine_C* line = LineAt(stored, &pts);
  MapCoordSys_C& cs = g_MapCoordSys();
  auto pixel = [&](double lon, double lat) {
    int x = 0, y = 0;
    cs.GeoToPixel(lon, lat, x, y);
    return QPoint(x, y);
  };
  const struct {
    const char* what;
    double centreLon;
    int zoom;
    kyGeoPoint_S click;
    // The line, a point of it (the stored index), or nothing.
    int want;
  } cases[] = {
      {"on the line past 180", 179.9, 10, {179.99, -16.815, 0}, -1},
      {"on its point past 180", 179.9, 10, {180.02, -16.820, 0}, 2},
      {"on its point west of 180", -179.9, 10, {-180.04, -16.810, 0}, 1},
      {"along the parallel it spans", 0, 3, {0, -16.815, 0}, -2},
      {"its next turn at the coarsest level", 100, 0, {539.9, -16.8, 0}, 0},
      {"its turn before at the coarsest level", 100, 0, {-180.1, -16.8, 0}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    cs.SetView(c.centreLon, -16.8, c.zoom, 800, 600);
    const QPoint at = pixel(c.click.lon, c.click.lat);
    ASSERT_TRUE(wnd->rect().contains(at)) << at.x() << "," << at.y();
    wnd->Selection().Clear();
    const QImage before = wnd->grab().toImage();
    Mouse(QEvent::MouseMove, at);
    EXPECT_EQ(wnd->GetHoverObject() != nullptr, c.want != -2);
    Click(at);
    const std::vector<qelObj_C*> got = Selected();
    if (c.want == -2) {
      EXPECT_TRUE(got.empty());
      continue;
    }
    if (got.size() != 1u) {
      ADD_FAILURE() << got.size() << " selected";
      continue;
    }
    if (c.want == -1) {
      EXPECT_EQ(got[0], line);
      continue;
    }
    // At the coarsest level the whole track lies on a few pixels: any of
    // its points shown there.
    if (got[0]->GetUserType() != qelUT_WP) {
      ADD_FAILURE() << "not a track point";
      continue;
    }
    EXPECT_EQ(static_cast<qelWayPoint_C*>(got[0])->GetLine(), line);
    if (c.zoom > 0) {
      EXPECT_EQ(got[0], pts[size_t(c.want)]);
    }
    // The picked point is marked where it was clicked.
    const QImage after = wnd->grab().toImage();
    int changed = 0;
    for (int x = at.x() - 4; x <= at.x() + 4; ++x)
      for (int y = at.y() - 4; y <= at.y() + 4; ++y)
        changed += before.pixel(x, y) != after.pixel(x, y);
    EXPECT_GT(changed, 10);
  }

  // An area selection past 180 takes the points drawn inside it; at the
  // coarsest level an area round the whole globe takes each point once.
  auto areaSelect = [&](QPoint from, QPoint to) {
    wnd->ToggleAreaSelect();
    Mouse(QEvent::MouseButtonPress, from);
    Mouse(QEvent::MouseMove, to);
    Mouse(QEvent::MouseButtonRelease, to);
    std::vector<qelObj_C*> got = Selected();
    std::sort(got.begin(), got.end());
    return got;
  };
  cs.SetView(179.9, -16.8, 10, 800, 600);
  std::vector<qelObj_C*> want = {pts[2], pts[3]};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(areaSelect(pixel(179.99, -16.7), pixel(180.1, -16.9)), want);
  cs.SetView(100, -16.8, 0, 800, 600);
  want = {pts[0], pts[1], pts[2], pts[3]};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(areaSelect(pixel(-300, -10), pixel(500, -20)), want);

  // A POI dragged onto the turn past 180 and a track point dropped there.
  cs.SetView(179.9, -16.8, 10, 800, 600);
  qelPOI_C* poi = proj->CreatePOI(u"P", mgr.GetPlaceMarkType(), kyIntPoint_S(-1, -1), kyGeoPoint_S(179.93, -16.9, 0),
                                  proj->FindWorldMap(), 0);
  ASSERT_TRUE(poi);
  const QPoint from = pixel(179.93, -16.9), to = pixel(180.05, -16.9);
  wnd->Selection().Clear();
  Mouse(QEvent::MouseMove, from);
  Mouse(QEvent::MouseButtonPress, from);
  Mouse(QEvent::MouseMove, to);
  Mouse(QEvent::MouseButtonRelease, to);
  const QPoint fromPt = pixel(179.96, -16.81), toPt = pixel(180.06, -16.85);
  Mouse(QEvent::MouseMove, fromPt);
  Mouse(QEvent::MouseButtonPress, fromPt);
  Mouse(QEvent::MouseMove, toPt);
  Mouse(QEvent::MouseButtonRelease, toPt);
  ASSERT_EQ(cmds.calls, (std::vector<std::string>{"move 9", "move 10"}));
  EXPECT_NEAR(cmds.positions[0].lon, -179.95, 0.01);
  EXPECT_NEAR(cmds.positions[1].lon, -179.94, 0.01);
}

TEST_F(MapWindow, DragsCallMoveObjectWithTheReleasePosition)
{
  qelPOI_C* a = POI(u"A", {200, 200});
  // Hover first, as the pointer does.
  Mouse(QEvent::MouseMove, {200, 200});
  Mouse(QEvent::MouseButtonPress, {200, 200});
  EXPECT_EQ(wnd->GetMouseState(), AreaMapWnd_V::kObjectDrag);
  Mouse(QEvent::MouseMove, {230, 240});
  Mouse(QEvent::MouseButtonRelease, {230, 240});
  ASSERT_EQ(cmds.calls, (std::vector<std::string>{"move 9"}));
  const kyGeoPoint_S want = wnd->PixelToGeo({230, 240});
  EXPECT_DOUBLE_EQ(cmds.positions[0].lon, want.lon);
  EXPECT_DOUBLE_EQ(cmds.positions[0].lat, want.lat);
  EXPECT_EQ(Selected(), (Objs{a}));

  // A track point dragged onto a POI snaps to the POI's position.
  std::vector<qelWayPoint_C*> pts;
  Line({{100, 400}, {400, 410}}, &pts);
  qelPOI_C* target = POI(u"T", {450, 450});
  Mouse(QEvent::MouseMove, {400, 410});
  Mouse(QEvent::MouseButtonPress, {400, 410});
  EXPECT_EQ(wnd->GetMouseState(), AreaMapWnd_V::kPointDrag);
  const QImage before = wnd->grab().toImage();
  Mouse(QEvent::MouseMove, {449, 452});
  // The rubber line from the previous point follows the pointer.
  const QImage during = wnd->grab().toImage();
  int changed = 0;
  for (int x = 150; x < 400; ++x)
    for (int y = 400; y < 450; ++y)
      changed += before.pixel(x, y) != during.pixel(x, y);
  EXPECT_GT(changed, 50);
  Mouse(QEvent::MouseButtonRelease, {449, 452});
  ASSERT_EQ(cmds.calls.size(), 2u);
  EXPECT_EQ(cmds.calls[1], "move 10");
  EXPECT_DOUBLE_EQ(cmds.positions[1].lon, target->GetCoord().lon);
}

TEST_F(MapWindow, DeleteAsksOnceUnlessATrackPointLeads)
{
  qelPOI_C* a = POI(u"A", {200, 200});
  qelPOI_C* b = POI(u"B", {300, 200});
  wnd->Selection().SelectOnly(a);
  wnd->Selection().Add(b, false);
  ui.QueueButton(IDNO);
  wnd->OnDeleteSelected();
  ASSERT_EQ(ui.GetShown().size(), 1u);
  EXPECT_EQ(kyWcsToUtf8(ui.GetShown()[0].text.GetBuffer()), "Are you sure you want to delete selection(s)?");
  EXPECT_TRUE(cmds.calls.empty());
  ui.QueueButton(IDYES);
  wnd->OnDeleteSelected();
  EXPECT_EQ(ui.GetShown().size(), 2u);
  ASSERT_EQ(cmds.removed.size(), 1u);
  EXPECT_EQ(cmds.removed[0], (Objs{a, b}));

  std::vector<qelWayPoint_C*> pts;
  Line({{100, 400}, {400, 410}}, &pts);
  wnd->Selection().SelectOnly(pts[0]);
  wnd->OnDeleteSelected();
  EXPECT_EQ(ui.GetShown().size(), 2u);  // no question
  EXPECT_EQ(cmds.removed.size(), 2u);

  // Delete with a picked point only drops the pick.
  Click({400, 410});
  ASSERT_TRUE(wnd->GetPickedPoint());
  QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
  QCoreApplication::sendEvent(wnd.get(), &del);
  EXPECT_FALSE(wnd->GetPickedPoint());
  EXPECT_EQ(cmds.removed.size(), 2u);
  QCoreApplication::sendEvent(wnd.get(), &del);
  EXPECT_EQ(cmds.removed.size(), 3u);
}

TEST_F(MapWindow, DeletedRecordsLeaveTheSelectionByIdAndType)
{
  std::vector<qelWayPoint_C*> pts;
  qelLine_C* line = Line({{100, 400}, {400, 410}, {700, 420}}, &pts);
  qelPOI_C* poi = POI(u"P", {200, 200});
  while (poi && poi->GetID() < line->GetID())
    poi = POI(u"P", {200, 200});
  ASSERT_EQ(poi->GetID(), line->GetID());
  wnd->Selection().SelectOnly(line);
  wnd->Selection().Add(poi, false);
  const int32_t id = poi->GetID();
  ASSERT_TRUE(poi->Delete());
  CEventTrigger::g_EventTrigger().Fire<DBModified>(0, evDBModified_S{DBModPOIDeleted, qelObjKey_S(), id});
  EXPECT_EQ(Selected(), (Objs{line}));

  // A deleted line takes its selected points along.
  wnd->Selection().SelectOnly(pts[0]);
  wnd->Selection().SelectRange(pts[2], 15);
  ASSERT_EQ(wnd->Selection().GetCount(), 3);
  const int32_t lineId = line->GetID();
  qelLine_C::Delete(line, false);
  CEventTrigger::g_EventTrigger().Fire<DBModified>(0, evDBModified_S{DBModLineDeleted, qelObjKey_S(), lineId});
  EXPECT_EQ(wnd->Selection().GetCount(), 0);
}

TEST_F(MapWindow, LocationReadoutInBothUnits)
{
  rmapHooks().latLongUnit = [] { return 0; };
  g_MapCoordSys().SetView(11.5, 48.25, 15, 800, 600);
  Mouse(QEvent::MouseMove, {400, 300});
  const QString dms = pane.text();
  EXPECT_TRUE(dms.startsWith(QString::fromUtf8("Latitude: 48\u00B015'0"))) << dms.toStdString();
  EXPECT_TRUE(dms.contains(QString::fromUtf8("\"N \t Longitude: 11\u00B030'0"))) << dms.toStdString();
  EXPECT_TRUE(dms.endsWith("\"E            ")) << dms.toStdString();
  rmapHooks().latLongUnit = [] { return 1; };
  Mouse(QEvent::MouseMove, {401, 300});
  const QString deg = pane.text();
  EXPECT_TRUE(deg.startsWith(QString::fromUtf8("Latitude: "))) << deg.toStdString();
  EXPECT_TRUE(deg.contains(QString::fromUtf8("\u00B0 \t Longitude: "))) << deg.toStdString();
  EXPECT_NE(deg, dms);
}

// At level 0 the window shows more than the world: beyond it the readout
// rests instead of showing latitudes past the poles.
TEST_F(MapWindow, LocationReadoutOffTheGlobeRests)
{
  rmapHooks().latLongUnit = [] { return 1; };
  g_MapCoordSys().SetView(0, 0, 0, 800, 600);
  const struct {
    QPoint at;
    bool onGlobe;
  } cases[] = {{{400, 300}, true}, {{400, 10}, false},   {{400, 590}, false}, {{400, 237}, true},
               {{400, 236}, false}, {{20, 300}, false}, {{780, 300}, false}, {{300, 300}, true}};
  for (const auto& c : cases) {
    pane.setText("x");
    Mouse(QEvent::MouseMove, c.at);
    const kyGeoPoint_S g = wnd->PixelToGeo(c.at);
    ASSERT_EQ(std::fabs(g.lat) <= 90 && std::fabs(g.lon) <= 180, c.onGlobe) << c.at.y();
    if (c.onGlobe) {
      EXPECT_TRUE(pane.text().startsWith("Latitude: ")) << pane.text().toStdString();
    } else {
      EXPECT_EQ(pane.text().trimmed(), "Location Info") << c.at.x() << "," << c.at.y();
    }
  }
}

// Commands no menu carries: the window answers them and does nothing; their
// update handlers say when they would apply.
TEST_F(MapWindow, UncarriedCommandsAnswerWithTheirStates)
{
  std::vector<qelWayPoint_C*> pts;
  qelLine_C* line = Line({{100, 400}, {400, 410}}, &pts);
  qelPOI_C* a = POI(u"A", {200, 200});
  auto on = [&](int id) { return wnd->GetCmdState(id).enabled; };
  // 32963: a POI or a line with via points.
  wnd->Selection().SelectOnly(a);
  EXPECT_FALSE(on(32963));
  wnd->Selection().SelectOnly(line);
  EXPECT_FALSE(on(32963));
  ASSERT_TRUE(proj->CreateVPAtPoint(a->GetName(), a->GetType(), line, a, pts[0]));
  EXPECT_TRUE(on(32963));
  wnd->Selection().SelectOnly(a);
  EXPECT_TRUE(on(32963));
  wnd->Selection().SelectOnly(pts[1]);
  EXPECT_FALSE(on(32963));
  // 32853: neither the add tool nor line drawing on.
  EXPECT_TRUE(on(32853));
  wnd->ToggleAddPOI();
  EXPECT_FALSE(on(32853));
  wnd->ToggleAddPOI();
  wnd->OnCommand(32955);
  EXPECT_FALSE(on(32853));
  wnd->OnCommand(32955);
  // 32924 as 32919: never on the global map.
  EXPECT_FALSE(on(32924));
  EXPECT_EQ(on(32924), on(32919));
  EXPECT_TRUE(on(32801));
  EXPECT_TRUE(on(32802));
  // Each is answered and changes nothing.
  wnd->Selection().SelectOnly(a);
  const int state = wnd->GetMouseState();
  for (int id : {32963, 32853, 32924, 32801, 32802}) {
    EXPECT_TRUE(wnd->OnCommand(id)) << id;
    EXPECT_EQ(Selected(), Objs{a}) << id;
    EXPECT_EQ(wnd->GetMouseState(), state) << id;
  }
  EXPECT_TRUE(cmds.calls.empty());
}

TEST_F(MapWindow, AddPOIAtAndCreateDrawnLineSelectAndAnnounce)
{
  struct Heard {
    std::vector<std::pair<int, qelObjKey_S>> mods;
    int32_t id = CEventTrigger::g_EventTrigger().Subscribe(
        [](int32_t, int32_t event, void* data, void* self) {
          if (event == DBModified) {
            auto* e = static_cast<evDBModified_S*>(data);
            static_cast<Heard*>(self)->mods.emplace_back(e->kind, e->record);
          }
        },
        this);
    ~Heard() { CEventTrigger::g_EventTrigger().Unsubscribe(id); }
  } heard;
  qelPOI_C* poi = wnd->AddPOIAt(300, 200, u"New", mgr.GetPlaceMarkType());
  ASSERT_TRUE(poi);
  EXPECT_EQ(poi->GetMapPos().x, 300);
  EXPECT_EQ(poi->GetMapPos().y, 200);
  const kyGeoPoint_S at = wnd->PixelToGeo({300, 200});
  EXPECT_DOUBLE_EQ(poi->GetCoord().lon, at.lon);
  EXPECT_DOUBLE_EQ(poi->GetCoord().lat, at.lat);
  EXPECT_EQ(poi->GetMap(), proj->FindWorldMap());
  EXPECT_EQ(Selected(), Objs{poi});
  ASSERT_EQ(heard.mods.size(), 1u);
  EXPECT_EQ(heard.mods[0].first, DBModPOIAdded);
  EXPECT_EQ(heard.mods[0].second, poi->GetKey());

  // A line from the tool's clicks; none without clicks.
  qelType_C* type = proj->CreateType(u"Route", u"DefaultRouteIcon", nullptr, nullptr, qelUT_Line, true);
  EXPECT_EQ(wnd->CreateDrawnLine(u"None", type, 0xFF, 2, 0), nullptr);
  EXPECT_EQ(heard.mods.size(), 1u);
  wnd->LineTool().AddPoint({100, 100}, nullptr);
  wnd->LineTool().AddPoint({300, 200}, poi);
  qelLine_C* line = wnd->CreateDrawnLine(u"Drawn", type, 0x0000FF, 3, 0);
  ASSERT_TRUE(line);
  kyPtrList_C points, vps;
  EXPECT_EQ(line->QueryPoints(&points, 20), 2);
  EXPECT_GT(poi->QueryVPs(&vps), 0);
  EXPECT_EQ(Selected(), Objs{line});
  ASSERT_EQ(heard.mods.size(), 2u);
  EXPECT_EQ(heard.mods[1].first, DBModLineAdded);
  EXPECT_EQ(heard.mods[1].second, line->GetKey());
}

TEST_F(MapWindow, BalloonTipModeHintRecalcAndWhatTheBaseAsks)
{
  wnd->ShowBalloonTip("Look here", {10, 10});
  QLabel* tip = wnd->BalloonTip();
  ASSERT_TRUE(tip);
  EXPECT_TRUE(tip->isVisible());
  EXPECT_EQ(tip->text(), "Look here");
  wnd->ShowBalloonTip("", {10, 10});
  EXPECT_FALSE(tip->isVisible());
  wnd->ShowBalloonTip("Again", {20, 20});
  wnd->ZoomIn();  // every change of view hides the popups
  EXPECT_FALSE(tip->isVisible());

  // The hint while a line is drawn, in the status bar's message pane.
  std::vector<QString> hints;
  rmapHooks().statusMessage = [&](const QString& t) { hints.push_back(t); };
  Mouse(QEvent::MouseMove, {100, 100});
  wnd->ToggleAddPOI();
  wnd->ShowModeHint();
  wnd->ToggleAddPOI();
  EXPECT_TRUE(hints.empty());
  wnd->OnCommand(32955);
  wnd->LineTool().AddPoint({100, 100}, nullptr);
  Mouse(QEvent::MouseMove, {150, 120});
  ASSERT_FALSE(hints.empty());
  EXPECT_EQ(hints.back(), "Double-click to end this line");

  // The view rectangle follows the window at once.
  wnd->resize(500, 400);
  wnd->RequestRecalc();
  EXPECT_EQ(wnd->ViewRect(), QRect(0, 0, 500, 400));
  EXPECT_EQ(g_MapCoordSys().width, 500);

  EXPECT_TRUE(wnd->IsGlobalMap());
  EXPECT_FALSE(wnd->IsInfoPopupShown());
}

TEST_F(MapWindow, HoverObjectIsDrawnWithADarkRedLabel)
{
  qelPOI_C* poi = POI(u"Harbour", {200, 200});
  QImage img(800, 600, QImage::Format_RGB32);
  img.fill(Qt::white);
  auto darkRed = [&] {
    int n = 0;
    for (int y = 190; y < 260; ++y)
      for (int x = 180; x < 320; ++x) {
        const QRgb c = img.pixel(x, y);
        n += qRed(c) > 90 && qGreen(c) < 60 && qBlue(c) < 60;
      }
    return n;
  };
  {
    QPainter p(&img);
    wnd->DrawHoverObject(p, nullptr, QPoint());
  }
  EXPECT_EQ(darkRed(), 0);
  {
    QPainter p(&img);
    wnd->DrawHoverObject(p, poi, QPoint());
  }
  EXPECT_GT(darkRed(), 10);
}

TEST_F(MapWindow, ToolbarPiecesFollowTheWindow)
{
  g_bShowExternalPOIs = false;
  CMapEditorBar external(32927, wnd.get());
  EXPECT_TRUE(external.isEnabled());
  EXPECT_FALSE(external.isChecked());
  external.click();
  EXPECT_TRUE(g_bShowExternalPOIs);
  EXPECT_TRUE(external.isChecked());
  external.click();
  EXPECT_FALSE(g_bShowExternalPOIs);
  EXPECT_FALSE(external.isChecked());

  CMapEditorBar remove(32956, wnd.get());
  EXPECT_FALSE(remove.isEnabled());
  wnd->Selection().SelectOnly(POI(u"A", {200, 200}));
  remove.UpdateState();
  EXPECT_TRUE(remove.isEnabled());

  CMapZoomingBar zoom(wnd.get());
  EXPECT_EQ(zoom.value(), 15);
  zoom.setValue(17);
  EXPECT_EQ(g_MapCoordSys().zoom, 17);
  zoom.setValue(16);
  EXPECT_EQ(g_MapCoordSys().zoom, 16);
  g_MapCoordSys().SetView(11.0, 48.0, 12, 800, 600);
  zoom.UpdateState();
  EXPECT_EQ(zoom.value(), 12);
  EXPECT_EQ(g_MapCoordSys().zoom, 12);
}

TEST_F(MapWindow, ButtonsFollowTheToolsAndTheStacksOnTheirTimer)
{
  wnd->show();
  QToolButton* area = wnd->Button(336);
  ASSERT_TRUE(area);
  EXPECT_EQ(area->geometry(), QRect(800 - 67, 5, 20, 20));
  EXPECT_EQ(wnd->Button(144)->geometry(), QRect(20, 20, 20, 20));
  EXPECT_EQ(area->toolTip(), "Area Selection");
  area->click();
  EXPECT_TRUE(wnd->IsAreaSelect());
  EXPECT_TRUE(uitest::PumpUntil([&] { return area->property("iconId").toInt() == 337; }));
  area->click();
  EXPECT_TRUE(uitest::PumpUntil([&] { return area->property("iconId").toInt() == 336; }));
  // Remove and Property follow the selection.
  qelPOI_C* a = POI(u"A", {200, 200});
  EXPECT_TRUE(uitest::PumpUntil([&] { return !wnd->Button(334)->isEnabled(); }));
  wnd->Selection().SelectOnly(a);
  EXPECT_TRUE(uitest::PumpUntil([&] { return wnd->Button(334)->isEnabled() && wnd->Button(315)->isEnabled(); }));
  EXPECT_FALSE(wnd->Button(333)->isEnabled());  // nothing to undo
}

TEST_F(MapWindow, ContextMenuAndTrackMenuStates)
{
  std::vector<qelWayPoint_C*> pts;
  Line({{100, 400}, {400, 410}}, &pts);
  qelPOI_C* a = POI(u"A", {200, 200});
  auto enabled = [](QMenu& m) {
    std::vector<std::string> on;
    for (QAction* act : m.actions())
      if (!act->isSeparator() && act->isEnabled())
        on.push_back(act->objectName().toStdString());
    return on;
  };
  // An empty spot: the selection goes and every item is disabled.
  wnd->Selection().SelectOnly(a);
  auto menu = wnd->PrepareContextMenu({600, 100});
  EXPECT_TRUE(wnd->Selection().IsEmpty());
  EXPECT_TRUE(enabled(*menu).empty());
  EXPECT_EQ(menu->actions().size(), 6);  // four items, two separators
  EXPECT_FALSE(wnd->GetCmdState(32981).enabled);
  // On a POI: delete and properties.
  menu = wnd->PrepareContextMenu({200, 200});
  EXPECT_EQ(enabled(*menu), (std::vector<std::string>{"cmd_32956", "cmd_32849"}));
  EXPECT_TRUE(wnd->GetCmdState(32982).enabled);
  // On one track point: split and delete point too; two points: no split.
  menu = wnd->PrepareContextMenu({400, 410});
  EXPECT_EQ(enabled(*menu), (std::vector<std::string>{"cmd_33021", "cmd_32961", "cmd_32956"}));
  wnd->Selection().Add(pts[0], false);
  EXPECT_FALSE(wnd->GetCmdState(33019).enabled);
  EXPECT_TRUE(wnd->GetCmdState(32981).enabled);
  wnd->Selection().SelectOnly(pts[1]);
  wnd->OnCommand(33019);
  EXPECT_EQ(cmds.calls, (std::vector<std::string>{"split"}));
}

}  // namespace

// The pointer shows our own pictures (res/icons/cursor_*.png) with their hot
// spots: the pointing hand over an object, the closed hand while pressed,
// the open hand after, the cross in area zoom.
TEST_F(MapWindow, PointerPicturesAreOurOwn)
{
  ASSERT_TRUE(wnd->HasMapImage());
  POI(u"A", {200, 200});
  auto expect = [&](const char* file, QPoint hot) {
    const QCursor c = wnd->cursor();
    EXPECT_EQ(c.shape(), Qt::BitmapCursor) << file;
    EXPECT_EQ(c.hotSpot(), hot) << file;
    const QImage want(QString(MIRELTA_SOURCE_DATA_DIR "/icons/") + file);
    ASSERT_FALSE(want.isNull()) << file;
    EXPECT_EQ(c.pixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
              want.convertToFormat(QImage::Format_ARGB32_Premultiplied))
        << file;
  };
  Mouse(QEvent::MouseMove, {200, 200});
  expect("cursor_point.png", {12, 2});
  Mouse(QEvent::MouseMove, {500, 300});
  Mouse(QEvent::MouseButtonPress, {500, 300});
  expect("cursor_hand_closed.png", {16, 16});
  Mouse(QEvent::MouseButtonRelease, {500, 300});
  expect("cursor_hand_open.png", {16, 16});
  wnd->OnAreaZoom();
  Mouse(QEvent::MouseMove, {510, 310});
  expect("cursor_cross.png", {16, 16});
}

namespace {

using testenv::Contrast;

}  // namespace

// In the program's skin, whose buttons turn dark under the pointer, each
// enabled map button's sign stands out from what it is drawn on, pointed at
// or not: 4.5 to 1 at least between the commonest colour of the button's face
// and its sign's strongest.
TEST_F(MapWindow, ButtonSignsStandOutInTheSkinPointedAtOrNot)
{
  const SkinScope_C skin;
  ASSERT_TRUE(skin.Loaded());
  wnd->show();
  wnd->UpdateButtons();
  wnd->UpdateButtonStates();
  int measured = 0;
  // Zoom In, Zoom Out, Undo, Redo, Area Selection, Remove, Properties.
  for (const int id : {144, 133, 333, 332, 336, 334, 315}) {
    QToolButton* b = wnd->Button(id);
    ASSERT_NE(b, nullptr);
    if (!b->isEnabled() || !b->isVisible())
      continue;
    for (const bool pointed : {false, true}) {
      SCOPED_TRACE(testing::Message() << id << (pointed ? " pointed at" : ""));
      b->setAttribute(Qt::WA_UnderMouse, pointed);
      const QImage shot = wnd->grab(b->geometry().adjusted(3, 3, -3, -3)).toImage();
      std::map<QRgb, int> counts;
      for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
          ++counts[shot.pixel(x, y) & 0xFFFFFF];
      const QRgb face = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& c) {
                          return a.second < c.second;
                        })->first;
      double best = 1;
      for (const auto& [colour, n] : counts)
        best = std::max(best, Contrast(colour, face));
      EXPECT_GE(best, 4.5) << "on " << QColor(face).name().toStdString();
      ++measured;
    }
    b->setAttribute(Qt::WA_UnderMouse, false);
  }
  // Zoom In and Zoom Out at least, with a map shown.
  EXPECT_GE(measured, 4);
}
