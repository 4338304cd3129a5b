// The mirelta program run whole on the offscreen platform, driven by a play
// script and scripted answers: what it leaves in its state folder, the
// marker of a run, a second instance, the recorder's switches, the About box
// and the options it stores at the end.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "CRegistry.h"
#include "e2eProcess.h"
#include "missingTool.h"
#include "platRegistry.h"
#include "testEnv.h"
#include "testWait.h"

extern char** environ;

namespace {

using e2e::Bytes;
using e2e::Narrow;
using e2e::Utf16;

const char16_t kKeyFramework[] = u"Software\\Vantoria - MireltaApp: 1.2.8";
const char16_t kKeyOptions[] = u"Software\\Vantoria Applications\\Mirelta\\OptionsSetting";

// This process reads and writes the program's registry store between runs.
class Mirelta : public e2e::ProgramTest {
protected:
  void SetUp() override
  {
    e2e::ProgramTest::SetUp();
    play_ = dir_.file("play.cmd");
    testenv::WriteBytes(play_, Utf16(u"exitProg();\r\r\n"));
  }

  std::string play_;
};

TEST_F(Mirelta, PlayScriptThatExitsLeavesTheRecordTheTraceAndNoMarker)
{
  ASSERT_EQ(Run({"-play:" + play_}), 0);

  EXPECT_EQ(testenv::ReadBytes(State("cmdLog.cmd")), Utf16(u"exitProg();\r\r\n"))
      << "one record: the shut-down, recorded once although the script replayed it";
  EXPECT_EQ(testenv::ReadBytes(State("dump.log")), Bytes({0xFF, 0xFE}));
  const std::string trace = Narrow(testenv::ReadBytes(State("debug.log")));
  EXPECT_EQ(trace.rfind(">> Start debug dumping\r\n>>After ProcessRegressCmdArgs\r\n", 0), 0u) << trace;
  EXPECT_NE(trace.find(">>CMainFrame::Reset\r\n>>m_iconPoolListHdl"), std::string::npos);
  EXPECT_EQ(trace.find("Start-up check"), std::string::npos) << "every hook entry is set once the program runs";
  EXPECT_NE(trace.find(">>SaveUnitOptionToReg\r\n>> End of debug dumping\r\n"), std::string::npos);
  EXPECT_EQ(trace.substr(trace.size() - 25), ">> End of debug dumping\r\n");
  EXPECT_FALSE(testenv::FileExists(State("preRunningFile.tmp")));
  EXPECT_EQ(Shown(), "") << "the skin loaded, nothing to report";
}

namespace {

// Processes whose environment carries this run's state folder, apart from
// the shell and its sleeps (the stand-in opener): the program and the
// browser engine's helpers.
std::vector<std::string> ProgramProcesses(const std::string& stateDir)
{
  const std::string mark = "MIRELTA_STATE_DIR=" + stateDir;
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string pid = e.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos)
      continue;
    const Bytes env = testenv::ReadBytes(e.path().string() + "/environ");
    std::string text(env.begin(), env.end());
    std::replace(text.begin(), text.end(), '\0', '\n');
    if (("\n" + text).find("\n" + mark + "\n") == std::string::npos)
      continue;
    const std::string exe = std::filesystem::read_symlink(e.path() / "exe", ec).filename().string();
    if (exe != "dash" && exe != "bash" && exe != "sleep" && exe != "ls" && exe != "mv")
      found.push_back(pid + " " + exe);
  }
  return found;
}

}  // namespace

// The desktop's opener gets the standard streams only: neither the record
// files nor the browser engine's sockets, which would keep the engine's
// helpers alive past the program's end for as long as the opener runs.
TEST_F(Mirelta, TheDesktopsOpenerGetsTheStandardStreamsOnly)
{
  const std::string bin = dir_.file("bin");
  std::filesystem::create_directories(bin);
  const std::string opener = bin + "/xdg-open";
  const std::string pidFile = dir_.file("opener.pid");
  const std::string release = dir_.file("release");
  // Says who it is, then stays until the test lets it go.
  ASSERT_TRUE(testenv::WriteText(opener, "#!/bin/sh\necho $$ > '" + pidFile + ".tmp'\nmv '" + pidFile + ".tmp' '" +
                                           pidFile + "'\nwhile [ ! -e '" + release + "' ]; do sleep 0.1; done\n"));
  ::chmod(opener.c_str(), 0755);
  testenv::ScopedEnv path("PATH", (bin + ":" + std::getenv("PATH")).c_str());
  testenv::WriteBytes(play_, Utf16(u"showOnlineSupport();\r\r\nexitProg();\r\r\n"));
  const int code = Run({"-play:" + play_});
  const bool started = testenv::WaitUntil([&] { return testenv::FileExists(pidFile); });
  const Bytes pidBytes = testenv::ReadBytes(pidFile);
  const std::string pid(pidBytes.begin(), std::find(pidBytes.begin(), pidBytes.end(), '\n'));
  // What it holds while it runs, apart from the shell's hold on its script.
  std::vector<std::string> held;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/proc/" + pid + "/fd", ec)) {
    const std::string target = std::filesystem::read_symlink(e.path(), ec).string();
    if (target != opener)
      held.push_back(e.path().filename().string() + " " + target);
  }
  std::sort(held.begin(), held.end());
  // The program is gone; nothing of it may stay behind while the opener runs.
  const bool noneLeft = testenv::WaitUntil([&] { return ProgramProcesses(state_).empty(); });
  const std::vector<std::string> left = ProgramProcesses(state_);
  testenv::WriteText(release, "");
  EXPECT_TRUE(testenv::WaitUntil([&] { return pid.empty() || !testenv::FileExists("/proc/" + pid); }));
  EXPECT_EQ(code, 0);
  ASSERT_TRUE(started);
  ASSERT_EQ(held.size(), 3u) << testing::PrintToString(held);
  for (int fd = 0; fd < 3; ++fd)
    EXPECT_EQ(held[size_t(fd)].substr(0, 2), std::to_string(fd) + " ") << held[size_t(fd)];
  EXPECT_TRUE(noneLeft) << testing::PrintToString(left);
}

// A play file that is a FIFO or a device (here through a link) starts the
// program, replays nothing and says so; the program stays up for the user.
TEST_F(Mirelta, PlayFileThatCannotBeReadIsReported)
{
  const std::string fifo = dir_.file("fifo.cmd");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string device = dir_.file("zero.cmd");
  ASSERT_EQ(::symlink("/dev/zero", device.c_str()), 0);
  for (const std::string& play : {fifo, device}) {
    const std::string message = "message\t10\tThe command script " + play + " cannot be read. Nothing is replayed.\n";
    const pid_t pid = Start({"-play:" + play});
    ASSERT_GT(pid, 0);
    const bool said = testenv::WaitUntil([&] { return Shown().find(message) != std::string::npos; });
    Stop(pid);
    EXPECT_TRUE(said) << play << ": " << Shown();
  }
}

// Scripted answers from a FIFO or a device neither block the start-up nor
// read for ever: the run goes on without them, the play file replays and the
// log of what was shown says why no answer came.
TEST_F(Mirelta, AnswersFileThatCannotBeReadIsReportedAndTheScriptRuns)
{
  const std::string shown = answers_ + ".shown";
  std::remove(answers_.c_str());
  ASSERT_EQ(::mkfifo(answers_.c_str(), 0600), 0);
  ASSERT_EQ(Run({"-play:" + play_}), 0);
  EXPECT_NE(Shown().find("error\tcannot read the answers file\t" + answers_ + "\n"), std::string::npos) << Shown();
  EXPECT_EQ(testenv::ReadBytes(State("cmdLog.cmd")), Utf16(u"exitProg();\r\r\n"));

  std::remove(answers_.c_str());
  std::remove(shown.c_str());
  ASSERT_EQ(::symlink("/dev/zero", answers_.c_str()), 0);
  ASSERT_EQ(Run({"-play:" + play_}), 0);
  EXPECT_NE(Shown().find("error\tcannot read the answers file\t" + answers_ + "\n"), std::string::npos) << Shown();
  EXPECT_EQ(testenv::ReadBytes(State("cmdLog.cmd")), Utf16(u"exitProg();\r\r\n"));
}

// Help > Users Manual with no manual installed says so instead of leaving
// the desktop's opener to fail unseen; the run goes on.
TEST_F(Mirelta, UsersManualThatIsNotInstalledIsSaid)
{
  testenv::WriteBytes(play_, Utf16(u"showUserManual();\r\r\nexitProg();\r\r\n"));
  ASSERT_EQ(Run({"-play:" + play_}), 0);
  const std::string shown = Shown();
  EXPECT_EQ(shown.rfind("message\t30\tThe user manual /", 0), 0u) << shown;
  const std::string end = "/users_manual.pdf was not found.\n";
  EXPECT_TRUE(shown.size() > end.size() && shown.substr(shown.size() - end.size()) == end) << shown;
  EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 1) << shown;
}

// The About box in a replay takes its answer from the script like every
// other dialog, or is closed unanswered; the run goes on to its end.
TEST_F(Mirelta, ReplayedAboutBoxIsAnsweredFromTheScript)
{
  testenv::WriteBytes(play_, Utf16(u"aboutProg();\r\r\naboutProg();\r\r\nexitProg();\r\r\n"));
  testenv::WriteText(answers_, "dialog 100: ok\n");
  ASSERT_EQ(Run({"-play:" + play_}), 0);
  EXPECT_EQ(Shown(), "dialog\t100\tAbout\nstep\tok\tok\nend\t100\t1\n"
                     "dialog\t100\tAbout\nstep\tcancel\tunanswered\nend\t100\t0\n");
  EXPECT_EQ(testenv::ReadBytes(State("cmdLog.cmd")),
            Utf16(u"aboutProg();\r\r\naboutProg();\r\r\nexitProg();\r\r\n"));
}

TEST_F(Mirelta, ReplayedOptionsAreRecordedStoredAndKeptThroughTheShutDown)
{
  testenv::WriteBytes(play_, Utf16(u"toolOptions( { \"maxPhotoDiffTime\" : \"30\" , \"unit\" : "
                                   u"\"imperial\" } );\r\r\nexitProg();\r\r\n"));
  ASSERT_EQ(Run({"-play:" + play_}), 0);

  const std::string record = Narrow(testenv::ReadBytes(State("cmdLog.cmd")));
  EXPECT_EQ(record.rfind("toolOptions( { \"chinaGoogleMap\" : \"false\" , ", 0), 0u) << record;
  EXPECT_NE(record.find("\"maxPhotoDiffTime\" : \"30\""), std::string::npos) << record;
  EXPECT_NE(record.find("\"unit\" : \"imperial\" } );\r\r\nexitProg();\r\r\n"), std::string::npos)
      << record;
  // The units the shut-down stores are the ones the command set.
  plat::RegistryStore* hkcu = plat::Registry(plat::RegRoot::CurrentUser);
  plat::RegValue v;
  ASSERT_TRUE(hkcu->GetValue(kKeyOptions, u"DistanceUnit", v));
  EXPECT_EQ(Bytes(v.data.begin(), v.data.end()), Utf16(std::u16string(u"1") + u'\0', false));
  ASSERT_TRUE(hkcu->GetValue(kKeyOptions, u"MaxDiffPhotoTime", v));
  EXPECT_EQ(Bytes(v.data.begin(), v.data.end()), Utf16(std::u16string(u"30") + u'\0', false));
}

TEST_F(Mirelta, LeftOverMarkerDeletesTheFrameworkKeyButNotTheOptions)
{
  testenv::WriteText(State("preRunningFile.tmp"), "");
  {
    CRegistry fw(CREG_CREATE);
    ASSERT_TRUE(fw.Open(u"Software\\Vantoria - MireltaApp: 1.2.8\\Mirelta\\Settings", HKEY_CURRENT_USER));
    fw[u"Toolbar"] = u"custom";
    CRegistry opts(CREG_CREATE);
    ASSERT_TRUE(opts.Open(kKeyOptions, HKEY_CURRENT_USER));
    opts[u"MaxDiffPhotoTime"] = u"77";
  }
  ASSERT_EQ(Run({"-play:" + play_}), 0);

  plat::RegistryStore* hkcu = plat::Registry(plat::RegRoot::CurrentUser);
  EXPECT_FALSE(hkcu->KeyExists(kKeyFramework));
  plat::RegValue v;
  ASSERT_TRUE(hkcu->GetValue(kKeyOptions, u"MaxDiffPhotoTime", v));
  EXPECT_FALSE(testenv::FileExists(State("preRunningFile.tmp"))) << "the clean exit removes it";
}

TEST_F(Mirelta, SecondInstanceLeavesTheRunningOnesFilesAlone)
{
  // This process plays the running instance: it holds the marker and the
  // record file, as the program does for its whole run.
  const Bytes record = Utf16(u"gpsReadLog();\r\r\n");
  const Bytes trace = Utf16(u">> Start debug dumping\r\n");
  testenv::WriteBytes(State("cmdLog.cmd"), record);
  testenv::WriteBytes(State("dump.log"), {0xFF, 0xFE, 'x', 0});
  testenv::WriteBytes(State("debug.log"), trace);
  int marker = ::open(State("preRunningFile.tmp").c_str(), O_RDWR | O_CREAT, 0644);
  int recordFd = ::open(State("cmdLog.cmd").c_str(), O_RDWR);
  int dumpFd = ::open(State("dump.log").c_str(), O_RDWR);
  ASSERT_EQ(::flock(marker, LOCK_EX | LOCK_NB), 0);
  ASSERT_EQ(::flock(recordFd, LOCK_EX | LOCK_NB), 0);
  ASSERT_EQ(::flock(dumpFd, LOCK_EX | LOCK_NB), 0);
  {
    CRegistry fw(CREG_CREATE);
    ASSERT_TRUE(fw.Open(u"Software\\Vantoria - MireltaApp: 1.2.8\\Mirelta\\Settings", HKEY_CURRENT_USER));
    fw[u"Toolbar"] = u"custom";
  }

  EXPECT_EQ(Run({"-play:" + play_}), 0);

  EXPECT_EQ(testenv::ReadBytes(State("cmdLog.cmd")), record);
  EXPECT_EQ(testenv::ReadBytes(State("dump.log")), Bytes({0xFF, 0xFE, 'x', 0}));
  EXPECT_EQ(testenv::ReadBytes(State("debug.log")), trace);
  EXPECT_TRUE(testenv::FileExists(State("preRunningFile.tmp")));
  EXPECT_TRUE(plat::Registry(plat::RegRoot::CurrentUser)->KeyExists(kKeyFramework));
  ::close(dumpFd);
  ::close(recordFd);
  ::close(marker);
}

TEST_F(Mirelta, RecorderSwitchesNameOrCloseTheRecordFiles)
{
  const std::string record = dir_.file("my record.cmd");
  const std::string dump = dir_.file("my.dump");
  ASSERT_EQ(Run({"-LOG:" + record, "/dump:" + dump, "-play:" + play_}), 0);
  EXPECT_EQ(testenv::ReadBytes(record), Utf16(u"exitProg();\r\r\n"));
  EXPECT_EQ(testenv::ReadBytes(dump), Bytes({0xFF, 0xFE}));
  EXPECT_FALSE(testenv::FileExists(State("cmdLog.cmd")));

  // An empty value leaves that file closed: nothing is recorded.
  ASSERT_EQ(Run({"-log:", "-play:" + play_}), 0);
  EXPECT_FALSE(testenv::FileExists(State("cmdLog.cmd")));
  EXPECT_EQ(testenv::ReadBytes(State("dump.log")), Bytes({0xFF, 0xFE}));
}

TEST_F(Mirelta, ArchiveThatCannotBeOpenedEndsTheRunAfterItsMessage)
{
  testenv::WriteText(answers_, "ok\n");
  const std::string archive = dir_.file("Trip.obm");
  EXPECT_EQ(Run({archive}), 1);
  // The open step's own message, once: start-up adds none.
  EXPECT_EQ(Shown(), "message\t10\tFailed to open project - Trip.\n");
  // Nothing of the archive stays in the workspace.
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(documents_ + "/Mirelta_Workspace"))
    left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"ActiveProject"});
  EXPECT_EQ(Narrow(testenv::ReadBytes(State("cmdLog.cmd"))),
            "openProject( { \"projectFileName\" : \"" + archive + "\" } );\r\r\nexitProg();\r\r\n");
  EXPECT_FALSE(testenv::FileExists(State("preRunningFile.tmp")));
  plat::RegValue v;
  EXPECT_TRUE(plat::Registry(plat::RegRoot::CurrentUser)->GetValue(kKeyOptions, u"DistanceUnit", v))
      << "the shut-down still stores the options it loaded";
}

// The first run takes the system's language and stores it; a language
// without a table of its own speaks English.
TEST_F(Mirelta, FirstRunSpeaksAndStoresTheSystemsLanguage)
{
  struct Case {
    const char* lang;
    const char16_t* stored;
    const char* message;
  } cases[] = {
      {"de_DE.UTF-8", u"1031", "Projekt konnte nicht geöffnet werden - Trip."},
      {"ja_JP.UTF-8", u"1041", "プロジェクトを開けませんでした - Trip。"},
      {"ko_KR.UTF-8", u"1042", "프로젝트를 열지 못했습니다 - Trip."},
      {"sv_SE.UTF-8", u"1053", "Failed to open project - Trip."},
  };
  testenv::ScopedEnv all("LC_ALL", nullptr);
  testenv::ScopedEnv messages("LC_MESSAGES", nullptr);
  for (const Case& c : cases) {
    plat::Registry(plat::RegRoot::CurrentUser)->DeleteKey(kKeyOptions);
    testenv::ScopedEnv lang("LANG", c.lang);
    testenv::WriteText(answers_, "ok\n");
    const std::string archive = dir_.file("Trip.obm");
    const std::u16string path(archive.begin(), archive.end());  // ASCII
    testenv::WriteBytes(play_, Utf16(u"openProject( { \"projectFileName\" : \"" + path +
                                     u"\" } );\r\r\nexitProg();\r\r\n"));
    ASSERT_EQ(Run({"-play:" + play_}), 0) << c.lang;
    EXPECT_EQ(Shown(), std::string("message\t10\t") + c.message + "\n") << c.lang;
    plat::RegValue v;
    ASSERT_TRUE(plat::Registry(plat::RegRoot::CurrentUser)->GetValue(kKeyOptions, u"DisplayLanguage", v)) << c.lang;
    EXPECT_EQ(Bytes(v.data.begin(), v.data.end()), Utf16(std::u16string(c.stored) + u'\0', false)) << c.lang;
  }
}

TEST_F(Mirelta, ViewAndUnitOptionsAreStoredAsTextAtTheEnd)
{
  {
    CRegistry opts(CREG_CREATE);
    ASSERT_TRUE(opts.Open(kKeyOptions, HKEY_CURRENT_USER));
    opts[u"AppViewOptions_ShowExternalPOI"] = 0u;  // a number: false
    opts[u"AppViewOptions_ShowCalibPoint"] = u"  7 points";
    opts[u"LatLongUnit"] = 1u;
  }
  ASSERT_EQ(Run({"-play:" + play_}), 0);

  plat::RegistryStore* hkcu = plat::Registry(plat::RegRoot::CurrentUser);
  struct Case {
    const char16_t* name;
    std::u16string text;
  } cases[] = {
      {u"AppViewOptions_ShowExternalPOI", u"0"},
      {u"AppViewOptions_ShowCalibPoint", u"1"},
      {u"AppViewOptions_ShowPOIInfoTip", u"0"},
      {u"DistanceUnit", u"0"},
      {u"LatLongUnit", u"1"},
  };
  for (const Case& c : cases) {
    plat::RegValue v;
    ASSERT_TRUE(hkcu->GetValue(kKeyOptions, c.name, v)) ;
    EXPECT_EQ(v.type, plat::kRegSz);
    Bytes expected = Utf16(c.text + u'\0', false);
    EXPECT_EQ(Bytes(v.data.begin(), v.data.end()), expected);
  }
}

}  // namespace

namespace {

namespace fs = std::filesystem;

// A failed import's one message names what failed: the folder that could
// not be made rather than the archive; the open that follows adds none.
TEST_F(Mirelta, FailedImportsNameTheArchiveOrTheFolderThatCouldNotBeMade)
{
  testenv::WriteText(answers_, "ok\n");
  // The archive's file title is empty: no project name can be had.
  const std::string nameless = dir_.file("..obm");
  testenv::WriteText(nameless, "x");
  EXPECT_EQ(Run({nameless}), 1);
  EXPECT_EQ(Shown(), "message\t10\tFail to create directory - " + nameless + " !\n");

  // No workspace can be made where the documents folder should be.
  std::remove((answers_ + ".shown").c_str());
  fs::remove_all(documents_);
  testenv::WriteText(documents_, "a file");
  testenv::WriteText(answers_, "ok\n");
  const std::string archive = dir_.file("Trip.obm");
  EXPECT_EQ(Run({archive}), 1);
  EXPECT_EQ(Shown(), "message\t10\tFail to create directory - " + documents_ + "/Mirelta_Workspace !\n");
}

// A virtual X display of its own: Xvfb picks a free display number and
// writes it to the pipe.
class VirtualDisplay {
public:
  explicit VirtualDisplay(const std::string& xvfb)
  {
    int fds[2];
    if (::pipe(fds) != 0)
      return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<std::string> args = {xvfb, "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"};
    std::vector<char*> argv;
    for (std::string& a : args)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, xvfb.c_str(), &actions, nullptr, argv.data(), environ) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string number;
    testenv::WaitUntil([&] {
      pollfd p = {fds[0], POLLIN, 0};
      char c = 0;
      while (::poll(&p, 1, 0) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
      return c == '\n' || pid_ < 0 || ::waitpid(pid_, nullptr, WNOHANG) != 0;
    });
    ::close(fds[0]);
    if (!number.empty() && number.find_first_not_of("0123456789") == std::string::npos)
      name_ = ":" + number;
  }
  ~VirtualDisplay() { Kill(); }

  const std::string& Name() const { return name_; }
  // The display goes away at once, as when the session is lost.
  void Kill()
  {
    if (pid_ <= 0)
      return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

private:
  pid_t pid_ = -1;
  std::string name_;
};

// The display goes away under a running program (logout, a lost remote
// session): the program ends by itself, without crashing, and leaves what a
// kill leaves: the marker of a run that did not end and the project's
// working folder; the next start takes over from there as after a kill.
TEST_F(Mirelta, LostDisplayEndsTheRunAsAKillWould)
{
  const std::string xvfb = testenv::FindProgram("Xvfb");
  if (xvfb.empty())
    MIRELTA_MISSING_TOOL("Xvfb is not installed");
  VirtualDisplay display(xvfb);
  ASSERT_FALSE(display.Name().empty()) << "Xvfb gave no display";
  launcher_ = {"/usr/bin/env", "QT_QPA_PLATFORM=xcb", "DISPLAY=" + display.Name()};
  const pid_t pid = Start({});
  ASSERT_GT(pid, 0);
  int status = 0;
  bool ended = false;
  auto reaped = [&] { return ended || (ended = ::waitpid(pid, &status, WNOHANG) == pid); };
  const bool up = testenv::WaitUntil([&] {
    return reaped() ||
           Narrow(testenv::ReadBytes(State("debug.log"))).find(">>return CQuorvelApp::InitInstance") !=
               std::string::npos;
  }) && !ended;
  const std::string project = documents_ + "/Mirelta_Workspace/New Project";
  const bool opened = testenv::FileExists(project + "/obuser.poi");

  display.Kill();
  testenv::WaitUntil(reaped);
  if (!ended)
    Stop(pid);
  ASSERT_TRUE(up) << Narrow(testenv::ReadBytes(State("debug.log")));
  ASSERT_TRUE(ended) << "the program went on without its display";
  EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  const std::string trace = Narrow(testenv::ReadBytes(State("debug.log")));
  EXPECT_NE(trace.find(">>The display connection is lost: the run ends\r\n"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("End of debug dumping"), std::string::npos) << "no shut-down ran";
  EXPECT_TRUE(testenv::FileExists(State("preRunningFile.tmp")));
  ASSERT_TRUE(opened) << "the new project's working folder";
  EXPECT_TRUE(testenv::FileExists(project + "/obuser.poi")) << "the project was closed and its folder deleted";

  // The next start finds the run that did not end, as after a kill.
  {
    CRegistry fw(CREG_CREATE);
    ASSERT_TRUE(fw.Open(u"Software\\Vantoria - MireltaApp: 1.2.8\\Mirelta\\Settings", HKEY_CURRENT_USER));
    fw[u"Toolbar"] = u"custom";
  }
  launcher_.clear();
  ASSERT_EQ(Run({"-play:" + play_}), 0);
  EXPECT_FALSE(plat::Registry(plat::RegRoot::CurrentUser)->KeyExists(kKeyFramework));
  EXPECT_FALSE(testenv::FileExists(State("preRunningFile.tmp")));
  EXPECT_EQ(Shown(), "") << "the new project is made over the one left behind";
}

}  // namespace
