/*
 * Converts between map pixels and longitude/latitude by a linear fit to calibration points.
 * Changing a point only marks the fit stale; Recalc, or the next conversion, then refits: two
 * points give a rotation and one scale, three or more the mean of the exact solutions of all
 * usable triples. FitAxisAligned is a separate choice whose result holds until the points change
 * again. Both conversions take the offset from a calibration point and add its converted value to
 * that point's known position. The coefficients of the two directions are averaged separately, so
 * converting there and back need not end exactly where it began.
 */
#include "MapCalib.h"

#include <cmath>
#include <cstdlib>

namespace {
constexpr double kPi = 3.141592653589793;
// Rotations below 3 degrees are taken for north-up.
constexpr double kNorthUpTolerance = 0.05235987755982988;

double Rad(double deg) { return deg * kPi / 180.0; }

// A divisor that is zero or lost in the rounding of its own terms.
bool Degenerate(double value, double a, double b)
{
  // a and b are the two products whose difference is value. The limit scales with them: with both
  // near 1e6, a difference up to 2e-6 counts as zero.
  return !std::isfinite(value) || std::fabs(value) <= 1e-12 * (std::fabs(a) + std::fabs(b));
}

// The point nearest by the distance and, when the next nearest is less than
// three times as far (both squared), that one too; with fewer than five
// points only the first counts.
template <typename Dist>
void NearestRefs(const std::vector<MapCalibPoint_S>& points, Dist dist, int& ref, int& second)
{
  // Needs at least one point, since index 0 is used unchecked; both conversions return early on an
  // empty list.
  ref = 0;
  second = -1;
  if (points.size() < 5)
    return;
  int nearest = 0, next = 0;
  auto d1 = dist(points[0]), d2 = d1;
  for (size_t i = 1; i < points.size(); ++i) {
    const auto d = dist(points[i]);
    if (d > d2)
      continue;
    if (d > d1) {
      next = int(i);
      d2 = d;
    } else {
      next = nearest;
      d2 = d1;
      nearest = int(i);
      d1 = d;
    }
  }
  ref = nearest;
  // Squares of 100 and 250 pass (250 < 300), 100 and 300 do not. Exactly on a calibration point d1
  // is 0 and the test fails, so that point alone decides and its own position comes back.
  if (d2 < 3 * d1)
    second = next;
}
}  // namespace

void MapCalib_C::AddPoint(int x, int y, double lon, double lat)
{
  m_dirty = true;
  for (MapCalibPoint_S& p : m_points) {
    // A match in either the position or the pixel overwrites that point, so a spot can be
    // corrected without adding another. Both compare exactly.
    if ((p.lon == lon && p.lat == lat) || (p.x == x && p.y == y)) {
      p = {x, y, lon, lat};
      return;
    }
  }
  m_points.push_back({x, y, lon, lat});
}

bool MapCalib_C::RemovePoint(int x, int y)
{
  for (auto it = m_points.begin(); it != m_points.end(); ++it) {
    if (it->x == x && it->y == y) {
      m_points.erase(it);
      m_dirty = true;
      return true;
    }
  }
  return false;
}

bool MapCalib_C::GetPoint(int index, int& x, int& y, double& lon, double& lat) const
{
  if (index < 0 || index >= GetCount())
    return false;
  const MapCalibPoint_S& p = m_points[size_t(index)];
  x = p.x;
  y = p.y;
  lon = p.lon;
  lat = p.lat;
  return true;
}

bool MapCalib_C::Recalc()
{
  if (!m_dirty)
    return m_lastFit;
  // Cleared before fitting, so a failed fit is remembered in m_lastFit and not tried again until a
  // point changes.
  m_dirty = false;
  if (m_points.size() < 2)
    m_lastFit = false;
  else if (m_points.size() == 2)
    m_lastFit = FitSimilarity();
  else
    m_lastFit = FitTriples();
  return m_lastFit;
}

bool MapCalib_C::FitSimilarity()
{
  double latSum = 0;
  for (const MapCalibPoint_S& p : m_points)
    latSum += p.lat;
  // Brings longitude differences to the length of latitude degrees: at a mean latitude of 60 the
  // cosine is 0.5, and 2 degrees of longitude count as 1.
  const double cosMean = std::cos(Rad(latSum / double(m_points.size())));
  double rotSum = 0, scaleSum = 0;
  int n = 0;
  for (size_t i = 0; i < m_points.size(); ++i) {
    for (size_t j = i + 1; j < m_points.size(); ++j) {
      const MapCalibPoint_S& a = m_points[i];
      const MapCalibPoint_S& b = m_points[j];
      const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
      if (dx == 0 && dy == 0)
        continue;
      const double dlon = b.lon - a.lon, dlat = b.lat - a.lat;
      if (dlon == 0 && dlat == 0)
        continue;
      // Direction on the ground less direction in the image; dy is negated because pixel rows grow
      // downward while latitude grows upward.
      rotSum += std::atan2(dlat, dlon * cosMean) - std::atan2(-dy, dx);
      // Squared degrees per squared pixel: 1 degree over 100 pixels gives 0.0001, whose root,
      // taken below, is 0.01.
      scaleSum += ((dlon * cosMean) * (dlon * cosMean) + dlat * dlat) / (dx * dx + dy * dy);
      ++n;
    }
  }
  cosMeanLat = cosMean;
  if (n == 0)
    return false;
  m_scaleSq = scaleSum / n;
  double rot = rotSum / n;
  if (-kNorthUpTolerance < rot && rot < kNorthUpTolerance)
    rot = 0;
  m_rotation = rot;
  const double s = std::sqrt(m_scaleSq);
  // With no rotation, s = 0.01 and cosMeanLat = 0.5, lonPerPx is 0.02 and latPerPy is -0.01; the
  // opposite direction gets pxPerLon 50 and pyPerLat -100.
  lonPerPx = std::cos(rot) * s / cosMeanLat;
  latPerPx = std::sin(rot) * s;
  lonPerPy = std::cos(rot - kPi / 2) * s / cosMeanLat;
  latPerPy = std::sin(rot - kPi / 2) * s;
  pxPerLon = std::cos(-rot) * cosMeanLat / s;
  pyPerLon = -cosMeanLat * std::sin(-rot) / s;
  pxPerLat = std::cos(kPi / 2 - rot) / s;
  pyPerLat = -std::sin(kPi / 2 - rot) / s;
  return std::isfinite(lonPerPx) && std::isfinite(latPerPy);
}

// Three points fix an affine mapping exactly, so each triple is solved on its own and the results
// are averaged. The work grows with the cube of the count: 10 points make 120 triples.
bool MapCalib_C::FitTriples()
{
  double sum[8] = {};
  int n = 0;
  double lastRotation = 0;
  const size_t count = m_points.size();
  for (size_t i = 0; i < count; ++i) {
    for (size_t j = i + 1; j < count; ++j) {
      for (size_t k = j + 1; k < count; ++k) {
        const MapCalibPoint_S& a = m_points[i];
        const MapCalibPoint_S& b = m_points[j];
        const MapCalibPoint_S& c = m_points[k];
        const double dxb = double(b.x) - a.x, dxc = double(c.x) - a.x;
        const double dyb = double(b.y) - a.y, dyc = double(c.y) - a.y;
        const double dlonb = b.lon - a.lon, dlonc = c.lon - a.lon;
        const double dlatb = b.lat - a.lat, dlatc = c.lat - a.lat;
        // t and v are the determinants of the pixel and the geographic offsets from a. Both are
        // divisors below and vanish when the three points lie in one line, so such a triple is
        // skipped.
        const double t = dyc * dxb - dyb * dxc;
        const double v = dlatc * dlonb - dlatb * dlonc;
        if (Degenerate(t, dyc * dxb, dyb * dxc) || Degenerate(v, dlatc * dlonb, dlatb * dlonc))
          continue;
        const double e[8] = {
            (dyc * dlonb - dyb * dlonc) / t,   // lonPerPx
            (dyc * dlatb - dyb * dlatc) / t,   // latPerPx
            (dxc * dlonb - dxb * dlonc) / -t,  // lonPerPy
            (dxc * dlatb - dxb * dlatc) / -t,  // latPerPy
            (dxb * dlatc - dxc * dlatb) / v,   // pxPerLon
            (dyb * dlatc - dyc * dlatb) / v,   // pyPerLon
            (dxb * dlonc - dxc * dlonb) / -v,  // pxPerLat
            (dyb * dlonc - dyc * dlonb) / -v,  // pyPerLat
        };
        bool finite = true;
        for (double x : e)
          finite = finite && std::isfinite(x);
        if (!finite)
          continue;
        for (int m = 0; m < 8; ++m)
          sum[m] += e[m];
        // e[6] and e[7] give the direction of north in the image. North-up has 0 and a negative
        // value, so atan2 yields -pi/2 and the rotation comes out as 0. The last usable triple
        // sets it; it is not averaged.
        lastRotation = std::atan2(e[7], e[6]) + kPi / 2;
        ++n;
      }
    }
  }
  // With all points in one line no triple is usable, and the earlier coefficients stay.
  if (n == 0)
    return false;
  lonPerPx = sum[0] / n;
  latPerPx = sum[1] / n;
  lonPerPy = sum[2] / n;
  latPerPy = sum[3] / n;
  pxPerLon = sum[4] / n;
  pyPerLon = sum[5] / n;
  pxPerLat = sum[6] / n;
  pyPerLat = sum[7] / n;
  m_rotation = lastRotation;
  return true;
}

bool MapCalib_C::FitAxisAligned()
{
  double sLonX = 0, sLatY = 0, sXLon = 0, sYLat = 0;
  int n = 0;
  for (size_t i = 0; i < m_points.size(); ++i) {
    for (size_t j = i + 1; j < m_points.size(); ++j) {
      const MapCalibPoint_S& a = m_points[i];
      const MapCalibPoint_S& b = m_points[j];
      const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
      const double dlon = b.lon - a.lon, dlat = b.lat - a.lat;
      if (dx == 0 || dy == 0 || dlon == 0 || dlat == 0)
        continue;
      // Ratios are averaged each way: lonPerPx of 0.01 and 0.02 gives 0.015, while pxPerLon of 100
      // and 50 gives 75, not 1 / 0.015.
      sLonX += dlon / dx;
      sLatY += dlat / dy;
      sXLon += dx / dlon;
      sYLat += dy / dlat;
      ++n;
    }
  }
  if (n == 0)
    return false;
  lonPerPx = sLonX / n;
  latPerPy = sLatY / n;
  pxPerLon = sXLon / n;
  pyPerLat = sYLat / n;
  latPerPx = lonPerPy = pyPerLon = pxPerLat = 0;
  m_rotation = 0;
  // Without this the next conversion would call Recalc and replace this fit.
  m_dirty = false;
  m_lastFit = true;
  return true;
}

void MapCalib_C::PixelRefs(int x, int y, int& ref, int& second) const
{
  // Exact integers: pixels from a file may lie anywhere in 32 bits.
  using Wide = __int128;
  NearestRefs(
      m_points,
      [&](const MapCalibPoint_S& p) {
        // Differences come close to 2^32, so the sum of squares nears 2^65 and NearestRefs still
        // triples it: too much for 64 bits.
        const Wide dx = Wide(x) - p.x, dy = Wide(y) - p.y;
        return dx * dx + dy * dy;
      },
      ref, second);
}

void MapCalib_C::PixelToGeo(int x, int y, double& lon, double& lat)
{
  // A failed fit is not reported here, and the coefficients are used as they stand; Recalc tells
  // whether the fit succeeded.
  if (m_dirty)
    Recalc();
  lon = lat = 0;
  if (m_points.empty())
    return;
  int ref, second;
  PixelRefs(x, y, ref, second);
  // From a reference at x = 100 and lon = 10, with lonPerPx 0.02, pixel x = 150 in the same row
  // gives lon 11.
  auto estimate = [&](const MapCalibPoint_S& r, double& olon, double& olat) {
    const double dx = double(x) - r.x, dy = double(y) - r.y;
    olon = r.lon + dx * lonPerPx + dy * lonPerPy;
    olat = r.lat + dx * latPerPx + dy * latPerPy;
  };
  estimate(m_points[size_t(ref)], lon, lat);
  if (second >= 0) {
    double lon2, lat2;
    estimate(m_points[size_t(second)], lon2, lat2);
    lon = (lon + lon2) / 2;
    lat = (lat + lat2) / 2;
  }
}

void MapCalib_C::GeoToPixel(double lon, double lat, int& x, int& y)
{
  if (m_dirty)
    Recalc();
  x = y = 0;
  if (m_points.empty())
    return;
  int ref, second;
  // Distances are in plain degrees, without the cosine of the latitude, so the reference may
  // differ from the one PixelRefs picks.
  NearestRefs(
      m_points,
      [&](const MapCalibPoint_S& p) { return (lon - p.lon) * (lon - p.lon) + (lat - p.lat) * (lat - p.lat); }, ref,
      second);
  auto estimate = [&](const MapCalibPoint_S& r, int& ox, int& oy) {
    const double dlon = lon - r.lon, dlat = lat - r.lat;
    // The conversion to int below drops the fraction toward zero: 99.9 becomes 99.
    const double fx = r.x + dlon * pxPerLon + dlat * pxPerLat;
    const double fy = r.y + dlon * pyPerLon + dlat * pyPerLat;
    // Out-of-range values would be undefined as int.
    ox = std::isfinite(fx) && std::fabs(fx) < 2e9 ? int(fx) : 0;
    oy = std::isfinite(fy) && std::fabs(fy) < 2e9 ? int(fy) : 0;
  };
  estimate(m_points[size_t(ref)], x, y);
  if (second >= 0) {
    int x2, y2;
    estimate(m_points[size_t(second)], x2, y2);
    // Two values near 2e9 add up beyond int, hence the wider sum.
    x = int((static_cast<long long>(x) + x2) / 2);
    y = int((static_cast<long long>(y) + y2) / 2);
  }
}

double MapGreatCircleKm(double lon1, double lat1, double lon2, double lat2)
{
  const double c = std::sin(Rad(lat1)) * std::sin(Rad(lat2)) +
                   std::cos(Rad(lat1)) * std::cos(Rad(lat2)) * std::cos(Rad(lon1 - lon2));
  // Rounding can push the cosine of a zero distance past 1.
  const double angle = std::acos(c > 1 ? 1 : (c < -1 ? -1 : c));
  // Degrees times 60 are nautical miles, at 1.1515 statute miles each, then turned into
  // kilometres: one degree comes to about 111.19 km.
  return angle * 180.0 / kPi * 60.0 * 1.1515 * 1.609344;
}
