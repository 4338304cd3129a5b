// Seekable byte streams for log memory. The log download writes the logger's
// memory into one, the block reader appends its blocks to one, and the log
// decoders read it back. Two kinds: a file on disk (the raw ".bin" copy) and
// a memory buffer that grows as it is written (used when no copy can be kept).
//
// Positions and lengths are 64-bit byte counts. Like a Windows file, a stream
// may be positioned beyond its end: a read there returns nothing and a write
// fills the gap with zero bytes first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "kyMem.h"

class LogStream {
public:
  virtual ~LogStream() = default;

  // Length in bytes; -1 when it cannot be told.
  virtual int64_t GetLength() = 0;
  // Current position; -1 when it cannot be told.
  virtual int64_t GetPosition() = 0;
  // Moves to an absolute offset; false (position unchanged) for a negative
  // offset or when the stream cannot seek.
  virtual bool Seek(int64_t offset) = 0;
  // Moves to the end; false when the stream cannot seek.
  virtual bool SeekToEnd() = 0;
  // Reads up to n bytes at the position and advances past them. Returns the
  // number read: fewer than n only at the end or on a failure.
  virtual size_t Read(void* buffer, size_t n) = 0;
  // Writes n bytes at the position and advances past them; false when not all
  // of them could be written (what was written stays).
  virtual bool Write(const void* bytes, size_t n) = 0;
  // Hands written bytes on to the storage; false on failure.
  virtual bool Flush() = 0;
};

// A file through a POSIX descriptor, unbuffered: every call reaches the system.
class LogFileStream : public LogStream {
public:
  enum Mode {
    kRead,        // an existing file, read only
    kReadWrite,   // an existing file, kept as it is
    kCreate,      // created, or emptied when it exists
    kCreateNew,   // created; fails when the name is taken
  };

  LogFileStream() = default;
  ~LogFileStream() override;
  LogFileStream(const LogFileStream&) = delete;
  LogFileStream& operator=(const LogFileStream&) = delete;

  // Opens (closing a file held before); the path is UTF-8. False with
  // GetError() set to the errno value when the system refuses.
  bool Open(const std::string& path, Mode mode);
  bool Open(const kyWChar* path, Mode mode);
  // False when the file was not open or the system reported a failure while
  // closing it.
  bool Close();
  bool IsOpen() const { return fd_ >= 0; }
  // errno of the last failed call; 0 when none failed.
  int GetError() const { return error_; }

  int64_t GetLength() override;
  int64_t GetPosition() override;
  bool Seek(int64_t offset) override;
  bool SeekToEnd() override;
  size_t Read(void* buffer, size_t n) override;
  bool Write(const void* bytes, size_t n) override;
  // Writes the file's data through to the disk.
  bool Flush() override;

private:
  int fd_ = -1;
  bool writable_ = false;
  int error_ = 0;
};

// Bytes in memory. The buffer grows in whole steps of the given size and at
// least doubles, so a long download does not copy its bytes over and over.
class LogMemoryStream : public LogStream {
public:
  explicit LogMemoryStream(size_t growBy = 1024);
  ~LogMemoryStream() override;
  LogMemoryStream(const LogMemoryStream&) = delete;
  LogMemoryStream& operator=(const LogMemoryStream&) = delete;

  // The bytes held (GetLength() of them); NULL while empty.
  const uint8_t* GetData() const { return data_; }
  size_t GetSize() const { return size_; }
  size_t GetCapacity() const { return capacity_; }
  // Drops the bytes and the buffer; the position returns to 0.
  void Clear();

  int64_t GetLength() override { return static_cast<int64_t>(size_); }
  int64_t GetPosition() override { return static_cast<int64_t>(pos_); }
  bool Seek(int64_t offset) override;
  bool SeekToEnd() override;
  size_t Read(void* buffer, size_t n) override;
  // False (nothing written) when the buffer cannot grow.
  bool Write(const void* bytes, size_t n) override;
  bool Flush() override { return true; }

private:
  bool i_Reserve(size_t needed);

  size_t growBy_;
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
  size_t pos_ = 0;
};
