// Starting outside programs for the cross-checks.
#include "toolRunner.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace testenv {

// Tries the PATH folders in order and returns the first match. For "/a::/b" it tries /a, skips the
// empty entry between the colons, then tries /b; without the end > start test the empty entry
// would become "/name". After the last folder start is size + 1, which ends the loop.
std::string FindProgram(const std::string& name)
{
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos)
      end = dirs.size();
    const std::string candidate = dirs.substr(start, end - start) + "/" + name;
    if (end > start && access(candidate.c_str(), X_OK) == 0)
      return candidate;
    start = end + 1;
  }
  return std::string();
}

namespace {

pid_t Spawn(const std::vector<std::string>& argv, const std::string& outFile, const std::string& errFile)
{
  // The pointers lead into argv's own strings, which outlive the call; the list has to end with a
  // null.
  std::vector<char*> args;
  for (const std::string& a : argv)
    args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // A tool that reads its standard input gets end of file at once instead of waiting on the test's
  // terminal.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  // posix_spawn does not search PATH, so argv[0] must be a path already, as FindProgram gives it.
  // It returns an error number, not -1, on failure.
  const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

}  // namespace

int StartTool(const std::vector<std::string>& argv, const std::string& outFile, const std::string& errFile)
{
  return Spawn(argv, outFile, errFile);
}

int RunTool(const std::vector<std::string>& argv, const std::string& outFile, const std::string& errFile,
            int timeoutSeconds)
{
  const pid_t pid = Spawn(argv, outFile, errFile);
  if (pid < 0)
    return -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid)
      break;
    if (done < 0)
      return -1;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // This wait collects the killed child, which would otherwise stay as a zombie until the test
      // process ends.
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // A tool ended by a signal has no exit code and gives -1, the same as one that did not start.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> SplitCsv(const std::string& line)
{
  // There is one field from the start, so an empty line gives one empty field. A comma splits only
  // outside quotes: "1,5",x gives 1,5 and x.
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (char c : line) {
    if (c == '"')
      quoted = !quoted;
    else if (c == ',' && !quoted)
      fields.emplace_back();
    else if (c != '\r' && c != '\n')
      fields.back() += c;
  }
  return fields;
}

std::string UnicsvPoints(const std::string& csvPath)
{
  std::ifstream in(csvPath, std::ios::binary);
  std::string line, points;
  if (!std::getline(in, line))
    return points;
  const std::vector<std::string> head = SplitCsv(line);
  // A column missing from the header gets the index head.size(), so the size test below skips
  // every row that is no longer than the header.
  const size_t lat = size_t(std::find(head.begin(), head.end(), "Latitude") - head.begin());
  const size_t lon = size_t(std::find(head.begin(), head.end(), "Longitude") - head.begin());
  while (std::getline(in, line)) {
    const std::vector<std::string> f = SplitCsv(line);
    if (f.size() <= std::max(lat, lon))
      continue;
    char text[64];
    std::snprintf(text, sizeof text, "%.6f,%.6f", std::stod(f[lat]), std::stod(f[lon]));
    points += (points.empty() ? "" : ";") + std::string(text);
  }
  return points;
}

}  // namespace testenv
