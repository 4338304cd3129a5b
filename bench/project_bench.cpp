// Saving and reopening a project with one million logged track points (and
// with a quarter and a half of them) through the project manager, step by
// step: creating the project, adding the points (tracks of 10,000 with their
// motion samples and levels of detail, one by one), saving, packing the
// archive, closing, unpacking and opening again. Each step's time is
// reported as a counter in seconds.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "CProjectMgr.h"
#include "kyFileTime.h"
#include "kyUnicode.h"
#include "qelPOIProj.h"
#include "qelProj.h"
#include "qelRecords.h"
#include "benchDir.h"
#include "benchSize.h"

namespace {

const int kPointsPerTrack = BenchSize(10000, 20);

std::u16string W(const std::string& s) { return kyUtf8ToWcs(s.c_str()); }

struct Document : prjDocument_I {
  bool IsModified() const override { return true; }
  void SetModifiedFlag(bool) override {}
};

class StepClock {
public:
  explicit StepClock(benchmark::State& state) : state_(state), last_(std::chrono::steady_clock::now()) {}
  void Step(const char* name)
  {
    auto now = std::chrono::steady_clock::now();
    state_.counters[name] = std::chrono::duration<double>(now - last_).count();
    last_ = now;
  }

private:
  benchmark::State& state_;
  std::chrono::steady_clock::time_point last_;
};

void BM_SaveAndReopenMillionPoints(benchmark::State& state)
{
  // Tracks of 10,000 points; the smaller sizes show whether adding grows linearly.
  const int kTracks = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::filesystem::remove_all(BenchDir() + "/ws");
    std::filesystem::create_directories(BenchDir() + "/app");
    Document doc;
    CProjectMgr mgr;
    mgr.SetWorkspaceFolder(W(BenchDir() + "/ws").c_str());
    mgr.SetAppFolder(W(BenchDir() + "/app").c_str());
    mgr.SetDocument(&doc);
    StepClock clock(state);

    kyWStr_C name(u"Bench");
    int code = -1;
    if (!mgr.CreateNewProject(name, code, true)) {
      state.SkipWithError("create failed");
      break;
    }
    clock.Step("1_create_s");

    qelProj_C* proj = mgr.GetActiveProj();
    qelType_C* route = mgr.GetRouteType();
    kyFileTime_S t;
    for (int k = 0; k < kTracks; ++k) {
      qelLine_C* line = proj->CreateLine(u"Track", route, nullptr, nullptr);
      qelWayPoint_C* after = nullptr;
      for (int i = 0; i < kPointsPerTrack; ++i) {
        int n = k * kPointsPerTrack + i;
        t.Set(1577836800 + n, 0);
        kyGeoPoint_S coord(8.0 + n * 1e-5, 47.0 + (i % 200) * 1e-5, 400.0 + (i % 100));
        after = qelLine_C::AddLoggedPoint(proj, line, kyIntPoint_S(0, 0), coord, nullptr, t.high, t.low, 20.0,
                                          after, 0, 0, 0, 0, i, 0, 0, 0);
        if (!after) {
          state.SkipWithError("point failed");
          return;
        }
      }
      line->BuildZoomLevels();
    }
    clock.Step("2_add_points_s");

    if (mgr.SaveProject() != PRJ_OK) state.SkipWithError("save failed");
    clock.Step("3_save_s");

    const std::u16string archive = W(BenchDir() + "/Bench.obm");
    if (mgr.ExportActiveProjectArchive(archive.c_str()) != PRJ_OK) state.SkipWithError("export failed");
    clock.Step("4_export_s");

    mgr.CloseActiveProject();
    clock.Step("5_close_s");

    kyWStr_C imported = mgr.ImportProjectArchive(archive.c_str(), code, false, nullptr, nullptr, nullptr);
    if (code != PRJ_OK) state.SkipWithError("import failed");
    clock.Step("6_import_s");

    if (!mgr.OpenProject(imported.GetBuffer(), code)) state.SkipWithError("open failed");
    clock.Step("7_open_s");

    mgr.CloseActiveProject();
    clock.Step("8_close_s");
    state.counters["archive_MB"] = double(std::filesystem::file_size(BenchDir() + "/Bench.obm")) / 1e6;
  }
}
BENCHMARK(BM_SaveAndReopenMillionPoints)->ArgName("tracks")->Arg(25)->Arg(50)->Arg(100)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
