// A file system of its own for a test that needs a nearly full disk: a tmpfs
// of a given size mounted on a folder of the test, so that writes really
// fail with ENOSPC and a rename really gives the replaced file's room back.
// Mounting needs root, as CI runs; elsewhere MIRELTA_NEED_SMALL_DISK skips
// the test (fails it when tools are required, as in CI).
#pragma once

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "missingTool.h"

namespace testenv {

class SmallDisk {
public:
  // Mounts a tmpfs of about bytes (whole pages) on the folder, which must
  // exist and be empty; with inodes, it holds at most that many files and
  // folders (its own top folder among them).
  SmallDisk(const std::string& folder, uint64_t bytes, uint64_t inodes = 0) : folder_(folder)
  {
    std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    if (inodes)
      options += ",nr_inodes=" + std::to_string(inodes);
    if (::mount("mirelta-test", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0)
      mounted_ = true;
    else
      error_ = errno;
  }
  ~SmallDisk()
  {
    if (mounted_)
      ::umount2(folder_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool Mounted() const { return mounted_; }

  // Mounts it again read-only: every write there fails (EROFS), whoever
  // the test runs as.
  bool MakeReadOnly()
  {
    return mounted_ &&
           ::mount("mirelta-test", folder_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
  }
  int Error() const { return error_; }

  // The bytes a user may still write there.
  uint64_t Free() const
  {
    struct statvfs st;
    if (::statvfs(folder_.c_str(), &st) != 0)
      return 0;
    return uint64_t(st.f_bavail) * st.f_frsize;
  }

  // Takes up the room beyond free bytes with a file of its own (a hidden
  // name, which no photo scan takes); false when that could not be done.
  bool LeaveFree(uint64_t free)
  {
    const uint64_t now = Free();
    if (now < free)
      return false;
    const uint64_t take = (now - free) / 4096 * 4096;
    if (take == 0)
      return true;
    const std::string filler = folder_ + "/.filler";
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
      return false;
    struct stat st;
    const bool ok = ::fstat(fd, &st) == 0 && ::posix_fallocate(fd, st.st_size, off_t(take)) == 0;
    ::close(fd);
    return ok;
  }

  // The files and folders that may still be made there.
  uint64_t FreeInodes() const
  {
    struct statvfs st;
    if (::statvfs(folder_.c_str(), &st) != 0)
      return 0;
    return uint64_t(st.f_favail);
  }

  // Takes up the inodes beyond free with empty hidden files of its own;
  // false when that could not be done.
  bool LeaveFreeInodes(uint64_t free)
  {
    for (uint64_t n = 0; FreeInodes() > free; ++n) {
      const std::string filler = folder_ + "/.inode" + std::to_string(n) + "-" + std::to_string(FreeInodes());
      const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd < 0)
        return false;
      ::close(fd);
    }
    return FreeInodes() == free;
  }

private:
  std::string folder_;
  bool mounted_ = false;
  int error_ = 0;
};

}  // namespace testenv

namespace testenv {

// Why no small disk could be mounted: most often the tests do not run as root.
inline std::string SmallDiskMissing(int error)
{
  if (::geteuid() != 0)
    return "this test mounts a small tmpfs, which needs root: run the tests as root (as CI does) to include it";
  return std::string("a tmpfs cannot be mounted here: ") + std::strerror(error);
}

}  // namespace testenv

// Mounts the small disk as var on the folder (of bytes, and at most so many
// inodes when given), or ends the test as a missing tool does: skipped, with
// the reason, when not root; failed under MIRELTA_REQUIRE_TOOLS=1.
#define MIRELTA_NEED_SMALL_DISK(var, folder, ...)                                                      \
  testenv::SmallDisk var(folder, __VA_ARGS__);                                                         \
  if (!var.Mounted())                                                                                  \
  MIRELTA_MISSING_TOOL(testenv::SmallDiskMissing(var.Error()))
