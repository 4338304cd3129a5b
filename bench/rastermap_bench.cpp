// The raster layer on a large calibrated map: a generated 20000 x 20000 JPEG
// with its .gmi, drawn into a 1280 x 800 window.
//   - first paint: reading the folder and decoding what the first draw
//     needs (a reduced copy, or near 1:1 the tiles around the view), with
//     the peak memory;
//   - frames panning by 80 pixels at a level where the map is reduced, one
//     near 1:1 and one where it is magnified;
//   - beside them, GDAL's Python reader reading the same windows at the same
//     output size with average resampling from the same picture as a tiled
//     GeoTIFF with overviews (gdal_translate, gdaladdo; python3-gdal).
// The goal: a frame takes at most as long as GDAL's read of that window.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "MapCoordSys.h"
#include "benchDir.h"
#include "platImage.h"
#include "rmapBenchMap.h"
#include "rmapLayer.h"
#include "toolRunner.h"

namespace {

using namespace rmapbench;
constexpr int kFrames = 12;
constexpr int kStep = 80;

struct Window : MapDrawWindow_I {
  QSize ClientSize() const override { return QSize(kWinW, kWinH); }
};

struct Fixture {
  std::string folder, tiff;
  bool gdal = false;
};

long PeakKb()
{
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0)
      return std::stol(line.substr(6));
  return 0;
}

const Fixture& F()
{
  static Fixture f = [] {
    Fixture x;
    x.folder = BenchDir() + "/RasterMap";
    std::system(("mkdir -p '" + x.folder + "'").c_str());
    if (!WriteMap(x.folder))
      std::abort();
    const std::string translate = testenv::FindProgram("gdal_translate");
    const std::string addo = testenv::FindProgram("gdaladdo");
    if (!translate.empty() && !addo.empty()) {
      x.tiff = BenchDir() + "/big.tif";
      const std::string out = BenchDir() + "/gdal.out", err = BenchDir() + "/gdal.err";
      x.gdal = testenv::RunTool({translate, "-q", "-of", "GTiff", "-co", "TILED=YES", "-co", "COMPRESS=JPEG",
                                 x.folder + "/big.jpg", x.tiff},
                                out, err, 3600) == 0 &&
               testenv::RunTool({addo, "-q", "-r", "average", x.tiff, "2", "4", "8", "16", "32", "64"}, out, err,
                                3600) == 0;
    }
    return x;
  }();
  return f;
}

// The frames' centres: panning east by 80 pixels a frame from the middle.
std::vector<std::pair<double, double>> Centres(int zoom)
{
  MapCoordSys_C cs;
  std::vector<std::pair<double, double>> out;
  for (int i = 0; i < kFrames; ++i)
    out.push_back({kCentreLon + i * kStep * cs.degX[zoom], kCentreLat});
  return out;
}

// The peak resident size starts again from the current one (Linux).
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void BM_FirstPaint(benchmark::State& state)
{
  const Fixture& f = F();
  Window win;
  // The picture made for the fixture is gone; count from here.
  ResetPeak();
  for (auto _ : state) {
    CRMapView layer(f.folder);
    QImage out(kWinW, kWinH, QImage::Format_RGB32);
    QPainter p(&out);
    layer.SetView(&win, kyGeoPoint_S(kCentreLon, kCentreLat, kyGeoUnset), int(state.range(0)));
    layer.Draw(p, QRect(0, 0, kWinW, kWinH));
    benchmark::DoNotOptimize(out.bits());
  }
  state.counters["peak_MB"] = double(PeakKb()) / 1024;
}

void BM_PanFrames(benchmark::State& state)
{
  const Fixture& f = F();
  const int zoom = int(state.range(0));
  Window win;
  static std::unique_ptr<CRMapView> layer;
  if (!layer)
    layer = std::make_unique<CRMapView>(f.folder);
  QImage out(kWinW, kWinH, QImage::Format_RGB32);
  const auto centres = Centres(zoom);
  {
    // The first draw at this level decodes and reduces; frames come after.
    QPainter p(&out);
    layer->SetView(&win, kyGeoPoint_S(centres[0].first, centres[0].second, kyGeoUnset), zoom);
    layer->Draw(p, QRect(0, 0, kWinW, kWinH));
  }
  size_t i = 0;
  for (auto _ : state) {
    const auto& c = centres[i++ % centres.size()];
    QPainter p(&out);
    out.fill(Qt::white);
    layer->SetView(&win, kyGeoPoint_S(c.first, c.second, kyGeoUnset), zoom);
    layer->Draw(p, QRect(0, 0, kWinW, kWinH));
    benchmark::DoNotOptimize(out.bits());
  }
  const ImgWindow w = WindowOf(centres[0].first, centres[0].second, zoom);
  state.counters["map_px_per_window_px"] = w.w / kWinW;
  state.counters["peak_MB"] = double(PeakKb()) / 1024;
}

// GDAL reading the same windows to 1280 x 800 with average resampling; the
// mean time of one read, measured inside Python.
void BM_GdalFrames(benchmark::State& state)
{
  const Fixture& f = F();
  if (!f.gdal) {
    state.SkipWithError("gdal_translate/gdaladdo not installed");
    return;
  }
  const int zoom = int(state.range(0));
  std::ostringstream py;
  py << "import time\nfrom osgeo import gdal\nds = gdal.Open('" << f.tiff << "')\nwins = [";
  for (const auto& c : Centres(zoom)) {
    ImgWindow w = WindowOf(c.first, c.second, zoom);
    // Windows reaching past the picture are cut, with the output cut alike.
    const double x0 = std::max(0.0, w.x), y0 = std::max(0.0, w.y);
    const double x1 = std::min(double(kSide), w.x + w.w), y1 = std::min(double(kSide), w.y + w.h);
    const int bw = std::max(1, int(kWinW * (x1 - x0) / w.w)), bh = std::max(1, int(kWinH * (y1 - y0) / w.h));
    py << "(" << x0 << "," << y0 << "," << (x1 - x0) << "," << (y1 - y0) << "," << bw << "," << bh << "),";
  }
  py << "]\nds.ReadRaster(*[int(v) for v in wins[0][:4]], buf_xsize=wins[0][4], buf_ysize=wins[0][5], "
        "resample_alg=gdal.GRIORA_Average)\n"
        "t = time.perf_counter()\n"
        "for (x, y, w, h, bw, bh) in wins:\n"
        "    ds.ReadRaster(x, y, w, h, buf_xsize=bw, buf_ysize=bh, buf_type=gdal.GDT_Byte, "
        "resample_alg=gdal.GRIORA_Average)\n"
        "print((time.perf_counter() - t) / len(wins))\n";
  const std::string script = BenchDir() + "/read.py";
  std::ofstream(script) << py.str();
  double seconds = 0;
  for (auto _ : state) {
    const std::string out = BenchDir() + "/read.out";
    // The system's Python has the Debian package's bindings; a Python of
    // one's own on PATH may not.
    const std::string python =
        std::ifstream("/usr/bin/python3").good() ? std::string("/usr/bin/python3") : testenv::FindProgram("python3");
    if (testenv::RunTool({python, script}, out, BenchDir() + "/read.err", 600) != 0) {
      state.SkipWithError("the GDAL reader failed");
      return;
    }
    std::ifstream in(out);
    in >> seconds;
    state.SetIterationTime(seconds);
  }
  state.counters["gdal_frame_ms"] = seconds * 1000;
}

// Levels: 12 shows the whole map at about 1/34, 14 at about 1/8.6, 17 near
// 1:1 (0.93 picture pixels a window pixel), 19 magnified about 3.7 times.
// First paint at 1/8.6 (decoded whole at 1/8) and near 1:1 (by tiles).
BENCHMARK(BM_FirstPaint)->Arg(14)->Arg(17)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanFrames)->Arg(12)->Arg(14)->Arg(17)->Arg(19)->Iterations(kFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GdalFrames)->Arg(12)->Arg(14)->Arg(17)->Arg(19)->Iterations(1)->UseManualTime()->Unit(
    benchmark::kMillisecond);

}  // namespace
