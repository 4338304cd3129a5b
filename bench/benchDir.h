// A fresh scratch folder for a benchmark run, removed at exit, and also when
// the run aborts (a failed check in the benchmark library's report, e.g. a
// CSV report meeting a counter that not every run carries) or is interrupted.
#pragma once

#include <signal.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace benchdir_detail {

inline void RemoveScratch();

// The folder goes, then the signal takes its default course. Removing a
// folder is not async-signal-safe; these signals come from the run's own
// abort or from the user, not from inside the allocator, and a scratch folder
// of a hundred megabytes left behind is the worse outcome.
inline void OnFatalSignal(int sig)
{
  RemoveScratch();
  signal(sig, SIG_DFL);
  raise(sig);
}

}  // namespace benchdir_detail

inline const std::string& BenchDir()
{
  // The name is never destroyed: the removal is registered while it is being
  // made, so it runs after the destructor a static string would get.
  static const std::string* dir = [] {
    std::string templ = std::filesystem::temp_directory_path().string() + "/mirelta-bench-XXXXXX";
    if (!mkdtemp(templ.data()))
      std::abort();
    auto* made = new std::string(templ);
    std::atexit(benchdir_detail::RemoveScratch);
    for (int sig : {SIGABRT, SIGINT, SIGTERM, SIGHUP})
      signal(sig, benchdir_detail::OnFatalSignal);
    return made;
  }();
  return *dir;
}

inline void benchdir_detail::RemoveScratch()
{
  std::error_code ec;
  std::filesystem::remove_all(BenchDir(), ec);
}
