/*
 * Gives tests folders of their own, scoped changes to the environment, time zone and locale, small
 * file helpers and a memory measurement made in a forked child. The process root has to be set
 * before the first TempDir is made, because its path is built from it. Environment, zone and
 * locale belong to the whole process, so scopes for the same variable must end in reverse order of
 * their start.
 */
#include "testEnv.h"

#include <algorithm>
#include <atomic>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <locale>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace testenv {

namespace {
std::string g_root;
std::atomic<int> g_counter{0};
}  // namespace

void SetProcessRoot(const std::string& root) { g_root = root; }

const std::string& ProcessRoot() { return g_root; }

TempDir::TempDir()
{
  // Counting up before use makes the first folder t1; the counter is atomic so that threads making
  // folders at once get different names.
  path_ = g_root + "/t" + std::to_string(++g_counter);
  fs::create_directories(path_);
}

TempDir::~TempDir()
{
  // With an error code remove_all reports a failure instead of throwing a filesystem error, which
  // would end the program from a destructor.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name)
{
  // The old text is copied before setenv can invalidate the pointer; had_ tells a variable set to
  // an empty text from one that was not set.
  if (const char* old = std::getenv(name)) {
    had_ = true;
    old_ = old;
  }
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
}

ScopedEnv::~ScopedEnv()
{
  if (had_)
    setenv(name_.c_str(), old_.c_str(), 1);
  else
    unsetenv(name_.c_str());
}

ScopedTz::ScopedTz(const char* tz) : env_(std::make_unique<ScopedEnv>("TZ", tz)) { tzset(); }

ScopedTz::~ScopedTz()
{
  // TZ must be back before tzset reads it; left to the member's own destruction, that would happen
  // after this body.
  env_.reset();
  tzset();
}

ScopedLocale::ScopedLocale(const char* name)
{
  // A null name only asks for the current locale, and the answer is copied because the next
  // setlocale may overwrite it.
  const char* old = std::setlocale(LC_ALL, nullptr);
  old_ = old ? old : "C";
  ok_ = std::setlocale(LC_ALL, name) != nullptr;
  if (ok_) {
    try {
      std::locale::global(std::locale(name));
    } catch (...) {
      ok_ = false;
    }
  }
}

ScopedLocale::~ScopedLocale()
{
  std::setlocale(LC_ALL, old_.c_str());
  std::locale::global(std::locale::classic());
}

std::vector<unsigned char> ReadBytes(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return {};
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

bool WriteText(const std::string& path, const std::string& text)
{
  return WriteBytes(path, std::vector<unsigned char>(text.begin(), text.end()));
}

std::string OffscreenScreen(const std::string& path, int width, int height)
{
  WriteText(path, "{ \"screens\" : [ { \"name\" : \"offscreen\", \"x\" : 0, \"y\" : 0, \"width\" : " +
                      std::to_string(width) + ", \"height\" : " + std::to_string(height) + " } ] }\n");
  return "offscreen:configfile=" + path;
}

bool FileExists(const std::string& path)
{
  std::error_code ec;
  return fs::exists(path, ec);
}

std::string Fixture(const std::string& relative)
{
  return std::string(MIRELTA_TEST_DATA_DIR) + "/" + relative;
}

long ChildPeakKb(const std::function<bool()>& f, int timeoutMs)
{
  const long start = [] {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
      if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0L;
  }();
  const pid_t pid = ::fork();
  // _exit skips the exit handlers and stdio buffers inherited from the parent, which would
  // otherwise run or be flushed twice.
  if (pid == 0) ::_exit(f() ? 0 : 1);
  if (pid < 0) return -1;
  int status = 0;
  struct rusage usage {};
  pid_t ended = 0;
  // wait4 gives 0 while the child runs, so both its id and an error (-1) end the wait; the check
  // below sorts out the error.
  if (!WaitUntil([&] { return (ended = ::wait4(pid, &status, WNOHANG, &usage)) != 0; }, timeoutMs)) {
    ::kill(pid, SIGKILL);
    ::wait4(pid, &status, 0, &usage);
    return -1;
  }
  if (ended != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return -1;
  // A child that took less than its parent had added nothing.
  return std::max(0L, usage.ru_maxrss - start);
}

}  // namespace testenv
