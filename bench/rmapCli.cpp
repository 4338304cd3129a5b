// Command-line driver for bench/compare.sh: the raster layer's first paint of
// a view of the large benchmark map (rmapBenchMap.h) as a whole process, so
// it can be timed and its peak memory read beside gdal_translate cutting the
// same window out of the same picture. Not a program feature.
//
//   rmapcli make DIR                 writes big.jpg and big.gmi into DIR
//   rmapcli window ZOOM              prints the view's window in picture
//                                    pixels as gdal_translate's -srcwin takes
//                                    it: x y width height
//   rmapcli paint DIR ZOOM OUT.ppm   loads the folder, paints the view at ZOOM
//                                    into a 1280 x 800 picture, writes it (PPM)
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "rmapBenchMap.h"
#include "rmapLayer.h"

namespace {

using namespace rmapbench;

struct Window : MapDrawWindow_I {
  QSize ClientSize() const override { return QSize(kWinW, kWinH); }
};

int Usage()
{
  std::fprintf(stderr, "usage: rmapcli make DIR | window ZOOM | paint DIR ZOOM OUT.ppm\n");
  return 2;
}

// Binary PPM, as gdal_translate's PNM driver writes it.
bool WritePpm(const QImage& img, const std::string& path)
{
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f)
    return false;
  std::fprintf(f, "P6\n%d %d\n255\n", img.width(), img.height());
  std::string row(size_t(img.width()) * 3, '\0');
  for (int y = 0; y < img.height(); ++y) {
    const QRgb* px = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      row[size_t(x) * 3] = char(qRed(px[x]));
      row[size_t(x) * 3 + 1] = char(qGreen(px[x]));
      row[size_t(x) * 3 + 2] = char(qBlue(px[x]));
    }
    std::fwrite(row.data(), 1, row.size(), f);
  }
  return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
  const std::string cmd = argc > 1 ? argv[1] : "";
  if (cmd == "make" && argc == 3)
    return WriteMap(argv[2]) ? 0 : 1;
  if (cmd == "window" && argc == 3) {
    const ImgWindow w = WindowOf(kCentreLon, kCentreLat, std::atoi(argv[2]));
    std::printf("%ld %ld %ld %ld\n", std::lround(w.x), std::lround(w.y), std::lround(w.w), std::lround(w.h));
    return 0;
  }
  if (cmd == "paint" && argc == 5) {
    Window win;
    CRMapView layer(argv[2]);
    if (layer.GetImageCount() != 1)
      return 1;
    QImage out(kWinW, kWinH, QImage::Format_RGB32);
    out.fill(Qt::white);
    {
      QPainter p(&out);
      layer.SetView(&win, kyGeoPoint_S(kCentreLon, kCentreLat, kyGeoUnset), std::atoi(argv[3]));
      layer.Draw(p, QRect(0, 0, kWinW, kWinH));
    }
    return WritePpm(out, argv[4]) ? 0 : 1;
  }
  return Usage();
}
