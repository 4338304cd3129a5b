/*
 * Runs the program under test as a child process and turns its end into one exit code. SetUp lays
 * out the folders and points this process's settings at them, and Start then hands the same paths
 * to the child. Run wraps spawning and waiting between two closings of the settings store, while a
 * test that calls Start itself must reap the process, through Stop or its own waitpid. The child
 * inherits this process's environment as it is at the call, apart from the variables Start
 * replaces.
 */
#include "e2eProcess.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "platRegistry.h"
#include "testWait.h"

extern char** environ;

namespace e2e {

Bytes Utf16(std::u16string_view text, bool mark)
{
  Bytes out;
  if (mark)
    out = {0xFF, 0xFE};
  // Low byte first: U+20AC becomes AC 20. A surrogate pair passes through as two units.
  for (char16_t c : text) {
    out.push_back(static_cast<unsigned char>(c & 0xFF));
    out.push_back(static_cast<unsigned char>(c >> 8));
  }
  return out;
}

Bytes Utf16(std::string_view ascii)
{
  return Utf16(std::u16string(ascii.begin(), ascii.end()));
}

std::string Narrow(const Bytes& utf16)
{
  std::string out;
  // Starts past the two mark bytes without checking them; a lone last byte is dropped, and empty
  // input gives an empty string.
  for (size_t i = 2; i + 1 < utf16.size(); i += 2)
    out.push_back(utf16[i + 1] == 0 ? static_cast<char>(utf16[i]) : '?');
  return out;
}

void ProgramTest::SetUp()
{
  state_ = dir_.path() + "/state";
  config_ = dir_.path() + "/config";
  answers_ = dir_.file("answers.txt");
  // Not made here: as on a fresh account.
  documents_ = dir_.path() + "/Documents";
  ::mkdir(state_.c_str(), 0755);
  ::mkdir(config_.c_str(), 0755);
  testenv::WriteText(answers_, "");
  configEnv_ = std::make_unique<testenv::ScopedEnv>("MIRELTA_CONFIG_DIR", config_.c_str());
  plat::CloseRegistryStores();
}

void ProgramTest::TearDown()
{
  // Closed while the variable still names the test's folder, then again once it is restored, so no
  // store stays open across the switch.
  plat::CloseRegistryStores();
  configEnv_.reset();
  plat::CloseRegistryStores();
}

int ProgramTest::Run(std::vector<std::string> args)
{
  plat::CloseRegistryStores();
  const int code = i_Spawn(std::move(args));
  plat::CloseRegistryStores();
  return code;
}

int ProgramTest::i_Spawn(std::vector<std::string> args)
{
  const pid_t pid = Start(std::move(args));
  if (pid < 0)
    return -2;
  // Only a hang ends a run here: a long device read over the simulated port
  // can take minutes on a loaded machine, and ctest's own time-out is the
  // outer guard.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(280 * testenv::kTimeScale);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // The killed child still has to be reaped, or it stays a zombie.
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
}

void ProgramTest::Stop(pid_t pid)
{
  // Start gives -1 on failure, and kill(-1) would signal every process this user may signal.
  if (pid <= 0)
    return;
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
}

pid_t ProgramTest::Start(std::vector<std::string> args)
{
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    env.push_back(*e);
  auto set = [&env](const std::string& name, const std::string& value) {
    // The "=" in the prefix keeps DISPLAY from also matching a longer name such as DISPLAY_X.
    std::erase_if(env, [&](const std::string& v) { return v.rfind(name + "=", 0) == 0; });
    env.push_back(name + "=" + value);
  };
  if (display_.empty()) {
    set("QT_QPA_PLATFORM", testenv::OffscreenScreen(dir_.file("screen.json"), screenSize_.first, screenSize_.second));
    set("MIRELTA_ANSWERS", answers_);
  } else {
    set("QT_QPA_PLATFORM", "xcb");
    set("DISPLAY", display_);
    std::erase_if(env, [](const std::string& v) { return v.rfind("MIRELTA_ANSWERS=", 0) == 0; });
  }
  set("QT_LOGGING_RULES", "qt.webenginecontext=false");
  set("MIRELTA_STATE_DIR", state_);
  set("MIRELTA_CONFIG_DIR", config_);
  set("XDG_DOCUMENTS_DIR", documents_);
  // Under the leak checker: what the browser engine keeps to the end is not ours.
  set("LSAN_OPTIONS", "suppressions=" MIRELTA_LSAN_SUPPRESSIONS);
  args.insert(args.begin(), MIRELTA_PROGRAM);
  // Goes in front of the program: launcher {"/usr/bin/env", "A=1"} yields env, A=1, program,
  // arguments.
  args.insert(args.begin(), launcher_.begin(), launcher_.end());
  // These pointers refer into args, which must not change until the spawn.
  std::vector<char*> argv;
  for (std::string& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& e : env)
    envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = 0;
  // No PATH search is done, so the first element must be a path.
  if (posix_spawn(&pid, args[0].c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0)
    return -1;
  return pid;
}

std::string ProgramTest::Shown() const
{
  const Bytes b = testenv::ReadBytes(answers_ + ".shown");
  return std::string(b.begin(), b.end());
}

}  // namespace e2e
