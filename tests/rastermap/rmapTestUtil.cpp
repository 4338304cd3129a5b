/*
 * Builds the input for raster map tests: a one-colour PNG on disk, and calibration text in two
 * formats, returned as strings for the caller to write out. Both text builders take the same list
 * of points, each tying a picture pixel to a longitude and latitude. The PlainView methods convert
 * between pixels and coordinates by handing the work to its cs member.
 */
#include "rmapTestUtil.h"

#include <cmath>
#include <cstdio>

#include "platImage.h"

namespace rmaptest {

bool WritePng(const std::string& path, int width, int height, uint8_t r, uint8_t g, uint8_t b)
{
  plat::Image img;
  if (!img.Create(width, height, 3))
    return false;
  img.Fill(r, g, b);
  return plat::SaveImageFile(img, path, plat::ImageFormat::Png).ok();
}

std::string GmiText(const std::string& image, int width, int height, const std::vector<MapCalibPoint_S>& points,
                    const std::string& extra)
{
  std::string s = "Calibration data file v1.0\n" + image + "\n" + std::to_string(width) + "\n" +
                  std::to_string(height) + "\n";
  char buf[128];
  for (const MapCalibPoint_S& p : points) {
    // Longitude comes before latitude here, while OziPointLine puts latitude first.
    std::snprintf(buf, sizeof buf, "%d;%d;%.9f;%.9f\n", p.x, p.y, p.lon, p.lat);
    s += buf;
  }
  return s + extra;
}

namespace {
// Drops the sign, so the caller must give the hemisphere separately: -12.5 becomes 12 degrees and
// 30 minutes.
void DegMin(double v, int& deg, double& min)
{
  const double a = std::fabs(v);
  deg = int(a);
  min = (a - deg) * 60.0;
  // Printing with four decimals must not round up to 60 minutes.
  if (min > 59.99995) {
    // For example, 12.9999995 leaves 59.99997 minutes, which would print as 60.0000, so it becomes
    // 13 degrees 0 minutes.
    ++deg;
    min = 0;
  }
}
}  // namespace

std::string OziPointLine(int index, const MapCalibPoint_S& p)
{
  int latDeg, lonDeg;
  double latMin, lonMin;
  DegMin(p.lat, latDeg, latMin);
  DegMin(p.lon, lonDeg, lonMin);
  char buf[256];
  // The letters carry the sign; zero counts as N and E.
  std::snprintf(buf, sizeof buf,
                "Point%02d,xy,%5d,%5d,in, deg,%4d,%8.4f,%c,%4d,%8.4f,%c, grid,   ,           ,           ,N\n", index,
                p.x, p.y, latDeg, latMin, p.lat < 0 ? 'S' : 'N', lonDeg, lonMin, p.lon < 0 ? 'W' : 'E');
  return buf;
}

std::string OziText(const std::string& image, const std::vector<MapCalibPoint_S>& points)
{
  std::string s =
      "OziExplorer Map Data File Version 2.2\n"
      "Test map\n" +
      image +
      "\n"
      "1 ,Map Code,\n"
      "WGS 84,WGS 84,   0.0000,   0.0000,WGS 84\n"
      "Reserved 1\n"
      "Reserved 2\n"
      "Magnetic Variation,,,E\n"
      "Map Projection,Latitude/Longitude,PolyCal,No,AutoCalOnly,No,BSBUseWPX,No\n";
  int i = 1;
  for (const MapCalibPoint_S& p : points)
    s += OziPointLine(i++, p);
  char buf[160];
  for (; i <= 30; ++i) {
    std::snprintf(buf, sizeof buf, "Point%02d,xy,     ,     ,in, deg,    ,        ,N,    ,        ,E, grid,   ,"
                  "           ,           ,N\n", i);
    s += buf;
  }
  s += "Projection Setup,,,,,,,,,,\n"
       "Map Feature = MF ; Map Comment = MC     These follow if they exist\n"
       "After Map Comment\n";
  return s;
}

QPoint PlainView::GeoToPixel(const kyGeoPoint_S& g) const
{
  int x, y;
  cs.GeoToPixel(g.lon, g.lat, x, y);
  return QPoint(x, y);
}

kyGeoPoint_S PlainView::PixelToGeo(const QPoint& p) const
{
  double lon, lat;
  cs.PixelToGeo(p.x(), p.y(), lon, lat);
  return kyGeoPoint_S(lon, lat, kyGeoUnset);
}

kyGeoQuad_C PlainView::PixelRectToGeo(const QRect& r) const
{
  // Corners run top-left, bottom-left, bottom-right, top-right. QRect's right() and bottom() are
  // the last pixels inside, so a 400-wide rectangle at 0 ends at 399.
  return kyGeoQuad_C(PixelToGeo(QPoint(r.left(), r.top())), PixelToGeo(QPoint(r.left(), r.bottom())),
                     PixelToGeo(QPoint(r.right(), r.bottom())), PixelToGeo(QPoint(r.right(), r.top())));
}

}  // namespace rmaptest
