// Adding photos to a project, matching them to a track and writing the GPS
// position into every file, beside the outside tools doing the same work on
// copies of the same photos with the same track as GPX: gpscorrelate for the
// in-process writer, exiftool -geotag for the exiftool path (skipped when a
// tool is not installed). PHOTO_BENCH_COUNT sets the number of photos (500).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "benchPhotos.h"
#include "CPhoto.h"
#include "CPhotoManager.h"
#include "CProjectMgr.h"
#include "kyFileTime.h"
#include "kyPtrList.h"
#include "kyUnicode.h"
#include "photoProject.h"
#include "platExif.h"
#include "platImage.h"
#include "platSaveFile.h"
#include "qelExportDrivers.h"
#include "qelProj.h"
#include "qelRecords.h"
#include "toolRunner.h"
#include "benchDir.h"
#include "benchSize.h"

namespace fs = std::filesystem;

namespace {

constexpr int kTrackPoints = 10000;
constexpr int64_t kStart = 1342256733;  // 2012-07-14 09:05:33 UTC

int PhotoCount()
{
  const char* n = std::getenv("PHOTO_BENCH_COUNT");
  return n && std::atoi(n) > 0 ? std::atoi(n) : BenchSize(500, 4);
}

std::u16string W(const std::string& s) { return kyUtf8ToWcs(s.c_str()); }

// The photos (4000 x 3000 with an EXIF thumbnail, shot along the track) in
// one folder per run, a project with the 10,000-point track, and the track as
// GPX. Made once.
struct Setup {
  std::string root = BenchDir();
  std::string gpx = root + "/track.gpx";
  // The picture without metadata and its thumbnail; each file gets its own
  // EXIF block when a folder is made (the files are large: none is kept).
  std::vector<uint8_t> picture = Jpeg(4000, 3000);
  std::vector<uint8_t> thumb = Jpeg(160, 120);
  int count = PhotoCount();
  std::unique_ptr<CProjectMgr> mgr;
  bool ok = false;

  Setup()
  {
    mgr = std::make_unique<CProjectMgr>();
    fs::create_directories(root + "/app/icon");
    mgr->SetWorkspaceFolder(W(root + "/ws").c_str());
    mgr->SetAppFolder(W(root + "/app").c_str());
    photoSetPrjMgr(mgr.get());
    kyWStr_C name(u"bench");
    int code = -1;
    mgr->CreateNewProject(name, code, true);
    qelProj_C* proj = mgr->GetActiveProj();
    if (!proj)
      return;
    qelLine_C* line = AddBenchTrack(proj, kTrackPoints, kStart);
    kyPtrList_C lines;
    lines.AddTail(line);
    ok = qelProj_ExportGpx(proj, W(gpx).c_str(), &lines, 0);
  }

  // A fresh folder holding the photos, with every second one at Orientation
  // 6 when half is set.
  std::string Folder(const std::string& name, bool half = false) const
  {
    const std::string dir = root + "/" + name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (int i = 0; i < count; ++i) {
      plat::ExifBlock block;
      const std::string date = ExifDate(kStart + int64_t(i) * kTrackPoints / count);
      block.Set(plat::ExifIfd::Exif, 36867, plat::kExifAscii, uint32_t(date.size() + 1), date.c_str(),
                date.size() + 1);
      if (half && i % 2) {
        const uint16_t six = 6;
        block.Set(plat::ExifIfd::Ifd0, 274, plat::kExifShort, 1, &six, 2);
      }
      block.thumbnail = thumb;
      std::vector<uint8_t> out;
      plat::WriteExif(picture.data(), picture.size(), block, out);
      char file[32];
      std::snprintf(file, sizeof file, "/IMG_%04d.JPG", i);
      plat::WriteFileReplacing(dir + file, out.data(), out.size(), false);
    }
    return dir;
  }
};

Setup& S()
{
  static Setup s;
  return s;
}

// Adds the folder to a fresh library and matches; the library is returned.
std::unique_ptr<CPhotoManager> AddAndMatch(const std::string& folder)
{
  auto lib = std::make_unique<CPhotoManager>();
  lib->AddPhotosFromFolder(W(folder).c_str(), false, nullptr, nullptr);
  lib->AutoBind();
  return lib;
}

void BM_AddAndMatch(benchmark::State& state, bool half)
{
  if (!S().ok) {
    state.SkipWithError("no project");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    const std::string folder = S().Folder(half ? "half" : "add", half);
    state.ResumeTiming();
    auto lib = AddAndMatch(folder);
    benchmark::DoNotOptimize(lib->GetPhotoCount());
    state.PauseTiming();
    lib.reset();
    fs::remove_all(folder);
    state.ResumeTiming();
  }
}

// Adding, matching and writing every file, in process or through exiftool.
void BM_GeotagOurs(benchmark::State& state, bool exiftool)
{
  if (!S().ok) {
    state.SkipWithError("no project");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    const std::string folder = S().Folder(exiftool ? "ours-exiftool" : "ours");
    state.ResumeTiming();
    auto lib = AddAndMatch(folder);
    int written = 0;
    {
      // As the geotag run: the new files are synced together before they
      // replace their photos.
      plat::SaveBatch batch;
      for (CPhoto* p = lib->GetFirstPhoto(); p; p = p->m_pNext)
        batch.Add(
          kyWcsToUtf8(p->m_strOrgPath.GetBuffer()),
          [p, exiftool] { return exiftool ? p->WriteGpsExifTool() : p->WriteGpsGdiplus(); },
          [&written](bool ok) { written += ok; });
    }
    state.counters["written"] = written;
    state.PauseTiming();
    lib.reset();
    fs::remove_all(folder);
    state.ResumeTiming();
  }
}

void BM_GeotagPeer(benchmark::State& state, bool exiftool)
{
  const std::string tool = testenv::FindProgram(exiftool ? "exiftool" : "gpscorrelate");
  if (tool.empty() || !S().ok) {
    state.SkipWithError("tool not installed");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    const std::string folder = S().Folder(exiftool ? "peer-exiftool" : "peer-gpscorrelate");
    std::vector<std::string> argv;
    if (exiftool) {
      argv = {tool, "-q", "-overwrite_original", "-geotag", S().gpx, "-geotime<${DateTimeOriginal}+00:00", folder};
    } else {
      argv = {tool, "-i", "-z", "+00:00", "-g", S().gpx};
      for (auto& e : fs::directory_iterator(folder))
        argv.push_back(e.path().string());
    }
    state.ResumeTiming();
    const int rc = testenv::RunTool(argv, S().root + "/peer.out", S().root + "/peer.err", 3600);
    if (rc < 0)
      state.SkipWithError("tool failed");
    state.PauseTiming();
    fs::remove_all(folder);
    state.ResumeTiming();
  }
}

BENCHMARK_CAPTURE(BM_AddAndMatch, all_upright, false)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AddAndMatch, half_at_orientation_6, true)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GeotagOurs, in_process, false)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GeotagPeer, gpscorrelate, false)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GeotagOurs, exiftool, true)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GeotagPeer, exiftool_geotag, true)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
