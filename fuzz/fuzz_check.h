// The fuzz targets' own checks: a property that does not hold ends the run
// with the place it failed at, so libFuzzer keeps the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

namespace fuzzcheck {

inline void CheckAt(bool ok, const char* file, int line)
{
  if (ok) return;
  std::fprintf(stderr, "check failed at %s:%d\n", file, line);
  std::abort();
}

// No NUL code unit inside a text (its length counts them all).
template <class Text>
bool NoNulUnits(const Text& text)
{
  const auto* p = text.GetBuffer();
  for (int i = 0; i < text.GetLength(); ++i)
    if (p[i] == 0) return false;
  return true;
}

// The input read as UTF-16LE code units up to the first NUL.
inline std::u16string Utf16UpToNul(const uint8_t* data, size_t size)
{
  std::u16string text;
  for (size_t i = 0; i + 1 < size; i += 2) {
    const char16_t c = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    if (c == 0)
      break;
    text.push_back(c);
  }
  return text;
}

// The input as a file in memory, for readers that take a path
// ("/proc/self/fd/<fd>"): its descriptor, or -1.
inline int MemoryFile(const char* name, const uint8_t* data, size_t size)
{
  const int fd = memfd_create(name, 0);
  if (fd < 0)
    return -1;
  size_t done = 0;
  while (done < size) {
    const ssize_t n = write(fd, data + done, size - done);
    if (n <= 0)
      break;
    done += static_cast<size_t>(n);
  }
  return fd;
}

}  // namespace fuzzcheck

#define Check(ok) ::fuzzcheck::CheckAt((ok), __FILE__, __LINE__)
