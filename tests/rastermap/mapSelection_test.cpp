// The map window's selection on a real project: Ctrl and Shift rules, and
// the entries of deleted records (a POI and a line may share an id).
#include <gtest/gtest.h>

#include <filesystem>

#include "CEventTrigger.h"
#include "CProjectMgr.h"
#include "kyUnicode.h"
#include "mapSelection.h"
#include "qelObjList.h"
#include "qelProj.h"
#include "qelRecords.h"
#include "testEnv.h"

namespace {

class MapSelection : public ::testing::Test {
protected:
  testenv::TempDir dir;
  CProjectMgr& mgr = CProjectMgr::g_PrjMgr();
  qelProj_C* proj = nullptr;
  MapSelection_C sel;

  void SetUp() override
  {
    std::filesystem::create_directories(dir.file("ws"));
    std::filesystem::create_directories(dir.file("app/icon"));
    mgr.SetWorkspaceFolder(kyUtf8ToWcs(dir.file("ws").c_str()).c_str());
    mgr.SetAppFolder(kyUtf8ToWcs(dir.file("app").c_str()).c_str());
    kyWStr_C name(u"sel");
    int code = -1;
    ASSERT_TRUE(mgr.CreateNewProject(name, code, true));
    proj = mgr.GetActiveProj();
  }
  void TearDown() override { mgr.CloseActiveProject(); }

  qelPOI_C* POI(const char16_t* name)
  {
    return proj->CreatePOI(name, mgr.GetPlaceMarkType(), kyIntPoint_S(0, 0), kyGeoPoint_S(11.5, 48.1, 500), nullptr,
                           0);
  }
  // A line of n logged points a minute apart; the points in order.
  qelLine_C* Line(const char16_t* name, int n, std::vector<qelWayPoint_C*>& points)
  {
    qelType_C* type = proj->CreateType(u"Route", u"DefaultRouteIcon", nullptr, nullptr, qelUT_Line, true);
    qelLine_C* line = proj->CreateLine(name, type, nullptr, nullptr);
    qelWayPoint_C* after = nullptr;
    for (int i = 0; i < n; ++i) {
      const uint64_t t = 130000000000000000ULL + uint64_t(i) * 600000000ULL;
      after = qelLine_C::AddLoggedPoint(proj, line, kyIntPoint_S(0, 0), kyGeoPoint_S(11 + i * 0.01, 48, 0), nullptr,
                                        uint32_t(t >> 32), uint32_t(t), 0, after, 0, 0, 0, 0, 0, 0, 0, 0);
      points.push_back(after);
    }
    return line;
  }
  std::vector<qelObj_C*> Live()
  {
    qelObjList_C list;
    sel.FillList(list);
    std::vector<qelObj_C*> out;
    for (kyPtrNode_S* pos = list.GetHeadPosition(); pos;)
      out.push_back(static_cast<qelObj_C*>(list.GetNext(pos)));
    return out;
  }
};

using Objs = std::vector<qelObj_C*>;

TEST_F(MapSelection, DeletedPOIGoesNotTheLineWithItsId)
{
  std::vector<qelWayPoint_C*> pts;
  qelLine_C* line = Line(u"L", 3, pts);
  qelPOI_C* poi = POI(u"P");
  while (poi && poi->GetID() < line->GetID())
    poi = POI(u"P");
  ASSERT_TRUE(line && poi);
  ASSERT_EQ(poi->GetID(), line->GetID());  // the case that mattered
  const int32_t id = poi->GetID();

  // The model's list: RemoveById looks at the type too.
  qelObjList_C list;
  list.Add(line, true);
  list.Add(poi, false);
  EXPECT_TRUE(list.RemoveById(id, qelUT_POI));
  EXPECT_EQ(list.GetFirst(), line);
  EXPECT_EQ(list.GetCount(), 1);
  EXPECT_FALSE(list.RemoveById(id, qelUT_POI));
  EXPECT_TRUE(list.ContainsLine());
  // A line's track points and POIs are no line.
  qelObjList_C points;
  EXPECT_FALSE(points.ContainsLine());
  points.Add(poi, true);
  points.Add(pts[1], false);
  EXPECT_FALSE(points.ContainsLine());
  EXPECT_TRUE(points.Contains(pts[1]));
  EXPECT_FALSE(points.Contains(pts[0]));

  // The window's selection: the line first, the POI added by Ctrl at the head.
  sel.SelectOnly(line);
  sel.ToggleSelect(poi);
  ASSERT_EQ(Live(), (Objs{poi, line}));
  ASSERT_TRUE(poi->Delete());
  EXPECT_TRUE(sel.OnRecordDeleted(DBModPOIDeleted, id));
  EXPECT_EQ(Live(), (Objs{line}));
  EXPECT_EQ(sel.GetCount(), 1);
  // A new POI may take the freed slot: it is not selected.
  qelPOI_C* again = POI(u"New");
  ASSERT_TRUE(again);
  EXPECT_FALSE(sel.Contains(again));
  EXPECT_EQ(Live(), (Objs{line}));
  // Other kinds change nothing.
  EXPECT_FALSE(sel.OnRecordDeleted(DBModRecord, line->GetID()));
}

TEST_F(MapSelection, DeletedLineTakesItsSelectedPoints)
{
  std::vector<qelWayPoint_C*> a, b;
  qelLine_C* lineA = Line(u"A", 6, a);
  qelLine_C* lineB = Line(u"B", 3, b);
  ASSERT_TRUE(lineA && lineB);
  qelPOI_C* poi = POI(u"P");
  sel.SelectOnly(a[1]);
  sel.SelectRange(a[4], 20);
  ASSERT_EQ(sel.GetCount(), 4);
  const int32_t id = lineA->GetID();
  qelLine_C::Delete(lineA, false);
  EXPECT_TRUE(sel.OnRecordDeleted(DBModLineDeleted, id));
  EXPECT_TRUE(sel.IsEmpty());

  // Points of another line and other objects stay.
  sel.SelectOnly(poi);
  sel.ToggleSelect(lineB);
  EXPECT_FALSE(sel.OnRecordDeleted(DBModLineDeleted, id));
  EXPECT_EQ(Live(), (Objs{lineB, poi}));
}

TEST_F(MapSelection, CtrlAndShiftRules)
{
  std::vector<qelWayPoint_C*> a, b;
  Line(u"A", 8, a);
  Line(u"B", 3, b);
  qelPOI_C* p1 = POI(u"1");
  qelPOI_C* p2 = POI(u"2");

  // Ctrl: a second POI at the head, a selected one out, a track point alone.
  sel.SelectOnly(p1);
  sel.ToggleSelect(p2);
  EXPECT_EQ(Live(), (Objs{p2, p1}));
  sel.ToggleSelect(p2);
  EXPECT_EQ(Live(), (Objs{p1}));
  sel.ToggleSelect(a[2]);
  EXPECT_EQ(Live(), (Objs{a[2]}));
  // Points of one line toggle; a point of another line is selected alone.
  sel.ToggleSelect(a[5]);
  EXPECT_EQ(Live(), (Objs{a[5], a[2]}));
  sel.ToggleSelect(b[0]);
  EXPECT_EQ(Live(), (Objs{b[0]}));
  // Ctrl with an empty selection.
  sel.Clear();
  sel.ToggleSelect(p1);
  EXPECT_EQ(Live(), (Objs{p1}));

  // Shift backwards: from a[6] to a[2], the clicked a[2] first, then a[3..6].
  sel.SelectOnly(a[6]);
  sel.SelectRange(a[2], 20);
  EXPECT_EQ(Live(), (Objs{a[2], a[3], a[4], a[5], a[6]}));
  // Shift forwards: the clicked later point goes to the head at the end.
  sel.SelectOnly(a[1]);
  sel.SelectRange(a[3], 20);
  EXPECT_EQ(Live(), (Objs{a[3], a[1], a[2]}));
  // Shift onto another line or another kind: the object alone.
  sel.SelectRange(b[1], 20);
  EXPECT_EQ(Live(), (Objs{b[1]}));
  sel.SelectRange(p2, 20);
  EXPECT_EQ(Live(), (Objs{p2}));
}

}  // namespace
