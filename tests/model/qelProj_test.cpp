// The project facade: opening, the world map, bounds, line creation and the
// queries by type, map, name and area.
#include "qelProj.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "projTestUtil.h"
#include "qelLineSeg.h"

namespace {

using pt::Ids;
using pt::Items;
using pt::ProjTest;

kyGeoQuad_C Box(double lon1, double lat1, double lon2, double lat2) {
  return kyGeoQuad_C(kyGeoPoint_S(lon1, lat1, 0), kyGeoPoint_S(lon2, lat2, 0));
}

// ---- Opening ------------------------------------------------------------------

TEST(ProjOpen, NewFileGetsOneWorldMapThatReopeningFinds) {
  testenv::TempDir dir;
  std::u16string path = mt::U(dir.file("obuser.poi"));
  kyWStr_C log;
  int32_t worldId = 0;
  {
    // The first project lives in its own block, so it is closed and destroyed before the second
    // one opens the same file.
    qelProj_C proj(&log);
    // A null path leaves the state at not opened rather than failed, and the same object can still
    // open a real file afterwards.
    EXPECT_FALSE(proj.Open(nullptr));
    EXPECT_EQ(proj.GetState(), qelProj_C::stNotOpened);
    ASSERT_TRUE(proj.Open(path.c_str()));
    EXPECT_EQ(proj.GetState(), qelProj_C::stOpen);
    qelMap_C* world = proj.GetWorldMap();
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(std::u16string(world->GetName()), u"GLOBAL");
    EXPECT_TRUE(world->IsGlobal());
    // Kept as a number because the record itself goes with the project at the end of the block.
    worldId = world->fID;
    EXPECT_TRUE(proj.Close());
  }
  qelProj_C again(&log);
  ASSERT_TRUE(again.Open(path.c_str()));
  kyPtrList_C maps;
  // A count of one shows that the second opening found the stored world map. Had it created
  // another, there would be two.
  EXPECT_EQ(again.GetStore()->QueryAll(&maps, qelUT_Map), 1);
  EXPECT_EQ(again.GetWorldMap()->fID, worldId);
}

TEST(ProjOpen, UnreadableFileFailsAndAnswersNothing) {
  testenv::TempDir dir;
  // The text lacks the header of an SQLite file, so the path exists and can be read but holds no
  // database. This ends in stFailed, unlike the null path above.
  ASSERT_TRUE(testenv::WriteText(dir.file("obuser.poi"), "this is not a database, only some text"));
  std::u16string path = mt::U(dir.file("obuser.poi"));
  kyWStr_C log;
  qelProj_C proj(&log);
  EXPECT_FALSE(proj.Open(path.c_str()));
  EXPECT_EQ(proj.GetState(), qelProj_C::stFailed);
  kyPtrList_C list;
  // After a failed opening the facade still accepts calls. Queries find 0, lookups and creators
  // return null, and saving reports false, so callers need no state check to avoid a crash.
  EXPECT_EQ(proj.QueryLines(&list, nullptr, true), 0);
  EXPECT_EQ(proj.GetObject(qelUT_Map, 1), nullptr);
  EXPECT_EQ(proj.CreatePOI(u"p", nullptr, kyIntPoint_S(), kyGeoPoint_S(), nullptr, 0), nullptr);
  EXPECT_FALSE(proj.SaveSummary());
}

TEST_F(ProjTest, RecordAccess) {
  qelPOI_C* a = POI(u"a", 8, 47);
  qelPOI_C* b = POI(u"b", 9, 48);
  EXPECT_EQ(Get<qelPOI_C>(qelUT_POI, b->fID), b);
  EXPECT_EQ(proj->GetObject(qelUT_POI, 0), nullptr);
  EXPECT_EQ(proj->GetObject(qelUT_POI, 99), nullptr);
  EXPECT_EQ(proj->GetObject(0, 1), nullptr);
  // Copied before the deletion, because afterwards the record's own id field no longer holds its
  // id.
  int32_t id = a->fID;
  ASSERT_TRUE(a->Delete());
  // A freed slot is not handed out: its id field holds the free chain.
  EXPECT_EQ(proj->GetObject(qelUT_POI, id), nullptr);
  EXPECT_EQ(qelProj_C::GetUserTypeOf(b), qelUT_POI);
  EXPECT_EQ(qelProj_C::GetUserTypeOf(nullptr), 0);
  EXPECT_TRUE(qelProj_C::IsUserType(b, qelUT_POI));
  EXPECT_FALSE(qelProj_C::IsUserType(b, qelUT_Line));
  // GetUserTypeOf gives 0 for null, so merely comparing that result with the wanted type would say
  // yes here. Null must match no type, not even 0.
  EXPECT_FALSE(qelProj_C::IsUserType(nullptr, 0));
  EXPECT_FALSE(proj->TestObject(b));
  EXPECT_FALSE(proj->TestObject(nullptr));
}

TEST(ProjStatic, DefaultColoursAndZoomThresholds) {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  // Index 13 lies past the ten colours and is still answered, while a negative index is refused.
  EXPECT_TRUE(qelGetDefaultLineColor(13, &r, &g, &b, &a));
  EXPECT_EQ((std::vector<int>{r, g, b, a}), (std::vector<int>{170, 85, 255, 255}));
  EXPECT_TRUE(qelGetDefaultLineColor(0, &r, &g, &b, &a));
  EXPECT_EQ((std::vector<int>{r, g, b, a}), (std::vector<int>{85, 0, 255, 255}));
  EXPECT_FALSE(qelGetDefaultLineColor(-1, &r, &g, &b, &a));
  EXPECT_EQ(qelGetDefaultLineColorCount(), 10);

  const double* t = qelProj_C::GetZoomThresholds();
  // Each threshold is half the one before, which ties these values together: 5.24288 divided by 2
  // to the power of 16 is 0.00008, and one more halving gives 0.00004.
  EXPECT_DOUBLE_EQ(t[0], 5.24288);
  EXPECT_DOUBLE_EQ(t[16], 0.00008);
  EXPECT_DOUBLE_EQ(t[17], 0.00004);
  // Both calls return the same address, so the table is shared and a caller must not free it.
  EXPECT_EQ(qelProj_C::GetZoomThresholds(), t);
}

// ---- Lines ----------------------------------------------------------------------

TEST_F(ProjTest, LineCreationForms) {
  qelLine_C* plain = Line(u"plain");
  ASSERT_NE(plain, nullptr);
  // No map was passed, so the line falls to the world map. It also gets a segment root under the
  // project's root, which the group line below does not have.
  EXPECT_EQ(plain->fMapID, proj->GetWorldMap()->fID);
  ASSERT_NE(plain->GetSegRoot(), nullptr);
  EXPECT_EQ(plain->GetSegRoot()->parent, proj->GetRootSeg());
  // An ordinary line needs a type and is refused without one. A group line may go without, and it
  // gets neither a map nor a segment root.
  EXPECT_EQ(proj->CreateLine(u"no type", nullptr, nullptr, nullptr), nullptr);

  qelLine_C* group = proj->CreateGroupLine(u"group", nullptr, nullptr);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->fIsGroup, 1);
  EXPECT_EQ(group->fMapID, 0);
  EXPECT_EQ(group->GetSegRoot(), nullptr);

  qelPOI_C* poi = POI(u"p", 8, 47);
  qelWayPoint_C* p = Point(plain, 8, 47);
  qelVP_C* vp = proj->CreateVP(u"vp", nullptr, plain, poi, p, nullptr);
  ASSERT_NE(vp, nullptr);
  qelLine_C* under = proj->CreateLineUnderVP(u"under", lineType, vp, nullptr);
  ASSERT_NE(under, nullptr);
  // A line under a via point is tied to it by fVPID. Otherwise it is set up like a plain line, on
  // the world map and with its own segment root.
  EXPECT_EQ(under->fVPID, vp->fID);
  EXPECT_EQ(under->fMapID, proj->GetWorldMap()->fID);
  EXPECT_NE(under->GetSegRoot(), nullptr);
}

TEST_F(ProjTest, QueryLinesByGroupAndName) {
  Line(u"Morning ride");
  Line(u"Evening walk");
  kyPtrList_C list;
  EXPECT_EQ(proj->QueryLines(&list, nullptr, false), 0);  // no group lines
  qelLine_C* group = proj->CreateGroupLine(u"All rides", lineType, nullptr);
  // The flag false limits the query to group lines, while true takes in both kinds. That is why
  // the unnamed query below finds 3: two plain lines and the group.
  EXPECT_EQ(proj->QueryLines(&list, nullptr, false), 1);
  EXPECT_EQ(list.GetHead(), group);
  list.RemoveAll();
  EXPECT_EQ(proj->QueryLines(&list, u"RIDE", true), 2);  // letters without case
  list.RemoveAll();
  EXPECT_EQ(proj->QueryLines(&list, nullptr, true), 3);
  list.RemoveAll();
  // Pattern characters in a name only match themselves.
  EXPECT_EQ(proj->QueryLines(&list, u"%", true), 0);
  EXPECT_EQ(proj->QueryLines(&list, u"'; DROP TABLE Line; --", true), 0);
  // The name above holds a quote that would end an SQL string. The three live lines show that the
  // text was compared as a name and not run as a statement.
  EXPECT_EQ(Live("Line"), 3);
}

// ---- Bounds ---------------------------------------------------------------------

TEST_F(ProjTest, BoundsFromPOIsLinesAndMaps) {
  kyGeoQuad_C q;
  EXPECT_FALSE(proj->GetBounds(&q));  // empty project
  POI(u"only", 8, 47);
  // The return value is false, but the quad is filled all the same with the one position found. A
  // caller that ignores the result gets a point and not an area.
  EXPECT_FALSE(proj->GetBounds(&q));  // a single point is no quad
  EXPECT_TRUE(q.IsPoint());

  // Zero coordinates and single-point lines add nothing.
  POI(u"on the meridian", 0, 50);
  POI(u"on the equator", 20, 0);
  // If any of these three counted, the box would stretch away from the single POI and GetBounds
  // would return true. A coordinate of exactly 0 is treated as not set, even when the other one is
  // valid.
  Point(Line(u"one point"), 30, 60);
  EXPECT_FALSE(proj->GetBounds(&q));

  POI(u"second", 9, 48.5);
  ASSERT_TRUE(proj->GetBounds(&q));
  EXPECT_EQ(q.min.lon, 8);
  EXPECT_EQ(q.max.lat, 48.5);

  qelLine_C* line = Line(u"track");
  Point(line, 7, 46);
  Point(line, 7.5, 46.5);
  CalMap(u"map", 10, 49, 11, 50);
  // The line pushes the minimum out to 7 and 46, and the calibrated map pushes the maximum to 11
  // and 50. Bounds asked for earlier must therefore not be served again.
  ASSERT_TRUE(proj->GetBounds(&q));
  EXPECT_EQ(q.min.lon, 7);
  EXPECT_EQ(q.min.lat, 46);
  EXPECT_EQ(q.max.lon, 11);
  EXPECT_EQ(q.max.lat, 50);

  // The world map covers the project.
  kyGeoQuad_C world;
  proj->GetWorldMap()->GetBounds(&world);
  EXPECT_EQ(world.min.lon, 7);
  EXPECT_EQ(world.max.lat, 50);
  EXPECT_EQ(proj->GetWorldMap()->fBeCal, 1);

  // Bounds are rebuilt at open the same way.
  Reopen();
  ASSERT_TRUE(proj->GetBounds(&q));
  EXPECT_EQ(q.min.lon, 7);
  EXPECT_EQ(q.max.lat, 50);
}

TEST_F(ProjTest, TracksAlongAParallelOrAMeridianStillCount) {
  struct Case {
    const char* what;
    std::vector<std::pair<double, double>> a, b;  // the points of two tracks
    double minLon, minLat, maxLon, maxLat;
  };
  // Each track is flat in one direction, so its own box has no area. In the third case longitudes
  // 7 to 8 at latitude 46 join 7.5 to 9 at latitude 45, giving 7, 45, 9, 46.
  const Case cases[] = {
      {"east-west", {{7, 46}, {8, 46}}, {}, 7, 46, 8, 46},
      {"north-south", {{7, 46}, {7, 47.5}}, {}, 7, 46, 7, 47.5},
      {"two east-west", {{7, 46}, {8, 46}}, {{7.5, 45}, {9, 45}}, 7, 45, 9, 46},
      {"east-west and north-south", {{7, 46}, {8, 46}}, {{9, 40}, {9, 41}}, 7, 40, 9, 46},
  };
  for (const Case& c : cases) {
    kyPtrList_C old;
    proj->QueryLines(&old, nullptr, true);
    // The lines of the previous case are gathered in a list first and deleted afterwards, so no
    // query is running over the table while it changes.
    for (qelLine_C* l : Items<qelLine_C>(old)) qelLine_C::Delete(l, false);
    for (const auto* pts : {&c.a, &c.b}) {
      if (pts->empty()) continue;
      qelLine_C* line = Line(u"t");
      for (const auto& [lon, lat] : *pts) Point(line, lon, lat);
    }
    proj->MarkBoundsStale();
    kyGeoQuad_C q;
    proj->GetBounds(&q);
    // The result of GetBounds is not what counts here. The quad has to report an extent even if it
    // has width without height, or height without width.
    EXPECT_TRUE(q.HasExtent()) << c.what;
    EXPECT_EQ(q.min.lon, c.minLon) << c.what;
    EXPECT_EQ(q.min.lat, c.minLat) << c.what;
    EXPECT_EQ(q.max.lon, c.maxLon) << c.what;
    EXPECT_EQ(q.max.lat, c.maxLat) << c.what;
  }
}

// ---- Queries --------------------------------------------------------------------

TEST_F(ProjTest, QueryPOIsByMapAndQuad) {
  qelMap_C* map = CalMap(u"m", 0, 0, 20, 60);
  qelPOI_C* a = POI(u"a", 8, 47, map);
  qelPOI_C* b = POI(u"b", 9, 48, map);
  qelPOI_C* c = POI(u"c", 10, 49);
  kyPtrList_C list;
  // A null map and a default quad each mean no restriction. When both are given they combine: the
  // box further down holds b and c, and adding the map leaves b.
  EXPECT_EQ(proj->QueryPOIs(&list, nullptr, kyGeoQuad_C()), 3);
  list.RemoveAll();
  EXPECT_EQ(proj->QueryPOIs(&list, map, kyGeoQuad_C()), 2);
  EXPECT_EQ(Items(list), (std::vector<qelObj_C*>{a, b}));
  list.RemoveAll();
  // An edge through a POI includes it.
  EXPECT_EQ(proj->QueryPOIs(&list, nullptr, Box(9, 48, 10, 49)), 2);
  EXPECT_EQ(Items(list), (std::vector<qelObj_C*>{b, c}));
  list.RemoveAll();
  EXPECT_EQ(proj->QueryPOIs(&list, map, Box(9, 48, 10, 49)), 1);

  // Pixel boxes, bounds included.
  list.RemoveAll();
  // Test POIs sit at a thousand pixels per degree, so a is at 8000, 47000 and b at 9000, 48000.
  // Both lie exactly on corners of this box, and c is outside.
  EXPECT_EQ(proj->QueryPOIsInPixelBox(&list, nullptr, kyIntRect_S(8000, 47000, 9000, 48000)), 2);
  list.RemoveAll();
  EXPECT_EQ(proj->QueryPOIsInPixelBox(&list, nullptr, kyIntRect_S()), 3);
}

TEST_F(ProjTest, QueryObjectsByMaskAreaNameAndZoom) {
  qelMap_C* world = proj->GetWorldMap();
  qelLine_C* line = Line(u"walk");
  std::vector<qelWayPoint_C*> pts;
  // The points run east from 8 to 8.11 while the latitude repeats 47, 47.004 and 47.008. The boxes
  // below are chosen so that only the longitude decides which points are inside.
  for (int i = 0; i < 12; ++i) pts.push_back(Point(line, 8 + i * 0.01, 47 + (i % 3) * 0.004));
  line->BuildZoomLevels();
  Line(u"far away");
  qelPOI_C* poi = POI(u"Hut", 8.05, 47.001);
  POI(u"Lake", 30, 10);
  qelCP_C* cp = proj->CreateCP(u"cp1", world, kyIntPoint_S(5, 5), kyGeoPoint_S(8.02, 47.002, 0));
  ASSERT_NE(cp, nullptr);

  qelTypeMask_S mask;
  mask.Fill(0);
  mask.Add(qelUT_WP);
  kyPtrList_C list;
  // Levels run from 0 to 17. Both 18 and -3 fall outside and switch the level filter off, so all
  // twelve points come back.
  EXPECT_EQ(proj->QueryObjects(&list, world, kyGeoQuad_C(), mask, nullptr, 18), 12);
  list.RemoveAll();
  EXPECT_EQ(proj->QueryObjects(&list, world, kyGeoQuad_C(), mask, nullptr, -3), 12);
  for (int zoom : {0, 10, 17}) {
    list.RemoveAll();
    // The expected number is counted from the points themselves, so the test does not depend on
    // how levels are dealt out. A point with level -1 is not shown at any of these zooms.
    size_t expect = std::count_if(pts.begin(), pts.end(), [zoom](qelWayPoint_C* p) {
      return p->GetMinZoom() != -1 && p->GetMinZoom() <= zoom;
    });
    EXPECT_EQ(proj->QueryObjects(&list, world, kyGeoQuad_C(), mask, nullptr, zoom), static_cast<int>(expect));
    for (qelWayPoint_C* p : Items<qelWayPoint_C>(list)) EXPECT_LE(p->GetMinZoom(), zoom);
  }
  list.RemoveAll();
  EXPECT_GE(proj->QueryObjects(&list, world, kyGeoQuad_C(), mask, nullptr, 0), 1);  // a node's first point

  // Every kind at once, in the order lines, POIs, calibration points, points.
  mask.Fill(1);
  list.RemoveAll();
  kyGeoQuad_C area = Box(8, 47, 8.065, 47.01);
  // Points 0 to 6 have longitudes up to 8.06 and are inside, while point 7 at 8.07 is not. With
  // the line, the hut and the calibration point that makes 1 + 1 + 1 + 7 = 10.
  EXPECT_EQ(proj->QueryObjects(&list, nullptr, area, mask, nullptr, -1), 1 + 1 + 1 + 7);
  std::vector<qelObj_C*> got = Items(list);
  EXPECT_EQ(got[0], line);
  EXPECT_EQ(got[1], poi);
  EXPECT_EQ(got[2], cp);
  EXPECT_EQ(got[3], pts[0]);

  // The name filter reaches lines, POIs and calibration points, not points.
  list.RemoveAll();
  // Only the hut matches "hu". The twelve track points have no part in the name filter and are
  // added in full, because the mask still includes them.
  EXPECT_EQ(proj->QueryObjects(&list, nullptr, kyGeoQuad_C(), mask, u"hu", -1), 1 + 12);
  EXPECT_EQ(list.GetHead(), poi);

  // Pixel boxes: every point inside whatever its level.
  mask.Fill(0);
  mask.Add(qelUT_WP);
  list.RemoveAll();
  // The first two points are at 8000, 47000 and 8010, 47004, the second on the box's edge. The
  // third, at 8020, is outside.
  EXPECT_EQ(proj->QueryObjectsInPixelBox(&list, world, kyIntRect_S(8000, 47000, 8010, 47010), mask, nullptr), 2);
  mask.Add(qelUT_Line);
  list.RemoveAll();
  EXPECT_EQ(proj->QueryObjectsInPixelBox(&list, world, kyIntRect_S(8000, 47000, 8010, 47010), mask, nullptr), 1 + 2);
}

TEST_F(ProjTest, QueryTypesTagsMediaAndMaps) {
  qelType_C* child = proj->CreateType(u"Child", u"c.png", poiType, nullptr, 0, false);
  kyPtrList_C list;
  // A null parent asks for the top level only, so the new child type is absent here and appears
  // when its parent is asked for.
  EXPECT_EQ(proj->QueryChildTypes(&list, nullptr), 2);
  EXPECT_EQ(Items(list), (std::vector<qelObj_C*>{poiType, lineType}));
  list.RemoveAll();
  EXPECT_EQ(proj->QueryChildTypes(&list, poiType), 1);
  EXPECT_EQ(list.GetHead(), child);

  proj->CreateTag(u"red", nullptr, nullptr);
  proj->CreateTag(u"blue", nullptr, nullptr);
  list.RemoveAll();
  EXPECT_EQ(proj->QueryTags(&list), 2);

  qelMedia_C* photo = proj->CreateFile(u"a.jpg", u"/p/a.jpg", 5, nullptr, nullptr);
  qelMedia_C* video = proj->CreateFile(u"b.mp4", u"/p/b.mp4", 7, nullptr, nullptr);
  list.RemoveAll();
  EXPECT_EQ(proj->QueryMedia(&list, 0), 2);
  list.RemoveAll();
  EXPECT_EQ(proj->QueryMedia(&list, 5), 1);
  EXPECT_EQ(list.GetHead(), photo);
  list.RemoveAll();
  EXPECT_EQ(proj->QueryMedia(&list, 7), 1);
  EXPECT_EQ(list.GetHead(), video);

  qelMap_C* top = CalMap(u"top", 0, 0, 1, 1);
  qelMap_C* raw = proj->CreateMap(u"raw", u"raw.jpg", nullptr, nullptr);
  qelMap_C* sub = CalMap(u"sub", 0, 0, 0.5, 0.5, top);
  list.RemoveAll();
  // Without a parent the query covers nested maps too, but not the world map. The raw map counts
  // here and drops out of the next query, which takes calibrated maps only.
  EXPECT_EQ(proj->QueryMaps(&list, nullptr, false, false), 3);
  list.RemoveAll();
  // By fOrder: the world map is the first top-level map, so top is 2.
  EXPECT_EQ(proj->QueryMaps(&list, nullptr, true, false), 2);
  EXPECT_EQ(Items(list), (std::vector<qelObj_C*>{sub, top}));
  list.RemoveAll();
  EXPECT_EQ(proj->QueryMaps(&list, top, false, false), 1);
  EXPECT_EQ(list.GetHead(), sub);
  list.RemoveAll();
  EXPECT_EQ(proj->QueryMaps(&list, nullptr, false, true), 1);
  EXPECT_EQ(list.GetHead(), proj->GetWorldMap());
  (void)raw;

  list.RemoveAll();
  // The area begins at 0.8, so it overlaps the top map, which reaches to 1. The nested map ends at
  // 0.5 and is not touched.
  EXPECT_EQ(proj->QueryMapsInArea(&list, Box(0.8, 0.8, 2, 2)), 1);
  EXPECT_EQ(list.GetHead(), top);
  list.RemoveAll();
  EXPECT_EQ(proj->QueryMapsInArea(&list, kyGeoQuad_C()), 2);
}

TEST_F(ProjTest, MarkedPOIsLastUntilTheProjectCloses) {
  qelPOI_C* marked = proj->CreatePOI(u"m", poiType, kyIntPoint_S(1, 1), kyGeoPoint_S(8, 47, 0), nullptr, 1);
  qelPOI_C* other = proj->CreatePOI(u"o", poiType, kyIntPoint_S(1, 1), kyGeoPoint_S(8, 47, 0), nullptr, 2);
  EXPECT_TRUE(marked->IsMarked());
  // Only the last argument 1 sets the mark, which is the value 128 in fUserFlag. The 2 given to
  // the other POI leaves the field at 0.
  EXPECT_EQ(marked->fUserFlag, 128);
  EXPECT_EQ(other->fUserFlag, 0);
  kyPtrList_C list;
  EXPECT_EQ(proj->QueryMarkedPOIs(&list), 1);
  EXPECT_EQ(list.GetHead(), marked);
  Reopen();
  list.RemoveAll();
  EXPECT_EQ(proj->QueryMarkedPOIs(&list), 0);
  // The old pointer ended with the closed project, so the record is looked up again. The marked
  // POI was the first one created and has id 1.
  EXPECT_FALSE(Get<qelPOI_C>(qelUT_POI, 1)->IsMarked());
}

TEST_F(ProjTest, PointTimeOrderingIsValid) {
  qelLine_C* line = Line(u"t");
  // Makes points whose times share the high word and differ in the low one, so the low word has to
  // decide the order. Points made with the plain helper have no time.
  auto at = [&](uint32_t low) {
    return qelLine_C::AddLoggedPoint(proj.get(), line, kyIntPoint_S(1, 1), kyGeoPoint_S(8, 47, 0), nullptr, 30000000,
                                     low, 0, nullptr, 0, 0, 0, 0, 0, 0, 0, 0);
  };
  qelWayPoint_C* late = at(500);
  qelWayPoint_C* untimed1 = Point(line, 8.1, 47);
  qelWayPoint_C* early = at(100);
  qelWayPoint_C* untimed2 = Point(line, 8.2, 47);
  // Two untimed points must compare equal both ways round. If each came before the other, the
  // ordering would be invalid and std::stable_sort would have undefined behaviour.
  EXPECT_EQ(qelComparePointTime(untimed1, untimed2), 0);
  EXPECT_EQ(qelComparePointTime(untimed2, untimed1), 0);
  EXPECT_EQ(qelComparePointTime(early, untimed1), -1);
  EXPECT_EQ(qelComparePointTime(untimed1, early), 1);
  EXPECT_EQ(qelComparePointTime(early, late), -1);
  EXPECT_EQ(qelComparePointTime(late, late), 0);
  std::vector<qelWayPoint_C*> v = {untimed1, late, untimed2, early};
  std::stable_sort(v.begin(), v.end(), qelPointTimeLess);
  // Timed points come first, by time. The untimed ones are equal to each other, so the stable sort
  // keeps them in their starting order.
  EXPECT_EQ(v, (std::vector<qelWayPoint_C*>{early, late, untimed1, untimed2}));
}

}  // namespace
