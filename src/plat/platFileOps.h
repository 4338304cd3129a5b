// File operations: stand in for the Windows file search (FindFirstFileW), file
// attributes, directory calls and the shell's file-operation service.
//
// Every call that looks at or changes the file system goes through the process's
// FileOps (Files()), so tests can put a FailingFileOps in its place and make a
// copy, move or delete fail. Paths are UTF-8 with '/' between names.
//
// Differences from Windows: names are case-sensitive on disk (only masks match
// without regard to case); attributes are derived from the POSIX mode (see
// below); a rename replaces an existing file as POSIX rename does; symbolic
// links are copied and deleted as links, never followed into.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// Windows file attributes as the listing reports them: a folder has
// kAttrDirectory, anything else kAttrArchive; kAttrReadOnly when the owner may
// not write; kAttrHidden for a name that begins with '.'.
constexpr uint32_t kAttrReadOnly = 0x01;
constexpr uint32_t kAttrHidden = 0x02;
constexpr uint32_t kAttrDirectory = 0x10;
constexpr uint32_t kAttrArchive = 0x20;
constexpr uint32_t kInvalidAttributes = 0xFFFFFFFF;

struct FileEntry {
  std::string name;  // the last name of the path
  uint32_t attributes = kInvalidAttributes;
  uint64_t size = 0;  // 0 for folders
};

// A file written for a batch of saves (platSaveFile.h) and not yet renamed.
struct WrittenFile {
  std::string path;
  int fd = -1;        // open on the file
  int folderFd = -1;  // its folder, opened before the file was written
};

// The thread's last error: an errno value after a failed file operation, or a
// code the caller sets (the Windows thread last-error code).
uint32_t LastError();
void SetLastError(uint32_t code);
// How many errors of this thread (as LastError() takes them) said that the
// disk or the user's quota had no room left: a caller compares the count
// before and after a step to learn whether the disk was what failed it.
uint32_t NoRoomFailures();
// Whether an error number says that the file or its folder may not be written
// (no permission, or a read-only file system).
bool IsWriteDenied(uint32_t err);

class FileOps {
public:
  virtual ~FileOps() = default;

  // Entries of a folder without "." and "..", in the order the system gives them.
  virtual bool ListDir(const std::string& dir, std::vector<FileEntry>& entries) = 0;
  // The entry a path names (a link that leads nowhere is reported as itself).
  virtual bool Stat(const std::string& path, FileEntry& entry) = 0;
  // Copies one file over `to` (replaced when present) through a temporary file
  // beside it, so a failed copy leaves the old target intact.
  virtual bool CopyFile(const std::string& from, const std::string& to) = 0;
  // Copies a folder with everything in it to `to`, creating it and its parents;
  // files already there are replaced.
  virtual bool CopyTree(const std::string& from, const std::string& to) = 0;
  // Gives the file at from the further name `to` (a hard link: no room is
  // taken for its content); fails where the file system has no such links
  // or `to` exists.
  virtual bool LinkFile(const std::string& from, const std::string& to) = 0;
  // POSIX rename; fails across file systems (LastError() EXDEV).
  virtual bool Rename(const std::string& from, const std::string& to) = 0;
  // Removes a file (or a link).
  virtual bool RemoveFile(const std::string& path) = 0;
  // Removes a folder with everything in it, or a file.
  virtual bool RemoveTree(const std::string& path) = 0;
  virtual bool CreateDir(const std::string& path) = 0;
  // Creates a folder only the user can enter (mode 0700, whatever the
  // umask): for the folders the program keeps for itself.
  virtual bool CreatePrivateDir(const std::string& path) = 0;
  // Creates a folder and any missing parents; true when it exists afterwards.
  virtual bool CreateDirs(const std::string& path) = 0;
  // Removes an empty folder.
  virtual bool RemoveDir(const std::string& path) = 0;
  // Sets or clears the owner's write permission.
  virtual bool SetReadOnly(const std::string& path, bool readOnly) = 0;
  // Puts the written data of the files on the disk in one pass; false
  // (LastError() set) when any of it may not be there.
  virtual bool SyncFiles(const std::vector<WrittenFile>& files) = 0;
  virtual std::string CurrentDir() = 0;
  virtual bool SetCurrentDir(const std::string& path) = 0;
};

// The real file system.
class LinuxFileOps : public FileOps {
public:
  bool ListDir(const std::string& dir, std::vector<FileEntry>& entries) override;
  bool Stat(const std::string& path, FileEntry& entry) override;
  bool CopyFile(const std::string& from, const std::string& to) override;
  bool CopyTree(const std::string& from, const std::string& to) override;
  bool LinkFile(const std::string& from, const std::string& to) override;
  bool Rename(const std::string& from, const std::string& to) override;
  bool RemoveFile(const std::string& path) override;
  bool RemoveTree(const std::string& path) override;
  bool CreateDir(const std::string& path) override;
  bool CreatePrivateDir(const std::string& path) override;
  bool CreateDirs(const std::string& path) override;
  bool RemoveDir(const std::string& path) override;
  bool SetReadOnly(const std::string& path, bool readOnly) override;
  // A file system whose own sync is known to reach the disk (local disk
  // file systems) is synced once, through the folder descriptor: Linux's
  // syncfs waits for the writes and reports the write-back errors since
  // that descriptor was opened. Any other (a FUSE or network mount, whose
  // syncfs need not reach the storage) has each file synced.
  bool SyncFiles(const std::vector<WrittenFile>& files) override;
  std::string CurrentDir() override;
  bool SetCurrentDir(const std::string& path) override;
};

// The real file system, except that the operations a test names fail (with
// LastError() set, nothing changed). Calls are counted per operation.
class FailingFileOps : public LinuxFileOps {
public:
  // CreatePrivateDir counts and fails as kCreateDir; SyncFiles counts once
  // per file and fails as a whole when a rule takes one of its files.
  enum Op { kList, kStat, kCopyFile, kCopyTree, kRename, kRemoveFile, kRemoveTree, kCreateDir,
            kCreateDirs, kRemoveDir, kSetReadOnly, kSetCurrentDir, kSyncFiles, kLinkFile, kOpCount };

  // Makes op fail for paths that contain pathPart (any path when empty), from
  // the (skip + 1)-th such call on.
  void FailOn(Op op, std::string pathPart = std::string(), int skip = 0, uint32_t error = EIO);
  void Clear();
  int Calls(Op op) const { return calls_[op]; }

  bool ListDir(const std::string& dir, std::vector<FileEntry>& entries) override;
  bool Stat(const std::string& path, FileEntry& entry) override;
  bool CopyFile(const std::string& from, const std::string& to) override;
  bool CopyTree(const std::string& from, const std::string& to) override;
  bool LinkFile(const std::string& from, const std::string& to) override;
  bool Rename(const std::string& from, const std::string& to) override;
  bool RemoveFile(const std::string& path) override;
  bool RemoveTree(const std::string& path) override;
  bool CreateDir(const std::string& path) override;
  bool CreatePrivateDir(const std::string& path) override;
  bool CreateDirs(const std::string& path) override;
  bool RemoveDir(const std::string& path) override;
  bool SetReadOnly(const std::string& path, bool readOnly) override;
  bool SyncFiles(const std::vector<WrittenFile>& files) override;
  bool SetCurrentDir(const std::string& path) override;

private:
  struct Rule {
    Op op;
    std::string pathPart;
    int skip;
    uint32_t error;
    int seen;
  };
  bool Fails(Op op, const std::string& a, const std::string& b = std::string());

  std::vector<Rule> rules_;
  int calls_[kOpCount] = {};
};

// The process's file operations (a LinuxFileOps unless a test put another in place).
FileOps& Files();
// Puts ops in place (nullptr restores the real file system); returns the one it replaces.
FileOps* SetFiles(FileOps* ops);

// Puts a FileOps in place for a scope.
class ScopedFiles {
public:
  explicit ScopedFiles(FileOps& ops) : old_(SetFiles(&ops)) {}
  ~ScopedFiles() { SetFiles(old_); }
  ScopedFiles(const ScopedFiles&) = delete;
  ScopedFiles& operator=(const ScopedFiles&) = delete;

private:
  FileOps* old_;
};

// Windows-like mask matching of a name, without regard to letter case: '*' any
// run of characters, '?' one character; "*" and "*.*" match every name, a mask
// ending in ".*" also matches the name without that extension ("abc.*" matches
// "abc"), and a mask ending in '.' matches only names without a dot.
bool WildcardMatch(std::string_view name, std::string_view mask);

// True when the text holds '*' or '?'.
bool HasWildcards(std::string_view text);

// Opens a file for reading only when it is a regular file (or a link to one):
// a FIFO would block the open or the reads for ever and a device such as
// /dev/zero never ends. A descriptor in blocking mode, or -1 with errno set
// (EISDIR for a folder, EINVAL for any other kind of file).
int OpenRegularFile(const std::string& path, int flags = 0);
// The same as a stdio stream ("rb").
std::FILE* FopenRegular(const std::string& path);

// Opens a file of the program's own (a trace, a log) for writing: made with
// mode 0600, never through a link, only a regular file; one that was there
// is made 0600 too. extraFlags adds O_TRUNC, O_APPEND or O_RDWR (for O_WRONLY).
// A blocking descriptor, or -1 with errno set.
int OpenPrivateFile(const std::string& path, int extraFlags = 0);
// The same as a stdio stream opened with mode ("wb", "w+b", "ab"), or null.
std::FILE* FopenPrivate(const std::string& path, int extraFlags, const char* mode);

}  // namespace plat
