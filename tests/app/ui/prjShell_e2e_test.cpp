// The mirelta program with its project commands, run whole on the offscreen
// platform: the first project of a run, a project written to an archive by a
// replayed command, and that archive opened from the command line.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "testEnv.h"

extern char** environ;

namespace {

using Bytes = std::vector<unsigned char>;

Bytes Utf16(const std::string& ascii)
{
  Bytes out = {0xFF, 0xFE};
  for (char c : ascii) {
    out.push_back(static_cast<unsigned char>(c));
    out.push_back(0);
  }
  return out;
}

std::string Narrow(const Bytes& utf16)
{
  std::string out;
  for (size_t i = 2; i + 1 < utf16.size(); i += 2)
    out.push_back(utf16[i + 1] == 0 ? static_cast<char>(utf16[i]) : '?');
  return out;
}

std::vector<std::string> Entries(const std::string& folder)
{
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class ProjectShell : public ::testing::Test {
protected:
  void SetUp() override
  {
    state_ = dir_.path() + "/state";
    ::mkdir(state_.c_str(), 0755);
    ::mkdir((dir_.path() + "/config").c_str(), 0755);
    answers_ = dir_.file("answers.txt");
    testenv::WriteText(answers_, "");
    workspace_ = dir_.path() + "/Documents/Mirelta_Workspace";
  }

  // The program's exit code; -1 when it had to be stopped.
  int Run(std::vector<std::string> args)
  {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
      env.push_back(*e);
    auto set = [&env](const std::string& name, const std::string& value) {
      std::erase_if(env, [&](const std::string& v) { return v.rfind(name + "=", 0) == 0; });
      env.push_back(name + "=" + value);
    };
    set("QT_QPA_PLATFORM", "offscreen");
    set("QT_LOGGING_RULES", "qt.webenginecontext=false");
    set("MIRELTA_STATE_DIR", state_);
    set("MIRELTA_CONFIG_DIR", dir_.path() + "/config");
    set("MIRELTA_ANSWERS", answers_);
    // A documents folder that does not exist yet, as on a fresh account.
    set("XDG_DOCUMENTS_DIR", dir_.path() + "/Documents");
    set("LSAN_OPTIONS", "suppressions=" MIRELTA_LSAN_SUPPRESSIONS);
    args.insert(args.begin(), MIRELTA_PROGRAM);
    std::vector<char*> argv;
    for (std::string& a : args)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env)
      envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, MIRELTA_PROGRAM, nullptr, nullptr, argv.data(), envp.data()) != 0)
      return -2;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
  }

  std::string Record() const { return Narrow(testenv::ReadBytes(state_ + "/cmdLog.cmd")); }
  std::string Trace() const { return Narrow(testenv::ReadBytes(state_ + "/debug.log")); }
  std::string Shown() const
  {
    Bytes b = testenv::ReadBytes(answers_ + ".shown");
    return std::string(b.begin(), b.end());
  }

  testenv::TempDir dir_;
  std::string state_;
  std::string answers_;
  std::string workspace_;
};

TEST_F(ProjectShell, StartUpCreatesNewProjectAndAReplayedExportWritesIt)
{
  const std::string archive = dir_.file("Out.obm");
  const std::string play = dir_.file("play.cmd");
  const std::string exportRecord =
      "exportProject( { \"exportFileName\" : \"" + archive + "\" , \"projectName\" : \"New Project\" } );\r\r\n";
  testenv::WriteBytes(play, Utf16(exportRecord + "exitProg();\r\r\n"));
  ASSERT_EQ(Run({"-play:" + play}), 0);

  EXPECT_EQ(Shown(), "");
  const std::string trace = Trace();
  const size_t made = trace.find(">>create a new project\r\n>>start pDoc->NewProject\r\n>>CmyPOIDoc::NewProject\r\n");
  EXPECT_NE(made, std::string::npos) << trace;
  EXPECT_NE(trace.find(">>end pDoc->NewProject\r\n>>end create a new project\r\n", made), std::string::npos);
  // The first project is not recorded; the replayed export and the shut-down are, once each.
  EXPECT_EQ(Record(), exportRecord + "exitProg();\r\r\n");
  // The archive holds the project; the working folders went at exit.
  EXPECT_TRUE(testenv::FileExists(archive));
  EXPECT_EQ(Entries(workspace_), std::vector<std::string>{"ActiveProject"});
  EXPECT_FALSE(testenv::FileExists(state_ + "/preRunningFile.tmp"));

  // The archive named on the command line opens, and that is recorded.
  testenv::WriteBytes(play, Utf16("exitProg();\r\r\n"));
  ASSERT_EQ(Run({archive, "-play:" + play}), 0);
  EXPECT_EQ(Shown(), "");
  EXPECT_EQ(Record(), "openProject( { \"projectFileName\" : \"" + archive + "\" } );\r\r\nexitProg();\r\r\n");
  EXPECT_EQ(Trace().find(">>create a new project"), std::string::npos);
  EXPECT_EQ(Entries(workspace_), std::vector<std::string>{"ActiveProject"});
}

}  // namespace
