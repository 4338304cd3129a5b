// The runs over the library (geotag, time shift) and the KMZ export and
// Google Earth view, on a real project with generated photos.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sstream>

#include "CMedia.h"
#include "CPhoto.h"
#include "kyPtrList.h"
#include "missingTool.h"
#include "photoFixtures.h"
#include "photoMeta.h"
#include "photoRuns.h"
#include "photoTestUtil.h"
#include "platFileOps.h"
#include "platImage.h"
#include "prjZip.h"
#include "qelRecords.h"
#include "smallDisk.h"
#include "testWait.h"

namespace fs = std::filesystem;

namespace {

using namespace phototest;

struct Progress {
  std::vector<int> percents;
  std::vector<std::string> texts;
  int stopAt = -1;  // answer false on this call (0-based)
  static bool Fn(int percent, const kyWChar* text, void* data)
  {
    auto* self = static_cast<Progress*>(data);
    self->percents.push_back(percent);
    self->texts.push_back(A(text));
    return static_cast<int>(self->percents.size()) - 1 != self->stopAt;
  }
};

// Pauses and opened files of the runs, recorded instead of done.
struct HookRecorder {
  std::vector<std::string> opened;
  int pauses = 0;
  bool openResult = true;
  HookRecorder()
  {
    photoRunHooks().pause = [this](int) { ++pauses; };
    photoRunHooks().openFile = [this](const kyWChar* p) {
      opened.push_back(A(p));
      return openResult;
    };
  }
  ~HookRecorder() { photoRunHooks() = PhotoRunHooks_S(); }
};

// The photos the last geotag run could not write: "count: first names".
std::string Unsaved(const CPhotoManager& lib)
{
  std::string text = std::to_string(lib.GetUnsavedCount()) + ":";
  for (const kyWStr_C& name : lib.GetUnsavedNames())
    text += " " + A(name.GetBuffer());
  return text;
}

uint64_t ShotInFile(const std::string& path)
{
  CPhotoMeta meta;
  meta.ReadExifGdiplus(W(path).c_str());
  return meta.m_ftShot;
}

TEST(PhotoRuns, SpanArithmetic) {
  struct Case {
    bool plus;
    int32_t d, h, m, s;
    bool ok;
    int64_t span;
  } cases[] = {
      {false, 1, 0, 0, 0, true, -864000000000LL},
      {true, 0, 1, 0, 0, true, 36000000000LL},
      {false, 0, 0, 1, 30, true, -900000000LL},
      {true, 0, 0, 0, 0, true, 0},
      // Beyond 64 bits: refused, never wrapped.
      {true, INT32_MAX, 0, 0, 0, false, 0},
      {false, INT32_MIN, 0, 0, 0, false, 0},
  };
  for (const Case& c : cases) {
    int64_t span = 0;
    EXPECT_EQ(photoMakeSpan(c.plus, c.d, c.h, c.m, c.s, &span), c.ok) << c.d;
    EXPECT_EQ(span, c.span) << c.d;
  }
  uint64_t out = 0;
  EXPECT_FALSE(photoAddSpan(5, -6, &out));
  EXPECT_FALSE(photoAddSpan(UINT64_MAX, 1, &out));
  EXPECT_TRUE(photoAddSpan(5, -5, &out));
  EXPECT_EQ(out, 0u);
}

TEST(PhotoRuns, ShiftAllMovesPhotosAndMedia) {
  Fixture f;
  HookRecorder hooks;
  const std::string a = f.PhotoAt("a.jpg", 0), b = f.PhotoAt("b.jpg", 60);
  ASSERT_TRUE(f.lib.AddPhoto(W(a).c_str()));
  ASSERT_TRUE(f.lib.AddPhoto(W(b).c_str()));
  testenv::WriteText(f.photos + "/song.wav", "RIFF");
  CMedia* song = f.lib.AddMedia(W(f.photos + "/song.wav").c_str());
  ASSERT_NE(song, nullptr);
  const uint64_t songTime = song->GetTime();

  // A zero span does nothing at all.
  EXPECT_FALSE(f.lib.ShiftAllTimes(true, 0, 0, 0, 0, nullptr, nullptr));
  EXPECT_EQ(ShotInFile(a), T0());

  Progress p;
  EXPECT_TRUE(f.lib.ShiftAllTimes(false, 0, 1, 0, 0, Progress::Fn, &p));
  EXPECT_EQ(ShotInFile(a), T0() - 60 * kMinute);
  EXPECT_EQ(ShotInFile(b), T0() + 60 * kSecond - 60 * kMinute);
  EXPECT_EQ(song->GetTime(), songTime - 60 * kMinute);
  EXPECT_EQ(p.percents, (std::vector<int>{50, 100}));
  EXPECT_EQ(p.texts, (std::vector<std::string>{"a.jpg", "b.jpg"}));
}

TEST(PhotoRuns, ShiftFailuresAreReportedAndNeverWrap) {
  Fixture f;
  HookRecorder hooks;
  const std::string a = f.PhotoAt("a.jpg", 0), b = f.PhotoAt("b.jpg", 60);
  ASSERT_TRUE(f.lib.AddPhoto(W(a).c_str()));
  ASSERT_TRUE(f.lib.AddPhoto(W(b).c_str()));

  // A span beyond 64 bits fails every photo; nothing wraps into a date.
  Progress p;
  EXPECT_TRUE(f.lib.ShiftAllTimes(true, INT32_MAX, 0, 0, 0, Progress::Fn, &p));
  EXPECT_EQ(ShotInFile(a), T0());
  EXPECT_EQ(p.texts, (std::vector<std::string>{"Can not change time of a.jpg", "a.jpg",
                                               "Can not change time of b.jpg", "b.jpg"}));
  EXPECT_EQ(p.percents, (std::vector<int>{0, 50, 50, 100}));
  EXPECT_EQ(hooks.pauses, 2);

  // A time shifted before 1601 fails for that photo; a deleted file too, and
  // the run goes on. Stopping at the message ends the run.
  fs::remove(a);
  Progress q;
  q.stopAt = 0;
  EXPECT_TRUE(f.lib.ShiftAllTimes(false, 200000, 0, 0, 0, Progress::Fn, &q));
  EXPECT_EQ(q.texts, (std::vector<std::string>{"Can not change time of a.jpg"}));
  EXPECT_EQ(ShotInFile(b), T0() + 60 * kSecond);
}

TEST(PhotoRuns, ShiftSelectedPhotosOnly) {
  Fixture f;
  HookRecorder hooks;
  std::vector<std::string> paths;
  for (int i = 0; i < 4; ++i) {
    paths.push_back(f.PhotoAt("p" + std::to_string(i) + ".jpg", i * 60));
    ASSERT_TRUE(f.lib.AddPhoto(W(paths.back()).c_str()));
  }
  kyPtrList_C list;
  for (CPhoto* p = f.lib.GetFirstPhoto(); p && list.GetCount() < 3; p = p->m_pNext)
    list.AddTail(p);
  Progress p;
  EXPECT_FALSE(f.lib.ShiftPhotoTimes(&list, true, 0, 0, 0, 0, nullptr, nullptr));
  EXPECT_TRUE(f.lib.ShiftPhotoTimes(&list, true, 0, 0, 2, 0, Progress::Fn, &p));
  // The percent is taken over the list, not the library.
  EXPECT_EQ(p.percents, (std::vector<int>{33, 66, 100}));
  EXPECT_EQ(ShotInFile(paths[0]), T0() + 2 * kMinute);
  EXPECT_EQ(ShotInFile(paths[3]), T0() + 3 * kMinute);
}

TEST(PhotoRuns, GeotagReportsEachFailureAndGoesOn) {
  Fixture f;
  HookRecorder hooks;
  const std::string a = f.PhotoAt("a.jpg", 0), b = f.PhotoAt("b.jpg", 60), c = f.PhotoAt("c.jpg", 120);
  for (const std::string& s : {a, b, c})
    ASSERT_TRUE(f.lib.AddPhoto(W(s).c_str()));
  int k = 0;
  for (CPhoto* p = f.lib.GetFirstPhoto(); p; p = p->m_pNext, ++k)
    p->SetPosition(-33.8568 + k, 151.2153, 12);
  fs::remove(a);

  Progress p;
  p.stopAt = 1;  // cancel while the second photo is reported
  f.lib.WriteGpsToPhotos(Progress::Fn, &p);
  EXPECT_EQ(Unsaved(f.lib), "1: a.jpg");
  EXPECT_EQ(p.percents, (std::vector<int>{33, 66}));
  CPhotoMeta mb, mc;
  mb.ReadExifGdiplus(W(b).c_str());
  mc.ReadExifGdiplus(W(c).c_str());
  EXPECT_TRUE(mb.m_bHasExifGps);
  EXPECT_NEAR(mb.m_dLat, -32.8568, 1e-5);
  EXPECT_FALSE(mc.m_bHasExifGps);  // after the stop
}

// The file operations, with the batch syncs (the photos they hold) and the
// renames over photos logged in order.
struct PhotoSeamLog : plat::FailingFileOps {
  std::vector<std::string> events;
  bool SyncFiles(const std::vector<plat::WrittenFile>& files) override
  {
    events.push_back("sync " + std::to_string(files.size()));
    return plat::FailingFileOps::SyncFiles(files);
  }
  bool Rename(const std::string& from, const std::string& to) override
  {
    events.push_back("rename " + fs::path(to).filename().string());
    return plat::FailingFileOps::Rename(from, to);
  }
};

// Each file's latitude as exiftool reads it ("-" when it has none), by file
// name, in one run.
std::map<std::string, std::string> ExifToolLatitudes(const std::string& exiftool, const std::vector<std::string>& files,
                                                     const std::string& scratch)
{
  std::vector<std::string> argv = {exiftool, "-n", "-T", "-FileName", "-Composite:GPSLatitude"};
  argv.insert(argv.end(), files.begin(), files.end());
  const std::string out = scratch + "/exiftool.out";
  std::map<std::string, std::string> lat;
  if (testenv::RunTool(argv, out, scratch + "/exiftool.err") != 0)
    return lat;
  const auto bytes = testenv::ReadBytes(out);
  std::istringstream lines(std::string(bytes.begin(), bytes.end()));
  for (std::string line; std::getline(lines, line);) {
    const size_t tab = line.find('\t');
    if (tab != std::string::npos)
      lat[line.substr(0, tab)] = line.substr(tab + 1, 7);  // -33.856 and so on
  }
  return lat;
}

// Five photos p0..p4 with a position each (latitude -33.8568 + k); p2 in a
// folder of its own. Writes through exiftool, or in process without it.
struct GeotagBatch : Fixture {
  std::vector<std::string> paths;
  std::vector<std::vector<unsigned char>> before;
  std::vector<CPhoto*> photos;
  explicit GeotagBatch(bool withExiftool)
  {
    exiftoolSetProgram(withExiftool ? u"exiftool" : W(dir.file("no-exiftool")).c_str());
    fs::create_directory(Fixture::photos + "/own");
    for (int k = 0; k < 5; ++k) {
      const std::string name = (k == 2 ? "own/p" : "p") + std::to_string(k) + ".jpg";
      paths.push_back(PhotoAt(name, k * 60));
      before.push_back(testenv::ReadBytes(paths.back()));
      photos.push_back(lib.AddPhoto(W(paths.back()).c_str()));
      photos.back()->SetPosition(-33.8568 + k, 151.2153, 12);
    }
  }
  ~GeotagBatch() { exiftoolSetProgram(u"exiftool"); }
  // Latitudes as exiftool reads them, "-" for none, in photo order.
  std::vector<std::string> Latitudes(const std::string& exiftool)
  {
    std::vector<std::string> there;
    for (const std::string& p : paths)
      if (fs::exists(p))
        there.push_back(p);
    auto lat = ExifToolLatitudes(exiftool, there, dir.path());
    std::vector<std::string> v;
    for (const std::string& p : paths)
      v.push_back(lat.count(fs::path(p).filename()) ? lat[fs::path(p).filename()] : "?");
    return v;
  }
  // Names beside the photos that are none of them (temporary copies left).
  std::vector<std::string> Leftovers() const
  {
    std::vector<std::string> left;
    for (const auto& e : fs::recursive_directory_iterator(Fixture::photos))
      if (e.path().filename().string()[0] == '.')
        left.push_back(e.path().string());
    return left;
  }
};

const std::vector<std::string> kAllWritten = {"-33.856", "-32.856", "-31.856", "-30.856", "-29.856"};

TEST(PhotoRuns, GeotagSyncsThePhotosTogetherBeforeRenamingAny) {
  MIRELTA_NEED_TOOL(exiftool, "exiftool");
  for (bool withExiftool : {true, false}) {
    SCOPED_TRACE(withExiftool ? "exiftool" : "in process");
    GeotagBatch f(withExiftool);
    HookRecorder hooks;
    PhotoSeamLog log;
    Progress p;
    {
      plat::ScopedFiles scope(log);
      f.lib.WriteGpsToPhotos(Progress::Fn, &p);
    }
    // Every new file is on the disk before the first photo is replaced.
    ASSERT_EQ(log.events.size(), 6u);
    EXPECT_EQ(log.events[0], "sync 5");
    for (size_t i = 1; i < log.events.size(); ++i)
      EXPECT_EQ(log.events[i].rfind("rename p", 0), 0u) << log.events[i];
    EXPECT_EQ(f.Latitudes(exiftool), kAllWritten);
    EXPECT_EQ(p.percents, (std::vector<int>{20, 40, 60, 80, 100}));
    EXPECT_EQ(Unsaved(f.lib), "0:");
    EXPECT_TRUE(f.Leftovers().empty());
    for (CPhoto* photo : f.photos)
      EXPECT_FALSE(photo->m_bPosChanged);
  }
}

TEST(PhotoRuns, GeotagFailureOfOnePhotoInABatchLeavesItAndWritesTheOthers) {
  MIRELTA_NEED_TOOL(exiftool, "exiftool");
  struct Case {
    const char* name;
    std::function<void(GeotagBatch&, PhotoSeamLog&)> before;
    bool vanish;  // p2's folder goes while its new file waits for the sync
    bool all;     // every photo fails
  } cases[] = {
      {"rename refused", [](GeotagBatch&, PhotoSeamLog& log) { log.FailOn(plat::FailingFileOps::kRename, "/p2.jpg"); },
       false, false},
      {"read-only photo", [](GeotagBatch& f, PhotoSeamLog&) { fs::permissions(f.paths[2], fs::perms::owner_write,
                                                                               fs::perm_options::remove); },
       false, false},
      {"folder gone", [](GeotagBatch&, PhotoSeamLog&) {}, true, false},
      {"sync failed", [](GeotagBatch&, PhotoSeamLog& log) { log.FailOn(plat::FailingFileOps::kSyncFiles); }, false,
       true},
  };
  for (bool withExiftool : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (withExiftool ? ", exiftool" : ", in process"));
      GeotagBatch f(withExiftool);
      HookRecorder hooks;
      PhotoSeamLog log;
      c.before(f, log);
      struct Run {
        Progress p;
        GeotagBatch* f;
        bool vanish;
        static bool Fn(int percent, const kyWChar* text, void* data)
        {
          auto* self = static_cast<Run*>(data);
          if (self->vanish && A(text) == "p2.jpg")
            fs::remove_all(self->f->Fixture::photos + "/own");
          return Progress::Fn(percent, text, &self->p);
        }
      } run{Progress(), &f, c.vanish};
      {
        plat::ScopedFiles scope(log);
        f.lib.WriteGpsToPhotos(Run::Fn, &run);
      }
      EXPECT_EQ(run.p.percents, (std::vector<int>{20, 40, 60, 80, 100}));
      std::string unsaved = c.all ? "5:" : "1:";
      std::vector<std::string> lat = kAllWritten;
      for (int k = 0; k < 5; ++k) {
        if (!c.all && k != 2)
          continue;
        unsaved += " p" + std::to_string(k) + ".jpg";
        lat[size_t(k)] = c.vanish ? "?" : "-";
        EXPECT_TRUE(f.photos[size_t(k)]->m_bPosChanged) << k;  // written again next time
        if (!c.vanish) {
          EXPECT_TRUE(testenv::ReadBytes(f.paths[size_t(k)]) == f.before[size_t(k)]) << "p" << k << " changed";
        }
      }
      EXPECT_EQ(Unsaved(f.lib), unsaved);
      EXPECT_EQ(f.Latitudes(exiftool), lat);
      EXPECT_TRUE(f.Leftovers().empty());
      if (c.all) {
        EXPECT_EQ(log.events, std::vector<std::string>{"sync 5"});
      }
    }
  }
}

// A photo of noise (which JPEG cannot shrink), about a byte a pixel,
// shot at T0 + seconds.
std::string NoisyPhoto(const std::string& path, int w, int h, int64_t seconds)
{
  plat::Image img;
  img.Create(w, h, 3);
  uint32_t x = 12345u + uint32_t(w * 7 + seconds);
  for (int y = 0; y < h; ++y)
    for (int i = 0; i < w; ++i) {
      uint8_t* p = img.Pixel(i, y);
      for (int c = 0; c < 3; ++c) {
        x = x * 1664525u + 1013904223u;
        p[c] = uint8_t(x >> 24);
      }
    }
  std::vector<uint8_t> bytes, out;
  plat::EncodeOptions opt;
  opt.jpegQuality = 90;
  plat::EncodeImage(img, plat::ImageFormat::Jpeg, bytes, opt);
  const plat::ExifBlock block = CameraBlock(ExifDate(T0() + uint64_t(seconds * int64_t(kSecond))));
  if (plat::WriteExif(bytes.data(), bytes.size(), block, out) != plat::ExifStatus::Ok || !testenv::WriteBytes(path, out))
    return "";
  return path;
}

// A disk with room for a few new copies of photos only: the run writes every
// photo that fits once the ones before it have taken their places (as
// writing one at a time does, each rename giving back the old file's room),
// and a photo too large for the room left is the one noted, its file as it
// was and nothing of it left beside it.
TEST(PhotoRuns, GeotagOnANearlyFullDiskWritesWhatOneAtATimeWould) {
  MIRELTA_NEED_TOOL(exiftool, "exiftool");
  for (bool withExiftool : {true, false}) {
    SCOPED_TRACE(withExiftool ? "exiftool" : "in process");
    Fixture f;
    MIRELTA_NEED_SMALL_DISK(small, f.photos, 8u << 20);
    exiftoolSetProgram(withExiftool ? u"exiftool" : W(f.dir.file("no-exiftool")).c_str());
    constexpr int kPhotos = 30;
    std::vector<std::string> paths;
    for (int k = 0; k < kPhotos; ++k)
      paths.push_back(NoisyPhoto(f.photos + "/p" + std::to_string(100 + k) + ".jpg", 160, 120, k * 60));
    // Last in time, so its turn comes with copies held.
    paths.push_back(NoisyPhoto(f.photos + "/zbig.jpg", 640, 480, kPhotos * 60));
    const auto bigBefore = testenv::ReadBytes(paths.back());
    for (const std::string& p : paths) {
      ASSERT_FALSE(p.empty());
      CPhoto* photo = f.lib.AddPhoto(W(p).c_str());
      ASSERT_NE(photo, nullptr) << p;
      photo->SetPosition(-33.8568, 151.2153, 12);
    }
    // Room for three new copies, and for each photo to grow by a page with
    // its tags; never for the big one.
    const uint64_t room = 3 * fs::file_size(paths[0]) + kPhotos * 4096;
    ASSERT_GT(fs::file_size(paths[0]), 10000u);
    ASSERT_GT(fs::file_size(paths.back()), room + 50 * 1024);
    ASSERT_TRUE(small.LeaveFree(room));
    f.lib.WriteGpsToPhotos(nullptr, nullptr);
    exiftoolSetProgram(u"exiftool");

    EXPECT_EQ(Unsaved(f.lib), "1: zbig.jpg");
    const auto lat = ExifToolLatitudes(exiftool, paths, f.dir.path());
    for (int k = 0; k < kPhotos; ++k) {
      const std::string name = "p" + std::to_string(100 + k) + ".jpg";
      EXPECT_EQ(lat.count(name) ? lat.at(name) : "?", "-33.856") << name;
    }
    EXPECT_TRUE(testenv::ReadBytes(paths.back()) == bigBefore);
    for (const auto& e : fs::directory_iterator(f.photos))
      EXPECT_TRUE(e.path().filename() == ".filler" || e.path().filename().string()[0] != '.') << e.path();
  }
}

// Entry names of a ZIP file in stored order.
std::vector<std::string> Entries(const std::string& zipPath)
{
  std::vector<std::string> names;
  prjZipReader_C zip;
  if (!zip.Open(W(zipPath).c_str()))
    return names;
  for (int i = 0; i < zip.GetCount(); ++i)
    if (zip.GoTo(i))
      names.push_back(A(zip.GetName()));
  return names;
}

std::vector<std::string> TempFolders(const CPhotoManager& lib)
{
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(A(lib.GetTempFolder())))
    if (e.is_directory() && e.path().filename().string().rfind("TMP", 0) == 0)
      out.push_back(e.path().string());
  return out;
}

struct KmzFixture : Fixture {
  std::vector<int32_t> ids;
  KmzFixture()
  {
    JpegTags big;
    big.width = 4000;
    big.height = 3000;
    big.shot = ExifDate(T0());
    JpegTags small;
    small.width = 200;
    small.height = 100;
    small.shot = ExifDate(T0() + 60 * kSecond);
    AddOne(Photo("big.jpg", big));
    AddOne(Photo("small.jpg", small));
    // A PNG is no photo that a reduced copy is made of.
    Track("t", {{0, 151.2, -33.8}, {60000, 151.3, -33.9}});
  }
  void AddOne(const std::string& path)
  {
    CPhoto* p = lib.AddPhoto(W(path).c_str());
    ASSERT_NE(p, nullptr);
    ids.push_back(p->GetFileRecord()->GetID());
  }
  std::string Copy(int32_t id) const { return "photo/p" + std::to_string(id) + ".jpg"; }
};

TEST(PhotoKmz, ExportPacksKmlPhotosAndIconsInOrder) {
  KmzFixture f;
  Progress p;
  const std::string kmz = f.dir.file("out.kmz");
  ASSERT_TRUE(f.lib.ExportKMZ(W(kmz).c_str(), 240, Progress::Fn, &p, false));
  const std::vector<std::string> names = Entries(kmz);
  const std::vector<std::string> head = {"track.kml", "photo/", f.Copy(f.ids[0]), f.Copy(f.ids[1]), "icon/"};
  ASSERT_GE(names.size(), head.size() + 2);
  std::vector<std::string> first(names.begin(), names.begin() + 5);
  std::vector<std::string> expectHead = head;
  std::sort(first.begin() + 2, first.begin() + 4);
  std::sort(expectHead.begin() + 2, expectHead.begin() + 4);
  EXPECT_EQ(first, expectHead);
  EXPECT_NE(std::find(names.begin(), names.end(), "icon/camera.png"), names.end());
  EXPECT_EQ(p.texts.front(), "Preparing kml file");
  EXPECT_EQ(p.texts.back(), "Done");
  EXPECT_EQ(p.percents, (std::vector<int>{5, 10, 52, 95, 98, 100}));
  EXPECT_TRUE(TempFolders(f.lib).empty());

  // The copies: the long edge at most 240, a small photo as it is.
  testenv::TempDir out;
  prjZipReader_C zip;
  ASSERT_TRUE(zip.Open(W(kmz).c_str()));
  for (int i = 0; i < zip.GetCount(); ++i)
    if (zip.GoTo(i))
      zip.ExtractCurrent(W(out.path()).c_str());
  plat::ImageInfo big, small;
  ASSERT_TRUE(plat::ProbeImageFile(out.file(f.Copy(f.ids[0])), big).ok());
  ASSERT_TRUE(plat::ProbeImageFile(out.file(f.Copy(f.ids[1])), small).ok());
  EXPECT_EQ(big.width, 240);
  EXPECT_EQ(big.height, 180);
  EXPECT_EQ(small.width, 200);
  EXPECT_EQ(small.height, 100);
}

TEST(PhotoKmz, EdgeZeroCopiesBytes) {
  KmzFixture f;
  const std::string kmz = f.dir.file("raw.kmz");
  ASSERT_TRUE(f.lib.ExportKMZ(W(kmz).c_str(), 0, nullptr, nullptr, false));
  testenv::TempDir out;
  prjZipReader_C zip;
  ASSERT_TRUE(zip.Open(W(kmz).c_str()));
  for (int i = 0; i < zip.GetCount(); ++i)
    if (zip.GoTo(i))
      zip.ExtractCurrent(W(out.path()).c_str());
  EXPECT_EQ(testenv::ReadBytes(out.file(f.Copy(f.ids[1]))), testenv::ReadBytes(f.photos + "/small.jpg"));
}

TEST(PhotoKmz, CancelAndUnwritableTargetLeaveNothing) {
  KmzFixture f;
  // Stopped while packing the first photo.
  Progress p;
  p.stopAt = 2;
  const std::string kmz = f.dir.file("stopped.kmz");
  EXPECT_FALSE(f.lib.ExportKMZ(W(kmz).c_str(), 240, Progress::Fn, &p, false));
  EXPECT_FALSE(testenv::FileExists(kmz));
  EXPECT_TRUE(TempFolders(f.lib).empty());

  // No such folder: false, no file, no temporary folder.
  const std::string nowhere = f.dir.file("missing/dir/out.kmz");
  EXPECT_FALSE(f.lib.ExportKMZ(W(nowhere).c_str(), 240, nullptr, nullptr, false));
  EXPECT_FALSE(fs::exists(f.dir.file("missing")));
  EXPECT_TRUE(TempFolders(f.lib).empty());

  // A folder that cannot be written (not for root, who writes anyway).
  if (geteuid() != 0) {
    fs::create_directories(f.dir.file("ro"));
    chmod(f.dir.file("ro").c_str(), 0555);
    EXPECT_FALSE(f.lib.ExportKMZ(W(f.dir.file("ro/out.kmz")).c_str(), 240, nullptr, nullptr, false));
    EXPECT_TRUE(fs::is_empty(f.dir.file("ro")));
    chmod(f.dir.file("ro").c_str(), 0755);
  }
}

TEST(PhotoKmz, ViewOpensKmlThenWritesCopies) {
  KmzFixture f;
  HookRecorder hooks;
  ASSERT_TRUE(f.lib.ViewInGoogleEarth(240));
  ASSERT_EQ(hooks.opened.size(), 1u);
  const fs::path kml = hooks.opened[0];
  EXPECT_EQ(kml.filename(), "track.kml");
  EXPECT_TRUE(fs::exists(kml));
  // Each copy takes its name whole, once written.
  EXPECT_TRUE(testenv::WaitUntil([&] {
    return fs::exists(kml.parent_path() / f.Copy(f.ids[0])) && fs::exists(kml.parent_path() / f.Copy(f.ids[1]));
  }));
  f.lib.JoinPreviews();
  plat::ImageInfo info;
  ASSERT_TRUE(plat::ProbeImageFile((kml.parent_path() / f.Copy(f.ids[0])).string(), info).ok());
  EXPECT_EQ(info.width, 240);
  EXPECT_TRUE(fs::exists(kml.parent_path() / f.Copy(f.ids[1])));

  // Nothing to open the KML with: false.
  hooks.openResult = false;
  EXPECT_FALSE(f.lib.ViewInGoogleEarth(240));
}

TEST(PhotoKmz, PreparePhotoCopiesWritesCopiesAndThumbnails) {
  KmzFixture f;
  testenv::TempDir out;
  kyPtrList_C list;
  for (CPhoto* p = f.lib.GetFirstPhoto(); p; p = p->m_pNext)
    list.AddTail(p);
  Progress p;
  ASSERT_TRUE(f.lib.PreparePhotoCopies(W(out.path()).c_str(), 240, &list, Progress::Fn, &p, true, 60));
  EXPECT_EQ(p.percents, (std::vector<int>{0, 50}));
  EXPECT_EQ(p.texts.front().rfind("Preparing ", 0), 0u);
  plat::ImageInfo copy, thumb;
  const std::string id = std::to_string(f.ids[0]);
  ASSERT_TRUE(plat::ProbeImageFile(out.file("p" + id + ".jpg"), copy).ok());
  ASSERT_TRUE(plat::ProbeImageFile(out.file("t" + id + ".jpg"), thumb).ok());
  EXPECT_EQ(copy.width, 240);
  EXPECT_EQ(thumb.width, 60);

  // Stopped at the second photo: its copy is not written.
  testenv::TempDir stopped;
  Progress stop;
  stop.stopAt = 1;
  EXPECT_FALSE(f.lib.PreparePhotoCopies(W(stopped.path()).c_str(), 240, &list, Progress::Fn, &stop, false, 0));
  EXPECT_TRUE(fs::exists(stopped.file("p" + id + ".jpg")));
  EXPECT_FALSE(fs::exists(stopped.file("t" + id + ".jpg")));
  EXPECT_FALSE(fs::exists(stopped.file("p" + std::to_string(f.ids[1]) + ".jpg")));
}

}  // namespace
