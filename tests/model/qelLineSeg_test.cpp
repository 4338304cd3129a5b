// Nodes of the line index on their own: box growth and edge tests, the
// staleness walk of a removed child, splitting a full node and joining two.
#include "qelLineSeg.h"

#include <gtest/gtest.h>

#include <vector>

#include "kyPtrList.h"
#include "modelTestUtil.h"
#include "qelRecords.h"

namespace {

// A chain of track points in a store of its own (no line index).
struct Chain : ::testing::Test {
  mt::OpenStore os;
  std::vector<qelWayPoint_C*> pts;
  void SetUp() override { ASSERT_TRUE(os.Open()); }
  // n points along the equator, 0.01 degrees apart, linked in order.
  void Make(int n) {
    for (int i = 0; i < n; ++i) {
      qelWayPoint_C* p =
          os.store->CreateWayPoint(qelUT_WP, nullptr, kyIntPoint_S(i, 0), kyGeoPoint_S(i * 0.01, 0.0, 0.0), nullptr,
                                   nullptr, nullptr, i, 0, 0, 0, 0);
      ASSERT_NE(p, nullptr);
      if (!pts.empty()) pts.back()->SetNextID(p->fID, false);
      pts.push_back(p);
    }
  }
  // Sum of the steps from point i to point j.
  double Steps(int i, int j) const {
    double sum = 0;
    for (int k = i; k < j; ++k) sum += kyGeoPointDistanceKm(pts[k]->GetCoord(), pts[k + 1]->GetCoord());
    return sum;
  }
  static qelLineSeg_C Leaf() {
    qelLineSeg_C n;
    n.Init(false, true);
    return n;
  }
};

TEST(LineSegBox, GrowAndEdgeTests) {
  qelLineSeg_C n;
  n.Init(false, true);
  kyGeoQuad_C q;
  EXPECT_FALSE(n.GetGeoBox(&q));
  // An unset geographic box counts as touched.
  EXPECT_TRUE(n.AddPosition(5, 5, 1.0, 1.0, false));
  EXPECT_TRUE(n.AddPosition(10, 20, 1.0, 2.0, true));
  EXPECT_FALSE(n.GetGeoBox(&q));  // a single position is no quad
  EXPECT_TRUE(n.AddPosition(30, 5, 3.0, -1.0, true));
  EXPECT_FALSE(n.AddPosition(20, 10, 2.0, 0.5, true));  // inside: nothing moves
  ASSERT_TRUE(n.GetGeoBox(&q));
  EXPECT_EQ(q.min.lon, 1.0);
  EXPECT_EQ(q.max.lat, 2.0);
  kyIntRect_S r;
  ASSERT_TRUE(n.GetPixelBox(&r));
  EXPECT_EQ(r.min.x, 10);
  EXPECT_EQ(r.max.y, 20);

  struct Case {
    int x, y;
    double lon, lat;
    bool onEdge;
  } cases[] = {
      {20, 10, 2.0, 0.5, false},  // inside
      {20, 10, 1.0, 0.5, true},   // on the west edge
      {20, 10, 2.0, 2.0, true},   // on the north edge
      {30, 10, 2.0, 0.5, true},   // on the right pixel edge only
      {25, 5, 2.0, 0.5, true},    // on the top pixel edge only
  };
  for (const Case& c : cases) EXPECT_EQ(n.AddPosition(c.x, c.y, c.lon, c.lat, false), c.onEdge) << c.x << "," << c.lon;
}

TEST(LineSegBox, RemovedChildMarksOnlyTheBoxesItTouched) {
  qelLineSeg_C top, mid, a, b;
  top.Init(true, false);
  mid.Init(true, false);
  a.Init(false, true);
  b.Init(false, true);
  top.AddChild(&mid, nullptr);
  mid.AddChild(&a, nullptr);
  mid.AddChild(&b, &a);
  EXPECT_EQ(mid.firstChild, &a);
  EXPECT_EQ(mid.lastChild, &b);
  EXPECT_EQ(b.prev, &a);
  a.SetGeoBox(0, 0, 1, 1, true);
  a.SetPixelBox(0, 0, 10, 10);
  b.SetGeoBox(0.2, 0.2, 0.5, 0.5, true);
  b.SetPixelBox(2, 2, 5, 5);
  mid.SetGeoBox(0, 0, 1, 1, true);
  mid.SetPixelBox(0, 0, 10, 10);
  top.SetGeoBox(-1, -1, 1, 1, true);
  top.SetPixelBox(-10, -10, 10, 10);

  // b lies inside mid's box: nothing above can shrink.
  mid.RemoveChild(&b);
  EXPECT_EQ(mid.childCount, 1);
  EXPECT_EQ(mid.lastChild, &a);
  EXPECT_EQ(a.next, nullptr);
  EXPECT_EQ(b.parent, nullptr);
  EXPECT_TRUE(mid.boxFresh);
  EXPECT_TRUE(top.boxFresh);

  // b now touches mid's east edge, and mid touches top's east edge.
  mid.AddChild(&b, &a);
  mid.boxFresh = top.boxFresh = 1;
  b.SetGeoBox(0.2, 0.2, 1.0, 0.5, true);
  mid.RemoveChild(&b);
  EXPECT_FALSE(mid.boxFresh);
  EXPECT_FALSE(top.boxFresh);

  // The last child: the box goes unset.
  mid.RemoveChild(&a);
  EXPECT_EQ(mid.childCount, 0);
  EXPECT_EQ(mid.firstChild, nullptr);
  kyGeoQuad_C q;
  EXPECT_FALSE(mid.GetGeoBox(&q));
  EXPECT_EQ(mid.geoBox[0], kyGeoUnset);
}

TEST_F(Chain, AddPointKeepsLengthAndQueryFiltersByLevel) {
  Make(4);
  qelLineSeg_C n = Leaf();
  n.AddPoint(pts[0], nullptr);
  n.AddPoint(pts[1], pts[0]);
  n.AddPoint(pts[3], pts[1]);
  // Linked in between 1 and 3: the detour replaces the direct step.
  pts[1]->SetNextID(pts[2]->fID, false);
  n.AddPoint(pts[2], pts[1]);
  EXPECT_EQ(n.pointCount, 4);
  EXPECT_EQ(n.lastPoint, pts[3]);
  EXPECT_NEAR(n.length, Steps(0, 3), 1e-12);
  EXPECT_EQ(pts[2]->segNode, &n);
  EXPECT_EQ(n.FindPrevPoint(pts[2]), pts[1]);
  EXPECT_EQ(n.FindPrevPoint(pts[0]), nullptr);

  pts[1]->lodValue = -1;
  pts[2]->lodValue = 9;
  kyPtrList_C all, z5, z9;
  EXPECT_EQ(n.QueryPoints(&all, -1), 4);
  EXPECT_EQ(n.QueryPoints(&z5, 5), 2);
  EXPECT_EQ(n.QueryPoints(&z9, 9), 3);

  n.RemovePoint(pts[3]);
  EXPECT_EQ(n.lastPoint, pts[2]);
  EXPECT_FALSE(n.lengthFresh);
  EXPECT_NEAR(n.GetLength(), Steps(0, 2), 1e-12);
}

TEST_F(Chain, SplitSharesOnePointAndMergeJoinsBack) {
  Make(900);
  qelLineSeg_C root;
  root.Init(true, false);
  qelLineSeg_C a = Leaf(), b = Leaf(), c = Leaf(), d = Leaf();
  root.AddChild(&a, nullptr);
  for (int i = 0; i < 512; ++i) a.AddPoint(pts[i], i ? pts[i - 1] : nullptr);
  ASSERT_TRUE(a.IsFull());
  a.SplitInto(&b);
  root.AddChild(&b, &a);
  EXPECT_EQ(a.pointCount + b.pointCount, 513);
  EXPECT_EQ(a.pointCount, 259);
  EXPECT_EQ(a.lastPoint, pts[258]);
  EXPECT_EQ(b.firstPoint, pts[258]);
  EXPECT_EQ(b.lastPoint, pts[511]);
  EXPECT_EQ(pts[258]->segNode, &b);
  EXPECT_FALSE(a.boxFresh);
  EXPECT_FALSE(root.boxFresh);

  // c continues the run after b; b and c join into one node.
  for (int i = 511; i < 560; ++i) c.AddPoint(pts[i], i > 511 ? pts[i - 1] : nullptr);
  root.AddChild(&c, &b);
  qelLineSeg_C* gone = nullptr;
  EXPECT_EQ(root.MergeWithPrev(&c, &gone), &b);
  EXPECT_EQ(gone, &c);
  EXPECT_EQ(c.parent, nullptr);
  EXPECT_EQ(root.childCount, 2);
  EXPECT_EQ(root.lastChild, &b);
  EXPECT_EQ(b.next, nullptr);
  EXPECT_EQ(b.lastPoint, pts[559]);
  EXPECT_EQ(b.pointCount, 302);
  for (int i = 511; i < 560; ++i) ASSERT_EQ(pts[i]->segNode, &b) << i;
  EXPECT_NEAR(b.GetLength(), Steps(258, 559), 1e-9);

  // A join beyond the size of a node is refused.
  for (int i = 559; i < 900; ++i) d.AddPoint(pts[i], i > 559 ? pts[i - 1] : nullptr);
  root.AddChild(&d, &b);
  EXPECT_EQ(root.MergeWithNext(&b, &gone), &b);
  EXPECT_EQ(gone, nullptr);
  EXPECT_EQ(root.childCount, 3);
  EXPECT_EQ(b.lastPoint, pts[559]);
}

}  // namespace
