// The track commands and their undo records on a real project: split, merge,
// move and removal with undo and redo, the id maps across re-created objects,
// and the replayed entries with bad arguments; the project file after a removal
// and its undo.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>

#include "CDestMgr.h"
#include "CProjectMgr.h"
#include "kyCmdRegistry.h"
#include "objectProps.h"
#include "qelProj.h"
#include "qelRecordedScope.h"
#include "scriptedUiScope.h"
#include "sqliteRows.h"
#include "trackCmdObj.h"
#include "trackTestUtil.h"

using namespace tracktest;

namespace {

struct TrackCmd : TrackFixture {
  // The commands, undo and redo show the wait cursor.
  testui::ScriptedUiScope ui;
  trackCmdObj_C* cmd = g_TrackCmdObj();
  void SetUp() override
  {
    TrackFixture::SetUp();
    cmd->RegisterCommands();
  }
  CmdResult_S Remove(std::initializer_list<qelObj_C*> objs)
  {
    qelObjList_C list;
    for (qelObj_C* o : objs)
      list.AddTail(o);
    CmdResult_S r = cmd->RemoveObject(&list);
    EXPECT_TRUE(list.IsEmpty());
    return r;
  }
  bool Dispatch(const char16_t* name, const char* json)
  {
    auto args = Json(json);
    return g_CmdRegistry()->Dispatch(name, args.get());
  }
  // The points' ids and their logged times (seconds after kT0), in track order.
  static std::vector<int32_t> Ids(const qelLine_C* line)
  {
    std::vector<int32_t> v;
    for (qelWayPoint_C* q : Points(line))
      v.push_back(q->GetID());
    return v;
  }
  static std::vector<int> Seconds(const qelLine_C* line)
  {
    std::vector<int> v;
    for (qelWayPoint_C* q : Points(line)) {
      uint32_t hi = 0, lo = 0;
      double speed = 0;
      v.push_back(q->GetLogTime(&hi, &lo, &speed) ? int(((uint64_t(hi) << 32 | lo) - kT0) / kSecond) : -1);
    }
    return v;
  }
  static std::vector<int> Range(int from, int to)
  {
    std::vector<int> v;
    for (int i = from; i < to; ++i)
      v.push_back(i);
    return v;
  }
};

}  // namespace

TEST_F(TrackCmd, SplitInTheMiddleUndoRedo)
{
  qelLine_C* line = Track(u"Walk", 5);
  qelWayPoint_C* at = Points(line)[1];
  CmdResult_S r = cmd->SplitTrack(at);
  EXPECT_EQ(r.status, CmdDone);
  qelLine_C* second = LineNamed("Walk-2");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Lons(line), (std::vector<int>{0, 1}));
  EXPECT_EQ(Lons(second), (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(events, (std::vector<Event>{{DBModified, DBModRecord, 0}, {LineSelect, 1, second->GetID()}}));
  EXPECT_EQ(GetUndoCount(), 1);

  Undo();
  EXPECT_EQ(Lines().size(), 1u);
  EXPECT_EQ(Lons(Lines()[0]), (std::vector<int>{0, 1, 2, 3, 4}));
  Redo();
  ASSERT_EQ(Lines().size(), 2u);
  EXPECT_EQ(Lons(LineNamed("Walk-2")), (std::vector<int>{2, 3, 4}));
  // The redone split's new track is found again by the next undo.
  Undo();
  EXPECT_EQ(Lines().size(), 1u);
}

TEST_F(TrackCmd, SplitAtTheLastPointFails)
{
  qelLine_C* line = Track(u"Walk", 3);
  CmdResult_S r = cmd->SplitTrack(Points(line).back());
  EXPECT_EQ(r.status, CmdFailed);
  kyWChar* ret = r.result.GetMember(u"return")->ToString();
  EXPECT_EQ(A(ret), "false");
  kyFree(ret);
  EXPECT_FALSE(CanUndo());
  EXPECT_EQ(events, (std::vector<Event>{{DBModified, DBModRecord, 0}, {LineSelect, 1, 0}}));
  EXPECT_EQ(cmd->SplitTrack(nullptr).status, CmdNotRun);
}

TEST_F(TrackCmd, RemovingAPointOfATwoPointTrackTakesTheTrackAndOneUndoBringsBoth)
{
  qelLine_C* line = Track(u"Short", 2);
  qelVStyle_C* style = p.proj->CreateObjStyle(line);
  ASSERT_NE(style, nullptr);
  style->SetWidth(4);
  style->SetFColorRGBA(10, 20, 30, 255);
  const int32_t lineId = line->GetID();
  std::vector<qelWayPoint_C*> pts = Points(line);
  EXPECT_EQ(Remove({pts[1]}).status, CmdDone);
  EXPECT_TRUE(Lines().empty());
  EXPECT_EQ(GetUndoCount(), 3);  // point, track, group
  // No "points removed" event for a track that went in the same call.
  for (const Event& e : events)
    EXPECT_FALSE(e.id == DBModified && e.kind == DBModPointsRemoved);

  Undo();
  ASSERT_EQ(Lines().size(), 1u);
  qelLine_C* back = Lines()[0];
  EXPECT_EQ(A(back->GetName()), "Short");
  EXPECT_EQ(Lons(back), (std::vector<int>{0, 1}));
  uint32_t hi = 0, lo = 0;
  double speed = 0;
  ASSERT_TRUE(Points(back)[1]->GetLogTime(&hi, &lo, &speed));
  EXPECT_EQ((uint64_t(hi) << 32) | lo, kT0 + kSecond);
  EXPECT_DOUBLE_EQ(speed, 6.0);
  ASSERT_TRUE(back->GetTime(&hi, &lo));
  EXPECT_EQ((uint64_t(hi) << 32) | lo, kT0);
  ASSERT_NE(back->GetStyle(), nullptr);
  EXPECT_EQ(back->GetStyle()->GetWidth(), 4);
  uint8_t rgba[4];
  back->GetStyle()->GetFColorRGBA(&rgba[0], &rgba[1], &rgba[2], &rgba[3]);
  EXPECT_EQ(rgba[0] + rgba[1] + rgba[2], 60);
  EXPECT_EQ(g_UndoLineMap().Get(lineId), back);

  Redo();
  EXPECT_TRUE(Lines().empty());
  Undo();
  EXPECT_EQ(Lons(Lines()[0]), (std::vector<int>{0, 1}));
}

TEST_F(TrackCmd, MovingOnePointChangesOnlyThatPointAtEveryLevel)
{
  // At a coarse level most points of a long track are hidden; none of them goes.
  for (int level : {2, 3, 18, 20}) {
    // Made before the move: a track made between Undo and Redo would close
    // the history.
    const std::vector<int> fresh = Lons(Track(u"Fresh", 40));
    qelLine_C* line = Track(u"Line", 40);
    Zoom(level);
    std::vector<int> moved = Lons(line);
    moved[17] = 500;
    EXPECT_EQ(cmd->MoveObject(Points(line)[17], kyGeoPoint_S(121.5, 24.5, 30.0)).status, CmdDone);
    ASSERT_EQ(Lons(line), moved) << level;
    EXPECT_DOUBLE_EQ(Points(line)[17]->GetCoord().lat, 24.5);
    Undo();
    EXPECT_EQ(Lons(line), fresh) << level;
    EXPECT_DOUBLE_EQ(Points(line)[17]->GetCoord().lat, 24.0);
    Redo();
    EXPECT_EQ(Lons(line), moved) << level;
    ClearUndoHistory();
  }
}

TEST_F(TrackCmd, MoveThenRemoveThenUndoTwiceFindsTheRecreatedPoint)
{
  qelLine_C* line = Track(u"Line", 4);
  qelWayPoint_C* pt = Points(line)[1];
  const int32_t recordedId = pt->GetID();
  cmd->MoveObject(pt, kyGeoPoint_S(121.2, 24.0, 10.0));
  Remove({pt});
  EXPECT_EQ(Lons(line), (std::vector<int>{0, 2, 3}));
  Undo();  // the removal: a new point under the recorded id
  EXPECT_EQ(Lons(line), (std::vector<int>{0, 200, 2, 3}));
  EXPECT_EQ(g_UndoWayPointMap().Get(recordedId), Points(line)[1]);
  Undo();  // the move, on the re-created point
  EXPECT_EQ(Lons(line), (std::vector<int>{0, 1, 2, 3}));
}

// Rows made or deleted without an undo record close the history (both
// stacks); those of an undoable edit or of an undo step, and changes that
// neither make nor delete a row, leave it.
TEST_F(TrackCmd, RowsMadeOrDeletedWithoutARecordCloseTheHistory)
{
  qelLine_C* line = Track(u"Line", 6);
  auto move = [&](int i) { cmd->MoveObject(Points(line)[i], kyGeoPoint_S(121.2, 24.3, 10.0)); };
  // What the Properties dialog's OK hands over: its name, description and
  // icon. Until the first description no placemark has one; after it, an
  // OK on one without a description makes it an empty one.
  qelPOI_C* pm[5];
  for (int i = 0; i < 5; ++i)
    pm[i] = Placemark(u"Cafe", 121.0 + i * 0.01, 24.0);
  auto ok = [&](int i, const char16_t* name, const char16_t* description, const char16_t* icon) {
    EXPECT_EQ(cmd->ObjectProperty(pm[i], ObjectProperty_S{kyWStr_C(name), kyWStr_C(description), kyWStr_C(icon)}).status,
              CmdDone);
  };
  const struct {
    const char* name;
    std::function<void()> change;
    bool closes;
  } cases[] = {
      {"a placemark made", [&] { Placemark(u"New", 121.0, 24.0); }, true},
      {"a point deleted", [&] { Points(line).back()->Delete(); }, true},
      {"a placemark made by an edit that records it",
       [&] {
         qelRecordedScope_C recorded;
         Placemark(u"Kept", 121.0, 24.0);
       },
       false},
      {"a track renamed", [&] { line->SetName(u"Renamed", true); }, false},
      {"a placemark renamed, none described", [&] { ok(0, u"Bar", u"", u"pin.png"); }, false},
      {"an icon changed, none described", [&] { ok(0, u"Bar", u"", u"cup.png"); }, false},
      {"OK with nothing changed, none described", [&] { ok(0, u"Bar", u"", u"cup.png"); }, false},
      {"the first description", [&] { ok(1, u"Cafe", u"Open at eight", u"pin.png"); }, false},
      {"a placemark renamed, another described", [&] { ok(2, u"Inn", u"", u"pin.png"); }, false},
      {"an icon changed, another described", [&] { ok(3, u"Cafe", u"", u"cup.png"); }, false},
      {"OK with nothing changed, another described", [&] { ok(0, u"Bar", u"", u"cup.png"); }, false},
      {"a new description, another described", [&] { ok(4, u"Cafe", u"Closed", u"pin.png"); }, false},
      {"a description changed", [&] { ok(1, u"Cafe", u"Open at nine", u"pin.png"); }, false},
      // Saving writes what memory holds: the edits stay undoable.
      {"the project saved", [&] { EXPECT_EQ(CProjectMgr::g_PrjMgr().SaveProject(), PRJ_OK); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    move(1);
    move(2);
    Undo();
    ASSERT_TRUE(CanUndo());
    ASSERT_TRUE(CanRedo());
    c.change();
    EXPECT_EQ(CanUndo(), !c.closes);
    EXPECT_EQ(CanRedo(), !c.closes);
    ClearUndoHistory();
  }
  // Undo and Redo make and delete rows under their records.
  const std::vector<int> lons = Lons(line);
  Remove({Points(line)[1]});
  Remove({Points(line)[2]});
  Undo();
  Undo();
  EXPECT_EQ(Lons(line), lons);
  Redo();
  EXPECT_TRUE(CanUndo());
  EXPECT_TRUE(CanRedo());
}

TEST_F(TrackCmd, AStaleMapEntryNeverReachesAnUnrelatedObject)
{
  qelLine_C* line = Track(u"Line", 4);
  qelWayPoint_C* pt = Points(line)[1];
  cmd->MoveObject(pt, kyGeoPoint_S(121.2, 24.0, 10.0));
  // A deletion outside the records; the store reuses the slot for a new point.
  pt->Delete();
  qelLine_C* other = Track(u"Other", 2, kT0, 122.0);
  Undo();
  EXPECT_EQ(Lons(other), (std::vector<int>{1000, 1001}));
  EXPECT_EQ(Lons(line), (std::vector<int>{0, 2, 3}));
  // Whoever deletes without a record forgets the history and the maps.
  trackForgetHistory();
  EXPECT_FALSE(CanUndo());
  EXPECT_EQ(g_UndoWayPointMap().Size(), 0u);
}

TEST_F(TrackCmd, PlacemarkMoveAndRemoval)
{
  qelPOI_C* pm = Placemark(u"Cafe", 121.0, 24.0);
  const int32_t id = pm->GetID();
  EXPECT_EQ(cmd->MoveObject(pm, kyGeoPoint_S(121.5, 24.5, 30.0)).status, CmdDone);
  EXPECT_DOUBLE_EQ(pm->GetCoord().lon, 121.5);

  events.clear();
  Remove({pm});
  EXPECT_EQ(p.proj->GetObject(qelUT_POI, id), nullptr);
  EXPECT_EQ(events, (std::vector<Event>{{DBModified, DBModPOIDeleted, id}}));
  Undo();
  qelPOI_C* back = static_cast<qelPOI_C*>(g_UndoPlaceMarkMap().Get(id));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(A(back->GetName()), "Cafe");
  EXPECT_EQ(A(back->GetStyle()->GetIconName()), "pin.png");
  EXPECT_DOUBLE_EQ(back->GetCoord().lat, 24.5);
  // The move's undo reaches the re-created placemark; redo moves it again.
  Undo();
  EXPECT_DOUBLE_EQ(back->GetCoord().lat, 24.0);
  Redo();
  EXPECT_DOUBLE_EQ(back->GetCoord().lon, 121.5);
  Redo();
  EXPECT_EQ(g_UndoPlaceMarkMap().Get(id), nullptr);
}

TEST_F(TrackCmd, RemovingADestinationGoesThroughTheManager)
{
  CDestMgr& dests = CDestMgr::g_DestMgr();
  dests.RegisterSchema({u"default"}, false);
  CDestItem* d = dests.CreateDest(u"Home", u"default", u"food", 3, u"", u"", 24.0, 121.0);
  ASSERT_NE(d, nullptr);
  Remove({d->GetPOI()});
  std::vector<CDestItem*> all;
  EXPECT_EQ(dests.GetAllDests(all), 0);
  DestStrList_T tags;
  EXPECT_EQ(dests.GetTagNames(tags), 0);
}

TEST_F(TrackCmd, MoveWithoutAMapScaleLeavesTheMapPositionUnset)
{
  // Before any map window set the shared view up, a pixel has no meaning.
  const MapCoordSys_C saved = g_MapCoordSys();
  g_MapCoordSys() = MapCoordSys_C();
  qelPOI_C* pm = Placemark(u"P", 121.0, 24.0);
  qelLine_C* line = Track(u"L", 3);
  EXPECT_EQ(cmd->MoveObject(pm, kyGeoPoint_S(121.5, 24.5, 3)).status, CmdDone);
  EXPECT_EQ(cmd->MoveObject(Points(line)[1], kyGeoPoint_S(121.5, 24.5, 3)).status, CmdDone);
  g_MapCoordSys() = saved;
  EXPECT_DOUBLE_EQ(pm->GetCoord().lat, 24.5);
  EXPECT_EQ(pm->GetMapPos().x, -1);
  EXPECT_EQ(Points(line)[1]->GetMapPos().y, -1);
}

TEST_F(TrackCmd, MergeKeepsTheEarliestNameAndClearsTheHistory)
{
  qelLine_C* late = Track(u"Late", 2, kT0 + 100 * kSecond, 121.1);
  qelLine_C* early = Track(u"Early", 2);
  cmd->MoveObject(Points(early)[0], kyGeoPoint_S(121.0, 24.0, 10.0));
  ASSERT_TRUE(CanUndo());
  kyPtrList_C list;
  list.AddTail(late);
  list.AddTail(early);
  list.AddTail(late);  // twice: merged once
  EXPECT_EQ(cmd->MergeTrack(&list).status, CmdDone);
  ASSERT_EQ(Lines().size(), 1u);
  EXPECT_EQ(A(Lines()[0]->GetName()), "Early");
  EXPECT_EQ(Lons(Lines()[0]), (std::vector<int>{0, 1, 100, 101}));
  EXPECT_FALSE(CanUndo());
  EXPECT_FALSE(CanRedo());

  // One distinct track is no merge.
  kyPtrList_C one;
  one.AddTail(Lines()[0]);
  one.AddTail(Lines()[0]);
  EXPECT_EQ(cmd->MergeTrack(&one).status, CmdFailed);
}

TEST_F(TrackCmd, PropertyOnlyForPlacemarks)
{
  testenv::TempDir dir;
  const std::string rec = dir.file("cmdLog.cmd");
  g_CmdRegistry()->OpenRecordFiles(W(rec).c_str(), nullptr);
  qelLine_C* line = Track(u"Line", 2);
  ObjectProperty_S props;
  props.name = u"New";
  EXPECT_EQ(cmd->ObjectProperty(Points(line)[0], props).status, CmdNotRun);
  qelPOI_C* pm = Placemark(u"Old", 1, 2);
  props.description = u"d";
  props.iconName = u"x.png";
  EXPECT_EQ(cmd->ObjectProperty(pm, props).status, CmdDone);
  EXPECT_EQ(A(pm->GetName()), "New");
  EXPECT_FALSE(CanUndo());
  g_CmdRegistry()->CloseRecordFiles();
  std::vector<unsigned char> bytes = testenv::ReadBytes(rec);
  std::u16string text;
  for (size_t i = 2; i + 1 < bytes.size(); i += 2)
    text.push_back(char16_t(bytes[i] | bytes[i + 1] << 8));
  EXPECT_EQ(A(text.c_str()).find("objectProperty("), 0u);
  EXPECT_EQ(A(text.c_str()).find("objectProperty(", 1), std::string::npos);
}

TEST_F(TrackCmd, ReplayedEntries)
{
  qelLine_C* line = Track(u"Line", 6);
  std::vector<qelWayPoint_C*> pts = Points(line);
  char json[200];
  // Three objects are removed in the order given.
  snprintf(json, sizeof json,
           "{\"objectAry\":[{\"objectType\":\"waypoint\",\"objectId\":%d},{\"objectType\":\"waypoint\","
           "\"objectId\":%d},{\"objectType\":\"waypoint\",\"objectId\":%d}]}",
           pts[1]->GetID(), pts[2]->GetID(), pts[3]->GetID());
  ASSERT_TRUE(Dispatch(u"removeObject", json));
  EXPECT_EQ(Lons(line), (std::vector<int>{0, 4, 5}));
  ASSERT_TRUE(Dispatch(u"undo", ""));
  EXPECT_EQ(Lons(line), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  ASSERT_TRUE(Dispatch(u"redo", ""));
  EXPECT_EQ(Lons(line), (std::vector<int>{0, 4, 5}));

  pts = Points(line);
  snprintf(json, sizeof json, "{\"objectType\":\"waypoint\",\"objectId\":%d,\"coord\":{\"lat\":24.5,\"lng\":121.0,"
           "\"alt\":30.0}}", pts[1]->GetID());
  ASSERT_TRUE(Dispatch(u"moveObject", json));
  EXPECT_DOUBLE_EQ(pts[1]->GetCoord().lat, 24.5);
  EXPECT_DOUBLE_EQ(pts[1]->GetCoord().lon, 121.0);
  EXPECT_DOUBLE_EQ(pts[1]->GetCoord().alt, 30.0);
}

TEST_F(TrackCmd, UndoOfARemovalGivesEveryPointItsOwnIdInItsPlace)
{
  // Points 1-based in track order. At level 20 only the listed points go; at
  // coarser levels the points hidden around each go with it.
  const std::vector<std::vector<int>> lists = {{5, 6, 7}, {7, 6, 5}, {6, 7, 5}, {12, 3, 17, 8}};
  for (int level : {20, 16, 2})
    for (const std::vector<int>& listed : lists) {
      SCOPED_TRACE(testing::Message() << "level " << level << ", first listed " << listed[0]);
      trackForgetHistory();
      Zoom(20);
      qelLine_C* line = Track(u"Line", 20);
      Zoom(level);
      const std::vector<int32_t> ids = Ids(line);
      qelObjList_C list;
      for (int i : listed)
        list.AddTail(Points(line)[i - 1]);
      ASSERT_EQ(cmd->RemoveObject(&list).status, CmdDone);
      const std::vector<int32_t> removed = Ids(line);
      ASSERT_LT(removed.size(), ids.size());

      Undo();
      EXPECT_EQ(Ids(line), ids);
      EXPECT_EQ(Lons(line), Range(0, 20));
      EXPECT_EQ(Seconds(line), Range(0, 20));
      Redo();
      EXPECT_EQ(Ids(line), removed);
      Undo();
      EXPECT_EQ(Ids(line), ids);
      EXPECT_EQ(Seconds(line), Range(0, 20));

      // A command naming a point by the id it had before the removal reaches
      // that same point.
      ASSERT_TRUE(Dispatch(u"splitTrack", ("{\"wayPointId\":" + std::to_string(ids[5]) + "}").c_str()));
      EXPECT_EQ(Seconds(line), Range(0, 6));
      EXPECT_EQ(Seconds(LineNamed("Line-2")), Range(6, 20));
      for (qelLine_C* l : Lines())
        qelLine_C::Delete(l, false);
    }
}

TEST_F(TrackCmd, UndoOfATrackRemovalGivesThePointsTheirOwnIds)
{
  for (int level : {20, 2}) {
    trackForgetHistory();
    Zoom(level);
    // A whole track, and the last point of a two-point track (the track goes with it).
    qelLine_C* whole = Track(u"Whole", 7);
    qelLine_C* pair = Track(u"Pair", 2, kT0 + 100 * kSecond);
    const std::vector<int32_t> wholeIds = Ids(whole), pairIds = Ids(pair);
    Remove({whole, Points(pair)[1]});
    EXPECT_TRUE(Lines().empty());
    Undo();
    ASSERT_NE(LineNamed("Whole"), nullptr);
    ASSERT_NE(LineNamed("Pair"), nullptr);
    EXPECT_EQ(Ids(LineNamed("Whole")), wholeIds) << level;
    EXPECT_EQ(Seconds(LineNamed("Whole")), Range(0, 7));
    EXPECT_EQ(Ids(LineNamed("Pair")), pairIds) << level;
    Redo();
    Undo();
    EXPECT_EQ(Ids(LineNamed("Whole")), wholeIds) << level;
    EXPECT_EQ(Ids(LineNamed("Pair")), pairIds) << level;
    for (qelLine_C* l : Lines())
      qelLine_C::Delete(l, false);
  }
}

// Placemarks bound to a track's points by via points (two at one point, and
// a via point of no placemark): each undo gives back exactly the placemarks
// and bindings its step took, in the chain's order; a redo takes them again.
TEST_F(TrackCmd, UndoBindsThePlacemarksAsTheyWere)
{
  // Sorted "placemark" names, then the track's chain as
  // "track:placemark@seconds" in chain order.
  auto state = [this] {
    std::vector<std::string> v;
    kyPtrList_C pois;
    p.proj->QueryPOIs(&pois, nullptr, kyGeoQuad_C());
    for (kyPtrNode_S* pos = pois.GetHeadPosition(); pos;)
      v.push_back(A(static_cast<qelPOI_C*>(pois.GetNext(pos))->GetName()));
    std::sort(v.begin(), v.end());
    for (qelLine_C* l : Lines()) {
      kyPtrList_C rows;
      int left = l->QueryVPs(&rows);
      for (qelVP_C* vp = l->GetFirstVP(); vp; vp = vp->GetNextVP(), --left) {
        qelWayPoint_C* w = vp->GetPoint();
        uint32_t hi = 0, lo = 0;
        const bool onTrack = w && w->GetParentID() == l->GetID() && w->GetLogTime(&hi, &lo, nullptr);
        v.push_back(A(l->GetName()) + ":" + (vp->GetPOI() ? A(vp->GetPOI()->GetName()) : "-") + "@" +
                    (onTrack ? std::to_string(((uint64_t(hi) << 32 | lo) - kT0) / kSecond) : "?"));
      }
      if (left != 0)
        v.push_back(A(l->GetName()) + ": via points off the chain");
    }
    return v;
  };
  using Act = std::function<void(qelLine_C*, const std::vector<qelWayPoint_C*>&, const std::vector<qelPOI_C*>&)>;
  const struct {
    const char* name;
    Act act;
  } cases[] = {
      {"track", [&](auto* line, auto&, auto&) { Remove({line}); }},
      {"placemark", [&](auto*, auto&, auto& pm) { Remove({pm[1]}); }},
      {"placemark, then its track", [&](auto* line, auto&, auto& pm) { Remove({pm[0], line}); }},
      {"track, then its placemark", [&](auto* line, auto&, auto& pm) { Remove({line, pm[3]}); }},
      {"a bound point", [&](auto*, auto& pts, auto&) { Remove({pts[3]}); }},
      {"the two last points", [&](auto*, auto& pts, auto&) { Remove({pts[6], pts[7]}); }},
      {"split", [&](auto*, auto& pts, auto&) { cmd->SplitTrack(pts[4]); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    qelLine_C* line = Track(u"Walk", 8);
    const std::vector<qelWayPoint_C*> pts = Points(line);
    std::vector<qelPOI_C*> pm;
    for (const char16_t* name : {u"P0", u"P1", u"P2", u"P3"})
      pm.push_back(Placemark(name, 122.0, 25.0));
    const int at[] = {1, 3, 3, 7};
    for (size_t i = 0; i < pm.size(); ++i)
      ASSERT_NE(p.proj->CreateVPAtPoint(pm[i]->GetName(), nullptr, line, pm[i], pts[at[i]]), nullptr);
    ASSERT_NE(p.proj->CreateVPAtPoint(u"Gate", nullptr, line, nullptr, pts[5]), nullptr);
    const std::vector<std::string> before = state();
    ASSERT_EQ(before.size(), 9u);

    c.act(line, pts, pm);
    const std::vector<std::string> done = state();
    EXPECT_NE(done, before);
    Undo();
    EXPECT_EQ(state(), before);
    Redo();
    EXPECT_EQ(state(), done);
    Undo();
    EXPECT_EQ(state(), before);

    trackForgetHistory();
    for (qelLine_C* l : Lines())
      qelLine_C::Delete(l, false);
    kyPtrList_C pois;
    p.proj->QueryPOIs(&pois, nullptr, kyGeoQuad_C());
    for (kyPtrNode_S* pos = pois.GetHeadPosition(); pos;)
      static_cast<qelPOI_C*>(pois.GetNext(pos))->Delete();
  }
}

TEST_F(TrackCmd, BadReplayArgumentsChangeNothing)
{
  qelLine_C* line = Track(u"Line", 4);
  qelPOI_C* pm = Placemark(u"P", 121.0, 24.0);
  const int wp = Points(line)[1]->GetID();
  const std::vector<std::string> bad = {
      "",
      "[1,2]",
      "{\"objectAry\":5}",
      "{\"objectAry\":[{\"objectType\":\"photo\",\"objectId\":1}]}",
      "{\"objectAry\":[{\"objectType\":\"waypoint\",\"objectId\":" + std::to_string(wp) +
          "},{\"objectType\":\"bogus\",\"objectId\":1}]}",
      "{\"objectAry\":[{\"objectType\":\"track\",\"objectId\":999}]}",
      "{\"objectAry\":[{\"objectType\":\"placemark\",\"objectId\":" + std::to_string(wp) + "}]}",
  };
  for (const std::string& j : bad) {
    Dispatch(u"removeObject", j.c_str());
    EXPECT_EQ(Points(line).size(), 4u) << j;
    EXPECT_FALSE(CanUndo()) << j;
  }
  const std::string pid = std::to_string(pm->GetID());
  for (const char* coord : {"{\"lat\":91,\"lng\":0,\"alt\":0}", "{\"lat\":0,\"lng\":-180.5,\"alt\":0}",
                            "{\"lat\":1e999,\"lng\":0,\"alt\":0}"}) {
    const std::string j = "{\"objectType\":\"placemark\",\"objectId\":" + pid + ",\"coord\":" + coord + "}";
    Dispatch(u"moveObject", j.c_str());
    EXPECT_DOUBLE_EQ(pm->GetCoord().lat, 24.0) << j;
    EXPECT_FALSE(CanUndo()) << j;
  }
  // An object named twice is removed once: one record, no group.
  const std::string twice = "{\"objectAry\":[{\"objectType\":\"waypoint\",\"objectId\":" + std::to_string(wp) +
                            "},{\"objectType\":\"waypoint\",\"objectId\":" + std::to_string(wp) + "}]}";
  Dispatch(u"removeObject", twice.c_str());
  EXPECT_EQ(Points(line).size(), 3u);
  EXPECT_EQ(GetUndoCount(), 1);
  Undo();
  EXPECT_EQ(Points(line).size(), 4u);
  ClearUndoHistory();
  // A whole track is recorded but not moved.
  EXPECT_EQ(cmd->MoveObject(line, kyGeoPoint_S(1, 2, 3)).status, CmdFailed);
  EXPECT_EQ(Lons(line), (std::vector<int>{0, 1, 2, 3}));
  Dispatch(u"mergeTrack", "{\"trackIdList\":\"1\"}");
  Dispatch(u"splitTrack", "{\"wayPointId\":-3}");
  Dispatch(u"objectProperty", "{\"objectType\":\"waypoint\",\"objectId\":1,\"objectInfo\":{\"name\":\"x\"}}");
  EXPECT_EQ(Lines().size(), 1u);
  EXPECT_EQ(A(pm->GetName()), "P");
}

// ---- A recorded run replayed ------------------------------------------------------

namespace {

struct TrackReplay : TrackCmd {
  testenv::TempDir dir;
  std::string record = dir.file("run.cmd");

  void SetUp() override
  {
    TrackCmd::SetUp();
    g_CmdRegistry()->OpenRecordFiles(W(record).c_str(), nullptr);
  }
  void TearDown() override
  {
    g_CmdRegistry()->CloseRecordFiles();
    TrackCmd::TearDown();
  }
  // Ends the recorded run, builds the same start in a new project and
  // replays the record there.
  void ReplayFromTheStart(const std::function<void()>& build)
  {
    g_CmdRegistry()->CloseRecordFiles();
    p.Create("replay");
    lineType = p.proj->CreateType(u"Route", u"r.png", nullptr, nullptr, qelUT_Line, true);
    poiType = p.proj->CreateType(u"Place Mark", u"pm.png", nullptr, nullptr, qelUT_POI, true);
    trackForgetHistory();
    build();
    g_CmdRegistry()->PlayScript(W(record).c_str());
  }
  std::vector<qelPOI_C*> Placemarks()
  {
    kyPtrList_C list;
    p.proj->QueryPOIs(&list, nullptr, kyGeoQuad_C());
    std::vector<qelPOI_C*> v;
    for (kyPtrNode_S* pos = list.GetHeadPosition(); pos;)
      v.push_back(static_cast<qelPOI_C*>(list.GetNext(pos)));
    return v;
  }
  // What the project holds, by value: every track's name and points and
  // every placemark, in a fixed order.
  std::vector<std::string> State()
  {
    std::vector<std::string> out;
    char buf[80];
    for (qelLine_C* l : Lines()) {
      std::string s = "track " + A(l->GetName()) + ":";
      for (qelWayPoint_C* q : Points(l)) {
        snprintf(buf, sizeof buf, " %.6f,%.6f", q->GetCoord().lon, q->GetCoord().lat);
        s += buf;
      }
      out.push_back(s);
    }
    for (qelPOI_C* pm : Placemarks()) {
      snprintf(buf, sizeof buf, " %.6f,%.6f", pm->GetCoord().lon, pm->GetCoord().lat);
      out.push_back("placemark " + A(pm->GetName()) + buf);
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  void Build()
  {
    Track(u"North", 6, kT0, 121.0);
    Track(u"East", 5, kT0 + 100 * kSecond, 121.1);
    Track(u"South", 4, kT0 + 200 * kSecond, 121.2);
    Placemark(u"Cafe", 121.05, 24.01);
    Placemark(u"Bridge", 121.15, 24.02);
  }
};

}  // namespace

TEST_F(TrackReplay, TheSixCommandsReplayToTheSameTracks)
{
  Build();
  // A track and one of its points: the point goes with the track, and undo
  // re-creates the track with all its points under new ids, which the next
  // commands name.
  qelLine_C* north = LineNamed("North");
  Remove({north, Points(north)[2]});
  Undo();
  north = LineNamed("North");
  ASSERT_NE(north, nullptr);
  ASSERT_EQ(Points(north).size(), 6u);
  ASSERT_EQ(cmd->SplitTrack(Points(north)[3]).status, CmdDone);
  kyPtrList_C merge;
  merge.AddTail(LineNamed("East"));
  merge.AddTail(LineNamed("North-2"));
  ASSERT_EQ(cmd->MergeTrack(&merge).status, CmdDone);
  ASSERT_EQ(cmd->MoveObject(Points(LineNamed("North"))[1], kyGeoPoint_S(121.7, 24.3, 5.0)).status, CmdDone);
  const std::vector<qelWayPoint_C*> east = Points(LineNamed("East") ? LineNamed("East") : LineNamed("North-2"));
  ASSERT_GE(east.size(), 3u);
  Remove({east[2], east[0]});
  const std::vector<std::string> run = State();

  ReplayFromTheStart([this] { Build(); });
  EXPECT_EQ(State(), run);
}

TEST_F(TrackReplay, AScriptNamingPointsByTheirIdsAfterAnUndoneRemoval)
{
  // The play script names the points by their ids in the project as built:
  // after the removal is undone, the split still meets the sixth point.
  for (const std::vector<int>& listed : {std::vector<int>{7, 6, 5}, {5, 6, 7}, {6, 5, 7}}) {
    SCOPED_TRACE(listed[0]);
    p.Create("script" + std::to_string(listed[0]));
    lineType = p.proj->CreateType(u"Route", u"r.png", nullptr, nullptr, qelUT_Line, true);
    trackForgetHistory();
    Zoom(20);
    qelLine_C* line = Track(u"Line", 20);
    Zoom(16);
    const std::vector<int32_t> ids = Ids(line);
    std::string play = "removeObject( { \"objectAry\" :  [ ";
    for (size_t k = 0; k < listed.size(); ++k)
      play += std::string(k ? " , " : "") + "{ \"objectId\" : " + std::to_string(ids[listed[k] - 1]) +
              " , \"objectType\" : \"waypoint\" }";
    play += " ]  } );\r\r\nundo();\r\r\nredo();\r\r\nundo();\r\r\n";
    play += "splitTrack( { \"wayPointId\" : " + std::to_string(ids[5]) + " } );\r\r\n";
    std::vector<unsigned char> bytes = {0xFF, 0xFE};
    for (char c : play) {
      bytes.push_back(static_cast<unsigned char>(c));
      bytes.push_back(0);
    }
    const std::string script = dir.file("play" + std::to_string(listed[0]) + ".cmd");
    ASSERT_TRUE(testenv::WriteBytes(script, bytes));
    g_CmdRegistry()->PlayScript(W(script).c_str());
    EXPECT_EQ(Seconds(line), Range(0, 6));
    EXPECT_EQ(Seconds(LineNamed("Line-2")), Range(6, 20));
    std::vector<int32_t> now = Ids(line);
    for (int32_t id : Ids(LineNamed("Line-2")))
      now.push_back(id);
    EXPECT_EQ(now, ids);
  }
}

TEST_F(TrackReplay, RandomRunsReplayToTheSameProject)
{
  for (unsigned seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(seed);
    if (seed > 1) {
      // Each seed records a run of its own from the same start.
      p.Create("run" + std::to_string(seed));
      lineType = p.proj->CreateType(u"Route", u"r.png", nullptr, nullptr, qelUT_Line, true);
      poiType = p.proj->CreateType(u"Place Mark", u"pm.png", nullptr, nullptr, qelUT_POI, true);
      trackForgetHistory();
      g_CmdRegistry()->OpenRecordFiles(W(record).c_str(), nullptr);
    }
    Build();
    std::mt19937 rng(seed);
    auto pick = [&rng](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    for (int step = 0; step < 30; ++step) {
      const std::vector<qelLine_C*> lines = Lines();
      const std::vector<qelPOI_C*> placemarks = Placemarks();
      qelWayPoint_C* point = nullptr;
      if (!lines.empty()) {
        const std::vector<qelWayPoint_C*> pts = Points(lines[pick(lines.size())]);
        point = pts.empty() ? nullptr : pts[pick(pts.size())];
      }
      switch (pick(7)) {
        case 0:
        case 1: {
          qelObjList_C list;
          for (size_t k = 0, n = 1 + pick(3); k < n; ++k) {
            const size_t kind = pick(4);
            if (kind == 0 && !lines.empty())
              list.AddTail(lines[pick(lines.size())]);
            else if (kind == 1 && !placemarks.empty())
              list.AddTail(placemarks[pick(placemarks.size())]);
            else if (point)
              list.AddTail(point);
          }
          cmd->RemoveObject(&list);
          break;
        }
        case 2:
        case 3:
          if (CanUndo())
            Undo();
          break;
        case 4:
          if (CanRedo())
            Redo();
          break;
        case 5:
          if (point)
            cmd->MoveObject(point, kyGeoPoint_S(121.0 + pick(1000) / 1000.0, 24.0 + pick(100) / 1000.0, 5.0));
          break;
        default:
          if (lines.size() >= 2 && pick(2) == 0) {
            kyPtrList_C merge;
            merge.AddTail(lines[pick(lines.size())]);
            merge.AddTail(lines[pick(lines.size())]);
            cmd->MergeTrack(&merge);
          } else if (point) {
            cmd->SplitTrack(point);
          }
          break;
      }
    }
    const std::vector<std::string> run = State();
    ReplayFromTheStart([this] { Build(); });
    EXPECT_EQ(State(), run);
  }
}

TEST_F(TrackReplay, ARemovalOfAHundredThousandPointsReplays)
{
  auto build = [this] {
    Track(u"First", 50002, kT0, 121.0);
    Track(u"Second", 50002, kT0 + 100000 * kSecond, 122.0);
  };
  build();
  qelObjList_C list;
  for (qelLine_C* line : Lines()) {
    const std::vector<qelWayPoint_C*> pts = Points(line);
    for (size_t i = 1; i + 1 < pts.size(); ++i)
      list.AddTail(pts[i]);
  }
  ASSERT_EQ(list.GetCount(), 100000);
  ASSERT_EQ(cmd->RemoveObject(&list).status, CmdDone);
  const std::vector<std::string> run = State();
  ASSERT_EQ(run.size(), 2u);

  ReplayFromTheStart(build);
  EXPECT_EQ(State(), run);
  for (qelLine_C* line : Lines())
    EXPECT_EQ(Points(line).size(), 2u);
}

// ---- The file after a removal and its undo ---------------------------------------

namespace {

// The first rows that differ, for a readable failure.
std::string Differences(const std::vector<std::string>& want, const std::vector<std::string>& got)
{
  std::string out;
  int shown = 0;
  for (size_t i = 0; i < std::max(want.size(), got.size()) && shown < 6; ++i) {
    const std::string w = i < want.size() ? want[i] : "(none)", g = i < got.size() ? got[i] : "(none)";
    if (w != g) {
      out += "\n  want " + w + "\n  got  " + g;
      ++shown;
    }
  }
  return out;
}

struct TrackRemoveFile : TrackCmd {
  // Saw-toothed tracks with a random jitter, so that each zoom level hides
  // other points around the removed ones.
  qelLine_C* Teeth(const char16_t* name, int n, uint64_t start, std::mt19937& rng)
  {
    std::uniform_real_distribution<double> jitter(-0.0004, 0.0004);
    qelLine_C* line = p.proj->CreateLine(name, lineType, nullptr, nullptr);
    for (int i = 0; i < n; ++i) {
      const uint64_t t = start + i * kSecond;
      const double tooth = (i % 60) * 0.0002;
      qelLine_C::AddLoggedPoint(p.proj, line, kyIntPoint_S(i, i),
                                kyGeoPoint_S(121.0 + i * 0.0001, 24.0 + tooth + jitter(rng), 10.0 + i % 7), nullptr,
                                uint32_t(t >> 32), uint32_t(t), 5.0 + i % 11, nullptr, 20.0 + i % 5, 1013.25, 90.0,
                                60.0 + i % 3, -2, 0.01 * (i % 4), -0.02, 0.98);
    }
    line->SetTime(uint32_t(start >> 32), uint32_t(start));
    line->BuildZoomLevels();
    return line;
  }
  std::vector<std::string> Saved(const std::string& path)
  {
    EXPECT_TRUE(p.proj->SaveSummary());
    return testenv::SqliteRows(path);
  }  // Per point of each track: its id and its level of detail.
  std::vector<std::string> Levels()
  {
    std::vector<std::string> v;
    for (qelLine_C* l : Lines())
      for (qelWayPoint_C* q : Points(l))
        v.push_back(A(l->GetName()) + ":" + std::to_string(q->GetID()) + "@" + std::to_string(q->GetMinZoom()));
    return v;
  }
};

}  // namespace

TEST_F(TrackRemoveFile, RemovalAndUndoLeaveTheFileAsItWasAtEveryLevel)
{
  // Only points between a track's ends are picked, so no track goes (a
  // re-created track would take a new id, its points their own).
  for (unsigned seed = 1; seed <= 3; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    const std::string name = "file" + std::to_string(seed);
    p.Create(name);
    const std::string path = p.ws + "/" + name + "/obuser.poi";
    lineType = p.proj->CreateType(u"Route", u"r.png", nullptr, nullptr, qelUT_Line, true);
    trackForgetHistory();
    std::mt19937 rng(seed);
    auto pick = [&rng](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    Zoom(20);
    Teeth(u"A", 300 + int(pick(900)), kT0, rng);
    Teeth(u"B", 300 + int(pick(900)), kT0 + 5000 * kSecond, rng);
    Teeth(u"C", 40, kT0 + 9000 * kSecond, rng);
    const std::vector<std::string> before = Saved(path);
    ASSERT_FALSE(before.empty());
    for (int level : {20, 16, 13, 10, 6}) {
      SCOPED_TRACE(testing::Message() << "level " << level);
      Zoom(level);
      qelObjList_C list;
      for (size_t k = 0, n = 1 + pick(12); k < n; ++k) {
        const std::vector<qelLine_C*> lines = Lines();
        const std::vector<qelWayPoint_C*> pts = Points(lines[pick(lines.size())]);
        if (pts.size() > 2)
          list.AddTail(pts[1 + pick(pts.size() - 2)]);
      }
      ASSERT_EQ(cmd->RemoveObject(&list).status, CmdDone);
      const std::vector<std::string> removed = Saved(path);
      ASSERT_NE(removed, before);
      Undo();
      std::vector<std::string> now = Saved(path);
      ASSERT_TRUE(now == before) << "undo" << Differences(before, now);
      Redo();
      now = Saved(path);
      ASSERT_TRUE(now == removed) << "redo" << Differences(removed, now);
      Undo();
      now = Saved(path);
      ASSERT_TRUE(now == before) << "second undo" << Differences(before, now);
    }
  }
}

// A redo of a removal of many points (one record per point) leaves what the
// removal left: the same file, the same level of detail on every point, and
// each track it touched announced once, not once per point (every view
// redraws the whole track on each announcement).
TEST_F(TrackRemoveFile, RedoOfAManyPointRemovalEqualsTheRemoval)
{
  auto modified = [this] {
    std::vector<Event> v;
    for (const Event& e : events)
      if (e.id == DBModified)
        v.push_back(e);
    events.clear();
    return v;
  };
  const struct {
    const char* name;
    int level;
    int every;    // every so many points of "A" and "B" between their ends
    bool wholeC;  // and every point of "C", which goes with its last ones
  } cases[] = {
      {"a third of both tracks", 20, 3, false},
      {"every tenth, the hidden points around them too", 10, 10, false},
      {"every fifth, and a whole track", 20, 5, true},
      {"one point", 20, 0, false},
  };
  std::mt19937 rng(7);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    trackForgetHistory();
    for (qelLine_C* l : Lines())
      qelLine_C::Delete(l, false);
    Zoom(20);
    qelLine_C* a = Teeth(u"A", 600, kT0, rng);
    qelLine_C* b = Teeth(u"B", 400, kT0 + 5000 * kSecond, rng);
    qelLine_C* whole = Teeth(u"C", 50, kT0 + 9000 * kSecond, rng);
    Zoom(c.level);
    qelObjList_C list;
    for (qelLine_C* l : {a, b}) {
      const std::vector<qelWayPoint_C*> pts = Points(l);
      for (size_t i = 1; i + 1 < pts.size(); ++i)
        if (c.every > 0 ? i % c.every == 0 : (l == a && i == 300))
          list.AddTail(pts[i]);
    }
    if (c.wholeC)
      for (qelWayPoint_C* q : Points(whole))
        list.AddTail(q);
    events.clear();
    ASSERT_EQ(cmd->RemoveObject(&list).status, CmdDone);
    const std::vector<Event> removalEvents = modified();
    const std::vector<std::string> removed = Saved(p.Db()), removedLevels = Levels();

    Undo();
    ASSERT_NE(Saved(p.Db()), removed);
    events.clear();
    Redo();
    EXPECT_EQ(modified(), removalEvents);
    EXPECT_EQ(Levels(), removedLevels);
    const std::vector<std::string> now = Saved(p.Db());
    EXPECT_TRUE(now == removed) << Differences(removed, now);
  }
}

// An undo of a removal of many points of a long track gives every point the
// level of detail a rebuild of the whole track gives (the points the removal
// left took levels of the track without the others: kept as they were, the
// map found stretches with no point shown and drew no track), and the file
// as it was. The views are told once, not once per point.
TEST_F(TrackRemoveFile, UndoOfAManyPointRemovalGivesTheLevelsOfARebuild)
{
  auto rebuilt = [&] {
    for (qelLine_C* l : Lines())
      l->BuildZoomLevels();
    return Levels();
  };
  const struct {
    int points;
    int removed;  // spread evenly between the ends of "A"
    int level;
    bool first;   // and "A"'s first point, which holds its start time
    bool wholeB;  // and every point of "B", which goes with its last ones
  } cases[] = {
      {5000, 30, 20, false, false},  {5000, 30, 12, true, false},     {5000, 200, 16, false, false},
      {20000, 30, 10, false, false}, {20000, 200, 20, false, true},   {20000, 200, 13, true, false},
      {5000, 1700, 20, false, false}, {20000, 2000, 8, false, true},
  };
  std::mt19937 rng(11);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.removed << " of " << c.points << " at level " << c.level
                                    << (c.first ? ", the first too" : "") << (c.wholeB ? ", a whole track" : ""));
    trackForgetHistory();
    for (qelLine_C* l : Lines())
      qelLine_C::Delete(l, false);
    Zoom(20);
    qelLine_C* a = Teeth(u"A", c.points, kT0, rng);
    qelLine_C* b = Teeth(u"B", 300, kT0 + 50000 * kSecond, rng);
    const std::vector<std::string> before = Saved(p.Db());
    Zoom(c.level);
    qelObjList_C list;
    const std::vector<qelWayPoint_C*> pts = Points(a);
    if (c.first)
      list.AddTail(pts[0]);
    for (int k = 0; k < c.removed; ++k)
      list.AddTail(pts[1 + size_t(k) * (pts.size() - 2) / c.removed]);
    if (c.wholeB)
      for (qelWayPoint_C* q : Points(b))
        list.AddTail(q);
    ASSERT_EQ(cmd->RemoveObject(&list).status, CmdDone);

    events.clear();
    Undo();
    std::vector<int32_t> kinds;
    for (const Event& e : Of(DBModified))
      kinds.push_back(e.kind);
    const std::vector<int32_t> told = {DBModLineAdded, DBModRecord};
    EXPECT_EQ(kinds, c.wholeB ? told : std::vector<int32_t>(told.begin() + 1, told.end()));
    const std::vector<std::string> undone = Levels();
    EXPECT_EQ(undone, rebuilt());
    // A track that went comes back as a new record.
    std::vector<std::string> now = Saved(p.Db());
    EXPECT_TRUE(c.wholeB || now == before) << Differences(before, now);
    // Redo and a second undo as well.
    Redo();
    now = Levels();
    EXPECT_EQ(now, rebuilt());
    Undo();
    EXPECT_EQ(Levels(), undone);
    now = Saved(p.Db());
    EXPECT_TRUE(c.wholeB || now == before) << Differences(before, now);
  }
}
