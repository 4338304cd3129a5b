// Advisory lock on a working project folder.
//
// Linux deletes files that are open, so a running instance marks each folder
// it works in with a lock file under flock: another instance (or a second
// handle of this one) that wants to delete or open the folder sees the lock
// and leaves the folder alone. The kernel drops the lock when the process
// ends, so a crashed instance leaves no stale lock behind.
#pragma once

#include "kyPath.h"

// The lock file's name in a locked folder; it is never packed into archives.
extern const kyWChar prjLockFileName[];

class prjFolderLock_C {
public:
  prjFolderLock_C() = default;
  ~prjFolderLock_C() { Release(); }
  prjFolderLock_C(const prjFolderLock_C&) = delete;
  prjFolderLock_C& operator=(const prjFolderLock_C&) = delete;

  // Locks the folder (releasing any other folder first); true when this
  // object holds the folder's lock afterwards. False when another holder has
  // it or the lock file cannot be made.
  bool Acquire(const kyWChar* folder);
  void Release();
  bool IsHeld() const { return m_fd >= 0; }
  // The folder held, without a trailing separator; empty when none.
  const kyPath_C& GetFolder() const { return m_folder; }

  // True when a holder other than the caller's lock objects' own handle has
  // the folder's lock (this process's other lock objects count as others).
  static bool IsLockedElsewhere(const kyWChar* folder);

private:
  int m_fd = -1;
  kyPath_C m_folder;
};
