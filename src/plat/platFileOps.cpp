/*
 * Carries out the program's file work on Linux through POSIX calls and std::filesystem, and
 * matches names against Windows-style masks. Callers reach the operations through Files(), which
 * hands out the object SetFiles() put in place or, when there is none, one lasting LinuxFileOps.
 * Operations report success as a bool and leave the errno value in a per-thread slot through
 * FileOpFail() and SetLastError(), which also counts the errors that mean a full disk.
 * FailingFileOps asks its rules first and passes the call on to LinuxFileOps only when no rule
 * takes it. The open helpers at the end report through errno instead, and the free-space query can
 * be swapped for another function.
 */
#include "platFileOps.h"

#include "platCaseFold.h"
#include "platDiskSpace.h"
#include "platSaveFile.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>

namespace fs = std::filesystem;

namespace plat {
namespace {

// Per thread, so a failure on one thread cannot overwrite the code another is about to read. A
// successful operation does not reset it, so it means something only right after a failure.
thread_local uint32_t t_lastError = 0;
// Only goes up; callers use the difference between two readings, not the value itself.
thread_local uint32_t t_noRoomFailures = 0;

// Returns false so that an operation can record its error and leave in one return statement.
bool FileOpFail(const std::error_code& ec)
{
  SetLastError(static_cast<uint32_t>(ec.value()));
  return false;
}

bool FileOpFail(int err)
{
  SetLastError(static_cast<uint32_t>(err));
  return false;
}

// Copies the content of the file at from to the descriptor; 0, or the
// error that stopped it.
int CopyFileBytes(const std::string& from, int to)
{
  // Refuses anything but a regular file, so the read loop below cannot wait on a FIFO or run on
  // without end over a device.
  const int in = OpenRegularFile(from);
  if (in < 0)
    return errno;
  std::vector<char> buf(256 << 10);
  int err = 0;
  for (;;) {
    const ssize_t got = ::read(in, buf.data(), buf.size());
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0) {
      if (got < 0)
        err = errno;
      break;
    }
    // A write may take fewer bytes than offered: with 1000 read and 600 put, off becomes 600 and
    // the next round offers the remaining 400.
    for (ssize_t off = 0; off < got && !err;) {
      const ssize_t put = ::write(to, buf.data() + off, size_t(got - off));
      if (put < 0 && errno == EINTR)
        continue;
      // A write that puts nothing without an error is taken as a full disk; otherwise off would
      // not advance and the loop would not end.
      if (put <= 0)
        err = put < 0 ? errno : ENOSPC;
      else
        off += put;
    }
    if (err)
      break;
  }
  ::close(in);
  return err;
}

// The attributes add up from type, mode and name: a folder ".cache" with mode 0755 gives
// kAttrDirectory | kAttrHidden, 0x12. Only the owner's write bit decides read-only, whichever user
// is running.
FileEntry EntryOf(const fs::path& p, const fs::file_status& st, uint64_t size)
{
  FileEntry e;
  e.name = p.filename().string();
  e.attributes = fs::is_directory(st) ? kAttrDirectory : kAttrArchive;
  if ((st.permissions() & fs::perms::owner_write) == fs::perms::none)
    e.attributes |= kAttrReadOnly;
  if (!e.name.empty() && e.name[0] == '.')
    e.attributes |= kAttrHidden;
  e.size = fs::is_directory(st) ? 0 : size;
  return e;
}

// UTF-8 to code points; a byte that is not part of a valid sequence stands for
// itself (above the code point range, so it only matches itself).
std::u32string Decode(std::string_view s)
{
  std::u32string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    // The high bits of the lead byte tell how many continuation bytes follow; -1 marks a byte that
    // cannot begin a sequence. For C3 A9, n is 1 and c starts as 3, then (3 << 6) | 0x29 gives
    // 0xE9.
    int n = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    char32_t c = n == 0 ? b : n == 1 ? (b & 0x1F) : n == 2 ? (b & 0x0F) : (b & 0x07);
    // The last continuation byte must still lie inside the text, so a sequence cut off at the end
    // is not read past it.
    bool ok = n >= 0 && i + static_cast<size_t>(n) < s.size();
    for (int k = 1; ok && k <= n; ++k) {
      auto t = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
      if ((t & 0xC0) != 0x80)
        ok = false;
      else
        c = (c << 6) | (t & 0x3F);
    }
    if (!ok) {
      // Byte 0xFF becomes 0x1100FF. Only this one byte is skipped, so the bytes after it are tried
      // again as starts of their own.
      out.push_back(0x110000 + b);
      ++i;
      continue;
    }
    // Name and mask both pass through here, which is what makes the matching blind to letter case.
    out.push_back(FoldCase(c));
    i += static_cast<size_t>(n) + 1;
  }
  return out;
}

// '*' and '?' over code points, backtracking to the last '*'.
bool Glob(const std::u32string& name, size_t nameEnd, const std::u32string& mask, size_t maskEnd)
{
  // starM is the place of the last '*' and starN the name position where its retry begins. Name
  // "aab" with mask "*ab": the first 'a' fits, the second fails against 'b', so the star swallows
  // one character, n returns to 1, and "ab" then fits.
  size_t n = 0, m = 0, starM = std::u32string::npos, starN = 0;
  while (n < nameEnd) {
    if (m < maskEnd && (mask[m] == U'?' || mask[m] == name[n])) {
      ++n;
      ++m;
    } else if (m < maskEnd && mask[m] == U'*') {
      starM = m++;
      starN = n;
    } else if (starM != std::u32string::npos) {
      m = starM + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  // Stars left over at the end of the mask match the empty rest of the name.
  while (m < maskEnd && mask[m] == U'*')
    ++m;
  return m == maskEnd;
}

// Null means the real file system. The pointer is not owned: whoever sets an object must keep it
// alive until it is replaced.
std::atomic<FileOps*> g_files{nullptr};

// Never destroyed: process-wide objects such as the project manager still
// touch files from their destructors at exit, after function-local statics
// made later than they were are gone.
LinuxFileOps& RealFiles()
{
  static LinuxFileOps* real = new LinuxFileOps;
  return *real;
}

}  // namespace

uint32_t LastError()
{
  return t_lastError;
}

void SetLastError(uint32_t code)
{
  t_lastError = code;
  // Counted here because every recorded error passes through this function, including a code that
  // a caller sets itself.
  if (code == ENOSPC || code == EDQUOT) ++t_noRoomFailures;
}

uint32_t NoRoomFailures()
{
  return t_noRoomFailures;
}

bool IsWriteDenied(uint32_t err)
{
  return err == EACCES || err == EPERM || err == EROFS;
}

// ---- LinuxFileOps -----------------------------------------------------------

bool LinuxFileOps::ListDir(const std::string& dir, std::vector<FileEntry>& entries)
{
  // Entries are appended to what the vector already holds, and those read before a failure stay in
  // it.
  std::error_code ec;
  fs::directory_iterator it(dir, ec), end;
  if (ec)
    return FileOpFail(ec);
  for (; it != end; it.increment(ec)) {
    // A separate error for each entry, so one that cannot be examined is still listed; ec speaks
    // only for the iteration, which ends when increment fails and is checked after the loop.
    std::error_code e2;
    fs::file_status st = it->status(e2);
    // A link whose target is missing is described by the link itself instead of being dropped.
    if (e2 || st.type() == fs::file_type::not_found)
      st = it->symlink_status(e2);
    uint64_t size = 0;
    if (fs::is_regular_file(st)) {
      size = it->file_size(e2);
      if (e2)
        size = 0;
    }
    entries.push_back(EntryOf(it->path(), st, size));
  }
  if (ec)
    return FileOpFail(ec);
  return true;
}

bool LinuxFileOps::Stat(const std::string& path, FileEntry& entry)
{
  std::error_code ec;
  fs::file_status st = fs::status(path, ec);
  if (ec || st.type() == fs::file_type::not_found) {
    st = fs::symlink_status(path, ec);
    if (ec || st.type() == fs::file_type::not_found)
      return FileOpFail(ec ? ec.value() : ENOENT);
  }
  uint64_t size = 0;
  if (fs::is_regular_file(st)) {
    size = fs::file_size(path, ec);
    if (ec)
      size = 0;
  }
  fs::path p(path);
  // A path with a trailing slash has an empty last name: for "/a/b/" the parent path "/a/b"
  // supplies the name "b".
  entry = EntryOf(p.has_filename() ? p : p.parent_path(), st, size);
  return true;
}

bool LinuxFileOps::CopyFile(const std::string& from, const std::string& to)
{
  std::error_code ec;
  fs::file_status src = fs::status(from, ec);
  if (ec)
    return FileOpFail(ec);
  if (fs::is_directory(src))
    return FileOpFail(EISDIR);
  // A missing target is no error here; ec is assigned afresh before it is next tested.
  if (fs::is_directory(fs::status(to, ec)))
    return FileOpFail(EISDIR);
  fs::path target(to);
  fs::path dir = target.parent_path();
  // The temporary file lies in the target's own folder because rename cannot cross file systems.
  // mkstemp writes the chosen letters over the X's, so tmpl holds the real name afterwards.
  std::string tmpl = (dir.empty() ? std::string(".") : dir.string()) + "/" +
                     SaveTempPrefix(target.filename().string()) + "XXXXXX";
  int fd = mkstemp(tmpl.data());
  if (fd < 0)
    return FileOpFail(errno);
  // Copied here rather than by the library, which reports a disk that
  // filled up as an I/O error: the caller must learn that it was the room.
  int err = CopyFileBytes(from, fd);
  // close can report a write error that came late; an earlier error is kept, as it is the real
  // cause.
  if (::close(fd) != 0 && !err)
    err = errno;
  ec = err ? std::error_code(err, std::generic_category()) : std::error_code();
  // mkstemp creates the file with mode 0600, so the source's mode is applied before the rename
  // makes the file visible under its final name.
  if (!ec)
    fs::permissions(tmpl, src.permissions(), ec);
  if (!ec)
    fs::rename(tmpl, to, ec);
  if (ec) {
    // A second error object keeps the cleanup from overwriting the reason for the failure.
    std::error_code ignored;
    fs::remove(tmpl, ignored);
    return FileOpFail(ec);
  }
  return true;
}

bool LinuxFileOps::LinkFile(const std::string& from, const std::string& to)
{
  if (::link(from.c_str(), to.c_str()) != 0)
    return FileOpFail(errno);
  return true;
}

bool LinuxFileOps::CopyTree(const std::string& from, const std::string& to)
{
  std::error_code ec;
  // symlink_status looks at the link itself, so a link to a folder is refused with ENOTDIR.
  if (!fs::is_directory(fs::symlink_status(from, ec)))
    return FileOpFail(ec ? ec.value() : ENOTDIR);
  // A copy into the tree itself would never end.
  fs::path a = fs::weakly_canonical(from, ec);
  fs::path b = fs::weakly_canonical(to, ec);
  if (!ec) {
    // From /p/a, the target /p/a/x gives "x" and /p/a itself gives ".", both refused; /p/b gives
    // "../b" and may go on.
    auto rel = b.lexically_relative(a);
    if (!rel.empty() && *rel.begin() != "..")
      return FileOpFail(EINVAL);
  }
  fs::create_directories(to, ec);
  if (ec)
    return FileOpFail(ec);
  fs::copy(from, to,
           fs::copy_options::recursive | fs::copy_options::overwrite_existing |
             fs::copy_options::copy_symlinks,
           ec);
  if (ec)
    return FileOpFail(ec);
  return true;
}

bool LinuxFileOps::Rename(const std::string& from, const std::string& to)
{
  std::error_code ec;
  fs::rename(from, to, ec);
  return ec ? FileOpFail(ec) : true;
}

bool LinuxFileOps::RemoveFile(const std::string& path)
{
  std::error_code ec;
  // fs::remove would also delete an empty folder, so folders are turned away first.
  if (fs::is_directory(fs::symlink_status(path, ec)))
    return FileOpFail(EISDIR);
  // remove returns false with no error when nothing was there; that becomes ENOENT.
  if (!fs::remove(path, ec))
    return FileOpFail(ec ? ec.value() : ENOENT);
  return true;
}

bool LinuxFileOps::RemoveTree(const std::string& path)
{
  std::error_code ec;
  fs::file_status st = fs::symlink_status(path, ec);
  // remove_all counts a missing path as success, so it is checked beforehand to make it a failure.
  if (ec || st.type() == fs::file_type::not_found)
    return FileOpFail(ENOENT);
  fs::remove_all(path, ec);
  return ec ? FileOpFail(ec) : true;
}

bool LinuxFileOps::CreateDir(const std::string& path)
{
  std::error_code ec;
  // An existing folder gives false with no error set, which is reported as EEXIST; CreateDirs
  // accepts that case.
  if (!fs::create_directory(path, ec))
    return FileOpFail(ec ? ec.value() : EEXIST);
  return true;
}

bool LinuxFileOps::CreatePrivateDir(const std::string& path)
{
  // mkdir's mode is cut by the umask, never widened: 0700 stays 0700 or less.
  if (::mkdir(path.c_str(), 0700) != 0)
    return FileOpFail(errno);
  return true;
}

bool LinuxFileOps::CreateDirs(const std::string& path)
{
  std::error_code ec;
  fs::create_directories(path, ec);
  if (ec)
    return FileOpFail(ec);
  if (!fs::is_directory(path, ec))
    return FileOpFail(ENOTDIR);
  return true;
}

bool LinuxFileOps::RemoveDir(const std::string& path)
{
  if (rmdir(path.c_str()) != 0)
    return FileOpFail(errno);
  return true;
}

bool LinuxFileOps::SetReadOnly(const std::string& path, bool readOnly)
{
  std::error_code ec;
  // Only the owner's write bit changes, the same bit EntryOf reads; those of the group and others
  // stay as they are.
  fs::permissions(path, fs::perms::owner_write,
                  readOnly ? fs::perm_options::remove : fs::perm_options::add, ec);
  return ec ? FileOpFail(ec) : true;
}

namespace {

// Local disk file systems whose sync of the whole file system writes every
// file's data and metadata and then flushes the drive's cache, as an fsync of
// each file would.
bool SyncsWholeFileSystem(int fd)
{
  struct statfs st;
  // When the kind of file system cannot be learnt, the caller falls back to syncing each file.
  if (::fstatfs(fd, &st) != 0) return false;
  switch (static_cast<unsigned long>(st.f_type)) {
  case EXT4_SUPER_MAGIC:  // ext2 and ext3 too
  case XFS_SUPER_MAGIC:
  case BTRFS_SUPER_MAGIC:
  case F2FS_SUPER_MAGIC:
    return true;
  default:
    return false;
  }
}

}  // namespace

bool LinuxFileOps::SyncFiles(const std::vector<WrittenFile>& files)
{
  // Devices already synced in this call: ten files in one ext4 folder cost one syncfs and nine
  // lookups.
  std::vector<dev_t> synced;
  for (const WrittenFile& f : files) {
    struct stat st;
    if (f.folderFd >= 0 && ::fstat(f.folderFd, &st) == 0 && SyncsWholeFileSystem(f.folderFd)) {
      if (std::find(synced.begin(), synced.end(), st.st_dev) != synced.end()) continue;
      if (::syncfs(f.folderFd) != 0) return FileOpFail(errno);
      synced.push_back(st.st_dev);
      continue;
    }
    // Reached when the folder descriptor is missing or its file system is not on the list; the
    // file's own descriptor is then the only way to sync it.
    if (f.fd < 0) return FileOpFail(EBADF);
    if (::fsync(f.fd) != 0) return FileOpFail(errno);
  }
  return true;
}

std::string LinuxFileOps::CurrentDir()
{
  std::error_code ec;
  fs::path p = fs::current_path(ec);
  // Failure gives an empty string with LastError() set.
  if (ec) {
    FileOpFail(ec);
    return std::string();
  }
  return p.string();
}

bool LinuxFileOps::SetCurrentDir(const std::string& path)
{
  if (chdir(path.c_str()) != 0)
    return FileOpFail(errno);
  return true;
}

// ---- FailingFileOps ---------------------------------------------------------

void FailingFileOps::FailOn(Op op, std::string pathPart, int skip, uint32_t error)
{
  rules_.push_back(Rule{op, std::move(pathPart), skip, error, 0});
}

void FailingFileOps::Clear()
{
  rules_.clear();
  for (int& c : calls_)
    c = 0;
}

// Counts the call even when it is made to fail. A rule's seen rises only on calls that match it:
// with skip 2 the first two pass and the third and later ones fail. The rule that fires ends the
// search, so rules after it do not see that call.
bool FailingFileOps::Fails(Op op, const std::string& a, const std::string& b)
{
  ++calls_[op];
  for (Rule& r : rules_) {
    if (r.op != op)
      continue;
    if (!r.pathPart.empty() && a.find(r.pathPart) == std::string::npos &&
        b.find(r.pathPart) == std::string::npos)
      continue;
    if (r.seen++ >= r.skip) {
      SetLastError(r.error);
      return true;
    }
  }
  return false;
}

bool FailingFileOps::ListDir(const std::string& dir, std::vector<FileEntry>& entries)
{
  // The && stops before the real operation when a rule fires, so nothing on disk is touched; the
  // other overrides work the same way.
  return !Fails(kList, dir) && LinuxFileOps::ListDir(dir, entries);
}

bool FailingFileOps::Stat(const std::string& path, FileEntry& entry)
{
  return !Fails(kStat, path) && LinuxFileOps::Stat(path, entry);
}

bool FailingFileOps::CopyFile(const std::string& from, const std::string& to)
{
  // A rule matches when its path part occurs in either the source or the target.
  return !Fails(kCopyFile, from, to) && LinuxFileOps::CopyFile(from, to);
}

bool FailingFileOps::LinkFile(const std::string& from, const std::string& to)
{
  return !Fails(kLinkFile, from, to) && LinuxFileOps::LinkFile(from, to);
}

bool FailingFileOps::CopyTree(const std::string& from, const std::string& to)
{
  return !Fails(kCopyTree, from, to) && LinuxFileOps::CopyTree(from, to);
}

bool FailingFileOps::Rename(const std::string& from, const std::string& to)
{
  return !Fails(kRename, from, to) && LinuxFileOps::Rename(from, to);
}

bool FailingFileOps::RemoveFile(const std::string& path)
{
  return !Fails(kRemoveFile, path) && LinuxFileOps::RemoveFile(path);
}

bool FailingFileOps::RemoveTree(const std::string& path)
{
  return !Fails(kRemoveTree, path) && LinuxFileOps::RemoveTree(path);
}

bool FailingFileOps::CreateDir(const std::string& path)
{
  return !Fails(kCreateDir, path) && LinuxFileOps::CreateDir(path);
}

bool FailingFileOps::CreatePrivateDir(const std::string& path)
{
  return !Fails(kCreateDir, path) && LinuxFileOps::CreatePrivateDir(path);
}

bool FailingFileOps::CreateDirs(const std::string& path)
{
  return !Fails(kCreateDirs, path) && LinuxFileOps::CreateDirs(path);
}

bool FailingFileOps::RemoveDir(const std::string& path)
{
  return !Fails(kRemoveDir, path) && LinuxFileOps::RemoveDir(path);
}

bool FailingFileOps::SetReadOnly(const std::string& path, bool readOnly)
{
  return !Fails(kSetReadOnly, path) && LinuxFileOps::SetReadOnly(path, readOnly);
}

bool FailingFileOps::SyncFiles(const std::vector<WrittenFile>& files)
{
  // All files are checked before any is synced; the first one a rule takes ends the pass, leaving
  // the later ones uncounted.
  for (const WrittenFile& f : files)
    if (Fails(kSyncFiles, f.path)) return false;
  return LinuxFileOps::SyncFiles(files);
}

bool FailingFileOps::SetCurrentDir(const std::string& path)
{
  return !Fails(kSetCurrentDir, path) && LinuxFileOps::SetCurrentDir(path);
}

// ---- process-wide -----------------------------------------------------------

FileOps& Files()
{
  FileOps* f = g_files.load(std::memory_order_acquire);
  return f ? *f : RealFiles();
}

FileOps* SetFiles(FileOps* ops)
{
  FileOps* old = g_files.exchange(ops, std::memory_order_acq_rel);
  // Never null: a caller can hand the result back to SetFiles() to undo the change, which lets
  // ScopedFiles nest.
  return old ? old : &RealFiles();
}

// ---- masks ------------------------------------------------------------------

bool HasWildcards(std::string_view text)
{
  return text.find_first_of("*?") != std::string_view::npos;
}

bool WildcardMatch(std::string_view name, std::string_view mask)
{
  // Without this, "*.*" would demand a dot and miss a name such as "README".
  if (mask == "*" || mask == "*.*")
    return true;
  std::u32string n = Decode(name), m = Decode(mask);
  if (Glob(n, n.size(), m, m.size()))
    return true;
  bool nameHasDot = n.find(U'.') != std::u32string::npos;
  // "abc.*" also matches "abc".
  if (m.size() >= 2 && m[m.size() - 2] == U'.' && m.back() == U'*' && !nameHasDot)
    return Glob(n, n.size(), m, m.size() - 2);
  // A mask ending in '.' asks for names without an extension.
  if (!m.empty() && m.back() == U'.' && !nameHasDot) {
    // Mask "abc." is cut to "abc" and "*." to "*", so the name "README" matches the latter, while
    // "a.txt" does not get here because it has a dot.
    size_t end = m.size();
    while (end > 0 && m[end - 1] == U'.')
      --end;
    return Glob(n, n.size(), m, end);
  }
  return false;
}

int OpenRegularFile(const std::string& path, int flags)
{
  // Without O_NONBLOCK the open of a FIFO waits for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | flags);
  // The kind of file is checked on the open descriptor, not on the path, so the answer holds for
  // the very file that will be read.
  if (fd < 0) return -1;
  struct stat st;
  int err = 0;
  if (::fstat(fd, &st) != 0) err = errno;
  else if (!S_ISREG(st.st_mode)) err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  if (err) {
    ::close(fd);
    // close may change errno, so the reason is put back after it.
    errno = err;
    return -1;
  }
  // Non-blocking mode was needed only for the open; it stays on just for a caller who asked for it
  // in flags.
  if ((flags & O_NONBLOCK) == 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

std::FILE* FopenRegular(const std::string& path)
{
  const int fd = OpenRegularFile(path);
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, "rb");
  // fdopen takes over the descriptor only when it succeeds; after a failure it must still be
  // closed here.
  if (!f) ::close(fd);
  return f;
}

int OpenPrivateFile(const std::string& path, int extraFlags)
{
  // O_NONBLOCK: a FIFO put in its place must not stall the open.
  const int access = (extraFlags & O_RDWR) ? O_RDWR : O_WRONLY;
  // The access bits of extraFlags are masked out because access already holds the choice. With
  // O_NOFOLLOW a link as the last name makes the open fail, and mode 0600 applies only to a file
  // created now, hence the fchmod below.
  const int fd = ::open(path.c_str(),
                        access | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (extraFlags & ~O_ACCMODE),
                        0600);
  if (fd < 0) return -1;
  struct stat st;
  int err = 0;
  if (::fstat(fd, &st) != 0) err = errno;
  else if (!S_ISREG(st.st_mode)) err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  // A file left by an older run may be wider; the descriptor is the file
  // itself, so no link is followed.
  else if ((st.st_mode & 07777) != 0600 && ::fchmod(fd, 0600) != 0) err = errno;
  if (err) {
    ::close(fd);
    errno = err;
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

std::FILE* FopenPrivate(const std::string& path, int extraFlags, const char* mode)
{
  // extraFlags and mode must agree: fdopen does not truncate, so "wb" starts with an empty file
  // only with O_TRUNC, and "w+b" needs O_RDWR.
  const int fd = OpenPrivateFile(path, extraFlags);
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, mode);
  if (!f) ::close(fd);
  return f;
}

namespace {

bool SystemFreeDiskRoom(const std::string& path, DiskRoom& room)
{
  struct statvfs fs;
  if (::statvfs(path.c_str(), &fs) != 0) return false;
  // f_bavail leaves out the blocks reserved for root, and it counts in units of f_frsize: 1000
  // blocks of 4096 bytes give 4096000. The cast comes first so the product is computed in 64 bits.
  room.freeBytes = uint64_t(fs.f_bavail) * fs.f_frsize;
  room.blockSize = fs.f_frsize;
  // A file system without a fixed number of inodes reports none at all.
  room.inodesKnown = fs.f_files != 0;
  room.freeInodes = room.inodesKnown ? uint64_t(fs.f_favail) : 0;
  return true;
}

// Holds a function at all times, since SetFreeDiskRoom() turns null into the system one;
// FreeDiskRoom() can therefore call it unchecked.
std::atomic<FreeDiskRoomFn> g_freeDiskRoom{SystemFreeDiskRoom};

}  // namespace

bool FreeDiskRoom(const std::string& path, DiskRoom& room)
{
  // Cleared first, so nothing from an earlier query remains if the call fails.
  room = DiskRoom();
  return g_freeDiskRoom.load()(path, room);
}

FreeDiskRoomFn SetFreeDiskRoom(FreeDiskRoomFn fn)
{
  // Returns the function that was in place, so the caller can restore it.
  return g_freeDiskRoom.exchange(fn ? fn : SystemFreeDiskRoom);
}

uint64_t DiskRoom::Blocks(uint64_t bytes) const
{
  // Rounds up to whole blocks, with 4096 when the block size is unknown: 0 stays 0, 1 and 4096
  // both give 4096, and 4097 gives 8192.
  const uint64_t block = blockSize ? blockSize : 4096;
  return (bytes + block - 1) / block * block;
}

}  // namespace plat
