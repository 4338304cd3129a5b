// The upload wizards' settings page (290) filled for 500 camera photos
// (4000 x 3000 JPEG, each with its own EXIF block): the first fill makes
// every photo's thumbnail, the second takes them from the photos.
//
// Each repetition is one whole run: the project is opened in a fresh photo
// library that could not make its own folder, so it wrote no thumbnail files
// and no photo has made its thumbnail yet (a library that could would have
// made them all while opening the project). The page is then filled twice.
// The time reported is the first fill; the counters give both fills and
// their ratio. Runs on Qt's offscreen platform.
//
// exif_thumb:1  the photos carry a 160 x 120 EXIF thumbnail, as cameras
//               write them: the first fill decodes those.
// exif_thumb:0  they carry none (edited or exported pictures): the first
//               fill decodes each picture itself, at a reduced scale.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "benchPhotos.h"
#include "CPhoto.h"
#include "CPhotoManager.h"
#include "CProjectMgr.h"
#include "benchDir.h"
#include "benchSize.h"
#include "kyFileTime.h"
#include "kyUnicode.h"
#include "photoProject.h"
#include "platExif.h"
#include "platImage.h"
#include "prjServices.h"
#include "uiAppUi.h"
#include "uploadPages.h"

namespace fs = std::filesystem;

namespace {

const int kPhotos = BenchSize(500, 3);
const int kWidth = BenchSize(4000, 400);
const int kHeight = BenchSize(3000, 300);
constexpr int64_t kStart = 1342256733;  // 2012-07-14 09:05:33 UTC

std::u16string W(const std::string& s) { return kyUtf8ToWcs(s.c_str()); }

// A picture with the mix of smooth areas and fine detail of a photo, so that
// its JPEG has a camera file's size and decoding cost.
bool Picture(plat::Image& img)
{
  if (!img.Create(kWidth, kHeight, 3))
    return false;
  uint32_t noise = 12345;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      noise = noise * 1664525u + 1013904223u;
      const int grain = int(noise >> 28) - 8;
      const int detail = ((x / 3) ^ (y / 5)) & 15;
      uint8_t* p = img.Pixel(x, y);
      auto clamp = [](int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); };
      p[0] = clamp(60 + x * 120 / kWidth + detail + grain);
      p[1] = clamp(110 + y * 90 / kHeight - detail + grain);
      p[2] = clamp(180 - (x + y) * 100 / (kWidth + kHeight) + grain);
    }
  return true;
}

class Doc : public prjDocument_I {
public:
  bool IsModified() const override { return modified; }
  void SetModifiedFlag(bool m) override { modified = m; }
  bool modified = false;
};

// A library on the active project whose own folder cannot be made: it
// writes no thumbnail files, so no photo has made its thumbnail.
std::unique_ptr<CPhotoManager> LibraryWithoutThumbnails()
{
  const char* was = std::getenv("TMPDIR");
  const std::string saved = was ? was : "";
  setenv("TMPDIR", (BenchDir() + "/no-such-folder").c_str(), 1);
  auto lib = std::make_unique<CPhotoManager>();
  if (was)
    setenv("TMPDIR", saved.c_str(), 1);
  else
    unsetenv("TMPDIR");
  if (!lib->GetTempFolder().IsEmpty())
    return nullptr;
  return lib;
}

// A project holding the 500 photos, made once for each kind of photo.
struct Project {
  Doc doc;
  CProjectMgr mgr;
  double megabytes = 0;  // the photo files together
  bool ok = false;

  explicit Project(bool exifThumb)
  {
    const std::string root = BenchDir() + (exifThumb ? "/exif-thumb" : "/no-exif-thumb");
    const std::string photos = root + "/photos";
    fs::create_directories(root + "/app/icon");
    fs::create_directories(photos);
    mgr.SetWorkspaceFolder(W(root + "/ws").c_str());
    mgr.SetAppFolder(W(root + "/app").c_str());
    mgr.SetDocument(&doc);
    photoSetPrjMgr(&mgr);
    kyWStr_C name(u"photos");
    int code = -1;
    mgr.CreateNewProject(name, code, true);
    if (!mgr.GetActiveProj())
      return;

    plat::Image picture, small;
    std::vector<uint8_t> jpeg, thumb;
    if (!Picture(picture) || !plat::EncodeImage(picture, plat::ImageFormat::Jpeg, jpeg).ok())
      return;
    if (exifThumb && (!plat::Resample(picture, 160, 120, small).ok() ||
                      !plat::EncodeImage(small, plat::ImageFormat::Jpeg, thumb).ok()))
      return;
    // Adding does not decode any picture in this library.
    std::unique_ptr<CPhotoManager> adder = LibraryWithoutThumbnails();
    if (!adder)
      return;
    for (int i = 0; i < kPhotos; ++i) {
      plat::ExifBlock block;
      const std::string date = ExifDate(kStart + int64_t(i) * 20);
      block.Set(plat::ExifIfd::Exif, 36867, plat::kExifAscii, uint32_t(date.size() + 1), date.c_str(),
                date.size() + 1);
      block.thumbnail = thumb;
      std::vector<uint8_t> file;
      if (plat::WriteExif(jpeg.data(), jpeg.size(), block, file) != plat::ExifStatus::Ok)
        return;
      char leaf[32];
      std::snprintf(leaf, sizeof leaf, "/IMG_%04d.JPG", i);
      const std::string path = photos + leaf;
      if (!plat::WriteFileReplacing(path, file.data(), file.size(), false) || !adder->AddPhoto(W(path).c_str()))
        return;
      megabytes += double(file.size()) / 1e6;
    }
    ok = true;
  }
};

Project& ProjectOf(bool exifThumb)
{
  if (exifThumb) {
    static Project with(true);
    return with;
  }
  static Project without(false);
  return without;
}

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void BM_SettingPageFill(benchmark::State& state)
{
  Project& project = ProjectOf(state.range(0) != 0);
  if (!project.ok) {
    state.SkipWithError("the photos could not be made");
    return;
  }
  photoSetPrjMgr(&project.mgr);
  double first = 0, cached = 0;
  for (auto _ : state) {
    std::unique_ptr<CPhotoManager> lib = LibraryWithoutThumbnails();
    if (!lib) {
      state.SkipWithError("the library made its folder");
      return;
    }
    lib->LoadFromProject();
    std::vector<CPhoto*> all;
    for (CPhoto* photo = lib->GetFirstPhoto(); photo; photo = photo->m_pNext)
      all.push_back(photo);
    if (all.size() != size_t(kPhotos)) {
      state.SkipWithError("the project did not give every photo back");
      return;
    }
    CUploadPhotoList items;
    CUploadPhotoSettingDlg page(items);
    page.OnInitDialog();  // no items yet: the page's widgets only
    uploadMakeItems(items, all);

    const auto t0 = std::chrono::steady_clock::now();
    page.FillItemList();
    const auto t1 = std::chrono::steady_clock::now();
    page.FillItemList();
    const auto t2 = std::chrono::steady_clock::now();
    first = Ms(t1 - t0);
    cached = Ms(t2 - t1);
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());

    // The first request's height is kept: 100 shows the page made it.
    for (CPhoto* photo : all) {
      const plat::Image* thumb = photo->GetThumbnail(120);
      if (!thumb || thumb->Height() != 100) {
        state.SkipWithError("a thumbnail was not made by the page");
        return;
      }
    }
  }
  state.counters["first_ms"] = first;
  state.counters["cached_ms"] = cached;
  state.counters["cached_per_first"] = first > 0 ? cached / first : 0;
  state.counters["photo_MB"] = project.megabytes / kPhotos;
}

}  // namespace

BENCHMARK(BM_SettingPageFill)
    ->ArgName("exif_thumb")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(1)
    ->Repetitions(7)
    ->DisplayAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  // The pages' messages and wait cursor go to the program's own interface,
  // as the shell installs it.
  InstallAppUi();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
