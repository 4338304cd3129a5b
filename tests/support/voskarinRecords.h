// Waypoint and route records as the VOSKARIN receiver takes them, laid out
// by hand byte for byte, to compare with what the transfer code sends.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "VoskarinRecords.h"
#include "kyEndian.h"

namespace testenv {

// A waypoint: 8-bit name at 4, positions x 10^7 at 12 and 16, kind 2 at 28;
// the device index (2..3) and time stamp (22..27) are left 0 (see Unstamped).
inline std::vector<uint8_t> HandWaypoint(const char* name8, int32_t lat, int32_t lon)
{
  std::vector<uint8_t> r(32, 0);
  std::memcpy(r.data() + 4, name8, std::strlen(name8));
  PutLe32(r.data() + 12, uint32_t(lat));
  PutLe32(r.data() + 16, uint32_t(lon));
  r[28] = 2;
  return r;
}

// A sent waypoint without its device index and time stamp.
inline std::vector<uint8_t> Unstamped(std::vector<uint8_t> r)
{
  std::fill(r.begin() + 22, r.begin() + 28, 0);
  r[2] = r[3] = 0;
  return r;
}

// A route: its name, then blocks of 14 point indices; the last block used
// is marked 0x7F.
inline std::vector<uint8_t> HandRoute(const char* name8, const std::vector<uint16_t>& points)
{
  std::vector<uint8_t> r(320, 0xFF);
  PutLe16(r.data(), 0x2000);
  std::memcpy(r.data() + 4, name8, std::strlen(name8) + 1);
  size_t block = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    block = i / 14;
    PutLe16(r.data() + 32 + 32 * block, 0x2010);
    PutLe16(r.data() + 32 + 32 * block + 2 + 2 * (i % 14), points[i]);
  }
  r[32 + 32 * block + 30] = 0x7F;
  return r;
}

// The same records as the transfer code encodes them (no time stamp), a
// waypoint with its device index.
inline std::vector<uint8_t> DeviceWaypoint(const kyWChar* name, double lat, double lon, uint16_t index)
{
  std::vector<uint8_t> r(32);
  VoskarinEncodeWaypoint(name, lat, lon, VoskarinStamp_S{}, r.data());
  PutLe16(r.data() + 2, index);
  return r;
}

inline std::vector<uint8_t> DeviceRoute(const kyWChar* name, const std::vector<uint16_t>& points)
{
  std::vector<uint8_t> r(320);
  VoskarinEncodeRoute(name, points, r.data());
  return r;
}

}  // namespace testenv
