// Removable drives: the stand-in for the logical drive list and the
// removable drive type of Windows, for the dialogs that look for the log
// files a logger writes to its own drive when it is plugged in as a disk.
//
// A mounted file system counts as removable when its block device (or the
// disk it is a partition of) has sysfs's "removable" flag set or hangs off a
// USB bus. Every mount is examined (Windows would skip the first drive).
// MIRELTA_REMOVABLE_ROOTS (folders separated by ':') replaces the whole
// search, for tests.
#pragma once

#include <string>
#include <vector>

namespace plat {

// The mount points of removable drives, in the order of the mount table,
// each once. procMounts and sysRoot stand for /proc/self/mounts and /sys.
std::vector<std::string> RemovableRoots(const std::string& procMounts = "/proc/self/mounts",
                                        const std::string& sysRoot = "/sys");

// The entries of `folder` whose names end with `extension` (any letter
// case), sorted by name; a missing or unreadable folder gives none.
// Directories with such names are listed too.
std::vector<std::string> FindFilesWithExtension(const std::string& folder, const std::string& extension);

// The path of `relative` (components separated by '/') under root, each
// component matched without regard to case against what is on disk; the
// path as given when a component is missing.
std::string ResolveNoCase(const std::string& root, const std::string& relative);

}  // namespace plat
