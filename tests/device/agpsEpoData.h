// Synthetic EPO data for the AGPS tests: 60-byte records whose hours run in
// sets of 32 satellites, 6 hours apart, from a week of 2024.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace agpstest {

// GPS hours at 2024-03-03 00:00 (week 2304).
constexpr uint32_t kHours2024 = 2304u * 168u;

inline void SetHours(std::vector<uint8_t>& data, size_t record, uint32_t hours)
{
  uint8_t* r = data.data() + record * 60;
  r[0] = uint8_t(hours & 0xFF);
  r[1] = uint8_t((hours >> 8) & 0xFF);
  r[2] = uint8_t((hours >> 16) & 0xFF);
}

inline std::vector<uint8_t> EpoData(size_t records, uint32_t firstHours = kHours2024)
{
  std::vector<uint8_t> data(records * 60);
  for (size_t i = 0; i < records; ++i) {
    for (size_t b = 3; b < 60; ++b)
      data[i * 60 + b] = uint8_t(i * 7 + b);
    data[i * 60 + 10] = 0;
    data[i * 60 + 11] = 0;
    SetHours(data, i, firstHours + uint32_t(i / 32) * 6);
  }
  return data;
}

inline std::string AsText(const std::vector<uint8_t>& data) { return std::string(data.begin(), data.end()); }

}  // namespace agpstest
