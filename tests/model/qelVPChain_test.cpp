// Via point chains: creation in track order, lookup, moves, renumbering and
// deletion.
#include <gtest/gtest.h>

#include <vector>

#include "kyPtrList.h"
#include "lineTestUtil.h"

namespace {

using lt::ProjectTest;

// Each test starts from its own straight line of 40 points, and pts[i] is the i-th point from the
// start. pts is a snapshot: a test that assigns another line has to refill it.
struct VPChain : ProjectTest {
  qelLine_C* line = nullptr;
  std::vector<qelWayPoint_C*> pts;
  void SetUp() override {
    ProjectTest::SetUp();
    line = Straight(40);
    pts = Points(line);
  }
  // Via points share the default name, so the tests tell them apart by pointer or fID.
  qelVP_C* At(int i, const char16_t* name = u"v") {
    return proj->CreateVPAtPoint(name, nullptr, line, nullptr, pts[i]);
  }
  // Follows the links from the line's first via point and collects the ids, so one vector
  // comparison covers both membership and order. A line without via points gives an empty vector.
  std::vector<int32_t> Chain() const {
    std::vector<int32_t> v;
    for (qelVP_C* vp = line->GetFirstVP(); vp; vp = vp->GetNextVP()) v.push_back(vp->fID);
    return v;
  }
  // Passes false because MoveAfter may put via points out of track order on purpose; links, owners
  // and both ends are still checked.
  std::string Check() const { return storeinv::CheckVPChain(line, false); }
};

TEST_F(VPChain, CreatedInTrackOrder) {
  qelVP_C* v10 = At(10);
  qelVP_C* v30 = At(30);
  qelVP_C* v20 = At(20);
  // Created at points 10, 30, 20 but chained 10, 20, 30: the place comes from the point's position
  // on the track, not from the order of creation.
  EXPECT_EQ(Chain(), (std::vector<int32_t>{v10->fID, v20->fID, v30->fID}));
  EXPECT_EQ(line->GetStartID(), v10->fID);
  EXPECT_EQ(line->GetEndID(), v30->fID);
  // At the first point: first, whatever exists.
  qelVP_C* v0 = At(0);
  EXPECT_EQ(line->GetStartID(), v0->fID);
  // A second via point of a point that has one comes before it.
  qelVP_C* v20b = At(20);
  EXPECT_EQ(Chain(), (std::vector<int32_t>{v0->fID, v10->fID, v20b->fID, v20->fID, v30->fID}));
  EXPECT_EQ(storeinv::CheckVPChain(line, true), "");
  // Points 20 and 30 surround point 25. Point 20 carries v20b and then v20, and the answer is the
  // later of the two.
  EXPECT_EQ(line->FindVPBefore(pts[25]), v20);
  // The search is strict: v10 sits on point 10 itself and does not count, so v0 is found. For the
  // same reason point 0 has nothing before it although v0 sits there.
  EXPECT_EQ(line->FindVPBefore(pts[10]), v0);
  EXPECT_EQ(line->FindVPBefore(pts[0]), nullptr);
  // Refusals.
  EXPECT_EQ(proj->CreateVPAtPoint(u"x", nullptr, nullptr, nullptr, pts[1]), nullptr);
  // A line alone is not enough: with all other links null, both calls create nothing.
  EXPECT_EQ(proj->CreateVP(u"x", nullptr, line, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(proj->PrependVP(u"x", nullptr, line, nullptr, nullptr), nullptr);
}

TEST_F(VPChain, PointListsItsConsecutiveViaPoints) {
  qelVP_C* a = At(5);
  // Naming a as the predecessor puts b behind it; CreateVPAtPoint would have put it in front.
  qelVP_C* b = proj->CreateVP(u"b", nullptr, line, nullptr, pts[5], a);
  qelVP_C* c = At(9);
  kyPtrList_C of5, of9, of7;
  EXPECT_EQ(pts[5]->QueryVPs(&of5), 2);
  EXPECT_EQ(of5.GetHead(), a);
  EXPECT_EQ(of5.GetTail(), b);
  // With two via points on one point, GetVP gives the first of them.
  EXPECT_EQ(pts[5]->GetVP(), a);
  EXPECT_EQ(pts[9]->QueryVPs(&of9), 1);
  EXPECT_EQ(of9.GetHead(), c);
  EXPECT_EQ(pts[7]->QueryVPs(&of7), 0);
  // The nearest earlier point's last via point.
  EXPECT_EQ(line->FindVPBefore(pts[9]), b);
  // Its records.
  EXPECT_EQ(a->GetLine(), line);
  EXPECT_EQ(a->GetPoint(), pts[5]);
  EXPECT_EQ(a->GetNextVP(), b);
  EXPECT_EQ(c->GetNextVP(), nullptr);
  kyGeoPoint_S where;
  ASSERT_TRUE(a->GetCoord(&where));
  EXPECT_EQ(where.lon, pts[5]->fLongitude);
  EXPECT_EQ(a->GetMap(), proj->GetWorldMap());
}

TEST_F(VPChain, DeletionRelinksTheChain) {
  qelVP_C* only = At(3);
  only->Delete();
  // Id 0 stands for "none", and both ends have to fall back to it together.
  EXPECT_EQ(line->GetStartID(), 0);
  EXPECT_EQ(line->GetEndID(), 0);

  qelVP_C* a = At(1);
  qelVP_C* b = At(2);
  qelVP_C* c = At(3);
  c->Delete();
  // Deleting the last via point pulls the line's end back to b and clears b's own link, which
  // named c.
  EXPECT_EQ(line->GetEndID(), b->fID);
  EXPECT_EQ(b->GetVPID(), 0);
  EXPECT_EQ(Check(), "");
  a->Delete();
  EXPECT_EQ(line->GetStartID(), b->fID);
  EXPECT_EQ(Chain(), std::vector<int32_t>{b->fID});

  // Its values and the lines under it go with it.
  qelType_C* vpType = proj->CreateType(u"Stop", u"stop.png", nullptr, nullptr, qelUT_VP, false);
  qelValDef_C* def = proj->CreateValDef(u"Note", vpType, 1, nullptr, false);
  qelValue_C* value = proj->CreateValue(u"x", b, def);
  qelLine_C* under = proj->CreateLineUnderVP(u"Under", type, b, nullptr);
  Add(under, 9.0, 9.0);
  kyPtrList_C children;
  EXPECT_EQ(b->QueryChildLines(&children), 1);
  kyPtrList_C values;
  EXPECT_EQ(b->QueryValues(&values, nullptr), 1);
  // b is the only via point left by now, so the chain must also be empty afterwards.
  b->Delete();
  EXPECT_TRUE(value->IsFree());
  EXPECT_TRUE(under->IsFree());
  EXPECT_EQ(Chain(), std::vector<int32_t>{});
  EXPECT_SOUND(proj);
}

TEST_F(VPChain, MoveAfterWithinTheChain) {
  // The numbers index v, not the track: v[0] sits at point 1. {0, 2, {1, 2, 0}} moves the first
  // via point behind the third, which leaves the second, the third, the first.
  struct Case {
    int move;   // 0, 1 or 2 for via points 1, 2, 3
    int after;  // -1 for the front
    std::vector<int> chain;
  } cases[] = {
      {2, -1, {2, 0, 1}},  // 3 to the front
      {0, 2, {1, 2, 0}},   // 1 after 3
      {1, 0, {0, 1, 2}},   // 2 after 1: unchanged
      {0, -1, {0, 1, 2}},  // the first to the front: unchanged
  };
  // A new line for each case keeps an earlier move from shaping the next starting order.
  for (const Case& c : cases) {
    line = Straight(10);
    pts = Points(line);
    std::vector<qelVP_C*> v = {At(1), At(2), At(3)};
    v[c.move]->MoveAfter(c.after < 0 ? nullptr : v[c.after]);
    std::vector<int32_t> expect;
    for (int i : c.chain) expect.push_back(v[i]->fID);
    EXPECT_EQ(Chain(), expect) << c.move << " after " << c.after;
    EXPECT_EQ(line->GetStartID(), expect.front());
    EXPECT_EQ(line->GetEndID(), expect.back());
    EXPECT_EQ(Check(), "");
  }
  // Refused: after itself, after a via point of another line.
  qelLine_C* other = Straight(3);
  qelVP_C* foreign = proj->CreateVPAtPoint(u"f", nullptr, other, nullptr, Points(other)[1]);
  // line is still the one of the last case, so its chain can serve as the unchanged reference.
  std::vector<int32_t> before = Chain();
  line->GetFirstVP()->MoveAfter(line->GetFirstVP());
  line->GetFirstVP()->MoveAfter(foreign);
  EXPECT_EQ(Chain(), before);
}

TEST_F(VPChain, RenumberingStopsAtAHigherOrder) {
  std::vector<qelVP_C*> v = {At(1), At(2), At(3), At(4)};
  v[0]->SetOrder(0, true);
  v[1]->SetOrder(0, true);
  v[2]->SetOrder(5, true);
  v[3]->SetOrder(1, true);
  // Counting goes on from 0: v[0] gets 1 and v[1] gets 2. v[2] would get 3 but already has 5, so
  // the run ends there and v[3] keeps its 1, although that is lower than 5.
  v[0]->RenumberFrom(0);
  EXPECT_EQ(v[0]->GetOrder(), 1);
  EXPECT_EQ(v[1]->GetOrder(), 2);
  EXPECT_EQ(v[2]->GetOrder(), 5);
  EXPECT_EQ(v[3]->GetOrder(), 1);
}

TEST_F(VPChain, LinksAndTypeChange) {
  qelVP_C* v = At(4);
  qelType_C* poiType = proj->CreateType(u"Place", u"p.png", nullptr, nullptr, qelUT_POI, false);
  qelPOI_C* poi = proj->CreatePOI(u"P", poiType, Pos(1, 1), kyGeoPoint_S(1, 1, 0), nullptr, 0);
  qelMap_C* map = proj->CreateMap(u"M", u"m.jpg", nullptr, nullptr);
  poi->SetMapID(map->fID, true);
  EXPECT_TRUE(v->SetPOI(poi));
  EXPECT_EQ(v->GetWPID(), pts[4]->fID);  // the other link stays
  // The point alone would give the world map, as for a in PointListsItsConsecutiveViaPoints; a
  // linked POI's map comes first.
  EXPECT_EQ(v->GetMap(), map);
  EXPECT_TRUE(v->SetPoint(nullptr));
  EXPECT_EQ(v->GetPOIID(), poi->fID);
  kyIntPoint_S pos;
  // Without its point the via point reports no map position, even though the POI is still linked.
  EXPECT_FALSE(v->GetMapPos(&pos));

  // A change of type keeps the namesake values of the new branch.
  qelType_C* a = proj->CreateType(u"A", u"a.png", nullptr, nullptr, qelUT_VP, false);
  qelType_C* b = proj->CreateType(u"B", u"b.png", nullptr, nullptr, qelUT_VP, false);
  qelType_C* a1 = proj->CreateType(u"A1", u"a1.png", a, nullptr, 0, false);
  qelValDef_C* aNote = proj->CreateValDef(u"Note", a, 1, nullptr, false);
  // b has a "Note" of its own, yet the change from a1 to b below is expected to leave no value: an
  // equal name does not carry it over.
  proj->CreateValDef(u"Note", b, 1, nullptr, false);
  v->SetType(a);
  EXPECT_EQ(v->GetType(), a);
  proj->CreateValue(u"keep", v, aNote);
  v->SetType(a1);  // a descendant keeps every value
  kyPtrList_C values;
  EXPECT_EQ(v->QueryValues(&values, nullptr), 1);
  v->SetType(b);  // no common ancestor: every value goes
  values.RemoveAll();
  EXPECT_EQ(v->QueryValues(&values, nullptr), 0);
  EXPECT_EQ(v->GetTypeID(), b->fID);
}

}  // namespace
