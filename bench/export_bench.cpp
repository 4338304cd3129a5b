// Exporting a one-million-point track to each exchange format, beside
// gpsbabel converting the same GPX file to the same format in the same run
// (skipped when gpsbabel is not installed).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kyFileTime.h"
#include "kyPtrList.h"
#include "kyUnicode.h"
#include "kyWStr.h"
#include "qelExportDrivers.h"
#include "qelProj.h"
#include "qelRecords.h"
#include "toolRunner.h"
#include "benchDir.h"
#include "benchSize.h"

namespace {

// Set before main runs and then fixed, so the track and the item counts of both benchmarks agree.
const int kPoints = BenchSize(1000000, 1000);

std::string Out(const std::string& name) { return BenchDir() + "/" + name; }
std::u16string WOut(const std::string& name) { return kyUtf8ToWcs(Out(name).c_str()); }

// One project with one logged track of kPoints fixes, built on first use.
struct Track {
  // The project is given this string's address. Members are destroyed in reverse order, so log has
  // to stay declared above proj to outlive it.
  kyWStr_C log;
  std::unique_ptr<qelProj_C> proj;
  qelLine_C* line = nullptr;
  kyPtrList_C lines;
  // Set only at the end of the constructor; each early return leaves it false, and the benchmarks
  // then skip.
  bool ok = false;

  Track()
  {
    proj = std::make_unique<qelProj_C>(&log);
    const std::u16string path = WOut("track.poi");
    if (!proj->Open(path.c_str()))
      return;
    qelType_C* type = proj->CreateType(u"Route", u"r.png", nullptr, nullptr, qelUT_Line, false);
    line = proj->CreateLine(u"Long track", type, nullptr, nullptr);
    kyFileTime_S t;
    qelWayPoint_C* after = nullptr;
    for (int i = 0; i < kPoints; ++i) {
      // The steps make a straight line: the last of a million points lies near 9.0 east, 47.5
      // north.
      const double lon = 8.0 + i * 1e-6, lat = 47.0 + i * 5e-7;
      // The seconds rise by one a point while the second argument cycles below 1000: 37 for i = 1,
      // 999 for i = 27, 36 for i = 28.
      t.Set(1236236709LL + i, static_cast<uint32_t>((i * 37) % 1000));
      // Each call gets the point returned by the one before as after, which chains the track in
      // order. The integer point is unique for each i: 5000 gives (904, 1).
      after = qelLine_C::AddLoggedPoint(proj.get(), line, kyIntPoint_S(i % 4096, i / 4096),
                                        kyGeoPoint_S(lon, lat, 400.0 + (i % 100)), nullptr, t.high, t.low,
                                        30.0 + (i % 50), after, 0, 0, 0, 0, 0, 0.01, -0.02, 0.98);
      if (!after)
        return;
      if (i == 0)
        line->SetTime(t.high, t.low);
    }
    line->BuildZoomLevels();
    lines.AddTail(line);
    ok = true;
  }
};

Track& TheTrack()
{
  // Built on the first call and shared by both benchmarks, so they work on the same points.
  static Track track;
  return track;
}

// The GPX file gpsbabel converts: our own export of the same track.
const std::string& GpxInput()
{
  // The export runs once, on the first call; later calls only return the path.
  static std::string path = [] {
    Track& t = TheTrack();
    const std::u16string w = WOut("input.gpx");
    qelProj_ExportGpx(t.proj.get(), w.c_str(), &t.lines, 0);
    return Out("input.gpx");
  }();
  return path;
}

// An argument vector, no shell; stopped after ten minutes.
int Run(const std::vector<std::string>& argv)
{
  return testenv::RunTool(argv, "/dev/null", "/dev/null", 600);
}

// The values are the benchmark argument and also the index into kOut and kExt, so all three orders
// have to change together.
enum Format { kGpx, kNmea, kKml, kCsv, kPlt };

bool ExportOnce(Format f)
{
  Track& t = TheTrack();
  qelProj_C* p = t.proj.get();
  switch (f) {
    case kGpx: return qelProj_ExportGpx(p, WOut("out.gpx").c_str(), &t.lines, 0);
    case kNmea: return qelProj_ExportNmea(p, WOut("out.nmea").c_str(), &t.lines);
    case kKml: return qelProj_ExportTrackKml(p, WOut("out.kml").c_str(), &t.lines, false, false, false);
    case kCsv: return qelProj_ExportCsv(p, WOut("out.csv").c_str(), &t.lines, 60);
    case kPlt: return qelProj_ExportPlt(p, WOut("out.plt").c_str(), &t.lines);
  }
  // Reached only with a value outside the enumerators.
  return false;
}

void BM_Export(benchmark::State& state)
{
  // This first use builds the track ahead of the timed loop, so building is not counted.
  if (!TheTrack().ok) {
    state.SkipWithError("the track could not be built");
    return;
  }
  for (auto _ : state)
    if (!ExportOnce(static_cast<Format>(state.range(0))))
      state.SkipWithError("export failed");
  state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_Gpsbabel(benchmark::State& state)
{
  const std::string babel = testenv::FindProgram("gpsbabel");
  // The name is tested first, so without gpsbabel no track is built here.
  if (babel.empty() || !TheTrack().ok) {
    state.SkipWithError("gpsbabel is not installed");
    return;
  }
  static const char* const kOut[] = {"gpx", "nmea", "kml", "unicsv", "ozi"};
  static const char* const kExt[] = {"gpx", "nmea", "kml", "csv", "plt"};
  const int f = static_cast<int>(state.range(0));
  // Fetched before the loop, to keep our own export out of gpsbabel's time.
  const std::string input = GpxInput();
  for (auto _ : state)
    if (Run({babel, "-t", "-i", "gpx", "-f", input, "-o", kOut[f], "-F", Out(std::string("babel.") + kExt[f])}) != 0)
      state.SkipWithError("gpsbabel failed");
  state.SetItemsProcessed(state.iterations() * kPoints);
}

void Formats(benchmark::internal::Benchmark* b)
{
  b->ArgName("format");
  for (int f = kGpx; f <= kPlt; ++f)
    b->Arg(f);
  // One pass each, timed by the wall clock: gpsbabel works in a child process, whose work this
  // process's CPU time would not show.
  b->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

// format: 0 GPX, 1 NMEA, 2 KML, 3 CSV (with its POI file), 4 PLT.
BENCHMARK(BM_Export)->Apply(Formats);
BENCHMARK(BM_Gpsbabel)->Apply(Formats);
