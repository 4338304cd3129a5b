#include "MapCoordSys.h"

#include <cmath>

#include "kyGeo.h"

namespace {

// Near a pole at a fine level a far position gives values beyond any int.
// They are held within the limit, where a difference of two still fits an
// int; a position that far away lies off any window anyway.
int ClampPixel(double v)
{
  constexpr double limit = MapCoordSys_C::kPixelLimit;
  if (std::isnan(v))
    return 0;
  if (v > limit)
    return MapCoordSys_C::kPixelLimit;
  if (v < -limit)
    return -MapCoordSys_C::kPixelLimit;
  return static_cast<int>(v);
}

}  // namespace

MapCoordSys_C::MapCoordSys_C()
{
  degX[0] = 1.41312;
  degY[0] = 0;
  for (int i = 1; i < kLevels; ++i) {
    degX[i] = degX[i - 1] / 2;
    degY[i] = 0;
  }
}

void MapCoordSys_C::SetView(double lon, double lat, int z, int w, int h)
{
  if (z < 0 || z >= kLevels)
    z = kLevels - 1;
  const double c = std::cos(lat * kyPi / 180);
  for (int i = 0; i < kLevels; ++i)
    degY[i] = degX[i] * c;
  zoom = z;
  centreLon = lon;
  centreLat = lat;
  width = w;
  height = h;
  leftLon = centreLon - width * degX[zoom] / 2;
  topLat = centreLat + height * degY[zoom] / 2;
}

void MapCoordSys_C::SetCentre(double lon, double lat)
{
  SetView(lon, lat, zoom, width, height);
}

void MapCoordSys_C::GeoToPixel(double lon, double lat, int& x, int& y) const
{
  x = ClampPixel((lon - leftLon) / degX[zoom]);
  y = ClampPixel((topLat - lat) / degY[zoom]);
}

void MapCoordSys_C::PixelToGeo(int x, int y, double& lon, double& lat) const
{
  lon = x * degX[zoom] + leftLon;
  lat = topLat - y * degY[zoom];
}

int MapCoordSys_C::FitZoom(double minLon, double maxLon, double minLat, double maxLat, int w, int h) const
{
  const double cLon = (minLon + maxLon) / 2;
  const double cLat = (minLat + maxLat) / 2;
  MapCoordSys_C scratch;
  for (int z = kLevels - 1; z >= 0; --z) {
    scratch.SetView(cLon, cLat, z, w, h);
    double l, t, r, b;
    scratch.PixelToGeo(0, 0, l, t);
    scratch.PixelToGeo(w, h, r, b);
    if (minLon > l && r > maxLon && minLat > b && t > maxLat)
      return z;
  }
  return 0;
}

MapCoordSys_C& g_MapCoordSys()
{
  static MapCoordSys_C sys;
  return sys;
}
