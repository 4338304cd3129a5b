// The whole program started again and again on a project that holds a film,
// its Media List in front from the moment the window shows: the player loads
// the film at once and plays it past the first seconds after the window,
// while the dock with the player settles; every run then ends as the user
// ends it. A probe preloaded into the program brings the page to the front,
// presses Play and closes the window once the film's own clock has run.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "e2eProbeEnv.h"
#include "e2eProcess.h"
#include "missingTool.h"
#include "testEnv.h"
#include "toolRunner.h"

namespace fs = std::filesystem;

namespace {

// The film lasts 6 s; each start plays it past 5 s of its clock.
constexpr int kFilmSeconds = 6;
constexpr int kPlayMs = 5000;
constexpr int kStarts = 5;

std::string Slurp(const std::string& path)
{
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class FilmAtStart : public e2e::ProgramTest {};

TEST_F(FilmAtStart, EveryStartPlaysTheFilmAndEndsCleanly)
{
  MIRELTA_NEED_TOOL(ffmpeg, "ffmpeg");
  // Small MJPEG pictures and PCM sound in an AVI.
  const std::string film = dir_.file("clip.avi");
  ASSERT_EQ(testenv::RunTool({ffmpeg, "-y", "-v", "error", "-f", "lavfi", "-i",
                              "testsrc=size=160x120:rate=10:duration=" + std::to_string(kFilmSeconds), "-f", "lavfi",
                              "-i", "sine=frequency=440:sample_rate=8000:duration=" + std::to_string(kFilmSeconds),
                              "-c:v", "mjpeg", "-c:a", "pcm_s16le", film},
                             dir_.file("ffmpeg.out"), dir_.file("ffmpeg.err")),
            0)
      << Slurp(dir_.file("ffmpeg.err"));
  // No sound server: the film runs silent on the steady clock, the same in
  // every run.
  testenv::ScopedEnv noSound("PULSE_SERVER", ("unix:" + dir_.file("no-sound-server")).c_str());

  // The project with the film, made and saved by the program itself.
  const std::string archive = dir_.file("Film.obm");
  const std::string play = dir_.file("play.cmd");
  testenv::WriteBytes(play, e2e::Utf16("newProject( { \"projectName\" : \"Film\" } );\r\r\n"
                                       "addPhotoFromFiles( { \"fileNameList\" :  [ \"" + film + "\" ]  } );\r\r\n"
                                       "exportProject( { \"exportFileName\" : \"" + archive +
                                       "\" , \"projectName\" : \"Film\" } );\r\r\nexitProg();\r\r\n"));
  testenv::WriteText(answers_, "no\n");
  ASSERT_EQ(Run({"-play:" + play}), 0);
  ASSERT_TRUE(testenv::FileExists(archive)) << Shown();
  EXPECT_EQ(Shown().find("message\t10"), std::string::npos) << Shown();

  const std::string out = dir_.file("probe.txt");
  const e2e::ProbeEnv probing(out, true);
  testenv::ScopedEnv front("MIRELTA_PROBE_FRONT", "dlg_301");
  testenv::ScopedEnv playFor("MIRELTA_PROBE_PLAY_MS", std::to_string(kPlayMs).c_str());
  for (int start = 0; start < kStarts; ++start) {
    SCOPED_TRACE("start " + std::to_string(start + 1));
    fs::remove(out);
    std::remove((answers_ + ".shown").c_str());
    testenv::WriteText(answers_, "");
    // -3: the run ended by a signal.
    ASSERT_EQ(Run({archive}), 0) << Slurp(out);
    const std::string seen = Slurp(out);
    EXPECT_NE(seen.find("front\tdlg_301\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("loaded\t" + std::to_string(kFilmSeconds * 1000)), std::string::npos) << seen;
    EXPECT_NE(seen.find("played\t"), std::string::npos) << seen;
    // Nothing to say: no message box, no question at the exit.
    EXPECT_EQ(Shown(), "");
  }
}

}  // namespace
