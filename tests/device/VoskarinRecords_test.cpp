// VOSKARIN waypoint and route records and the upload's choices, as pure
// functions against records built by hand.
#include <gtest/gtest.h>

#include <string>

#include "VoskarinRecords.h"
#include "testEnv.h"

typedef std::vector<uint8_t> Bytes;

namespace {

std::u16string Str(const kyWStr_C& s) { return std::u16string(s.GetBuffer(), size_t(s.GetLength())); }

void Put16(Bytes& b, size_t at, uint16_t v)
{
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
void Put32(Bytes& b, size_t at, uint32_t v)
{
  for (int i = 0; i < 4; ++i)
    b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

Bytes Waypoint(const kyWChar* name, double lat, double lon, const VoskarinStamp_S& at)
{
  Bytes r(kVoskarinWaypointSize);
  VoskarinEncodeWaypoint(name, lat, lon, at, r.data());
  return r;
}

Bytes Route(const kyWChar* name, const std::vector<uint16_t>& points)
{
  Bytes r(kVoskarinRouteSize);
  VoskarinEncodeRoute(name, points, r.data());
  return r;
}

}  // namespace

TEST(VoskarinRecords, WaypointAsTheDeviceTakesIt)
{
  VoskarinStamp_S at{2026, 12, 14, 9, 5, 59};
  Bytes want(32, 0);
  const char name[] = "Rivers";
  std::copy(name, name + 6, want.begin() + 4);
  Put32(want, 12, uint32_t(int32_t(250339123)));    // 25.03391239 truncated
  Put32(want, 16, uint32_t(int32_t(-1215645678)));  // towards 0 also when negative
  const uint8_t tail[] = {26, 12, 14, 9, 5, 59, 2};
  std::copy(tail, tail + 7, want.begin() + 22);
  EXPECT_EQ(Waypoint(u"Riverside", 25.03391239, -121.56456789, at), want);

  // Names: accents folded, other characters cut to their low byte, then
  // read back as Latin-1.
  struct Case {
    const char16_t* name;
    std::string bytes;
  } names[] = {
      {u"Caf\u00e9", "Cafe"},
      {u"\u4e2d\u6587", std::string("\x2D\x87", 2)},
      {u"", ""},
      {u"ABCDEFG", "ABCDEF"},
  };
  for (const Case& c : names) {
    Bytes r = Waypoint(c.name, 0, 0, at);
    EXPECT_EQ(std::string(r.begin() + 4, r.begin() + 4 + long(c.bytes.size())), c.bytes);
    EXPECT_EQ(r[4 + c.bytes.size()], 0);
  }

  // Values no int32 holds stay at its ends.
  Bytes far = Waypoint(u"x", 1e6, -1e6, at);
  EXPECT_EQ(far[15], 0x7F);
  EXPECT_EQ(far[19], 0x80);
}

TEST(VoskarinRecords, WaypointsDecodeFromDeviceAnswers)
{
  Bytes file(32, 0);
  Put16(file, 2, 0xFFFF);
  const char name[] = "ABCDEFGH";  // no 0 byte: cut at 8
  std::copy(name, name + 8, file.begin() + 4);
  Put32(file, 12, uint32_t(int32_t(-338688000)));
  Put32(file, 16, uint32_t(int32_t(1512093000)));
  Bytes second(32, 0);
  Put16(second, 2, 41);
  second[4] = 0xE9;
  second[5] = 't';
  file.insert(file.end(), second.begin(), second.end());
  file.resize(file.size() + 31, 0x55);  // a partial record is ignored

  std::vector<VoskarinWaypoint_S> w = VoskarinDecodeWaypoints(file);
  ASSERT_EQ(w.size(), 2u);
  EXPECT_EQ(w[0].index, 0xFFFF);
  EXPECT_EQ(Str(w[0].name), u"ABCDEFGH");
  EXPECT_DOUBLE_EQ(w[0].latitude, -33.8688);
  EXPECT_DOUBLE_EQ(w[0].longitude, 151.2093);
  EXPECT_EQ(w[1].index, 41);
  EXPECT_EQ(Str(w[1].name), u"\u00e9t");
  VoskarinWaypoint_S one;
  EXPECT_FALSE(VoskarinDecodeWaypoint(file.data(), 31, one));
}

TEST(VoskarinRecords, RouteBlocksAsTheDeviceTakesThem)
{
  std::vector<uint16_t> fifteen;
  for (uint16_t i = 0; i < 15; ++i)
    fifteen.push_back(uint16_t(100 + i));
  Bytes want(320, 0xFF);
  Put16(want, 0, 0x2000);
  const char name[] = "Along the riv";  // 13 characters, then a 0
  std::copy(name, name + 13, want.begin() + 4);
  want[17] = 0;
  Put16(want, 32, 0x2010);
  for (int k = 0; k < 14; ++k)
    Put16(want, size_t(34 + 2 * k), uint16_t(100 + k));
  Put16(want, 64, 0x2010);
  Put16(want, 66, 114);
  want[64 + 30] = 0x7F;  // block 0 keeps 0xFF there
  EXPECT_EQ(Route(u"Along the river walk", fifteen), want);

  // No points: header and name only, 0x7F in block 0 and no 0x2010.
  Bytes empty = Route(u"R", {});
  Bytes wantEmpty(320, 0xFF);
  Put16(wantEmpty, 0, 0x2000);
  wantEmpty[4] = 'R';
  wantEmpty[5] = 0;
  wantEmpty[32 + 30] = 0x7F;
  EXPECT_EQ(empty, wantEmpty);

  // At most 125 points: the last lands in block 8, slot 12.
  Bytes full = Route(u"F", std::vector<uint16_t>(130, 7));
  EXPECT_EQ(full[32 + 32 * 8 + 2 + 2 * 12], 7);
  EXPECT_EQ(full[32 + 32 * 8 + 2 + 2 * 13], 0xFF);
  EXPECT_EQ(full[32 + 32 * 8 + 30], 0x7F);
  EXPECT_EQ(full[32 + 32 * 7 + 30], 0xFF);
}

TEST(VoskarinRecords, RoutesDecodeUpToTheFirstFreeSlot)
{
  std::vector<uint16_t> fifteen(15);
  for (size_t i = 0; i < 15; ++i)
    fifteen[i] = uint16_t(i * 3);
  Bytes file = Route(u"Loop", fifteen);
  Bytes gap = Route(u"Gap", {5, 6, 7, 8});
  Put16(gap, 32 + 2 + 2 * 2, 0xFFFF);  // third slot free, the fourth still holds 8
  file.insert(file.end(), gap.begin(), gap.end());
  Bytes longName(320, 0xFF);
  std::fill(longName.begin() + 4, longName.begin() + 34, 'N');  // no 0 byte: cut at 28
  file.insert(file.end(), longName.begin(), longName.end());
  file.resize(file.size() + 319, 0);

  std::vector<VoskarinRoute_S> r = VoskarinDecodeRoutes(file);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(Str(r[0].name), u"Loop");
  EXPECT_EQ(r[0].points, fifteen);
  EXPECT_EQ(r[1].points, (std::vector<uint16_t>{5, 6}));
  EXPECT_EQ(Str(r[2].name), std::u16string(28, u'N'));
  EXPECT_TRUE(r[2].points.empty());

  // Every slot filled: 126 indices, none ends the list.
  Bytes all(320, 0);
  VoskarinRoute_S full;
  ASSERT_TRUE(VoskarinDecodeRoute(all.data(), all.size(), full));
  EXPECT_EQ(full.points.size(), 126u);
}

TEST(VoskarinRecords, UploadPlanAndRoutePoints)
{
  struct Case {
    int dests, routes;
    int waypoints, written, rangeEnd;
  } cases[] = {
      {0, 3, 0, 0, 100},  // an empty list only clears the device
      {5, 0, 5, 0, 100},
      {10, 5, 10, 5, 60},
      {1200, 25, 1000, 20, 0},
  };
  for (const Case& c : cases) {
    VoskarinUploadPlan_S plan = VoskarinPlanUpload(c.dests, c.routes);
    EXPECT_EQ(plan.waypoints, c.waypoints) << c.dests;
    EXPECT_EQ(plan.routes, c.written) << c.dests;
    EXPECT_EQ(plan.waypointRangeEnd, c.rangeEnd) << c.dests;
  }

  int a, b, c, d;
  const std::vector<const void*> written{&a, &b, &d};
  // c was not written in this upload and d was refused: both are left out.
  EXPECT_EQ(VoskarinRoutePointIndices(written, {7, 9, -1}, {&b, &c, &a, &d, &b}),
            (std::vector<uint16_t>{9, 7, 9}));
  // Fewer indices than destinations: the rest got none.
  EXPECT_EQ(VoskarinRoutePointIndices(written, {7}, {&b, &a}), (std::vector<uint16_t>{7}));
  EXPECT_EQ(VoskarinRoutePointIndices(written, {0x1FFFF, 1, 2}, std::vector<const void*>(200, &a)).size(),
            size_t(kVoskarinMaxRoutePoints));

  Bytes indexFile{7, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2};
  EXPECT_EQ(VoskarinReadIndexFile(indexFile), (std::vector<int32_t>{7, -1}));
}

TEST(VoskarinRecords, StampIsLocalWallClockTime)
{
  testenv::ScopedTz tz("Europe/Berlin");
  VoskarinStamp_S s = VoskarinLocalStamp(1717243200);  // 2024-06-01 12:00:00 UTC
  EXPECT_EQ(s.year, 2024);
  EXPECT_EQ(s.month, 6);
  EXPECT_EQ(s.day, 1);
  EXPECT_EQ(s.hour, 14);
  EXPECT_EQ(s.minute, 0);
  EXPECT_EQ(s.second, 0);
}
