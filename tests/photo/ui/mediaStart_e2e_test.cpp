// The whole program started again and again on a project that holds a film,
// its Media List in front from the moment the window shows: the player loads
// the film at once and plays it past the first seconds after the window,
// while the dock with the player settles; every run then ends as the user
// ends it. A probe preloaded into the program brings the page to the front,
// presses Play and closes the window once the film's own clock has run.
// Then the same project with its film's file replaced by a FIFO that does
// not answer: File > Exit still ends the program, and the project is saved.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

class FilmAtStart : public e2e::ProgramTest {
protected:
  // Small MJPEG pictures and PCM sound in an AVI.
  bool MakeFilm(const std::string& ffmpeg, const std::string& film)
  {
    return testenv::RunTool({ffmpeg, "-y", "-v", "error", "-f", "lavfi", "-i",
                             "testsrc=size=160x120:rate=10:duration=" + std::to_string(kFilmSeconds), "-f", "lavfi",
                             "-i", "sine=frequency=440:sample_rate=8000:duration=" + std::to_string(kFilmSeconds),
                             "-c:v", "mjpeg", "-c:a", "pcm_s16le", film},
                            dir_.file("ffmpeg.out"), dir_.file("ffmpeg.err")) == 0;
  }

  // The project "Film" with the files added, made and saved by the program
  // itself at `archive`.
  void MakeProject(const std::vector<std::string>& files, const std::string& archive)
  {
    std::string list;
    for (const std::string& f : files)
      list += std::string(list.empty() ? "" : " , ") + "\"" + f + "\"";
    ASSERT_EQ(Run({Play("newProject( { \"projectName\" : \"Film\" } );\r\r\n"
                        "addPhotoFromFiles( { \"fileNameList\" :  [ " + list + " ]  } );\r\r\n"
                        "exportProject( { \"exportFileName\" : \"" + archive +
                        "\" , \"projectName\" : \"Film\" } );\r\r\nexitProg();\r\r\n")}),
              0);
    ASSERT_TRUE(testenv::FileExists(archive)) << Shown();
  }

  std::string Play(const std::string& commands)
  {
    const std::string play = dir_.file("play.cmd");
    testenv::WriteBytes(play, e2e::Utf16(commands));
    return "-play:" + play;
  }
};

TEST_F(FilmAtStart, EveryStartPlaysTheFilmAndEndsCleanly)
{
  MIRELTA_NEED_TOOL(ffmpeg, "ffmpeg");
  const std::string film = dir_.file("clip.avi");
  ASSERT_TRUE(MakeFilm(ffmpeg, film)) << Slurp(dir_.file("ffmpeg.err"));
  // No sound server: the film runs silent on the steady clock, the same in
  // every run.
  testenv::ScopedEnv noSound("PULSE_SERVER", ("unix:" + dir_.file("no-sound-server")).c_str());

  const std::string archive = dir_.file("Film.obm");
  testenv::WriteText(answers_, "no\n");
  ASSERT_NO_FATAL_FAILURE(MakeProject({film}, archive));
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

// The names of the photos and media of a saved project, read back from its
// database by the sqlite3 program.
std::vector<std::string> LibraryRows(const std::string& archive, const std::string& scratch)
{
  // The probe goes into the program's runs alone: unzip and sqlite3 cannot
  // load the sanitizers' build of it.
  const testenv::ScopedEnv noProbe("LD_PRELOAD", "");
  fs::remove_all(scratch);
  fs::create_directories(scratch);
  EXPECT_EQ(testenv::RunTool({testenv::FindProgram("unzip"), "-q", archive, "obuser.poi", "-d", scratch},
                             scratch + "/unzip.out", scratch + "/unzip.err"),
            0);
  EXPECT_EQ(testenv::RunTool({testenv::FindProgram("sqlite3"), "-readonly", scratch + "/obuser.poi",
                              "SELECT fName FROM FileD WHERE fZero = 0 ORDER BY 1;"},
                             scratch + "/rows.out", scratch + "/rows.err"),
            0);
  std::vector<std::string> rows;
  std::istringstream in(Slurp(scratch + "/rows.out"));
  for (std::string line; std::getline(in, line);)
    rows.push_back(line);
  return rows;
}

// What a run leaves in the workspace: its entries' paths, sorted.
std::vector<std::string> Listing(const std::string& folder)
{
  std::vector<std::string> out;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    out.push_back(fs::relative(it->path(), folder).string());
  std::sort(out.begin(), out.end());
  return out;
}

// A film whose file does not answer (a network mount that stopped, here a
// FIFO in its place, with no writer or one that stalls after its first
// 64 KB) is no medium: adding such a file and selecting the film say so, and
// File > Exit right after Play ends the program, the project's edit saved
// and the workspace left as a normal exit leaves it.
TEST_F(FilmAtStart, AFilmWhoseFileDoesNotAnswerHoldsNeitherPlayNorExit)
{
  MIRELTA_NEED_TOOL(ffmpeg, "ffmpeg");
  if (testenv::FindProgram("unzip").empty() || testenv::FindProgram("sqlite3").empty())
    MIRELTA_MISSING_TOOL("unzip or sqlite3 is not installed");
  const std::string film = dir_.file("clip.avi"), photo = dir_.file("photo.jpg"), pipe = dir_.file("pipe.mpg");
  ASSERT_TRUE(MakeFilm(ffmpeg, film)) << Slurp(dir_.file("ffmpeg.err"));
  ASSERT_EQ(testenv::RunTool({ffmpeg, "-y", "-v", "error", "-f", "lavfi", "-i", "color=c=red:s=64x48", "-frames:v",
                              "1", photo},
                             dir_.file("ffmpeg.out"), dir_.file("ffmpeg.err")),
            0);
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  testenv::ScopedEnv noSound("PULSE_SERVER", ("unix:" + dir_.file("no-sound-server")).c_str());

  // Added beside the film, the FIFO is refused, and the box says why.
  const std::string made = dir_.file("Made.obm");
  testenv::WriteText(answers_, "ok\nno\n");
  ASSERT_NO_FATAL_FAILURE(MakeProject({film, pipe}, made));
  EXPECT_NE(Shown().find("message\t10\t1 item(s) are not regular files (a pipe, a device or a socket), hold no "
                         "photo or media, and were not added: pipe.mpg\n"),
            std::string::npos)
      << Shown();

  const std::string out = dir_.file("probe.txt"), archive = dir_.file("Film.obm");
  const std::string workspace = documents_ + "/Mirelta_Workspace";
  const e2e::ProbeEnv probing(out, true);
  testenv::ScopedEnv front("MIRELTA_PROBE_FRONT", "dlg_301");
  testenv::ScopedEnv playExit("MIRELTA_PROBE_PLAY_EXIT", "1");
  // The project opened, a photo added (an edit to save at the exit), the
  // film selected with its page, Play, File > Exit; the question whether to
  // save the edit answered yes.
  const std::string edit = Play("addPhotoFromFiles( { \"fileNameList\" :  [ \"" + photo + "\" ]  } );\r\r\n");
  const std::vector<std::string> saved = {"clip.avi", "photo.jpg"};
  auto run = [&](const char* answers) {
    fs::copy_file(made, archive, fs::copy_options::overwrite_existing);
    fs::remove(out);
    std::remove((answers_ + ".shown").c_str());
    testenv::WriteText(answers_, answers);
    // -1: still running long after File > Exit.
    EXPECT_EQ(Run({archive, edit}), 0) << Slurp(out) << Shown();
    EXPECT_EQ(LibraryRows(archive, dir_.file("rows")), saved);
  };
  // The film as it is: how a normal exit leaves the workspace.
  run("yes\n");
  EXPECT_NE(Slurp(out).find("settled\tloaded\n"), std::string::npos) << Slurp(out);
  const std::vector<std::string> normal = Listing(workspace);

  const std::vector<unsigned char> bytes = testenv::ReadBytes(film);
  ASSERT_GT(bytes.size(), 65536u);
  for (const bool stalls : {false, true}) {
    SCOPED_TRACE(stalls ? "stalls after 64 KB" : "no writer");
    ASSERT_TRUE(fs::remove(film));
    ASSERT_EQ(::mkfifo(film.c_str(), 0600), 0);
    // Both ends held by the test: a reader gets the first 64 KB (what the
    // pipe holds) and then waits for more that never comes.
    int writer = -1;
    if (stalls) {
      writer = ::open(film.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
      ASSERT_GE(writer, 0);
      ASSERT_EQ(::write(writer, bytes.data(), 65536), 65536);
    }
    run("ok\nyes\n");
    if (writer >= 0)
      ::close(writer);
    EXPECT_NE(Slurp(out).find("settled\ttold\n"), std::string::npos) << Slurp(out);
    EXPECT_NE(Shown().find("message\t10\tThe media file " + film +
                           " cannot be played. It is not a regular file (a pipe, a device or a socket), so it holds "
                           "no media.\n"),
              std::string::npos)
        << Shown();
    EXPECT_EQ(Listing(workspace), normal);
    ASSERT_TRUE(fs::remove(film));
    ASSERT_TRUE(testenv::WriteBytes(film, bytes));
  }
}

}  // namespace
