// Raster map records: calibration, corners, grid values, order, what belongs
// to a map, overlapping maps, calibration points and deleting a map.
#include <gtest/gtest.h>

#include "projTestUtil.h"
#include "storeInvariants.h"

namespace {

using pt::Ids;
using pt::Items;
using pt::ProjTest;

// Arguments run west, south, east, north: longitude comes before latitude in each pair, as in
// kyGeoPoint_S. The altitude is fixed at 0.
kyGeoQuad_C Box(double lon1, double lat1, double lon2, double lat2) {
  return kyGeoQuad_C(kyGeoPoint_S(lon1, lat1, 0), kyGeoPoint_S(lon2, lat2, 0));
}

// Eight values in the order LB, LU, RU, RB, longitude before latitude. The vectors are compared
// with ==, so a corner must come back as exactly the same double, also after a reload.
std::vector<double> Corners(const qelMap_C* m) {
  return {m->fMapLBLong, m->fMapLBLati, m->fMapLULong, m->fMapLULati,
          m->fMapRULong, m->fMapRULati, m->fMapRBLong, m->fMapRBLati};
}

using MapTest = ProjTest;

TEST_F(MapTest, CalibrationSetsCornersAndWidensTheWorldMap) {
  qelMap_C* m = proj->CreateMap(u"m", u"m.jpg", nullptr, nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->fMapGlobal, 0);
  // This call repeats the name and passes no file. It must give null, not a second record.
  EXPECT_EQ(proj->CreateMap(u"m", nullptr, nullptr, nullptr), nullptr);
  // A rotated quad: the corners are taken in LB, LU, RU, RB order.
  m->Calibrate(kyGeoQuad_C(8, 47, 8.1, 48, 9, 48.1, 8.9, 47.1));
  EXPECT_EQ(m->fBeCal, 1);
  EXPECT_EQ(Corners(m), (std::vector<double>{8, 47, 8.1, 48, 9, 48.1, 8.9, 47.1}));
  // The world map counts as georeferenced: its box only grows (from 0).
  qelMap_C* world = proj->GetWorldMap();
  // The quad spans 8 to 9 in longitude and 47 to 48.1 in latitude. Joined with the zeros the world
  // map starts from, that makes 0 to 9 and 0 to 48.1.
  EXPECT_EQ(Corners(world), (std::vector<double>{0, 0, 0, 48.1, 9, 48.1, 9, 0}));

  qelMap_C* n = proj->CreateMap(u"n", u"n.jpg", nullptr, nullptr);
  n->Calibrate(Box(-7, 47.5, 8.5, 49));
  // Only two sides move: west from 0 to -7 and north from 48.1 to 49. The new map's east side,
  // 8.5, lies inside the 9 already reached, and its south side, 47.5, lies above 0.
  EXPECT_EQ(Corners(world), (std::vector<double>{-7, 0, -7, 49, 9, 49, 9, 0}));

  kyGeoQuad_C q = m->GetCornerQuad();
  // Corner 1 is LU with latitude 48, whereas the box maximum of 48.1 comes from RU. A rotated
  // quad's box is therefore wider than any single edge suggests.
  EXPECT_EQ(q.corner[1].lat, 48);
  EXPECT_EQ(q.max.lat, 48.1);

  // Stored as in memory.
  const int32_t id = m->fID;
  // The id is read before Reopen and the record is fetched again by it. The pointers obtained
  // earlier are not used past this point.
  Reopen();
  qelMap_C* again = Get<qelMap_C>(qelUT_Map, id);
  EXPECT_EQ(Corners(again), (std::vector<double>{8, 47, 8.1, 48, 9, 48.1, 8.9, 47.1}));
  EXPECT_EQ(again->fBeCal, 1);

  // Anything but a valid quad takes the calibration away.
  again->Calibrate(kyGeoQuad_C());
  EXPECT_EQ(again->fBeCal, 0);
  EXPECT_EQ(Corners(again), std::vector<double>(8, 0.0));
  // The flag is also read by SQL, because the check on the field alone would pass even if the
  // change had never been written.
  EXPECT_EQ(Int("SELECT fBeCal FROM Map WHERE fID=" + std::to_string(id) + ";"), 0);
}

TEST_F(MapTest, ExtendingCorners) {
  qelMap_C* m = proj->CreateMap(u"m", u"m.jpg", nullptr, nullptr);
  // An uncalibrated map takes the quad's box.
  EXPECT_TRUE(m->ExtendCorners(Box(8, 47, 9, 48), true));
  // The box 8 to 9 by 47 to 48, written out in corner order: LB (8,47), LU (8,48), RU (9,48), RB
  // (9,47).
  EXPECT_EQ(Corners(m), (std::vector<double>{8, 47, 8, 48, 9, 48, 9, 47}));
  EXPECT_EQ(m->fBeCal, 1);
  // A quad inside changes and writes nothing.
  CountWrites("Map");
  EXPECT_FALSE(m->ExtendCorners(Box(8.2, 47.2, 8.8, 47.8), true));
  EXPECT_EQ(Writes(), 0);
  EXPECT_FALSE(m->ExtendCorners(kyGeoQuad_C(), true));
  // Growing on two sides writes once.
  EXPECT_TRUE(m->ExtendCorners(Box(7.5, 47.5, 8.5, 48.5), true));
  // West goes from 8 to 7.5 and north from 48 to 48.5. East stays 9 and south stays 47, since the
  // new quad's 8.5 and 47.5 lie inside them.
  EXPECT_EQ(Corners(m), (std::vector<double>{7.5, 47, 7.5, 48.5, 9, 48.5, 9, 47}));
  EXPECT_EQ(Writes(), 1);

  // Clearing leaves the same state as calibrating with an invalid quad: the flag at 0 and eight
  // zeros.
  m->ClearCorners(true);
  EXPECT_EQ(m->fBeCal, 0);
  EXPECT_EQ(Corners(m), std::vector<double>(8, 0.0));
}

TEST_F(MapTest, NamesGridAndOrder) {
  qelMap_C* a = proj->CreateMap(u"a", u"a.jpg", nullptr, nullptr);
  qelMap_C* b = proj->CreateMap(u"b", u"b.jpg", nullptr, nullptr);
  qelMap_C* c = proj->CreateMap(u"c", u"c.jpg", nullptr, nullptr);
  // The world map is the first top-level map.
  EXPECT_EQ((std::vector<int32_t>{a->fOrder, b->fOrder, c->fOrder}), (std::vector<int32_t>{2, 3, 4}));
  // The last argument names the map to insert behind. The new map takes 3, right after a, and b
  // and c shift up to 4 and 5.
  qelMap_C* ab = proj->CreateMap(u"ab", u"ab.jpg", nullptr, a);
  EXPECT_EQ((std::vector<int32_t>{a->fOrder, ab->fOrder, b->fOrder, c->fOrder}),
            (std::vector<int32_t>{2, 3, 4, 5}));
  // With no predecessor the map goes to the front, even ahead of the world map: c drops from 5 to
  // 1 and the four others each move up by one.
  c->MoveAfter(nullptr);
  EXPECT_EQ(c->fOrder, 1);
  EXPECT_EQ(proj->GetWorldMap()->fOrder, 2);
  EXPECT_EQ((std::vector<int32_t>{a->fOrder, ab->fOrder, b->fOrder}), (std::vector<int32_t>{3, 4, 5}));
  // Moving backwards closes the gap: a leaves 3, ab and b slide down to 3 and 4, and a takes 5
  // behind b.
  a->MoveAfter(b);
  EXPECT_EQ((std::vector<int32_t>{ab->fOrder, b->fOrder, a->fOrder}), (std::vector<int32_t>{3, 4, 5}));

  qelMap_C* child = proj->CreateMap(u"child", u"ch.jpg", a, nullptr);
  EXPECT_EQ(child->GetParent(), a);
  // Order numbers are counted per parent, so the first child gets 1 although five top-level maps
  // exist.
  EXPECT_EQ(child->fOrder, 1);
  kyPtrList_C list;
  EXPECT_EQ(a->QueryChildMaps(&list), 1);
  // The target is a top-level map while child sits under a. The two do not share a number
  // sequence, so the call must change nothing.
  child->MoveAfter(b);  // another parent's map
  EXPECT_EQ(child->fOrder, 1);

  EXPECT_TRUE(a->SetName(u"renamed"));
  EXPECT_TRUE(a->SetFile(u"new.jpg"));
  a->SetGrid(3, 256, 2000, 1500);
  uint8_t level;
  uint16_t size;
  int32_t w, h;
  const int32_t id = a->fID;
  // Name, file and grid are checked only after reopening, so the setters must have reached the
  // database and not just the object.
  Reopen();
  qelMap_C* again = Get<qelMap_C>(qelUT_Map, id);
  again->GetGrid(&level, &size, &w, &h);
  EXPECT_EQ(level, 3);
  EXPECT_EQ(size, 256);
  EXPECT_EQ(w, 2000);
  EXPECT_EQ(h, 1500);
  EXPECT_EQ(std::u16string(again->GetName()), u"renamed");
  EXPECT_EQ(std::u16string(again->GetFile()), u"new.jpg");
}

TEST_F(MapTest, WhatBelongsToAMap) {
  qelMap_C* m = CalMap(u"m", 7, 46, 9, 48);
  qelPOI_C* p = POI(u"p", 8, 47, m);
  POI(u"elsewhere", 8, 47);
  qelCP_C* cp = proj->CreateCP(u"cp", m, kyIntPoint_S(10, 20), kyGeoPoint_S(8, 47, 0));
  qelLine_C* line = Line(u"l", m);
  std::vector<qelWayPoint_C*> pts;
  // The latitude alternates between 47 and 47.003, so the points do not lie on one straight line
  // when the zoom levels are built.
  for (int i = 0; i < 8; ++i) pts.push_back(Point(line, 8 + 0.01 * i, 47 + 0.003 * (i % 2), m));
  line->BuildZoomLevels();
  kyPtrList_C list;
  EXPECT_EQ(m->QueryPOIs(&list), 1);
  EXPECT_EQ(list.GetHead(), p);
  list.RemoveAll();
  EXPECT_EQ(m->QueryCPs(&list), 1);
  EXPECT_EQ(list.GetHead(), cp);
  list.RemoveAll();
  EXPECT_EQ(m->QueryLines(&list), 1);
  // Neither the high level nor the negative one filters anything: all eight points come back,
  // whatever minimum zoom they hold.
  for (int level : {18, -7}) {
    list.RemoveAll();
    EXPECT_EQ(m->QueryPoints(&list, level), 8);
  }
  list.RemoveAll();
  int shown = 0;
  // The expected count is derived from the points themselves, so the test does not depend on which
  // levels BuildZoomLevels hands out. A minimum zoom of -1 is ruled out first, because it would
  // otherwise pass the comparison with 5.
  for (qelWayPoint_C* w : pts) shown += w->GetMinZoom() != -1 && w->GetMinZoom() <= 5;
  EXPECT_EQ(m->QueryPoints(&list, 5), shown);
  // A matching count could still hide wrong points, so each returned point is checked against the
  // same two conditions.
  for (qelWayPoint_C* w : Items<qelWayPoint_C>(list)) {
    EXPECT_NE(w->GetMinZoom(), -1);
    EXPECT_LE(w->GetMinZoom(), 5);
  }
}

TEST_F(MapTest, OverlappingMaps) {
  qelMap_C* a = CalMap(u"a", 0, 0, 2, 2);
  qelMap_C* b = CalMap(u"b", 1, 1, 3, 3);
  qelMap_C* c = CalMap(u"c", 10, 10, 11, 11);
  proj->CreateMap(u"raw", u"raw.jpg", nullptr, nullptr);
  kyPtrList_C list;
  // The uncalibrated map "raw" has no corners to compare and is not among the three.
  EXPECT_EQ(proj->GetWorldMap()->QueryOverlapping(&list, kyGeoQuad_C()), 3);
  list.RemoveAll();
  EXPECT_EQ(a->QueryOverlapping(&list, kyGeoQuad_C()), 1);  // its own corners
  EXPECT_EQ(list.GetHead(), b);
  list.RemoveAll();
  // The box from 1.5 to 10.5 meets all three calibrated maps, including a, which is the one asking
  // and is left out.
  EXPECT_EQ(a->QueryOverlapping(&list, Box(1.5, 1.5, 10.5, 10.5)), 2);  // not itself
  EXPECT_EQ(Items(list), (std::vector<qelObj_C*>{b, c}));
  list.RemoveAll();
  // Only b reaches into this box: a ends at 2 and c starts at 10.
  EXPECT_EQ(proj->QueryMapsInArea(&list, Box(2.5, 2.5, 4, 4)), 1);
}

TEST_F(MapTest, CalibrationPoints) {
  qelMap_C* m = proj->CreateMap(u"m", u"m.jpg", nullptr, nullptr);
  qelCP_C* cp = proj->CreateCP(u"cp", m, kyIntPoint_S(10, 20), kyGeoPoint_S(8, 47, 300));
  ASSERT_NE(cp, nullptr);
  EXPECT_EQ(cp->GetMap(), m);
  CountWrites("CP");
  cp->SetPoint(kyIntPoint_S(10, 20), kyGeoPoint_S(8, 47, 999));  // altitude is not kept
  EXPECT_EQ(Writes(), 0);
  cp->SetPoint(kyIntPoint_S(11, 21), kyGeoPoint_S(8.5, 47.5, 0));
  // Pixel position and coordinate both changed, and two writes are counted for the one call.
  EXPECT_EQ(Writes(), 2);
  EXPECT_TRUE(cp->SetName(u"renamed"));
  EXPECT_EQ(std::u16string(cp->GetName()), u"renamed");
  cp->Delete();
  // A deleted record can still be asked through its old pointer whether it is free. The deletion
  // tests below rely on this too.
  EXPECT_TRUE(cp->IsFree());
  EXPECT_EQ(Live("CP"), 0);
}

// ---- Deleting a map -------------------------------------------------------------------

struct MapDeleteTest : ProjTest {
  qelMap_C* map = nullptr;
  qelMap_C* child = nullptr;
  qelPOI_C* poi = nullptr;
  qelLine_C* line = nullptr;
  qelCP_C* cp = nullptr;
  qelPOI_C* childPoi = nullptr;
  int32_t mapId = 0;

  // The flag decides only whether the map itself is calibrated; its child never is. Each of the
  // two maps gets a POI, and the calibration point, the line and its two track points belong to
  // the parent.
  void Build(bool calibrated) {
    map = calibrated ? CalMap(u"m", 7, 46, 9, 48) : proj->CreateMap(u"m", u"m.jpg", nullptr, nullptr);
    mapId = map->fID;
    child = proj->CreateMap(u"child", u"c.jpg", map, nullptr);
    poi = POI(u"p", 8, 47, map);
    childPoi = POI(u"cp", 8, 47, child);
    cp = proj->CreateCP(u"cp", map, kyIntPoint_S(1, 1), kyGeoPoint_S(8, 47, 0));
    line = Line(u"l", map);
    Point(line, 8, 47, map);
    Point(line, 8.1, 47.1, map);
  }
};

TEST_F(MapDeleteTest, TheWorldMapStays) {
  qelMap_C* world = proj->GetWorldMap();
  POI(u"p", 8, 47, world);
  // Even the request to delete the objects along with the map has no effect here: the world map
  // and its POI both survive.
  world->Delete(true);
  EXPECT_FALSE(world->IsFree());
  EXPECT_EQ(Live("POI"), 1);
}

TEST_F(MapDeleteTest, ACalibratedMapHandsItsObjectsToTheWorldMap) {
  Build(true);
  // With false, a calibrated map passes its POIs and lines on. Its calibration points are not
  // passed on but deleted with it.
  map->Delete(false);
  const int32_t world = proj->GetWorldMap()->fID;
  EXPECT_TRUE(map->IsFree());
  EXPECT_TRUE(cp->IsFree());
  EXPECT_TRUE(child->IsFree());
  EXPECT_FALSE(poi->IsFree());
  EXPECT_FALSE(line->IsFree());
  EXPECT_EQ(poi->fMapID, world);
  EXPECT_EQ(line->fMapID, world);
  // Its track points go along.
  EXPECT_EQ(Int("SELECT COUNT(*) FROM WP WHERE fZero=0 AND fMapID=" + std::to_string(world) + ";"), 2);
  // The uncalibrated child's POI is deleted with the child.
  EXPECT_TRUE(childPoi->IsFree());
  EXPECT_EQ(storeinv::CheckStore(st(), proj->GetRootSeg()), "");
  Reopen();
  // What is left is the world map, the parent's POI and the line.
  EXPECT_EQ(Live("Map"), 1);
  EXPECT_EQ(Live("POI"), 1);
  EXPECT_EQ(Live("Line"), 1);
}

TEST_F(MapDeleteTest, AnUncalibratedMapTakesItsObjectsAlong) {
  Build(false);
  // Passing false does not save the objects here: without a calibration they are deleted just as
  // true deletes those of a calibrated map.
  map->Delete(false);
  for (qelObj_C* o : std::vector<qelObj_C*>{map, cp, child, poi, childPoi, line}) EXPECT_TRUE(o->IsFree());
  EXPECT_EQ(Live("WP"), 0);
  EXPECT_EQ(storeinv::CheckStore(st(), proj->GetRootSeg()), "");
}

TEST_F(MapDeleteTest, DeletingObjectsOfACalibratedMap) {
  Build(true);
  kyGeoQuad_C q;
  ASSERT_TRUE(proj->GetBounds(&q));
  // The western bound of 7 can come only from the map's corner, since the POIs and track points
  // start at 8. This shows that the corners counted before the deletion.
  EXPECT_EQ(q.min.lon, 7);
  map->Delete(true);
  for (qelObj_C* o : std::vector<qelObj_C*>{map, cp, child, poi, childPoi, line}) EXPECT_TRUE(o->IsFree());
  // Its corners no longer count in the project bounds.
  EXPECT_FALSE(proj->GetBounds(&q));
  EXPECT_EQ(storeinv::CheckStore(st(), proj->GetRootSeg()), "");
}

}  // namespace
