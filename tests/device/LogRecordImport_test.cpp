// Full log records into a real project: trips of movement and tracks split at
// time gaps.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../project/prjTestUtil.h"
#include "LogRecord.h"
#include "kyPtrList.h"
#include "qelProj.h"
#include "qelRecords.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kT0 = 1709251200; // 2024-03-01 00:00:00 UTC

LogRecord_S Rec(int32_t offset, float speed, uint16_t valid = 2)
{
  LogRecord_S r;
  r.time = kT0 + offset;
  r.valid = valid;
  r.speed = speed;
  r.latitude = 48.1 + offset * 1e-5;
  r.longitude = 11.5;
  return r;
}

class LogRecordImportTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    fs::create_directories(app + "/icon");
    mgr().SetWorkspaceFolder(prjtest::W(ws).c_str());
    mgr().SetAppFolder(prjtest::W(app).c_str());
    mgr().SetDocument(&doc);
    kyWStr_C name(u"Rec");
    int code = -1;
    ASSERT_NE(mgr().CreateNewProject(name, code, true), nullptr);
    proj = mgr().GetActiveProj();
    route = mgr().GetRouteType();
    ASSERT_TRUE(proj && route);
  }
  void TearDown() override
  {
    mgr().CloseActiveProject();
    mgr().SetDocument(nullptr);
  }
  static CProjectMgr& mgr() { return CProjectMgr::g_PrjMgr(); }
  std::vector<int> PointsPerTrack()
  {
    std::vector<int> n;
    for (kyPtrNode_S* pos = created.GetHeadPosition(); pos;)
      n.push_back(static_cast<qelLine_C*>(created.GetNext(pos))->GetPointCount());
    return n;
  }

  testenv::TempDir dir;
  std::string ws = dir.file("ws"), app = dir.file("app");
  prjtest::Doc doc;
  qelProj_C* proj = nullptr;
  qelType_C* route = nullptr;
  kyPtrList_C created;
};

} // namespace

TEST_F(LogRecordImportTest, TracksSplitAtGapsAndBackSteps)
{
  LogRecordList empty;
  EXPECT_FALSE(ImportLogRecords(empty, proj, route, created, 0));
  LogRecordList list;
  for (auto r : {Rec(0, 5), Rec(10, 5), Rec(15, 5, 1) /* no fix */, Rec(700, 5), Rec(690, 5), Rec(695, 5)})
    list.Add(r);
  ASSERT_TRUE(ImportLogRecords(list, proj, route, created, 10));
  EXPECT_EQ(PointsPerTrack(), (std::vector<int>{2, 1, 2}));
}

TEST_F(LogRecordImportTest, OneTrackPerTrip)
{
  LogRecordList list;
  for (auto r : {Rec(0, 0), Rec(20, 0), Rec(30, 40), Rec(50, 40), Rec(60, 0), Rec(2000, 40), Rec(2020, 40)})
    list.Add(r);
  ASSERT_TRUE(ImportTrips(list, proj, route, created));
  // The first trip takes the stationary record just before it.
  EXPECT_EQ(PointsPerTrack(), (std::vector<int>{3, 2}));
}
