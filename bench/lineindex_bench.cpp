// The line index of a long track: building the segment nodes and the levels
// of detail of a one-million-point track (what every project open does for
// every track), opening such a project whole, and the queries a map view makes
// of the built index.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "kyPtrList.h"
#include "kyUnicode.h"
#include "kyWStr.h"
#include "qelLineSeg.h"
#include "qelProj.h"
#include "qelRecords.h"
#include "qelStore.h"
#include "benchDir.h"
#include "benchSize.h"

namespace {

const int kPoints = BenchSize(1000000, 2000);

// One project with one logged-like track: a seeded random walk of about ten
// metres a step with a slowly turning heading, as a logger records it. Built
// once through the store (rows written, chain linked in memory) and saved.
struct Track {
  kyWStr_C log;
  std::unique_ptr<qelProj_C> proj;
  qelLine_C* line = nullptr;
  std::u16string path;

  Track() {
    path = kyUtf8ToWcs((BenchDir() + "/track.poi").c_str());
    proj = std::make_unique<qelProj_C>(&log);
    if (!proj->Open(path.c_str())) std::abort();
    qelType_C* type = proj->CreateType(u"Track", u"track.png", nullptr, nullptr, qelUT_Line, false);
    line = proj->CreateLine(u"Long", type, nullptr, nullptr);
    if (!line) std::abort();
    qelStore_C* store = proj->GetStore();
    std::mt19937 rng(7);
    std::normal_distribution<double> turn(0.0, 0.15);
    double lon = 8.0, lat = 47.0, heading = 0.0;
    qelWayPoint_C* prev = nullptr;
    for (int i = 0; i < kPoints; ++i) {
      heading += turn(rng);
      lon += 0.00013 * std::cos(heading);
      lat += 0.00009 * std::sin(heading);
      kyIntPoint_S pos(static_cast<int32_t>((lon + 180.0) * 1e5), static_cast<int32_t>((90.0 - lat) * 1e5));
      qelWayPoint_C* p = store->CreateWayPoint(qelUT_WP, line, pos, kyGeoPoint_S(lon, lat, 400.0), nullptr, nullptr,
                                               nullptr, i, 0, 0, 0, 0);
      if (!p) std::abort();
      if (prev)
        prev->SetNextID(p->fID, true);
      else
        line->Set1stWPID(p->fID, false);
      prev = p;
    }
    line->SetLstWPID(prev->fID, true);
    line->ClearSegments();
    line->RebuildSegments();
    proj->SaveSummary();
  }
};

Track& TheTrack() {
  static Track track;
  return track;
}

void BM_RebuildSegments(benchmark::State& state) {
  qelLine_C* line = TheTrack().line;
  for (auto _ : state) {
    line->ClearSegments();
    line->RebuildSegments();
    benchmark::DoNotOptimize(line->GetFirstSegment());
  }
  state.counters["points/s"] = benchmark::Counter(double(kPoints) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RebuildSegments)->Unit(benchmark::kMillisecond);

void BM_BuildZoomLevels(benchmark::State& state) {
  qelLine_C* line = TheTrack().line;
  for (auto _ : state) line->BuildZoomLevels();
  state.counters["points/s"] = benchmark::Counter(double(kPoints) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BuildZoomLevels)->Unit(benchmark::kMillisecond);

// Both, as the project open does for each track.
void BM_SegmentsAndLevels(benchmark::State& state) {
  qelLine_C* line = TheTrack().line;
  for (auto _ : state) {
    line->ClearSegments();
    line->RebuildSegments();
    line->BuildZoomLevels();
  }
  state.counters["points/s"] = benchmark::Counter(double(kPoints) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SegmentsAndLevels)->Unit(benchmark::kMillisecond);

// The whole open of the saved project: load every table, then the index.
void BM_OpenProject(benchmark::State& state) {
  TheTrack();
  std::u16string path = TheTrack().path;
  for (auto _ : state) {
    kyWStr_C log;
    qelProj_C proj(&log);
    if (!proj.Open(path.c_str())) {
      state.SkipWithError("open failed");
      break;
    }
    benchmark::DoNotOptimize(proj.GetRootSeg());
    state.PauseTiming();
    proj.Close();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenProject)->Unit(benchmark::kMillisecond)->Iterations(2);

// A map view: the nodes in a window of the track, then their points at a
// middle zoom level.
void BM_QueryViewWindow(benchmark::State& state) {
  qelLine_C* line = TheTrack().line;
  line->ClearSegments();
  line->RebuildSegments();
  line->BuildZoomLevels();
  line->RecomputeBoxes();
  kyGeoQuad_C all;
  line->GetBox(&all);
  double cx = (all.min.lon + all.max.lon) / 2, cy = (all.min.lat + all.max.lat) / 2;
  kyGeoQuad_C view;
  view.SetBox(cx - 0.05, cy - 0.03, cx + 0.05, cy + 0.03);
  int points = 0;
  for (auto _ : state) {
    kyPtrList_C nodes, pts;
    line->QuerySegments(&nodes, view);
    for (kyPtrNode_S* pos = nodes.GetHeadPosition(); pos;)
      static_cast<qelLineSeg_C*>(nodes.GetNext(pos))->QueryPoints(&pts, 12);
    points = pts.GetCount();
  }
  state.counters["points shown"] = points;
}
BENCHMARK(BM_QueryViewWindow)->Unit(benchmark::kMicrosecond);

}  // namespace
