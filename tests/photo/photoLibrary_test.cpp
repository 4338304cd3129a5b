// The photo library: adding files and folders, the path map, current items,
// removal with the automatic placemark, loading from the project, order after
// a time change, its temporary folder.
#include <gtest/gtest.h>

#include <cerrno>
#include <algorithm>
#include <filesystem>

#include <sys/stat.h>

#include "CEventTrigger.h"
#include "CMedia.h"
#include "CPhoto.h"
#include "kyPtrList.h"
#include "photoMarks.h"
#include "photoRuns.h"
#include "photoTestUtil.h"
#include "platFileOps.h"
#include "qelProj.h"
#include "platImage.h"
#include "qelRecords.h"

namespace fs = std::filesystem;

namespace {

using namespace phototest;

int Records(qelProj_C* proj, uint8_t kind)
{
  kyPtrList_C list;
  return proj->QueryMedia(&list, kind);
}

TEST(PhotoLibrary, AddsEachPathOnce) {
  Fixture f;
  const std::string path = f.PhotoAt("Same.jpg", 0);
  CPhoto* first = f.lib.AddPhoto(W(path).c_str());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(f.lib.AddPhoto(W(path).c_str()), first);
  EXPECT_EQ(Records(f.proj, 5), 1);
  EXPECT_EQ(f.lib.FindPhoto(W(path).c_str()), first);
  // The thumbnail file is in the library's folder.
  EXPECT_TRUE(testenv::FileExists(A(f.lib.GetThumbnailPath(first))));

  // The same file under another spelling is another photo.
  const std::string upper = f.photos + "/SAME.JPG";
  fs::create_symlink(path, upper);
  CPhoto* second = f.lib.AddPhoto(W(upper).c_str());
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(f.lib.GetPhotoCount(), 2);
  EXPECT_EQ(f.lib.FindPhoto(u"/nowhere.jpg"), nullptr);
}

// A sound or film added again, by name or with its folder, is the item it
// already is, as a photo is: one item, one record in the saved project, and
// no word of a file it could not take.
TEST(PhotoLibrary, AddsEachMediaFileOnce) {
  struct Way {
    const char* name;
    bool folderFirst, folderThen;
  };
  const Way ways[] = {
      {"the file twice", false, false},
      {"the folder twice", true, true},
      {"the file, then its folder", false, true},
      {"the folder, then the file", true, false},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    Fixture f;
    const std::string tone = f.photos + "/tone.wav";
    testenv::WriteText(tone, "RIFF");
    f.PhotoAt("shot.jpg", 0);
    auto add = [&](bool folder) {
      if (folder)
        EXPECT_TRUE(f.lib.AddPhotosFromFolder(W(f.photos).c_str(), true, nullptr, nullptr));
      else
        f.lib.AddPhotoFiles({kyWStr_C(W(tone).c_str()), kyWStr_C(W(f.photos + "/shot.jpg").c_str())});
      EXPECT_EQ(f.lib.GetUnreadableCount(), 0);
    };
    add(way.folderFirst);
    CMedia* first = f.lib.FindMedia(W(tone).c_str());
    ASSERT_NE(first, nullptr);
    add(way.folderThen);
    EXPECT_EQ(f.lib.FindMedia(W(tone).c_str()), first);
    EXPECT_EQ(f.lib.GetMediaCount(), 1);
    EXPECT_EQ(f.lib.GetPhotoCount(), 1);
    ASSERT_EQ(f.Save(), 0);
    EXPECT_EQ(QueryRows(f.Db(), "SELECT fName FROM FileD WHERE fZero = 0 ORDER BY fName;"), "shot.jpg|tone.wav");
  }
}

TEST(PhotoLibrary, FolderScan) {
  Fixture f;
  fs::create_directories(f.photos + "/sub");
  f.PhotoAt("b.jpg", 100);
  f.PhotoAt("sub/a.jpg", 10);
  testenv::WriteText(f.photos + "/readme.txt", "hello");
  testenv::WriteText(f.photos + "/song.wav", "RIFF");
  // A link back to the folder must not be followed for ever.
  fs::create_directory_symlink(f.photos, f.photos + "/sub/loop");

  std::vector<std::string> texts;
  auto progress = [](int percent, const kyWChar* text, void* data) {
    static_cast<std::vector<std::string>*>(data)->push_back(std::to_string(percent) + " " + A(text));
    return true;
  };
  EXPECT_TRUE(f.lib.AddPhotosFromFolder(W(f.photos).c_str(), true, progress, &texts));
  EXPECT_EQ(f.lib.GetPhotoCount(), 2);
  EXPECT_EQ(f.lib.GetMediaCount(), 1);  // the text file is neither
  ASSERT_NE(f.lib.GetCurPhoto(), nullptr);
  // The list was empty: the earliest photo is current.
  EXPECT_EQ(A(f.lib.GetCurPhoto()->GetFileName()), "a.jpg");
  // Sub-folders first, then files, each with its share of the folder.
  ASSERT_GE(texts.size(), 4u);
  // The text is the count of photos added so far (process-wide) and the name.
  EXPECT_EQ(texts[0].substr(0, 2), "0 ");
  EXPECT_EQ(texts[0].substr(texts[0].size() - 4), " sub");
  EXPECT_EQ(texts.back().substr(texts.back().size() - 9), " song.wav");

  // Adding to a list that has photos keeps the current one.
  f.lib.SetCurPhoto(f.lib.GetLastPhoto());
  fs::create_directories(f.photos + "/more");
  f.PhotoAt("more/c.jpg", 1);
  EXPECT_TRUE(f.lib.AddPhotosFromFolder(W(f.photos + "/more").c_str(), false, nullptr, nullptr));
  EXPECT_EQ(A(f.lib.GetCurPhoto()->GetFileName()), "b.jpg");
  EXPECT_EQ(f.lib.GetPhotoCount(), 3);

  // A callback that answers false stops the scan before the next entry.
  Fixture g;
  g.PhotoAt("x.jpg", 0);
  auto stop = [](int, const kyWChar*, void*) { return false; };
  EXPECT_FALSE(g.lib.AddPhotosFromFolder(W(g.photos).c_str(), true, stop, nullptr));
  EXPECT_EQ(g.lib.GetPhotoCount(), 0);
}

TEST(PhotoLibrary, FolderScanSkipsHiddenEntriesAndReportsFilesItCannotTake) {
  Fixture f;
  f.PhotoAt("good.jpg", 0);
  // A killed write leaves a whole copy of the photo in a hidden folder.
  fs::create_directories(f.photos + "/.good.jpg.Ab3xYz");
  fs::copy_file(f.photos + "/good.jpg", f.photos + "/.good.jpg.Ab3xYz/good.jpg");
  // A hidden file is the user's backup (or another program's), never a photo.
  fs::copy_file(f.photos + "/good.jpg", f.photos + "/.good.jpg.backup");
  // A FIFO would block the read for ever, /dev/zero never ends, and a name
  // that is no UTF-8 cannot be carried by the wide path.
  ASSERT_EQ(::mkfifo((f.photos + "/pipe.jpg").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", f.photos + "/zero.jpg");
  f.PhotoAt("caf\xe9.jpg", 10);
  // Not photos nor media by their names: passed over without a word.
  ASSERT_EQ(::mkfifo((f.photos + "/readme.txt").c_str(), 0600), 0);
  testenv::WriteText(f.photos + "/notes\xe9.txt", "x");
  EXPECT_TRUE(f.lib.AddPhotosFromFolder(W(f.photos).c_str(), true, nullptr, nullptr));
  EXPECT_EQ(f.lib.GetPhotoCount(), 1);
  EXPECT_EQ(f.lib.GetMediaCount(), 0);
  // The FIFO and the device are named as no regular files.
  EXPECT_EQ(f.lib.GetUnreadableCount(), 1);
  EXPECT_EQ(f.lib.GetNotAFileCount(), 2);
  std::vector<std::string> names, special;
  for (const kyWStr_C& n : f.lib.GetUnreadableNames())
    names.push_back(A(n));
  for (const kyWStr_C& n : f.lib.GetNotAFileNames())
    special.push_back(A(n));
  EXPECT_EQ(names, (std::vector<std::string>{"caf\xef\xbf\xbd.jpg"}));
  EXPECT_EQ(special, (std::vector<std::string>{"pipe.jpg", "zero.jpg"}));

  // Only the first names are kept; the next scan starts afresh.
  Fixture g;
  for (int i = 0; i < 8; ++i)
    ASSERT_EQ(::mkfifo((g.photos + "/m" + std::to_string(i) + ".MP4").c_str(), 0600), 0);
  EXPECT_TRUE(g.lib.AddPhotosFromFolder(W(g.photos).c_str(), true, nullptr, nullptr));
  EXPECT_EQ(g.lib.GetNotAFileCount(), 8);
  ASSERT_EQ(g.lib.GetNotAFileNames().size(), CPhotoManager::kUnreadableNamesKept);
  EXPECT_EQ(A(g.lib.GetNotAFileNames()[0]), "m0.MP4");
  fs::remove_all(g.photos);
  fs::create_directories(g.photos);
  EXPECT_TRUE(g.lib.AddPhotosFromFolder(W(g.photos).c_str(), true, nullptr, nullptr));
  EXPECT_EQ(g.lib.GetNotAFileCount(), 0);
  EXPECT_TRUE(g.lib.GetNotAFileNames().empty());
}

// Every photo or media file the scan saw but did not add is counted, for
// whatever reason; a folder whose listing fails (as on a damaged card) is
// named and the scan goes on with the rest.
TEST(PhotoLibrary, FolderScanCountsPhotosItDidNotAddAndNamesFoldersItCouldNotRead) {
  Fixture f;
  const std::string good = f.PhotoAt("good.jpg", 0);
  testenv::WriteText(f.photos + "/notes.jpg", "a text, not a photo");
  const std::vector<unsigned char> whole = testenv::ReadBytes(good);
  testenv::WriteBytes(f.photos + "/cut.JPG", std::vector<unsigned char>(whole.begin(), whole.begin() + 40));
  testenv::WriteText(f.photos + "/empty.png", "");
  testenv::WriteText(f.photos + "/readme.txt", "not a photo by its name: no word");
  fs::create_directories(f.photos + "/2023/inner");
  f.PhotoAt("2023/inner/deep.jpg", 5);
  fs::create_directories(f.photos + "/2024");
  f.PhotoAt("2024/later.jpg", 20);
  plat::FailingFileOps failing;
  failing.FailOn(plat::FailingFileOps::kList, "/2023", 0, EIO);
  {
    plat::ScopedFiles scope(failing);
    EXPECT_TRUE(f.lib.AddPhotosFromFolder(W(f.photos).c_str(), true, nullptr, nullptr));
  }
  EXPECT_EQ(f.lib.GetPhotoCount(), 2);
  EXPECT_EQ(f.lib.GetMediaCount(), 0);
  EXPECT_EQ(f.lib.GetUnreadableCount(), 3);
  std::vector<std::string> names, folders;
  for (const kyWStr_C& n : f.lib.GetUnreadableNames())
    names.push_back(A(n));
  for (const kyWStr_C& n : f.lib.GetUnreadableFolders())
    folders.push_back(A(n));
  EXPECT_EQ(names, (std::vector<std::string>{"cut.JPG", "empty.png", "notes.jpg"}));
  EXPECT_EQ(f.lib.GetUnreadableFolderCount(), 1);
  EXPECT_EQ(folders, std::vector<std::string>{f.photos + "/2023"});

  // Photos already in the list are no failure; the chosen folder itself is
  // named when it cannot be read.
  EXPECT_TRUE(f.lib.AddPhotosFromFolder(W(f.photos + "/2024").c_str(), true, nullptr, nullptr));
  EXPECT_EQ(f.lib.GetUnreadableCount(), 0);
  EXPECT_EQ(f.lib.GetUnreadableFolderCount(), 0);
  EXPECT_TRUE(f.lib.AddPhotosFromFolder(W(f.photos + "/gone").c_str(), true, nullptr, nullptr));
  EXPECT_EQ(f.lib.GetUnreadableCount(), 0);
  ASSERT_EQ(f.lib.GetUnreadableFolders().size(), 1u);
  EXPECT_EQ(A(f.lib.GetUnreadableFolders()[0]), f.photos + "/gone");
}

struct Fired {
  Fired() : id(CEventTrigger::g_EventTrigger().Subscribe(On, this)) {}
  ~Fired() { CEventTrigger::g_EventTrigger().Unsubscribe(id); }
  static void On(int32_t, int32_t event, void* data, void* self)
  {
    if (event == DBModified) static_cast<Fired*>(self)->events.push_back(*EventData<DBModified>(data));
  }
  int32_t id;
  std::vector<evDBModified_S> events;
};

TEST(PhotoLibrary, RemovingPhotos) {
  Fixture f;
  f.Track("a", {{0, 10, 50}});
  CPhoto* a = f.lib.AddPhoto(W(f.PhotoAt("a.jpg", 0)).c_str());
  CPhoto* b = f.lib.AddPhoto(W(f.PhotoAt("b.jpg", 60)).c_str());
  CPhoto* c = f.lib.AddPhoto(W(f.PhotoAt("c.jpg", 7200)).c_str());
  f.lib.AutoBind();
  // a and b share one automatic placemark; c is too far in time for one.
  qelPOI_C* shared = a->GetPlacemark();
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(b->GetPlacemark(), shared);
  const int32_t sharedId = shared->GetID();

  // The current photo moves to the next one, or to the previous at the end.
  f.lib.SetCurPhoto(f.lib.GetFirstPhoto());
  Fired fired;
  f.lib.RemovePhoto(a);
  EXPECT_EQ(f.lib.GetCurPhoto(), b);
  EXPECT_TRUE(fired.events.empty());  // the placemark still holds b
  EXPECT_FALSE(shared->IsFree());
  EXPECT_EQ(Records(f.proj, 5), 2);

  f.lib.SetCurPhoto(c);
  f.lib.RemovePhoto(c);
  EXPECT_EQ(f.lib.GetCurPhoto(), b);

  f.lib.RemovePhoto(b);
  EXPECT_EQ(f.lib.GetCurPhoto(), nullptr);
  EXPECT_EQ(f.lib.GetPhotoCount(), 0);
  EXPECT_EQ(f.lib.GetFirstPhoto(), nullptr);
  ASSERT_EQ(fired.events.size(), 1u);
  EXPECT_EQ(fired.events[0].kind, DBModPOIDeleted);
  EXPECT_EQ(fired.events[0].id, sharedId);
  EXPECT_EQ(f.proj->GetObject(qelUT_POI, sharedId), nullptr);
  EXPECT_EQ(Records(f.proj, 5), 0);

  // A user's placemark stays when its last photo goes.
  CPhoto* d = f.lib.AddPhoto(W(f.PhotoAt("d.jpg", 0)).c_str());
  qelPOI_C* mine = f.proj->CreatePOI(u"Mine", f.mgr.GetPlaceMarkType(), kyIntPoint_S(0, 0), kyGeoPoint_S(1, 2, 0),
                                     f.proj->GetWorldMap(), 0);
  d->SetPlacemark(mine, false);
  f.lib.RemovePhoto(d);
  EXPECT_FALSE(mine->IsFree());
}

// A photo whose file is missing at the opening (an unplugged drive) keeps
// its record, its comment and its placemark, listed as missing; it is back
// when its file is, at the next opening or when its path is added again.
TEST(PhotoLibrary, LoadsFromTheProjectAndKeepsPhotosWhoseFilesAreMissing) {
  Fixture f;
  const std::string kept = f.PhotoAt("kept.jpg", 0);
  const std::string gone = f.PhotoAt("gone.jpg", 3660);
  const std::string clip = f.photos + "/clip.avi";
  testenv::WriteText(clip, "x");
  f.Track("a", {{0, 10, 50}, {3600000, 12, 50}});
  CPhoto* photo = f.lib.AddPhoto(W(kept).c_str());
  CPhoto* away = f.lib.AddPhoto(W(gone).c_str());
  f.lib.AddPhoto(W(clip).c_str());
  photo->SetComment(u"Kept");
  away->SetComment(u"Away");
  f.lib.AutoBind();
  const int32_t placemarkId = photo->GetPlacemark()->GetID();
  ASSERT_NE(away->GetPlacemark(), nullptr);
  const int32_t awayPlacemark = away->GetPlacemark()->GetID();
  ASSERT_NE(awayPlacemark, placemarkId);
  const int32_t awayRecord = away->GetFileRecord()->GetID();
  const std::string saved = f.photos + "/saved.jpg";
  fs::rename(gone, saved);

  f.lib.LoadFromProject();
  EXPECT_EQ(f.lib.GetPhotoCount(), 2);
  EXPECT_EQ(f.lib.GetMediaCount(), 1);
  EXPECT_EQ(Records(f.proj, 5), 2);
  EXPECT_EQ(f.lib.GetMissingCount(), 1);
  CPhoto* again = f.lib.GetFirstPhoto();
  EXPECT_EQ(f.lib.GetCurPhoto(), again);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(A(again->GetComment()), "Kept");
  ASSERT_NE(again->GetPlacemark(), nullptr);
  EXPECT_EQ(again->GetPlacemark()->GetID(), placemarkId);
  EXPECT_FALSE(again->IsManualPlaced());
  double lat, lon, alt;
  EXPECT_TRUE(again->GetPosition(&lat, &lon, &alt));
  EXPECT_EQ(lon, 10);
  EXPECT_EQ(again->GetFileRecord()->GetData(), again);
  EXPECT_FALSE(f.lib.IsMissingRecord(again->GetFileRecord()));
  // The missing photo's placemark keeps its record and shows no photo.
  auto* spot = static_cast<qelPOI_C*>(f.proj->GetObject(qelUT_POI, awayPlacemark));
  ASSERT_NE(spot, nullptr);
  kyPtrList_C files, shown;
  ASSERT_EQ(spot->QueryFiles(&files, 5), 1);
  auto* rec = static_cast<qelMedia_C*>(files.GetHead());
  EXPECT_EQ(rec->GetID(), awayRecord);
  EXPECT_TRUE(f.lib.IsMissingRecord(rec));
  EXPECT_EQ(CPhoto::FromObject(spot), nullptr);
  EXPECT_EQ(f.lib.CollectShownFiles(spot, &shown), 0);
  std::vector<kyWStr_C> names;
  EXPECT_EQ(f.lib.CollectMissing(names, true), 1);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(A(names[0]), "gone.jpg");
  // A matching run leaves its placemark alone; adding the path while the
  // file is still away makes nothing.
  f.lib.AutoBind();
  EXPECT_NE(f.proj->GetObject(qelUT_POI, awayPlacemark), nullptr);
  EXPECT_EQ(f.lib.AddPhoto(W(gone).c_str()), nullptr);
  EXPECT_EQ(Records(f.proj, 5), 2);
  EXPECT_EQ(f.lib.GetMissingCount(), 1);

  // Back at the next opening, and when its path is added again.
  for (const bool reopen : {true, false}) {
    SCOPED_TRACE(reopen ? "reopened" : "added again");
    fs::rename(saved, gone);
    if (reopen)
      f.lib.LoadFromProject();
    else
      EXPECT_NE(f.lib.AddPhoto(W(gone).c_str()), nullptr);
    EXPECT_EQ(f.lib.GetPhotoCount(), 2);
    EXPECT_EQ(f.lib.GetMissingCount(), 0);
    EXPECT_EQ(Records(f.proj, 5), 2);
    CPhoto* back = f.lib.FindPhoto(W(gone).c_str());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetFileRecord()->GetID(), awayRecord);
    EXPECT_EQ(A(back->GetComment()), "Away");
    ASSERT_NE(back->GetPlacemark(), nullptr);
    EXPECT_EQ(back->GetPlacemark()->GetID(), awayPlacemark);
    EXPECT_EQ(CPhoto::FromObject(back->GetPlacemark()), back);
    EXPECT_TRUE(testenv::FileExists(A(f.lib.GetThumbnailPath(back))));
    if (reopen) {
      fs::rename(gone, saved);
      f.lib.LoadFromProject();
      ASSERT_EQ(f.lib.GetMissingCount(), 1);
    }
  }

  // Closing the project empties the lists and keeps the settings.
  f.lib.SetMaxTimeDiff(30);
  f.lib.m_nGroupDistance = 70;
  f.lib.SetDisplayTimeZoneBias(-60);
  f.mgr.CloseActiveProject();
  EXPECT_EQ(f.lib.GetPhotoCount(), 0);
  EXPECT_EQ(f.lib.GetMediaCount(), 0);
  EXPECT_EQ(f.lib.GetMissingCount(), 0);
  EXPECT_EQ(f.lib.GetCurPhoto(), nullptr);
  EXPECT_EQ(f.lib.GetMaxTimeDiff(), 30);
  EXPECT_EQ(f.lib.m_nGroupDistance, 70);
  EXPECT_EQ(f.lib.GetDisplayTimeZoneBias(), -60);
}

// The missing photo is listed after the others, by name, comment and
// placemark; the runs over the list leave it (and its file, should it come
// back meanwhile) alone and name it; Remove Photo takes its record, its tag
// and its emptied placemark, for good.
TEST(PhotoLibrary, AMissingPhotoIsListedLeftOutByTheRunsAndRemoved) {
  Fixture f;
  const std::string gone = f.PhotoAt("gone.jpg", 3660);
  f.Track("a", {{0, 10, 50}, {3600000, 12, 50}});
  CPhoto* kept = f.lib.AddPhoto(W(f.PhotoAt("kept.jpg", 0)).c_str());
  CPhoto* away = f.lib.AddPhoto(W(gone).c_str());
  away->SetComment(u"Away");
  f.lib.AutoBind();
  ASSERT_TRUE(kept->GetPlacemark() && away->GetPlacemark());
  ASSERT_NE(kept->GetPlacemark(), away->GetPlacemark());
  const int32_t placemarkId = away->GetPlacemark()->GetID();
  const std::string saved = f.photos + "/saved.jpg";
  fs::rename(gone, saved);
  f.lib.LoadFromProject();

  CPhoto* missing = f.lib.GetLastPhoto();
  ASSERT_NE(missing, nullptr);
  ASSERT_TRUE(missing->IsMissing());
  EXPECT_FALSE(f.lib.GetFirstPhoto()->IsMissing());
  EXPECT_EQ(f.lib.GetCurPhoto(), f.lib.GetFirstPhoto());
  EXPECT_EQ(f.lib.FindPhoto(W(gone).c_str()), missing);
  EXPECT_EQ(A(missing->GetFileName()), "gone.jpg");
  EXPECT_EQ(A(missing->GetComment()), "Away");
  ASSERT_NE(missing->GetPlacemark(), nullptr);
  EXPECT_EQ(missing->GetPlacemark()->GetID(), placemarkId);
  EXPECT_TRUE(f.lib.IsMissingRecord(missing->GetFileRecord()));
  EXPECT_EQ(CPhoto::FromObject(missing->GetPlacemark()), nullptr);
  kyPtrList_C onIt;
  EXPECT_EQ(f.lib.GetPlacemarkPhotos(missing->GetPlacemark(), &onIt), 0);

  // Its file back under it, not yet read: no run reads or writes it (the
  // stamp, as the export, goes by IsFileThere).
  fs::copy_file(saved, gone);
  const std::vector<uint8_t> bytes = testenv::ReadBytes(gone);
  EXPECT_FALSE(CPhotoManager::IsFileThere(missing));
  missing->SetPosition(1, 2, 3);
  f.lib.WriteGpsToPhotos(nullptr, nullptr);
  EXPECT_EQ(f.lib.GetUnsavedCount(), 0);
  std::vector<std::string> said;
  auto note = [](int, const kyWChar* text, void* data) {
    static_cast<std::vector<std::string>*>(data)->push_back(A(text));
    return true;
  };
  EXPECT_TRUE(f.lib.ShiftAllTimes(true, 0, 1, 0, 0, note, &said));
  for (const std::string& text : said)
    EXPECT_EQ(text.find("Can not"), std::string::npos) << text;
  EXPECT_EQ(testenv::ReadBytes(gone), bytes);
  EXPECT_FALSE(fs::exists(gone + "_original"));
  std::vector<kyWStr_C> names;
  EXPECT_EQ(f.lib.CollectMissing(names, false), 1);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(A(names[0]), "gone.jpg");
  // A matching run keeps its placemark and its link to it.
  f.lib.AutoBind();
  ASSERT_NE(missing->GetPlacemark(), nullptr);
  EXPECT_EQ(missing->GetPlacemark()->GetID(), placemarkId);
  fs::remove(gone);

  Fired fired;
  f.lib.RemovePhoto(missing);
  EXPECT_EQ(f.lib.GetPhotoCount(), 1);
  EXPECT_EQ(f.lib.GetMissingCount(), 0);
  EXPECT_EQ(f.lib.FindPhoto(W(gone).c_str()), nullptr);
  EXPECT_EQ(Records(f.proj, 5), 1);
  EXPECT_EQ(f.proj->GetObject(qelUT_POI, placemarkId), nullptr);
  ASSERT_EQ(fired.events.size(), 1u);
  EXPECT_EQ(fired.events[0].kind, DBModPOIDeleted);
  names.clear();
  EXPECT_EQ(f.lib.CollectMissing(names, true), 0);
  ASSERT_EQ(f.Save(), 0);
  f.lib.LoadFromProject();
  EXPECT_EQ(f.lib.GetPhotoCount(), 1);
  EXPECT_EQ(f.lib.GetMissingCount(), 0);
}

// What the program writes beside the photos is no photo of the user's: the
// upright copy of a sideways photo and the unstamped file of a stamped one
// are left out of the folder scan, each time the folder is added; files of
// the user's that merely look alike are added as any. Remove Photo takes the
// upright copy with its photo.
TEST(PhotoLibrary, FolderScanLeavesOutTheFilesTheProgramMadeBesideThePhotos) {
  Fixture f;
  enum Kind { kUpright, kSideways, kCopyOf };
  struct Entry {
    const char* name;
    Kind kind;
    const char* of;  // kCopyOf: the file copied
    bool added;
  } entries[] = {
      {"side.jpg", kSideways, nullptr, true},
      {"Straße 写真.JPG", kSideways, nullptr, true},
      {"a.jpg", kUpright, nullptr, true},
      {"a.jpg_original", kCopyOf, "a.jpg", false},
      {"B.JPG", kUpright, nullptr, true},
      {"B.JPG_original", kCopyOf, "B.JPG", false},
      {"Ünï.jpg", kUpright, nullptr, true},
      {"Ünï.jpg_original", kCopyOf, "Ünï.jpg", false},
      // The user's: a ".r" name beside an upright photo, an "_original"
      // with nothing beside it, and one of another letter case.
      {"up.jpg", kUpright, nullptr, true},
      {"up.r.jpg", kCopyOf, "up.jpg", true},
      {"lone.jpg_original", kCopyOf, "a.jpg", true},
      {"b.jpg_original", kCopyOf, "a.jpg", true},
  };
  int shot = 0;
  for (const Entry& e : entries) {
    if (e.kind == kCopyOf) {
      fs::copy_file(f.photos + "/" + e.of, f.photos + "/" + e.name);
      continue;
    }
    JpegTags tags;
    tags.shot = ExifDate(T0() + uint64_t(++shot) * kMinute);
    if (e.kind == kSideways) {
      // Off the block grid: the upright copy is made beside the photo.
      tags.width = 50;
      tags.height = 30;
      tags.orientation = 6;
    }
    f.Photo(e.name, tags);
  }
  auto listed = [&] {
    std::vector<std::string> names;
    for (CPhoto* p = f.lib.GetFirstPhoto(); p; p = p->m_pNext)
      names.push_back(A(p->GetFileName()));
    std::sort(names.begin(), names.end());
    return names;
  };
  std::vector<std::string> want;
  for (const Entry& e : entries)
    if (e.added)
      want.push_back(e.name);
  std::sort(want.begin(), want.end());
  const std::string copy = f.photos + "/side.r.jpg";
  // Added once, added again, and added anew after the project reopened.
  for (const char* round : {"first", "again", "reopened"}) {
    SCOPED_TRACE(round);
    if (std::string(round) == "reopened")
      f.lib.ClearPhotos();
    EXPECT_TRUE(f.lib.AddPhotosFromFolder(W(f.photos).c_str(), false, nullptr, nullptr));
    EXPECT_EQ(listed(), want);
    EXPECT_EQ(f.lib.GetUnreadableCount(), 0);
    EXPECT_TRUE(fs::exists(copy));
    EXPECT_TRUE(fs::exists(f.photos + "/Straße 写真.r.JPG"));
  }

  f.lib.RemovePhoto(f.lib.FindPhoto(W(f.photos + "/side.jpg").c_str()));
  EXPECT_FALSE(fs::exists(copy));
  f.lib.RemovePhoto(f.lib.FindPhoto(W(f.photos + "/up.jpg").c_str()));
  EXPECT_TRUE(fs::exists(f.photos + "/up.r.jpg"));
  EXPECT_TRUE(fs::exists(f.photos + "/a.jpg_original"));
}

TEST(PhotoLibrary, AChangedTimeReordersTheLists) {
  Fixture f;
  CPhoto* a = f.lib.AddPhoto(W(f.PhotoAt("a.jpg", 0)).c_str());
  CPhoto* b = f.lib.AddPhoto(W(f.PhotoAt("b.jpg", 3600)).c_str());
  ASSERT_EQ(f.lib.GetFirstPhoto(), a);
  ASSERT_TRUE(a->WriteDateTime(int64_t(2 * 3600 * kSecond)));
  EXPECT_EQ(a->GetShotTime(), T0() + 2 * 3600 * kSecond);
  EXPECT_EQ(f.lib.GetFirstPhoto(), b);
  EXPECT_EQ(f.lib.GetLastPhoto(), a);

  for (const char* name : {"one.wav", "two.wav"}) testenv::WriteText(f.photos + "/" + name, "x");
  CMedia* one = f.lib.AddMedia(W(f.photos + "/one.wav").c_str());
  CMedia* two = f.lib.AddMedia(W(f.photos + "/two.wav").c_str());
  ASSERT_NE(one, nullptr);
  one->ShiftTime(int64_t(-3600 * kSecond));
  EXPECT_EQ(f.lib.GetFirstMedia(), one);
  two->ShiftTime(int64_t(-7200 * kSecond));
  EXPECT_EQ(f.lib.GetFirstMedia(), two);
}

TEST(PhotoLibrary, QueriesOverThePhotos) {
  Fixture f;
  JpegTags tags;
  tags.shot = ExifDate(T0());
  tags.model = "X100";
  CPhoto* a = f.lib.AddPhoto(W(f.Photo("a.jpg", tags)).c_str());
  tags.shot = ExifDate(T0() + kMinute);
  CPhoto* b = f.lib.AddPhoto(W(f.Photo("b.jpg", tags)).c_str());
  tags.model = "";
  f.lib.AddPhoto(W(f.Photo("c.jpg", tags)).c_str());
  std::vector<kyWStr_C> names{kyWStr_C(u"Other")};
  EXPECT_EQ(f.lib.GetCameraNames(names), 2);
  EXPECT_EQ(A(names[1]), "X100");
  kyPtrList_C list;
  EXPECT_EQ(f.lib.GetCameraPhotos(&list, u"X100"), 2);
  EXPECT_EQ(list.GetHead(), a);

  f.Track("a", {{0, 10, 50}});
  f.lib.AutoBind();
  qelPOI_C* user = f.proj->CreatePOI(u"User", f.mgr.GetPlaceMarkType(), kyIntPoint_S(0, 0), kyGeoPoint_S(40, 2, 0),
                                     f.proj->GetWorldMap(), 0);
  kyPtrList_C photos, placemarks;
  photos.AddTail(b);
  EXPECT_EQ(f.lib.CollectExportPlacemarks(&photos, &placemarks), 2);
  EXPECT_EQ(placemarks.GetHead(), b->GetPlacemark());
  EXPECT_EQ(placemarks.GetTail(), user);
  kyPtrList_C onIt;
  EXPECT_EQ(f.lib.GetPlacemarkPhotos(b->GetPlacemark(), &onIt), 3);
  EXPECT_EQ(f.lib.GetPlacemarkPhotos(nullptr, &onIt), 0);
}

TEST(PhotoLibrary, OwnFolderGoesWithTheLibrary) {
  std::string folder;
  {
    CPhotoManager lib;
    folder = A(lib.GetTempFolder());
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(A(lib.GetGoogleEarthFolder()), folder + "/GoogleEarth");
    testenv::WriteText(folder + "/p1.jpg", "x");
  }
  EXPECT_FALSE(fs::exists(folder));
}

TEST(PhotoLibrary, RotatingWritesTheThumbnailAgain) {
  Fixture f;
  JpegTags tags;
  tags.shot = ExifDate(T0());
  tags.width = 320;
  tags.height = 240;
  CPhoto* photo = f.lib.AddPhoto(W(f.Photo("a.jpg", tags)).c_str());
  ASSERT_NE(photo, nullptr);
  const std::string thumb = A(f.lib.GetThumbnailPath(photo));
  plat::ImageInfo info;
  ASSERT_TRUE(plat::ProbeImageFile(thumb, info).ok());
  EXPECT_EQ(info.width, 160);
  EXPECT_EQ(info.height, 120);
  ASSERT_TRUE(f.lib.RotatePhoto(photo, kPhotoRotateCW));
  ASSERT_TRUE(plat::ProbeImageFile(thumb, info).ok());
  EXPECT_EQ(info.width, 90);
  EXPECT_EQ(info.height, 120);
  // The photo file itself stays as it was.
  ASSERT_TRUE(plat::ProbeImageFile(f.photos + "/a.jpg", info).ok());
  EXPECT_EQ(info.width, 320);
}

}  // namespace
