// The photo menus' commands in the whole program, on the offscreen platform:
// an archive whose track came through the log import, a folder of photos
// whose times exiftool wrote; geotag, time shift, KMZ export and the Google
// Earth view, checked with exiftool, unzip and gpsbabel.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

#include "CProjectMgr.h"
#include "LogImport.h"
#include "LogPoint.h"
#include "e2eProbeEnv.h"
#include "e2eProcess.h"
#include "kyUnicode.h"
#include "missingTool.h"
#include "optStore.h"
#include "photoFixtures.h"
#include "platImage.h"
#include "platRegistry.h"
#include "platSaveFile.h"
#include "qelProj.h"
#include "smallDisk.h"
#include "testWait.h"
#include "toolRunner.h"
#include "xDisplay.h"

namespace fs = std::filesystem;

namespace {

using e2e::Utf16;

constexpr int64_t kT0 = 1709335800;  // 2024-03-01 23:30:00 UTC
constexpr int kPoints = 5;

double Lat(int i) { return 48.1 + i * 0.001; }
double Lon(int i) { return 11.5 + i * 0.002; }

kyWStr_C W(const std::string& s)
{
  return kyWStr_C(kyUtf8ToWcs(s.c_str()).c_str());
}

std::string Slurp(const std::string& path)
{
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// One photo per entry: name, size, and the track point it is bound to: shot
// half a minute after that point (the matching takes the point before).
struct Shot {
  const char* name;
  int width, height;
  int point;
};
const Shot kShots[] = {{"big.jpg", 4000, 3000, 1}, {"small.jpg", 200, 100, 3}, {"mid.jpg", 640, 480, 4}};

std::string ExifTime(int64_t unixSeconds)
{
  const time_t t = static_cast<time_t>(unixSeconds);
  struct tm tm;
  gmtime_r(&t, &tm);
  char buf[32];
  strftime(buf, sizeof buf, "%Y:%m:%d %H:%M:%S", &tm);
  return buf;
}

// A row of a run driven by the keys on a real display: a command from the
// script, or from the menus by their keys (each key a step of xdotool's;
// "wait" for the window of that title to have the keyboard before typing
// into it); then the titles of the boxes it shows, in turn. The main
// window's title has the project's name too.
struct KeyRow {
  const char* name;
  std::string play;
  std::vector<std::vector<std::string>> keys;
  std::vector<std::string> boxes;
  // Whether the row's progress window is on the screen before its last box
  // comes (it has no caption).
  bool progressShown = false;
};

class PhotoProgram : public e2e::ProgramTest {
protected:
  void SetUp() override
  {
    e2e::ProgramTest::SetUp();
    exiftool_ = testenv::FindProgram("exiftool");
    photos_ = dir_.file("photos");
    fs::create_directories(photos_);
    archive_ = dir_.file("Trip.obm");
    MakeArchive();
  }

  // The project "Trip" with one track of five logged points a minute apart,
  // made by the log import.
  void MakeArchive()
  {
    CProjectMgr& mgr = CProjectMgr::g_PrjMgr();
    mgr.SetWorkspaceFolder(W(dir_.file("ws")).GetBuffer());
    mgr.SetAppFolder(W(dir_.file("app")).GetBuffer());
    kyWStr_C name(u"Trip");
    int code = 0;
    ASSERT_NE(mgr.CreateNewProject(name, code, true), nullptr);
    qelProj_C* proj = mgr.GetActiveProj();
    qelType_C* route = mgr.GetRouteType();
    LogPointBuffer buf(1800000000);
    for (int i = 0; i < kPoints; ++i) {
      LogPoint_S p;
      p.time = kT0 + i * 60;
      p.valid = 2;
      p.latitude = Lat(i);
      p.longitude = Lon(i);
      p.height = 500;
      buf.Append(p, false, false);
    }
    kyPtrList_C created;
    DeviceProgress_S progress;
    ASSERT_EQ(BuildTracks(proj, route, buf, kyAStr_C("Logger"), &created, 0, progress), DEVRES_OK);
    ASSERT_FALSE(created.IsEmpty());
    trackId_ = static_cast<qelObj_C*>(created.GetHead())->fID;
    ASSERT_EQ(mgr.SaveProject(), 0);
    ASSERT_EQ(mgr.ExportProjectArchive(name.GetBuffer(), W(archive_).GetBuffer()), 0);
    mgr.CloseActiveProject();
  }

  // The photos, their shot times written by exiftool.
  void MakePhotos()
  {
    for (const Shot& s : kShots) {
      plat::Image img = phototest::Picture(s.width, s.height);
      const std::string path = photos_ + "/" + s.name;
      ASSERT_TRUE(plat::SaveImageFile(img, path, plat::ImageFormat::Jpeg).ok());
      ASSERT_EQ(testenv::RunTool({exiftool_, "-q", "-overwrite_original",
                                  "-DateTimeOriginal=" + ExifTime(kT0 + s.point * 60 + 30), path},
                                 dir_.file("exif.out"), dir_.file("exif.err")),
                0);
    }
  }

  std::string Exif(const std::string& path, const std::string& format)
  {
    testenv::RunTool({exiftool_, "-n", "-p", format, path}, dir_.file("read.out"), dir_.file("read.err"));
    std::string out = Slurp(dir_.file("read.out"));
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
      out.pop_back();
    return out;
  }

  std::string Play(const std::string& commands)
  {
    const std::string play = dir_.file("play.cmd");
    testenv::WriteBytes(play, Utf16(commands));
    return "-play:" + play;
  }

  // For the runs on a real display: the programs they need (the test ends
  // as MIRELTA_MISSING_TOOL says when one is missing), the photos added to
  // the archive's project, and the logger's prompt answered "Don't show
  // again" (its count-down would press its button while a slow machine reads
  // it).
  void PrepareDisplayRuns()
  {
    if (exiftool_.empty())
      MIRELTA_MISSING_TOOL("exiftool is not installed");
    for (const auto& [path, name] : {std::pair{&xvfb_, "Xvfb"}, {&openbox_, "openbox"}, {&xdotool_, "xdotool"}}) {
      *path = testenv::FindProgram(name);
      if (path->empty())
        MIRELTA_MISSING_TOOL(std::string(name) + " is not installed");
    }
    ASSERT_NO_FATAL_FAILURE(MakePhotos());
    testenv::WriteText(answers_, "ok+check\nok\nyes\n");
    ASSERT_EQ(Run({archive_, Play("gpsReadLog();\r\r\naddPhotoFromFolder( { \"folderName\" : \"" + photos_ +
                                  "\" } );\r\r\nexitProg();\r\r\n")}),
              0);
    ASSERT_EQ(Shown().rfind("xmessage", 0), 0u) << Shown();
  }

  // Runs the program on a real display with a window manager and without
  // one, nothing answering but the keys, through the rows in turn: each row's
  // command from the script or from its keys, then each of its boxes on top
  // with the keyboard, kept while the user reads it and closed by Return.
  // Before and after a row of keys and at the end the main window has the
  // keyboard: its menus' keys start the next command, and at the end open
  // the About box. A box holds up the script until it closes.
  void ByKeysOnDisplays(const std::vector<KeyRow>& rows)
  {
    const std::string &xvfb = xvfb_, &openbox = openbox_, &xdotool = xdotool_;
    const std::string app = "Mirelta";
    std::string script;
    for (const auto& r : rows)
      script += r.play.empty() ? "" : r.play + "\r\r\n";
    const std::string play = Play(script);

    for (const bool managed : {true, false}) {
      SCOPED_TRACE(managed ? "openbox" : "no window manager");
      testenv::XDisplay display(xvfb, managed ? openbox : std::string());
      ASSERT_FALSE(display.Name().empty()) << display.Error();
      auto xdo = [&](std::vector<std::string> args, std::string* answer = nullptr) {
        args.insert(args.begin(), {"/usr/bin/env", "DISPLAY=" + display.Name(), xdotool});
        const bool ok = testenv::RunTool(args, dir_.file("xdo.out"), dir_.file("xdo.err")) == 0;
        if (answer) {
          *answer = Slurp(dir_.file("xdo.out"));
          while (!answer->empty() && answer->back() == '\n')
            answer->pop_back();
        }
        return ok;
      };
      // The window that has the keyboard, and its title.
      std::string id, title;
      auto focused = [&] { return xdo({"getwindowfocus"}, &id) && xdo({"getwindowname", id}, &title); };
      auto mainHasIt = [&] {
        return focused() && title.size() > app.size() + 3 && title.substr(title.size() - app.size() - 3) == " - " + app;
      };
      // The display takes a client before the program is started on it.
      ASSERT_TRUE(xdo({"getdisplaygeometry"})) << Slurp(dir_.file("xdo.err"));
      display_ = display.Name();
      const pid_t pid = Start({archive_, play});
      ASSERT_GT(pid, 0);
      // Ended with the display, however the run ends.
      struct Reap {
        pid_t pid;
        int status = 0;
        bool reaped = false;
        // Whether the program has ended by itself (then a wait for a window
        // of its ends at once).
        bool Ended()
        {
          reaped = reaped || waitpid(pid, &status, WNOHANG) == pid;
          return reaped;
        }
        ~Reap()
        {
          if (!Ended()) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
          }
        }
      } reap{pid};
      auto waitFor = [&](const std::function<bool()>& pred) {
        return testenv::WaitUntil([&] { return pred() || reap.Ended(); }) && !reap.Ended();
      };
      auto why = [&] {
        return reap.Ended() ? " (the program ended, status " + std::to_string(reap.status) + ")" : std::string();
      };
      // Whether the main window has the keyboard (else it is given it, as a
      // click would, so that the next rows are tried); false when that
      // failed too.
      auto keysBack = [&](const char* when) {
        if (waitFor(mainHasIt))
          return true;
        ADD_FAILURE() << "the main window has not the keyboard " << when << " the row; the window that has it: "
                      << title << why();
        std::string main;
        return !reap.Ended() && xdo({"search", "--name", " - " + app + "$"}, &main) &&
               xdo({"windowfocus", main.substr(0, main.find('\n'))}) && waitFor(mainHasIt);
      };
      std::string box;
      bool ok = true;
      for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        if (!r.keys.empty() && !(ok = keysBack("before")))
          break;
        for (std::vector<std::string> step : r.keys) {
          if (step[0] == "wait") {
            ok = waitFor([&] { return focused() && title == step[1]; });
            if (!ok) {
              ADD_FAILURE() << "no \"" << step[1] << "\" has the keyboard; the window that has it: " << title
                            << why();
              break;
            }
            continue;
          }
          if (step.size() == 1)
            step.insert(step.begin(), "key");
          ASSERT_TRUE(xdo(step));
        }
        if (!ok)
          break;
        for (size_t b = 0; b < r.boxes.size(); ++b) {
          const std::string& want = r.boxes[b];
          const std::string last = box;
          ok = waitFor([&] { return focused() && title == want && id != last; });
          if (!ok) {
            ADD_FAILURE() << "no box \"" << want << "\" has the keyboard; the window that has it: " << title << why();
            break;
          }
          box = id;
          // A window once on the screen is known to X from then on. A
          // progress whose title repeats its first line has no caption, and
          // X names it after the program, as it does the program's unseen
          // leader window.
          if (r.progressShown && b + 1 == r.boxes.size()) {
            std::string named;
            xdo({"search", "--pid", std::to_string(pid), "--name", "^mirelta$"}, &named);
            EXPECT_GE(std::count(named.begin(), named.end(), '\n') + !named.empty(), 2)
                << "no progress was on the screen before the box";
          }
          // The user reads it for longer than a progress window's delay of a
          // second: a window that would come up over it has done so by then.
          std::this_thread::sleep_for(std::chrono::milliseconds(1500));
          ok = focused() && id == box;
          if (!ok) {
            ADD_FAILURE() << "the box \"" << want << "\" lost the keyboard to \"" << title << "\"";
            break;
          }
          // A progress window steps aside for the box: on the screen are the
          // box, the main window and the dialog the row's keys opened.
          std::string windows;
          xdo({"search", "--onlyvisible", "--pid", std::to_string(pid)}, &windows);
          const bool dialog = std::any_of(r.keys.begin(), r.keys.end(), [](const auto& k) { return k[0] == "wait"; });
          EXPECT_EQ(std::count(windows.begin(), windows.end(), '\n') + !windows.empty(), 2 + dialog)
              << "on the screen with the box \"" << want << "\": " << windows;
          ASSERT_TRUE(xdo({"key", "Return"}));
          // Closed: the window is gone.
          ok = waitFor([&] { return !xdo({"getwindowname", box}); });
          if (!ok) {
            ADD_FAILURE() << "Return left the box \"" << want << "\" open" << why();
            break;
          }
        }
        if (!ok || (!r.keys.empty() && !(ok = keysBack("after"))))
          break;
      }
      if (ok) {
        EXPECT_TRUE(waitFor(mainHasIt)) << title << why();
        EXPECT_TRUE(xdo({"key", "alt+h"}) && xdo({"key", "Up"}) && xdo({"key", "Return"}));
        EXPECT_TRUE(waitFor([&] { return focused() && title == "About"; })) << title << why();
      }
    }
  }

  std::string exiftool_, photos_, archive_;
  std::string xvfb_, openbox_, xdotool_;
  int32_t trackId_ = 0;
};

TEST_F(PhotoProgram, GeotagThenShiftAndExportKmz)
{
  if (exiftool_.empty())
    MIRELTA_MISSING_TOOL("exiftool is not installed");
  ASSERT_NO_FATAL_FAILURE(MakePhotos());
  const std::string add = "addPhotoFromFolder( { \"folderName\" : \"" + photos_ + "\" } );\r\r\n";
  ASSERT_EQ(Run({archive_, Play(add + "photoGeoTag();\r\r\nexitProg();\r\r\n")}), 0);
  EXPECT_EQ(Shown().find("Can not"), std::string::npos) << Shown();
  for (const Shot& s : kShots) {
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.6f %.6f", Lat(s.point), Lon(s.point));
    EXPECT_EQ(Exif(photos_ + "/" + s.name, "${GPSLatitude;$_=sprintf('%.6f',$_)} ${GPSLongitude;$_=sprintf('%.6f',$_)}"),
              expected)
        << s.name;
  }

  // A second run: one minute later, then the KMZ.
  const std::string kmz = dir_.file("out/Trip.kmz");
  fs::create_directories(dir_.file("out"));
  ASSERT_EQ(Run({archive_, Play(add +
                                "shiftPhotoTime( { \"shiftPhotoRule\" : \"allPhotos\" , \"timePeriod\" : "
                                "\"+:0:0:1:0\" } );\r\r\nexportKMZ( { \"kmzFile\" : \"" +
                                kmz + "\" } );\r\r\nexitProg();\r\r\n")}),
            0);
  for (const Shot& s : kShots)
    EXPECT_EQ(Exif(photos_ + "/" + s.name, "$DateTimeOriginal"), ExifTime(kT0 + s.point * 60 + 90)) << s.name;
  ASSERT_TRUE(testenv::FileExists(kmz));

  const std::string unzip = testenv::FindProgram("unzip");
  const std::string gpsbabel = testenv::FindProgram("gpsbabel");
  if (unzip.empty() || gpsbabel.empty())
    MIRELTA_MISSING_TOOL("unzip or gpsbabel is not installed");
  ASSERT_EQ(testenv::RunTool({unzip, "-Z1", kmz}, dir_.file("list.out"), dir_.file("list.err")), 0);
  std::vector<std::string> names;
  std::istringstream list(Slurp(dir_.file("list.out")));
  for (std::string line; std::getline(list, line);)
    names.push_back(line);
  ASSERT_GE(names.size(), 7u);
  EXPECT_EQ(names[0], "track.kml");
  EXPECT_EQ(names[1], "photo/");
  for (int i = 2; i < 5; ++i)
    EXPECT_EQ(names[i].rfind("photo/p", 0), 0u) << names[i];
  EXPECT_EQ(names[5], "icon/");
  EXPECT_EQ(names[6].rfind("icon/", 0), 0u);

  const std::string out = dir_.file("unzipped");
  ASSERT_EQ(testenv::RunTool({unzip, "-q", kmz, "-d", out}, dir_.file("unzip.out"), dir_.file("unzip.err")), 0);
  std::vector<std::pair<int, int>> sizes;
  for (const auto& e : fs::directory_iterator(out + "/photo")) {
    plat::ImageInfo info;
    ASSERT_TRUE(plat::ProbeImageFile(e.path().string(), info).ok());
    sizes.emplace_back(info.width, info.height);
  }
  std::sort(sizes.begin(), sizes.end());
  EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{200, 100}, {240, 180}, {240, 180}}));

  ASSERT_EQ(testenv::RunTool({gpsbabel, "-t", "-i", "kml", "-f", out + "/track.kml", "-o", "unicsv", "-F",
                              dir_.file("track.csv")},
                             dir_.file("babel.out"), dir_.file("babel.err")),
            0);
  std::istringstream csv(Slurp(dir_.file("track.csv")));
  int rows = -1;  // the header
  for (std::string line; std::getline(csv, line);)
    rows += !line.empty();
  EXPECT_EQ(rows, kPoints);
}

// A KMZ file that cannot be written is reported as the other exports report
// theirs; nothing is left at the target.
TEST_F(PhotoProgram, KmzExportThatCannotBeWrittenSaysSo)
{
  const std::string missing = dir_.file("missing/Trip.kmz");
  const std::string folder = dir_.file("Folder.kmz");
  fs::create_directories(folder);
  std::string play;
  for (const std::string& target : {missing, folder, std::string("/dev/full")})
    play += "exportKMZ( { \"kmzFile\" : \"" + target + "\" } );\r\r\n";
  ASSERT_EQ(Run({archive_, Play(play + "exitProg();\r\r\n")}), 0);
  EXPECT_EQ(Shown(), "message\t10\tFailed to create file - " + missing + "!\n" +
                         "message\t10\tFailed to create file - " + folder + "!\n" +
                         "message\t10\tFailed to create file - /dev/full!\\nThe disk is full.\n");
  EXPECT_FALSE(fs::exists(dir_.file("missing")));
  EXPECT_TRUE(fs::is_empty(folder));
}

// A KMZ file that a folder cannot take says why: the folder may not be
// written, or its disk has no room.
TEST_F(PhotoProgram, KmzExportSaysWhyTheFolderCannotTakeIt)
{
  const std::string readOnly = dir_.file("ro"), full = dir_.file("full");
  fs::create_directories(readOnly);
  fs::create_directories(full);
  MIRELTA_NEED_SMALL_DISK(roDisk, readOnly, 1 << 20);
  ASSERT_TRUE(roDisk.MakeReadOnly());
  MIRELTA_NEED_SMALL_DISK(fullDisk, full, 1 << 20);
  ASSERT_TRUE(fullDisk.LeaveFree(0));
  ASSERT_EQ(Run({archive_, Play("exportKMZ( { \"kmzFile\" : \"" + readOnly + "/Trip.kmz\" } );\r\r\n"
                                "exportKMZ( { \"kmzFile\" : \"" + full + "/Trip.kmz\" } );\r\r\nexitProg();\r\r\n")}),
            0);
  EXPECT_EQ(Shown(), "message\t10\tFailed to create file - " + readOnly + "/Trip.kmz!\\nThe folder " + readOnly +
                         " is read-only.\n" + "message\t10\tFailed to create file - " + full +
                         "/Trip.kmz!\\nThe disk is full.\n");
  EXPECT_TRUE(fs::is_empty(readOnly));
  EXPECT_FALSE(fs::exists(full + "/Trip.kmz"));
}

// A folder of things that are not photos beside the photos: the photos are
// added and tagged, entries that are neither photos nor media by their name
// pass without a word, and the photo and media files that were not added
// (FIFOs, a damaged photo, one the user may not read) and the sub-folder the
// user may not read come in one message at the end.
TEST_F(PhotoProgram, UnreadableEntriesOfAFolderGiveOneMessage)
{
  if (exiftool_.empty())
    MIRELTA_MISSING_TOOL("exiftool is not installed");
  // File modes bind the program as they bind a user: as root it runs
  // without the capabilities that override them.
  if (::geteuid() == 0) {
    const std::string setpriv = testenv::FindProgram("setpriv");
    launcher_ = {setpriv, "--bounding-set=-dac_override,-dac_read_search", "--"};
    if (setpriv.empty() || testenv::RunTool({setpriv, launcher_[1], "--", "/bin/true"}, dir_.file("setpriv.out"),
                                            dir_.file("setpriv.err")) != 0)
      MIRELTA_MISSING_TOOL("setpriv cannot run a program without the file-mode override");
  }
  ASSERT_NO_FATAL_FAILURE(MakePhotos());
  for (int i = 0; i < 1000; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "/p%04d.jpg", i);
    ASSERT_EQ(::mkfifo((photos_ + name).c_str(), 0600), 0);
  }
  ASSERT_EQ(::mkfifo((photos_ + "/clip.WAV").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((photos_ + "/readme.txt").c_str(), 0600), 0);
  for (int i = 0; i < 50; ++i)
    testenv::WriteText(photos_ + "/\xff\xfe" + std::to_string(i) + ".txt", "text");
  testenv::WriteText(photos_ + "/bad.jpg", "a text, not a photo");
  fs::copy_file(photos_ + "/big.jpg", photos_ + "/locked.jpg");
  ASSERT_EQ(::chmod((photos_ + "/locked.jpg").c_str(), 0), 0);
  fs::create_directories(photos_ + "/2023");
  fs::copy_file(photos_ + "/big.jpg", photos_ + "/2023/inside.jpg");
  ASSERT_EQ(::chmod((photos_ + "/2023").c_str(), 0), 0);

  const std::string add = "addPhotoFromFolder( { \"folderName\" : \"" + photos_ + "\" } );\r\r\n";
  ASSERT_EQ(Run({archive_, Play(add + "photoGeoTag();\r\r\nexitProg();\r\r\n")}), 0);
  ::chmod((photos_ + "/2023").c_str(), 0700);
  const std::string shown = Shown();
  // Error boxes only: the question at exit about the tagged project stays.
  size_t errors = 0;
  for (size_t at = shown.find("message\t10\t"); at != std::string::npos; at = shown.find("message\t10\t", at + 1))
    ++errors;
  EXPECT_EQ(errors, 1u) << shown.substr(0, 2000);
  EXPECT_NE(shown.find("message\t10\tFailed to read 2 photo/media file(s), which were not added: bad.jpg, "
                       "locked.jpg\\n1001 item(s) are not regular files (a pipe, a device or a socket), hold no photo "
                       "or media, and were not added: clip.WAV, p0000.jpg, p0001.jpg, p0002.jpg, p0003.jpg, "
                       "...\\nFailed to read 1 folder(s), whose photos were not added: " + photos_ + "/2023\n"),
            std::string::npos)
      << shown.substr(0, 2000);
  for (const Shot& s : kShots)
    EXPECT_NE(Exif(photos_ + "/" + s.name, "${GPSLatitude}"), "") << s.name;
  EXPECT_EQ(Exif(photos_ + "/2023/inside.jpg", "${GPSLatitude}"), "");
}

// Files chosen by name of every kind the add-files dialog offers: what the
// player plays is taken as media, and one message names each file that was
// not taken and why (gone, or of no kind the program takes).
TEST_F(PhotoProgram, ChosenFilesAreTakenOrNamedWithWhy)
{
  const char* const taken[] = {"tone.mp3", "clip.aiff", "clip.aifc", "clip.mpeg", "clip.mpe", "VTS_01_1.VOB"};
  const char* const refused[] = {"VTS_01_0.IFO", "pack.wmd", "notes.txt"};
  std::string list;
  auto add = [&](const std::string& name) {
    list += std::string(list.empty() ? "" : " , ") + "\"" + photos_ + "/" + name + "\"";
  };
  for (const char* name : taken) {
    testenv::WriteText(photos_ + "/" + name, "sound");
    add(name);
  }
  for (const char* name : refused) {
    testenv::WriteText(photos_ + "/" + name, "no media");
    add(name);
  }
  add("gone.mp3");
  const std::string play = "addPhotoFromFiles( { \"fileNameList\" :  [ " + list + " ]  } );\r\r\n" +
                           "exitProg();\r\r\n";
  ASSERT_EQ(Run({archive_, Play(play)}), 0);
  const std::string shown = Shown();
  EXPECT_NE(shown.find("message\t10\tFailed to read 1 photo/media file(s), which were not added: gone.mp3\\n3 "
                       "file(s) are neither photos nor media that can be played, and were not added: VTS_01_0.IFO, "
                       "pack.wmd, notes.txt\n"),
            std::string::npos)
      << shown.substr(0, 2000);
  size_t errors = 0;
  for (size_t at = shown.find("message\t10\t"); at != std::string::npos; at = shown.find("message\t10\t", at + 1))
    ++errors;
  EXPECT_EQ(errors, 1u) << shown.substr(0, 2000);
}

// A folder of photos on a disk with room for a few new copies only: every
// photo that fits once the ones before it are in place is tagged (as tagging
// them one at a time would), and the two too large for the room left come in
// one message, their files as they were.
TEST_F(PhotoProgram, GeotagOnANearlyFullDiskTagsWhatFitsAndSaysOnce)
{
  if (exiftool_.empty())
    MIRELTA_MISSING_TOOL("exiftool is not installed");
  MIRELTA_NEED_SMALL_DISK(small, photos_, 16u << 20);
  // Noise, which JPEG cannot shrink: about a byte a pixel.
  auto photo = [&](const std::string& name, int w, int h, int point) {
    plat::Image img;
    img.Create(w, h, 3);
    uint32_t x = uint32_t(name.size() * 7919 + point);
    for (int y = 0; y < h; ++y)
      for (int i = 0; i < w; ++i)
        for (int c = 0; c < 3; ++c) {
          x = x * 1664525u + 1013904223u;
          img.Pixel(i, y)[c] = uint8_t(x >> 24);
        }
    std::vector<uint8_t> bytes, out;
    plat::EncodeImage(img, plat::ImageFormat::Jpeg, bytes, plat::EncodeOptions());
    const plat::ExifBlock block = phototest::CameraBlock(ExifTime(kT0 + point * 60 + 30));
    ASSERT_EQ(plat::WriteExif(bytes.data(), bytes.size(), block, out), plat::ExifStatus::Ok);
    ASSERT_TRUE(testenv::WriteBytes(photos_ + "/" + name, out));
  };
  constexpr int kPhotos = 100;
  std::vector<std::string> names;
  for (int k = 0; k < kPhotos; ++k) {
    names.push_back("IMG_" + std::to_string(1000 + k) + ".jpg");
    ASSERT_NO_FATAL_FAILURE(photo(names.back(), 200, 150, k % 4));
  }
  for (const char* huge : {"huge1.jpg", "huge2.jpg"})
    ASSERT_NO_FATAL_FAILURE(photo(huge, 1000, 800, 2));
  const std::string hugeBefore = Slurp(photos_ + "/huge1.jpg");
  // Room for three new copies, and for each photo to grow by a page with
  // its tags; never for a huge one.
  const uint64_t room = 3 * fs::file_size(photos_ + "/" + names[0]) + kPhotos * 4096;
  ASSERT_GT(fs::file_size(photos_ + "/huge1.jpg"), room + 100 * 1024);
  ASSERT_TRUE(small.LeaveFree(room));

  const std::string add = "addPhotoFromFolder( { \"folderName\" : \"" + photos_ + "\" } );\r\r\n";
  ASSERT_EQ(Run({archive_, Play(add + "photoGeoTag();\r\r\nexitProg();\r\r\n")}), 0);
  const std::string shown = Shown();
  size_t errors = 0;
  for (size_t at = shown.find("message\t10\t"); at != std::string::npos; at = shown.find("message\t10\t", at + 1))
    ++errors;
  EXPECT_EQ(errors, 1u) << shown.substr(0, 2000);
  EXPECT_NE(shown.find("message\t10\tCan not save GPS data to 2 photo(s): huge1.jpg, huge2.jpg\n"), std::string::npos)
      << shown.substr(0, 2000);

  std::vector<std::string> argv = {exiftool_, "-n", "-T", "-FileName", "-GPSLatitude"};
  for (const std::string& n : names)
    argv.push_back(photos_ + "/" + n);
  argv.push_back(photos_ + "/huge2.jpg");
  ASSERT_EQ(testenv::RunTool(argv, dir_.file("lat.out"), dir_.file("lat.err")), 0);
  std::istringstream lines(Slurp(dir_.file("lat.out")));
  int tagged = 0;
  for (std::string line; std::getline(lines, line);) {
    const std::string name = line.substr(0, line.find('\t'));
    const std::string lat = line.substr(line.find('\t') + 1);
    if (name == "huge2.jpg") {
      EXPECT_EQ(lat, "-") << name;
      continue;
    }
    const int k = std::stoi(name.substr(4)) - 1000;
    const double got = lat == "-" ? 0 : std::strtod(lat.c_str(), nullptr);
    EXPECT_NEAR(got, Lat(k % 4), 1e-5) << name;
    tagged += std::fabs(got - Lat(k % 4)) < 1e-5;
  }
  EXPECT_EQ(tagged, kPhotos);
  EXPECT_TRUE(Slurp(photos_ + "/huge1.jpg") == hugeBefore);
  for (const auto& e : fs::directory_iterator(photos_))
    EXPECT_TRUE(e.path().filename() == ".filler" || e.path().filename().string()[0] != '.') << e.path();
}

TEST_F(PhotoProgram, UsersHiddenFilesBesidePhotosAndExportsSurviveEveryWrite)
{
  if (exiftool_.empty())
    MIRELTA_MISSING_TOOL("exiftool is not installed");
  ASSERT_NO_FATAL_FAILURE(MakePhotos());
  const std::string out = dir_.file("exports");
  fs::create_directories(out);
  // The user's backups and notes, named like temporaries beside the photos
  // and the exports, and older than the run. ".big.jpg.backup" is a whole
  // photo: taken for one, the geotag would write it.
  const char* users[] = {".notes.txt.backup/notes.txt", ".big.jpg.backup", ".config.backup/config", ".x.tmp123",
                         ".IMG_1.jpg.before/IMG_1.jpg", ".out.obm.backup",  ".track.gpx.Ab3xYz"};
  std::vector<std::string> kept;
  for (const std::string& folder : {photos_, out})
    for (const char* n : users)
      kept.push_back(folder + "/" + n);
  // What a killed run of ours left beside a photo goes, and is no photo.
  const std::string killed = photos_ + "/" + plat::SaveTempPrefix("big.jpg") + "Kil123/big.jpg";
  const timespec old[2] = {{978307200, 0}, {978307200, 0}};  // 2001
  std::vector<std::string> before;
  for (const std::string& p : kept) {
    fs::create_directories(fs::path(p).parent_path());
    if (fs::path(p).filename() == ".big.jpg.backup")
      fs::copy_file(photos_ + "/big.jpg", p);
    else
      testenv::WriteText(p, "mine");
    before.push_back(Slurp(p));
  }
  fs::create_directories(fs::path(killed).parent_path());
  fs::copy_file(photos_ + "/big.jpg", killed);
  for (const std::string& p : kept) {
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), old, 0), 0) << p;
    ASSERT_EQ(::utimensat(AT_FDCWD, fs::path(p).parent_path().c_str(), old, 0), 0) << p;
  }
  ASSERT_EQ(::utimensat(AT_FDCWD, fs::path(killed).parent_path().c_str(), old, 0), 0);

  const std::string play =
      "addPhotoFromFolder( { \"folderName\" : \"" + photos_ + "\" } );\r\r\nphotoGeoTag();\r\r\n"
      "shiftPhotoTime( { \"shiftPhotoRule\" : \"allPhotos\" , \"timePeriod\" : \"+:0:0:1:0\" } );\r\r\n"
      "exportKMZ( { \"kmzFile\" : \"" + out + "/Trip.kmz\" } );\r\r\n"
      "exportTrack( { \"exportFileName\" : \"" + out + "/track.gpx\" , \"exportTrackIdList\" : [ " + std::to_string(trackId_) + " ] , \"ext\" : \"gpx\" } );\r\r\n"
      "exportProject( { \"exportFileName\" : \"" + out + "/out.obm\" , \"projectName\" : \"Trip\" } );\r\r\n"
      "exitProg();\r\r\n";
  ASSERT_EQ(Run({archive_, Play(play)}), 0);
  EXPECT_EQ(Shown().find("Can not"), std::string::npos) << Shown();
  for (const char* made : {"Trip.kmz", "track.gpx", "out.obm"})
    EXPECT_TRUE(testenv::FileExists(out + "/" + made)) << made;
  EXPECT_EQ(Exif(photos_ + "/big.jpg", "$DateTimeOriginal"), ExifTime(kT0 + 60 + 90));
  for (size_t i = 0; i < kept.size(); ++i)
    EXPECT_EQ(Slurp(kept[i]), before[i]) << kept[i];
  EXPECT_FALSE(fs::exists(fs::path(killed).parent_path()));
}

// How many photo copies a KMZ packs ("photo/p…" entries), read with unzip;
// -1 when it cannot be listed.
int KmzPhotoCopies(const std::string& kmz, const std::string& scratch)
{
  if (testenv::RunTool({testenv::FindProgram("unzip"), "-Z1", kmz}, scratch + ".out", scratch + ".err") != 0)
    return -1;
  int copies = 0;
  std::istringstream list(Slurp(scratch + ".out"));
  for (std::string line; std::getline(list, line);)
    copies += line.rfind("photo/p", 0) == 0;
  return copies;
}

// The rows of a query on the archive's database, read back by the sqlite3
// program.
std::vector<std::string> ArchiveRows(const std::string& archive, const std::string& scratch, const std::string& sql)
{
  const std::string unzip = testenv::FindProgram("unzip"), sqlite = testenv::FindProgram("sqlite3");
  const std::string db = scratch + "/obuser.poi";
  fs::remove_all(scratch);
  fs::create_directories(scratch);
  EXPECT_EQ(testenv::RunTool({unzip, "-q", archive, "obuser.poi", "-d", scratch}, scratch + "/unzip.out",
                             scratch + "/unzip.err"),
            0);
  EXPECT_EQ(testenv::RunTool({sqlite, "-readonly", db, sql}, scratch + "/rows.out", scratch + "/rows.err"), 0)
      << Slurp(scratch + "/rows.err");
  std::vector<std::string> rows;
  std::istringstream in(Slurp(scratch + "/rows.out"));
  for (std::string line; std::getline(in, line);)
    rows.push_back(line);
  return rows;
}

// The photo records of the archive: their names, in row order.
std::vector<std::string> PhotoRows(const std::string& archive, const std::string& scratch)
{
  return ArchiveRows(archive, scratch, "SELECT fName FROM FileD WHERE fObjType = 5 ORDER BY fID;");
}

// Photos whose files are away (an unplugged drive) when the project opens
// stay in it: opened and saved, the archive keeps every photo record. What
// needs the files leaves those out and names them, and does its work on the
// photos that are there; with the files back, the photos are back.
TEST_F(PhotoProgram, PhotosWhoseFilesAreAwayStayInTheProjectAndComeBack)
{
  if (exiftool_.empty())
    MIRELTA_MISSING_TOOL("exiftool is not installed");
  const std::string unzip = testenv::FindProgram("unzip");
  if (unzip.empty() || testenv::FindProgram("sqlite3").empty())
    MIRELTA_MISSING_TOOL("unzip or sqlite3 is not installed");
  ASSERT_NO_FATAL_FAILURE(MakePhotos());
  testenv::WriteText(answers_, "yes\n");
  ASSERT_EQ(Run({archive_, Play("addPhotoFromFolder( { \"folderName\" : \"" + photos_ + "\" } );\r\r\n"
                                "exitProg();\r\r\n")}),
            0);
  const std::vector<std::string> before = PhotoRows(archive_, dir_.file("rows"));
  ASSERT_EQ(before.size(), 3u);

  // Two of the three go away; big.jpg stays.
  const std::string away = dir_.file("away");
  fs::create_directories(away);
  for (const char* name : {"small.jpg", "mid.jpg"})
    fs::rename(photos_ + "/" + name, away + "/" + name);
  const std::string out = dir_.file("out");
  fs::create_directories(out);
  // Each command that needs the files, and what it says.
  struct Consumer {
    std::string play;
    std::string says;
  };
  const std::string named = "The files of 2 photo(s) are missing, which were left out: mid.jpg, small.jpg\n";
  const Consumer consumers[] = {
      {"exportKMZ( { \"kmzFile\" : \"" + out + "/Away.kmz\" } );\r\r\n", "message\t30\t" + named},
      {"photoGeoTag();\r\r\n", "message\t10\t" + named},
      {"shiftPhotoTime( { \"shiftPhotoRule\" : \"allPhotos\" , \"timePeriod\" : \"+:0:0:1:0\" } );\r\r\n",
       "message\t30\t" + named},
  };
  std::string play, says;
  for (const Consumer& c : consumers) {
    play += c.play;
    says += c.says;
  }
  // Saved into a new archive, which the program writes whole.
  ASSERT_EQ(Run({archive_, Play(play + "exportProject( { \"exportFileName\" : \"" + out +
                                "/Saved.obm\" , \"projectName\" : \"Trip\" } );\r\r\nexitProg();\r\r\n")}),
            0);
  EXPECT_EQ(Shown(), says);
  EXPECT_EQ(PhotoRows(out + "/Saved.obm", dir_.file("rows")), before);
  EXPECT_EQ(PhotoRows(archive_, dir_.file("rows")), before);
  // The photo that is there was tagged, shifted and packed; the others were
  // not touched, and the KMZ names no copy it lacks.
  EXPECT_NE(Exif(photos_ + "/big.jpg", "${GPSLatitude}"), "");
  EXPECT_EQ(Exif(photos_ + "/big.jpg", "$DateTimeOriginal"), ExifTime(kT0 + 60 + 90));
  EXPECT_EQ(Exif(away + "/mid.jpg", "$DateTimeOriginal"), ExifTime(kT0 + 4 * 60 + 30));
  EXPECT_EQ(KmzPhotoCopies(out + "/Away.kmz", dir_.file("list")), 1);
  ASSERT_EQ(testenv::RunTool({unzip, "-p", out + "/Away.kmz", "track.kml"}, dir_.file("kml.out"),
                             dir_.file("kml.err")),
            0);
  const std::string kml = Slurp(dir_.file("kml.out"));
  size_t pictures = 0;
  for (size_t at = kml.find("photo/p"); at != std::string::npos; at = kml.find("photo/p", at + 1))
    ++pictures;
  EXPECT_EQ(pictures, 1u) << kml;

  // The files back: the next opening has all three photos again.
  for (const char* name : {"small.jpg", "mid.jpg"})
    fs::rename(away + "/" + name, photos_ + "/" + name);
  ASSERT_EQ(Run({archive_, Play("exportKMZ( { \"kmzFile\" : \"" + out + "/Back.kmz\" } );\r\r\nexitProg();\r\r\n")}),
            0);
  EXPECT_EQ(Shown(), "");
  EXPECT_EQ(KmzPhotoCopies(out + "/Back.kmz", dir_.file("list")), 3);
  EXPECT_EQ(PhotoRows(archive_, dir_.file("rows")), before);
}

// Whatever makes the project another file (Save As to a file, Save As in
// the workspace, New and Open) leaves the photo and media library as opening
// that file afresh gives it: the photo commands after it match, shift,
// re-match in another time zone, tag, pack, show in Google Earth and stamp
// the project's photos and sounds as they do on the archive just opened.
TEST_F(PhotoProgram, ChangingTheProjectsFileKeepsItsPhotos)
{
  if (exiftool_.empty())
    MIRELTA_MISSING_TOOL("exiftool is not installed");
  if (testenv::FindProgram("unzip").empty() || testenv::FindProgram("sqlite3").empty())
    MIRELTA_MISSING_TOOL("unzip or sqlite3 is not installed");
  ASSERT_NO_FATAL_FAILURE(MakePhotos());
  // Photo times are read as UTC until the run's time-zone change.
  optSetPresetPhotoTimeZone(u"UTC");
  optSetPhotoDaylightSaving(false);
  plat::CloseRegistryStores();
  // The desktop's opener, standing in for Google Earth: it keeps the KML.
  const std::string bin = dir_.file("bin"), earth = dir_.file("earth.kml");
  fs::create_directories(bin);
  testenv::WriteText(bin + "/xdg-open", "#!/bin/sh\ncp \"$1\" '" + earth + "'\n");
  testenv::WriteText(bin + "/xdg-mime",
                     "#!/bin/sh\ncase \"$2\" in filetype) echo application/vnd.google-earth.kml+xml ;; "
                     "default) echo google-earth.desktop ;; esac\n");
  for (const char* tool : {"/xdg-open", "/xdg-mime"})
    fs::permissions(bin + tool, fs::perms::owner_all);
  const std::string path = bin + ":" + std::getenv("PATH");
  testenv::ScopedEnv withOpener("PATH", path.c_str());
  // A sound recorded at the fourth point, which the matching places too.
  const std::string clip = photos_ + "/clip.wav";
  testenv::WriteText(clip, "RIFF");
  const timespec recorded[2] = {{kT0 + 3 * 60 + 10, 0}, {kT0 + 3 * 60 + 10, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, clip.c_str(), recorded, 0), 0);
  testenv::WriteText(answers_, "yes\n");
  ASSERT_EQ(Run({archive_, Play("addPhotoFromFolder( { \"folderName\" : \"" + photos_ + "\" } );\r\r\n"
                                "exitProg();\r\r\n")}),
            0);
  ASSERT_EQ(PhotoRows(archive_, dir_.file("rows")).size(), 3u);
  const std::string other = dir_.file("Other.obm");
  fs::copy_file(archive_, other);
  // One more photo, added after the change: its matching rebuilds every
  // automatic placemark.
  const std::string late = dir_.file("more/late.jpg");
  fs::create_directories(dir_.file("more"));
  ASSERT_TRUE(plat::SaveImageFile(phototest::Picture(320, 240), late, plat::ImageFormat::Jpeg).ok());
  ASSERT_EQ(testenv::RunTool({exiftool_, "-q", "-overwrite_original", "-DateTimeOriginal=" + ExifTime(kT0 + 2 * 60 + 30),
                              late},
                             dir_.file("exif.out"), dir_.file("exif.err")),
            0);
  std::vector<std::string> files = {late};
  for (const Shot& shot : kShots)
    files.push_back(photos_ + "/" + shot.name);
  std::vector<e2e::Bytes> before;
  for (const std::string& f : files)
    before.push_back(testenv::ReadBytes(f));
  // Stamp Photo is a menu command only: run from its menu at the run's end,
  // after the last Save As to a file (the probe is preloaded into the
  // program's runs alone: the tools that read the results go without it).
  testenv::ScopedEnv stamp("MIRELTA_PROBE_RUN", "cmd_33035");

  const std::string out = dir_.file("out");
  fs::create_directories(out);
  struct Change {
    const char* what;
    std::string play;
    const char* project;  // its name afterwards
  };
  const std::string open = "openProject( { \"projectFileName\" : \"" + other + "\" } );\r\r\n";
  const Change changes[] = {
      {"none", "", "Trip"},
      {"save as to a file",
       "exportProject( { \"exportFileName\" : \"" + out + "/B.obm\" , \"projectName\" : \"Trip\" } );\r\r\n", "B"},
      {"save as in the workspace", "saveProjectAs( { \"projectName\" : \"Copy\" } );\r\r\n", "Copy"},
      {"new, then open", "newProject( { \"projectName\" : \"Fresh\" } );\r\r\n" + open, "Other"},
  };
  struct Library {
    std::vector<std::string> photos, placemarks, tags, exif;
    std::vector<e2e::Bytes> stamped;
    int copies = 0, earth = 0;
    std::string shown;
  };
  std::vector<Library> got;
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    for (size_t i = 0; i < files.size(); ++i) {
      ASSERT_TRUE(testenv::WriteBytes(files[i], before[i]));
      fs::remove(files[i] + "_original");
    }
    fs::remove_all(documents_);
    fs::remove(earth);
    std::remove((answers_ + ".shown").c_str());
    optSetPresetPhotoTimeZone(u"UTC");
    plat::CloseRegistryStores();
    // The stamp's question; nothing else asks.
    testenv::WriteText(answers_, "yes\n");
    const std::string kmz = out + "/" + c.project + ".kmz", saved = out + "/Saved.obm";
    fs::remove(saved);
    const std::string play =
        c.play + "addPhotoFromFiles( { \"fileNameList\" :  [ \"" + late + "\" ]  } );\r\r\n" +
        // An hour and a minute later, then read an hour ahead of UTC: a
        // minute later in all.
        "shiftPhotoTime( { \"shiftPhotoRule\" : \"allPhotos\" , \"timePeriod\" : \"+:0:1:1:0\" } );\r\r\n" +
        "toolOptions( { \"unit\" : \"metric\" , \"latlng\" : \"dms\" , \"separateTrackInterval\" : \"60\" , "
        "\"photoTimeZone\" : \"W. Europe Standard Time\" , \"maxPhotoDiffTime\" : \"120\" , "
        "\"groupPhotoDistance\" : \"50\" , \"flickrAccount\" : \"\" , \"kmzMaxPhotoEdgeSize\" : \"240\" , "
        "\"chinaGoogleMap\" : \"false\" , \"preloadDestFile\" : \"false\" , \"displayLanguage\" : \"0\" } );\r\r\n" +
        "photoGeoTag();\r\r\nexportKMZ( { \"kmzFile\" : \"" + kmz + "\" } );\r\r\nviewInGoogleEarth();\r\r\n" +
        "exportProject( { \"exportFileName\" : \"" + saved + "\" , \"projectName\" : \"" + c.project +
        "\" } );\r\r\nexitProg();\r\r\n";
    {
      const e2e::ProbeEnv probing(dir_.file("probe.txt"), false);
      ASSERT_EQ(Run({archive_, Play(play)}), 0);
    }
    Library lib;
    lib.shown = Shown();
    const std::string rows = dir_.file("rows");
    lib.photos = ArchiveRows(saved, rows, "SELECT fName FROM FileD WHERE fZero = 0 ORDER BY 1;");
    lib.placemarks = ArchiveRows(saved, rows, "SELECT fName FROM POI WHERE fZero = 0 ORDER BY 1;");
    lib.tags = ArchiveRows(saved, rows,
                           "SELECT p.fName || ' <- ' || f.fName FROM FTag t JOIN POI p ON p.fID = t.fStartID "
                           "JOIN FileD f ON f.fID = t.fEndID WHERE t.fZero = 0 ORDER BY 1;");
    for (const std::string& f : files) {
      lib.exif.push_back(Exif(f, "${GPSLatitude;$_=sprintf('%.6f',$_)} $DateTimeOriginal"));
      // The stamp keeps the photo it drew on beside it.
      lib.stamped.push_back(testenv::FileExists(f + "_original") ? testenv::ReadBytes(f) : e2e::Bytes());
    }
    const std::string kml = Slurp(earth);
    for (size_t at = kml.find("photo/p"); at != std::string::npos; at = kml.find("photo/p", at + 1))
      ++lib.earth;
    lib.copies = KmzPhotoCopies(kmz, dir_.file("list"));
    got.push_back(lib);
  }
  // The run on the archive as opened: every photo bound, tagged and packed.
  const Library& fresh = got[0];
  EXPECT_EQ(fresh.shown,
            "message\t24\tStamp photo function will print date and gps information onto photo image , do you "
            "want to proceed?\n");
  EXPECT_EQ(fresh.photos, (std::vector<std::string>{"big.jpg", "clip.wav", "late.jpg", "mid.jpg", "small.jpg"}));
  EXPECT_EQ(fresh.tags.size(), 5u);
  EXPECT_EQ(fresh.copies, 4);
  EXPECT_EQ(fresh.earth, 4);
  char tagged[64];
  // A minute later it is bound to the point after.
  std::snprintf(tagged, sizeof tagged, "%.6f %s", Lat(3), ExifTime(kT0 + 3600 + 2 * 60 + 90).c_str());
  EXPECT_EQ(fresh.exif[0], tagged);
  for (size_t i = 0; i < files.size(); ++i)
    EXPECT_FALSE(fresh.stamped[i].empty()) << files[i];
  for (size_t i = 1; i < got.size(); ++i) {
    SCOPED_TRACE(changes[i].what);
    EXPECT_EQ(got[i].shown, fresh.shown);
    EXPECT_EQ(got[i].photos, fresh.photos);
    EXPECT_EQ(got[i].placemarks, fresh.placemarks);
    EXPECT_EQ(got[i].tags, fresh.tags);
    EXPECT_EQ(got[i].exif, fresh.exif);
    EXPECT_EQ(got[i].copies, fresh.copies);
    EXPECT_EQ(got[i].earth, fresh.earth);
    EXPECT_TRUE(got[i].stamped == fresh.stamped) << "the stamped photos differ";
  }
}

// Photos whose files are missing are listed, and Remove Photo takes them for
// good: their records leave the saved project, nothing names them any more,
// and they do not come back with their files.
TEST_F(PhotoProgram, PhotosWhoseFilesAreMissingCanBeRemoved)
{
  if (exiftool_.empty())
    MIRELTA_MISSING_TOOL("exiftool is not installed");
  const std::string unzip = testenv::FindProgram("unzip");
  if (unzip.empty() || testenv::FindProgram("sqlite3").empty())
    MIRELTA_MISSING_TOOL("unzip or sqlite3 is not installed");
  ASSERT_NO_FATAL_FAILURE(MakePhotos());
  testenv::WriteText(answers_, "yes\n");
  ASSERT_EQ(Run({archive_, Play("addPhotoFromFolder( { \"folderName\" : \"" + photos_ + "\" } );\r\r\n"
                                "exitProg();\r\r\n")}),
            0);
  ASSERT_EQ(PhotoRows(archive_, dir_.file("rows")).size(), 3u);
  const std::string away = dir_.file("away");
  fs::create_directories(away);
  for (const char* name : {"small.jpg", "mid.jpg"})
    fs::rename(photos_ + "/" + name, away + "/" + name);
  const std::string out = dir_.file("out");
  fs::create_directories(out);
  std::string play;
  for (const char* name : {"small.jpg", "mid.jpg"})
    play += "removePhoto( { \"photoName\" : \"" + photos_ + "/" + name + "\" } );\r\r\n";
  play += "photoGeoTag();\r\r\nexportKMZ( { \"kmzFile\" : \"" + out + "/Left.kmz\" } );\r\r\nexitProg();\r\r\n";
  // Saved at the exit: the geotag and the export no longer name them.
  ASSERT_EQ(Run({archive_, Play(play)}), 0);
  EXPECT_EQ(Shown(), "message\t23\tSave changes to Trip?\n");
  const std::vector<std::string> left = {"big.jpg"};
  EXPECT_EQ(PhotoRows(archive_, dir_.file("rows")), left);
  EXPECT_TRUE(testenv::FileExists(out + "/Left.kmz"));

  // Their files back: still gone from the project.
  for (const char* name : {"small.jpg", "mid.jpg"})
    fs::rename(away + "/" + name, photos_ + "/" + name);
  ASSERT_EQ(Run({archive_, Play("exportKMZ( { \"kmzFile\" : \"" + out + "/Back.kmz\" } );\r\r\nexitProg();\r\r\n")}),
            0);
  EXPECT_EQ(Shown(), "");
  EXPECT_EQ(KmzPhotoCopies(out + "/Back.kmz", dir_.file("list")), 1);
  EXPECT_EQ(PhotoRows(archive_, dir_.file("rows")), left);
}

// The mean difference of two pictures of one size over a rectangle, all
// channels; -1 when the sizes differ.
double MeanDifference(const plat::Image& a, const plat::Image& b, int x0, int y0, int x1, int y1)
{
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.Channels() < 3 || b.Channels() < 3)
    return -1;
  double sum = 0;
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      for (int c = 0; c < 3; ++c, ++n)
        sum += std::abs(int(a.Pixel(x, y)[c]) - int(b.Pixel(x, y)[c]));
  return n ? sum / n : -1;
}

// Adding the folder again, in a later run, takes no file the program made
// beside the photos for one: the upright copy of a sideways photo, the
// unstamped file the stamp keeps. Remove Photo takes the copy with its photo.
// A stamp writes the sideways photo upright: the KMZ made after it packs the
// stamped picture, and the copy made before stays the program's (or goes).
// Each way of turning: a JPEG on the block grid turned losslessly (its copy
// in the program's own folder), one off the grid and a TIFF recoded (their
// copies beside them).
TEST_F(PhotoProgram, AddingAFolderAgainTakesNotTheProgramsOwnFiles)
{
  if (exiftool_.empty())
    MIRELTA_MISSING_TOOL("exiftool is not installed");
  if (testenv::FindProgram("unzip").empty() || testenv::FindProgram("sqlite3").empty())
    MIRELTA_MISSING_TOOL("unzip or sqlite3 is not installed");
  struct Sideways {
    const char* what;
    const char* name;
    const char* copy;  // beside it, or none
    int width, height;
    plat::ImageFormat format;
  };
  const Sideways kinds[] = {
      {"on the block grid", "turned.jpg", nullptr, 208, 128, plat::ImageFormat::Jpeg},
      {"off the block grid", "turned.jpg", "turned.r.jpg", 210, 130, plat::ImageFormat::Jpeg},
      {"tiff", "turned.tif", "turned.r.tif", 210, 130, plat::ImageFormat::Tiff},
  };
  const std::string pristine = dir_.file("Pristine.obm"), out = dir_.file("out");
  fs::copy_file(archive_, pristine);
  fs::create_directories(out);
  const std::string add = "addPhotoFromFolder( { \"folderName\" : \"" + photos_ + "\" } );\r\r\n";
  for (const Sideways& k : kinds) {
    SCOPED_TRACE(k.what);
    fs::remove_all(photos_);
    fs::create_directories(photos_);
    fs::copy_file(pristine, archive_, fs::copy_options::overwrite_existing);
    ASSERT_NO_FATAL_FAILURE(MakePhotos());
    const std::string turned = photos_ + "/" + k.name, copy = k.copy ? photos_ + "/" + k.copy : "";
    ASSERT_TRUE(plat::SaveImageFile(phototest::Picture(k.width, k.height), turned, k.format).ok());
    ASSERT_EQ(testenv::RunTool({exiftool_, "-q", "-overwrite_original", "-Orientation#=6",
                                "-DateTimeOriginal=" + ExifTime(kT0 + 2 * 60 + 30), turned},
                               dir_.file("exif.out"), dir_.file("exif.err")),
              0);
    fs::copy_file(photos_ + "/big.jpg", photos_ + "/big.jpg_original");
    const std::vector<std::string> listed = {"big.jpg", "mid.jpg", "small.jpg", k.name};
    // The first run also geotags: the photo's tags are no longer the copy's,
    // and the copy is known as the program's all the same. The third ends
    // with Stamp Photo and Export as KMZ from their menus, and the fourth
    // opens what it left.
    const std::string kmz = out + "/Stamped.kmz";
    fs::remove(kmz);
    for (int run = 0; run < 4; ++run) {
      SCOPED_TRACE(run);
      testenv::WriteText(answers_, run == 2 ? "yes\nfiles: " + kmz + "\n" : "yes\n");
      {
        // The probe goes into the program's run alone: unzip and sqlite3
        // below cannot load the sanitizers' build of it.
        std::unique_ptr<e2e::ProbeEnv> probing;
        std::unique_ptr<testenv::ScopedEnv> commands;
        if (run == 2) {
          probing = std::make_unique<e2e::ProbeEnv>(dir_.file("probe.txt"), false);
          commands = std::make_unique<testenv::ScopedEnv>("MIRELTA_PROBE_RUN", "cmd_33035,cmd_32971");
        }
        ASSERT_EQ(Run({archive_, Play(add + (run == 0 ? "photoGeoTag();\r\r\n" : "") + "exitProg();\r\r\n")}), 0);
      }
      EXPECT_EQ(Shown().find("Can not"), std::string::npos) << Shown();
      EXPECT_EQ(PhotoRows(archive_, dir_.file("rows")), listed);
      if (run < 2 && k.copy) {
        EXPECT_TRUE(fs::exists(copy));
      }
      if (run == 1 && k.copy) {
        EXPECT_NE(Exif(copy, "${GPSLatitude}"), "");
      }
    }
    // The KMZ packs the stamped picture: the only upright one of its photos.
    ASSERT_TRUE(testenv::FileExists(turned + "_original"));
    plat::Image stamped, packed;
    ASSERT_TRUE(plat::LoadImageFile(turned, stamped).ok());
    const std::string unzipped = dir_.file("unzipped");
    fs::remove_all(unzipped);
    ASSERT_EQ(testenv::RunTool({testenv::FindProgram("unzip"), "-q", kmz, "-d", unzipped}, dir_.file("unzip.out"),
                               dir_.file("unzip.err")),
              0);
    for (const auto& e : fs::directory_iterator(unzipped + "/photo")) {
      plat::Image img;
      if (plat::LoadImageFile(e.path().string(), img).ok() && img.Height() > img.Width())
        packed = std::move(img);
    }
    ASSERT_EQ(stamped.Width(), k.height);
    // The stamp stands at the bottom right, 20 pixels in.
    const int w = stamped.Width(), h = stamped.Height();
    const double off = MeanDifference(packed, stamped, 0, h - 36, w - 20, h - 20);
    EXPECT_TRUE(off >= 0 && off < 12) << "the packed picture differs by " << off;
    ASSERT_EQ(Run({archive_, Play("removePhoto( { \"photoName\" : \"" + turned + "\" } );\r\r\nexitProg();\r\r\n")}),
              0);
    EXPECT_EQ(PhotoRows(archive_, dir_.file("rows")), (std::vector<std::string>{"big.jpg", "mid.jpg", "small.jpg"}));
    if (k.copy) {
      EXPECT_FALSE(fs::exists(copy));
    }
    EXPECT_TRUE(fs::exists(turned));
    EXPECT_TRUE(fs::exists(photos_ + "/big.jpg_original"));
  }
}

// A file of the user's under the name the upright copy of a sideways photo
// beside it would have (an edited copy, say) is the user's photo: adding the
// folder, opening the project again and removing the sideways photo leave it
// as it was, and it is listed as a photo of its own.
TEST_F(PhotoProgram, UsersFileUnderTheUprightCopysNameIsKeptAndListed)
{
  if (exiftool_.empty())
    MIRELTA_MISSING_TOOL("exiftool is not installed");
  if (testenv::FindProgram("unzip").empty() || testenv::FindProgram("sqlite3").empty())
    MIRELTA_MISSING_TOOL("unzip or sqlite3 is not installed");
  // Sideways and off the block grid: its copy would be made beside it.
  const std::string turned = photos_ + "/turned.jpg", edited = photos_ + "/turned.r.jpg";
  ASSERT_TRUE(plat::SaveImageFile(phototest::Picture(50, 30), turned, plat::ImageFormat::Jpeg).ok());
  ASSERT_TRUE(plat::SaveImageFile(phototest::Picture(40, 40), edited, plat::ImageFormat::Jpeg).ok());
  for (const std::string& p : {turned, edited})
    ASSERT_EQ(testenv::RunTool({exiftool_, "-q", "-overwrite_original", "-DateTimeOriginal=" + ExifTime(kT0 + 90),
                                p == turned ? "-Orientation#=6" : "-Orientation#=1", p},
                               dir_.file("exif.out"), dir_.file("exif.err")),
              0);
  const std::vector<unsigned char> users = testenv::ReadBytes(edited);
  testenv::WriteText(answers_, "yes\n");
  const std::string add = "addPhotoFromFolder( { \"folderName\" : \"" + photos_ + "\" } );\r\r\n";
  // Added, then added again after the project opened with both in it.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    ASSERT_EQ(Run({archive_, Play(add + "exitProg();\r\r\n")}), 0);
    EXPECT_EQ(testenv::ReadBytes(edited), users);
    EXPECT_EQ(PhotoRows(archive_, dir_.file("rows")), (std::vector<std::string>{"turned.jpg", "turned.r.jpg"}));
  }
  ASSERT_EQ(Run({archive_, Play("removePhoto( { \"photoName\" : \"" + turned + "\" } );\r\r\nexitProg();\r\r\n")}),
            0);
  EXPECT_EQ(testenv::ReadBytes(edited), users);
  EXPECT_EQ(PhotoRows(archive_, dir_.file("rows")), std::vector<std::string>{"turned.r.jpg"});
}

// What a command has to say while its progress window runs, on a real display
// with a window manager and without one, nothing answering but the keys: each
// box comes up on top with the keyboard and keeps it while the user reads it,
// Return closes it, and the main window then has the keyboard again.
TEST_F(PhotoProgram, EveryMessageUnderAProgressTakesReturnAndGivesTheKeyboardBack)
{
  PrepareDisplayRuns();
  if (IsSkipped() || HasFailure())
    return;
  // Two of the photos away (an unplugged drive), a damaged photo to add and a
  // damaged archive to convert, a desktop that opens KML files, and a folder
  // that is not there.
  const std::string away = dir_.file("away"), damaged = dir_.file("damaged"), out = dir_.file("out");
  for (const std::string& folder : {away, damaged, out})
    fs::create_directories(folder);
  for (const char* name : {"small.jpg", "mid.jpg"})
    fs::rename(photos_ + "/" + name, away + "/" + name);
  testenv::WriteText(damaged + "/broken.jpg", "no picture");
  testenv::WriteText(damaged + "/Broken.obm", "no archive");
  // Archives that the conversion takes its time over before the damaged one,
  // so that its box comes while its progress is on the screen, and one after
  // it that stays open.
  const std::string late = dir_.file("late");
  fs::create_directories(late);
  for (int i = 0; i < 60; ++i)
    fs::copy_file(archive_, late + "/A" + std::to_string(100 + i) + ".obm");
  fs::copy_file(damaged + "/Broken.obm", late + "/B.obm");
  fs::copy_file(archive_, late + "/C.obm");
  const std::string bin = dir_.file("bin");
  fs::create_directories(bin);
  testenv::WriteText(bin + "/xdg-open", "#!/bin/sh\nexit 0\n");
  testenv::WriteText(bin + "/xdg-mime", "#!/bin/sh\ncase \"$2\" in filetype) echo application/vnd.google-earth.kml+xml ;; "
                                        "default) echo google-earth.desktop ;; esac\n");
  for (const char* tool : {"/xdg-open", "/xdg-mime"})
    fs::permissions(bin + tool, fs::perms::owner_all);
  testenv::ScopedEnv path("PATH", (bin + ":" + std::getenv("PATH")).c_str());

  const std::string app = "Mirelta";
  const std::vector<KeyRow> rows = {
      {"KMZ export", "exportKMZ( { \"kmzFile\" : \"" + out + "/Away.kmz\" } );", {}, {app}},
      {"Google Earth", "viewInGoogleEarth();", {}, {app}},
      {"geotag", "photoGeoTag();", {}, {app}},
      {"time shift", "shiftPhotoTime( { \"shiftPhotoRule\" : \"allPhotos\" , \"timePeriod\" : \"+:0:0:1:0\" } );", {}, {app}},
      {"Add Photos", "addPhotoFromFolder( { \"folderName\" : \"" + damaged + "\" } );", {}, {app}},
      {"project export",
       "exportProject( { \"exportFileName\" : \"" + out + "/none/Saved.obm\" , \"projectName\" : \"Trip\" } );",
       {},
       {app}},
      {"Save As", "saveProjectAs( { \"projectName\" : \"a/b\" } );", {}, {app}},
      // No logger found.
      {"logger read", "gpsReadLog();", {}, {app}},
      // Photo > Stamp Photo (the menu's last entry): its question, then the
      // photos left out.
      {"Stamp", "", {{"alt+p"}, {"Up"}, {"Return"}}, {app, app}},
      // File > Convert obm Files (fourth from the end) of a folder whose
      // damaged archive comes after sixty good ones: the open project's
      // changes asked for, then the archive that could not be opened, while
      // the conversion's progress is on the screen (it steps aside).
      {"Convert under its progress",
       "",
       {{"alt+f"}, {"Up"}, {"Up"}, {"Up"}, {"Up"}, {"Return"}, {"wait", "Convert obm files"}, {"type", late},
        {"Tab"}, {"Tab"}, {"type", out}, {"Return"}},
       {app, app},
       true},
      // Again, of a folder whose one archive is damaged: its box comes before
      // the progress's delay is over.
      {"Convert",
       "",
       {{"alt+f"}, {"Up"}, {"Up"}, {"Up"}, {"Up"}, {"Return"}, {"wait", "Convert obm files"}, {"type", damaged},
        {"Tab"}, {"Tab"}, {"type", out}, {"Return"}},
       {app}},
  };
  ByKeysOnDisplays(rows);
}

// Every dialog, however it is closed, gives the keyboard back to the main
// window, with a window manager and without one: the dialogs the menus open
// directly, closed by Escape, by their Cancel button (the last in their tab
// order) and, where it changes nothing, by OK; and a device command's
// progress taken down before its box.
TEST_F(PhotoProgram, EveryDialogGivesTheKeyboardBackHoweverClosed)
{
  PrepareDisplayRuns();
  if (IsSkipped() || HasFailure())
    return;

  const std::string app = "Mirelta";
  // Tools > Options; Photo/Media > Shift Photo/Media Time; Upload > Flickr
  // and Locr, asking to sign in as no account is kept.
  struct Dialog {
    const char* name;
    std::vector<std::vector<std::string>> open;
    const char* title;
  };
  const Dialog dialogs[] = {
      {"Options", {{"alt+o"}, {"Return"}}, "Options"},
      {"Shift Photo Time", {{"alt+p"}, {"s"}}, "Shifting photo/media time..."},
      {"Flickr sign-in", {{"alt+u"}, {"u"}}, "Flickr Authorization"},
      {"Locr sign-in", {{"alt+u"}, {"l"}}, "Please input Locr account name and password"},
  };
  const struct {
    const char* name;
    std::vector<std::vector<std::string>> keys;
  } closings[] = {{"Escape", {{"Escape"}}}, {"Cancel", {{"shift+Tab"}, {"space"}}}};
  // First a device command from the script: the keys start once the
  // program has started up and has the keyboard.
  std::vector<KeyRow> rows = {{"logger read from the script", "gpsReadLog();", {}, {app}}};
  std::vector<std::string> names;
  names.reserve(std::size(dialogs) * std::size(closings) + 1);
  for (const Dialog& d : dialogs)
    for (const auto& c : closings) {
      names.push_back(std::string(d.name) + " by " + c.name);
      std::vector<std::vector<std::string>> keys = d.open;
      keys.push_back({"wait", d.title});
      keys.insert(keys.end(), c.keys.begin(), c.keys.end());
      rows.push_back({names.back().c_str(), "", keys, {}});
    }
  rows.push_back({"Options by OK", "", {{"alt+o"}, {"Return"}, {"wait", "Options"}, {"Return"}}, {}});
  // File > Read Device Log with no logger: its box after its progress.
  rows.push_back({"logger read from the menu", "", {{"alt+f"}, {"Return"}}, {app}});
  ByKeysOnDisplays(rows);
}

TEST_F(PhotoProgram, GoogleEarthGetsTheKmlAndTheCopiesFollow)
{
  if (exiftool_.empty())
    MIRELTA_MISSING_TOOL("exiftool is not installed");
  ASSERT_NO_FATAL_FAILURE(MakePhotos());
  // A stand-in for the desktop's opener that notes what it was given.
  const std::string bin = dir_.file("bin");
  fs::create_directories(bin);
  const std::string opened = dir_.file("opened.txt");
  testenv::WriteText(bin + "/xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > '" + opened + ".tmp'\nmv '" + opened +
                                            ".tmp' '" + opened + "'\n");
  fs::permissions(bin + "/xdg-open", fs::perms::owner_all);
  // A desktop with a program for the KML.
  testenv::WriteText(bin + "/xdg-mime",
                     "#!/bin/sh\ncase \"$2\" in filetype) echo application/vnd.google-earth.kml+xml ;; "
                     "default) echo google-earth.desktop ;; esac\n");
  fs::permissions(bin + "/xdg-mime", fs::perms::owner_all);

  const std::string play = Play("addPhotoFromFolder( { \"folderName\" : \"" + photos_ +
                                "\" } );\r\r\nviewInGoogleEarth();\r\r\n");
  // The program stays up (no exit in the script) until the copies are seen.
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("PATH=", 0) != 0)
      env.push_back(*e);
  env.push_back("PATH=" + bin + ":" + std::getenv("PATH"));
  env.push_back("QT_QPA_PLATFORM=offscreen");
  env.push_back("MIRELTA_STATE_DIR=" + state_);
  env.push_back("MIRELTA_CONFIG_DIR=" + config_);
  env.push_back("MIRELTA_ANSWERS=" + answers_);
  env.push_back("XDG_DOCUMENTS_DIR=" + documents_);
  std::vector<std::string> args = {MIRELTA_PROGRAM, archive_, play};
  std::vector<char*> argv, envp;
  for (std::string& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : env)
    envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, MIRELTA_PROGRAM, nullptr, nullptr, argv.data(), envp.data()), 0);

  bool seen = testenv::WaitUntil([&] { return testenv::FileExists(opened); });
  std::string kml;
  int copies = 0;
  if (seen) {
    kml = Slurp(opened);
    const fs::path folder = fs::path(kml).parent_path() / "photo";
    seen = testenv::WaitUntil([&] {
      copies = 0;
      std::error_code ec;
      for (const auto& e : fs::directory_iterator(folder, ec)) {
        plat::ImageInfo info;
        copies += plat::ProbeImageFile(e.path().string(), info).ok() && info.width <= 240 && info.height <= 240;
      }
      return copies == 3;
    });
  }
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(seen) << "opened: " << kml << ", copies: " << copies;
  EXPECT_EQ(fs::path(kml).filename(), "track.kml");
}


// A run of the program watched from outside: its peak memory (the kernel's
// count at its end) and what its main thread, the window's, read. A run
// that goes past stopAtKb is ended there, so a whole film read into memory
// cannot take the machine's.
struct Watched {
  int code = -1;
  long maxRssKb = 0;
  long mainReadKb = 0;
  bool stopped = false;
};

long ProcField(const std::string& file, const std::string& label)
{
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(label, 0) == 0)
      return std::atol(line.c_str() + label.size());
  return -1;
}

class BigFileProgram : public PhotoProgram {
protected:
  Watched RunWatched(const std::string& play, long stopAtKb)
  {
    Watched w;
    plat::CloseRegistryStores();
    const pid_t pid = Start({archive_, Play(play)});
    if (pid < 0)
      return w;
    const std::string status = "/proc/" + std::to_string(pid) + "/status";
    const std::string io = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/io";
    int st = 0;
    struct rusage usage {};
    // Looked at every 10 ms: a read into memory grows it by tens of MB at most meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(testenv::kWaitMs);
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() < deadline) {
      const long rss = ProcField(status, "VmRSS:");
      const long read = ProcField(io, "rchar: ");
      if (read >= 0)
        w.mainReadKb = std::max(w.mainReadKb, read / 1024);
      if (rss > stopAtKb && !w.stopped) {
        w.stopped = true;
        kill(pid, SIGKILL);
      }
      ended = wait4(pid, &st, WNOHANG, &usage) == pid;
      if (!ended)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!ended) {
      kill(pid, SIGKILL);
      wait4(pid, &st, 0, &usage);
    }
    plat::CloseRegistryStores();
    w.maxRssKb = usage.ru_maxrss;
    w.code = ended && WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return w;
  }

  // A real file of the kind, then zeros to `bytes` as a hole: a camcorder's
  // film or a scan of that length, without taking the disk. A WAV's sizes
  // are made to cover it, as a recording of that length has them.
  void Grow(const std::string& path, uint64_t bytes)
  {
    ASSERT_TRUE(fs::exists(path)) << path;
    ASSERT_EQ(::truncate(path.c_str(), off_t(bytes)), 0) << path;
    if (fs::path(path).extension() != ".wav")
      return;
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    std::string head(4096, '\0');
    f.read(head.data(), std::streamsize(head.size()));
    const size_t data = head.find("data");
    ASSERT_NE(data, std::string::npos);
    auto put32 = [&](size_t at, uint64_t v) {
      const char le[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
      f.seekp(std::streamoff(at));
      f.write(le, 4);
    };
    put32(4, bytes - 8);
    put32(data + 4, bytes - data - 8);
  }

  std::vector<std::string> FileRows()
  {
    return ArchiveRows(archive_, dir_.file("rows"), "SELECT fName FROM FileD WHERE fZero = 0 ORDER BY 1;");
  }
};

// Adding a big film, sound or photo reads of it only what its kind needs: a
// photo's tags where they stand and its picture up to its end, nothing of a
// film or sound but what its player reads. The program's memory stays near
// what adding a small file takes, the window's thread reads no more than a
// head of it, and the file is in the saved project.
TEST_F(BigFileProgram, AddingABigFileReadsOnlyWhatItsKindNeeds)
{
  if (exiftool_.empty())
    MIRELTA_MISSING_TOOL("exiftool is not installed");
  const std::string ffmpeg = testenv::FindProgram("ffmpeg");
  if (ffmpeg.empty() || testenv::FindProgram("unzip").empty() || testenv::FindProgram("sqlite3").empty())
    MIRELTA_MISSING_TOOL("ffmpeg, unzip or sqlite3 is not installed");
  constexpr uint64_t kGB = uint64_t(1) << 30;
  const std::vector<std::string> sine = {"-f", "lavfi", "-i", "sine=d=1"};
  const std::vector<std::string> both = {"-f", "lavfi", "-i", "sine=d=1", "-f", "lavfi", "-i", "testsrc=d=1:s=64x48:r=10"};
  struct Row {
    const char* name;
    uint64_t bytes;
    std::vector<std::string> make;  // ffmpeg's inputs and codecs; none for a photo
    bool dated = true;              // a photo with its shot time, which our own reader reads
    bool sideways = false;          // a photo that stands on its side: turned as it is added
  };
  const Row rows[] = {
      {"tone.wav", 1 * kGB, sine},
      {"clip.avi", 2 * kGB, both},
      {"clip.mpg", 1 * kGB, {"-f", "lavfi", "-i", "sine=d=1", "-f", "lavfi", "-i", "testsrc=d=1:s=64x48:r=25"}},
      {"clip.wmv", 1 * kGB, {"-f", "lavfi", "-i", "sine=d=1", "-f", "lavfi", "-i", "testsrc=d=1:s=64x48:r=10",
                             "-c:v", "wmv2", "-c:a", "wmav2"}},
      // Past 32-bit offsets.
      {"camcorder.mov", 4 * kGB + kGB / 2, {"-f", "lavfi", "-i", "sine=d=1", "-f", "lavfi", "-i",
                                            "testsrc=d=1:s=64x48:r=10", "-c:v", "mpeg4"}},
      {"scan.tif", 4 * kGB + kGB / 2, {}},
      // Without a shot time exiftool reads it.
      {"untagged.tif", 1 * kGB, {}, false},
      // Under the 2 GB a picture file was read whole up to.
      {"shot.jpg", kGB + kGB / 2, {}},
      {"sideways.jpg", kGB + kGB / 2, {}, true, true},
  };
  testenv::WriteText(answers_, "yes\n");
  // What adding a small photo takes.
  const std::string small = photos_ + "/small.jpg";
  ASSERT_TRUE(plat::SaveImageFile(phototest::Picture(320, 240), small, plat::ImageFormat::Jpeg).ok());
  ASSERT_EQ(testenv::RunTool({exiftool_, "-q", "-overwrite_original", "-DateTimeOriginal=" + ExifTime(kT0 + 90), small},
                             dir_.file("exif.out"), dir_.file("exif.err")),
            0);
  auto add = [](const std::string& path) {
    return "addPhotoFromFiles( { \"fileNameList\" : [ \"" + path + "\" ] } );\r\r\nexitProg();\r\r\n";
  };
  const Watched base = RunWatched(add(small), 64L << 20);
  ASSERT_EQ(base.code, 0);
  const long boundKb = base.maxRssKb + 300 * 1024;
  const long readBoundKb = base.mainReadKb + 256 * 1024;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = photos_ + "/" + row.name;
    if (!row.make.empty()) {
      std::vector<std::string> args = {ffmpeg, "-y", "-v", "error"};
      args.insert(args.end(), row.make.begin(), row.make.end());
      args.push_back(path);
      ASSERT_EQ(testenv::RunTool(args, dir_.file("ffmpeg.out"), dir_.file("ffmpeg.err")), 0)
          << Slurp(dir_.file("ffmpeg.err"));
    } else {
      // Big enough that its tags stand past the first 64 KB; a JPEG's size
      // on its blocks, so that it is turned without loss.
      const plat::ImageFormat format =
          fs::path(path).extension() == ".tif" ? plat::ImageFormat::Tiff : plat::ImageFormat::Jpeg;
      ASSERT_TRUE(plat::SaveImageFile(phototest::Picture(400, 304), path, format).ok());
      std::vector<std::string> tags = {exiftool_, "-q", "-overwrite_original"};
      if (row.dated)
        tags.push_back("-DateTimeOriginal=" + ExifTime(kT0 + 150));
      if (row.sideways)
        tags.push_back("-Orientation#=6");
      tags.push_back(path);
      if (tags.size() > 4) {
        ASSERT_EQ(testenv::RunTool(tags, dir_.file("exif.out"), dir_.file("exif.err")), 0);
      }
    }
    ASSERT_NO_FATAL_FAILURE(Grow(path, row.bytes));
    const Watched w = RunWatched(add(path), boundKb);
    EXPECT_FALSE(w.stopped) << "stopped at " << boundKb / 1024 << " MB";
    EXPECT_LE(w.maxRssKb, boundKb) << "peak " << w.maxRssKb / 1024 << " MB, small file " << base.maxRssKb / 1024
                                   << " MB";
    EXPECT_LE(w.mainReadKb, readBoundKb) << "the window's thread read " << w.mainReadKb / 1024 << " MB";
    EXPECT_EQ(w.code, 0) << Shown();
    if (w.code == 0) {
      const std::vector<std::string> files = FileRows();
      EXPECT_NE(std::find(files.begin(), files.end(), row.name), files.end()) << ::testing::PrintToString(files);
    }
    fs::remove(path);
  }
}

}  // namespace
