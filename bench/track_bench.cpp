// Track editing and the track windows on a one-million-point track:
// - opening the track pane and the speed and altitude chart (first paint at
//   800 x 600), beside gnuplot plotting the same million speeds from a text
//   file to an 800 x 400 PNG;
// - removing every tenth of its points (100,000 at most: 25,000 of 250,000)
//   with one "removeObject", beside gpsbabel reading the track as GPX,
//   thinning it to 900,000 points and writing it;
// - undoing that removal (the goal: at most the removal's time, and at most
//   1 s at 1,000,000 points at any zoom: 20 shows every point, 10 is about
//   the zoom that fits the track);
// - redoing a removal beside the removal, on a track of 100,000 points;
// - rebuilding the track's level of detail, which every removal does once.
// MIRELTA_BENCH_POINTS sets the track's size (default 1,000,000): the removal
// and its undo are to grow linearly with it. All in one process, repeats
// included: bench/compare.sh times the same edits as whole processes
// (benchcli edit) beside SQLite.
// The outside programs are skipped when they are not installed.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "CGraphWnd.h"
#include "CProjectMgr.h"
#include "CSpeedAltitudeViewDlg.h"
#include "CTrackListDlg.h"
#include "MapCoordSys.h"
#include "appUi.h"
#include "benchDir.h"
#include "benchSize.h"
#include "kyFileTime.h"
#include "kyPtrList.h"
#include "kyUnicode.h"
#include "prjServices.h"
#include "qelExportDrivers.h"
#include "qelProj.h"
#include "qelRecords.h"
#include "toolRunner.h"
#include "trackCmdObj.h"
#include "undoStack.h"

namespace {

const int kPoints = [] {
  const char* n = std::getenv("MIRELTA_BENCH_POINTS");
  return n && std::atoi(n) > 200000 ? std::atoi(n) : BenchSize(1000000, 5000);
}();
const int kRemoved = BenchSize(100000, 500);

std::string Out(const std::string& name) { return BenchDir() + "/" + name; }
std::u16string WOut(const std::string& name) { return kyUtf8ToWcs(Out(name).c_str()); }

class Doc : public prjDocument_I {
public:
  bool IsModified() const override { return false; }
  void SetModifiedFlag(bool) override {}
};

QApplication& App()
{
  static int argc = 1;
  static char name[] = "track_bench";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return new QApplication(argc, argv);
  }();
  return *app;
}

// The active project, made on first use.
qelProj_C* BenchProject()
{
  static qelProj_C* proj = []() -> qelProj_C* {
    // The removal and its undo show the wait cursor; no one is there to see it.
    static ScriptedUi_C ui;
    static Doc doc;
    SetAppUi(&ui);
    CProjectMgr& mgr = CProjectMgr::g_PrjMgr();
    mgr.SetWorkspaceFolder(WOut("ws").c_str());
    mgr.SetAppFolder(WOut("app").c_str());
    mgr.SetDocument(&doc);
    kyWStr_C name(u"Bench");
    int code = 0;
    return mgr.CreateNewProject(name, code, true) ? mgr.GetActiveProj() : nullptr;
  }();
  return proj;
}

// A logged track of the active project (kPoints fixes unless told), built on
// first use.
struct Track {
  qelLine_C* line = nullptr;
  qelObjKey_S key;
  bool ok = false;

  Track() : Track(u"Long track", kPoints) {}
  Track(const kyWChar* name, int points)
  {
    qelProj_C* proj = BenchProject();
    if (!proj)
      return;
    static qelType_C* type = proj->CreateType(u"Route", u"r.png", nullptr, nullptr, qelUT_Line, false);
    line = proj->CreateLine(name, type, nullptr, nullptr);
    std::vector<qelLoggedFix_S> fixes(points);
    for (int i = 0; i < points; ++i) {
      qelLoggedFix_S& f = fixes[i];
      kyFileTime_S t;
      t.Set(1236236709LL + i, 0);
      f.pos = kyIntPoint_S(i % 4096, i / 4096);
      f.coord = kyGeoPoint_S(8.0 + i * 1e-6, 47.0 + (i % 1000) * 1e-5, 400.0 + (i % 300));
      f.timeHigh = t.high;
      f.timeLow = t.low;
      f.speed = 30.0 + (i % 50);
    }
    if (qelLine_C::AppendLoggedPoints(proj, line, fixes.data(), points, nullptr) != points)
      return;
    kyFileTime_S t0;
    t0.Set(1236236709LL, 0);
    line->SetTime(t0.high, t0.low);
    line->BuildZoomLevels();
    key = line->GetKey();
    ok = true;
  }
};

Track& TheTrack()
{
  static Track track;
  return track;
}

int Run(const std::vector<std::string>& argv)
{
  return testenv::RunTool(argv, "/dev/null", "/dev/null", 900);
}

void BM_OpenTrackPanes(benchmark::State& state)
{
  App();
  if (!TheTrack().ok) {
    state.SkipWithError("the track could not be built");
    return;
  }
  for (auto _ : state) {
    CTrackListDlg list;
    list.OnInitDialog();
    list.UpdateContents(true);
    list.SelectTrack(TheTrack().line);
    CSpeedAltitudeViewDlg pane;
    pane.OnInitDialog();
    pane.resize(800, 600 + 49 + 18);
    pane.GetChart()->SetTrack(TheTrack().line, true);
    QImage first(800, 600, QImage::Format_RGB32);
    pane.GetChart()->Render(first);
    benchmark::DoNotOptimize(first.bits());
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_GnuplotSpeeds(benchmark::State& state)
{
  const std::string gnuplot = testenv::FindProgram("gnuplot");
  if (gnuplot.empty()) {
    state.SkipWithError("gnuplot is not installed");
    return;
  }
  const std::string data = Out("speeds.txt");
  {
    std::ofstream out(data);
    for (int i = 0; i < kPoints; ++i)
      out << i << ' ' << 30 + (i % 50) << '\n';
  }
  const std::string script = "set terminal png size 800,400; set output '" + Out("speeds.png") +
                             "'; plot '" + data + "' using 1:2 with lines";
  for (auto _ : state)
    if (Run({gnuplot, "-e", script}) != 0)
      state.SkipWithError("gnuplot failed");
  state.SetItemsProcessed(state.iterations() * kPoints);
}

// Every tenth point from the second on, 100,000 at most (a tenth of the
// track below 1,000,000 points), none of them the track's first or last.
void RemoveTenth()
{
  qelObjList_C list;
  int i = 0;
  for (qelWayPoint_C* p = TheTrack().line->GetFirstPoint(); p && list.GetCount() < kRemoved; p = p->GetNext(-1))
    if (i++ % 10 == 1)
      list.AddTail(p);
  g_TrackCmdObj()->RemoveObject(&list);
}

void BM_RemoveObject(benchmark::State& state)
{
  if (!TheTrack().ok) {
    state.SkipWithError("the track could not be built");
    return;
  }
  g_MapCoordSys().SetView(8.5, 47.0, 20, 800, 600);  // only the points themselves go
  for (auto _ : state) {
    RemoveTenth();
    state.PauseTiming();
    Undo();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRemoved);
}

double CpuMs()
{
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The undo of RemoveTenth beside the removal itself: "ratio" is the undo's
// wall time over the removal's, "removal_ms" and "removal_cpu_ms" the
// removal's own.
void BM_UndoRemoval(benchmark::State& state)
{
  if (!TheTrack().ok) {
    state.SkipWithError("the track could not be built");
    return;
  }
  g_MapCoordSys().SetView(8.5, 47.0, static_cast<int>(state.range(0)), 800, 600);
  // At a coarse zoom a removed point takes the points hidden around it along,
  // so the undo brings back more than the hundred thousand chosen.
  int64_t restored = 0;
  double removalMs = 0, removalCpuMs = 0, undoMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const int32_t before = TheTrack().line->GetPointCount();
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = CpuMs();
    RemoveTenth();
    removalCpuMs += CpuMs() - c0;
    removalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    restored += before - TheTrack().line->GetPointCount();
    state.ResumeTiming();
    const auto t1 = std::chrono::steady_clock::now();
    Undo();
    undoMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t1).count();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["restored"] = static_cast<double>(restored) / n;
  state.counters["removal_ms"] = removalMs / n;
  state.counters["removal_cpu_ms"] = removalCpuMs / n;
  state.counters["ratio"] = removalMs > 0 ? undoMs / removalMs : 0;
  state.SetItemsProcessed(restored);
}

// Redo of a removal beside the removal itself, on a track of its own of
// 100,000 points at level 20 (only the chosen points go): 20,000 of them
// (every fifth from the second on) or all of them (the track goes with its
// last points) in one "removeObject". The goal: the redo costs about what the
// removal costs, both linear in the points; "ratio" is the redo's wall time
// over the removal's, "removal_ms" and "removal_cpu_ms" the removal's own.
// MIRELTA_BENCH_REDO_POINTS sets that track's size; the removed counts scale
// with it.
const int kRedoPoints = [] {
  const char* n = std::getenv("MIRELTA_BENCH_REDO_POINTS");
  return n && std::atoi(n) > 0 ? std::atoi(n) : BenchSize(100000, 500);
}();
const kyWChar kRedoTrack[] = u"Hundred thousand";

qelLine_C* RedoTrack()
{
  static Track track(kRedoTrack, kRedoPoints);
  if (!track.ok)
    return nullptr;
  // An undone removal of every point brings the track back as a new record.
  kyPtrList_C lines;
  BenchProject()->QueryLines(&lines, kRedoTrack, true);
  for (kyPtrNode_S* pos = lines.GetHeadPosition(); pos;) {
    auto* line = static_cast<qelLine_C*>(lines.GetNext(pos));
    if (kyWStr_C(line->GetName()) == kyWStr_C(kRedoTrack))
      return line;
  }
  return nullptr;
}

// Removes `removed` of the track's points, scaled to the track's size (of
// 100,000), in one step.
void RemoveOf(qelLine_C* line, int64_t removed)
{
  const int64_t n = std::max<int64_t>(1, removed * kRedoPoints / 100000);
  const int64_t every = std::max<int64_t>(1, kRedoPoints / n);
  qelObjList_C list;
  int64_t i = 0;
  for (qelWayPoint_C* p = line->GetFirstPoint(); p && list.GetCount() < n; p = p->GetNext(-1))
    if (every == 1 || i++ % every == 1)
      list.AddTail(p);
  g_TrackCmdObj()->RemoveObject(&list);
}

void BM_RedoRemoval(benchmark::State& state)
{
  if (!RedoTrack()) {
    state.SkipWithError("the track could not be built");
    return;
  }
  g_MapCoordSys().SetView(8.5, 47.0, 20, 800, 600);
  double removalMs = 0, removalCpuMs = 0, redoMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    qelLine_C* line = RedoTrack();
    if (!line || line->GetPointCount() != kRedoPoints) {
      state.SkipWithError("the track did not come back whole");
      break;
    }
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = CpuMs();
    RemoveOf(line, state.range(0));
    removalCpuMs += CpuMs() - c0;
    removalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    Undo();
    state.ResumeTiming();
    const auto t1 = std::chrono::steady_clock::now();
    Redo();
    redoMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t1).count();
    state.PauseTiming();
    Undo();
    state.ResumeTiming();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["removal_ms"] = removalMs / n;
  state.counters["removal_cpu_ms"] = removalCpuMs / n;
  state.counters["ratio"] = removalMs > 0 ? redoMs / removalMs : 0;
  state.SetItemsProcessed(state.iterations() * state.range(0) * kRedoPoints / 100000);
}

// The part of a removal that the track's level of detail takes: the removal
// rebuilds it once for the touched track.
void BM_BuildZoomLevels(benchmark::State& state)
{
  if (!TheTrack().ok) {
    state.SkipWithError("the track could not be built");
    return;
  }
  for (auto _ : state)
    TheTrack().line->BuildZoomLevels();
  state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_GpsbabelSimplify(benchmark::State& state)
{
  const std::string babel = testenv::FindProgram("gpsbabel");
  if (babel.empty() || !TheTrack().ok) {
    state.SkipWithError("gpsbabel is not installed");
    return;
  }
  kyPtrList_C lines;
  lines.AddTail(TheTrack().line);
  qelProj_ExportGpx(CProjectMgr::g_PrjMgr().GetActiveProj(), WOut("input.gpx").c_str(), &lines, 0);
  for (auto _ : state)
    if (Run({babel, "-t", "-i", "gpx", "-f", Out("input.gpx"), "-x", "simplify,count=900000", "-o", "gpx", "-F",
             Out("thinned.gpx")}) != 0)
      state.SkipWithError("gpsbabel failed or ran past its 15 minutes");
  state.SetItemsProcessed(state.iterations() * kPoints);
}

}  // namespace

BENCHMARK(BM_OpenTrackPanes)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GnuplotSpeeds)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RemoveObject)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UndoRemoval)->Arg(20)->Arg(10)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RedoRemoval)->Arg(20000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BuildZoomLevels)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GpsbabelSimplify)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
