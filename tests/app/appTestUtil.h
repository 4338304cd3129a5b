// Small helpers shared by the command-layer tests.
#pragma once

#include <string>
#include <vector>

#include "kyUnicode.h"

namespace apptest {

inline std::u16string U16(const std::string& utf8)
{
  return kyUtf8ToWcs(utf8.c_str(), static_cast<ptrdiff_t>(utf8.size()));
}

inline std::string U8(const char16_t* s)
{
  return kyWcsToUtf8(s);
}

// Code units as UTF-16LE bytes, untranslated; with the mark FF FE first when asked.
inline std::vector<unsigned char> Utf16Le(const std::u16string& units, bool mark = true)
{
  std::vector<unsigned char> out;
  if (mark) {
    out.push_back(0xFF);
    out.push_back(0xFE);
  }
  for (char16_t c : units) {
    out.push_back(static_cast<unsigned char>(c & 0xFF));
    out.push_back(static_cast<unsigned char>(c >> 8));
  }
  return out;
}

// UTF-16LE bytes after a mark back to code units.
inline std::u16string FromUtf16Le(const std::vector<unsigned char>& bytes)
{
  std::u16string out;
  for (size_t i = 2; i + 1 < bytes.size(); i += 2)
    out.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
  return out;
}

}  // namespace apptest
