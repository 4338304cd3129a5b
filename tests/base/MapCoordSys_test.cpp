// Map coordinate system and unit texts.
#include "MapCoordSys.h"
#include "UnitConv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "kyUnicode.h"

namespace {

std::string A(const kyWStr_C& s) { return kyWcsToUtf8(s.GetBuffer()); }

TEST(MapCoordSys, ZoomOutsideTheLevelsBecomesTheFinest) {
  MapCoordSys_C m;
  for (int z : {21, -1, 100}) {
    m.SetView(0, 0, z, 100, 100);
    EXPECT_EQ(m.zoom, 20) << z;
  }
  m.SetView(0, 0, 3, 100, 100);
  m.zoom = 25;
  m.SetCentre(1, 1);
  EXPECT_EQ(m.zoom, 20);
  EXPECT_DOUBLE_EQ(m.degX[20], 1.34765625e-06);
  EXPECT_DOUBLE_EQ(m.degX[10], 0.00138);
}

TEST(MapCoordSys, PixelsTruncateTowardZeroAndRoundTrip) {
  MapCoordSys_C m;
  m.SetView(10, 60, 10, 800, 600);
  // At 60 degrees a pixel is half as many degrees of latitude.
  EXPECT_NEAR(m.degY[10], m.degX[10] / 2, 1e-15);
  const double px = m.degX[10];
  int x = 99, y = 99;
  m.GeoToPixel(m.leftLon - 0.7 * px, m.topLat, x, y);
  EXPECT_EQ(x, 0);
  m.GeoToPixel(m.leftLon - 1.3 * px, m.topLat, x, y);
  EXPECT_EQ(x, -1);

  const double lon = 10.1234, lat = 59.9876;
  m.GeoToPixel(lon, lat, x, y);
  double lon2, lat2;
  m.PixelToGeo(x, y, lon2, lat2);
  EXPECT_LE(lon2, lon);
  EXPECT_GT(lon2, lon - px);
  EXPECT_GE(lat2, lat);
  EXPECT_LT(lat2, lat + m.degY[10]);
}

TEST(MapCoordSys, FarPositionsAtAFineLevelNearAPoleStayWithinTheLimit) {
  MapCoordSys_C m;
  m.SetView(10, 89.5, 20, 800, 600);
  const int lim = MapCoordSys_C::kPixelLimit;
  const struct {
    double lon, lat;
    int x, y;  // 0: not checked
  } cases[] = {
      {10, -80, 0, lim},       // far south: beyond any int before
      {10, 90 + 1e-3, 0, 0},   // just north of the view, in range
      {-170, 89.5, 0, 0},      // far west on the centre's latitude
      {1e12, -1e12, lim, lim},
      {-1e12, 1e12, -lim, -lim},
  };
  for (const auto& c : cases) {
    int x = 0, y = 0;
    m.GeoToPixel(c.lon, c.lat, x, y);
    EXPECT_LE(std::llabs(x), lim) << c.lon << " " << c.lat;
    EXPECT_LE(std::llabs(y), lim) << c.lon << " " << c.lat;
    if (c.x) {
      EXPECT_EQ(x, c.x) << c.lon;
    }
    if (c.y) {
      EXPECT_EQ(y, c.y) << c.lat;
    }
    // What stays in range is the plain truncated value.
    const double fx = (c.lon - m.leftLon) / m.degX[20];
    if (std::fabs(fx) < lim) {
      EXPECT_EQ(x, static_cast<int>(fx));
    }
  }
  // No scale yet (a view never set) and positions that are not numbers.
  MapCoordSys_C fresh;
  int x = 1, y = 1;
  fresh.GeoToPixel(5, 5, x, y);
  EXPECT_EQ(y, -lim);
  m.GeoToPixel(std::nan(""), std::nan(""), x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
}

TEST(MapCoordSys, FitZoom) {
  MapCoordSys_C m;
  m.SetView(5, 5, 7, 10, 10);
  EXPECT_EQ(m.FitZoom(1, 1, 2, 2, 100, 100), 20);
  EXPECT_EQ(m.FitZoom(-179, 179, -1, 1, 200, 200), 0);
  EXPECT_EQ(m.FitZoom(0, 1, 0, 1, 0, 100), 0);
  // A one-degree box in a 512-pixel window: level 8 shows 512 * 1.41312 / 256
  // = 2.8 degrees, level 9 only 1.4 degrees of longitude at the equator...
  const int z = m.FitZoom(0, 1, 0, 1, 512, 512);
  EXPECT_EQ(z, 9);
  // ...while far north the same latitude span needs more rows.
  EXPECT_LT(m.FitZoom(0, 1, 70, 71, 512, 512), z);
  // The called instance stays as it was.
  EXPECT_EQ(m.zoom, 7);
  EXPECT_EQ(m.width, 10);
}

TEST(UnitConv, Texts) {
  struct Case {
    int system;
    double km;
    bool precise;
    const char* value;
    const char* unit;
  } cases[] = {
      {0, 0.9995, false, "999", "m"}, {0, 1.0, false, "1.0", "km"}, {0, 1.0, true, "1.000", "km"},
      {0, -2.5, false, "-2.5", "km"}, {1, 1.0, false, "3281", "ft"}, {1, 2.0, true, "1.243", "mi"},
      {2, 10.0, true, "5.4", "NM"},
  };
  UnitConv_C u;
  for (const Case& c : cases) {
    u.SetUnitSystem(c.system);
    kyWStr_C v, unit;
    u.FormatDistance(c.km, v, unit, c.precise);
    EXPECT_EQ(A(v), c.value) << c.system << " " << c.km;
    EXPECT_EQ(A(unit), c.unit) << c.system << " " << c.km;
  }

  kyWStr_C v, unit;
  u.SetUnitSystem(1);
  u.FormatSpeed(100, v, unit, 0);
  EXPECT_EQ(A(v) + " " + A(unit), "62 mph");
  u.FormatSpeed(100, v, unit, 2);
  EXPECT_EQ(A(v), "62.15");
  u.SetUnitSystem(2);
  u.FormatSpeed(10, v, unit, 1);
  EXPECT_EQ(A(v) + " " + A(unit), "5.4 knot");
  u.SetUnitSystem(0);
  u.FormatAltitude(-3.7, v, unit);
  EXPECT_EQ(A(v) + " " + A(unit), "-3 m");
  u.SetUnitSystem(1);
  u.FormatAltitude(100, v, unit);
  EXPECT_EQ(A(v) + " " + A(unit), "328 ft");

  // Outside the three systems the caller's texts stay.
  u.SetUnitSystem(7);
  v = u"keep";
  unit = u"u";
  u.FormatDistance(5, v, unit, true);
  u.FormatAltitude(5, v, unit);
  EXPECT_EQ(A(v) + A(unit), "keepu");
  EXPECT_EQ(u.ConvSpeed(50), 0);
  EXPECT_EQ(u.ConvAltitude(50), 50);
}

}  // namespace
