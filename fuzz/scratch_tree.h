// A scratch folder for the archive targets: a root holding a sentinel file,
// a sibling folder and the folder archives are extracted into, and snapshots
// of a tree (kind and content of every entry) to tell what changed.
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "fuzz_check.h"

namespace fuzzscratch {

namespace fs = std::filesystem;

// Every file this process writes stops at `bytes`: an archive that inflates
// to more fails to extract instead of filling the disk.
inline void LimitFileSize(rlim_t bytes)
{
  signal(SIGXFSZ, SIG_IGN);
  struct rlimit r = {bytes, bytes};
  setrlimit(RLIMIT_FSIZE, &r);
}

// Relative path -> "d" for a folder, "f" and the content for a file, "l" and
// the link's target for anything else.
using Snapshot = std::map<std::string, std::string>;

inline Snapshot Take(const fs::path& root)
{
  Snapshot s;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, fs::directory_options::none, ec), end; !ec && it != end;
       it.increment(ec)) {
    const fs::path rel = fs::relative(it->path(), root);
    const fs::file_status st = it->symlink_status();
    if (fs::is_directory(st)) {
      s[rel.string()] = "d";
    } else if (fs::is_regular_file(st)) {
      std::ifstream in(it->path(), std::ios::binary);
      std::ostringstream body;
      body << in.rdbuf();
      s[rel.string()] = "f" + body.str();
    } else {
      s[rel.string()] = "l";
    }
  }
  Check(!ec);
  return s;
}

// What `after` holds beyond `before`, other than folders, or differently.
inline bool OnlyFoldersAdded(const Snapshot& before, const Snapshot& after)
{
  for (const auto& [path, what] : before) {
    auto it = after.find(path);
    if (it == after.end() || it->second != what) return false;
  }
  for (const auto& [path, what] : after)
    if (!before.count(path) && what != "d") return false;
  return true;
}

struct Scratch {
  fs::path root;     // sentinel, outside/, inside/
  fs::path inside;   // where archives go
  Snapshot outsideBefore;

  explicit Scratch(const char* name)
  {
    // Memory-backed when the system has it: every run makes and drops a tree.
    const char* tmp = std::getenv("TMPDIR");
    const fs::path base = tmp && *tmp ? fs::path(tmp) : fs::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    root = base / (std::string("mirelta-fuzz-") + name + "-" + std::to_string(getpid()));
    inside = root / "inside";
  }

  // A fresh tree, and the snapshot of everything but inside/.
  void Reset()
  {
    std::error_code ec;
    fs::remove_all(root, ec);
    fs::create_directories(inside);
    fs::create_directories(root / "outside");
    std::ofstream(root / "sentinel") << "root";
    std::ofstream(root / "outside" / "sentinel") << "outside";
    outsideBefore = Outside();
  }

  // A fresh tree with the input written beside inside/ as the archive to
  // read; the outside snapshot then covers the archive too.
  fs::path ResetWithArchive(const uint8_t* data, size_t size)
  {
    Reset();
    const fs::path archive = root / "archive.obm";
    std::ofstream(archive, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    outsideBefore = Outside();
    return archive;
  }

  // Drops the tree: libFuzzer may end the process without running exit
  // handlers, so every run cleans up after itself.
  void Drop()
  {
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  Snapshot Outside() const
  {
    Snapshot rest;
    for (const fs::directory_entry& e : fs::directory_iterator(root)) {
      if (e.path() == inside) continue;
      const std::string name = e.path().filename().string();
      if (fs::is_directory(e.symlink_status())) {
        rest[name] = "d";
        for (const auto& [path, what] : Take(e.path())) rest[name + "/" + path] = what;
      } else {
        rest[name] = fs::is_regular_file(e.symlink_status()) ? "f" + std::to_string(fs::file_size(e.path())) : "l";
      }
    }
    return rest;
  }

  // Nothing outside inside/ changed, and nothing inside is a link or a
  // special file.
  void CheckContained() const
  {
    Check(Outside() == outsideBefore);
    for (const auto& [path, what] : Take(inside)) Check(what[0] == 'd' || what[0] == 'f');
  }
};

}  // namespace fuzzscratch
