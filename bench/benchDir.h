// A fresh scratch folder for a benchmark run, removed at exit.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

inline const std::string& BenchDir()
{
  static std::string dir = [] {
    std::string templ = std::filesystem::temp_directory_path().string() + "/mirelta-bench-XXXXXX";
    if (!mkdtemp(templ.data()))
      std::abort();
    std::atexit([] { std::filesystem::remove_all(BenchDir()); });
    return templ;
  }();
  return dir;
}
