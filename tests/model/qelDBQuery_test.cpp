// Filtered record lists found with SQL.
#include <gtest/gtest.h>

#include "kyPtrList.h"
#include "modelTestUtil.h"
#include "qelDB.h"

namespace {

// Each test starts on an empty store, where the ids of each record kind count up from 1 in order
// of creation; the expected id lists rely on that. The queries append to the shared list, so it
// has to be emptied between them.
struct QueryTest : ::testing::Test {
  mt::OpenStore s;
  qelStore_C* st = nullptr;
  kyPtrList_C list;
  void SetUp() override {
    ASSERT_TRUE(s.Open());
    st = s.store.get();
  }
  // The ids of the listed records, in list order; the list is emptied.
  std::vector<int32_t> Take() {
    // Every entry is dereferenced, so a null entry must be removed before this is called.
    std::vector<int32_t> ids;
    for (kyPtrNode_S* pos = list.GetHeadPosition(); pos;)
      ids.push_back(static_cast<qelObj_C*>(list.GetNext(pos))->fID);
    list.RemoveAll();
    return ids;
  }
  // The integer pair is the position on the map and the other pair the coordinates. Box queries
  // test the first and quad queries the second, so a test can set them independently.
  qelPOI_C* POI(const char16_t* name, int x, int y, double lon, double lat, const qelMap_C* map = nullptr) {
    return st->CreatePOI(qelUT_POI, name, kyIntPoint_S(x, y), kyGeoPoint_S(lon, lat, 0), 0, nullptr, map);
  }
};
using Ids = std::vector<int32_t>;

TEST_F(QueryTest, QueryAllOrdersTypesAndMapsByOrder) {
  // Ids 1, 2 and 3 get orders 3, 1 and 2, so sorting by order gives 2, 3, 1, which differs from
  // the order of creation.
  for (int order : {3, 1, 2}) st->CreateType(qelUT_TypeD, u"t", nullptr, nullptr, 9)->SetOrder(order, true);
  EXPECT_EQ(st->QueryAll(&list, qelUT_TypeD), 3);
  EXPECT_EQ(Take(), (Ids{2, 3, 1}));
  for (int order : {2, 1}) st->CreateMap(qelUT_Map, u"m", u"f", nullptr, 0)->SetOrder(order, true);
  st->QueryAll(&list, qelUT_Map);
  EXPECT_EQ(Take(), (Ids{2, 1}));

  for (int i = 0; i < 4; ++i) POI(u"p", 0, 0, 0, 0);
  // The deletion is not committed yet, but the record must already be absent from the next query.
  st->DeleteObject(st->GetObject(qelUT_POI, 2));
  // Appended, not replaced: the list is not emptied first.
  list.AddTail(nullptr);
  // The return value counts the three records found, while the list holds four entries with the
  // null one added before.
  EXPECT_EQ(st->QueryAll(&list, qelUT_POI), 3);
  EXPECT_EQ(list.GetCount(), 4);
  // Takes the null entry off the head, as Take would read through it.
  list.RemoveHead();
  EXPECT_EQ(Take(), (Ids{1, 3, 4}));
  // The user types run from 1 to 19; a number on either side finds nothing and leaves the list
  // alone.
  EXPECT_EQ(st->QueryAll(&list, 0), 0);
  EXPECT_EQ(st->QueryAll(&list, 20), 0);
}

// The names contain the characters that mean something to SQL or to LIKE, and the filter has to
// treat them as plain text. Used as a pattern, "a_b" would also find "aXb", which is id 7, and "%"
// would find all nine names.
TEST_F(QueryTest, NameFiltersMatchLiterally) {
  const char16_t* names[] = {u"xabcx", u"abc", u"ab", u"it's", u"100%", u"a_b", u"aXb", u"c:\\dir", u"ABC"};
  for (const char16_t* n : names) POI(n, 0, 0, 0, 0);
  struct Case {
    const char16_t* filter;
    Ids ids;
  } cases[] = {
      {u"abc", {1, 2, 9}},  // anywhere in the name; ASCII letters without regard to case
      {u"'", {4}},
      {u"it's", {4}},
      {u"%", {5}},
      {u"_", {6}},
      {u"a_b", {6}},
      {u"\\", {8}},
      {u"'; DROP TABLE POI; --", {}},
      {u"", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {nullptr, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter ? mt::A(c.filter) : "null");
    // The list is emptied by Take after each case, so the count and the ids both belong to this
    // filter alone.
    EXPECT_EQ(st->QueryPOIRows(&list, qelUT_POI, nullptr, nullptr, 0, c.filter), static_cast<int>(c.ids.size()));
    EXPECT_EQ(Take(), c.ids);
  }
  // The filter holding a DROP statement was only searched for as text, so the table and its nine
  // rows are still there.
  EXPECT_EQ(s.Count("POI"), 9);
}

// The three points lie on a diagonal in both position and coordinates, and only the first and
// third belong to the map, so each filter picks a different set.
TEST_F(QueryTest, POIBoxesAndMaps) {
  qelMap_C* map = st->CreateMap(qelUT_Map, u"m", u"f", nullptr, 0);
  POI(u"a", 10, 10, 8.0, 47.0, map);
  POI(u"b", 20, 20, 8.5, 47.5);
  POI(u"c", 30, 30, 9.0, 48.0, map);
  kyIntRect_S box(10, 10, 20, 20);
  EXPECT_EQ(st->QueryPOIRows(&list, qelUT_POI, &box, nullptr, 0, nullptr), 2);  // bounds included
  EXPECT_EQ(Take(), (Ids{1, 2}));
  kyIntRect_S line(10, 0, 10, 100);  // min and max share an x: no box condition
  st->QueryPOIRows(&list, qelUT_POI, &line, nullptr, 0, nullptr);
  EXPECT_EQ(Take(), (Ids{1, 2, 3}));
  kyGeoQuad_C quad;
  // The area from 8.4 to 9.5 and 47.4 to 48.5 leaves out the first point at 8.0, 47.0.
  quad.SetBox(8.4, 47.4, 9.5, 48.5);
  st->QueryPOIRows(&list, qelUT_POI, nullptr, &quad, 0, nullptr);
  EXPECT_EQ(Take(), (Ids{2, 3}));
  // Conditions are combined: the area gives 2 and 3, the map gives 1 and 3, and only 3 meets both.
  st->QueryPOIRows(&list, qelUT_POI, nullptr, &quad, map->fID, nullptr);
  EXPECT_EQ(Take(), (Ids{3}));
  // The box admits 1 and 2 and the area 2 and 3, which leaves 2, the point named "b".
  st->QueryPOIRows(&list, qelUT_POI, &box, &quad, 0, u"b");
  EXPECT_EQ(Take(), (Ids{2}));
  // Made for POIs only.
  EXPECT_EQ(st->QueryPOIRows(&list, qelUT_CP, nullptr, nullptr, 0, nullptr), 0);
}

TEST_F(QueryTest, CalibrationPoints) {
  // Two maps share the point name "north", so a search by name alone must cross maps and a search
  // by map must not.
  qelMap_C* m1 = st->CreateMap(qelUT_Map, u"m1", u"f", nullptr, 0);
  qelMap_C* m2 = st->CreateMap(qelUT_Map, u"m2", u"f", nullptr, 0);
  st->CreateCP(qelUT_CP, u"north", m1, kyIntPoint_S(0, 0), kyGeoPoint_S(8, 47, 0));
  st->CreateCP(qelUT_CP, u"south", m1, kyIntPoint_S(100, 100), kyGeoPoint_S(9, 46, 0));
  st->CreateCP(qelUT_CP, u"north", m2, kyIntPoint_S(50, 50), kyGeoPoint_S(8.5, 46.5, 0));
  st->QueryCPs(&list, qelUT_CP, nullptr, nullptr, m1->fID, nullptr);
  EXPECT_EQ(Take(), (Ids{1, 2}));
  st->QueryCPs(&list, qelUT_CP, nullptr, nullptr, 0, u"north");
  EXPECT_EQ(Take(), (Ids{1, 3}));
  // The points at 100, 100 and 50, 50 lie inside although they belong to different maps; the one
  // at 0, 0 does not.
  kyIntRect_S box(40, 40, 120, 120);
  st->QueryCPs(&list, qelUT_CP, &box, nullptr, 0, nullptr);
  EXPECT_EQ(Take(), (Ids{2, 3}));
  st->QueryByRef(&list, qelUT_CP, qelUT_Map, m2->fID);
  EXPECT_EQ(Take(), (Ids{3}));
}

TEST_F(QueryTest, TrackPointsByLineMapAreaAndOrder) {
  qelMap_C* map = st->CreateMap(qelUT_Map, u"m", u"f", nullptr, 0);
  qelLine_C* l1 = st->CreateLine(qelUT_Line, u"l1", nullptr, nullptr, nullptr, map, 0);
  qelLine_C* l2 = st->CreateLine(qelUT_Line, u"l2", nullptr, nullptr, nullptr, nullptr, 0);
  // Ids 1 to 5 get these orders. The first four belong to l1 and the last to l2, and ids 2 and 4
  // refer to the map.
  const int orders[] = {7, 3, 100, 5, 0};
  for (int i = 0; i < 5; ++i)
    st->CreateWayPoint(qelUT_WP, i < 4 ? l1 : l2, kyIntPoint_S(i, i), kyGeoPoint_S(8 + i * 0.1, 47, 0),
                       i % 2 ? map : nullptr, nullptr, nullptr, orders[i], 0, 0, 0, 0);
  st->QueryPoints(&list, qelUT_WP, l1->fID, 0, nullptr, nullptr, 0, -1);
  EXPECT_EQ(Take(), (Ids{2, 4, 1, 3}));  // by fOrder
  st->QueryPoints(&list, qelUT_WP, 0, 0, nullptr, nullptr, 0, 100);  // from 0: no order condition
  EXPECT_EQ(Take(), (Ids{5, 2, 4, 1, 3}));
  // Both ends of the range count: orders 5, 7 and 100 stay, while 3 and 0 drop out.
  st->QueryPoints(&list, qelUT_WP, 0, 0, nullptr, nullptr, 5, 100);
  EXPECT_EQ(Take(), (Ids{4, 1, 3}));
  // The point's own map reference decides. Ids 1 and 3 are on l1, which has this map, but have
  // none themselves and are not found.
  st->QueryPoints(&list, qelUT_WP, 0, map->fID, nullptr, nullptr, 0, -1);
  EXPECT_EQ(Take(), (Ids{2, 4}));
  kyGeoQuad_C quad;
  // The longitudes rise by 0.1 from 8.0, so only 8.1 and 8.2 fall inside, which are ids 2 and 3.
  quad.SetBox(8.05, 46, 8.25, 48);
  st->QueryPoints(&list, qelUT_WP, 0, 0, nullptr, &quad, 0, -1);
  EXPECT_EQ(Take(), (Ids{2, 3}));
  // By reference: track points by map select on fMapID; by line there is no column.
  EXPECT_EQ(st->QueryByRef(&list, qelUT_WP, qelUT_Map, map->fID), 2);
  EXPECT_EQ(Take(), (Ids{2, 4}));
  // A query by reference without a matching column finds nothing; the points of a line come from
  // QueryPoints with its id.
  EXPECT_EQ(st->QueryByRef(&list, qelUT_WP, qelUT_Line, l1->fID), 0);
}

// The group line owns two via points and one leg, and a fourth record, the line "other", stands
// outside so that filters by parent have something to leave out.
TEST_F(QueryTest, ViaPointsLinesAndMaps) {
  qelLine_C* group = st->CreateLine(qelUT_Line, u"group", nullptr, nullptr, nullptr, nullptr, 1);
  // The first via point gets order 2 and the second order 1, so the listing by order reverses the
  // ids.
  qelVP_C* vp1 = st->CreateVP(qelUT_VP, u"start", 2, nullptr, group, nullptr, nullptr, nullptr);
  qelPOI_C* poi = POI(u"p", 0, 0, 0, 0);
  qelVP_C* vp2 = st->CreateVP(qelUT_VP, u"end", 1, nullptr, group, poi, nullptr, nullptr);
  st->CreateLine(qelUT_Line, u"leg", nullptr, group, vp1, nullptr, 0);
  st->CreateLine(qelUT_Line, u"other", nullptr, nullptr, nullptr, nullptr, 0);
  st->QueryVPRows(&list, qelUT_VP, group->fID, 0, 0, nullptr);
  EXPECT_EQ(Take(), (Ids{vp2->fID, vp1->fID}));  // by fOrder
  st->QueryVPRows(&list, qelUT_VP, 0, poi->fID, 0, nullptr);
  EXPECT_EQ(Take(), (Ids{vp2->fID}));
  st->QueryLineRows(&list, qelUT_Line, group->fID, 0, false, 0, nullptr);
  EXPECT_EQ(Take(), (Ids{2}));
  // Parent 0 sets no condition here; the flag asks for group lines only, which leaves out the leg
  // and "other".
  st->QueryLineRows(&list, qelUT_Line, 0, 0, true, 0, nullptr);
  EXPECT_EQ(Take(), (Ids{1}));
  st->QueryByRef(&list, qelUT_Line, qelUT_VP, vp1->fID);
  EXPECT_EQ(Take(), (Ids{2}));
  st->QueryByRef(&list, qelUT_VP, qelUT_POI, poi->fID);
  EXPECT_EQ(Take(), (Ids{vp2->fID}));

  // Maps: global filter 2 and calibration filter 1 give the global maps that
  // are not calibrated, by fOrder.
  struct M {
    uint8_t global, cal;
    int order;
  } maps[] = {{1, 0, 3}, {0, 0, 1}, {1, 1, 2}, {1, 0, 1}};
  for (const M& m : maps) {
    qelMap_C* r = st->CreateMap(qelUT_Map, u"m", u"f", nullptr, m.global);
    r->SetBeCal(m.cal, false);
    r->SetOrder(m.order, true);
  }
  st->QueryMaps(&list, qelUT_Map, 2, 1, nullptr, 0);
  EXPECT_EQ(Take(), (Ids{4, 1}));
  // A filter of 0 leaves the flag open, 1 wants it clear and 2 wants it set. So 1, 0 finds the one
  // map that is not global, and 0, 2 the one that is calibrated.
  st->QueryMaps(&list, qelUT_Map, 1, 0, nullptr, 0);
  EXPECT_EQ(Take(), (Ids{2}));
  st->QueryMaps(&list, qelUT_Map, 0, 2, nullptr, 0);
  EXPECT_EQ(Take(), (Ids{3}));
}

// Records of different kinds share the id 1 here, so a lookup by owner or by relation end must
// compare the kind as well as the id.
TEST_F(QueryTest, ByReferenceAndProperties) {
  qelType_C* top = st->CreateType(qelUT_TypeD, u"top", nullptr, nullptr, 9);
  qelType_C* b = st->CreateType(qelUT_TypeD, u"b", nullptr, top, 9);
  qelType_C* a = st->CreateType(qelUT_TypeD, u"a", nullptr, top, 9);
  b->SetOrder(2, true);
  a->SetOrder(1, true);
  // The children come by order, so a (id 3, order 1) is listed ahead of b (id 2, order 2).
  st->QueryByRef(&list, qelUT_TypeD, qelUT_TypeD, top->fID);
  EXPECT_EQ(Take(), (Ids{3, 2}));
  st->CreatePOI(qelUT_POI, u"p", kyIntPoint_S(), kyGeoPoint_S(), 0, a, nullptr);
  st->CreatePOI(qelUT_POI, u"q", kyIntPoint_S(), kyGeoPoint_S(), 0, b, nullptr);
  st->QueryByRef(&list, qelUT_POI, qelUT_TypeD, b->fID);
  EXPECT_EQ(Take(), (Ids{2}));
  EXPECT_EQ(st->QueryByRef(&list, qelUT_POI, qelUT_GPSLog, 1), 0);  // no reference column

  qelPOI_C* p = static_cast<qelPOI_C*>(st->GetObject(qelUT_POI, 1));
  st->CreatePropInt(qelUT_PropInt, p, u"t1", 1, 0);
  // The type top and the point p both have id 1, so this property would turn up among those of p
  // if only the id were compared.
  st->CreatePropInt(qelUT_PropInt, top, u"t1", 2, 0);  // another owner with the same id
  st->CreatePropInt(qelUT_PropInt, p, u"t2", 3, 0);
  qelDB_C* db = st->GetDB();
  EXPECT_EQ(db->QueryProps(&list, qelUT_PropInt, qelUT_POI, 1), 2);
  EXPECT_EQ(Take(), (Ids{1, 3}));
  // A record kind that is not a property table is refused with 0.
  EXPECT_EQ(db->QueryProps(&list, qelUT_POI, qelUT_POI, 1), 0);

  qelDesc_C* tag = st->CreateDesc(qelUT_TagD, u"t", nullptr, 0, nullptr);
  st->CreateRelation(qelUT_NTag, p, tag);
  st->CreateRelation(qelUT_NTag, a, tag);
  // A relation can be searched from either end, with zeros for the end left open. From p there is
  // one, and towards the tag there are two.
  EXPECT_EQ(db->QueryRelationRows(&list, qelUT_NTag, qelUT_POI, 1, 0, 0), 1);
  EXPECT_EQ(Take(), (Ids{1}));
  EXPECT_EQ(db->QueryRelationRows(&list, qelUT_NTag, 0, 0, qelUT_TagD, tag->fID), 2);
  EXPECT_EQ(Take(), (Ids{1, 2}));
  // With both ends open the result is empty; it does not list every relation.
  EXPECT_EQ(db->QueryRelationRows(&list, qelUT_NTag, 0, 0, 0, 0), 0);
  EXPECT_EQ(db->QueryRelationRows(&list, qelUT_POI, qelUT_POI, 1, 0, 0), 0);
}

TEST_F(QueryTest, QueriesSeeUncommittedChangesOnly) {
  // Queries run inside the store transaction: they see what is not saved yet.
  POI(u"new", 0, 0, 0, 0);
  EXPECT_EQ(st->QueryPOIRows(&list, qelUT_POI, nullptr, nullptr, 0, u"new"), 1);
  // The list holds bare record pointers, so it is emptied before the store closes.
  list.RemoveAll();
  st->Close();
  // On a closed store the queries give 0 and do not fail. The store object itself still exists, as
  // OpenStore keeps it until the test ends.
  EXPECT_EQ(st->QueryPOIRows(&list, qelUT_POI, nullptr, nullptr, 0, nullptr), 0);
  EXPECT_EQ(st->QueryAll(&list, qelUT_POI), 0);
}

// The lookup of a property by its owner keeps one compiled statement per
// property table: interleaved over the tables and owners, it finds each
// time what is live now, and after the file is closed and opened again
// (its statements gone with the connection) it finds the same.
TEST_F(QueryTest, PropertyLookupsFindWhatIsLiveAcrossTablesAndReopening) {
  qelPOI_C* p = POI(u"p", 0, 0, 0, 0);
  qelPOI_C* q = POI(u"q", 0, 0, 0, 0);
  st->CreatePropInt(qelUT_PropInt, p, u"t1", 7, 0);
  st->CreatePropDouble(qelUT_PropDouble, p, u"t1", 2.5, 0);
  st->CreatePropText(qelUT_PropText, q, u"t1", u"x", 0);
  // Fetches the owner by id on every call and reads st at that moment, so the same lambda works
  // after the store has been replaced. The pointers p and q would not.
  const auto found = [this](uint8_t type, int32_t owner) {
    const qelObj_C* rec = st->GetObject(qelUT_POI, owner);
    const qelProp_C* prop = st->FindProp(type, rec, u"t1");
    if (!prop) return std::string("-");
    if (type == qelUT_PropInt) return std::to_string(prop->GetInt());
    if (type == qelUT_PropDouble) return std::to_string(prop->GetDouble());
    return mt::A(prop->GetText());
  };
  // Visits the integer, real and text tables for owner 1 and then owner 2. The second round
  // repeats all six lookups after the statements have served other owners, so a value left from an
  // earlier use would show.
  const auto all = [&] {
    std::string v;
    for (int round = 0; round < 2; ++round)
      for (int32_t owner : {1, 2})
        for (uint8_t type : {qelUT_PropInt, qelUT_PropDouble, qelUT_PropText}) v += found(type, owner) + " ";
    return v;
  };
  // Six entries a round: p has 7 and 2.5 but no text, and q has only the text.
  EXPECT_EQ(all(), "7 2.500000 - - - x 7 2.500000 - - - x ");
  // Moves the integer property from p to q, so an answer remembered from the first lookups would
  // now be wrong for both.
  st->DeleteObject(st->FindProp(qelUT_PropInt, p, u"t1"));
  st->CreatePropInt(qelUT_PropInt, q, u"t1", 9, 0);
  EXPECT_EQ(all(), "- 2.500000 - 9 - x - 2.500000 - 9 - x ");
  ASSERT_TRUE(s.Reopen());
  // Reopen made a new store object, so the pointer saved in SetUp must be fetched again before any
  // lookup.
  st = s.store.get();
  EXPECT_EQ(all(), "- 2.500000 - 9 - x - 2.500000 - 9 - x ");
}

}  // namespace
