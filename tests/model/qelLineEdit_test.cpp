// Whole-track editing: split, merge, delete, start times, ordering and the
// change of a track's type.
#include "qelLineEdit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "kyFileTime.h"
#include "kyPtrList.h"
#include "lineTestUtil.h"

namespace {

using lt::ProjectTest;

// FILETIME halves of 2024-05-01 12:00:00 UTC plus the given seconds and ms.
kyFileTime_S At(int seconds, int ms = 0) {
  // The arguments are Unix seconds and a millisecond part, so tests can name a moment by its
  // offset from one fixed base: At(3) is three seconds after At(0).
  kyFileTime_S t;
  t.Set(1714564800LL + seconds, static_cast<uint32_t>(ms));
  return t;
}

// Fixture for the tests below. The helpers return ids rather than pointers where contents are
// compared, because points and via points keep their ids when a split or merge moves them to
// another line.
struct LineEdit : ProjectTest {
  // A timed track of n points eastwards from lon0, one second apart from t0.
  qelLine_C* Timed(int n, double lon0, int t0, const char16_t* name, int ms = 0) {
    // n must be at least 1, since the first point is dereferenced after the loop.
    qelLine_C* line = NewLine(name);
    for (int i = 0; i < n; ++i) {
      kyFileTime_S t = At(t0 + i, ms);
      double lon = lon0 + i * 0.001;
      // The latitude of the geographic position cycles through 10.000, 10.001 and 10.002, so the
      // track zigzags instead of running straight. A failed insert is reported here but does not
      // stop the loop.
      EXPECT_NE(qelLine_C::AddLoggedPoint(proj.get(), line, Pos(lon, 10.0), kyGeoPoint_S(lon, 10.0 + (i % 3) * 1e-3, 0),
                                          nullptr, t.high, t.low, 1.0, nullptr, 0, 0, 0, 0, i, 0, 0, 0),
                nullptr);
    }
    uint32_t h, l;
    // The line's start time is a value of its own, apart from the points' logs. Copying it from
    // the first point makes both agree before a test starts.
    line->GetFirstPoint()->GetLogTime(&h, &l, nullptr);
    line->SetTime(h, l);
    return line;
  }
  qelPOI_C* Poi(const char16_t* name) {
    // The type is created on the first call and shared by later ones in the same test. Each test
    // gets a new fixture object, so the pointer never outlives its project.
    if (!poiType) poiType = proj->CreateType(u"Place", u"place.png", nullptr, nullptr, qelUT_POI, false);
    return proj->CreatePOI(name, poiType, Pos(8, 10), kyGeoPoint_S(8, 10, 0), nullptr, 0);
  }
  qelType_C* poiType = nullptr;
  static std::vector<int32_t> PointIds(const qelLine_C* line) {
    std::vector<int32_t> v;
    for (qelWayPoint_C* p : Points(line)) v.push_back(p->fID);
    return v;
  }
  static std::vector<int32_t> VPIds(const qelLine_C* line) {
    std::vector<int32_t> v;
    // Follows the links from the first via point, so the result shows chain order and not the
    // order in which the via points were created.
    for (qelVP_C* vp = line->GetFirstVP(); vp; vp = vp->GetNextVP()) v.push_back(vp->fID);
    return v;
  }
  // Low half of the start time, or 0 when the line has none. The low half counts 100 ns units and
  // wraps after about 429 seconds, so it tells apart any two times closer together than that.
  static uint32_t StartLow(qelLine_C* line) {
    uint32_t h = 0, l = 0;
    return line->GetTime(&h, &l) ? l : 0;
  }
};

TEST_F(LineEdit, SplitAfterTheThirdOfTen) {
  qelLine_C* line = Timed(10, 8.0, 0, u"Walk");
  std::vector<qelWayPoint_C*> pts = Points(line);
  std::vector<int32_t> ids = PointIds(line);
  // Via points at points 2 and 6; an own style to be copied.
  qelVP_C* v2 = proj->CreateVPAtPoint(u"a", nullptr, line, Poi(u"A"), pts[1]);
  // Index 5 lies behind the cut made after index 2, while the other via point at index 1 lies
  // before it, so each half should end up with one.
  qelVP_C* v6 = proj->CreateVPAtPoint(u"b", nullptr, line, Poi(u"B"), pts[5]);
  qelVStyle_C* style = proj->CreateObjStyle(line);
  // The top byte is zero here on purpose: the copy is expected to read 0xFF123456, which shows
  // that the split fills in the alpha.
  style->SetFColor(0x00123456, true);
  style->SetWidth(5, true);
  style->SetIconName(u"pin.png", true);
  style->SetOColor(0x778899, true);

  qelLine_C* cut = nullptr;
  // The given point stays with the old line as its last one. With index 2 of ten points, three
  // remain and seven move to the new line.
  ASSERT_TRUE(qelLine_C::SplitAtPoint(pts[2], &cut));
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(mt::A(cut->GetName()), "Walk-2");
  EXPECT_EQ(mt::A(line->GetName()), "Walk");
  EXPECT_EQ(cut->GetTypeID(), line->GetTypeID());
  EXPECT_EQ(cut->GetMapID(), line->GetMapID());
  // Comparing ids and not just counts proves that the existing points were divided up, in order,
  // and not replaced by new ones.
  EXPECT_EQ(PointIds(line), std::vector<int32_t>(ids.begin(), ids.begin() + 3));
  EXPECT_EQ(PointIds(cut), std::vector<int32_t>(ids.begin() + 3, ids.end()));
  for (qelWayPoint_C* p : Points(cut)) EXPECT_EQ(p->GetParentID(), cut->fID);
  // The new line starts at its own first point, index 3 of the old track, hence three seconds
  // after the old start.
  EXPECT_EQ(StartLow(cut), At(3).low);
  EXPECT_EQ(StartLow(line), At(0).low);
  // Fresh nodes and levels on both.
  EXPECT_EQ(line->GetPointCount(), 3);
  EXPECT_EQ(cut->GetPointCount(), 7);
  // The point at index 3 was an inner point before the split. As an end of the new line it must
  // have minimum zoom 0, like the last point.
  EXPECT_EQ(cut->GetFirstPoint()->GetMinZoom(), 0);
  EXPECT_EQ(cut->GetLastPoint()->GetMinZoom(), 0);
  // The via point chain is cut between the halves.
  EXPECT_EQ(VPIds(line), std::vector<int32_t>{v2->fID});
  EXPECT_EQ(VPIds(cut), std::vector<int32_t>{v6->fID});
  EXPECT_EQ(v6->GetParentID(), cut->fID);
  // The look of the style, with opaque colours; the outline stays the new style's own.
  qelVStyle_C* copy = cut->GetStyle();
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy, style);
  EXPECT_EQ(copy->GetFColor(), 0xFF123456u);
  EXPECT_EQ(copy->GetWidth(), 5);
  EXPECT_EQ(mt::A(copy->GetIconName()), "pin.png");
  EXPECT_EQ(copy->GetOColor(), 0u);
  EXPECT_EQ(line->GetStyle(), style);
  EXPECT_SOUND(proj);
  // The check returns an empty text for a sound chain. Joining both results lets one comparison
  // cover both lines and print whatever either reports.
  EXPECT_EQ(storeinv::CheckVPChain(line, true) + storeinv::CheckVPChain(cut, true), "");
}

TEST_F(LineEdit, SplitRefusalsAndAllViaPointsMoving) {
  qelLine_C* line = Timed(5, 8.0, 0, u"Walk");
  std::vector<qelWayPoint_C*> pts = Points(line);
  // A non-null start value makes it visible that a refused split sets the output to null and does
  // not just leave it alone.
  qelLine_C* cut = reinterpret_cast<qelLine_C*>(1);
  // Splitting after the last point would leave the new line without points, so it is refused.
  EXPECT_FALSE(qelLine_C::SplitAtPoint(pts[4], &cut));
  EXPECT_EQ(cut, nullptr);
  EXPECT_FALSE(qelLine_C::SplitAtPoint(nullptr, &cut));
  kyPtrList_C lines;
  // The count is still one, so neither refusal left a half-made line in the project.
  EXPECT_EQ(proj->QueryLines(&lines, nullptr, true), 1);

  // Before every via point: the old line keeps none, the chain moves whole,
  // with a second via point of one track point.
  qelVP_C* a = proj->CreateVPAtPoint(u"a", nullptr, line, nullptr, pts[2]);
  // Placed on the same track point as the previous via point and passed that one as its
  // predecessor, so the chain order cannot be derived from the track points alone.
  qelVP_C* b = proj->CreateVP(u"b", nullptr, line, nullptr, pts[2], a);
  qelVP_C* c = proj->CreateVPAtPoint(u"c", nullptr, line, nullptr, pts[3]);
  ASSERT_TRUE(qelLine_C::SplitAtPoint(pts[1], &cut));
  // An id of 0 at both ends stands for an empty via point chain. Stale ids here would point at via
  // points that now belong to the other line.
  EXPECT_EQ(line->GetStartID(), 0);
  EXPECT_EQ(line->GetEndID(), 0);
  EXPECT_EQ(VPIds(cut), (std::vector<int32_t>{a->fID, b->fID, c->fID}));
  EXPECT_EQ(storeinv::CheckVPChain(cut, true), "");
  EXPECT_SOUND(proj);
}

TEST_F(LineEdit, MergeOrdersByStartTime) {
  // The lines are created, and later listed, in an order that differs from their start times (100,
  // 0 and 50 seconds), so a merge that kept either order would fail.
  qelLine_C* late = Timed(4, 9.0, 100, u"Late");
  qelLine_C* early = Timed(3, 8.0, 0, u"Early");
  qelLine_C* middle = Timed(5, 8.5, 50, u"Middle");
  std::vector<int32_t> expect = PointIds(early);
  for (qelLine_C* l : {middle, late}) {
    std::vector<int32_t> more = PointIds(l);
    expect.insert(expect.end(), more.begin(), more.end());
  }
  // Via points only on the later lines: the result's chain is theirs.
  qelVP_C* vm = proj->CreateVPAtPoint(u"m", nullptr, middle, nullptr, Points(middle)[2]);
  qelVP_C* vl = proj->CreateVPAtPoint(u"l", nullptr, late, nullptr, Points(late)[1]);
  int32_t lateId = late->fID, middleId = middle->fID;

  kyPtrList_C list;
  list.AddTail(late);
  list.AddTail(early);
  list.AddTail(middle);
  qelLine_C* merged = qelLine_C::MergeLines(&list);
  // The earliest line takes over the points of the others and survives as the same object, with
  // its own name; the list is cut down to that one entry.
  ASSERT_EQ(merged, early);
  EXPECT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.GetHead(), early);
  EXPECT_EQ(mt::A(merged->GetName()), "Early");
  EXPECT_EQ(PointIds(merged), expect);
  // A freed record can still be fetched by its id and is recognised by its free mark, which is why
  // the ids were saved before the merge.
  EXPECT_TRUE(store()->GetObject(qelUT_Line, lateId)->IsFree());
  EXPECT_TRUE(store()->GetObject(qelUT_Line, middleId)->IsFree());
  EXPECT_EQ(merged->GetStartID(), vm->fID);
  EXPECT_EQ(merged->GetEndID(), vl->fID);
  EXPECT_EQ(VPIds(merged), (std::vector<int32_t>{vm->fID, vl->fID}));
  // 3 points of the early line, 5 of the middle one and 4 of the late one.
  EXPECT_EQ(merged->GetPointCount(), 12);
  EXPECT_EQ(StartLow(merged), At(0).low);
  EXPECT_SOUND(proj);
  EXPECT_EQ(storeinv::CheckVPChain(merged, true), "");

  // Lists of none and one.
  kyPtrList_C none, one;
  EXPECT_EQ(qelLine_C::MergeLines(&none), nullptr);
  one.AddTail(merged);
  EXPECT_EQ(qelLine_C::MergeLines(&one), merged);
  EXPECT_EQ(PointIds(merged), expect);
}

TEST_F(LineEdit, ALineTakingAFreedIdHasNoStartTimeOfTheOldOne) {
  // Deleted outright and merged away: neither leaves its start time behind
  // for the next line under the same id.
  for (int merge = 0; merge < 2; ++merge) {
    qelLine_C* keep = Timed(2, 8.0, 0, u"Keep");
    qelLine_C* gone = Timed(3, 9.0, 100, u"Gone");
    const int32_t id = gone->fID;
    if (merge) {
      kyPtrList_C list;
      list.AddTail(keep);
      list.AddTail(gone);
      // The kept line starts at 0 and the other at 100 seconds, so the merge is bound to free the
      // second one.
      ASSERT_EQ(qelLine_C::MergeLines(&list), keep);
    } else {
      qelLine_C::Delete(gone, false);
    }
    qelLine_C* next = NewLine(u"Next");
    // The test depends on the store handing out the freed id again. Under a different id the
    // missing start time would prove nothing, so this is an assertion that stops the test.
    ASSERT_EQ(next->fID, id) << merge;
    uint32_t h = 0, l = 0;
    EXPECT_FALSE(next->GetTime(&h, &l)) << merge;
    int props = 0;
    // Start times are stored as integer properties. Counting those not freed catches leftovers
    // that no longer belong to a living line.
    for (qelObj_C* r = store()->GetFirst(qelUT_PropInt); r; r = store()->GetNext(r))
      props += r->IsFree() ? 0 : 1;
    EXPECT_EQ(props, 2) << merge;  // the kept line's two
    // Both lines must go before the next pass. If the kept one stayed, its two properties would be
    // counted again and the total would be four.
    qelLine_C::Delete(next, false);
    qelLine_C::Delete(keep, false);
  }
}

TEST_F(LineEdit, UntimedLinesCompareEqualAndSortStably) {
  qelLine_C* t1 = Timed(2, 8.0, 10, u"t1");
  qelLine_C* t0 = Timed(2, 8.0, 0, u"t0");
  qelLine_C* u1 = Straight(2, u"u1");
  qelLine_C* u2 = Straight(2, u"u2");
  // Two untimed lines must compare equal both ways. If each came before the other, the order would
  // be inconsistent and the standard sort would have undefined behaviour.
  EXPECT_EQ(qelCompareLineTime(u1, u2), 0);
  EXPECT_EQ(qelCompareLineTime(u2, u1), 0);
  EXPECT_EQ(qelCompareLineTime(t1, u1), -1);
  EXPECT_EQ(qelCompareLineTime(u1, t1), 1);
  EXPECT_EQ(qelCompareLineTime(t0, t1), -1);
  EXPECT_EQ(qelCompareLineTime(t1, t1), 0);
  std::vector<qelLine_C*> v = {u1, t1, u2, t0};
  // Timed lines come first by time and untimed ones follow. Since u1 and u2 compare equal, the
  // stable sort keeps them in their input order.
  std::stable_sort(v.begin(), v.end(), qelLineTimeLess);
  EXPECT_EQ(v, (std::vector<qelLine_C*>{t0, t1, u1, u2}));
}

// The map page's line array: lines without points are left out, the rest
// come in start-time order as their encoded page objects.
TEST_F(LineEdit, ScriptArrayOfLines) {
  kyWStr_C text(u"x=");
  // The array is appended to what the text already holds, and the return value is the number of
  // lines written. With no lines the result is still a valid empty array.
  EXPECT_EQ(proj->WriteLinesJS(&text, false), 0);
  EXPECT_EQ(mt::A(text.GetBuffer()), "x=[]");

  qelLine_C* late = Timed(3, 9.0, 100, u"Late");
  ASSERT_NE(NewLine(u"Empty"), nullptr);
  qelLine_C* early = Timed(3, 8.0, 0, u"Early");
  kyWStr_C a, b;
  early->GetLineJS(&a, false, true);
  late->GetLineJS(&b, false, true);
  // Find gives a negative index when the text does not occur, so these two checks mean that the
  // point count is present and the path array is absent.
  EXPECT_GE(a.Find(u"'num':"), 0);
  EXPECT_LT(a.Find(u"'pathAry'"), 0);
  text.Assign(u"x=");
  EXPECT_EQ(proj->WriteLinesJS(&text, false), 2);
  EXPECT_EQ(mt::A(text.GetBuffer()), "x=[" + mt::A(a.GetBuffer()) + "," + mt::A(b.GetBuffer()) + "]");

  // The China offset flag reaches the objects: an untimed line inside
  // China comes last and moves with the flag.
  qelLine_C* china = MakeLine(
      3, [](int i) { return std::make_pair(116.4 + i * 0.001, 39.9); }, u"China");
  kyWStr_C shifted, plain;
  china->GetLineJS(&shifted, true, true);
  china->GetLineJS(&plain, false, true);
  // Were both forms the same, the check on the end of the array could not tell whether the flag
  // was passed on.
  ASSERT_NE(mt::A(shifted.GetBuffer()), mt::A(plain.GetBuffer()));
  text.Empty();
  EXPECT_EQ(proj->WriteLinesJS(&text, true), 3);
  std::string all = mt::A(text.GetBuffer());
  // The tail is the object's length plus two, for the comma before it and the bracket after it.
  EXPECT_EQ(all.substr(all.size() - shifted.GetLength() - 2), "," + mt::A(shifted.GetBuffer()) + "]");
}

TEST_F(LineEdit, StartTimeFollowsTheFirstPoint) {
  qelLine_C* line = Timed(3, 8.0, 0, u"Walk");
  qelLine_C* bare = Straight(2);
  uint32_t h, l;
  EXPECT_FALSE(bare->GetTime(&h, &l));
  // Arbitrary halves, not taken from any point: a line whose points have no times can still be
  // given a start time and returns it unchanged.
  bare->SetTime(7, 8);
  ASSERT_TRUE(bare->GetTime(&h, &l));
  EXPECT_EQ(h, 7u);
  EXPECT_EQ(l, 8u);

  kyFileTime_S later = At(500);
  // Changing the first point's log must reach the line's start time as well, both through the
  // getter and in the stored property. Only the low half is written, so only that is compared.
  line->GetFirstPoint()->GetGPSLog()->SetGPSTime2(later.low, true);
  ASSERT_TRUE(line->GetTime(&h, &l));
  EXPECT_EQ(l, later.low);
  // The property holds a signed integer, so the cast is needed to compare low halves of 0x80000000
  // and above.
  EXPECT_EQ(static_cast<uint32_t>(store()->FindProp(qelUT_PropInt, line, u"t2")->GetInt()), later.low);
  // The end time comes from the last point, two seconds after the start, and is not affected by
  // the changed start.
  ASSERT_TRUE(line->GetEndTime(&h, &l));
  EXPECT_EQ(l, At(2).low);
  // The start time set by hand does not supply an end time, since the points themselves have none.
  EXPECT_FALSE(bare->GetEndTime(&h, &l));

  EXPECT_FALSE(qelLine_C::HasSubSecondTimes(line->GetFirstPoint()));
  // Every point here is 250 ms past a full second, yet five such points are not enough for a
  // positive answer, while six are.
  EXPECT_FALSE(qelLine_C::HasSubSecondTimes(Timed(5, 8.0, 0, u"five", 250)->GetFirstPoint()));
  EXPECT_TRUE(qelLine_C::HasSubSecondTimes(Timed(6, 8.0, 0, u"six", 250)->GetFirstPoint()));
}

TEST_F(LineEdit, DeleteTakesWhatHangsOnTheLine) {
  for (bool withPOIs : {false, true}) {
    qelLine_C* line = Timed(600, 8.0, 0, u"Walk");
    qelPOI_C* poi = Poi(u"P");
    qelVP_C* vp = proj->CreateVPAtPoint(u"v", nullptr, line, poi, Points(line)[10]);
    // A line hung under the via point is reached only through it, so its removal shows that the
    // deletion carries on from line to via point to child line.
    qelLine_C* under = proj->CreateLineUnderVP(u"Under", type, vp, nullptr);
    Add(under, 8.0, 10.0);
    qelVStyle_C* style = proj->CreateObjStyle(line);
    // The ids are noted beforehand because the objects are looked up again after the deletion has
    // freed them.
    int32_t lineId = line->fID, poiId = poi->fID, vpId = vp->fID, underId = under->fID, styleId = style->fID;
    int32_t logId = line->GetFirstPoint()->GetGPSLogID();
    int32_t lines = proj->GetRootSeg()->childCount;

    qelLine_C::Delete(line, withPOIs);
    EXPECT_TRUE(store()->GetObject(qelUT_Line, lineId)->IsFree());
    EXPECT_TRUE(store()->GetObject(qelUT_VP, vpId)->IsFree());
    EXPECT_TRUE(store()->GetObject(qelUT_Line, underId)->IsFree());
    EXPECT_TRUE(store()->GetObject(qelUT_VStyle, styleId)->IsFree());
    EXPECT_TRUE(store()->GetObject(qelUT_GPSLog, logId)->IsFree());
    // The flag decides the fate of the POI: it survives the first pass and is freed in the second.
    EXPECT_EQ(store()->GetObject(qelUT_POI, poiId)->IsFree(), withPOIs);
    // Two children fewer: the line itself and the one under its via point.
    EXPECT_EQ(proj->GetRootSeg()->childCount, lines - 2);
    kyPtrList_C points;
    EXPECT_EQ(store()->QueryPoints(&points, qelUT_WP, lineId, 0, nullptr, nullptr, 0, 0), 0);
    EXPECT_SOUND(proj);
  }
}

TEST_F(LineEdit, GroupLinesListAndTakeTheirChildren) {
  qelLine_C* group = proj->CreateGroupLine(u"Group", type, nullptr);
  qelLine_C* a = proj->CreateLine(u"A", type, nullptr, group);
  qelLine_C* b = proj->CreateLine(u"B", type, nullptr, group);
  Add(a, 8.0, 10.0);
  Add(b, 8.1, 10.1);
  EXPECT_TRUE(group->IsGroup());
  kyPtrList_C children, none;
  EXPECT_EQ(group->QueryChildLines(&children), 2);
  // An ordinary line, even one inside a group, has no children to list.
  EXPECT_EQ(a->QueryChildLines(&none), 0);
  EXPECT_EQ(a->GetParentLine(), group);
  int32_t aId = a->fID, bId = b->fID;
  // Deleting the group is enough to free the lines in it; they are not moved up to the project's
  // root.
  qelLine_C::Delete(group, false);
  EXPECT_TRUE(store()->GetObject(qelUT_Line, aId)->IsFree());
  EXPECT_TRUE(store()->GetObject(qelUT_Line, bId)->IsFree());
  EXPECT_SOUND(proj);
}

TEST_F(LineEdit, TypeChangeCarriesValuesToNamesakes) {
  // root > {T, U}; root has "Note", T has "Speed" and "Gear", U has "Speed".
  qelType_C* root = proj->CreateType(u"Root", u"r.png", nullptr, nullptr, qelUT_Line, false);
  qelType_C* t = proj->CreateType(u"T", u"t.png", root, nullptr, 0, false);
  qelType_C* u = proj->CreateType(u"U", u"u.png", root, nullptr, 0, false);
  qelValDef_C* note = proj->CreateValDef(u"Note", root, 1, nullptr, false);
  qelValDef_C* tSpeed = proj->CreateValDef(u"Speed", t, 1, nullptr, false);
  qelValDef_C* tGear = proj->CreateValDef(u"Gear", t, 1, nullptr, false);
  qelValDef_C* uSpeed = proj->CreateValDef(u"Speed", u, 1, nullptr, false);

  // Each call gives a new line of type T with one value for the inherited definition and one for
  // each of T's own, so every type change starts from the same state.
  auto make = [&]() {
    qelLine_C* line = proj->CreateLine(u"L", t, nullptr, nullptr);
    proj->CreateValue(u"n", line, note);
    proj->CreateValue(u"12", line, tSpeed);
    proj->CreateValue(u"3", line, tGear);
    return line;
  };
  // Ids of the definitions the line's values belong to. They are sorted so that the comparison
  // does not depend on query order, and the expected lists name the ids in ascending order.
  auto defs = [&](qelLine_C* line) {
    std::vector<int32_t> v;
    kyPtrList_C list;
    line->QueryValues(&list, nullptr);
    for (kyPtrNode_S* pos = list.GetHeadPosition(); pos;)
      v.push_back(static_cast<qelValue_C*>(list.GetNext(pos))->fEndID);
    std::sort(v.begin(), v.end());
    return v;
  };
  kyPtrList_C ofT;
  qelLine_C* line = make();
  // With a type given, only values of that type's own definitions count: Speed and Gear, but not
  // Note, which belongs to the parent type.
  EXPECT_EQ(line->QueryValues(&ofT, t), 2);

  // To the sibling: Speed moves to U's Speed, Gear goes, Note stays.
  line->SetType(u);
  EXPECT_EQ(line->GetTypeID(), u->fID);
  EXPECT_EQ(defs(line), (std::vector<int32_t>{note->fID, uSpeed->fID}));

  // To the parent: T's own values go, the parent's stay.
  qelLine_C* up = make();
  // The parent has no definition called Speed, so unlike the move to the sibling there is no
  // namesake to take the value over.
  up->SetType(root);
  EXPECT_EQ(defs(up), std::vector<int32_t>{note->fID});

  // To none: every value goes.
  qelLine_C* bare = make();
  bare->SetType(nullptr);
  EXPECT_EQ(bare->GetTypeID(), 0);
  EXPECT_EQ(defs(bare), std::vector<int32_t>{});
  // By now the line has no values left, so this covers deleting from an empty set.
  bare->DeleteValues(nullptr);
}

}  // namespace
