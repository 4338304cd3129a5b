// Free space on a file system, as an unprivileged user may still take it.
#pragma once

#include <cstdint>
#include <string>

namespace plat {

// Bytes free for the user on the file system that holds path; false when the
// system does not say.
bool FreeDiskSpace(const std::string& path, uint64_t& bytes);

// Puts an answer in place of the file system's for a test (nullptr restores
// it); returns the one it replaces.
using FreeDiskSpaceFn = bool (*)(const std::string& path, uint64_t& bytes);
FreeDiskSpaceFn SetFreeDiskSpace(FreeDiskSpaceFn fn);

}  // namespace plat
