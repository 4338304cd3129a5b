// Records, in-memory tables and the object store, against real project files.
#include "qelStore.h"

#include <gtest/gtest.h>

#include <thread>

#include "kyPtrList.h"
#include "modelTestUtil.h"
#include "qelDB.h"
#include "qelObjTable.h"
#include "qelRecordedScope.h"

namespace {

using mt::RawDb;
using mt::U;

// ---- In-memory table and id index ----------------------------------------

struct TableTest : ::testing::Test {
  qelObjTable_C table;
  void SetUp() override {
    // Setup fixes the store index, the user type and the record size, and Init follows it. Records
    // handed out later carry the index 7 and the type given here.
    table.Setup(7, qelUT_WP, sizeof(qelWayPoint_C));
    ASSERT_TRUE(table.Init(0));
  }
  qelObj_C* Alloc(bool expectReused) {
    // The flag starts as the opposite of what is expected, so an Allocate that forgets to set it
    // fails the check instead of passing by luck.
    bool reused = !expectReused;
    qelObj_C* r = table.Allocate(&reused);
    EXPECT_EQ(reused, expectReused);
    return r;
  }
};

TEST_F(TableTest, FreedIdsComeBackMostRecentFirst) {
  std::vector<qelObj_C*> recs;
  for (int i = 1; i <= 10; ++i) {
    qelObj_C* r = Alloc(false);
    ASSERT_NE(r, nullptr);
    // Ids count from 1 while the vector counts from 0. Throughout these tests recs[2] is id 3 and
    // recs[6] is id 7.
    EXPECT_EQ(r->fID, i);
    EXPECT_EQ(r->storeIndex, 7);
    EXPECT_EQ(r->userType, qelUT_WP);
    recs.push_back(r);
  }
  ASSERT_NE(table.Release(recs[2]), nullptr);
  ASSERT_NE(table.Release(recs[6]), nullptr);
  EXPECT_EQ(table.Release(recs[6]), nullptr);  // already free: the chain stays intact
  // With true only live records are counted, 10 - 2 = 8. With false freed slots count as well,
  // because a released slot stays in the table.
  EXPECT_EQ(table.CountOf(true), 8u);
  EXPECT_EQ(table.CountOf(false), 10u);
  // A free id's slot is returned with its free flag.
  EXPECT_EQ(table.Get(3), recs[2]);
  EXPECT_TRUE(table.Get(3)->IsFree());
  EXPECT_EQ(table.Get(11), nullptr);
  EXPECT_EQ(table.Get(0), nullptr);

  // Free slots are taken like a stack: 7 was released last and comes first, then 3. Once both are
  // used, the table grows by id 11.
  EXPECT_EQ(Alloc(true), recs[6]);
  EXPECT_EQ(recs[6]->fID, 7);
  EXPECT_FALSE(recs[6]->IsFree());
  EXPECT_EQ(Alloc(true), recs[2]);
  EXPECT_EQ(Alloc(false)->fID, 11);
}

TEST_F(TableTest, FreeSlotsBeyondTenThousandIdsAreFoundExactly) {
  std::vector<qelObj_C*> recs;
  for (int i = 0; i < 10300; ++i) recs.push_back(Alloc(false));
  ASSERT_EQ(recs.back()->fID, 10300);
  EXPECT_EQ(table.Get(10241), recs[10240]);
  // Releases ids 10290, 5 and 10242 in that order, one low id between two high ones. They must
  // come back in reverse, whatever part of the index they are in.
  table.Release(recs[10289]);
  table.Release(recs[4]);
  table.Release(recs[10241]);
  // The generations are first kept once the index is long: every id has one.
  EXPECT_NE(table.GenerationOf(10290), 0u);
  EXPECT_NE(table.GenerationOf(5), 0u);
  // Id 10300 was never given up, so its generation is still 0, while those of the released ids
  // have moved on.
  EXPECT_EQ(table.GenerationOf(10300), 0u);
  EXPECT_EQ(Alloc(true), recs[10241]);
  EXPECT_EQ(Alloc(true), recs[4]);
  EXPECT_EQ(Alloc(true), recs[10289]);
  EXPECT_EQ(recs[10289]->fID, 10290);
  EXPECT_EQ(Alloc(false)->fID, 10301);
}

TEST_F(TableTest, LoadedFreeRowsAndTakeBack) {
  // The second argument marks the row as free, so ids 2 and 5 go on the free chain as they load.
  // The one loaded last becomes its head, hence 5 is handed out before 2.
  for (int id = 1; id <= 5; ++id) ASSERT_NE(table.AddLoaded(id, id == 2 || id == 5), nullptr);
  EXPECT_EQ(table.GetFreeCount(), 2u);
  EXPECT_EQ(table.GetFreeHead(), 5);
  EXPECT_EQ(Alloc(true)->fID, 5);
  EXPECT_EQ(Alloc(true)->fID, 2);
  qelObj_C* six = Alloc(false);
  EXPECT_FALSE(table.TakeBack(table.Get(3)));  // only the newest id
  // Unlike a release, taking back removes the id itself: the count falls to 5, id 6 finds nothing
  // and the next new record is 6 again. That only works for the newest id, as any other would
  // leave a gap.
  EXPECT_TRUE(table.TakeBack(six));
  EXPECT_EQ(table.CountOf(false), 5u);
  EXPECT_EQ(table.Get(6), nullptr);
  EXPECT_EQ(Alloc(false)->fID, 6);
}

// A slot's generation moves on whenever the slot is given up, however it is
// given up, and survives the index growing.
TEST_F(TableTest, GenerationsMoveOnWhenSlotsAreGivenUp) {
  qelObj_C* a = Alloc(false);
  // Generations are compared with one another and not with fixed numbers. What matters is that the
  // value changes when a slot is given up and stays when the slot is taken again.
  const uint32_t first = table.GenerationOf(1);
  table.Release(a);
  const uint32_t freed = table.GenerationOf(1);
  EXPECT_NE(freed, first);
  EXPECT_EQ(Alloc(true), a);
  EXPECT_EQ(table.GenerationOf(1), freed);  // taking a slot does not move it

  qelObj_C* b = Alloc(false);
  const uint32_t before = table.GenerationOf(2);
  ASSERT_TRUE(table.TakeBack(b));
  EXPECT_EQ(Alloc(false)->fID, 2);
  // Id 2 was taken back and then handed out as new, not as reused. Its generation must still
  // differ, or something kept for the first holder would match the second.
  EXPECT_NE(table.GenerationOf(2), before);

  // Past 2 MiB both arrays move into huge pages and grow there.
  const uint32_t kept = table.GenerationOf(2);
  std::vector<qelObj_C*> recs;
  // Ids run on from 3, so recs[i] has id i + 3 and the last is 700002. Even at four bytes an
  // entry, 700000 entries take 2.8 million bytes, well past 2 MiB.
  for (int i = 0; i < 700000; ++i) {
    recs.push_back(Alloc(false));
    ASSERT_NE(recs.back(), nullptr);
  }
  EXPECT_EQ(table.GenerationOf(1), freed);
  // Values set while the arrays were small must have been copied when they grew. Ids that were
  // never given up still read 0.
  EXPECT_EQ(table.GenerationOf(2), kept);
  EXPECT_EQ(table.GenerationOf(602), 0u);
  EXPECT_EQ(table.GenerationOf(700002), 0u);
  // This is id 699993, which lies in the part added after the arrays moved. Release, generation
  // and reuse have to work there as they do at the start.
  qelObj_C* late = recs[699990];
  ASSERT_NE(table.Release(late), nullptr);
  EXPECT_NE(table.GenerationOf(699993), 0u);
  EXPECT_EQ(Alloc(true), late);
  EXPECT_EQ(table.Get(699993), late);
}

TEST(qelStoreReg, HandsOutIndicesOneTo253) {
  qelStoreReg_C& reg = qelStoreReg_C::Instance();
  // The registry is shared by the whole process, so this test needs it empty. A store left
  // registered by an earlier test would shift the indices expected below.
  ASSERT_EQ(reg.GetCount(), 0);
  // One store more than there are indices, so that the last one can show what happens when the
  // registry is full.
  std::vector<qelStore_C> fakes(254);
  // Indices start at 1, which leaves 0 free to mean that none was given. Store 252 of the vector
  // therefore gets the last index, 253.
  for (int i = 0; i < 253; ++i) EXPECT_EQ(reg.Register(&fakes[i]), i + 1);
  EXPECT_EQ(reg.Register(&fakes[253]), 0);  // full
  EXPECT_EQ(qelGetStoreByIndex(253), &fakes[252]);
  EXPECT_EQ(qelGetStoreByIndex(0), nullptr);
  EXPECT_EQ(qelGetStoreByIndex(255), nullptr);
  reg.Unregister(40);
  // With the other indices taken, the gap at 40 is the only one to give out, and the store that
  // was refused before now fits.
  EXPECT_EQ(reg.Register(&fakes[253]), 40);
  // Clears the entries before the vector is destroyed. The registry would otherwise keep pointers
  // to dead stores and have no room for the tests that follow.
  for (int i = 1; i <= 253; ++i) reg.Unregister(static_cast<uint8_t>(i));
  EXPECT_EQ(reg.GetCount(), 0);
  EXPECT_EQ(qelGetStoreByIndex(40), nullptr);
  EXPECT_EQ(reg.Register(&fakes[0]), 1);
  reg.Unregister(1);
}

// ---- The store ------------------------------------------------------------

struct StoreTest : ::testing::Test {
  mt::OpenStore s;
  // A plain pointer to the store owned by s, kept for short calls. It goes stale when s opens the
  // file again, so Reopen sets it anew.
  qelStore_C* st = nullptr;
  void SetUp() override {
    ASSERT_TRUE(s.Open());
    st = s.store.get();
  }
  // Saves, closes and reads the file again. Record pointers obtained before it are invalid
  // afterwards and have to be looked up by id.
  void Reopen() {
    ASSERT_TRUE(s.store->Save());
    ASSERT_TRUE(s.Reopen());
    st = s.store.get();
  }
  qelPOI_C* POI(const char16_t* name, int x = 0, int y = 0) {
    return st->CreatePOI(qelUT_POI, name, kyIntPoint_S(x, y), kyGeoPoint_S(8, 47, 400), 0, nullptr, nullptr);
  }
  // The cast is not checked, so the caller must name the class that belongs to the user type. A
  // missing record comes back as null.
  template <class R>
  R* Get(uint8_t type, int32_t id) {
    return static_cast<R*>(st->GetObject(type, id));
  }
};

// One record of every user type with values that a lossy column would change.
TEST_F(StoreTest, EveryStorageKindRoundTrips) {
  // Mixes a Latin letter, a symbol, a character that needs two UTF-16 units and both kinds of
  // quotes. A conversion or an SQL text that mishandles one of them changes the name.
  const char16_t* text = u"Z\u00fcrich \u2603 \U0001D11E 'q' \"dq\"";
  qelType_C* type = st->CreateType(qelUT_TypeD, text, u"icon.png", nullptr, 137);
  ASSERT_NE(type, nullptr);
  // False changes memory only. The next setter passes true and writes the row, which then carries
  // the order as well as the style id.
  type->SetOrder(-3, false);
  type->SetVStyleID(77, true);
  qelType_C* child = st->CreateType(qelUT_TypeD, u"child", nullptr, type, 139);
  qelDesc_C* tag = st->CreateDesc(qelUT_TagD, u"tag", nullptr, 0, nullptr);
  qelDesc_C* media = st->CreateDesc(qelUT_FileD, u"p.jpg", u"/photos/p.jpg", 5, u"Title");
  qelValDef_C* def = st->CreateValDef(qelUT_ValD, u"Stars", child, 17, nullptr, 128);
  qelRelation_C* ntag = st->CreateRelation(qelUT_NTag, child, tag);
  qelMap_C* map = st->CreateMap(qelUT_Map, u"GLOBAL", u"w.jpg", nullptr, 1);
  ASSERT_NE(map, nullptr);
  // Several setters change memory only, and the last call, SetCorners with true, writes the row.
  // The values sit at the ends of their ranges, such as 65535 and 2147483647, so a narrower column
  // would show.
  map->SetMapLevel(255, false);
  map->SetMapGSize(65535, false);
  map->SetBeCal(1, false);
  map->SetSize(kyIntPoint_S(-1, 2147483647));
  map->SetCorners(kyGeoQuad_C(-180, -90, -180, 90, 180, 90, 180, -90), true);
  qelPOI_C* poi = st->CreatePOI(qelUT_POI, text, kyIntPoint_S(-7, 2147483647), kyGeoPoint_S(-0.1234567890123, 89.5, -12.25),
                                0, child, map);
  qelRelation_C* ftag = st->CreateRelation(qelUT_FTag, poi, media);
  qelValue_C* val = st->CreateValue(qelUT_Val, poi, def, u"5");
  qelCP_C* cp = st->CreateCP(qelUT_CP, u"cp", map, kyIntPoint_S(10, 20), kyGeoPoint_S(8.5, 47.25, 99));
  qelLine_C* line = st->CreateLine(qelUT_Line, u"line", child, nullptr, nullptr, map, 1);
  // The second time word has its top bit set, so it does not fit a signed 32-bit integer. It
  // checks that the pattern survives storage as a negative number.
  qelGPSLog_C* log = st->CreateGPSLog(qelUT_GPSLog, 0x019DB1DEu, 0xD53E8000u, 55.5, -0.5, 0.25, 9.81);
  qelWayPoint_C* wp = st->CreateWayPoint(qelUT_WP, line, kyIntPoint_S(5, 6), kyGeoPoint_S(8.1, 47.1, 401), map,
                                         nullptr, log, 3, -40.5, 1013.25, 180, 95);
  qelVP_C* vp = st->CreateVP(qelUT_VP, u"vp", 2, child, line, poi, wp, nullptr);
  // The smallest 32-bit integer, written as a subtraction because 2147483648 is not an int and
  // would make the literal a wider type before the sign is applied.
  qelProp_C* pi = st->CreatePropInt(qelUT_PropInt, line, u"t1", -2147483647 - 1, 5);
  qelProp_C* pd = st->CreatePropDouble(qelUT_PropDouble, poi, u"d", 1e-300, 0);
  qelProp_C* pt = st->CreatePropText(qelUT_PropText, tag, u"_CAShowName", text, 0);
  qelVStyle_C* vs = st->CreateVStyle(qelUT_VStyle, u"style", 11, 65535, 2, 3, 4, 0xFF336699u, 0x80FFFFFFu,
                                     0xFFFFFFFFu, 12, u"Sans", nullptr, u"pin.png");
  qelRelation_C* vstag = st->CreateRelation(qelUT_VSTag, line, vs);
  // The records have different classes, so they are cast to const void* to share one list. A
  // failed creation stops the test here, before its record is read.
  for (const void* r : {(const void*)child, (const void*)tag, (const void*)media, (const void*)def,
                        (const void*)ntag, (const void*)poi, (const void*)ftag, (const void*)val, (const void*)cp,
                        (const void*)line, (const void*)log, (const void*)wp, (const void*)vp, (const void*)pi,
                        (const void*)pd, (const void*)pt, (const void*)vs, (const void*)vstag})
    ASSERT_NE(r, nullptr);
  Reopen();

  // Turns a null text into a visible marker, so null and empty compare as different and a null
  // does not crash the comparison.
  auto T = [](const kyWChar* t) { return t ? std::u16string(t) : std::u16string(u"(null)"); };
  // From here the old variables are pointed at the reloaded records. Most are the first of their
  // type and have id 1; the child type is number 2.
  type = Get<qelType_C>(qelUT_TypeD, 1);
  EXPECT_EQ(T(type->fName), text);
  EXPECT_EQ(T(type->fIcon), u"icon.png");
  EXPECT_EQ(type->fOrder, -3);
  EXPECT_EQ(type->fVStyleID, 77);
  EXPECT_EQ(type->fUserFlag, 137);
  EXPECT_EQ(type->fValID, 0);
  child = Get<qelType_C>(qelUT_TypeD, 2);
  EXPECT_EQ(child->fParentID, 1);
  EXPECT_EQ(child->fValID, 1);  // the definition heads the type's chain
  EXPECT_EQ(T(Get<qelDesc_C>(qelUT_TagD, 1)->fDescription), u"(null)");
  media = Get<qelDesc_C>(qelUT_FileD, 1);
  EXPECT_EQ(T(media->fDescription), u"/photos/p.jpg");
  EXPECT_EQ(T(media->fUserText), u"Title");
  EXPECT_EQ(media->fObjType, 5);
  def = Get<qelValDef_C>(qelUT_ValD, 1);
  EXPECT_EQ(def->fParentID, 2);
  EXPECT_EQ(def->fObjType, 17);
  EXPECT_EQ(def->fUserFlag, 128);
  ntag = Get<qelRelation_C>(qelUT_NTag, 1);
  EXPECT_EQ(ntag->fStartType, qelUT_TypeD);
  EXPECT_EQ(ntag->fStartID, 2);
  EXPECT_EQ(ntag->fEndType, qelUT_TagD);
  // The relation stores a type and an id, and GetStart turns the pair back into the record. It
  // must give the very pointer that the lookup of type 2 gave.
  EXPECT_EQ(ntag->GetStart(), child);
  map = Get<qelMap_C>(qelUT_Map, 1);
  EXPECT_EQ(map->fMapLevel, 255);
  EXPECT_EQ(map->fMapGSize, 65535);
  EXPECT_EQ(map->fMapGlobal, 1);
  EXPECT_EQ(map->fBeCal, 1);
  EXPECT_EQ(map->fMapWidth, -1);
  EXPECT_EQ(map->fMapHeight, 2147483647);
  EXPECT_EQ(map->fMapLULati, 90.0);
  EXPECT_EQ(map->fMapRBLong, 180.0);
  poi = Get<qelPOI_C>(qelUT_POI, 1);
  EXPECT_EQ(T(poi->fName), text);
  EXPECT_EQ(poi->mapX, -7);
  EXPECT_EQ(poi->mapY, 2147483647);
  EXPECT_EQ(poi->fRealLong, -0.1234567890123);
  EXPECT_EQ(poi->fRealLati, 89.5);
  EXPECT_EQ(poi->fAltitude, -12.25);
  EXPECT_EQ(poi->fTypeID, 2);
  EXPECT_EQ(poi->fMapID, 1);
  ftag = Get<qelRelation_C>(qelUT_FTag, 1);
  EXPECT_EQ(ftag->fStartType, qelUT_POI);
  EXPECT_EQ(ftag->fEndType, qelUT_FileD);
  val = Get<qelValue_C>(qelUT_Val, 1);
  EXPECT_EQ(T(val->fValue), u"5");
  EXPECT_EQ(val->fEndType, qelUT_ValD);
  cp = Get<qelCP_C>(qelUT_CP, 1);
  EXPECT_EQ(T(cp->fName), u"cp");
  EXPECT_EQ(cp->fPosY, 20);
  EXPECT_EQ(cp->fLatitude, 47.25);
  // The altitude 99 given at creation does not come back: a calibration point answers -5000
  // instead.
  EXPECT_EQ(cp->GetCoord().alt, -5000.0);
  line = Get<qelLine_C>(qelUT_Line, 1);
  EXPECT_EQ(line->fIsGroup, 1);
  EXPECT_EQ(line->fTypeID, 2);
  EXPECT_EQ(line->fMapID, 1);
  log = Get<qelGPSLog_C>(qelUT_GPSLog, 1);
  EXPECT_EQ(log->fGPSTime1, 0x019DB1DEu);
  EXPECT_EQ(log->fGPSTime2, 0xD53E8000u);
  EXPECT_EQ(log->fGPSSpeed, 55.5);
  EXPECT_EQ(log->fGSensorZ, 9.81);
  wp = Get<qelWayPoint_C>(qelUT_WP, 1);
  EXPECT_EQ(wp->fParentID, 1);
  EXPECT_EQ(wp->fGPSLogID, 1);
  EXPECT_EQ(wp->fPosX, 5);
  EXPECT_EQ(wp->fAltitude, 401.0);
  EXPECT_EQ(wp->fOrder, 3);
  EXPECT_EQ(wp->fTemperature, -40.5);
  EXPECT_EQ(wp->fMBar, 1013.25);
  EXPECT_EQ(wp->fBPM, 180.0);
  EXPECT_EQ(wp->fRPM, 95.0);
  vp = Get<qelVP_C>(qelUT_VP, 1);
  EXPECT_EQ(vp->fPOIID, 1);
  EXPECT_EQ(vp->fWPID, 1);
  EXPECT_EQ(vp->fParentID, 1);
  EXPECT_EQ(vp->fOrder, 2);
  pi = Get<qelProp_C>(qelUT_PropInt, 1);
  EXPECT_EQ(pi->fValue.i, -2147483647 - 1);
  EXPECT_EQ(pi->fUserFlag, 5);
  EXPECT_EQ(pi->fObjType, qelUT_Line);
  EXPECT_EQ(Get<qelProp_C>(qelUT_PropDouble, 1)->fValue.d, 1e-300);
  EXPECT_EQ(T(Get<qelProp_C>(qelUT_PropText, 1)->fValue.t), text);
  vs = Get<qelVStyle_C>(qelUT_VStyle, 1);
  EXPECT_EQ(vs->fVSDefineType, 11);
  EXPECT_EQ(vs->fVSStyleType, 65535);
  EXPECT_EQ(vs->fVSFColor, 0xFF336699u);
  EXPECT_EQ(vs->fVSBColor, 0x80FFFFFFu);
  EXPECT_EQ(vs->fVSOColor, 0xFFFFFFFFu);
  EXPECT_EQ(vs->fVSFontSize, 12);
  EXPECT_EQ(T(vs->fVSFontName), u"Sans");
  // A text that was null when stored must be null again and not an empty string.
  EXPECT_EQ(vs->fVSPatternName, nullptr);
  EXPECT_EQ(T(vs->fVSIconName), u"pin.png");
  EXPECT_EQ(Get<qelRelation_C>(qelUT_VSTag, 1)->fEndType, qelUT_VStyle);
  // Interned: equal texts of different records are one pointer.
  EXPECT_EQ(type->fName, poi->fName);

  // The store is closed before the file is read through a second connection, so the raw queries
  // see its final contents.
  st->Close();
  RawDb raw(s.path);
  // 32-bit patterns are stored as signed integers; the POI position as doubles.
  EXPECT_EQ(raw.Int("SELECT fGPSTime2 FROM GPSLog"), -717324288);
  EXPECT_EQ(raw.Int("SELECT fVSFColor FROM VStyle"), static_cast<int32_t>(0xFF336699u));
  // Joins the column's storage type and its value into one text. The pixel position -7 is an
  // integer in memory but a real number in the file, hence "real" followed by "-7.0".
  EXPECT_EQ(raw.Text("SELECT typeof(fLongitude) || fLongitude FROM POI"), "real-7.0");
}

TEST_F(StoreTest, DeleteThenCreateReusesIdsWithAnUpdate) {
  for (int i = 1; i <= 10; ++i) ASSERT_NE(POI(u"p"), nullptr);
  Reopen();
  ASSERT_TRUE(st->DeleteObject(st->GetObject(qelUT_POI, 4)));
  ASSERT_TRUE(st->DeleteObject(st->GetObject(qelUT_POI, 9)));
  // Deleting marks a row and leaves it in the table, so there are still ten. The number of free
  // ones is kept separately in OB_QELLib.
  EXPECT_EQ(s.Count("POI"), 10);
  EXPECT_EQ(s.Int("SELECT fObjFreeNo FROM OB_QELLib WHERE fUserType = 9"), 2);

  qelPOI_C* a = POI(u"a");
  ASSERT_NE(a, nullptr);
  // Id 9 was freed last and is taken first, then 4. The third new POI finds no free id and becomes
  // 11, the first to add a row.
  EXPECT_EQ(a->fID, 9);
  EXPECT_EQ(s.Count("POI"), 10);  // no INSERT
  EXPECT_EQ(s.Int("SELECT fZero FROM POI WHERE fID = 9 AND fName = 'a'"), 0);
  EXPECT_EQ(POI(u"b")->fID, 4);
  EXPECT_EQ(s.Count("POI"), 10);
  EXPECT_EQ(POI(u"c")->fID, 11);
  EXPECT_EQ(s.Count("POI"), 11);
  // Packs two counters into one number: 11 objects times 100 plus 0 free ones is 1100.
  EXPECT_EQ(s.Int("SELECT fObjNo * 100 + fObjFreeNo FROM OB_QELLib WHERE fUserType = 9"), 1100);
  Reopen();
  EXPECT_EQ(std::u16string(Get<qelPOI_C>(qelUT_POI, 4)->fName), u"b");
}

// An edit that keeps the undo history leaves the freed ids to the records
// that give them back: its rows take new ones, and are not counted as
// changes without a record; outside it both are as ever.
TEST_F(StoreTest, RowsOfAnEditThatKeepsTheHistoryTakeNewIds) {
  for (int i = 1; i <= 4; ++i) ASSERT_NE(POI(u"p"), nullptr);
  ASSERT_TRUE(st->DeleteObject(st->GetObject(qelUT_POI, 2)));
  // Read after the setup, whose own changes may already have moved the counter. Only the
  // difference from this value is checked.
  const uint64_t changes = qelUnrecordedChanges();
  {
    qelHistoryKeptScope_C kept;
    // Id 2 is free, but inside this scope the new POI gets 5. Taking 2 would block the record that
    // may want to give it back.
    EXPECT_EQ(POI(u"kept")->fID, 5);
  }
  EXPECT_EQ(qelUnrecordedChanges(), changes);
  // Five objects and one still free give 5 * 100 + 1 = 501, so the freed id was neither used nor
  // lost.
  EXPECT_EQ(s.Int("SELECT fObjNo * 100 + fObjFreeNo FROM OB_QELLib WHERE fUserType = 9"), 501);
  EXPECT_EQ(POI(u"a")->fID, 2);
  EXPECT_EQ(qelUnrecordedChanges(), changes + 1);
  Reopen();
  EXPECT_EQ(std::u16string(Get<qelPOI_C>(qelUT_POI, 5)->fName), u"kept");
}

// A kept key names one record: not the one that takes its slot after it is
// deleted, and nothing once its store closed.
TEST_F(StoreTest, KeysAnswerOnlyTheRecordTheyWereMadeFor) {
  qelPOI_C* a = POI(u"a");
  qelPOI_C* b = POI(u"b");
  ASSERT_TRUE(a && b);
  // Keys are made while the records are alive. A key made from a freed slot would be null, as the
  // check after the deletion shows.
  const qelObjKey_S ka = a->GetKey();
  const qelObjKey_S kb = b->GetKey();
  EXPECT_EQ(qelResolve(ka), a);
  EXPECT_FALSE(ka == kb);

  ASSERT_TRUE(st->DeleteObject(a));
  EXPECT_EQ(qelResolve(ka), nullptr);
  EXPECT_TRUE(a->GetKey().IsNull());  // a free slot has no identity

  qelPOI_C* c = POI(u"c");
  ASSERT_EQ(c, a);  // the same slot under the same id...
  ASSERT_EQ(c->fID, ka.id);
  // Address and id are the same as before, so neither can tell the two records apart. The key must
  // hold something more that changes when a slot is given up.
  EXPECT_EQ(qelResolve(ka), nullptr);  // ...is not the old record
  const qelObjKey_S kc = c->GetKey();
  EXPECT_EQ(qelResolve(kc), c);
  EXPECT_EQ(qelResolveAs<qelPOI_C>(kc, qelUT_POI), c);
  // The typed form compares the user type as well and answers null on a mismatch, so the cast to
  // the wanted class is never made on another kind of record.
  EXPECT_EQ(qelResolveAs<qelPOI_C>(kc, qelUT_Line), nullptr);
  EXPECT_EQ(qelResolve(kb), b);

  // Deleted and reused again: only the newest key answers.
  ASSERT_TRUE(st->DeleteObject(c));
  qelPOI_C* d = POI(u"d");
  ASSERT_EQ(d, a);
  EXPECT_EQ(qelResolve(ka), nullptr);
  EXPECT_EQ(qelResolve(kc), nullptr);
  EXPECT_EQ(qelResolve(d->GetKey()), d);

  // The same file opened again: its records are found by new keys only.
  const qelObjKey_S kd = d->GetKey();
  Reopen();
  // Record b was never deleted and is still in the file, yet its key fails. Keys are bound to the
  // opened store and must not be kept across a reopening.
  EXPECT_EQ(qelResolve(kb), nullptr);
  EXPECT_EQ(qelResolve(kd), nullptr);
  qelObj_C* again = st->GetObject(qelUT_POI, kd.id);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(qelResolve(again->GetKey()), again);
  EXPECT_EQ(qelResolve(qelObjKey_S()), nullptr);
  EXPECT_EQ(qelResolve(nullptr), nullptr);
}

TEST_F(StoreTest, DeletionClearsTheRecordAndItsRow) {
  qelPOI_C* poi = POI(u"gone", 12, 34);
  poi->SetUserFlag(128, false);
  qelLine_C* group = st->CreateLine(qelUT_Line, u"group", nullptr, nullptr, nullptr, nullptr, 1);
  qelCP_C* cp = st->CreateCP(qelUT_CP, u"cp", nullptr, kyIntPoint_S(1, 2), kyGeoPoint_S(3, 4, 5));
  qelWayPoint_C* wp = st->CreateWayPoint(qelUT_WP, group, kyIntPoint_S(1, 1), kyGeoPoint_S(1, 1, 1), nullptr,
                                         nullptr, nullptr, 1, 0, 0, 0, 0);
  // Set so that the check after the deletion can tell a field that is cleared from one that is
  // left alone.
  wp->lodValue = 7;
  ASSERT_TRUE(st->DeleteObject(poi));
  ASSERT_TRUE(st->DeleteObject(group));
  ASSERT_TRUE(st->DeleteObject(cp));
  ASSERT_TRUE(st->DeleteObject(wp));
  // A second deletion is refused and the free count stays at 1. Freeing a slot twice would put it
  // on the free chain twice and hand it to two owners.
  EXPECT_FALSE(st->DeleteObject(poi));  // already free: ignored
  EXPECT_EQ(st->GetDB()->TableOf(qelUT_POI)->GetFreeCount(), 1u);

  // The slot stays reachable by its id, cleared and marked free.
  EXPECT_EQ(st->GetObject(qelUT_POI, 1), poi);
  EXPECT_TRUE(poi->IsFree());
  EXPECT_EQ(poi->fName, nullptr);
  EXPECT_EQ(poi->mapX, 0);
  EXPECT_EQ(poi->fUserFlag, 0);
  // What is cleared depends on the kind of record. A line keeps its group flag, a calibration
  // point its name and a track point its level value, so a freed record must not be taken for
  // blank.
  EXPECT_EQ(group->fIsGroup, 1);
  EXPECT_EQ(std::u16string(cp->fName), u"cp");
  EXPECT_EQ(wp->lodValue, 7.0);
  st->Close();

  RawDb raw(s.path);
  // The row stays under id 1 with fZero at 1, a null name and zeros elsewhere. The pixel position
  // 12, 34 is gone from the file too.
  EXPECT_EQ(raw.Rows("SELECT * FROM POI"), std::vector<std::string>{"1|1|NULL|0|0|0.0|0.0|0.0|0.0|0.0"});
  EXPECT_EQ(raw.Rows("SELECT fZero, fName, fIsGroup FROM Line"), std::vector<std::string>{"1|NULL|1"});
  EXPECT_EQ(raw.Rows("SELECT fZero, fName, fPosX FROM CP"), std::vector<std::string>{"1|cp|0"});
}

TEST_F(StoreTest, SettersWriteThroughOnlyOnChange) {
  qelPOI_C* poi = POI(u"p", 1, 2);
  qelVP_C* vp = st->CreateVP(qelUT_VP, u"vp", 1, nullptr, nullptr, nullptr, nullptr, nullptr);
  // Gives the via point a track point before the counting starts, so that linking a POI later has
  // something to drop.
  ASSERT_TRUE(vp->SetWPID(7, false, false));
  s.CountWrites("POI");
  s.CountWrites("VP");

  // Setters compare the text and not its address. Setting equal content reports false and writes
  // nothing.
  std::u16string sameName = u"p";  // a different buffer with the same text
  EXPECT_FALSE(poi->SetName(sameName.c_str(), true));
  EXPECT_FALSE(poi->SetCoord(kyGeoPoint_S(8, 47, 400), true));
  EXPECT_FALSE(poi->SetMapPos(kyIntPoint_S(1, 2)));
  EXPECT_EQ(s.Writes(), 0);

  EXPECT_TRUE(poi->SetCoord(kyGeoPoint_S(8, 47, 401), true));  // only the altitude differs
  EXPECT_EQ(s.Writes(), 1);
  EXPECT_TRUE(poi->SetName(u"renamed", false));  // memory only...
  EXPECT_EQ(s.Writes(), 1);
  EXPECT_TRUE(poi->Save());  // ...until the row is written
  // The save writes the name that the setter had left in memory. Until then the row still held the
  // old one.
  EXPECT_EQ(s.Writes(), 2);
  EXPECT_EQ(poi->fName, st->Intern(u"renamed"));

  // Linking the POI drops the track point and saves once, even though the
  // POI id does not change.
  vp->SetPOIID(9, false, false);
  EXPECT_TRUE(vp->SetPOIID(9, true, true));
  EXPECT_EQ(vp->fWPID, 0);
  EXPECT_EQ(s.Writes(), 3);
  // Now neither the id nor the track point changes, so the call reports false and the count stays
  // at 3.
  EXPECT_FALSE(vp->SetPOIID(9, true, true));
  EXPECT_EQ(s.Writes(), 3);

  // The POI's mark lives in memory only.
  poi->SetUserFlag(128, true);
  Reopen();
  EXPECT_EQ(Get<qelPOI_C>(qelUT_POI, 1)->fUserFlag, 0);
  EXPECT_EQ(std::u16string(Get<qelPOI_C>(qelUT_POI, 1)->fName), u"renamed");
}

TEST_F(StoreTest, ClosedStoreServesNothing) {
  qelMap_C* map = st->CreateMap(qelUT_Map, u"m", u"m.jpg", nullptr, 0);
  // Copied out because the map record is destroyed with its store, and reading the index from it
  // after Close would touch freed memory.
  uint8_t index = map->storeIndex;
  EXPECT_EQ(qelGetStoreByIndex(index), st);
  st->Close();
  // The records went with the store; its index no longer finds it.
  EXPECT_EQ(qelGetStoreByIndex(index), nullptr);
  EXPECT_EQ(st->GetObject(qelUT_Map, 1), nullptr);
  // A closed store refuses work instead of failing hard: creators and lookups return null, and
  // Save reports false.
  EXPECT_EQ(st->CreateMap(qelUT_Map, u"m", u"m.jpg", nullptr, 0), nullptr);
  EXPECT_EQ(st->GetTableName(qelUT_Map), nullptr);
  EXPECT_FALSE(st->Save());
}

TEST_F(StoreTest, WalksSkipFreeSlotsAndSurviveDeletion) {
  for (int i = 0; i < 6; ++i) POI(u"p");
  st->DeleteObject(st->GetObject(qelUT_POI, 1));
  st->DeleteObject(st->GetObject(qelUT_POI, 2));
  EXPECT_EQ(st->GetFirst(qelUT_POI)->fID, 3);

  // Deleting the record a walk stands on, and the one after it.
  std::vector<int32_t> seen;
  // The callback may delete the record it is given and the one that follows. At 3 it removes 3 and
  // 4, so the walk must find its way on to 5.
  int n = st->ForEach(qelUT_POI, [&](qelObj_C* r) {
    seen.push_back(r->fID);
    if (r->fID == 3) {
      st->DeleteObject(r);
      st->DeleteObject(st->GetObject(qelUT_POI, 4));
    }
  });
  EXPECT_EQ(seen, (std::vector<int32_t>{3, 5, 6}));
  // The result counts the records visited and not those still alive, which are 5 and 6.
  EXPECT_EQ(n, 3);
  // A freed record holds a chain link in its id field: no walk from it.
  EXPECT_EQ(st->GetNext(st->GetObject(qelUT_POI, 3)), nullptr);
  EXPECT_EQ(st->GetNext(st->GetObject(qelUT_POI, 5))->fID, 6);
  st->DeleteObject(st->GetObject(qelUT_POI, 5));
  st->DeleteObject(st->GetObject(qelUT_POI, 6));
  // With every POI slot freed there is no first record, just as for a type that never had any.
  EXPECT_EQ(st->GetFirst(qelUT_POI), nullptr);
  EXPECT_EQ(st->GetFirst(qelUT_TypeD), nullptr);
}

TEST_F(StoreTest, LookupsAndCreatorsRefuseOtherKinds) {
  EXPECT_EQ(st->GetObject(qelUT_POI, 1), nullptr);  // beyond the table
  EXPECT_EQ(st->GetObject(0, 1), nullptr);
  EXPECT_EQ(st->GetObject(20, 1), nullptr);
  // A slot of another storage kind is never filled as this one.
  EXPECT_EQ(st->CreateType(qelUT_POI, u"x", nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(st->CreateRelation(qelUT_Val, nullptr, nullptr), nullptr);
  EXPECT_EQ(st->CreatePropInt(qelUT_PropText, nullptr, u"x", 1, 0), nullptr);
  qelType_C* t = st->CreateType(qelUT_TypeD, u"t", nullptr, nullptr, 9);
  // A property without an owner could not be found again, so creation fails. The next call has an
  // owner but asks for the wrong value kind and fails too.
  EXPECT_EQ(st->CreatePropInt(qelUT_PropInt, nullptr, u"t1", 1, 0), nullptr);  // owner required
  EXPECT_EQ(st->CreatePropInt(qelUT_PropText, t, u"t1", 1, 0), nullptr);
  // None of the refused calls left a slot behind in the POI table. The check has to come before
  // anything is allocated, or the slot must be given back.
  EXPECT_EQ(st->GetDB()->TableOf(qelUT_POI)->CountOf(false), 0u);
  EXPECT_EQ(st->GetTableName(qelUT_GPSLog), st->Intern(u"GPSLog"));
  EXPECT_EQ(st->KindOf(qelUT_VSTag), qelDBT_Relation);
  EXPECT_EQ(qelStore_C::RecordSizeOf(12), 0u);
  EXPECT_EQ(qelStore_C::RecordSizeOf(qelDBT_POI), sizeof(qelPOI_C));
  EXPECT_EQ(st->Intern(nullptr), nullptr);
  EXPECT_EQ(st->Intern(u""), st->Intern(u""));
}

TEST_F(StoreTest, PropertiesAndRelations) {
  qelLine_C* a = st->CreateLine(qelUT_Line, u"a", nullptr, nullptr, nullptr, nullptr, 0);
  qelLine_C* b = st->CreateLine(qelUT_Line, u"b", nullptr, nullptr, nullptr, nullptr, 0);
  qelPOI_C* p = POI(u"p");  // POI 1 shares its id with line 1
  // Has the same owner id, name and value kind as the property wanted below, and was created
  // first. A search that ignored the owner's type would return this one.
  st->CreatePropInt(qelUT_PropInt, p, u"t1", 5, 0);
  qelProp_C* t1 = st->CreatePropInt(qelUT_PropInt, a, u"t1", 10, 0);
  qelProp_C* t2 = st->CreatePropInt(qelUT_PropInt, a, u"t2", 20, 0);
  st->CreatePropInt(qelUT_PropInt, b, u"t1", 30, 0);
  EXPECT_EQ(st->FindProp(qelUT_PropInt, a, u"t2"), t2);
  // FindPropScan and FindProp must give the same answers. They are asked the same questions before
  // and after a deletion so that any difference shows.
  EXPECT_EQ(st->FindPropScan(qelUT_PropInt, a, u"t1"), t1);
  EXPECT_EQ(st->FindProp(qelUT_PropInt, a, u"t1"), t1);
  EXPECT_EQ(st->FindProp(qelUT_PropInt, a, u"never"), nullptr);
  EXPECT_EQ(st->FindPropScan(qelUT_PropInt, a, u"never"), nullptr);
  EXPECT_EQ(st->FindProp(qelUT_PropText, a, u"t1"), nullptr);
  st->DeleteObject(t1);
  // Both searches were able to find this property a moment ago, so a remembered result must be
  // dropped when the record is deleted.
  EXPECT_EQ(st->FindProp(qelUT_PropInt, a, u"t1"), nullptr);
  EXPECT_EQ(st->FindPropScan(qelUT_PropInt, a, u"t1"), nullptr);

  qelDesc_C* tag1 = st->CreateDesc(qelUT_TagD, u"t1", nullptr, 0, nullptr);
  qelDesc_C* tag2 = st->CreateDesc(qelUT_TagD, u"t2", nullptr, 0, nullptr);
  qelRelation_C* r1 = st->CreateRelation(qelUT_NTag, p, tag1);
  qelRelation_C* r2 = st->CreateRelation(qelUT_NTag, p, tag2);
  st->CreateRelation(qelUT_NTag, a, tag1);
  kyPtrList_C list;
  EXPECT_EQ(st->QueryRelations(&list, qelUT_NTag, qelUT_POI, 1, 0, 12345), 2);  // end id ignored
  EXPECT_EQ(list.GetHead(), r1);
  EXPECT_EQ(list.GetTail(), r2);
  list.RemoveAll();
  EXPECT_EQ(st->QueryRelations(&list, qelUT_NTag, qelUT_POI, 1, qelUT_TagD, 2), 1);
  EXPECT_EQ(list.GetHead(), r2);
  EXPECT_EQ(st->QueryRelations(&list, qelUT_POI, qelUT_POI, 1, 0, 0), 0);
}

TEST_F(StoreTest, ValueDefinitionChains) {
  qelType_C* type = st->CreateType(qelUT_TypeD, u"t", nullptr, nullptr, 9);
  qelValDef_C* first = st->CreateValDef(qelUT_ValD, u"a", type, 0, nullptr, 0);
  qelValDef_C* second = st->CreateValDef(qelUT_ValD, u"b", type, 9, first, 128);
  ASSERT_NE(second, nullptr);
  // The chain runs from the type's fValID through fNextID, with fPrevID for the way back. Passing
  // first as predecessor links both directions.
  EXPECT_EQ(type->fValID, first->fID);
  EXPECT_EQ(first->fNextID, second->fID);
  EXPECT_EQ(second->fPrevID, first->fID);
  // A definition whose row cannot be written leaves the chain as it was.
  ASSERT_TRUE(s.Sql(u"CREATE TEMP TRIGGER refuse BEFORE INSERT ON ValD BEGIN SELECT RAISE(ABORT, 'x'); END;"));
  EXPECT_EQ(st->CreateValDef(qelUT_ValD, u"c", type, 0, second, 0), nullptr);
  // The predecessor must not point at a definition that was never stored. Memory and the row are
  // checked separately, since either could have been changed on its own.
  EXPECT_EQ(second->fNextID, 0);
  EXPECT_EQ(s.Int("SELECT fNextID FROM ValD WHERE fID = 2"), 0);
}

TEST_F(StoreTest, TrackPointWalksByLevel) {
  qelLine_C* line = st->CreateLine(qelUT_Line, u"l", nullptr, nullptr, nullptr, nullptr, 0);
  // Points 1..5 in a chain; levels -1, 3, -1, 8, 2.
  const double levels[] = {-1, 3, -1, 8, 2};
  std::vector<qelWayPoint_C*> p(5);
  // Built from the last point to the first because each one is given its successor, which has to
  // exist already.
  for (int i = 4; i >= 0; --i) {
    p[i] = st->CreateWayPoint(qelUT_WP, line, kyIntPoint_S(i, i), kyGeoPoint_S(i, i, 0), nullptr,
                              i < 4 ? p[i + 1] : nullptr, nullptr, i, 0, 0, 0, 0);
    p[i]->lodValue = levels[i];
  }
  // The first id changes memory only, and the call for the last id then writes both ends of the
  // chain in one row.
  line->Set1stWPID(p[0]->fID, false);
  line->SetLstWPID(p[4]->fID, true);

  EXPECT_EQ(p[0]->GetNext(-1), p[1]);
  EXPECT_EQ(p[0]->GetNext(18), p[1]);  // out of range counts as -1
  EXPECT_EQ(p[0]->GetNext(-5), p[1]);
  EXPECT_EQ(p[0]->GetNext(5), p[1]);
  // Level 5 shows points whose value lies from 0 to 5. From point 2 the walk passes -1 and 8 and
  // stops at the last point, whose value is 2.
  EXPECT_EQ(p[1]->GetNext(5), p[4]);  // level 8 is not shown at 5
  EXPECT_EQ(p[1]->GetNext(8), p[3]);
  EXPECT_EQ(p[4]->GetNext(-1), nullptr);
  EXPECT_EQ(p[4]->GetNext(17), nullptr);

  for (int level : {-1, 0, 5, 17}) EXPECT_EQ(p[0]->GetPrev(level), nullptr) << level;
  EXPECT_EQ(p[3]->GetPrev(-1), p[2]);
  // The same rule backwards: the values 8 and -1 are passed over and 3 is accepted. At level 9 the
  // 8 qualifies, so the direct neighbour is returned.
  EXPECT_EQ(p[4]->GetPrev(5), p[1]);
  EXPECT_EQ(p[4]->GetPrev(9), p[3]);
  // At level 1 none of these points is shown. The walk back then settles on the first point
  // although its value is -1, so a caller gets null only when it starts there.
  EXPECT_EQ(p[2]->GetPrev(1), p[0]);  // none shown before it: the first point
}

TEST_F(StoreTest, TrackPointSamplesAndViaPoints) {
  qelLine_C* line = st->CreateLine(qelUT_Line, u"l", nullptr, nullptr, nullptr, nullptr, 0);
  qelGPSLog_C* still = st->CreateGPSLog(qelUT_GPSLog, 1, 2, 3.5, 0, 0, 0);
  qelWayPoint_C* a = st->CreateWayPoint(qelUT_WP, line, kyIntPoint_S(), kyGeoPoint_S(), nullptr, nullptr, still, 0,
                                        0, 0, 0, 0);
  qelWayPoint_C* b = st->CreateWayPoint(qelUT_WP, line, kyIntPoint_S(), kyGeoPoint_S(), nullptr, nullptr, nullptr,
                                        0, 0, 0, 0, 0);
  // The sevens show whether the call wrote anything. Point a has a sample of zeros, so they are
  // overwritten; point b has no sample and leaves x as it was.
  double x = 7, y = 7, z = 7, speed = 0;
  uint32_t hi = 0, lo = 0;
  EXPECT_FALSE(a->GetGSensor(&x, &y, &z));  // three zeros written, false
  EXPECT_EQ(x + y + z, 0.0);
  ASSERT_TRUE(a->GetLogTime(&hi, &lo, &speed));
  // Checks both time words at once: 1 * 10 + 2 is 12, which would be 21 if they were swapped.
  EXPECT_EQ(hi * 10 + lo, 12u);
  EXPECT_EQ(speed, 3.5);
  x = 7;
  EXPECT_FALSE(b->GetGSensor(&x, &y, &z));
  EXPECT_EQ(x, 7.0);  // nothing written without a sample
  EXPECT_FALSE(b->GetLogTime(&hi, &lo, &speed));

  // The store's creator takes the following via point as its last argument, so they are made from
  // back to front. The chain reads v1, v2, v3, and v1 is made its head below.
  qelVP_C* v3 = st->CreateVP(qelUT_VP, u"3", 3, nullptr, line, nullptr, b, nullptr);
  qelVP_C* v2 = st->CreateVP(qelUT_VP, u"2", 2, nullptr, line, nullptr, b, v3);
  qelVP_C* v1 = st->CreateVP(qelUT_VP, u"1", 1, nullptr, line, nullptr, a, v2);
  line->SetStartID(v1->fID, true);
  EXPECT_EQ(a->GetVP(), v1);
  // Two via points stand on b. The answer is the one that comes first in the line's chain, not the
  // one created first.
  EXPECT_EQ(b->GetVP(), v2);
  EXPECT_EQ(a->GetLine(), line);
  EXPECT_EQ(a->GetMap(), nullptr);
}

TEST_F(StoreTest, MapBounds) {
  qelMap_C* map = st->CreateMap(qelUT_Map, u"m", u"m.jpg", nullptr, 0);
  // Corners go round from the south-west by way of the north-west, so corner 1 has latitude 48.
  // They are stored at once but not served until the map counts as calibrated.
  map->SetCorners(kyGeoQuad_C(8, 47, 8, 48, 9, 48, 9, 47), true);
  kyGeoQuad_C q;
  map->GetBounds(&q);
  EXPECT_FALSE(q.IsValid());  // neither global nor calibrated
  map->SetBeCal(1, true);
  map->GetBounds(&q);
  EXPECT_EQ(q.corner[1].lat, 48.0);
  EXPECT_EQ(q.max.lon, 9.0);
  EXPECT_TRUE(map->IsGeoRef());
}

TEST_F(StoreTest, OtherThreadsAreStopped) {
  // The statement runs in a child process, so the expected abort does not end the test run. The
  // thread is joined inside it, which means the child survives only if the call from another
  // thread was let through.
  EXPECT_DEATH(
      {
        std::thread t([&] { st->AllocRecord(qelUT_POI, nullptr); });
        t.join();
      },
      "");
}

}  // namespace
