// The whole program ended, or given another project, right after each
// command that leaves a thread of ours at work: every such thread is stopped
// and joined before what it reads goes away. Under the sanitizers a thread
// that outlives the program's statics is a use after free; in every build the
// program's trace names the threads of ours still running as the event loop
// has ended, and as a project changes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "CProjectMgr.h"
#include "e2eProcess.h"
#include "kyUnicode.h"
#include "loggerSim.h"
#include "photoFixtures.h"
#include "platExif.h"
#include "platImage.h"
#include "testArchive.h"
#include "testEnv.h"

namespace fs = std::filesystem;

namespace {

using e2e::Utf16;

// Photos big enough that resizing all of them outlasts the program's end.
constexpr int kPhotos = 24;

class ThreadsAtExit : public e2e::ProgramTest {
protected:
  void SetUp() override
  {
    e2e::ProgramTest::SetUp();
    photos_ = dir_.file("photos");
    fs::create_directories(photos_);
    // Shot during the archive's tracks (2009-03-05 07:05:09 UTC on).
    const std::vector<uint8_t> jpeg = phototest::Jpeg(3000, 2000, phototest::CameraBlock("2009:03:05 07:05:10"));
    ASSERT_FALSE(jpeg.empty());
    for (int i = 0; i < kPhotos; ++i)
      testenv::WriteBytes(photos_ + "/p" + std::to_string(i) + ".jpg", jpeg);
    // Two photos over a megabyte: saving over them closes the replaced
    // file on a thread of its own.
    for (int i = 0; i < 2; ++i)
      testenv::WriteBytes(photos_ + "/n" + std::to_string(i) + ".jpg", NoisyJpeg(1200, 1000));
    CProjectMgr::g_PrjMgr().SetWorkspaceFolder(kyUtf8ToWcs(dir_.file("ws").c_str()).c_str());
    trip_ = dir_.file("Trip.obm");
    other_ = dir_.file("Other.obm");
    ASSERT_NO_FATAL_FAILURE(apptest::MakeProjectArchive(trip_, "Trip", 2));
    ASSERT_NO_FATAL_FAILURE(apptest::MakeProjectArchive(other_, "Other", 1));
    // The desktop's opener: takes the file and is done, as one that hands
    // it to a running viewer; it notes what it was given.
    bin_ = dir_.file("bin");
    fs::create_directories(bin_);
    opened_ = dir_.file("opened.txt");
    Tool("xdg-open", "printf '%s\\n' \"$1\" >> '" + opened_ + "'");
    Viewer("google-earth.desktop");
  }

  static std::vector<uint8_t> NoisyJpeg(int w, int h)
  {
    plat::Image img;
    img.Create(w, h, 3);
    uint32_t x = 12345;
    for (int y = 0; y < h; y++)
      for (int i = 0; i < w; i++)
        for (int c = 0; c < 3; c++) {
          x = x * 1103515245u + 12345u;
          img.Pixel(i, y)[c] = uint8_t(x >> 24);
        }
    std::vector<uint8_t> bytes, out;
    plat::EncodeOptions opt;
    opt.jpegQuality = 95;
    plat::EncodeImage(img, plat::ImageFormat::Jpeg, bytes, opt);
    if (plat::WriteExif(bytes.data(), bytes.size(), phototest::CameraBlock("2009:03:05 07:05:10"), out) !=
        plat::ExifStatus::Ok)
      return {};
    return out;
  }

  void Tool(const std::string& name, const std::string& body)
  {
    testenv::WriteText(bin_ + "/" + name, "#!/bin/sh\n" + body + "\nexit 0\n");
    ::chmod((bin_ + "/" + name).c_str(), 0755);
  }

  // The desktop's program for the KML type (none when empty), as its
  // xdg-mime tells.
  void Viewer(const std::string& desktopFile)
  {
    Tool("xdg-mime", "case \"$2\" in filetype) echo application/vnd.google-earth.kml+xml ;; default) echo '" +
                         desktopFile + "' ;; esac");
  }

  // The names after ">>Threads of ours running <when>: " of each such line
  // of the run's trace, in order.
  std::vector<std::string> ThreadsTraced(const std::string& when) const
  {
    const std::string trace = e2e::Narrow(testenv::ReadBytes(State("debug.log")));
    const std::string head = ">>Threads of ours running " + when + ": ";
    std::vector<std::string> lines;
    for (size_t at = trace.find(head); at != std::string::npos; at = trace.find(head, at + 1)) {
      const size_t from = at + head.size();
      lines.push_back(trace.substr(from, trace.find('\r', from) - from));
    }
    return lines;
  }

  std::string photos_, trip_, other_, bin_, opened_;
};

TEST_F(ThreadsAtExit, EveryThreadOfACommandIsJoinedBeforeExitNewOrOpen)
{
  const std::string path = bin_ + ":" + std::getenv("PATH");
  testenv::ScopedEnv withOpener("PATH", path.c_str());
  loggersim::LoggerSim logger;
  ASSERT_TRUE(logger.IsOpen());
  loggersim::LogMemoryBuilder log;
  for (int i = 0; i < 6; ++i) {
    loggersim::LogMemPoint p;
    p.utc = 1700000000u + static_cast<uint32_t>(i * 5);
    p.latitude = 48.1 + i * 1e-4;
    p.longitude = 11.5 + i * 1e-4;
    log.AddPoint(p);
  }
  logger.LoadMemory(log);
  testenv::ScopedEnv ports("MIRELTA_PORTS", ("5=" + logger.SlavePath() + "|CP210x USB to UART Bridge").c_str());
  const std::string kmz = dir_.file("out.kmz");
  const struct {
    const char* what;
    std::string command;
    const char* answers;  // the command's own
  } commands[] = {
      // The copies for the viewer are written on a thread while it loads.
      {"Google Earth view", "viewInGoogleEarth();", ""},
      {"KMZ export", "exportKMZ( { \"kmzFile\" : \"" + kmz + "\" } );", ""},
      // Photos saved over (the late closer of replaced files).
      {"geotag", "photoGeoTag();", ""},
      {"save as", "saveProjectAs( { \"projectName\" : \"Copy\" } );", ""},
      // The port's reader thread.
      {"log read", "gpsReadLog();", "ok\ndialog 287: ok\n"},
  };
  const struct {
    const char* what;
    std::string command;
  } endings[] = {
      {"exit", ""},
      {"new project", "newProject( { \"projectName\" : \"Next\" } );\r\r\n"},
      {"open", "openProject( { \"projectFileName\" : \"" + other_ + "\" } );\r\r\n"},
  };
  const std::string play = dir_.file("play.cmd");
  for (const auto& c : commands) {
    for (const auto& e : endings) {
      const std::string what = std::string(c.what) + ", then " + e.what;
      fs::remove_all(documents_);
      fs::remove(kmz);
      const std::string script = "addPhotoFromFolder( { \"folderName\" : \"" + photos_ + "\" } );\r\r\n" +
                                 c.command + "\r\r\n" + e.command + "exitProg();\r\r\n";
      testenv::WriteBytes(play, Utf16(script));
      // Nothing of the closed project is kept.
      testenv::WriteText(answers_, std::string(c.answers) + "no\nno\nno\nno\n");
      EXPECT_EQ(Run({trip_, "-play:" + play}), 0) << what;
      // The photos' project closed once, at New, Open or Exit: it is not
      // asked about again at the end.
      const std::string shown = Shown();
      const size_t asked = shown.find("Save changes to Trip?");
      EXPECT_TRUE(asked == std::string::npos || shown.find("Save changes to Trip?", asked + 1) == std::string::npos)
          << what << ": " << shown;
      // Nothing of ours outlives the event loop, whatever the build; and the
      // copies for the viewer, which belong to their project, do not outlive
      // it either (the threads that serve the whole program may).
      EXPECT_EQ(ThreadsTraced("at exit"), std::vector<std::string>{"none"}) << what;
      for (const std::string& running : ThreadsTraced("as the project changes"))
        EXPECT_EQ(running.find("mirelta-copies"), std::string::npos) << what << ": " << running;
    }
  }
  // The view and the read did start their threads.
  EXPECT_TRUE(testenv::FileExists(opened_));
  EXPECT_GT(logger.CountReceived("PMTK182,7"), 0);
}

// With no program for the KML the view says so, and nothing is opened or
// left at work.
TEST_F(ThreadsAtExit, GoogleEarthViewWithoutAProgramForKmlSaysSo)
{
  const std::string path = bin_ + ":" + std::getenv("PATH");
  testenv::ScopedEnv withOpener("PATH", path.c_str());
  Viewer("");
  const std::string play = dir_.file("play.cmd");
  testenv::WriteBytes(play, Utf16("addPhotoFromFolder( { \"folderName\" : \"" + photos_ +
                                  "\" } );\r\r\nviewInGoogleEarth();\r\r\nexitProg();\r\r\n"));
  testenv::WriteText(answers_, "ok\nno\n");
  ASSERT_EQ(Run({trip_, "-play:" + play}), 0);
  EXPECT_NE(Shown().find("No program on this computer opens Google Earth files (.kml)."), std::string::npos)
      << Shown();
  EXPECT_FALSE(testenv::FileExists(opened_));
}

}  // namespace
