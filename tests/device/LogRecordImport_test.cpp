// Full log records into a real project: trips of movement and tracks split at
// time gaps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LogRecord.h"
#include "deviceProjectFixture.h"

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

class LogRecordImportTest : public DeviceProjectTest {
protected:
  LogRecordImportTest() : DeviceProjectTest(u"Rec") {}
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
