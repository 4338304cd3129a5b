// Free room on a file system, as an unprivileged user may still take it.
#pragma once

#include <cstdint>
#include <string>

namespace plat {

struct DiskRoom {
  uint64_t freeBytes = 0;
  // What a file takes is counted in whole blocks of this size.
  uint64_t blockSize = 0;
  // Files and folders that may still be made, where the file system has a
  // fixed number of them (inodesKnown).
  uint64_t freeInodes = 0;
  bool inodesKnown = false;

  // The room a file of that many bytes takes: whole blocks.
  uint64_t Blocks(uint64_t bytes) const;
};

// The room left for the user on the file system that holds path; false when
// the system does not say.
bool FreeDiskRoom(const std::string& path, DiskRoom& room);

// Puts an answer in place of the file system's for a test (nullptr restores
// it); returns the one it replaces.
using FreeDiskRoomFn = bool (*)(const std::string& path, DiskRoom& room);
FreeDiskRoomFn SetFreeDiskRoom(FreeDiskRoomFn fn);

}  // namespace plat
