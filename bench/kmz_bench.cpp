// Packing a project with its photos into a KMZ file (reduced copies at the
// Google Earth edge size of 240), beside ImageMagick reducing the same files
// to the same edge (mogrify -define jpeg:size=480x480 -thumbnail 240x240;
// skipped when it is not installed). KMZ_BENCH_COUNT sets the number of
// 4000 x 3000 photos (200).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "benchPhotos.h"
#include "CPhotoManager.h"
#include "CProjectMgr.h"
#include "benchDir.h"
#include "benchSize.h"
#include "kyFileTime.h"
#include "kyUnicode.h"
#include "photoProject.h"
#include "platExif.h"
#include "platImage.h"
#include "platSaveFile.h"
#include "qelProj.h"
#include "toolRunner.h"

namespace fs = std::filesystem;

namespace {

constexpr int kEdge = 240;
constexpr int64_t kStart = 1342256733;  // 2012-07-14 09:05:33 UTC

// Text that atoi reads as zero or less falls back to the default. A positive KMZ_BENCH_COUNT also
// wins in a smoke run.
int PhotoCount()
{
  const char* n = std::getenv("KMZ_BENCH_COUNT");
  return n && std::atoi(n) > 0 ? std::atoi(n) : BenchSize(200, 4);
}

std::u16string W(const std::string& s) { return kyUtf8ToWcs(s.c_str()); }

// The photos, a project and a library holding them; made once.
struct Setup {
  std::string root = BenchDir();
  std::string photos = root + "/photos";
  std::vector<std::string> files;
  // Declared above lib, so that the library is destroyed before the manager.
  std::unique_ptr<CProjectMgr> mgr;
  std::unique_ptr<CPhotoManager> lib;
  bool ok = false;

  Setup()
  {
    mgr = std::make_unique<CProjectMgr>();
    fs::create_directories(root + "/app/icon");
    fs::create_directories(photos);
    mgr->SetWorkspaceFolder(W(root + "/ws").c_str());
    mgr->SetAppFolder(W(root + "/app").c_str());
    // The photo code gets a plain pointer while mgr keeps ownership; this is done before the
    // library is made.
    photoSetPrjMgr(mgr.get());
    kyWStr_C name(u"bench");
    int code = -1;
    mgr->CreateNewProject(name, code, true);
    if (!mgr->GetActiveProj())
      return;
    // Encoded once and reused: the files differ only in their EXIF date and name, which spares a
    // 4000 x 3000 encoding for each photo.
    const std::vector<uint8_t> picture = Jpeg(4000, 3000);
    for (int i = 0; i < PhotoCount(); ++i) {
      kyFileTime_S t;
      // The photos are a minute apart: number 61 is dated 10:06:33.
      t.Set(kStart + i * 60, 0);
      int y, mo, d, h, mi, s;
      t.ToUtc(&y, &mo, &d, &h, &mi, &s);
      char date[40];
      std::snprintf(date, sizeof date, "%04d:%02d:%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
      plat::ExifBlock block;
      // Tag 36867 is DateTimeOriginal; its 20 bytes are the 19 characters of the date and the
      // closing zero.
      block.Set(plat::ExifIfd::Exif, 36867, plat::kExifAscii, 20, date, 20);
      std::vector<uint8_t> out;
      plat::WriteExif(picture.data(), picture.size(), block, out);
      char file[32];
      std::snprintf(file, sizeof file, "/IMG_%04d.JPG", i);
      files.push_back(photos + file);
      plat::WriteFileReplacing(files.back(), out.data(), out.size(), false);
    }
    lib = std::make_unique<CPhotoManager>();
    lib->AddPhotosFromFolder(W(photos).c_str(), false, nullptr, nullptr);
    // The library has to hold as many photos as were asked for, so a run with some of them missing
    // is skipped rather than measured.
    ok = lib->GetPhotoCount() == PhotoCount();
  }
};

Setup& S()
{
  // Made on first use, which in both benchmarks comes before the timed loop.
  static Setup s;
  return s;
}

void BM_ExportKmz(benchmark::State& state)
{
  if (!S().ok) {
    state.SkipWithError("no project");
    return;
  }
  const std::string kmz = S().root + "/out.kmz";
  for (auto _ : state) {
    const bool done = S().lib->ExportKMZ(W(kmz).c_str(), kEdge, nullptr, nullptr, false);
    if (!done)
      state.SkipWithError("export failed");
    // Reading the size and deleting the file are not timed, and each pass starts without an old
    // KMZ in place. The counter keeps the last pass's size.
    state.PauseTiming();
    state.counters["kmzBytes"] = static_cast<double>(fs::file_size(kmz));
    fs::remove(kmz);
    state.ResumeTiming();
  }
  state.counters["photos"] = S().lib->GetPhotoCount();
}

void BM_MogrifyPeer(benchmark::State& state)
{
  const std::string mogrify = testenv::FindProgram("mogrify");
  if (mogrify.empty()) {
    state.SkipWithError("mogrify is not installed");
    return;
  }
  if (!S().ok) {
    state.SkipWithError("no photos");
    return;
  }
  const std::string out = S().root + "/mogrify";
  std::vector<std::string> args = {mogrify, "-path", out, "-define", "jpeg:size=480x480", "-thumbnail",
                                   "240x240"};
  // All the files go to a single mogrify process, so its start-up is paid once a pass.
  args.insert(args.end(), S().files.begin(), S().files.end());
  for (auto _ : state) {
    state.PauseTiming();
    // Emptied off the clock, so each pass writes new files. The folder is made again because
    // mogrify does not create the one named by -path.
    fs::remove_all(out);
    fs::create_directories(out);
    state.ResumeTiming();
    // The limit is an hour; the tool's output goes to files in the scratch folder.
    if (testenv::RunTool(args, S().root + "/mogrify.out", S().root + "/mogrify.err", 3600) != 0)
      state.SkipWithError("mogrify failed");
  }
}

// Both benchmarks make the same fixed number of passes, three.
BENCHMARK(BM_ExportKmz)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MogrifyPeer)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
