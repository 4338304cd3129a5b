// The large calibrated map that the raster map benchmarks draw: a generated
// 20000 x 20000 JPEG with its .gmi, shown in a 1280 x 800 window
// (rastermap_bench and rmapcli, for bench/compare.sh).
#pragma once

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>

#include "MapCoordSys.h"
#include "benchSize.h"
#include "platImage.h"

namespace rmapbench {

// A smoke run (benchSize.h) draws the same ground from a smaller picture.
const int kSide = BenchSize(20000, 2000);
constexpr int kWinW = 1280, kWinH = 800;
// The map: 8.0 .. 8.2 east, square pixels on the ground at 47 north.
constexpr double kLonLeft = 8.0, kLonRight = 8.2, kLatTop = 47.1;
const double kLatBottom = kLatTop - 0.2 * std::cos(47.0 * 3.141592653589793 / 180);
// The first view's centre: the middle of the map.
constexpr double kCentreLon = 8.1;
const double kCentreLat = (kLatTop + kLatBottom) / 2;

// big.jpg and big.gmi in the folder (which must exist). The picture: soft
// colour gradients with a grid every 500 pixels, so the JPEG is neither
// trivial nor noise.
inline bool WriteMap(const std::string& folder)
{
  {
    plat::Image img;
    if (!img.Create(kSide, kSide, 3))
      return false;
    for (int y = 0; y < kSide; ++y) {
      uint8_t* row = img.Row(y);
      for (int xx = 0; xx < kSide; ++xx) {
        const bool grid = xx % 500 < 3 || y % 500 < 3;
        row[3 * xx] = grid ? 40 : uint8_t(100 + (xx / 97) % 120);
        row[3 * xx + 1] = grid ? 60 : uint8_t(120 + (y / 89) % 110);
        row[3 * xx + 2] = grid ? 40 : uint8_t(90 + ((xx + y) / 131) % 100);
      }
    }
    plat::EncodeOptions eo;
    eo.jpegQuality = 85;
    if (!plat::SaveImageFile(img, folder + "/big.jpg", plat::ImageFormat::Jpeg, eo, false))
      return false;
  }
  std::ofstream gmi(folder + "/big.gmi");
  char line[160];
  gmi << "Calibration data file\nbig.jpg\n" << kSide << "\n" << kSide << "\n";
  std::snprintf(line, sizeof line, "0;0;%.9f;%.9f\n%d;0;%.9f;%.9f\n0;%d;%.9f;%.9f\n", kLonLeft, kLatTop, kSide,
                kLonRight, kLatTop, kSide, kLonLeft, kLatBottom);
  gmi << line;
  gmi.close();
  return bool(gmi);
}

// The view's window in picture pixels for a centre and level.
struct ImgWindow {
  double x, y, w, h;
};
inline ImgWindow WindowOf(double lon, double lat, int zoom)
{
  MapCoordSys_C cs;
  cs.SetView(lon, lat, zoom, kWinW, kWinH);
  const double pxLon = (kLonRight - kLonLeft) / kSide, pxLat = (kLatTop - kLatBottom) / kSide;
  return {(cs.leftLon - kLonLeft) / pxLon, (kLatTop - cs.topLat) / pxLat, kWinW * cs.degX[zoom] / pxLon,
          kWinH * cs.degY[zoom] / pxLat};
}

}  // namespace rmapbench
