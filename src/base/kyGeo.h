// Geometry primitives: positions on the earth and on the screen.
//
// Every subsystem passes positions in these types: track points and POIs are
// kyGeoPoint_S, area queries take a kyGeoQuad_C, the line index keeps boxes in
// both geographic and integer form, and exporters and statistics measure with
// kyGeoDistanceKm and kyGeoBearing. The types are plain values: no heap, no
// virtual operations, copied by value or with Copy.
//
// Unset values: -5000.0 in a longitude, latitude or altitude; -1 in an integer
// coordinate.
#pragma once

#include <cstdint>

constexpr double kyGeoUnset = -5000.0;

inline constexpr double kyPi = 3.141592653589793;

// True when -180 <= lon <= 180 and -90 <= lat <= 90 (bounds inclusive).
bool IsValidLonLat(double lon, double lat);

double kyDegToRad(double degrees);
double kyRadToDeg(double radians);

// Great-circle distance in kilometres on the mean sphere used throughout the
// program (degrees of arc * 60 * 1.1515 * 1.609344, about 111.19 km a degree).
double kyGeoDistanceKm(double lon1, double lat1, double lon2, double lat2);
// As kyGeoDistanceKm, but 0 when either position is not a valid position.
double kyGeoDistanceKmChecked(double lon1, double lat1, double lon2, double lat2);
// sqrt(d * d + dAlt * dAlt) with d from kyGeoDistanceKmChecked; the altitudes
// enter unchanged, so the result is in km only when the altitudes are.
double kyGeoDistance3D(double lon1, double lat1, double alt1, double lon2, double lat2, double alt2);
// Initial course from the first position to the second, degrees in [0, 360);
// north 0, east 90.
double kyGeoBearing(double lon1, double lat1, double lon2, double lat2);

struct kyGeoPoint_S {
  double lon = kyGeoUnset;  // degrees east, negative west
  double lat = kyGeoUnset;  // degrees north, negative south
  double alt = kyGeoUnset;  // in the caller's unit (metres for track points)

  kyGeoPoint_S() = default;
  kyGeoPoint_S(double lonIn, double latIn, double altIn) : lon(lonIn), lat(latIn), alt(altIn) {}

  void Copy(const kyGeoPoint_S& other) { *this = other; }
  double GetLon() const { return lon; }
  double GetLat() const { return lat; }
  double GetAlt() const { return alt; }
  void SetLon(double v) { lon = v; }
  void SetLat(double v) { lat = v; }
  void SetAlt(double v) { alt = v; }
  // The altitude is not part of validity.
  bool IsValid() const { return IsValidLonLat(lon, lat); }
};

// kyGeoDistanceKm of the two points; 0 when either point is not valid.
double kyGeoPointDistanceKm(const kyGeoPoint_S& p1, const kyGeoPoint_S& p2);
double kyGeoPointDistance3D(const kyGeoPoint_S& p1, const kyGeoPoint_S& p2);

// A geographic quad: four corners plus the bounding box min/max of them.
// Built from a box, the corners run south-west, north-west, north-east,
// south-east. Only longitudes and latitudes are ever set by the operations;
// the altitudes stay unset unless a whole quad is copied in.
// Once set, min.lon <= max.lon and min.lat <= max.lat.
class kyGeoQuad_C {
public:
  kyGeoPoint_S corner[4];
  kyGeoPoint_S min;
  kyGeoPoint_S max;

  kyGeoQuad_C() = default;
  kyGeoQuad_C(double lon0, double lat0, double lon1, double lat1, double lon2, double lat2, double lon3,
              double lat3);
  kyGeoQuad_C(const kyGeoPoint_S& p0, const kyGeoPoint_S& p1, const kyGeoPoint_S& p2, const kyGeoPoint_S& p3);
  kyGeoQuad_C(const kyGeoPoint_S& p1, const kyGeoPoint_S& p2);

  const kyGeoPoint_S& GetMin() const { return min; }
  const kyGeoPoint_S& GetMax() const { return max; }
  const kyGeoPoint_S& GetCorner0() const { return corner[0]; }
  const kyGeoPoint_S& GetCorner1() const { return corner[1]; }
  const kyGeoPoint_S& GetCorner2() const { return corner[2]; }
  const kyGeoPoint_S& GetCorner3() const { return corner[3]; }

  // Corners in the order given; min/max from the extremes of the four.
  void SetCorners(double lon0, double lat0, double lon1, double lat1, double lon2, double lat2, double lon3,
                  double lat3);
  void SetCornerPoints(const kyGeoPoint_S& p0, const kyGeoPoint_S& p1, const kyGeoPoint_S& p2,
                       const kyGeoPoint_S& p3);
  // An axis-aligned box from two opposite positions in any order.
  void SetBox(double lon1, double lat1, double lon2, double lat2);
  void Copy(const kyGeoQuad_C& other) { *this = other; }

  // min and max valid and apart in both axes; a quad shrunk to a point or a
  // line is not valid.
  bool IsValid() const;
  // min and max valid and equal.
  bool IsPoint() const;
  // min and max valid and apart in at least one axis: a valid quad, or the
  // flat box of a track along a parallel or a meridian, which is an extent
  // all the same.
  bool HasExtent() const;
  // Box test (inclusive) unless polygon is set, then the corner polygon test.
  // The quad's validity is not checked.
  bool Contains(double lon, double lat, bool polygon = false) const;
  bool Contains(const kyGeoPoint_S& p, bool polygon = false) const;
  // Crossing-number test against the polygon of the four corners. For a box,
  // points on the east and north edges are inside, on the west and south
  // edges outside.
  bool ContainsInPolygon(const kyGeoPoint_S& p) const;
  // Both valid and the boxes overlap; touching edges count.
  bool Intersects(const kyGeoQuad_C& other) const;
  // Grows the quad to include the position; true when it changed.
  bool Expand(double lon, double lat);
  // Expand by the other quad's min and max; false when the other is not valid.
  bool ExpandQuad(const kyGeoQuad_C& other);
};

struct kyIntPoint_S {
  int32_t x = -1;
  int32_t y = -1;

  kyIntPoint_S() = default;
  kyIntPoint_S(int32_t xIn, int32_t yIn) : x(xIn), y(yIn) {}

  void Copy(const kyIntPoint_S& other) { *this = other; }
  bool IsSet() const { return x != -1 && y != -1; }
  void SetX(int32_t v) { x = v; }
  void SetY(int32_t v) { y = v; }
  int32_t GetX() const { return x; }
  int32_t GetY() const { return y; }
};

// Integer rectangle (pixels, integer map positions). Every constructor but the
// default one and Set normalise so that min holds the smaller x and y.
struct kyIntRect_S {
  kyIntPoint_S min;
  kyIntPoint_S max;

  kyIntRect_S() = default;
  kyIntRect_S(int32_t x1, int32_t y1, int32_t x2, int32_t y2) { Set(x1, y1, x2, y2); }
  kyIntRect_S(const kyIntPoint_S& p1, const kyIntPoint_S& p2) { SetPoints(p1, p2); }

  void Set(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void SetPoints(const kyIntPoint_S& p1, const kyIntPoint_S& p2) { Set(p1.x, p1.y, p2.x, p2.y); }
  void Copy(const kyIntRect_S& other) { *this = other; }

  int32_t GetMinX() const { return min.x; }
  int32_t GetMinY() const { return min.y; }
  int32_t GetMaxX() const { return max.x; }
  int32_t GetMaxY() const { return max.y; }
  const kyIntPoint_S& GetMax() const { return max; }
  // Midpoint, each sum halved with truncation toward zero.
  kyIntPoint_S GetCenter() const;

  bool IsValid() const { return min.x != max.x && min.y != max.y; }
  bool IsPoint() const { return min.IsSet() && max.IsSet() && min.x == max.x && min.y == max.y; }
  bool Contains(int32_t x, int32_t y) const { return min.x <= x && x <= max.x && min.y <= y && y <= max.y; }
  bool Contains(const kyIntPoint_S& p) const { return Contains(p.x, p.y); }
  // Both valid and overlapping; touching counts.
  bool Intersects(const kyIntRect_S& other) const;
  // Grows the rectangle to include the position (an unset rectangle becomes
  // that position); true when it changed.
  bool Expand(int32_t x, int32_t y);
  // Expand by the other's min and max; false when the other is not valid.
  bool ExpandRect(const kyIntRect_S& other);
};
