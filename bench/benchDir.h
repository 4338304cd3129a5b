// A fresh scratch folder for a benchmark run, removed at exit.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

inline const std::string& BenchDir()
{
  // The name is never destroyed: the removal is registered while it is being
  // made, so it runs after the destructor a static string would get.
  static const std::string* dir = [] {
    std::string templ = std::filesystem::temp_directory_path().string() + "/mirelta-bench-XXXXXX";
    if (!mkdtemp(templ.data()))
      std::abort();
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(BenchDir(), ec);
    });
    return new std::string(templ);
  }();
  return *dir;
}
