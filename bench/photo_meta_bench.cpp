// Writing positions into a folder of photos (PHOTO_BENCH_COUNT, default 500,
// JPEGs of 4000 x 3000 with EXIF thumbnails), in process and through the
// resident exiftool, beside gpscorrelate and `exiftool -geotag` doing the
// same to copies of the same photos from a 10,000-point track in the same
// run (skipped when they are not installed). Also reading a folder in which
// half the photos stand at Orientation 6 and get their upright working copy.
// The photos' positions come from their shot times on the track; matching
// itself is the library's and is measured with it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "benchDir.h"
#include "benchSize.h"
#include "kyFormat.h"
#include "kyUnicode.h"
#include "photoFixtures.h"
#include "photoMeta.h"
#include "platExif.h"
#include "platSaveFile.h"
#include "toolRunner.h"

namespace {

constexpr int kTrackPoints = 10000;
constexpr int64_t kStart = 1342256733;  // 2012-07-14 09:05:33 UTC

int Count()
{
  const char* n = std::getenv("PHOTO_BENCH_COUNT");
  return n && std::atoi(n) > 0 ? std::atoi(n) : BenchSize(500, 4);
}

double Lat(int i) { return -33.8568 + i * 1e-5; }
double Lon(int i) { return 151.2153 + i * 2e-5; }

std::string ShotText(int64_t unix)
{
  const int64_t days = unix / 86400, rem = unix % 86400;
  // Only July 2012 is used.
  return kyFmtA("2012:07:%.2d %.2d:%.2d:%.2d", int(days - 15535 + 1), int(rem / 3600), int(rem / 60 % 60),
                int(rem % 60));
}

// The originals: one picture encoded once, each copy with its own shot time.
struct Folder {
  std::vector<std::string> originals;
  std::string gpx;
  Folder()
  {
    const std::string dir = BenchDir() + "/originals";
    std::filesystem::create_directories(dir);
    plat::ExifBlock cam = phototest::CameraBlock("2012:07:14 09:05:33");
    cam.thumbnail = phototest::Jpeg(160, 120, plat::ExifBlock());
    const std::vector<uint8_t> base = phototest::Jpeg(4000, 3000, cam);
    const int n = Count();
    for (int i = 0; i < n; i++) {
      plat::ExifBlock b = cam;
      // Every other photo sideways; shot times spread over the track.
      phototest::SetShort(b, plat::ExifIfd::Ifd0, 274, i % 2 ? 6 : 1);
      phototest::SetText(b, plat::ExifIfd::Exif, 36867, ShotText(kStart + int64_t(i) * kTrackPoints / n));
      std::vector<uint8_t> out;
      plat::WriteExif(base.data(), base.size(), b, out);
      const std::string path = kyFmtA("%s/p%.4d.jpg", dir.c_str(), i);
      plat::SaveFileBytes(path, out.data(), out.size(), false);
      originals.push_back(path);
    }
    gpx = BenchDir() + "/track.gpx";
    std::string text = "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"bench\" "
                       "xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><trkseg>\n";
    for (int i = 0; i < kTrackPoints; i++) {
      const int64_t t = kStart + i;
      text += kyFmtA("<trkpt lat=\"%.6f\" lon=\"%.6f\"><ele>-2.4</ele><time>%sZ</time></trkpt>\n", Lat(i), Lon(i),
                     kyFmtA("2012-07-%.2dT%.2d:%.2d:%.2d", int(t / 86400 - 15535 + 1), int(t % 86400 / 3600),
                            int(t / 60 % 60), int(t % 60))
                       .c_str());
    }
    text += "</trkseg></trk></gpx>\n";
    plat::SaveFileBytes(gpx, text.data(), text.size(), false);
  }
};

Folder& Photos()
{
  static Folder f;
  return f;
}

// Fresh copies of the originals in a folder of the given name.
std::vector<std::string> Copies(const std::string& name)
{
  const std::string dir = BenchDir() + "/" + name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::vector<std::string> out;
  for (const std::string& o : Photos().originals) {
    const std::string to = dir + "/" + std::filesystem::path(o).filename().string();
    std::filesystem::copy_file(o, to);
    out.push_back(to);
  }
  return out;
}

class BenchPhoto : public CPhotoMeta {};

void WriteAll(benchmark::State& state, bool exiftool)
{
  const int n = Count();
  exiftoolSetProgram(exiftool ? u"exiftool" : u"/nonexistent/exiftool");
  for (auto _ : state) {
    state.PauseTiming();
    const std::vector<std::string> files = Copies("ours");
    state.ResumeTiming();
    for (int i = 0; i < n; i++) {
      BenchPhoto p;
      p.m_strOrgPath = kyUtf8ToWcs(files[size_t(i)].c_str()).c_str();
      const int k = int(int64_t(i) * kTrackPoints / n);
      p.m_dLat = Lat(k), p.m_dLon = Lon(k), p.m_dAlt = -2.4;
      p.m_bHasPos = p.m_bPosChanged = true;
      if (!(exiftool ? p.WriteGpsExifTool() : p.WriteGpsGdiplus())) state.SkipWithError("write failed");
    }
  }
  state.counters["photos"] = n;
}

void BM_WriteGpsInProcess(benchmark::State& state) { WriteAll(state, false); }
void BM_WriteGpsExiftool(benchmark::State& state)
{
  if (testenv::FindProgram("exiftool").empty()) {
    state.SkipWithError("exiftool is not installed");
    return;
  }
  WriteAll(state, true);
}

void RunPeer(benchmark::State& state, const std::string& program, std::vector<std::string> args, bool perFile)
{
  const std::string path = testenv::FindProgram(program);
  if (path.empty()) {
    state.SkipWithError((program + " is not installed").c_str());
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    const std::vector<std::string> files = Copies("peer");
    std::vector<std::string> argv = {path};
    argv.insert(argv.end(), args.begin(), args.end());
    if (perFile) argv.insert(argv.end(), files.begin(), files.end());
    else argv.push_back(BenchDir() + "/peer");
    state.ResumeTiming();
    if (testenv::RunTool(argv, BenchDir() + "/peer.out", BenchDir() + "/peer.err", 3600) != 0)
      state.SkipWithError("the peer failed");
    state.PauseTiming();
    // How many photos the peer really tagged.
    int tagged = 0;
    for (const std::string& f : files) {
      plat::ExifBlock b;
      tagged += plat::ReadExifFile(f, b) == plat::ExifStatus::Ok && b.Find(2, plat::kExifRational);
    }
    state.counters["tagged"] = tagged;
    state.ResumeTiming();
  }
  state.counters["photos"] = Count();
}

void BM_Gpscorrelate(benchmark::State& state)
{
  RunPeer(state, "gpscorrelate", {"-i", "-z", "+00:00", "-g", Photos().gpx}, true);
}

void BM_ExiftoolGeotag(benchmark::State& state)
{
  RunPeer(state, "exiftool",
          {"-q", "-overwrite_original", "-geotag", Photos().gpx, "-geotime<${DateTimeOriginal}+00:00"}, false);
}

// Reading every photo of the folder; the sideways half is turned upright.
void BM_ReadFolderHalfSideways(benchmark::State& state)
{
  exiftoolSetProgram(u"exiftool");
  const std::string tmp = BenchDir() + "/work";
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove_all(tmp);
    std::filesystem::create_directories(tmp);
    photoSetTempFolder(kyUtf8ToWcs(tmp.c_str()).c_str());
    state.ResumeTiming();
    int turned = 0;
    for (const std::string& f : Photos().originals) {
      BenchPhoto p;
      const std::u16string w = kyUtf8ToWcs(f.c_str());
      p.m_strOrgPath = w.c_str();
      if (!p.ReadMetadata(w.c_str())) state.SkipWithError("read failed");
      p.AutoRotate();
      turned += p.m_strPath.GetLength() != p.m_strOrgPath.GetLength();
    }
    state.counters["turned"] = turned;
  }
  photoSetTempFolder(nullptr);
  state.counters["photos"] = Count();
}

}  // namespace

BENCHMARK(BM_WriteGpsInProcess)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Gpscorrelate)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WriteGpsExiftool)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ExiftoolGeotag)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReadFolderHalfSideways)->Unit(benchmark::kMillisecond)->Iterations(1);
