// The upload wizards' settings page (290) filled for 500 photos: the first
// fill decodes every thumbnail, a later one takes them from the photos'
// cache. Runs on Qt's offscreen platform.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "CPhotoManager.h"
#include "CProjectMgr.h"
#include "benchDir.h"
#include "kyUnicode.h"
#include "photoProject.h"
#include "platImage.h"
#include "prjServices.h"
#include "uploadPages.h"

namespace {

constexpr int kPhotos = 500;

std::string Out(const std::string& name) { return BenchDir() + "/" + name; }
std::u16string WOut(const std::string& name) { return kyUtf8ToWcs(Out(name).c_str()); }

class Doc : public prjDocument_I {
public:
  bool IsModified() const override { return modified; }
  void SetModifiedFlag(bool m) override { modified = m; }
  bool modified = false;
};

struct Library {
  Doc doc;
  CProjectMgr mgr;
  CPhotoManager photos;
  CUploadPhotoList items;
  bool ok = false;

  explicit Library(const std::string& ws)
  {
    setenv("MIRELTA_CONFIG_DIR", Out("config").c_str(), 1);
    setenv("MIRELTA_STATE_DIR", Out("state").c_str(), 1);
    std::filesystem::create_directories(Out("app/icon"));
    std::filesystem::create_directories(Out(ws + "-photos"));
    mgr.SetWorkspaceFolder(WOut(ws).c_str());
    mgr.SetAppFolder(WOut("app").c_str());
    mgr.SetDocument(&doc);
    photoSetPrjMgr(&mgr);
    kyWStr_C name(u"photos");
    int code = -1;
    mgr.CreateNewProject(name, code, true);
    if (!mgr.GetActiveProj())
      return;
    plat::Image picture;
    if (!picture.Create(1600, 1200, 3))
      return;
    picture.Fill(90, 140, 200);
    std::vector<CPhoto*> all;
    for (int i = 0; i < kPhotos; ++i) {
      const std::string path = Out(ws + "-photos/p" + std::to_string(i) + ".jpg");
      if (!plat::SaveImageFile(picture, path, plat::ImageFormat::Jpeg))
        return;
      CPhoto* photo = photos.AddPhoto(kyUtf8ToWcs(path.c_str()).c_str());
      if (!photo)
        return;
      all.push_back(photo);
    }
    uploadMakeItems(items, all);
    ok = true;
  }
};

// A library whose photos have shown no thumbnail yet, and one whose have.
Library& FreshLibrary()
{
  static Library library("fresh");
  return library;
}
Library& CachedLibrary()
{
  static Library library("cached");
  return library;
}

void BM_SettingPageFirstFill(benchmark::State& state)
{
  Library& lib = FreshLibrary();
  if (!lib.ok) {
    state.SkipWithError("the photos could not be made");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    CUploadPhotoSettingDlg page(lib.items);
    state.ResumeTiming();
    page.OnInitDialog();
  }
  state.SetItemsProcessed(state.iterations() * kPhotos);
}

void BM_SettingPageCachedFill(benchmark::State& state)
{
  Library& lib = CachedLibrary();
  if (!lib.ok) {
    state.SkipWithError("the photos could not be made");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    CUploadPhotoSettingDlg page(lib.items);
    page.OnInitDialog();  // every thumbnail is cached after this fill
    state.ResumeTiming();
    page.FillItemList();
  }
  state.SetItemsProcessed(state.iterations() * kPhotos);
}

}  // namespace

BENCHMARK(BM_SettingPageFirstFill)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SettingPageCachedFill)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
