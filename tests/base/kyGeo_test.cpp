// Geometry primitives: validity, distance and bearing tables, quad and integer
// rectangle behaviour.
#include "kyGeo.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {

// Kilometres per degree of great-circle arc. Expected distances are this factor times the angle
// between the points, so half the globe is 180 * 111.1896, about 20014 km. It has to match the
// library's own scale to within the 1e-6 tolerance used below.
constexpr double kKmPerDeg = 60.0 * 1.1515 * 1.609344;  // 111.1896...

// NaN has to be rejected too. Comparisons with NaN are false, so a check written as "not below the
// minimum and not above the maximum" would let it through.
TEST(GeoValidity, LonLatBoundsAreInclusive) {
  struct Case {
    double lon, lat;
    bool valid;
  } cases[] = {
      {180, 90, true},         {-180, -90, true},      {0, 0, true},
      {180.000001, 0, false},  {0, -90.000001, false}, {-5000, -5000, false},
      {0, -5000, false},       {NAN, 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsValidLonLat(c.lon, c.lat), c.valid) << c.lon << "," << c.lat;
  }
  EXPECT_FALSE(kyGeoPoint_S().IsValid());
  // The altitude takes no part in validity.
  EXPECT_TRUE(kyGeoPoint_S(10, 20, kyGeoUnset).IsValid());
}

// The longitudes 179.5 and -179.5 differ by 359 but lie one degree apart across the date line. At
// the pole a difference in longitude means no distance at all.
TEST(GeoDistance, Table) {
  struct Case {
    double lon1, lat1, lon2, lat2, km;
  } cases[] = {
      {0, 0, 1, 0, kKmPerDeg},
      {0, 0, 0, 1, kKmPerDeg},
      {0, 0, 0, 90, 90 * kKmPerDeg},
      {-90, 0, 90, 0, 180 * kKmPerDeg},
      {0, 90, 123, 90, 0},  // both at the pole
      {179.5, 0, -179.5, 0, kKmPerDeg},
      {10, -45, 10, 45, 90 * kKmPerDeg},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(kyGeoDistanceKm(c.lon1, c.lat1, c.lon2, c.lat2), c.km, 1e-6)
        << c.lon1 << "," << c.lat1 << " -> " << c.lon2 << "," << c.lat2;
  }
  // Identical positions must give exactly zero, with no rounding residue from the trigonometry.
  EXPECT_EQ(kyGeoDistanceKm(8.5, 47.25, 8.5, 47.25), 0.0);
}

TEST(GeoDistance, CosineRoundingIsClamped) {
  // At these latitudes the spherical cosine rounds just past +1 and -1.
  const double lat = 3.0600000000000005;
  // Without the clamp the arc cosine would return NaN. The true distance is about 1e-7 km, but
  // near 1 a rounding step of 1e-16 in the cosine already becomes about 1e-4 km, hence the loose
  // limit of 1e-3.
  const double near = kyGeoDistanceKm(0, lat, 1e-9, lat);
  EXPECT_FALSE(std::isnan(near));
  EXPECT_LT(near, 1e-3);
  // Opposite points on the globe exercise the clamp at -1.
  EXPECT_NEAR(kyGeoDistanceKm(0, lat, 180, -lat), 180 * kKmPerDeg, 1e-6);
}

// Zero also stands for "not known" here, so a caller that must tell it from two equal positions
// has to test validity first.
TEST(GeoDistance, UnsetPositionsGiveZero) {
  const kyGeoPoint_S a(0, 0, 0), b(1, 0, 0), unset;
  EXPECT_EQ(kyGeoPointDistanceKm(a, unset), 0.0);
  EXPECT_EQ(kyGeoPointDistanceKm(unset, a), 0.0);
  EXPECT_NEAR(kyGeoPointDistanceKm(a, b), kKmPerDeg, 1e-9);
  EXPECT_EQ(kyGeoDistanceKmChecked(0, 0, -5000, -5000), 0.0);
  EXPECT_EQ(kyGeoDistanceKmChecked(0, 0, 1, 0), kyGeoDistanceKm(0, 0, 1, 0));
}

TEST(GeoDistance, ThreeDimensional) {
  // Ground distance and height difference are combined by Pythagoras in the same unit, kilometres:
  // the root of 111.19² + 100² is 149.543.
  EXPECT_NEAR(kyGeoDistance3D(0, 0, 0, 1, 0, 100), std::sqrt(kKmPerDeg * kKmPerDeg + 10000), 1e-9);
  EXPECT_NEAR(kyGeoDistance3D(0, 0, 0, 1, 0, 100), 149.543, 1e-3);
  EXPECT_NEAR(kyGeoPointDistance3D(kyGeoPoint_S(0, 0, 100), kyGeoPoint_S(1, 0, 0)), 149.543, 1e-3);
  // An invalid position contributes no ground distance, only the height.
  EXPECT_EQ(kyGeoDistance3D(0, 0, 5, -5000, -5000, 8), 3.0);
}

// Bearings are degrees clockwise from north, and equal points give 0. The course from (0, 0) to
// (1, 1) is slightly under 45 because a degree of longitude shrinks away from the equator.
TEST(GeoBearing, Table) {
  struct Case {
    double lon1, lat1, lon2, lat2, deg;
  } cases[] = {
      {0, 0, 0, 1, 0},    {0, 0, 1, 0, 90},    {0, 0, 0, -1, 180}, {0, 0, -1, 0, 270},
      {5, 5, 5, 5, 0},    {0, 0, 1, 1, 44.9956},  {179.5, 0, -179.5, 0, 90},
      {0, 80, 180, 80, 0},  // over the pole
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(kyGeoBearing(c.lon1, c.lat1, c.lon2, c.lat2), c.deg, 1e-4)
        << c.lon1 << "," << c.lat1 << " -> " << c.lon2 << "," << c.lat2;
  }
  // A course a hair west of north stays below 360.
  const double b = kyGeoBearing(0, 0, -1e-13, 1);
  // The raw angle is about -5.7e-12 degrees and must wrap to just under 360. The result range
  // excludes 360 itself, since north is reported as 0.
  EXPECT_GE(b, 0.0);
  EXPECT_LT(b, 360.0);
}

// Compares exactly, because these corners are copied or picked from the inputs rather than
// computed. Altitude is left out, and the label tells which call failed, as the reported line lies
// in this helper.
void ExpectLonLat(const kyGeoPoint_S& p, double lon, double lat, const char* what) {
  EXPECT_EQ(p.lon, lon) << what;
  EXPECT_EQ(p.lat, lat) << what;
}

// The two positions may be any opposite corners. The quad numbers its corners clockwise from the
// south-west: south-west, north-west, north-east, south-east.
TEST(GeoQuad, SetBoxOrdersCorners) {
  kyGeoQuad_C q;
  q.SetBox(10, 50, 8, 48);
  ExpectLonLat(q.GetCorner0(), 8, 48, "corner 0");
  ExpectLonLat(q.GetCorner1(), 8, 50, "corner 1");
  ExpectLonLat(q.GetCorner2(), 10, 50, "corner 2");
  ExpectLonLat(q.GetCorner3(), 10, 48, "corner 3");
  ExpectLonLat(q.GetMin(), 8, 48, "min");
  ExpectLonLat(q.GetMax(), 10, 50, "max");
  EXPECT_EQ(q.GetMin().alt, kyGeoUnset);
  EXPECT_TRUE(q.IsValid());

  kyGeoQuad_C fromPoints(kyGeoPoint_S(10, 50, 7), kyGeoPoint_S(8, 48, 7));
  ExpectLonLat(fromPoints.GetMin(), 8, 48, "two-point min");
  // The altitude of 7 shared by both points is dropped, not carried into the box.
  EXPECT_EQ(fromPoints.GetMin().alt, kyGeoUnset);
}

TEST(GeoQuad, SetCornersKeepsOrderAndBoundsTheBox) {
  kyGeoQuad_C q(3, 1, 0, 4, -2, 2, 1, -1);  // a tilted quad
  ExpectLonLat(q.GetCorner0(), 3, 1, "corner 0");
  ExpectLonLat(q.GetCorner2(), -2, 2, "corner 2");
  // The box minimum need not be a corner: its longitude -2 comes from corner 2 and its latitude -1
  // from corner 3.
  ExpectLonLat(q.GetMin(), -2, -1, "min");
  ExpectLonLat(q.GetMax(), 3, 4, "max");

  kyGeoQuad_C p(kyGeoPoint_S(3, 1, 0), kyGeoPoint_S(0, 4, 0), kyGeoPoint_S(-2, 2, 0), kyGeoPoint_S(1, -1, 0));
  ExpectLonLat(p.GetMin(), -2, -1, "points min");
  ExpectLonLat(p.GetMax(), 3, 4, "points max");
}

// The polygon test counts the east and north edges as inside and the west and south edges as
// outside. For two boxes side by side, a point within their common edge therefore belongs to the
// western one alone.
TEST(GeoQuad, ContainsInPolygonOnABox) {
  kyGeoQuad_C q;
  q.SetBox(0, 0, 2, 2);
  struct Case {
    double lon, lat;
    bool inside;
  } cases[] = {
      {1, 1, true},  {2, 1, true},  {1, 2, true},  {2, 2, true},   // east and north edges, NE corner
      {0, 1, false}, {1, 0, false}, {0, 0, false}, {0, 2, false},  // west and south edges, other corners
      {2, 0, false}, {3, 1, false}, {1, -0.5, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(q.ContainsInPolygon(kyGeoPoint_S(c.lon, c.lat, 0)), c.inside) << c.lon << "," << c.lat;
    // Passing true as the last argument selects the polygon test, so both calls must agree.
    EXPECT_EQ(q.Contains(c.lon, c.lat, true), c.inside) << c.lon << "," << c.lat;
  }
  // The box test is inclusive on every edge.
  EXPECT_TRUE(q.Contains(0, 0, false));
  EXPECT_TRUE(q.Contains(kyGeoPoint_S(0, 1, 0), false));
  EXPECT_FALSE(q.Contains(3, 1, false));
}

TEST(GeoQuad, ContainsInPolygonUsesCornersNotBox) {
  // A diamond: the box's corners lie outside it.
  kyGeoQuad_C d(0, -1, -1, 0, 0, 1, 1, 0);
  // The diamond holds points whose absolute coordinates add up to less than 1: 0.4 + 0.4 is
  // inside, while 0.9 + 0.9 is outside although the bounding box contains it.
  EXPECT_TRUE(d.ContainsInPolygon(kyGeoPoint_S(0, 0, 0)));
  EXPECT_TRUE(d.ContainsInPolygon(kyGeoPoint_S(0.4, 0.4, 0)));
  EXPECT_FALSE(d.ContainsInPolygon(kyGeoPoint_S(0.9, 0.9, 0)));
  EXPECT_TRUE(d.Contains(0.9, 0.9, false));
}

TEST(GeoQuad, UnsetQuadContainsOnlyTheUnsetPosition) {
  kyGeoQuad_C q;
  EXPECT_FALSE(q.IsValid());
  EXPECT_FALSE(q.IsPoint());
  EXPECT_FALSE(q.Contains(0, 0));
  // The unset marker matches itself, so a true result alone does not prove that the position is
  // real.
  EXPECT_TRUE(q.Contains(kyGeoUnset, kyGeoUnset));
}

// Expand returns true only when the quad changed. The first position sets all corners, and
// validity needs both width and height, so a point or a line does not qualify.
TEST(GeoQuad, ExpandFromUnsetThroughPointToBox) {
  kyGeoQuad_C q;
  EXPECT_TRUE(q.Expand(5, 6));
  EXPECT_TRUE(q.IsPoint());
  EXPECT_FALSE(q.IsValid());
  ExpectLonLat(q.GetCorner1(), 5, 6, "corner 1");

  EXPECT_FALSE(q.Expand(5, 6));
  EXPECT_TRUE(q.Expand(7, 6));  // a line: still not valid
  EXPECT_FALSE(q.IsValid());
  EXPECT_FALSE(q.IsPoint());
  EXPECT_TRUE(q.Expand(4, 9));
  EXPECT_TRUE(q.IsValid());
  ExpectLonLat(q.GetMin(), 4, 6, "min");
  ExpectLonLat(q.GetMax(), 7, 9, "max");
  // Expanding rebuilds the corners from the new bounds, so none of them keeps the position of the
  // first point.
  ExpectLonLat(q.GetCorner0(), 4, 6, "corner 0");
  ExpectLonLat(q.GetCorner1(), 4, 9, "corner 1");
  ExpectLonLat(q.GetCorner2(), 7, 9, "corner 2");
  ExpectLonLat(q.GetCorner3(), 7, 6, "corner 3");
  EXPECT_FALSE(q.Expand(5, 7));  // inside
  EXPECT_EQ(q.GetMin().alt, kyGeoUnset);
}

TEST(GeoQuad, ExpandWithOnlyMaxSet) {
  kyGeoQuad_C q;
  q.SetBox(kyGeoUnset, kyGeoUnset, 10, 20);
  // The maximum (10, 20) serves as the first known position. Adding (12, 15) gives longitudes 10
  // to 12 and latitudes 15 to 20, with no trace of the unset marker in the minimum.
  EXPECT_TRUE(q.Expand(12, 15));
  ExpectLonLat(q.GetMin(), 10, 15, "min");
  ExpectLonLat(q.GetMax(), 12, 20, "max");
  ExpectLonLat(q.GetCorner1(), 10, 20, "corner 1");
  ExpectLonLat(q.GetCorner3(), 12, 15, "corner 3");
}

TEST(GeoQuad, ExpandQuad) {
  kyGeoQuad_C q;
  q.SetBox(0, 0, 1, 1);
  kyGeoQuad_C point;
  point.Expand(5, 5);
  EXPECT_FALSE(q.ExpandQuad(point));  // not valid: refused
  ExpectLonLat(q.GetMax(), 1, 1, "max after refused");

  kyGeoQuad_C other;
  // This quad is wider than q but lies within its latitudes, so only the longitudes grow, from
  // 0..1 to -1..3.
  other.SetBox(-1, 0.5, 3, 0.7);
  EXPECT_TRUE(q.ExpandQuad(other));
  ExpectLonLat(q.GetMin(), -1, 0, "min");
  ExpectLonLat(q.GetMax(), 3, 1, "max");
  // A second merge of the same quad changes nothing and returns false, the same result as a
  // refusal.
  EXPECT_FALSE(q.ExpandQuad(other));

  kyGeoQuad_C empty;
  // Only the argument has to be valid; an unset target simply takes over its bounds.
  EXPECT_TRUE(empty.ExpandQuad(other));
  ExpectLonLat(empty.GetMin(), -1, 0.5, "empty min");
  ExpectLonLat(empty.GetMax(), 3, 0.7, "empty max");
}

// Shared edges and corners count as contact, but both quads must be valid. The line is refused for
// its missing width even though it runs through the middle of a.
TEST(GeoQuad, Intersects) {
  kyGeoQuad_C a, b, c, line;
  a.SetBox(0, 0, 2, 2);
  b.SetBox(2, 0, 4, 2);  // shares the east edge
  c.SetBox(2.1, 0, 4, 2);
  line.SetBox(1, -1, 1, 3);  // crosses a but has no width
  EXPECT_TRUE(a.Intersects(b));
  EXPECT_TRUE(b.Intersects(a));
  EXPECT_FALSE(a.Intersects(c));
  EXPECT_FALSE(a.Intersects(line));
  EXPECT_FALSE(line.Intersects(a));
  EXPECT_FALSE(a.Intersects(kyGeoQuad_C()));
  kyGeoQuad_C corner;
  corner.SetBox(2, 2, 3, 3);  // touches at one corner
  EXPECT_TRUE(a.Intersects(corner));
}

TEST(IntRect, NormalisesAndCentres) {
  kyIntRect_S r(5, 9, 1, 2);
  EXPECT_EQ(r.GetMinX(), 1);
  EXPECT_EQ(r.GetMinY(), 2);
  EXPECT_EQ(r.GetMaxX(), 5);
  EXPECT_EQ(r.GetMaxY(), 9);
  kyIntRect_S p(kyIntPoint_S(5, 2), kyIntPoint_S(1, 9));
  EXPECT_EQ(p.GetMinX(), 1);
  EXPECT_EQ(p.GetMaxY(), 9);

  // Halves are cut toward zero: -3 and 0 give -1, not -2. In the last row, adding the two x values
  // would overflow an int, so the centre has to be found without a plain int sum.
  struct Case {
    int x1, y1, x2, y2, cx, cy;
  } cases[] = {
      {-3, 0, 0, 5, -1, 2},  // truncation toward zero, both signs
      {0, 0, 3, 3, 1, 1},
      {-4, -4, -1, -1, -2, -2},
      {INT_MAX - 4, INT_MIN, INT_MAX, INT_MIN + 2, INT_MAX - 2, INT_MIN + 1},  // no overflow
  };
  for (const Case& c : cases) {
    const kyIntPoint_S m = kyIntRect_S(c.x1, c.y1, c.x2, c.y2).GetCenter();
    EXPECT_EQ(m.x, c.cx) << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2;
    EXPECT_EQ(m.y, c.cy) << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2;
  }
}

// Every edge belongs to the rectangle, and touching at one corner is an intersection. A rectangle
// without width or an unset one intersects nothing here.
TEST(IntRect, ContainsAndIntersects) {
  kyIntRect_S r(0, 0, 10, 10);
  EXPECT_TRUE(r.Contains(0, 10));
  EXPECT_TRUE(r.Contains(kyIntPoint_S(10, 0)));
  EXPECT_FALSE(r.Contains(11, 5));
  EXPECT_TRUE(r.Intersects(kyIntRect_S(10, 10, 20, 20)));  // touching corner
  EXPECT_FALSE(r.Intersects(kyIntRect_S(11, 0, 20, 10)));
  EXPECT_FALSE(r.Intersects(kyIntRect_S(5, 0, 5, 10)));  // no width
  EXPECT_FALSE(r.Intersects(kyIntRect_S()));
}

TEST(IntRect, ExpandFromUnset) {
  kyIntRect_S r;
  EXPECT_FALSE(r.IsPoint());
  EXPECT_TRUE(r.Expand(3, 4));
  EXPECT_TRUE(r.IsPoint());
  EXPECT_FALSE(r.IsValid());
  EXPECT_FALSE(r.Expand(3, 4));
  // The points (3, 4) and (1, 8) span x 1 to 3 and y 4 to 8, which gives the rectangle its first
  // real area.
  EXPECT_TRUE(r.Expand(1, 8));
  EXPECT_TRUE(r.IsValid());
  EXPECT_EQ(r.GetMinX(), 1);
  EXPECT_EQ(r.GetMinY(), 4);
  EXPECT_EQ(r.GetMaxX(), 3);
  EXPECT_EQ(r.GetMaxY(), 8);
  EXPECT_FALSE(r.Expand(2, 5));

  EXPECT_FALSE(r.ExpandRect(kyIntRect_S(50, 50, 50, 60)));  // not valid: refused
  EXPECT_EQ(r.GetMaxX(), 3);
  // The union takes the smaller minimum and larger maximum on each axis: x becomes 0 to 3 and y
  // becomes 4 to 20.
  EXPECT_TRUE(r.ExpandRect(kyIntRect_S(0, 5, 2, 20)));
  EXPECT_EQ(r.GetMinX(), 0);
  EXPECT_EQ(r.GetMaxY(), 20);

  kyIntRect_S onlyMax;
  // Writing the field directly leaves the minimum unset, a half-set state in which Expand must
  // treat the maximum as the first point.
  onlyMax.max = kyIntPoint_S(10, 20);
  EXPECT_TRUE(onlyMax.Expand(12, 15));
  EXPECT_EQ(onlyMax.GetMinX(), 10);
  EXPECT_EQ(onlyMax.GetMinY(), 15);
  EXPECT_EQ(onlyMax.GetMaxX(), 12);
  EXPECT_EQ(onlyMax.GetMaxY(), 20);
}

}  // namespace
