// Independent downloaders against the simulated logger: gpsbabel's "mtk"
// serial reader and mtkbabel download its memory through the pseudo-terminal
// and must find the same points as when they decode the same memory image
// from a file. Each tool runs from an argument vector with a time limit; the
// tests skip when a tool is not installed.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "loggerSim.h"
#include "missingTool.h"
#include "testEnv.h"
#include "testWait.h"

using namespace loggersim;

namespace {

std::string FindTool(const char* name)
{
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return "";
}

struct ToolRun {
  bool started = false;
  bool timedOut = false;
  int exitCode = -1;
  std::string log; // stdout and stderr
};

// Runs argv in cwd with TMPDIR=cwd, output to a log file there; killed after timeoutMs.
ToolRun RunTool(const std::vector<std::string>& argv, const std::string& cwd, int timeoutMs)
{
  ToolRun run;
  std::string logPath = cwd + "/tool.log";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);

  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("TMPDIR=", 0) != 0)
      env.push_back(*e);
  env.push_back("TMPDIR=" + cwd); // gpsbabel keeps its raw copy in the temporary folder
  std::vector<char*> envp, args;
  for (std::string& e : env)
    envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argCopy = argv;
  for (std::string& a : argCopy)
    args.push_back(a.data());
  args.push_back(nullptr);

  pid_t pid = 0;
  int rc = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0)
    return run;
  run.started = true;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  int status = 0;
  for (;;) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid)
      break;
    if (done < 0 && errno != EINTR)
      break;
    if (std::chrono::steady_clock::now() > end) {
      run.timedOut = true;
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!run.timedOut && WIFEXITED(status))
    run.exitCode = WEXITSTATUS(status);
  std::vector<unsigned char> log = testenv::ReadBytes(logPath);
  run.log.assign(log.begin(), log.end());
  return run;
}

std::string ReadText(const std::string& path)
{
  std::vector<unsigned char> b = testenv::ReadBytes(path);
  return std::string(b.begin(), b.end());
}

// A log of two layouts across two sectors: plain points, then after a format
// change points with DOP, satellites and milliseconds, some of them button
// presses and one without a fix.
LogMemoryBuilder BuildLog()
{
  LogMemoryBuilder b(0x400000);
  b.SetCriteria(10, 0, 0);
  uint32_t t = 1700000000;
  for (int i = 0; i < 1200; ++i) {
    LogMemPoint p;
    p.utc = t++;
    p.latitude = 47.25 + i * 1.5e-4;
    p.longitude = 11.375 - i * 2.5e-4;
    p.height = 600.0f + float(i % 50);
    p.speed = 4.0f + float(i % 7);
    b.AddPoint(p);
  }
  const uint32_t rich = kLogUtc | kLogValid | kLogLat | kLogLon | kLogHeight | kLogSpeed | kLogHdop | kLogNsat |
                        kLogSid | kLogEle | kLogAzi | kLogSnr | kLogRcr | kLogMillisecond;
  b.ChangeFormat(rich);
  for (int i = 0; i < 900; ++i) {
    LogMemPoint p;
    p.utc = t++;
    p.latitude = -33.5 - i * 1e-4;
    p.longitude = 151.25 + i * 1e-4;
    p.height = 20.0f;
    p.speed = 30.5f;
    p.hdop = uint16_t(80 + i % 40);
    p.satsInView = 9;
    p.satsInUse = uint8_t(i % 4);
    for (int s = 0; s < i % 4; ++s)
      p.sats.push_back({uint8_t(3 + s * 7), true, int16_t(10 + s * 20), uint16_t(45 * s), uint16_t(30 + s)});
    p.rcr = i % 150 == 75 ? 0x0008 : 0x0001;
    p.millisecond = uint16_t((i * 200) % 1000);
    if (i == 400)
      p.valid = 0x0001; // no fix
    b.AddPoint(p);
  }
  return b;
}

class LoggerSimCrossCheck : public ::testing::Test {
protected:
  void SetUp() override
  {
    log_ = std::make_unique<LogMemoryBuilder>(BuildLog());
    LoggerSimSettings set;
    set.recordMethod = 2; // stop when full: readers fetch the used sectors only
    sim_ = std::make_unique<LoggerSim>(set);
    ASSERT_TRUE(sim_->IsOpen());
    sim_->LoadMemory(*log_);
    sim_->SetChatter(1000); // a logger that is on talks by itself
    ASSERT_TRUE(log_->SaveFile(dir_.file("image.bin")));
  }

  testenv::TempDir dir_;
  std::unique_ptr<LogMemoryBuilder> log_;
  std::unique_ptr<LoggerSim> sim_;
};

// "No,Latitude,Longitude,..." lines of a unicsv file, header dropped.
std::vector<std::string> CsvRows(const std::string& text)
{
  std::vector<std::string> rows;
  std::stringstream in(text);
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line))
    if (!line.empty())
      rows.push_back(line);
  return rows;
}

} // namespace

TEST_F(LoggerSimCrossCheck, GpsbabelDownloadsWhatItDecodesFromTheImage)
{
  std::string gpsbabel = FindTool("gpsbabel");
  if (gpsbabel.empty())
    MIRELTA_MISSING_TOOL("gpsbabel is not installed");

  for (const char* kind : {"-t", "-w"}) {
    SCOPED_TRACE(kind);
    ToolRun fromFile = RunTool({gpsbabel, kind, "-i", "mtk-bin", "-f", dir_.file("image.bin"), "-o", "unicsv", "-F",
                                dir_.file("file.csv")},
                               dir_.path(), testenv::kWaitMs);
    ASSERT_TRUE(fromFile.started);
    ASSERT_EQ(fromFile.exitCode, 0) << fromFile.log;
    ToolRun fromDevice = RunTool({gpsbabel, kind, "-i", "mtk", "-f", sim_->SlavePath(), "-o", "unicsv", "-F",
                                  dir_.file("device.csv")},
                                 dir_.path(), testenv::kWaitMs);
    ASSERT_EQ(fromDevice.exitCode, 0) << fromDevice.log;

    std::vector<std::string> file = CsvRows(ReadText(dir_.file("file.csv")));
    std::vector<std::string> device = CsvRows(ReadText(dir_.file("device.csv")));
    EXPECT_EQ(device, file);
    if (std::string(kind) == "-t") {
      // gpsbabel keeps every record in the track, first to last.
      ASSERT_EQ(file.size(), 2100u);
      EXPECT_NE(file.front().find("47.250000,11.375000"), std::string::npos) << file.front();
      EXPECT_NE(file.back().find("-33.589900,151.339900"), std::string::npos) << file.back();
    } else {
      EXPECT_EQ(file.size(), 6u); // the button presses
    }
  }
  // It read the log through the log commands.
  EXPECT_GE(sim_->CountReceived("PMTK182,7,"), 2);
}

TEST_F(LoggerSimCrossCheck, MtkbabelDownloadsWhatItDecodesFromTheImage)
{
  std::string mtkbabel = FindTool("mtkbabel");
  if (mtkbabel.empty())
    MIRELTA_MISSING_TOOL("mtkbabel is not installed");

  ToolRun fromDevice =
      RunTool({mtkbabel, "-p", sim_->SlavePath(), "-s", "115200", "-f", "device", "-t", "-w"}, dir_.path(),
              testenv::kWaitMs);
  ASSERT_TRUE(fromDevice.started);
  ASSERT_FALSE(fromDevice.timedOut) << fromDevice.log;
  ASSERT_EQ(fromDevice.exitCode, 0) << fromDevice.log;
  EXPECT_NE(fromDevice.log.find("Total record count: 2100"), std::string::npos) << fromDevice.log;
  // The bytes it fetched are the memory's used sectors.
  std::vector<uint8_t> used = log_->UsedImage();
  EXPECT_EQ(testenv::ReadBytes(dir_.file("device.bin")), std::vector<unsigned char>(used.begin(), used.end()));

  ToolRun fromFile = RunTool({mtkbabel, "-b", "image.bin", "-t", "-w"}, dir_.path(), testenv::kWaitMs);
  ASSERT_EQ(fromFile.exitCode, 0) << fromFile.log;

  // The GPX files differ only in the time they were written.
  auto body = [](const std::string& gpx) {
    size_t at = gpx.find("</metadata>");
    return at == std::string::npos ? gpx : gpx.substr(at);
  };
  for (const char* suffix : {"_trk.gpx", "_wpt.gpx"}) {
    std::string device = ReadText(dir_.file(std::string("device") + suffix));
    std::string file = ReadText(dir_.file(std::string("image") + suffix));
    ASSERT_FALSE(device.empty()) << suffix;
    EXPECT_EQ(body(device), body(file)) << suffix;
  }
  std::string track = ReadText(dir_.file("device_trk.gpx"));
  size_t points = 0;
  for (size_t at = track.find("<trkpt"); at != std::string::npos; at = track.find("<trkpt", at + 1))
    ++points;
  EXPECT_EQ(points, 2100u - 1 - 6); // without the point lacking a fix and the button presses
  EXPECT_NE(track.find("<trkpt lat=\"47.250000000\" lon=\"11.375000000\">"), std::string::npos);
}
