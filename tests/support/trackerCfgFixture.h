// A "Tracker.cfg" written field by field from the file's layout, apart from
// the program's writer: header, the fields the tracker pages show, the two
// masked passwords, and a marker in bytes no page edits.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace trackerfix {

// The file's password mask (a constant of the file format).
constexpr uint8_t kMask[32] = {0x5A, 0x13, 0xC7, 0x2E, 0x91, 0x48, 0xB3, 0x0D, 0x76, 0xE2, 0x3F,
                               0xA8, 0x64, 0x1B, 0xD9, 0x85, 0x2C, 0xF0, 0x57, 0x9E, 0x03, 0xBA,
                               0x6F, 0x41, 0xCD, 0x18, 0x8B, 0x72, 0xE5, 0x39, 0xA4, 0x0F};

struct File {
  std::vector<uint8_t> b = std::vector<uint8_t>(4788, 0);

  File()
  {
    Int(-12, static_cast<int32_t>(0xFFF0F0FFu));
    Int(-8, 0x01020304);
    Int(-4, 4776);
  }
  // Record offsets; the file keeps the record after its 12-byte header.
  void Int(int off, int32_t v)
  {
    for (int i = 0; i < 4; ++i)
      b[static_cast<size_t>(12 + off + i)] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
  }
  void Text(int off, const std::string& s) { std::memcpy(&b[static_cast<size_t>(12 + off)], s.data(), s.size()); }
  void Masked(int off, const std::string& s)
  {
    for (size_t i = 0; i < 32; ++i) {
      const uint8_t plain = i < s.size() ? static_cast<uint8_t>(s[i]) : 0;
      b[12 + static_cast<size_t>(off) + i] = static_cast<uint8_t>(plain - kMask[i]);
    }
  }
};

// A tracker with every page's fields set.
inline File Typical()
{
  File f;
  f.Int(0, 0x7A7A7A7A);                // record bytes 0..3: no page's
  f.Text(4, "Jo\xe9l");                 // user name with a Latin-1 byte
  f.Text(68, "Help me");
  f.Int(324, 2);                         // Traditional Chinese
  f.Int(328, 1761);                      // (GMT+08:00) Taipei
  f.Int(332, 123456);                    // an offset the zone table corrects
  f.Int(340, 1);
  f.Int(344, 120);
  f.Int(348, 160);
  f.Int(352, 2);
  f.Masked(356, "1234");
  f.Text(420, "apn.example");
  f.Text(452, "http://mms.example/");
  f.Text(532, "10.0.0.1");
  f.Text(564, "8080");
  f.Text(572, "mmsuser");
  f.Text(636, "mmspw");
  f.Text(732, "+886900000001");
  f.Text(732 + 32 * 19, "+886900000020");
  f.Int(2012, 1);
  // Fence 1 enabled, radius 300; fence 2 beyond 167.77216 degrees.
  f.Int(2016, 12153190);
  f.Int(2020, 2504780);
  f.Int(2024, 300);
  f.Int(2028, 1);
  f.Int(2032, 7);
  f.Int(2068, -16777208);
  f.Int(2072, -3386777);
  f.Int(2076, 250);
  f.Int(2080, 0);
  f.Int(2084, 9);
  f.Int(2536, 150);                      // 2.5 minutes
  f.Int(2540, 1);
  f.Int(2544, 65);                       // Sun and Sat
  f.Int(2548, 73045);                    // 07:30:45
  f.Int(2552, 1);
  f.Text(3304, "192.0.2.1");
  f.Text(3336, "5000");
  f.Text(3344, "scuser");
  f.Masked(3408, "scpw");
  f.Text(3440, "\x01\x02\xfe\xff");      // not edited
  f.Int(3472, 1);
  f.Text(3476, "internet");
  f.Text(3508, "gprsuser");
  f.Text(3572, "gprspw");
  f.Int(3604, 1);
  f.Int(3608, 45);                       // no list item
  f.Int(3740, 1);
  f.Int(3744, 0);
  f.Int(3748, 1);
  f.b[12 + 4700] = 0xC3;                 // a byte no page edits
  return f;
}

}  // namespace trackerfix
