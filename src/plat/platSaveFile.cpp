#include "platSaveFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platFileOps.h"
#include "platProcess.h"

namespace plat {

namespace {

constexpr size_t kTagLength = 6;
constexpr int kMaxLinks = 40;

bool Fail(int error)
{
  SetLastError(uint32_t(error));
  return false;
}

std::string DirOf(const std::string& path)
{
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path a chain of symbolic links leads to (the path itself when it is
// no link); false for a loop.
bool FollowLinks(std::string path, std::string& out)
{
  for (int n = 0; n < kMaxLinks; ++n) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      out = path;
      return true;
    }
    std::vector<char> buf(size_t(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
    ssize_t n2 = ::readlink(path.c_str(), buf.data(), buf.size());
    if (n2 < 0) return Fail(errno);
    std::string link(buf.data(), size_t(n2));
    path = !link.empty() && link[0] == '/' ? link : DirOf(path) + "/" + link;
  }
  return Fail(ELOOP);
}

bool WriteAll(int fd, const char* p, size_t n)
{
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= size_t(w);
  }
  return true;
}

// What marks a name beside a target as one of our temporaries: nobody else
// names a file so, and clean-up takes nothing without it.
constexpr char kMarker[] = ".mirelta-tmp-";
constexpr size_t kMarkerLength = sizeof kMarker - 1;

// The name of the file a writer makes in the private folder: the target's
// own name, so it sees the same kind of file, unless that name holds a "%",
// which exiftool would read as a pattern; then "new" and the extension.
std::string WriterFileName(const std::string& name)
{
  if (name.find('%') == std::string::npos) return name;
  const size_t dot = name.rfind('.');
  const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
  return ext.find('%') == std::string::npos ? "new" + ext : "new";
}

char TagChar(uint8_t r)
{
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  return kChars[r % 62];
}

// prefix and a random tag.
std::string TempName(const std::string& prefix, int attempt)
{
  uint8_t r[kTagLength];
  if (getrandom(r, sizeof r, 0) != ssize_t(sizeof r)) {
    unsigned long long x = (unsigned long long)::getpid() * 2654435761ull + (unsigned long long)std::clock() +
                           (unsigned long long)attempt * 40503ull + (unsigned long long)std::time(nullptr);
    for (uint8_t& b : r) {
      b = uint8_t(x);
      x = x * 6364136223846793005ull + 1442695040888963407ull;
      b ^= uint8_t(x >> 33);
    }
  }
  std::string path = prefix;
  for (uint8_t b : r) path += TagChar(b);
  return path;
}

// A new empty file from prefix and a random tag, made with the umask's
// default mode (or mode under the umask).
int MakeTempFile(const std::string& prefix, std::string& path, mode_t mode = 0666)
{
  for (int attempt = 0; attempt < 100; ++attempt) {
    path = TempName(prefix, attempt);
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// A new private folder from prefix and a random tag.
bool MakeTempFolder(const std::string& prefix, std::string& path)
{
  for (int attempt = 0; attempt < 100; ++attempt) {
    path = TempName(prefix, attempt);
    if (::mkdir(path.c_str(), 0700) == 0) return true;
    if (errno != EEXIST) break;
  }
  path.clear();
  return false;
}

// When this process started (the library is loaded with it): a temporary file
// older than that is left from an earlier run that never finished.
timespec Now()
{
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  return t;
}
const timespec kProcessStart = Now();

bool IsTag(const char* p)
{
  for (size_t i = 0; i < kTagLength; ++i, ++p)
    if (!((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z') || (*p >= '0' && *p <= '9'))) return false;
  return *p == 0;
}

// A regular file (or, with folders, a folder) of this user older than this
// process.
bool IsOldOwn(int dirFd, const char* name, bool folders, bool* isFolder = nullptr)
{
  struct stat st;
  if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_uid != ::geteuid()) return false;
  if (!S_ISREG(st.st_mode) && !(folders && S_ISDIR(st.st_mode))) return false;
  if (isFolder) *isFolder = S_ISDIR(st.st_mode);
  const timespec& m = st.st_mtim;
  return m.tv_sec < kProcessStart.tv_sec || (m.tv_sec == kProcessStart.tv_sec && m.tv_nsec < kProcessStart.tv_nsec);
}

// Removes a private folder of BeginForWriter that a killed run left: one
// holding nothing but the file the writer was making for its target (rmdir
// leaves a folder that holds anything else).
void RemoveStaleWriterFolder(int dirFd, const char* name)
{
  int inner = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (inner < 0) return;
  const std::string prefix(name, std::strlen(name) - kTagLength);  // ".<target>" and the marker
  const std::string target = prefix.substr(1, prefix.size() - 1 - kMarkerLength);
  auto writers = [&](const std::string& file) {
    return SaveTempPrefix(file) == prefix || (target.find('%') != std::string::npos && file == WriterFileName(target));
  };
  struct stat st;
  std::vector<std::string> entries;
  if (DIR* d = ::fdopendir(::dup(inner))) {
    while (dirent* e = ::readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) entries.emplace_back(e->d_name);
    ::closedir(d);
  }
  if (entries.size() == 1 && writers(entries[0]) &&
      ::fstatat(inner, entries[0].c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
    ::unlinkat(inner, entries[0].c_str(), 0);
  ::close(inner);
  ::unlinkat(dirFd, name, AT_REMOVEDIR);
}

// Removes our own temporaries that killed runs left: regular files of this
// user under the writer's name pattern and older than this process, of the
// target being written, and the private folders of BeginForWriter of any
// target in the folder (they hold a whole copy of a photo each, and a
// folder scan would take it for one). Each folder is read once per process
// (nothing older than the process can appear later), so writing thousands
// of files into one folder stays linear.
void RemoveStaleTemps(const std::string& dir, const std::string& prefix)
{
  // Never destroyed: saves may come from other objects' destructors at exit.
  static std::mutex* lock = new std::mutex;
  static auto* leftoverMap = new std::map<std::string, std::vector<std::string>>;
  std::map<std::string, std::vector<std::string>>& leftovers = *leftoverMap;
  std::lock_guard<std::mutex> guard(*lock);
  auto it = leftovers.find(dir);
  if (it == leftovers.end()) {
    std::vector<std::string> found;
    if (DIR* d = ::opendir(dir.c_str())) {
      while (dirent* e = ::readdir(d)) {
        const size_t n = std::strlen(e->d_name);
        if (e->d_name[0] != '.' || n < 2 + kMarkerLength + kTagLength ||
            std::memcmp(e->d_name + n - kTagLength - kMarkerLength, kMarker, kMarkerLength) != 0 ||
            !IsTag(e->d_name + n - kTagLength))
          continue;
        bool folder = false;
        if (!IsOldOwn(::dirfd(d), e->d_name, true, &folder)) continue;
        if (folder) RemoveStaleWriterFolder(::dirfd(d), e->d_name);
        else found.emplace_back(e->d_name);
      }
      ::closedir(d);
    }
    it = leftovers.emplace(dir, std::move(found)).first;
  }
  std::vector<std::string>& names = it->second;
  for (size_t i = 0; i < names.size();) {
    const std::string& stale = names[i];
    if (stale.size() != prefix.size() + kTagLength || stale.compare(0, prefix.size(), prefix) != 0) {
      ++i;
      continue;
    }
    int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool folder = false;
    if (dirFd >= 0 && IsOldOwn(dirFd, stale.c_str(), false, &folder)) ::unlinkat(dirFd, stale.c_str(), 0);
    if (dirFd >= 0) ::close(dirFd);
    names.erase(names.begin() + long(i));
  }
}

// Makes a rename in the folder lasting.
void SyncFolderNow(const std::string& dir)
{
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

thread_local FolderSyncBatch* t_batch = nullptr;
// The batch whose Add runs a write on this thread.
thread_local SaveBatch* t_saveBatch = nullptr;

// A batch is finished early when it holds this many files or bytes: each
// held copy takes a descriptor and the room of a whole file beside its
// target until then.
constexpr size_t kMaxHeldFiles = 100;
constexpr uint64_t kMaxHeldBytes = uint64_t(256) << 20;

// A replaced file's blocks are freed when its last descriptor closes, inside
// the rename when none is open: milliseconds for a photo. A descriptor held
// across the rename and closed here moves that work off the saving thread.
class LateCloser {
public:
  // Never destroyed: saves may come from other objects' destructors at exit,
  // after StopSaveThreads; they close their descriptors themselves.
  static LateCloser& Instance()
  {
    static LateCloser* closer = new LateCloser;
    return *closer;
  }
  void Close(int fd)
  {
    std::unique_lock<std::mutex> hold(lock_);
    // A few at a time: an unlinked file keeps its space until closed.
    if (fds_.size() >= kMaxPending || stopped_ || !Started()) {
      hold.unlock();
      ::close(fd);
      return;
    }
    fds_.push_back(fd);
    wake_.notify_one();
  }

  // Closes what is queued and ends the thread; later closes are made at once.
  void Stop()
  {
    {
      std::lock_guard<std::mutex> hold(lock_);
      stopped_ = true;
      wake_.notify_one();
    }
    if (thread_.joinable()) thread_.join();
  }

private:
  static constexpr size_t kMaxPending = 16;
  bool Started()
  {
    if (!thread_.joinable()) {
      try {
        thread_ = std::thread([this] { Run(); });
      } catch (...) {
        return false;
      }
    }
    return true;
  }
  void Run()
  {
    NameThisThread("closer");
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
      wake_.wait(hold, [this] { return !fds_.empty() || stopped_; });
      if (fds_.empty()) return;
      const int fd = fds_.front();
      fds_.pop_front();
      hold.unlock();
      ::close(fd);
      hold.lock();
    }
  }
  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<int> fds_;
  std::thread thread_;
  bool stopped_ = false;
};

// Large enough for the freeing to count.
constexpr off_t kLateCloseSize = off_t(1) << 20;

}  // namespace

std::string SaveTempPrefix(const std::string& name)
{
  const size_t room = NAME_MAX - 1 - kMarkerLength - kTagLength;
  return "." + (name.size() > room ? name.substr(0, room) : name) + kMarker;
}

FolderSyncBatch::FolderSyncBatch() : outer_(t_batch)
{
  t_batch = this;
}

FolderSyncBatch::~FolderSyncBatch()
{
  t_batch = outer_;
  for (const std::string& dir : folders_) SyncFolder(dir);
}

void FolderSyncBatch::SyncFolder(const std::string& dir)
{
  if (!t_batch) {
    SyncFolderNow(dir);
    return;
  }
  std::vector<std::string>& f = t_batch->folders_;
  if (std::find(f.begin(), f.end(), dir) == f.end()) f.push_back(dir);
}

bool FileSaver::Begin(const std::string& target, bool durable)
{
  return i_Begin(target, durable, false);
}

bool FileSaver::BeginPrivate(const std::string& target, bool durable)
{
  return i_Begin(target, durable, false, true);
}

bool FileSaver::BeginForWriter(const std::string& target, bool durable)
{
  return i_Begin(target, durable, true);
}

bool FileSaver::i_Begin(const std::string& target, bool durable, bool forWriter, bool privateFile)
{
  Abort();
  mode_ = -1;
  large_ = false;
  durable_ = durable;
  batch_ = nullptr;
  if (target.empty() || target.back() == '/') return Fail(EINVAL);
  std::string real;
  if (!FollowLinks(target, real)) return false;
  struct stat st;
  bool exists = ::stat(real.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return Fail(EISDIR);
  direct_ = exists && !S_ISREG(st.st_mode);
  if (direct_ && forWriter) return Fail(EINVAL);
  if (direct_) {
    // A device or a FIFO cannot take a rename; the bytes are collected in
    // the system's temporary folder and written into it on success.
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = tmp && *tmp ? tmp : "/tmp";
    temp_ = dir + "/.mirelta-save.XXXXXX";
    fd_ = ::mkostemp(temp_.data(), O_CLOEXEC);
  } else {
    const std::string prefix = SaveTempPrefix(NameOf(real));
    RemoveStaleTemps(DirOf(real), prefix);
    // The batch's sync reports what went wrong in the folder's file system
    // since it noted the folder, so before anything is written.
    if (durable && t_saveBatch && t_saveBatch->i_NoteFolder(DirOf(real))) batch_ = t_saveBatch;
    if (!forWriter) {
      fd_ = MakeTempFile(DirOf(real) + "/" + prefix, temp_, privateFile ? 0600 : 0666);
    } else if (MakeTempFolder(DirOf(real) + "/" + prefix, folder_)) {
      temp_ = folder_ + "/" + WriterFileName(NameOf(real));
    }
    // A replaced file keeps its mode; a new one has the umask's default,
    // which the temporary file got when it was made.
    mode_ = privateFile ? 0600 : exists ? int(st.st_mode & 0777) : -1;
    large_ = exists && st.st_size >= kLateCloseSize;
  }
  if (fd_ < 0 && folder_.empty()) {
    int err = errno;
    temp_.clear();
    return Fail(err);
  }
  target_ = real;
  return true;
}

bool FileSaver::Commit()
{
  if (fd_ < 0 && !folder_.empty()) {
    // What the writer made, a regular file of its own.
    fd_ = ::open(temp_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    const int err = fd_ < 0 ? errno : ::fstat(fd_, &st) != 0 ? errno : !S_ISREG(st.st_mode) ? EINVAL : 0;
    if (err) {
      Abort();
      return Fail(err);
    }
  }
  if (fd_ < 0) return Fail(EBADF);
  int err = 0;
  if (direct_) {
    int out = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
    if (out < 0) err = errno;
    char buf[64 * 1024];
    for (off_t off = 0; !err;) {
      ssize_t got = ::pread(fd_, buf, sizeof buf, off);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) err = errno;
      if (got <= 0) break;
      if (!WriteAll(out, buf, size_t(got))) err = errno;
      off += got;
    }
    if (out >= 0 && ::close(out) != 0 && !err) err = errno;
    ::close(fd_);
    fd_ = -1;
    ::unlink(temp_.c_str());
    temp_.clear();
    return err ? Fail(err) : true;
  }
  // The bytes are on the disk before the name points at them, so a power cut
  // leaves the old file or the new one, never an empty one.
  if (mode_ >= 0 && ::fchmod(fd_, mode_t(mode_)) != 0) err = errno;
  if (!err && batch_ && batch_ == t_saveBatch) {
    // The batch syncs it with the others and renames it when it finishes.
    struct stat st;
    if (::fstat(fd_, &st) != 0) st.st_size = 0;
    batch_->i_Hold(SaveBatch::Held{fd_, temp_, folder_, target_, large_}, uint64_t(st.st_size));
    fd_ = -1;
    temp_.clear();
    folder_.clear();
    batch_ = nullptr;
    return true;
  }
  if (!err && durable_ && ::fsync(fd_) != 0) err = errno;
  if (::close(fd_) != 0 && !err) err = errno;
  fd_ = -1;
  const int replaced = !err && large_ ? ::open(target_.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC) : -1;
  if (!err && !Files().Rename(temp_, target_)) err = int(LastError());
  if (replaced >= 0) LateCloser::Instance().Close(replaced);
  if (err) {
    Abort();
    return Fail(err);
  }
  temp_.clear();
  if (!folder_.empty()) ::rmdir(folder_.c_str());
  folder_.clear();
  if (durable_) FolderSyncBatch::SyncFolder(DirOf(target_));
  return true;
}

void FileSaver::Abort()
{
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
  if (!folder_.empty()) ::rmdir(folder_.c_str());
  folder_.clear();
}

SaveBatch::SaveBatch() = default;

SaveBatch::~SaveBatch()
{
  // A report may have added again.
  do Finish();
  while (!held_.empty());
}

bool SaveBatch::Add(const std::string& target, const std::function<bool()>& write, Done done)
{
  std::string real;
  bool holds = false;
  if (FollowLinks(target, real))
    for (const Held& h : held_) holds = holds || h.target == real;
  if (holds || held_.size() >= kMaxHeldFiles || bytes_ >= kMaxHeldBytes) Finish();
  size_t begin = held_.size();
  bool ok = i_Run(write);
  const uint32_t err = LastError();
  if (!ok && begin > 0 && (err == ENOSPC || err == EDQUOT)) {
    // The held copies may be what fills the disk: in place, they free the
    // files they replace, as saving one at a time would have.
    i_Drop(begin);
    i_Finish(true);
    begin = held_.size();
    ok = i_Run(write);
  }
  if (!ok) return false;
  if (held_.size() == begin) {
    if (done) done(true);
  } else {
    groups_.push_back(Group{begin, held_.size(), std::move(done)});
  }
  return true;
}

bool SaveBatch::i_Run(const std::function<bool()>& write)
{
  SaveBatch* const outer = t_saveBatch;
  t_saveBatch = this;
  // A reason left from before must not pass for this write's.
  SetLastError(0);
  const bool ok = write();
  t_saveBatch = outer;
  return ok;
}

void SaveBatch::i_Drop(size_t from)
{
  const int err = int(LastError());
  for (size_t i = from; i < held_.size(); ++i) {
    const Held& h = held_[i];
    ::close(h.fd);
    ::unlink(h.temp.c_str());
    if (!h.folder.empty()) ::rmdir(h.folder.c_str());
    bytes_ -= std::min(bytes_, h.size);
  }
  held_.resize(std::min(from, held_.size()));
  SetLastError(uint32_t(err));
}

bool SaveBatch::i_NoteFolder(const std::string& dir)
{
  if (folders_.count(dir)) return true;
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  folders_.emplace(dir, fd);
  return true;
}

void SaveBatch::i_Hold(Held held, uint64_t size)
{
  held.size = size;
  held_.push_back(std::move(held));
  bytes_ += size;
}

void SaveBatch::i_Finish(bool freeNow)
{
  // Taken first: a report may add to the batch again.
  const std::vector<Held> held = std::move(held_);
  const std::vector<Group> groups = std::move(groups_);
  const std::map<std::string, int> folders = std::move(folders_);
  held_.clear();
  groups_.clear();
  folders_.clear();
  bytes_ = 0;
  std::vector<WrittenFile> files;
  for (const Held& h : held) {
    const auto f = folders.find(DirOf(h.target));
    files.push_back(WrittenFile{h.temp, h.fd, f == folders.end() ? -1 : f->second});
  }
  // Every copy is on the disk before the first rename; when that cannot be
  // told, no photo is replaced.
  const int syncErr = held.empty() || Files().SyncFiles(files) ? 0 : int(LastError());
  std::vector<int> errs(held.size(), syncErr);
  std::vector<std::string> renamed;
  for (size_t i = 0; i < held.size(); ++i) {
    const Held& h = held[i];
    if (!syncErr) {
      const int replaced = h.large && !freeNow ? ::open(h.target.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC) : -1;
      if (!Files().Rename(h.temp, h.target)) errs[i] = int(LastError());
      if (replaced >= 0) LateCloser::Instance().Close(replaced);
    }
    ::close(h.fd);
    if (errs[i]) ::unlink(h.temp.c_str());
    if (!h.folder.empty()) ::rmdir(h.folder.c_str());
    const std::string dir = DirOf(h.target);
    if (!errs[i] && std::find(renamed.begin(), renamed.end(), dir) == renamed.end()) renamed.push_back(dir);
  }
  for (const auto& f : folders) ::close(f.second);
  for (const std::string& dir : renamed) FolderSyncBatch::SyncFolder(dir);
  for (const Group& g : groups) {
    int err = 0;
    for (size_t i = g.begin; i < g.end && !err; ++i) err = errs[i];
    SetLastError(uint32_t(err));
    if (g.done) g.done(err == 0);
  }
}

void StopSaveThreads()
{
  LateCloser::Instance().Stop();
}

bool SaveFileBytes(const std::string& path, const void* data, size_t size, bool durable)
{
  if (size && !data) return Fail(EINVAL);
  FileSaver saver;
  if (!saver.Begin(path, durable)) return false;
  if (!WriteAll(saver.Fd(), static_cast<const char*>(data), size)) {
    int err = errno;
    saver.Abort();
    return Fail(err);
  }
  return saver.Commit();
}

}  // namespace plat
