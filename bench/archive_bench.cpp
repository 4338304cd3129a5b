// Opening a project archive of many small entries through the project
// manager: unpacking and opening are timed apart, for entries spread over the
// attached files, the icons, the image grids and the top folder. Each step's
// time is reported as a counter in seconds; the time per entry should not
// grow with the count.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "CProjectMgr.h"
#include "kyUnicode.h"
#include "benchDir.h"
#include "benchSize.h"

namespace {

std::u16string W(const std::string& s) { return kyUtf8ToWcs(s.c_str()); }

struct Document : prjDocument_I {
  bool IsModified() const override { return false; }
  void SetModifiedFlag(bool) override {}
};

void BM_OpenArchiveOfManyEntries(benchmark::State& state)
{
  const int count = int(state.range(0));
  // The last kind puts each file in a folder of its own (one image grid each).
  const char* folders[] = {"attachfile", "icon", "imagegrid/Area", "", "imagegrid"};
  const std::string folder = folders[state.range(1)];
  const bool ownFolders = state.range(1) == 4;
  for (auto _ : state) {
    std::filesystem::remove_all(BenchDir() + "/ws");
    std::filesystem::create_directories(BenchDir() + "/app");
    Document doc;
    CProjectMgr mgr;
    mgr.SetWorkspaceFolder(W(BenchDir() + "/ws").c_str());
    mgr.SetAppFolder(W(BenchDir() + "/app").c_str());
    mgr.SetDocument(&doc);
    kyWStr_C name(u"Many");
    int code = -1;
    if (!mgr.CreateNewProject(name, code, true)) {
      state.SkipWithError("create failed");
      break;
    }
    // The new project's files as they stand on disk, packed from a folder of
    // their own once the files are added.
    const std::string project = BenchDir() + "/ws/Seed";
    const std::string archive = BenchDir() + "/Many.obm";
    std::filesystem::copy(BenchDir() + "/ws/Many", project, std::filesystem::copy_options::recursive);
    std::filesystem::remove(project + "/.mirelta.lock");
    mgr.CloseActiveProject();
    std::filesystem::create_directories(project + "/" + folder);
    for (int i = 0; i < count; ++i) {
      std::string file = project + "/" + folder + (folder.empty() ? "" : "/") + "f" + std::to_string(i) + ".png";
      if (ownFolders) {
        std::filesystem::create_directories(project + "/imagegrid/G" + std::to_string(i));
        file = project + "/imagegrid/G" + std::to_string(i) + "/index";
      }
      FILE* f = std::fopen(file.c_str(), "wb");
      if (f) {
        std::fputc('x', f);
        std::fclose(f);
      }
    }
    if (mgr.ExportProjectArchive(u"Seed", W(archive).c_str()) != PRJ_OK) {
      state.SkipWithError("export failed");
      break;
    }
    mgr.DeleteProject(u"Seed");

    auto t0 = std::chrono::steady_clock::now();
    kyWStr_C got = mgr.ImportProjectArchive(W(archive).c_str(), code, false, nullptr, nullptr, nullptr);
    auto t1 = std::chrono::steady_clock::now();
    bool opened = mgr.OpenProject(got.GetBuffer(), code) != nullptr;
    auto t2 = std::chrono::steady_clock::now();
    if (!opened) {
      state.SkipWithError("open failed");
      break;
    }
    state.counters["unpack_s"] = std::chrono::duration<double>(t1 - t0).count();
    state.counters["open_s"] = std::chrono::duration<double>(t2 - t1).count();
    mgr.CloseActiveProject();
  }
}
BENCHMARK(BM_OpenArchiveOfManyEntries)
    ->ArgsProduct({{BenchSize<int64_t>(15000, 50), BenchSize<int64_t>(60000, 100)}, {0, 1, 2, 3, 4}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
