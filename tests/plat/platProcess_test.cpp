// Process runner and the resident exiftool, against fake exiftool scripts
// (missing, silent, hanging, well-behaved) and the real one when installed.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include <fstream>
#include <sstream>

#include "photoFixtures.h"
#include "platProcess.h"
#include "testEnv.h"
#include "testWait.h"

namespace {

std::string Script(const testenv::TempDir& dir, const std::string& name, const std::string& body)
{
  const std::string path = dir.file(name);
  testenv::WriteText(path, "#!/bin/sh\n" + body);
  ::chmod(path.c_str(), 0755);
  return path;
}

std::string Slurp(const std::string& path)
{
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Answers each command like exiftool and logs what it got.
const char* kFakeExiftool = R"(log="$(dirname "$0")/log"
if [ "$1" != "-stay_open" ]; then printf 'oneshot:%s\n' "$@" >> "$log"; exit 0; fi
echo "start" >> "$log"
while IFS= read -r line; do
  case "$line" in
    -execute*) echo "{ready${line#-execute}}";;
    *) printf 'arg:%s\n' "$line" >> "$log";;
  esac
done
)";

struct ExifToolReset {
  ~ExifToolReset()
  {
    plat::ExifTool::Instance().SetProgram("exiftool");
    plat::ExifTool::Instance().SetTimeoutMs(60000);
  }
};

}  // namespace

TEST(PlatProcess, ArgumentsTravelAsTheyAreAndResultsAreReported)
{
  const std::vector<std::string> odd = {"a b", "\"q\"", "$HOME", "`id`", "-x", "\xC3\xA4\xE2\x82\xAC", "'", ""};
  std::vector<std::string> argv = {"printf", "[%s]\\n"};
  argv.insert(argv.end(), odd.begin(), odd.end());
  plat::ProcessResult r;
  ASSERT_TRUE(plat::RunProcess(argv, plat::ProcessOptions(), r));
  EXPECT_TRUE(r.ok());
  std::string want;
  for (const std::string& a : odd) want += "[" + a + "]\n";
  EXPECT_EQ(r.out, want);

  plat::ProcessOptions opt;
  opt.input = "line one\nline two\n";
  ASSERT_TRUE(plat::RunProcess({"sh", "-c", "cat; echo err >&2; exit 3"}, opt, r));
  EXPECT_EQ(r.out, opt.input);
  EXPECT_EQ(r.err, "err\n");
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_FALSE(r.ok());

  testenv::TempDir dir;
  opt = plat::ProcessOptions();
  opt.workDir = dir.path();
  ASSERT_TRUE(plat::RunProcess({"pwd"}, opt, r));
  EXPECT_EQ(r.out, dir.path() + "\n");

  EXPECT_FALSE(plat::RunProcess({dir.file("no such program")}, plat::ProcessOptions(), r));
  EXPECT_FALSE(r.started);
}

TEST(PlatProcess, HangingProgramIsKilledAtTheTimeLimit)
{
  plat::ProcessOptions opt;
  opt.timeoutMs = 200;
  plat::ProcessResult r;
  // The child's own child holds the pipes too: the whole group goes.
  ASSERT_TRUE(plat::RunProcess({"sh", "-c", "sleep 1000 & sleep 1000"}, opt, r));
  EXPECT_TRUE(r.timedOut);
  EXPECT_FALSE(r.ok());
}

TEST(PlatProcess, ProgramsInheritTheStandardStreamsOnly)
{
  // Descriptors this process holds without close-on-exec (a record file, a
  // socket of the browser engine) never reach a program it starts, on any of
  // the ways it starts one.
  testenv::TempDir dir;
  const int loose = ::open(dir.file("record").c_str(), O_WRONLY | O_CREAT, 0600);
  int pipeFds[2];
  ASSERT_GE(loose, 0);
  ASSERT_EQ(::pipe(pipeFds), 0);
  // The shell's own descriptors, without ls's; ": " keeps the shell from
  // handing its process over to ls.
  const std::string list = "ls /proc/$$/fd; :";

  plat::ProcessResult r;
  ASSERT_TRUE(plat::RunProcess({"sh", "-c", list}, plat::ProcessOptions(), r));
  EXPECT_EQ(r.out, "0\n1\n2\n") << "a program run to its end";

  plat::ChildProcess resident;  // started as the resident exiftool is
  ASSERT_TRUE(resident.Start({"sh", "-c", list}, std::string(), true));
  ASSERT_TRUE(resident.Drain(testenv::kWaitMs));
  std::string out, err;
  resident.TakeOutput(out, err);
  EXPECT_EQ(out, "0\n1\n2\n") << "a program that ends with its starter";

  // Left to run: its descriptors are read while it waits, outside any
  // redirection of its own.
  const std::string pidFile = dir.file("pid");
  const std::string release = dir.file("release");
  ASSERT_TRUE(plat::StartDetached({"sh", "-c",
                                   "echo $$ > '" + pidFile + ".tmp'; mv '" + pidFile + ".tmp' '" + pidFile +
                                     "'; while [ ! -e '" + release + "' ]; do sleep 0.05; done"}));
  const bool started = testenv::WaitUntil([&] { return testenv::FileExists(pidFile); });
  const std::string pid = Slurp(pidFile).substr(0, Slurp(pidFile).find('\n'));
  std::vector<int> held;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/proc/" + pid + "/fd", ec))
    held.push_back(std::stoi(e.path().filename().string()));
  std::sort(held.begin(), held.end());
  // Let it go, and see it gone before its folder is.
  testenv::WriteText(release, "");
  EXPECT_TRUE(testenv::WaitUntil([&] { return pid.empty() || !testenv::FileExists("/proc/" + pid); }));
  ASSERT_TRUE(started);
  EXPECT_EQ(held, (std::vector<int>{0, 1, 2})) << "a handler left to run";
  ::close(loose);
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);
}

TEST(PlatExifTool, FakeProgramsThatFailMakeTheCallFail)
{
  ExifToolReset reset;
  testenv::TempDir dir;
  plat::ExifTool& tool = plat::ExifTool::Instance();
  tool.SetTimeoutMs(300);
  struct Case {
    const char* name;
    std::string program;
  } cases[] = {
    {"missing", dir.file("nothing-here")},
    {"exits without answering", Script(dir, "quits", "exit 0\n")},
    {"hangs", Script(dir, "hangs", "exec sleep 1000\n")},
    {"reads and never answers", Script(dir, "mute", "cat > /dev/null\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tool.SetProgram(c.program);
    EXPECT_FALSE(tool.Run({"-ver"}));
    // Also on the one-shot path.
    EXPECT_FALSE(tool.Run({" lead blank"}) && std::string(c.name) == "hangs");
  }
}

TEST(PlatExifTool, CommandsGoThroughOneResidentProgram)
{
  ExifToolReset reset;
  testenv::TempDir dir;
  plat::ExifTool& tool = plat::ExifTool::Instance();
  tool.SetProgram(Script(dir, "fake", kFakeExiftool));
  ASSERT_TRUE(tool.Run({"-n", "/p/with blank.jpg", "-w", "exif"}));
  ASSERT_TRUE(tool.Run({"-DateTimeOriginal=2012:07:14 09:05:33", "/p/x$`\".jpg"}));
  // Arguments the stream cannot carry go to a run of their own.
  ASSERT_TRUE(tool.Run({"-TagsFromFile", "/p/line\nfeed.jpg", "#hash", " blank "}));
  EXPECT_EQ(Slurp(dir.file("log")),
            "start\n"
            "arg:-n\narg:/p/with blank.jpg\narg:-w\narg:exif\n"
            "arg:-DateTimeOriginal=2012:07:14 09:05:33\narg:/p/x$`\".jpg\n"
            "oneshot:-TagsFromFile\noneshot:/p/line\nfeed.jpg\noneshot:#hash\noneshot: blank \n");
  EXPECT_TRUE(plat::ExifTool::StreamCarries("-all:all"));
  for (const char* bad : {"", "a\nb", "#x", " x", "x ", "x\r"}) EXPECT_FALSE(plat::ExifTool::StreamCarries(bad)) << bad;
}

TEST(PlatExifTool, RealExiftoolAnswersAndRestartsAfterStop)
{
  PHOTO_NEED_TOOL(exiftool, "exiftool");
  ExifToolReset reset;
  plat::ExifTool& tool = plat::ExifTool::Instance();
  tool.SetProgram(exiftool);
  std::string out;
  ASSERT_TRUE(tool.Run({"-ver"}, &out));
  EXPECT_FALSE(out.empty());
  EXPECT_EQ(out.find("{ready"), std::string::npos);
  tool.Stop();
  std::string again;
  ASSERT_TRUE(tool.Run({"-ver"}, &again));
  EXPECT_EQ(again, out);
}

TEST(PlatExifTool, ResidentProgramEndsWhenTheProgramIsKilled)
{
  ExifToolReset reset;
  testenv::TempDir dir;
  // Like exiftool -stay_open, it never ends by itself once its input closed.
  const std::string fake = Script(dir, "fake",
                                  "echo $$ > \"$(dirname \"$0\")/pid\"\n"
                                  "while IFS= read -r line; do\n"
                                  "  case \"$line\" in -execute*) echo \"{ready${line#-execute}}\";; esac\n"
                                  "done\n"
                                  "exec sleep 100000\n");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The program: starts its resident exiftool, then is killed.
    ::close(ready[0]);
    plat::ExifTool::Instance().SetProgram(fake);
    const char ok = plat::ExifTool::Instance().Run({"-ver"}) ? 'y' : 'n';
    if (::write(ready[1], &ok, 1) != 1) ::_exit(1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char ok = 0;
  ASSERT_EQ(::read(ready[0], &ok, 1), 1);
  ::close(ready[0]);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ASSERT_EQ(ok, 'y');
  const pid_t tool = pid_t(std::stol(Slurp(dir.file("pid"))));
  auto gone = [&] {
    const std::string stat = Slurp("/proc/" + std::to_string(tool) + "/stat");
    const size_t paren = stat.rfind(')');
    return stat.empty() || (paren != std::string::npos && stat.compare(paren + 1, 3, " Z ") == 0);
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(testenv::kWaitMs);
  while (!gone() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(gone()) << "exiftool stand-in " << tool << " outlived the program";
  if (!gone()) ::kill(tool, SIGKILL);
}

TEST(PlatExifTool, ResidentProgramThatDiedIsStartedAgain)
{
  ExifToolReset reset;
  testenv::TempDir dir;
  plat::ExifTool& tool = plat::ExifTool::Instance();
  tool.SetProgram(Script(dir, "fake", kFakeExiftool));
  ASSERT_TRUE(tool.Run({"-ver"}));
  // Started from a thread that then ended: the system killed it with the
  // thread.
  std::thread([&] {
    tool.Stop();
    EXPECT_TRUE(tool.Run({"-a"}));
  }).join();
  EXPECT_TRUE(tool.Run({"-b"}));
  // The dying one may have read the command before its end.
  const std::string log = Slurp(dir.file("log"));
  const std::string first = "start\narg:-ver\narg:-stay_open\narg:False\nstart\narg:-a\n", last = "start\narg:-b\n";
  EXPECT_EQ(log.substr(0, first.size()), first) << log;
  EXPECT_TRUE(log.size() >= last.size() && log.compare(log.size() - last.size(), last.size(), last) == 0) << log;
}
