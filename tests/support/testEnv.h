// Helpers every test uses to run against real files in a fresh folder with a
// known environment.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "testWait.h"

namespace testenv {

// The folder this test process was given (fresh for each process). HOME,
// XDG_* and MIRELTA_STATE_DIR / MIRELTA_CONFIG_DIR point inside it.
const std::string& ProcessRoot();

// A fresh folder below ProcessRoot(), removed with its contents on destruction.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
  std::string path_;
};

// Sets (or with a null value, unsets) an environment variable for a scope.
class ScopedEnv {
public:
  ScopedEnv(const char* name, const char* value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
  std::string name_;
  std::string old_;
  bool had_ = false;
};

// Sets TZ for a scope and re-reads the zone rules.
class ScopedTz {
public:
  explicit ScopedTz(const char* tz);
  ~ScopedTz();

private:
  std::unique_ptr<ScopedEnv> env_;
};

// Switches the C and C++ global locale (LC_ALL) for a scope; ok() is false when
// the locale is not installed.
class ScopedLocale {
public:
  explicit ScopedLocale(const char* name);
  ~ScopedLocale();
  bool ok() const { return ok_; }

private:
  std::string old_;
  bool ok_ = false;
};

// Whole file as bytes; empty when it cannot be read.
std::vector<unsigned char> ReadBytes(const std::string& path);
bool WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes);
bool WriteText(const std::string& path, const std::string& text);
bool FileExists(const std::string& path);

// The offscreen platform with one screen of width x height (a desktop's
// unless given; the platform's own is 800x800): writes the platform's
// configuration to path and gives the QT_QPA_PLATFORM value.
std::string OffscreenScreen(const std::string& path, int width = 1920, int height = 1080);

// Path of a checked-in fixture under tests/data.
std::string Fixture(const std::string& relative);

// The peak memory of a child process that runs f, in KB over what this
// process had when it forked it; -1 when f failed or the child did not end
// well, or not within timeoutMs (it is then killed).
long ChildPeakKb(const std::function<bool()>& f, int timeoutMs = kWaitMs);

}  // namespace testenv
