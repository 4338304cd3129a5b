// The segment index of tracks and their levels of detail, on real project
// files.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "kyPtrList.h"
#include "lineTestUtil.h"

namespace {

using lt::ProjectTest;

// The sizes add up to more than the track has points, because neighbouring nodes both count the
// point they share: {512, 2} stands for 513 points.
std::vector<int32_t> NodeSizes(const qelLine_C* line) {
  std::vector<int32_t> v;
  for (qelLineSeg_C* n : ProjectTest::Nodes(line)) v.push_back(n->pointCount);
  return v;
}

struct LineIndex : ProjectTest {};

// Each node after the first starts with the last point of the one before, so it brings at most 511
// new points. 1024 points thus give 512 + 512 + 2, less the two shared ones, and a last node of 2
// is the shared point plus a single new one.
TEST_F(LineIndex, NodesOfAtMost512PointsShareTheirBoundaries) {
  struct Case {
    int points;
    std::vector<int32_t> nodes;
  } cases[] = {
      {1, {1}}, {2, {2}}, {512, {512}}, {513, {512, 2}}, {1023, {512, 512}}, {1024, {512, 512, 2}},
  };
  // Reopen loads the project again, so the tracks are found afterwards by id; ids[i] belongs to
  // cases[i].
  std::vector<int32_t> ids;
  for (const Case& c : cases) {
    qelLine_C* line = Straight(c.points);
    ids.push_back(line->fID);
    // Appending builds the nodes as a rebuild from the chain does.
    EXPECT_EQ(NodeSizes(line), c.nodes) << c.points << " appended";
    // The index is dropped first, so that the second comparison sees nodes made from the point
    // chain alone.
    line->ClearSegments();
    line->RebuildSegments();
    EXPECT_EQ(NodeSizes(line), c.nodes) << c.points << " rebuilt";
    EXPECT_EQ(line->GetPointCount(), c.points);
    EXPECT_NEAR(line->GetLength(), Measure(line), 1e-9);
  }
  EXPECT_SOUND(proj);
  Reopen();
  for (size_t i = 0; i < ids.size(); ++i) {
    auto* line = static_cast<qelLine_C*>(store()->GetObject(qelUT_Line, ids[i]));
    EXPECT_EQ(NodeSizes(line), cases[i].nodes) << cases[i].points << " reopened";
  }
  EXPECT_SOUND(proj);
}

// A full node splits into 259 and 254 points with index 258 shared, then the new point joins the
// half it falls in. After index 300 that is the second half, giving 259 and 255; after index 100
// it is the first, giving 260 and 254. An insert right after the shared point counts for the
// second half. Behind the very last point nothing is split: a new node of 2 starts instead.
TEST_F(LineIndex, InsertIntoAFullNodeSplitsIt) {
  struct Case {
    int points, after;
    std::vector<int32_t> nodes;
  } cases[] = {
      {1024, 300, {259, 255, 512, 2}},  // a full node with a next one
      {512, 100, {260, 254}},           // the full last node, inside
      {512, 511, {512, 2}},             // the full last node, at its end
      {1024, 258, {259, 255, 512, 2}},  // right after the split point
  };
  for (const Case& c : cases) {
    qelLine_C* line = Straight(c.points);
    ASSERT_NE(Add(line, 8.2, 10.001, Points(line)[c.after]), nullptr);
    EXPECT_EQ(NodeSizes(line), c.nodes) << c.points << " after " << c.after;
    EXPECT_EQ(line->GetPointCount(), c.points + 1);
    ASSERT_SOUND(proj);
  }
}

// Inner points lie on the chord and get -1, kept at no level. The nodes span indexes 0-511,
// 511-1022 and 1022-1099, and their boundaries get level 0 just like the two ends, whatever their
// distance.
TEST_F(LineIndex, StraightLineKeepsOnlyEndsAndBoundaries) {
  qelLine_C* line = Straight(1100);
  line->BuildZoomLevels();
  std::vector<qelWayPoint_C*> pts = Points(line);
  for (size_t i = 0; i < pts.size(); ++i) {
    bool kept = i == 0 || i == 511 || i == 1022 || i == 1099;
    ASSERT_EQ(pts[i]->GetMinZoom(), kept ? 0 : -1) << i;
  }
}

// The expected levels fit thresholds that start at 5.24288 and halve with each level; a point gets
// the first level whose threshold is not above its distance. For 1.0, level 2 (1.31072) is too
// coarse and level 3 (0.65536) fits. A distance must exceed 0.00004 to be kept at all, so exactly
// 0.00004 gives -1.
TEST_F(LineIndex, LevelFollowsDistanceFromTheChord) {
  // The middle point of three lies d degrees off the chord.
  struct Case {
    double d;
    int level;
  } cases[] = {
      {6.0, 0},      {5.24288, 0},  {1.0, 3},      {0.0001, 16},  {0.00008, 16},
      {0.00007, 17}, {0.00005, 17}, {0.00004, -1}, {0.00001, -1},
  };
  for (const Case& c : cases) {
    // Both ends have latitude 0, so the chord runs along the parallel and the middle point's
    // latitude is its distance.
    qelLine_C* line = MakeLine(3, [&](int i) { return std::make_pair(i * 1.0, i == 1 ? c.d : 0.0); });
    line->BuildZoomLevels();
    std::vector<qelWayPoint_C*> pts = Points(line);
    EXPECT_EQ(pts[0]->GetMinZoom(), 0);
    EXPECT_EQ(pts[1]->GetMinZoom(), c.level) << c.d;
    EXPECT_EQ(pts[2]->GetMinZoom(), 0);
  }
}

// Point 2 is 1.0 off the chord from 0 to 4 and gets level 3. Point 1 is only 0.001 off that chord,
// but roughly half a degree off the one from 0 to 2, which gives level 4; point 3 mirrors it on
// the other side.
TEST_F(LineIndex, SimplificationDescendsIntoBothHalves) {
  // The farthest point splits the line; each half keeps its own farthest.
  const double lat[] = {0, 0.001, 1.0, 0, 0};
  qelLine_C* line = MakeLine(5, [&](int i) { return std::make_pair(i * 1.0, lat[i]); });
  line->BuildZoomLevels();
  std::vector<int> levels;
  for (qelWayPoint_C* p : Points(line)) levels.push_back(p->GetMinZoom());
  EXPECT_EQ(levels, (std::vector<int>{0, 4, 3, 4, 0}));

  kyPtrList_C z0, z3, all, none;
  // A query returns the points whose level is at most the zoom asked for: the two ends at 0, the
  // peak as well at 3. With -1 the level does not filter.
  EXPECT_EQ(line->QueryPoints(&z0, 0), 2);
  EXPECT_EQ(line->QueryPoints(&z3, 3), 3);
  EXPECT_EQ(line->QueryPoints(&all, 18), 5);
  EXPECT_EQ(line->QueryPoints(&none, -1), 5);
  EXPECT_EQ(z3.GetAt(z3.FindIndex(1)), Points(line)[2]);
}

// Plain Douglas-Peucker, point by point, with the line's own distance: the
// levels the block-skipping scan must reproduce exactly.
std::vector<int> PlainLevels(const qelLine_C* line) {
  std::vector<qelWayPoint_C*> pts = ProjectTest::Points(line);
  std::vector<double> lod(pts.size(), 0.0);
  // Index ranges still to be simplified, ends included. They do not influence each other, so the
  // order in which they are taken is free. The track needs at least one point.
  std::vector<std::pair<size_t, size_t>> stack{{0, pts.size() - 1}};
  while (!stack.empty()) {
    auto [a, b] = stack.back();
    stack.pop_back();
    double best = 0.0;
    // 0 can mean "none found", since the scan starts at a + 1 and never reaches index 0.
    size_t keep = 0;
    for (size_t i = a + 1; i < b; ++i) {
      double d = pts[i]->SegmentDistance(pts[a], pts[b]);
      // The strict comparison lets the first of several equally far points win. Another choice
      // would split the range elsewhere and change the levels below it.
      if (d > best) best = d, keep = i;
    }
    // A range whose farthest point is not beyond the limit is dropped whole, and its inner points
    // keep a lod of 0.
    if (keep && best > 0.00004) {
      lod[keep] = best;
      stack.emplace_back(a, keep);
      stack.emplace_back(keep, b);
    }
  }
  std::vector<int> levels(pts.size(), -1);
  levels.front() = levels.back() = 0;
  const double* thresholds = qelProj_C::GetZoomThresholds();
  for (size_t i = 1; i + 1 < pts.size(); ++i) {
    if (lod[i] <= 0.0) continue;
    int level = 0;
    while (level < 18 && thresholds[level] > lod[i]) ++level;
    levels[i] = level;
  }
  // Node boundaries come last because they override what the simplification found, even a -1.
  for (qelLineSeg_C* n : ProjectTest::Nodes(line))
    for (size_t i = 0; i < pts.size(); ++i)
      if (pts[i] == n->firstPoint) levels[i] = 0;
  return levels;
}

// With 3000 points each track has six nodes, so ranges start and end inside nodes as well as cover
// whole ones.
TEST_F(LineIndex, LevelsMatchAPlainPointByPointScan) {
  uint32_t seed = 12345;
  // A small generator with a fixed start value, so the walk is the same in each run. The state
  // wraps at 32 bits; its upper 24 bits are scaled to a value from -0.5 up to, but not including,
  // 0.5.
  auto rnd = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) / double(1u << 24) - 0.5;
  };
  double lon = 8.0, lat = 47.0;
  struct Shape {
    const char* name;
    int points;
    std::function<std::pair<double, double>(int)> at;
  } shapes[] = {
      // Like teeth on a slope: runs reach over most of the track.
      {"teeth", 3000, [](int i) { return std::make_pair(8.0 + i * 1e-4, 47.0 + (i % 150) * 1e-4); }},
      // Square teeth of one height: equal distances, the first must win.
      {"square", 3000, [](int i) { return std::make_pair(8.0 + (i / 2) * 1e-3, 47.0 + ((i + 1) / 2 % 2) * 0.01); }},
      {"random walk", 3000,
       [&](int) {
         // The longitude step lies between 0 and 2e-4, so the walk never turns back west. It
         // ignores the index and depends on the calls made before.
         lon += 1e-4 + rnd() * 2e-4;
         lat += rnd() * 3e-4;
         return std::make_pair(lon, lat);
       }},
  };
  for (const Shape& s : shapes) {
    qelLine_C* line = MakeLine(s.points, s.at);
    line->BuildZoomLevels();
    std::vector<int> levels;
    for (qelWayPoint_C* p : Points(line)) levels.push_back(p->GetMinZoom());
    EXPECT_EQ(levels, PlainLevels(line)) << s.name;
  }
}

// A reopened project computes a track's levels when they are first asked
// for; they are those of the track as it was opened, also when the track
// changes before anything asks.
TEST_F(LineIndex, LevelsOfAReopenedTrackAreThoseItWasOpenedWith) {
  enum Change { kNone, kInsert, kDelete, kMove };
  for (Change change : {kNone, kInsert, kDelete, kMove}) {
    qelLine_C* line =
        MakeLine(200, [](int i) { return std::make_pair(8.0 + i * 0.001, 47.0 + std::sin(i * 0.3) * 0.05); });
    line->BuildZoomLevels();
    std::vector<int> before;
    for (qelWayPoint_C* p : Points(line)) before.push_back(p->GetMinZoom());
    const int32_t id = line->fID;
    Reopen();
    line = static_cast<qelLine_C*>(store()->GetObject(qelUT_Line, id));
    ASSERT_NE(line, nullptr);
    std::vector<qelWayPoint_C*> pts = Points(line);
    // Each change is at a kept point, so far off that a simplification of
    // the changed track would keep other points.
    size_t k = 1;
    while (k + 1 < before.size() && before[k] < 0) ++k;
    ASSERT_LT(k + 1, before.size());
    const double lon = pts[k]->fLongitude;
    if (change == kInsert) {
      // The points are 0.001 apart, so this lies midway between k - 1 and k in longitude. The new
      // point takes index k and is expected at level 0.
      ASSERT_NE(Add(line, lon - 0.0005, 48.0, pts[k - 1]), nullptr);
      before.insert(before.begin() + static_cast<long>(k), 0);
    } else if (change == kDelete) {
      pts[k]->Delete();
      before.erase(before.begin() + static_cast<long>(k));
    } else if (change == kMove) {
      kyGeoPoint_S to(lon, 48.0, 10.0);
      pts[k]->MoveTo(&to);
      before[k] = 0;
    }
    std::vector<int> after;
    // This is the first request for a level since Reopen. An earlier one would compute the levels
    // before the change and leave the late case untested.
    for (qelWayPoint_C* p : Points(line)) after.push_back(p->GetMinZoom());
    EXPECT_EQ(after, before) << change;
    qelLine_C::Delete(line, false);
  }
}

TEST_F(LineIndex, TwoPointLineKeepsItsLevels) {
  qelLine_C* line = Straight(2);
  // 7 is a marker that a simplification would not leave: it would set both ends to 0. Without
  // inner points the values must stay as they are.
  for (qelWayPoint_C* p : Points(line)) p->lodValue = 7;
  line->BuildZoomLevels();
  for (qelWayPoint_C* p : Points(line)) EXPECT_EQ(p->GetMinZoom(), 7);
}

TEST_F(LineIndex, QueryOnOwnMapStopsAtALastPointElsewhere) {
  qelLine_C* line = Straight(5);
  qelMap_C* other = proj->CreateMap(u"Other", u"other.jpg", nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  std::vector<qelWayPoint_C*> pts = Points(line);
  pts[1]->SetMapID(other->fID, true);
  kyPtrList_C own, any;
  EXPECT_EQ(line->QueryPointsOfMap(&own, true, -1), 4);
  EXPECT_EQ(own.Find(pts[1]), nullptr);
  EXPECT_EQ(line->QueryPointsOfMap(&any, false, -1), 5);
  pts[4]->SetMapID(other->fID, true);
  // The list still holds the four points of the first query. Now points 1 and 4 are both
  // elsewhere, which leaves 0, 2 and 3.
  own.RemoveAll();
  EXPECT_EQ(line->QueryPointsOfMap(&own, true, -1), 3);
}

TEST_F(LineIndex, LengthFollowsInsertAndRemove) {
  qelLine_C* line = Straight(10);
  std::vector<qelWayPoint_C*> pts = Points(line);
  // Ten points fit into one node, so this pointer stays good through the insert and the delete.
  qelLineSeg_C* node = line->GetFirstSegment();
  double before = node->length;
  qelWayPoint_C* q = Add(line, 8.0035, 10.002, pts[3]);
  ASSERT_NE(q, nullptr);
  auto d = [](const qelWayPoint_C* a, const qelWayPoint_C* b) {
    return kyGeoPointDistanceKm(a->GetCoord(), b->GetCoord());
  };
  EXPECT_TRUE(node->lengthFresh);
  // An insert corrects the stored length in place: two new legs are added and the leg they replace
  // is taken off.
  EXPECT_NEAR(node->length, before + d(pts[3], q) + d(q, pts[4]) - d(pts[3], pts[4]), 1e-12);
  EXPECT_SOUND(proj);
  pts[6]->Delete();
  // A delete only marks the length as stale. The flag is read before GetLength, which has to
  // measure again.
  EXPECT_FALSE(node->lengthFresh);
  EXPECT_NEAR(line->GetLength(), Measure(line), 1e-12);
  EXPECT_SOUND(proj);
}

TEST_F(LineIndex, LastNodeOfBoundaryAndLastPointGoesWithTheLastPoint) {
  qelLine_C* line = Straight(513);
  ASSERT_EQ(NodeSizes(line), (std::vector<int32_t>{512, 2}));
  qelWayPoint_C* boundary = Points(line)[511];
  line->GetLastPoint()->Delete();
  EXPECT_EQ(NodeSizes(line), (std::vector<int32_t>{512}));
  // The boundary was the first point of the node that goes, so its link must now name the node
  // that stays.
  EXPECT_EQ(boundary->segNode, line->GetFirstSegment());
  EXPECT_EQ(line->GetLastPoint(), boundary);
  EXPECT_SOUND(proj);
}

// At indexes 511 and 1022 nodes meet, and the predecessor has to be found across the boundary.
TEST_F(LineIndex, PreviousPointComesFromTheIndexAcrossBoundaries) {
  qelLine_C* line = Straight(1100);
  std::vector<qelWayPoint_C*> pts = Points(line);
  EXPECT_EQ(pts[0]->GetPrev(-1), nullptr);
  for (size_t i = 1; i < pts.size(); ++i) ASSERT_EQ(pts[i]->GetPrev(-1), pts[i - 1]) << i;
}

TEST_F(LineIndex, SegmentsMeetingAQuad) {
  qelLine_C* line = Straight(1100);  // nodes cover 8.0-8.511, 8.511-9.022, 9.022-9.099
  kyPtrList_C all, west, middle;
  EXPECT_EQ(line->QuerySegments(&all, kyGeoQuad_C()), 3);
  // Points on one parallel: the boxes are flat, yet they hold the points and
  // the nodes are found.
  EXPECT_FALSE(line->RecomputeBoxes());
  EXPECT_EQ(line->GetSegRoot()->geoBox[0], 8.0);
  EXPECT_EQ(line->GetSegRoot()->geoBox[2], Points(line).back()->fLongitude);
  kyGeoQuad_C q;
  q.SetBox(7.9, 9.9, 8.1, 10.1);
  EXPECT_EQ(line->QuerySegments(&west, q), 1);
  EXPECT_EQ(west.GetHead(), Nodes(line)[0]);
  q.SetBox(8.6, 9.0, 8.8, 11.0);
  EXPECT_EQ(line->QuerySegments(&middle, q), 1);
  EXPECT_EQ(middle.GetHead(), Nodes(line)[1]);
  kyPtrList_C pixels;
  // The same area as the last quad, but with the corner at latitude 11.0 first, where SetBox took
  // 9.0 first.
  kyIntRect_S r(Pos(8.6, 11.0), Pos(8.8, 9.0));
  EXPECT_EQ(line->QuerySegmentsInPixelBox(&pixels, r), 1);
  EXPECT_EQ(pixels.GetHead(), Nodes(line)[1]);
}

}  // namespace
