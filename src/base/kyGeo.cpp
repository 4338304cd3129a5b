// Geometry primitives: validity, great-circle distance and bearing, and the
// geographic and integer box types.
#include "kyGeo.h"

#include <cmath>

// Works on positions in degrees: angles are turned to radians, run through spherical trigonometry
// and turned back, while the box types keep min and max in order as positions are added. The
// bounds test here decides validity for points, quads and checked distances; it fails for the
// -5000 unset value and for NaN, whose comparisons are false. Quads update corners and min/max
// together, and Expand relies on the corner order that SetBox lays down. The integer rectangle
// grows by the same scheme, with -1 as its unset mark.
bool IsValidLonLat(double lon, double lat) {
  return lon >= -180.0 && lon <= 180.0 && lat >= -90.0 && lat <= 90.0;
}

// Multiply first, then divide: results must match the stored figures bit for bit.
double kyDegToRad(double degrees) { return degrees * kyPi / 180.0; }
double kyRadToDeg(double radians) { return radians * 180.0 / kyPi; }

// Uses the spherical law of cosines: c is the cosine of the arc between the positions. From (0, 0)
// to (90, 0) c is about 0, the arc 90 degrees and the result about 10007 km. Positions are not
// validated here.
double kyGeoDistanceKm(double lon1, double lat1, double lon2, double lat2) {
  if (lon1 == lon2 && lat1 == lat2) return 0.0;
  const double f1 = kyDegToRad(lat1);
  const double f2 = kyDegToRad(lat2);
  double c = std::sin(f1) * std::sin(f2) + std::cos(f1) * std::cos(f2) * std::cos(kyDegToRad(lon1 - lon2));
  // Rounding can push the cosine just past +-1 for near and antipodal points.
  if (c > 1.0) c = 1.0;
  // std::acos returns NaN outside [-1, 1], so both limits must be applied before it is called.
  if (c < -1.0) c = -1.0;
  const double d = kyRadToDeg(std::acos(c));
  // Degrees to nautical miles, to statute miles, to kilometres, in this order.
  return d * 60.0 * 1.1515 * 1.609344;
}

double kyGeoDistanceKmChecked(double lon1, double lat1, double lon2, double lat2) {
  if (!IsValidLonLat(lon1, lat1) || !IsValidLonLat(lon2, lat2)) return 0.0;
  return kyGeoDistanceKm(lon1, lat1, lon2, lat2);
}

double kyGeoDistance3D(double lon1, double lat1, double alt1, double lon2, double lat2, double alt2) {
  const double d = kyGeoDistanceKmChecked(lon1, lat1, lon2, lat2);
  // Altitudes are not checked: two unset ones cancel to 0, and with an invalid position the result
  // is just the altitude difference without its sign.
  const double h = alt2 - alt1;
  return std::sqrt(d * d + h * h);
}

double kyGeoPointDistanceKm(const kyGeoPoint_S& p1, const kyGeoPoint_S& p2) {
  if (!p1.IsValid() || !p2.IsValid()) return 0.0;
  return kyGeoDistanceKm(p1.lon, p1.lat, p2.lon, p2.lat);
}

double kyGeoPointDistance3D(const kyGeoPoint_S& p1, const kyGeoPoint_S& p2) {
  return kyGeoDistance3D(p1.lon, p1.lat, p1.alt, p2.lon, p2.lat, p2.alt);
}

double kyGeoBearing(double lon1, double lat1, double lon2, double lat2) {
  if (lon1 == lon2 && lat1 == lat2) return 0.0;
  const double f1 = kyDegToRad(lat1);
  const double f2 = kyDegToRad(lat2);
  const double dl = kyDegToRad(lon2 - lon1);
  // The first argument is the eastward part of the course, the second the northward part, so the
  // angle runs clockwise from north, between -180 and 180 degrees once converted.
  const double b = std::atan2(std::sin(dl) * std::cos(f2),
                              std::cos(f1) * std::sin(f2) - std::sin(f1) * std::cos(f2) * std::cos(dl));
  if (b == 0.0) return 0.0;
  // Brings western courses into range: -90 becomes 270, while 90 becomes 450 and folds back to 90.
  return std::fmod(kyRadToDeg(b) + 360.0, 360.0);
}

// ---- kyGeoQuad_C -------------------------------------------------------------

kyGeoQuad_C::kyGeoQuad_C(double lon0, double lat0, double lon1, double lat1, double lon2, double lat2,
                         double lon3, double lat3) {
  SetCorners(lon0, lat0, lon1, lat1, lon2, lat2, lon3, lat3);
}

kyGeoQuad_C::kyGeoQuad_C(const kyGeoPoint_S& p0, const kyGeoPoint_S& p1, const kyGeoPoint_S& p2,
                         const kyGeoPoint_S& p3) {
  SetCornerPoints(p0, p1, p2, p3);
}

kyGeoQuad_C::kyGeoQuad_C(const kyGeoPoint_S& p1, const kyGeoPoint_S& p2) { SetBox(p1.lon, p1.lat, p2.lon, p2.lat); }

void kyGeoQuad_C::SetCorners(double lon0, double lat0, double lon1, double lat1, double lon2, double lat2,
                             double lon3, double lat3) {
  const double lons[4] = {lon0, lon1, lon2, lon3};
  const double lats[4] = {lat0, lat1, lat2, lat3};
  // Starting from the first corner, not from the old bounds, keeps an earlier or unset value out
  // of the result: longitudes 10, 30, 20, 5 give 5 and 30.
  min.lon = max.lon = lon0;
  min.lat = max.lat = lat0;
  for (int i = 0; i < 4; ++i) {
    corner[i].lon = lons[i];
    corner[i].lat = lats[i];
    if (lons[i] < min.lon) min.lon = lons[i];
    if (lons[i] > max.lon) max.lon = lons[i];
    if (lats[i] < min.lat) min.lat = lats[i];
    if (lats[i] > max.lat) max.lat = lats[i];
  }
}

void kyGeoQuad_C::SetCornerPoints(const kyGeoPoint_S& p0, const kyGeoPoint_S& p1, const kyGeoPoint_S& p2,
                                  const kyGeoPoint_S& p3) {
  SetCorners(p0.lon, p0.lat, p1.lon, p1.lat, p2.lon, p2.lat, p3.lon, p3.lat);
}

void kyGeoQuad_C::SetBox(double lon1, double lat1, double lon2, double lat2) {
  if (lon1 > lon2) {
    const double t = lon1;
    lon1 = lon2;
    lon2 = t;
  }
  if (lat1 > lat2) {
    const double t = lat1;
    lat1 = lat2;
    lat2 = t;
  }
  // Corners 0 and 1 lie west, 2 and 3 east, 0 and 3 south, 1 and 2 north; Expand moves the sides
  // by these indexes.
  corner[0].lon = lon1;
  corner[0].lat = lat1;
  corner[1].lon = lon1;
  corner[1].lat = lat2;
  corner[2].lon = lon2;
  corner[2].lat = lat2;
  corner[3].lon = lon2;
  corner[3].lat = lat1;
  min.lon = lon1;
  min.lat = lat1;
  max.lon = lon2;
  max.lat = lat2;
}

bool kyGeoQuad_C::IsValid() const {
  return min.IsValid() && max.IsValid() && min.lon != max.lon && min.lat != max.lat;
}

bool kyGeoQuad_C::IsPoint() const {
  return min.IsValid() && max.IsValid() && min.lon == max.lon && min.lat == max.lat;
}

bool kyGeoQuad_C::HasExtent() const {
  return min.IsValid() && max.IsValid() && (min.lon != max.lon || min.lat != max.lat);
}

bool kyGeoQuad_C::Contains(double lon, double lat, bool polygon) const {
  if (polygon) return ContainsInPolygon(kyGeoPoint_S(lon, lat, kyGeoUnset));
  return min.lon <= lon && lon <= max.lon && min.lat <= lat && lat <= max.lat;
}

bool kyGeoQuad_C::Contains(const kyGeoPoint_S& p, bool polygon) const { return Contains(p.lon, p.lat, polygon); }

// Casts a ray east from the point and counts the edges it meets. In a box from 0 to 10 on both
// axes, (5, 5) meets only the east edge and is inside; (-5, 5) meets two and is outside.
bool kyGeoQuad_C::ContainsInPolygon(const kyGeoPoint_S& p) const {
  int crossings = 0;
  for (int i = 0; i < 4; ++i) {
    const kyGeoPoint_S& a = corner[i];
    const kyGeoPoint_S& b = corner[(i + 1) % 4];
    // The latitude range leaves out its lower end and includes its upper one, so a ray through a
    // corner shared by two rising edges counts it once.
    const double loLat = a.lat < b.lat ? a.lat : b.lat;
    const double hiLat = a.lat < b.lat ? b.lat : a.lat;
    const double hiLon = a.lon < b.lon ? b.lon : a.lon;
    // Horizontal edges never count (and would divide by zero below).
    if (p.lat > loLat && p.lat <= hiLat && p.lon <= hiLon && a.lat != b.lat) {
      const double x = (p.lat - a.lat) * (b.lon - a.lon) / (b.lat - a.lat) + a.lon;
      // x is the edge's longitude at the point's latitude. On a vertical edge the hiLon test has
      // already settled the side, so rounding in x cannot matter.
      if (a.lon == b.lon || p.lon <= x) ++crossings;
    }
  }
  return (crossings % 2) != 0;
}

bool kyGeoQuad_C::Intersects(const kyGeoQuad_C& other) const {
  if (!IsValid() || !other.IsValid()) return false;
  return min.lon <= other.max.lon && other.min.lon <= max.lon && min.lat <= other.max.lat &&
         other.min.lat <= max.lat;
}

bool kyGeoQuad_C::Expand(double lon, double lat) {
  // With nothing set yet the quad becomes a single point, so IsValid stays false until later
  // positions spread it in both axes.
  if (!max.IsValid()) {
    SetBox(lon, lat, lon, lat);
    return true;
  }
  if (min.IsValid()) {
    bool changed = false;
    if (lon < min.lon) {
      min.lon = corner[0].lon = corner[1].lon = lon;
      changed = true;
    } else if (lon > max.lon) {
      max.lon = corner[2].lon = corner[3].lon = lon;
      changed = true;
    }
    if (lat < min.lat) {
      min.lat = corner[0].lat = corner[3].lat = lat;
      changed = true;
    } else if (lat > max.lat) {
      max.lat = corner[1].lat = corner[2].lat = lat;
      changed = true;
    }
    return changed;
  }
  // Only max holds a position: rebuild min from it and the new position.
  if (lon > max.lon) {
    // min must take the old max before max is overwritten: with max 10, a longitude of 15 gives 10
    // to 15.
    min.lon = corner[0].lon = corner[1].lon = max.lon;
    max.lon = corner[2].lon = corner[3].lon = lon;
  } else {
    min.lon = corner[0].lon = corner[1].lon = lon;
  }
  if (lat > max.lat) {
    min.lat = corner[0].lat = corner[3].lat = max.lat;
    max.lat = corner[1].lat = corner[2].lat = lat;
  } else {
    min.lat = corner[0].lat = corner[3].lat = lat;
  }
  return true;
}

bool kyGeoQuad_C::ExpandQuad(const kyGeoQuad_C& other) {
  if (!other.IsValid()) return false;
  // Both calls run before their results are joined; a direct || would skip the second once the
  // first had changed something.
  const bool a = Expand(other.min.lon, other.min.lat);
  const bool b = Expand(other.max.lon, other.max.lat);
  return a || b;
}

// ---- kyIntRect_S -------------------------------------------------------------

void kyIntRect_S::Set(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (x2 >= x1) {
    min.x = x1;
    max.x = x2;
  } else {
    min.x = x2;
    max.x = x1;
  }
  if (y2 >= y1) {
    min.y = y1;
    max.y = y2;
  } else {
    min.y = y2;
    max.y = y1;
  }
}

kyIntPoint_S kyIntRect_S::GetCenter() const {
  // Summed in 64 bits so that rectangles near the ends of the range do not overflow.
  const int64_t sx = static_cast<int64_t>(min.x) + max.x;
  const int64_t sy = static_cast<int64_t>(min.y) + max.y;
  // The mean of two 32-bit values fits in 32 bits, so the casts lose nothing; -3 and 0 give -1.
  return kyIntPoint_S(static_cast<int32_t>(sx / 2), static_cast<int32_t>(sy / 2));
}

bool kyIntRect_S::Intersects(const kyIntRect_S& other) const {
  if (!IsValid() || !other.IsValid()) return false;
  return min.x <= other.max.x && other.min.x <= max.x && min.y <= other.max.y && other.min.y <= max.y;
}

bool kyIntRect_S::Expand(int32_t x, int32_t y) {
  // The same three cases as in the geographic Expand: max not set, both set, or only max set.
  if (!max.IsSet()) {
    Set(x, y, x, y);
    return true;
  }
  if (min.IsSet()) {
    bool changed = false;
    if (x < min.x) {
      min.x = x;
      changed = true;
    } else if (x > max.x) {
      max.x = x;
      changed = true;
    }
    if (y < min.y) {
      min.y = y;
      changed = true;
    } else if (y > max.y) {
      max.y = y;
      changed = true;
    }
    return changed;
  }
  if (x > max.x) {
    min.x = max.x;
    max.x = x;
  } else {
    min.x = x;
  }
  if (y > max.y) {
    min.y = max.y;
    max.y = y;
  } else {
    min.y = y;
  }
  return true;
}

bool kyIntRect_S::ExpandRect(const kyIntRect_S& other) {
  if (!other.IsValid()) return false;
  const bool a = Expand(other.min.x, other.min.y);
  const bool b = Expand(other.max.x, other.max.y);
  return a || b;
}
