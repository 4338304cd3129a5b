// Fuzzes the text file readers with the input as a file: the Unicode text
// file (byte-order mark detected, UTF-16LE or UTF-8) read by unit and by
// line, and the encoding-aware standard file read line by line.
//
// Checked beyond "no crash":
// - reading by line gives the same units as reading by unit, less the LFs;
// - what was read, written back in the file's encoding, reads back the same
//   (UTF-16 writes a CR before every LF, UTF-8 writes nothing for a NUL;
//   text with unpaired surrogates is left out);
// - the standard file's lines are the input's lines: UTF-16LE after FF FE,
//   else one unit per byte in Latin-1, each line up to its LF (at most 4095
//   bytes of 8-bit text a call), without its CR LF, CR or LF, up to a NUL.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "CStdioFileEx.h"
#include "fuzz_check.h"
#include "kyUnicode.h"
#include "uniFile.h"

namespace {

std::string TempPath(const char* what)
{
  return "/tmp/mirelta-fuzz-text-" + std::to_string(getpid()) + what;
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size)
{
  FILE* f = std::fopen(path.c_str(), "wb");
  Check(f != nullptr);
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

// Every unit up to the end of the file (a 0 unit before the end is text).
std::u16string ReadUnits(const std::u16string& path, int encoding)
{
  kyUniFile_C file;
  Check(file.Open(path.c_str(), kyUniFileRead, encoding));
  std::u16string units;
  for (;;) {
    const kyWChar c = file.ReadChar();
    if (c == 0 && file.IsEof()) break;
    units += c;
  }
  return units;
}

bool PairedSurrogates(const std::u16string& s)
{
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] >= 0xD800 && s[i] <= 0xDBFF) {
      if (i + 1 >= s.size() || s[i + 1] < 0xDC00 || s[i + 1] > 0xDFFF) return false;
      ++i;
    } else if (s[i] >= 0xDC00 && s[i] <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

// The standard file's lines as the rules above give them.
std::vector<std::u16string> ExpectedLines(const uint8_t* data, size_t size)
{
  std::vector<std::u16string> lines;
  const bool wide = size >= 2 && data[0] == 0xFF && data[1] == 0xFE;
  std::u16string line;
  // 8-bit text is cut at a NUL before its line end comes off, UTF-16 text
  // after.
  auto finish = [&lines, wide](std::u16string l) {
    auto cut = [&l] {
      const size_t nul = l.find(u'\0');
      if (nul != std::u16string::npos) l.resize(nul);
    };
    if (!wide) cut();
    if (l.size() >= 2 && l[l.size() - 2] == u'\r' && l.back() == u'\n')
      l.resize(l.size() - 2);
    else if (!l.empty() && (l.back() == u'\r' || l.back() == u'\n'))
      l.pop_back();
    if (wide) cut();
    lines.push_back(l);
  };
  if (wide) {
    for (size_t i = 2; i + 1 < size; i += 2) {
      const char16_t c = char16_t(data[i] | (data[i + 1] << 8));
      if (c == u'\n') {
        finish(line);
        line.clear();
      } else {
        line += c;
      }
    }
    if (!line.empty()) finish(line);
  } else {
    for (size_t i = 0; i < size; ++i) {
      line += char16_t(data[i]);
      if (data[i] == '\n' || line.size() == 4095) {
        finish(line);
        line.clear();
      }
    }
    if (!line.empty()) finish(line);
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size > (1u << 16)) return 0;
  const std::string in = TempPath(".txt"), out = TempPath(".out");
  WriteFile(in, data, size);
  const std::u16string inW = kyUtf8ToWcs(in.c_str()), outW = kyUtf8ToWcs(out.c_str());

  // By unit and by line.
  int encoding;
  {
    kyUniFile_C probe;
    Check(probe.Open(inW.c_str(), kyUniFileRead, kyTextEncDetect));
    encoding = probe.GetEncoding();
    Check(encoding == kyTextEncUtf8Bom || encoding == kyTextEncUtf16);
  }
  const std::u16string units = ReadUnits(inW, kyTextEncDetect);
  std::u16string byLine;
  {
    kyUniFile_C file;
    Check(file.Open(inW.c_str(), kyUniFileRead, kyTextEncDetect));
    const kyWChar* line = nullptr;
    for (int n; (n = file.ReadLine(&line)) >= 0;) {
      Check(line != nullptr && n < kyUniLineSize);
      byLine.append(line, size_t(n));
    }
  }
  std::u16string noLf;
  for (char16_t c : units)
    if (c != u'\n') noLf += c;
  Check(byLine == noLf);

  // Written back and read again.
  if (PairedSurrogates(units)) {
    {
      kyUniFile_C file;
      Check(file.Open(outW.c_str(), kyUniFileWrite, encoding));
      Check(file.Write(units.data(), int(units.size())) == int(units.size()));
      Check(file.Close());
    }
    std::u16string expected;
    for (char16_t c : units) {
      if (c == u'\n' && encoding == kyTextEncUtf16) expected += u'\r';
      if (c != 0 || encoding == kyTextEncUtf16) expected += c;
    }
    Check(ReadUnits(outW, encoding) == expected);
  }

  // The standard file, line by line.
  {
    CStdioFileEx file;
    file.SetFileCodePage(28591);
    unsigned flags = CStdioFile::modeRead | CStdioFile::typeText;
    Check(file.Open(inW.c_str(), flags));
    std::vector<std::u16string> lines;
    kyWStr_C line;
    while (file.ReadString(line)) lines.emplace_back(line.GetBuffer());
    Check(lines == ExpectedLines(data, size));
  }
  std::remove(in.c_str());
  std::remove(out.c_str());
  return 0;
}
