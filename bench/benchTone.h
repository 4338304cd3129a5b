// A long tone as a plain WAV file, for the media benchmarks: written a
// second at a time, so that ten hours take no more memory than one second.
#pragma once

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

// 16-bit mono at 8 kHz: a 550 Hz tone, written in pieces.
inline bool WriteToneWav(const std::string& path, int64_t seconds)
{
  const uint32_t rate = 8000;
  const uint64_t bytes = static_cast<uint64_t>(seconds) * rate * 2;
  if (bytes > 0xFFFFFFF0u)
    return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i)
      out.put(static_cast<char>(v >> (8 * i)));
  };
  auto put16 = [&](uint16_t v) {
    out.put(static_cast<char>(v));
    out.put(static_cast<char>(v >> 8));
  };
  out.write("RIFF", 4);
  put32(static_cast<uint32_t>(36 + bytes));
  out.write("WAVEfmt ", 8);
  put32(16);
  put16(1);
  put16(1);
  put32(rate);
  put32(rate * 2);
  put16(2);
  put16(16);
  out.write("data", 4);
  put32(static_cast<uint32_t>(bytes));
  std::vector<int16_t> second(rate);
  for (uint32_t i = 0; i < rate; ++i)
    second[i] = static_cast<int16_t>(4096 * std::sin(2 * M_PI * 550 * i / rate));
  for (int64_t s = 0; s < seconds && out; ++s)
    out.write(reinterpret_cast<const char*>(second.data()), static_cast<std::streamsize>(second.size() * 2));
  return static_cast<bool>(out);
}
