// Saving user data (exports, archives, settings files, pictures) over a target.
//
// A writer fills a fresh temporary file and the saver puts it in place only
// on success, so a failed save leaves the old target as it was:
// - a regular file (or a new name) is replaced by renaming the temporary file
//   from the same folder over it;
// - a symbolic link keeps its place: the file it leads to is replaced (or
//   made, when the link leads nowhere yet);
// - a device or a FIFO is never renamed over: the finished bytes are written
//   into it.
// The new file has the mode of the file it replaces, or the umask's default.
// It is synced before it takes the target's name, and the folder after.
// Temporary files beside the target that an earlier run left (killed while
// writing) are removed when the target is written again.
// Writers that need a path (minizip, stdio) open Path(); the others may use
// Fd(). The rename goes through Files(), where a test may make it fail.
#pragma once

#include <cstddef>
#include <string>

namespace plat {

class FileSaver {
public:
  FileSaver() = default;
  ~FileSaver() { Abort(); }
  FileSaver(const FileSaver&) = delete;
  FileSaver& operator=(const FileSaver&) = delete;

  // Makes the temporary file for target; false (LastError() set, nothing
  // made) when the target is a folder or no temporary file can be made.
  // Without durable the syncs are left out: for working copies that are
  // written by the thousand (image tiles) and whose lasting form is elsewhere.
  bool Begin(const std::string& target, bool durable = true);
  // The temporary file to write into (exists, empty) and a descriptor of it
  // open for reading and writing.
  const std::string& Path() const { return temp_; }
  int Fd() const { return fd_; }
  // Puts the written bytes in place; false (LastError() set) when that
  // failed, the target then untouched and the temporary file gone.
  bool Commit();
  // Drops the temporary file.
  void Abort();

private:
  bool direct_ = false;  // the target is a device or a FIFO
  int fd_ = -1;
  int mode_ = -1;  // the replaced file's mode
  bool durable_ = true;
  std::string target_;  // the path finally written (a link's file)
  std::string temp_;
};

// Saves size bytes over path through a FileSaver.
bool SaveFileBytes(const std::string& path, const void* data, size_t size, bool durable = true);

}  // namespace plat
