// Helpers shared by the exporter tests.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "kyFileTime.h"
#include "kyUnicode.h"
#include "testEnv.h"

namespace exptest {

inline std::u16string W(const std::string& s) { return kyUtf8ToWcs(s.c_str()); }

// The file's bytes as a string; empty when it cannot be read.
inline std::string ReadText(const std::string& path)
{
  auto bytes = testenv::ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// A FILETIME of a UTC calendar time.
inline kyFileTime_S Utc(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  kyFileTime_S ft;
  ft.Set(static_cast<int64_t>(timegm(&tm)), static_cast<uint32_t>(ms));
  return ft;
}

// XOR of the bytes between '$' and '*', computed here without the writer.
inline unsigned NmeaXor(const std::string& sentence)
{
  unsigned x = 0;
  const size_t star = sentence.find('*');
  for (size_t i = 1; i < star && i < sentence.size(); ++i)
    x ^= static_cast<unsigned char>(sentence[i]);
  return x;
}

}  // namespace exptest
