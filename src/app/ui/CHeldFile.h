// A file held open with an exclusive lock for as long as the object keeps it.
//
// Stands in for a Windows file opened without sharing: while one process
// holds the file, another cannot take it, and may not empty or delete it
// either. The lock is advisory (flock), so it binds the program's own
// processes; it is released when the file is let go or the process ends.
#pragma once

#include <string>

class CHeldFile {
public:
  CHeldFile() = default;
  ~CHeldFile();
  CHeldFile(const CHeldFile&) = delete;
  CHeldFile& operator=(const CHeldFile&) = delete;

  enum Result { Held, Missing, Busy, Failed };
  // Opens the file, creating it when create is set (never emptying it), and
  // takes the lock without waiting. Missing: no such file and create clear;
  // Busy: another process holds it.
  Result Acquire(const std::string& path, bool create);
  bool IsHeld() const { return m_fd >= 0; }
  const std::string& GetPath() const { return m_path; }
  // Lets the file go; it stays on disk.
  void Release();
  // Deletes the file while it is still held, then lets it go; false when the
  // file is not held here (a file held by another process is never deleted).
  bool RemoveAndRelease();

private:
  int m_fd = -1;
  std::string m_path;
};
