/*
 * Finds the program's directories from environment variables first and from fixed fallbacks after
 * that. The state and config directories are created on the way out through MakeDirs, while the
 * data and documents directories are only named.
 */
#include "platDirs.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace plat {
namespace {

std::string Env(const char* name)
{
  // A variable set to an empty text counts as unset.
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : std::string();
}

std::string Home()
{
  std::string h = Env("HOME");
  return h.empty() ? std::string("/tmp") : h;
}

std::string StripSlash(std::string p)
{
  // Stops at one character so that the root directory stays "/".
  while (p.size() > 1 && p.back() == '/')
    p.pop_back();
  return p;
}

std::string Ensure(const std::string& p)
{
  // The result is not passed on: the path comes back even if the directory could not be made.
  MakeDirs(p);
  return p;
}

}  // namespace

std::string ExecutableDir()
{
  std::error_code ec;
  // This link names the running binary on Linux; if it can't be read, the current directory stands
  // in.
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec)
    return ".";
  return StripSlash(exe.parent_path().string());
}

std::string DataDir()
{
  std::string d = Env("MIRELTA_DATA_DIR");
  if (!d.empty())
    return StripSlash(d);
  std::error_code ec;
  fs::path installed = fs::path(ExecutableDir()) / ".." / "share" / "mirelta";
  // The error_code overload keeps a missing or unreadable directory from throwing, so the search
  // just moves on.
  if (fs::is_directory(installed, ec))
    return fs::weakly_canonical(installed, ec).string();
  fs::path beside = fs::path(ExecutableDir()) / "share" / "mirelta";
  if (fs::is_directory(beside, ec))
    return beside.string();
#ifdef MIRELTA_SOURCE_DATA_DIR
  return MIRELTA_SOURCE_DATA_DIR;
#else
  return ExecutableDir();
#endif
}

std::string StateDir()
{
  std::string d = Env("MIRELTA_STATE_DIR");
  if (!d.empty())
    return Ensure(StripSlash(d));
  std::string x = Env("XDG_STATE_HOME");
  if (x.empty())
    x = Home() + "/.local/state";
  return Ensure(StripSlash(x) + "/mirelta");
}

std::string ConfigDir()
{
  std::string d = Env("MIRELTA_CONFIG_DIR");
  if (!d.empty())
    return Ensure(StripSlash(d));
  std::string x = Env("XDG_CONFIG_HOME");
  if (x.empty())
    x = Home() + "/.config";
  return Ensure(StripSlash(x) + "/mirelta");
}

std::string DocumentsDir()
{
  std::string d = Env("XDG_DOCUMENTS_DIR");
  if (!d.empty())
    return StripSlash(d);
  // Tested here because Home would answer /tmp; an empty result tells the caller there is no
  // documents directory.
  if (Env("HOME").empty())
    return std::string();
  return Home() + "/Documents";
}

bool MakeDirs(const std::string& path)
{
  if (path.empty())
    return false;
  // Each missing level is made private: the state, settings and project
  // folders hold the program's own files (logs, settings, pages with the
  // map host's secret address), none of them for other users.
  for (size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
    // For "/a/b" the levels are "/a" and "/a/b". The search starts at 1 to skip the root, and a
    // level ending in a slash, from a doubled or trailing one, is passed over.
    const std::string level = path.substr(0, at);
    if (!level.empty() && level.back() != '/' && ::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST)
      break;
    if (at == std::string::npos)
      break;
  }
  std::error_code ec;
  // The final check decides, so an existing plain file at this path gives false.
  return fs::is_directory(path, ec);
}

}  // namespace plat
