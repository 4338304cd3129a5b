// The China map offset table and its nearest-row lookup.
#include <gtest/gtest.h>

#include "gmapChinaOffset.h"

namespace {

// The offset table is pinned down by sample rows and by the limits of its columns, then used
// through the lookup and the two shift functions. A row holds longitude, latitude, latitude shift
// and longitude shift, in that order. gmapChinaOffsetFindRow picks the nearest row or returns -1,
// gmapChinaOffset adds a row's shifts to a point, and gmapChinaOffsetInverse takes them off again.
TEST(gmapChinaOffset, TableKeepsItsFixedRowsAndRanges)
{
  // The first number is the row index, the other four its fields, compared exactly. Rows 207 and
  // 208 are equal, which the lookup test relies on.
  const double fixed[][5] = {
      {0, 120.59143, 23.96115, 0, 0},           {1, 116.39786, 39.90312, 0.00135, 0.00615},
      {3, 121.4755, 31.23385, -0.00193, 0.00456}, {38, 124.11838, 50.41868, 0.00158, 0.00742},
      {75, 131.15046, 46.64449, 0.00224, 0.00811}, {278, 109.50617, 18.25401, -0.00158, 0.00398},
      {323, 80.09418, 32.50527, 0.00474, 0.01264}, {327, 108.72093, 34.33655, 0.0035, 0.01296},
      {359, 84.87199, 45.59896, -0.00716, 0.01166}, {207, 112.99369, 28.19602, -0.00336, 0.00556},
      {208, 112.99369, 28.19602, -0.00336, 0.00556}};
  for (const auto& f : fixed)
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(g_ChinaOffsetTable[(int)f[0]][k], f[k + 1]) << "row " << f[0] << " field " << k;

  // The starting values lie far outside the range of degrees, so the first row replaces them all.
  double minLon = 1e9, maxLon = -1e9, minLat = 1e9, maxLat = -1e9;
  int unshifted = 0;
  for (int i = 0; i < gmapChinaOffsetRows; ++i) {
    const double* r = g_ChinaOffsetTable[i];
    minLon = std::min(minLon, r[0]);
    maxLon = std::max(maxLon, r[0]);
    minLat = std::min(minLat, r[1]);
    maxLat = std::max(maxLat, r[1]);
    EXPECT_GE(r[2], -0.00716) << i;
    EXPECT_LE(r[2], 0.01108) << i;
    EXPECT_GE(r[3], 0.0) << i;
    EXPECT_LE(r[3], 0.01296) << i;
    if (r[2] == 0 && r[3] == 0)
      ++unshifted;
  }
  EXPECT_EQ(minLon, 80.09418);
  EXPECT_EQ(maxLon, 131.15046);
  EXPECT_EQ(minLat, 18.25401);
  EXPECT_EQ(maxLat, 50.41868);
  EXPECT_EQ(unshifted, 1) << "only row 0 has no shift";
}

TEST(gmapChinaOffset, NearestRowWithinTwoDegrees)
{
  struct Case {
    double lon, lat;
    int row;
  };
  // Of equally near rows the first one wins. The limit itself is outside: 2 degrees away gives -1,
  // while 1.999 degrees away still finds row 323.
  const Case cases[] = {
      {116.39786, 39.90312, 1},
      {120.59143, 23.96115, 0},
      {112.99369, 28.19602, 207},  // the first of two equal rows
      {10.0, 45.0, -1},
      {80.09418 - 2.0, 32.50527, -1},  // exactly 2 degrees from the westernmost row
      {80.09418 - 1.999, 32.50527, 323},
  };
  for (const Case& c : cases)
    EXPECT_EQ(gmapChinaOffsetFindRow(c.lon, c.lat), c.row) << c.lon << "," << c.lat;
}

TEST(gmapChinaOffset, ShiftAndInverse)
{
  const kyGeoPoint_S beijing(116.39786, 39.90312, 43.5);
  const kyGeoPoint_S shifted = gmapChinaOffset(beijing);
  // Row 1 has the latitude shift before the longitude shift, the reverse of its coordinates;
  // mixing them up would fail here. The height passes through unchanged.
  EXPECT_DOUBLE_EQ(shifted.lat, 39.90312 + 0.00135);
  EXPECT_DOUBLE_EQ(shifted.lon, 116.39786 + 0.00615);
  EXPECT_EQ(shifted.alt, 43.5);
  const kyGeoPoint_S back = gmapChinaOffsetInverse(shifted);
  EXPECT_DOUBLE_EQ(back.lon, beijing.lon);
  EXPECT_DOUBLE_EQ(back.lat, beijing.lat);

  // Two ways to stay in place: the first point finds row 0, whose shifts are zero, and the second
  // is too far from the table to find a row. Nothing is added that could round, so the comparison
  // is exact.
  for (const kyGeoPoint_S& p : {kyGeoPoint_S(120.59143, 23.96115, 1), kyGeoPoint_S(10, 45, 2)}) {
    const kyGeoPoint_S q = gmapChinaOffset(p);
    EXPECT_EQ(q.lon, p.lon);
    EXPECT_EQ(q.lat, p.lat);
    EXPECT_EQ(gmapChinaOffsetInverse(p).lon, p.lon);
  }
}

}  // namespace
