/*
 * Backs the LogStream interface twice: with a system file whose position the kernel keeps, and
 * with a heap buffer that carries its own. File calls report a failure by false, -1 or a short
 * count and leave the cause in error_, which only a successful Open sets back to 0. A memory write
 * reserves room first, then zeroes any gap, then copies, so a buffer that cannot grow leaves
 * bytes, size and position as they were.
 */
#include "LogStream.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kyUnicode.h"

// ---- LogFileStream ---------------------------------------------------------

LogFileStream::~LogFileStream()
{
  Close();
}

bool LogFileStream::Open(const std::string& path, Mode mode)
{
  // The old file goes first, so a failed open leaves the stream closed rather than still on the
  // former file.
  Close();
  int flags = O_CLOEXEC;
  switch (mode) {
  case kRead: flags |= O_RDONLY; break;
  case kReadWrite: flags |= O_RDWR; break;
  case kCreate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
  case kCreateNew: flags |= O_RDWR | O_CREAT | O_EXCL; break;
  }
  int fd;
  // O_NONBLOCK: the open of a FIFO would wait for its other end.
  do {
    fd = ::open(path.c_str(), flags | O_NONBLOCK, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    error_ = errno;
    return false;
  }
  // A folder opens read-only without complaint; it is no stream, and neither
  // is a FIFO or a device (/dev/zero never ends).
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error_ = S_ISDIR(st.st_mode) ? EISDIR : S_ISREG(st.st_mode) ? errno : EINVAL;
    ::close(fd);
    return false;
  }
  // The flag was wanted for the open alone; it is taken off again so later reads and writes run in
  // ordinary blocking mode.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  fd_ = fd;
  writable_ = mode != kRead;
  error_ = 0;
  return true;
}

bool LogFileStream::Open(const kyWChar* path, Mode mode)
{
  if (!path) {
    Close();
    error_ = EINVAL;
    return false;
  }
  return Open(kyWcsToUtf8(path), mode);
}

bool LogFileStream::Close()
{
  if (fd_ < 0)
    return false;
  // The descriptor is gone after close() whatever it reports, so no retry.
  int rc = ::close(fd_);
  // Cleared before rc is looked at: even after a failed close the destructor must not close this
  // number again, since the system may have given it to another file by then.
  fd_ = -1;
  writable_ = false;
  if (rc != 0) {
    error_ = errno;
    return false;
  }
  return true;
}

int64_t LogFileStream::GetLength()
{
  struct stat st {};
  if (fd_ < 0 || fstat(fd_, &st) != 0) {
    error_ = fd_ < 0 ? EBADF : errno;
    return -1;
  }
  return static_cast<int64_t>(st.st_size);
}

int64_t LogFileStream::GetPosition()
{
  off_t at = fd_ < 0 ? -1 : lseek(fd_, 0, SEEK_CUR);
  if (at < 0) {
    error_ = fd_ < 0 ? EBADF : errno;
    return -1;
  }
  return static_cast<int64_t>(at);
}

bool LogFileStream::Seek(int64_t offset)
{
  if (fd_ < 0 || offset < 0) {
    error_ = fd_ < 0 ? EBADF : EINVAL;
    return false;
  }
  if (lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
    error_ = errno;
    return false;
  }
  return true;
}

bool LogFileStream::SeekToEnd()
{
  if (fd_ < 0 || lseek(fd_, 0, SEEK_END) < 0) {
    error_ = fd_ < 0 ? EBADF : errno;
    return false;
  }
  return true;
}

size_t LogFileStream::Read(void* buffer, size_t n)
{
  if (fd_ < 0 || (!buffer && n)) {
    error_ = fd_ < 0 ? EBADF : EINVAL;
    return 0;
  }
  auto* out = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  // One read may deliver less than asked, so it repeats until n bytes, the end (0) or an error.
  // Bytes read before an error still count in the result.
  while (done < n) {
    ssize_t got = ::read(fd_, out + done, n - done);
    if (got < 0) {
      if (errno == EINTR)
        continue;
      error_ = errno;
      break;
    }
    if (got == 0)
      break;
    done += static_cast<size_t>(got);
  }
  return done;
}

bool LogFileStream::Write(const void* bytes, size_t n)
{
  if (fd_ < 0 || !writable_ || (!bytes && n)) {
    error_ = fd_ < 0 ? EBADF : (!writable_ ? EBADF : EINVAL);
    return false;
  }
  const auto* in = static_cast<const uint8_t*>(bytes);
  size_t done = 0;
  // The system may take only part: of 4096 bytes with 1000 accepted, the next round writes 3096
  // from offset 1000.
  while (done < n) {
    ssize_t put = ::write(fd_, in + done, n - done);
    if (put < 0) {
      if (errno == EINTR)
        continue;
      error_ = errno;
      return false;
    }
    done += static_cast<size_t>(put);
  }
  return true;
}

bool LogFileStream::Flush()
{
  if (fd_ < 0) {
    error_ = EBADF;
    return false;
  }
  if (!writable_)
    return true;
  // EINVAL and EROFS say that this descriptor does not support syncing, which is not a loss of
  // data, so they count as success.
  if (fdatasync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
    error_ = errno;
    return false;
  }
  return true;
}

// ---- LogMemoryStream -------------------------------------------------------

LogMemoryStream::LogMemoryStream(size_t growBy) : growBy_(growBy ? growBy : 1024) {}

LogMemoryStream::~LogMemoryStream()
{
  kyFree(data_);
}

void LogMemoryStream::Clear()
{
  kyFree(data_);
  data_ = nullptr;
  size_ = capacity_ = pos_ = 0;
}

bool LogMemoryStream::Seek(int64_t offset)
{
  // Far beyond anything memory could hold: refused rather than wrapped.
  if (offset < 0 || static_cast<uint64_t>(offset) > (SIZE_MAX >> 2))
    return false;
  pos_ = static_cast<size_t>(offset);
  return true;
}

bool LogMemoryStream::SeekToEnd()
{
  pos_ = size_;
  return true;
}

size_t LogMemoryStream::Read(void* buffer, size_t n)
{
  // Also keeps size_ - pos_ below from wrapping when the position lies beyond the end.
  if (pos_ >= size_ || !buffer)
    return 0;
  size_t take = size_ - pos_ < n ? size_ - pos_ : n;
  kyMemCopy(buffer, data_ + pos_, take);
  pos_ += take;
  return take;
}

bool LogMemoryStream::i_Reserve(size_t needed)
{
  if (needed <= capacity_)
    return true;
  // With steps of 1024, a capacity of 1024 and 3000 needed: doubling gives 2048, too little, so
  // 3000 is taken and rounded up by 72 to 3072.
  size_t target = capacity_ > (SIZE_MAX >> 2) ? needed : capacity_ * 2;
  if (target < needed)
    target = needed;
  // Whole steps, as the stream promises.
  size_t rest = target % growBy_;
  if (rest && target <= SIZE_MAX - (growBy_ - rest))
    target += growBy_ - rest;
  auto* grown = static_cast<uint8_t*>(kyRealloc(data_, target));
  if (!grown)
    return false;
  data_ = grown;
  capacity_ = target;
  return true;
}

bool LogMemoryStream::Write(const void* bytes, size_t n)
{
  if (n == 0)
    return true;
  // With both values at most a quarter of the size_t range, pos_ + n cannot wrap.
  if (!bytes || pos_ > (SIZE_MAX >> 2) || n > (SIZE_MAX >> 2))
    return false;
  size_t end = pos_ + n;
  if (!i_Reserve(end))
    return false;
  // With 4 bytes held and the position at 10, bytes 4 to 9 are zeroed here; the grown buffer's
  // contents there are otherwise undefined.
  if (pos_ > size_)
    kyMemSet(data_ + size_, 0, pos_ - size_);
  kyMemCopy(data_ + pos_, bytes, n);
  pos_ = end;
  // Overwriting inside the held bytes must not shorten them, so the size only ever rises here.
  if (end > size_)
    size_ = end;
  return true;
}
