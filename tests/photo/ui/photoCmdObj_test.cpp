// The photo commands: what each records, the events and pages they cause,
// replay of a record file, and edited records with bad members.
#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "CMedia.h"
#include "CPhoto.h"
#include "CPhotoManager.h"
#include "photoUiTestUtil.h"
#include "prjCmdObj.h"
#include "prjServices.h"
#include "qelProj.h"
#include "qelRecords.h"
#include "resStrings.h"
#include "smallDisk.h"
#include "stringTableScope.h"
#include "uiTestApp.h"

namespace fs = std::filesystem;

namespace {

using namespace phototest;

const char kEnd[] = " );\r\r\n";

TEST(PhotoCommands, RecordLinesAndEvents) {
  UiFixture f;
  f.StartRecord();
  BusRecorder bus;
  const std::string a = f.PhotoAt("a.jpg", 0), b = f.PhotoAt("b.jpg", 60);
  testenv::WriteText(f.photos + "/clip.wav", "RIFF");

  // Media only: MediaChange, no PhotoChange.
  EXPECT_EQ(g_PhotoCmdObj()->AddPhotoFromFiles({W(f.photos + "/clip.wav").c_str()}).status, CmdDone);
  EXPECT_EQ(bus.Count(MediaChange, 0), 1);
  EXPECT_EQ(bus.Count(PhotoChange), 0);
  EXPECT_EQ(g_PhotoCmdObj()->AddPhotoFromFiles({W(a).c_str(), W(b).c_str()}).status, CmdDone);
  EXPECT_EQ(bus.Count(PhotoChange, 0), 1);
  EXPECT_EQ(f.lib.GetPhotoCount(), 2);
  // An empty list does nothing and records nothing.
  CmdResult_S none = g_PhotoCmdObj()->AddPhotoFromFiles({});
  EXPECT_EQ(none.status, CmdNotRun);
  EXPECT_EQ(none.result.GetType(), kyJT_None);

  CmdResult_S done = g_PhotoCmdObj()->ShiftPhotoTime(0, u"", false, 0, 1, 0, 0);
  EXPECT_EQ(done.status, CmdDone);
  kyWChar* text = done.result.ToString(u"", true);
  EXPECT_EQ(A(text), R"( { "return" : "true" } )");
  kyFree(text);
  EXPECT_EQ(bus.Count(MediaSelect), 1);
  EXPECT_EQ(bus.Count(DBModified, DBModPhotoTimes), 1);
  g_PhotoCmdObj()->ShiftPhotoTime(2, u"TestCam", true, 1, 2, 3, 4);
  g_PhotoCmdObj()->PhotoGeoTag();
  EXPECT_EQ(bus.Count(PhotoChange, 3), 1);
  g_PhotoCmdObj()->RemovePhoto(f.lib.FindPhoto(W(b).c_str()));
  EXPECT_EQ(bus.Count(PhotoChange, 1), 1);

  const std::string expected =
      "addPhotoFromFiles( { \"fileNameList\" :  [ \"" + f.photos + "/clip.wav\" ]  }" + kEnd +
      "addPhotoFromFiles( { \"fileNameList\" :  [ \"" + a + "\" , \"" + b + "\" ]  }" + kEnd +
      "shiftPhotoTime( { \"shiftPhotoRule\" : \"allPhotos\" , \"timePeriod\" : \"-:0:1:0:0\" }" + kEnd +
      "shiftPhotoTime( { \"cameraName\" : \"TestCam\" , \"shiftPhotoRule\" : \"byCamera\" , \"timePeriod\" : "
      "\"+:1:2:3:4\" }" + kEnd + "photoGeoTag();\r\r\n" + "removePhoto( { \"photoName\" : \"" + b + "\" }" + kEnd;
  EXPECT_EQ(f.RecordText(), expected);
}

// Playlists and MIDI files, which nothing plays, are named with the files
// of no kind when chosen, and not added; the sound chosen with them is. A
// folder's scan passes them as it passes other files.
TEST(PhotoCommands, PlaylistsAndMidiAreNamedAndNotAdded) {
  UiFixture f;
  const struct {
    std::vector<std::string> names;
    const char* said;
  } cases[] = {
      {{"tone.wav", "list.m3u", "list.WAX", "list.wmx", "list.wpl", "list.wvx"},
       "5 file(s) are neither photos nor media that can be played, and were not added: list.m3u, list.WAX, list.wmx, "
       "list.wpl, list.wvx"},
      {{"song.mid", "song.midi", "song.RMI", "clip.avi"},
       "3 file(s) are neither photos nor media that can be played, and were not added: song.mid, song.midi, "
       "song.RMI"},
  };
  int media = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    std::vector<kyWStr_C> paths;
    for (const std::string& name : c.names) {
      testenv::WriteText(f.photos + "/" + name, "#EXTM3U\nMThd\n");
      paths.push_back(W(f.photos + "/" + name).c_str());
    }
    f.ui.ClearShown();
    EXPECT_EQ(g_PhotoCmdObj()->AddPhotoFromFiles(paths).status, CmdDone);
    EXPECT_EQ(f.lib.GetMediaCount(), ++media);
    ASSERT_EQ(f.ui.GetShown().size(), 1u);
    EXPECT_EQ(A(f.ui.GetShown().front().text), c.said);
  }
  const std::string folder = f.photos + "/scan";
  fs::create_directories(folder);
  for (const char* name : {"more.wav", "list.m3u", "song.mid", "list.asx"})
    testenv::WriteText(folder + "/" + name, "RIFF");
  EXPECT_TRUE(f.lib.AddPhotosFromFolder(W(folder).c_str(), false, nullptr, nullptr));
  EXPECT_EQ(f.lib.GetMediaCount(), media + 1);
  EXPECT_EQ(f.lib.GetUnknownKindCount(), 0);
  EXPECT_EQ(f.lib.GetUnreadableCount(), 0);
}

TEST(PhotoCommands, AttachAndDetach) {
  UiFixture f;
  f.StartRecord();
  BusRecorder bus;
  const std::string a = f.PhotoAt("a.jpg", 0);
  qelPOI_C* poi = f.proj->CreatePOI(u"Spot", f.mgr.GetPlaceMarkType(), kyIntPoint_S(0, 0), kyGeoPoint_S(151.2, -33.8, 0), nullptr, 0);
  ASSERT_NE(poi, nullptr);
  EXPECT_EQ(g_PhotoCmdObj()->AttachPhoto(nullptr, {W(a).c_str()}).status, CmdNotRun);
  EXPECT_EQ(g_PhotoCmdObj()->AttachPhoto(poi, {}).status, CmdNotRun);
  EXPECT_EQ(g_PhotoCmdObj()->AttachPhoto(poi, {W(a).c_str(), u"/nowhere/x.jpg"}).status, CmdDone);
  CPhoto* photo = f.lib.FindPhoto(W(a).c_str());
  ASSERT_NE(photo, nullptr);
  EXPECT_EQ(photo->GetPlacemark(), poi);
  EXPECT_TRUE(photo->IsManualPlaced());
  EXPECT_EQ(g_PhotoCmdObj()->DetachPhoto({photo}).status, CmdDone);
  EXPECT_EQ(photo->GetPlacemark(), nullptr);
  EXPECT_FALSE(photo->IsManualPlaced());
  EXPECT_EQ(bus.Count(DBModified, DBModRecord), 1);
  EXPECT_NE(f.proj->GetObject(qelUT_POI, poi->GetID()), nullptr);  // the placemark stays
  const std::string id = std::to_string(poi->GetID());
  EXPECT_EQ(f.RecordText(), "attachPhoto( { \"photoAry\" :  [ \"" + a + "\" , \"/nowhere/x.jpg\" ]  , \"placemarkId\" : " +
                                id + " }" + kEnd + "detachPhoto( { \"photoAry\" :  [ \"" + a + "\" ]  }" + kEnd);
}

// A record file as a user may have edited it, replayed.
void Replay(UiFixture& f, const std::string& lines)
{
  std::vector<unsigned char> bytes = {0xFF, 0xFE};
  const std::u16string text = W(lines);
  for (char16_t c : text) {
    bytes.push_back(static_cast<unsigned char>(c & 0xFF));
    bytes.push_back(static_cast<unsigned char>(c >> 8));
  }
  const std::string script = f.dir.file("play.txt");
  testenv::WriteBytes(script, bytes);
  g_CmdRegistry()->PlayScript(W(script).c_str());
}

TEST(PhotoCommands, ReplayRepeatsTheCalls) {
  UiFixture f;
  const std::string a = f.PhotoAt("a.jpg", 0), b = f.PhotoAt("b.jpg", 60);
  qelPOI_C* poi = f.proj->CreatePOI(u"Spot", f.mgr.GetPlaceMarkType(), kyIntPoint_S(0, 0), kyGeoPoint_S(151.2, -33.8, 0), nullptr, 0);
  f.StartRecord();
  const std::string id = std::to_string(poi->GetID());
  const std::string script =
      "addPhotoFromFolder( { \"folderName\" : \"" + f.photos + "\" }" + kEnd +
      "attachPhoto( { \"photoAry\" :  [ \"" + a + "\" , \"" + b + "\" ]  , \"placemarkId\" : " + id + " }" + kEnd +
      "shiftPhotoTime( { \"shiftPhotoRule\" : \"allPhotos\" , \"timePeriod\" : \"+:0:1:0:0\" }" + kEnd +
      "uploadPhoto2Flickr( { \"anything\" : 1 }" + kEnd;
  Replay(f, script);
  EXPECT_EQ(f.lib.GetPhotoCount(), 2);
  EXPECT_EQ(f.lib.FindPhoto(W(a).c_str())->GetPlacemark(), poi);
  EXPECT_EQ(f.lib.FindPhoto(W(a).c_str())->GetShotTime(), T0() + 60 * kMinute);
  // The same calls were recorded again; the upload records nothing.
  const std::string again = script.substr(0, script.rfind("uploadPhoto2Flickr"));
  EXPECT_EQ(f.RecordText(), again);
}

TEST(PhotoCommands, EditedRecordsWithBadMembers) {
  UiFixture f;
  const std::string a = f.PhotoAt("a.jpg", 0);
  ASSERT_TRUE(f.lib.AddPhoto(W(a).c_str()));
  f.StartRecord();
  BusRecorder bus;
  Replay(f, std::string("removePhoto( { \"photoName\" : \"/not/in/library.jpg\" }") + kEnd +
                "removePhoto( { \"photoName\" : 12 }" + kEnd +
                "attachPhoto( { \"photoAry\" :  [ \"" + a + "\" ]  , \"placemarkId\" : 99999 }" + kEnd +
                "attachPhoto( { \"photoAry\" : \"" + a + "\" , \"placemarkId\" : \"x\" }" + kEnd +
                "detachPhoto( { \"photoAry\" :  [ \"/not/here.jpg\" , 5 ] }" + kEnd +
                "addPhotoFromFiles( { \"fileNameList\" : 7 }" + kEnd);
  EXPECT_EQ(f.RecordText(), "");
  EXPECT_EQ(f.lib.GetPhotoCount(), 1);
  EXPECT_TRUE(bus.fired.empty());

  // Words in numbers read as 0, a short period reads missing numbers as 0,
  // an unknown rule is rule 0; nothing wraps.
  Replay(f, std::string("shiftPhotoTime( { \"shiftPhotoRule\" : \"sideways\" , \"timePeriod\" : \"+:x:1\" }") +
                kEnd + "shiftPhotoTime( { \"timePeriod\" : 5 }" + kEnd);
  EXPECT_EQ(f.lib.FindPhoto(W(a).c_str())->GetShotTime(), T0() + 60 * kMinute);
  EXPECT_EQ(f.RecordText(),
            std::string("shiftPhotoTime( { \"shiftPhotoRule\" : \"allPhotos\" , \"timePeriod\" : \"+:0:1:0:0\" }") +
                kEnd + "shiftPhotoTime( { \"shiftPhotoRule\" : \"allPhotos\" , \"timePeriod\" : \"-:0:0:0:0\" }" +
                kEnd);
}

TEST(PhotoCommands, ShiftSelectedWithoutSelectionStillRebinds) {
  UiFixture f;
  // The list pane selects nothing.
  photoUiSetSelectionFn([] { return std::vector<CPhoto*>(); });
  const std::string a = f.PhotoAt("a.jpg", 0);
  ASSERT_TRUE(f.lib.AddPhoto(W(a).c_str()));
  BusRecorder bus;
  EXPECT_EQ(g_PhotoCmdObj()->ShiftPhotoTime(1, u"", true, 0, 1, 0, 0).status, CmdDone);
  EXPECT_EQ(f.lib.GetFirstPhoto()->GetShotTime(), T0());
  EXPECT_EQ(bus.Count(DBModified, DBModPhotoTimes), 1);
  // A camera model no photo has shifts nothing.
  g_PhotoCmdObj()->ShiftPhotoTime(2, u"Nobody's", true, 0, 1, 0, 0);
  EXPECT_EQ(f.lib.GetFirstPhoto()->GetShotTime(), T0());
}

TEST(PhotoCommands, GeotagErrorBoxAndRemoveWithPlacemark) {
  UiFixture f;
  const std::string a = f.PhotoAt("a.jpg", 0);
  CPhoto* photo = f.lib.AddPhoto(W(a).c_str());
  ASSERT_NE(photo, nullptr);
  photo->SetPosition(1, 2, 3);
  fs::remove(a);
  g_PhotoCmdObj()->PhotoGeoTag();
  ASSERT_EQ(f.ui.GetShown().size(), 1u);
  EXPECT_EQ(A(f.ui.GetShown()[0].text), "Can not save GPS data to a.jpg");
  EXPECT_EQ(f.ui.GetShown()[0].type, unsigned(MB_OK | MB_ICONERROR));
  // Many that fail come in one message, with their count and first names.
  for (int k = 1; k <= 6; ++k) {
    const std::string c = f.PhotoAt("c" + std::to_string(k) + ".jpg", k);
    f.lib.AddPhoto(W(c).c_str())->SetPosition(1, 2, 3);
    fs::remove(c);
  }
  g_PhotoCmdObj()->PhotoGeoTag();
  ASSERT_EQ(f.ui.GetShown().size(), 2u);
  EXPECT_EQ(A(f.ui.GetShown()[1].text), "Can not save GPS data to 7 photo(s): a.jpg, c1.jpg, c2.jpg, c3.jpg, c4.jpg, ...");
  EXPECT_EQ(f.ui.GetShown()[1].type, unsigned(MB_OK | MB_ICONERROR));

  // Removing a photo whose placemark stays tells the placemark's listeners.
  const std::string b = f.PhotoAt("b.jpg", 0);
  qelPOI_C* poi = f.proj->CreatePOI(u"Spot", f.mgr.GetPlaceMarkType(), kyIntPoint_S(0, 0), kyGeoPoint_S(151.2, -33.8, 0), nullptr, 0);
  g_PhotoCmdObj()->AttachPhoto(poi, {W(b).c_str()});
  BusRecorder bus;
  g_PhotoCmdObj()->RemovePhoto(f.lib.FindPhoto(W(b).c_str()));
  EXPECT_EQ(bus.Count(DBModified, DBModRecord), 1);
  EXPECT_EQ(bus.Count(PhotoChange, 1), 1);
}

}  // namespace

namespace {

// Write GPS Info shows its progress window before it reads the first
// photo, whatever the window's usual delay: the first photo alone can take
// seconds on a busy machine. Told by the order of what happens: when the
// window shows, the kernel has noted no opening of a photo yet.
// The one photo that could not be written is named in the interface
// language, as several are; its name is never read as a format.
TEST(PhotoCommands, GeotagErrorBoxForOnePhotoSpeaksTheInterfaceLanguage) {
  UiFixture f;
  SetResLanguage(0x0407);
  const EnglishAtEnd_C english;
  const std::string a = f.PhotoAt("a%d.jpg", 0);
  f.lib.AddPhoto(W(a).c_str())->SetPosition(1, 2, 3);
  fs::remove(a);
  g_PhotoCmdObj()->PhotoGeoTag();
  ASSERT_EQ(f.ui.GetShown().size(), 1u);
  EXPECT_EQ(A(f.ui.GetShown()[0].text), "GPS-Daten konnten nicht in a%d.jpg gespeichert werden");
}

TEST(PhotoCommands, GeotagShowsItsWindowBeforeTheFirstPhotoIsRead) {
  phototest::UiFixture f;
  for (const char* name : {"a.jpg", "b.jpg"}) {
    CPhoto* photo = f.lib.AddPhoto(phototest::W(f.PhotoAt(name, 30)).c_str());
    ASSERT_NE(photo, nullptr);
    photo->SetPosition(-33.8, 151.2, 5);
  }
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, f.photos.c_str(), IN_OPEN), 0);
  // The photos opened since the last call.
  auto opened = [watch] {
    std::vector<std::string> names;
    alignas(inotify_event) char buf[8192];
    for (ssize_t n; (n = ::read(watch, buf, sizeof buf)) > 0;)
      for (char* p = buf; p < buf + n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(p);
        const std::string name = e->len ? e->name : "";
        if (name == "a.jpg" || name == "b.jpg")
          names.push_back(name);
        p += sizeof(inotify_event) + e->len;
      }
    return names;
  };
  struct ShowSpy : QObject {
    std::function<void()> shown;
    bool eventFilter(QObject* o, QEvent* e) override
    {
      if (e->type() == QEvent::Show && dynamic_cast<CPDlg*>(o) && shown) {
        shown();
        shown = nullptr;
      }
      return false;
    }
  } spy;
  bool shown = false;
  std::vector<std::string> before;
  spy.shown = [&] {
    shown = true;
    before = opened();
  };
  qApp->installEventFilter(&spy);
  g_PhotoCmdObj()->PhotoGeoTag();
  qApp->removeEventFilter(&spy);
  const std::vector<std::string> after = opened();
  ::close(watch);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(before.empty()) << before.size() << " photo openings before the window, the first " << before[0];
  EXPECT_FALSE(after.empty()) << "the photos were written";
  EXPECT_TRUE(f.ui.GetShown().empty());
}

TEST(PhotoCommands, ProgressCallbackOverTheRunner) {
  phototest::UiFixture f;
  CPDlgRunner runner;
  runner.SetPosRange(0, 100);
  EXPECT_TRUE(photoCmdProgress(40, u"a.jpg", &runner));
  EXPECT_EQ(runner.GetDialog()->GetText(2), "a.jpg");
  EXPECT_EQ(runner.GetDialog()->Progress()->value(), 40);
  // After the button was pressed every call answers false and shows nothing new.
  runner.GetDialog()->OnCancel();
  EXPECT_FALSE(photoCmdProgress(60, u"b.jpg", &runner));
  EXPECT_EQ(runner.GetDialog()->GetText(2), "a.jpg");
  EXPECT_TRUE(photoCmdProgress(10, u"c.jpg", nullptr));
}

}  // namespace

namespace {

// The KMZ export command over the program's progress window: the window comes
// up with its title, and its Cancel button stops the run, leaving no file and
// no temporary folder.
TEST(PhotoCommands, KmzExportShowsProgressAndCancelStopsIt) {
  phototest::UiFixture f;
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
    ASSERT_NE(f.lib.AddPhoto(phototest::W(f.PhotoAt(name, 30)).c_str()), nullptr);
  f.Track("t", {{0, 151.2, -33.8}, {60000, 151.3, -33.9}});
  prjServices().newProgressDlg = uiNewPrjProgressDlg;
  // The user presses Cancel as soon as the window shows (the timer below);
  // three small photos pack faster than the window looks for input, so the
  // first run waits for that click before it packs anything.
  QString title;
  bool waitForUser = true;
  prjCmdHooks().exportKMZ = [&](const kyWChar* file, int edge, PrjCmdHooks_S::KmzProgress_T progress, void* data,
                                bool* denied, kyWStr_C*) {
    if (waitForUser) {
      EXPECT_TRUE(uitest::PumpUntil([&] { return !title.isEmpty(); }));
    }
    const bool ok = f.lib.ExportKMZ(file, edge, progress, data, false);
    *denied = !ok && f.lib.KmzDenied();
    return ok;
  };
  CPDlgRunner::SetShowDelay(0);

  QTimer user;
  user.setInterval(0);
  QObject::connect(&user, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* dlg = dynamic_cast<CPDlg*>(w); dlg && dlg->isVisible() && dlg->Button()->isVisible()) {
        title = dlg->GetTitle();
        dlg->Button()->click();
        user.stop();
      }
  });
  user.start();
  const std::string kmz = f.dir.file("out.kmz");
  EXPECT_NE(g_PrjCmdObj()->ExportKMZ(phototest::W(kmz).c_str()).status, CmdDone);
  user.stop();
  EXPECT_EQ(title, "Generating KMZ file...");
  EXPECT_FALSE(std::filesystem::exists(kmz));
  EXPECT_TRUE(f.ui.GetShown().empty()) << "the user's own Cancel needs no message";
  for (const auto& e : std::filesystem::directory_iterator(phototest::A(f.lib.GetTempFolder())))
    EXPECT_NE(e.path().filename().string().rfind("TMP", 0), 0u) << e.path();

  // Left alone, the same run writes the file.
  waitForUser = false;
  EXPECT_EQ(g_PrjCmdObj()->ExportKMZ(phototest::W(kmz).c_str()).status, CmdDone);
  EXPECT_TRUE(std::filesystem::exists(kmz));

  CPDlgRunner::SetShowDelay(600000);
  prjCmdHooks() = PrjCmdHooks_S();
  prjServices().newProgressDlg = nullptr;
}

}  // namespace

namespace {

// A KMZ file that cannot be written says so, as the project and track exports
// do, and leaves nothing behind.
TEST(PhotoCommands, KmzExportToAnUnwritableTargetSaysSo) {
  phototest::UiFixture f;
  ASSERT_NE(f.lib.AddPhoto(phototest::W(f.PhotoAt("a.jpg", 30)).c_str()), nullptr);
  f.Track("t", {{0, 151.2, -33.8}, {60000, 151.3, -33.9}});
  prjCmdHooks().exportKMZ = [&](const kyWChar* file, int edge, PrjCmdHooks_S::KmzProgress_T progress, void* data,
                                bool* denied, kyWStr_C*) {
    const bool ok = f.lib.ExportKMZ(file, edge, progress, data, false);
    *denied = !ok && f.lib.KmzDenied();
    return ok;
  };
  std::filesystem::create_directories(f.dir.file("folder.kmz"));
  for (const std::string& target : {f.dir.file("missing/out.kmz"), f.dir.file("folder.kmz"), std::string("/dev/full")}) {
    f.ui.ClearShown();
    EXPECT_EQ(g_PrjCmdObj()->ExportKMZ(phototest::W(target).c_str()).status, CmdFailed) << target;
    ASSERT_EQ(f.ui.GetShown().size(), 1u) << target;
    // Writing to /dev/full fails as a full disk does.
    EXPECT_EQ(phototest::A(f.ui.GetShown()[0].text.GetBuffer()),
              "Failed to create file - " + target + "!" + (target == "/dev/full" ? "\nThe disk is full." : ""));
    EXPECT_EQ(f.ui.GetShown()[0].type & MB_ICONMASK, static_cast<unsigned>(MB_ICONERROR));
  }
  EXPECT_FALSE(std::filesystem::exists(f.dir.file("missing")));
  EXPECT_TRUE(std::filesystem::is_empty(f.dir.file("folder.kmz")));
  for (const auto& e : std::filesystem::directory_iterator(phototest::A(f.lib.GetTempFolder())))
    EXPECT_NE(e.path().filename().string().rfind("TMP", 0), 0u) << e.path();

  // Written: no message.
  f.ui.ClearShown();
  EXPECT_EQ(g_PrjCmdObj()->ExportKMZ(phototest::W(f.dir.file("out.kmz")).c_str()).status, CmdDone);
  EXPECT_TRUE(f.ui.GetShown().empty());
  prjCmdHooks() = PrjCmdHooks_S();
}

// Files added while the project's disk is full, chosen by name or found in
// a folder: none is taken in half (no record, no list entry, no placemark),
// one message names them and says why, and with room again the same add
// takes them whole.
TEST(PhotoCommands, AddOnAFullProjectDiskAddsNothingAndSaysWhy) {
  for (const bool fromFolder : {false, true}) {
    SCOPED_TRACE(fromFolder ? "folder" : "files");
    UiFixture f;
    const std::string disk = f.dir.file("disk");
    fs::create_directories(disk);
    MIRELTA_NEED_SMALL_DISK(small, disk, 4u << 20);
    f.mgr.SetWorkspaceFolder(W(disk).c_str());
    kyWStr_C name(u"Full");
    int code = -1;
    ASSERT_NE(f.mgr.CreateNewProject(name, code, true), nullptr);
    f.proj = f.mgr.GetActiveProj();
    f.Track("t", {{0, 151.2, -33.8}, {60000, 151.3, -33.9}, {120000, 151.4, -34.0}});
    // A photo placed before, whose placemark no add may take away.
    EXPECT_EQ(g_PhotoCmdObj()->AddPhotoFromFiles({W(f.PhotoAt("old.jpg", 10)).c_str()}).status, CmdDone);
    CPhoto* old = f.lib.GetFirstPhoto();
    ASSERT_TRUE(old && old->GetPlacemark());
    const int32_t placemark = old->GetPlacemark()->GetID();
    ASSERT_EQ(f.Save(), 0);
    testenv::WriteText(f.photos + "/clip.wav", "RIFF");
    const std::vector<kyWStr_C> files = {W(f.PhotoAt("a.jpg", 70)).c_str(), W(f.PhotoAt("b.jpg", 130)).c_str(),
                                         W(f.photos + "/clip.wav").c_str()};
    auto add = [&] {
      return fromFolder ? g_PhotoCmdObj()->AddPhotoFromFolder(W(f.photos).c_str())
                        : g_PhotoCmdObj()->AddPhotoFromFiles(files);
    };
    ASSERT_TRUE(small.LeaveFree(0));
    {
      BusRecorder bus;
      EXPECT_EQ(add().status, CmdDone);
      ASSERT_EQ(f.ui.GetShown().size(), 1u);
      EXPECT_EQ(A(f.ui.GetShown()[0].text),
                "The project could not take 3 photo/media file(s), which were not added: a.jpg, b.jpg, clip.wav\n"
                "The disk is full.");
      EXPECT_EQ(f.ui.GetShown()[0].type, unsigned(MB_OK | MB_ICONERROR));
      EXPECT_EQ(f.lib.GetPhotoCount(), 1);
      EXPECT_EQ(f.lib.GetMediaCount(), 0);
      ASSERT_TRUE(old->GetPlacemark());
      EXPECT_EQ(old->GetPlacemark()->GetID(), placemark);
      EXPECT_EQ(bus.Count(PhotoChange) + bus.Count(MediaChange) + bus.Count(DBModified), 0);
    }

    fs::remove(disk + "/.filler");
    f.ui.ClearShown();
    EXPECT_EQ(add().status, CmdDone);
    EXPECT_TRUE(f.ui.GetShown().empty());
    EXPECT_EQ(f.lib.GetPhotoCount(), 3);
    EXPECT_EQ(f.lib.GetMediaCount(), 1);
    ASSERT_EQ(f.Save(), 0);
    const std::string db = disk + "/Full/obuser.poi";
    EXPECT_EQ(QueryRows(db, "SELECT fName FROM FileD WHERE fZero = 0 AND fObjType IN (5, 7) ORDER BY 1;"),
              "a.jpg|b.jpg|clip.wav|old.jpg");
    // Each photo on the placemark of its point.
    EXPECT_EQ(QueryRows(db, "SELECT COUNT(*) FROM FTag WHERE fZero = 0;"), "3");
    f.lib.Clear();
    f.mgr.CloseActiveProject();
  }
}

// A progress window that notes its lines and whether it is still there.
class NotedProgress : public prjProgressDlg_I {
public:
  NotedProgress(bool& open, std::vector<std::string>& line2) : m_open(open), m_line2(line2) { m_open = true; }
  ~NotedProgress() override { m_open = false; }
  void SetTitle(const kyWChar*) override {}
  void SetCancelText(const kyWChar*) override {}
  void SetText(int line, const kyWChar* text) override
  {
    if (line == 2 && (m_line2.empty() || m_line2.back() != phototest::A(text)))
      m_line2.push_back(phototest::A(text));
  }
  void SetPosRange(int, int) override {}
  void SetPos(int) override {}
  bool IsCancelled() const override { return false; }
  void Start() override {}

private:
  bool& m_open;
  std::vector<std::string>& m_line2;
};

// Notes whether the progress window was still there when a box came.
class BoxAfterProgressUi : public ScriptedUi_C {
public:
  explicit BoxAfterProgressUi(const bool& open) : m_open(open) {}
  int MessageBox(const kyWChar* text, const kyWChar* caption, unsigned type) override
  {
    underProgress = underProgress || m_open;
    return ScriptedUi_C::MessageBox(text, caption, type);
  }
  bool underProgress = false;

private:
  const bool& m_open;
};

// The KMZ export's progress lines are in the interface language and name
// only the photos it packs; what the export has to say once written (the
// photos it left out) comes after its progress window has gone, never under
// it.
TEST(PhotoCommands, KmzExportEndsInTheInterfaceLanguageAndSpeaksAfterItsProgress) {
  phototest::UiFixture f;
  const EnglishAtEnd_C english;
  ASSERT_NE(f.lib.AddPhoto(phototest::W(f.PhotoAt("a.jpg", 30)).c_str()), nullptr);
  // Its file gone: left out, and named only afterwards.
  const std::string gone = f.PhotoAt("b.jpg", 40);
  ASSERT_NE(f.lib.AddPhoto(phototest::W(gone).c_str()), nullptr);
  std::filesystem::remove(gone);
  f.Track("t", {{0, 151.2, -33.8}, {60000, 151.3, -33.9}});
  const struct {
    kyLangId lang;
    std::vector<std::string> lines;
  } langs[] = {
      {kLangEnglishUS, {"Preparing kml file", "Packing icons", "Packing a.jpg", "Cleaning temp files", "Done"}},
      {0x0407,
       {"KML-Datei wird vorbereitet", "Symbole werden gepackt", "a.jpg wird gepackt",
        "Tempor\xc3\xa4re Dateien werden entfernt", "Fertig"}},
  };
  for (const auto& l : langs) {
    SCOPED_TRACE(l.lang);
    SetResLanguage(l.lang);
    bool open = false;
    std::vector<std::string> lines;
    prjServices().newProgressDlg = [&]() -> prjProgressDlg_I* { return new NotedProgress(open, lines); };
    prjCmdHooks().exportKMZ = [&](const kyWChar* file, int edge, PrjCmdHooks_S::KmzProgress_T progress, void* data,
                                  bool* denied, kyWStr_C* note) {
      const bool ok = f.lib.ExportKMZ(file, edge, progress, data, false);
      *denied = !ok && f.lib.KmzDenied();
      *note = u"left out: b.jpg";
      return ok;
    };
    BoxAfterProgressUi ui(open);
    SetAppUi(&ui);
    EXPECT_EQ(g_PrjCmdObj()->ExportKMZ(phototest::W(f.dir.file("out.kmz")).c_str()).status, CmdDone);
    SetAppUi(&f.ui);
    EXPECT_EQ(lines, l.lines);
    ASSERT_EQ(ui.GetShown().size(), 1u);
    EXPECT_EQ(phototest::A(ui.GetShown()[0].text.GetBuffer()), "left out: b.jpg");
    EXPECT_EQ(ui.GetShown()[0].type, static_cast<unsigned>(MB_OK | MB_ICONWARNING));
    EXPECT_FALSE(ui.underProgress);
    prjCmdHooks() = PrjCmdHooks_S();
    prjServices().newProgressDlg = nullptr;
  }
}

}  // namespace
