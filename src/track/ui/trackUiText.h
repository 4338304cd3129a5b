// Texts the track windows share: times in the display time zone and
// distances in the user's unit.
#pragma once

#include <QString>
#include <cstdint>

// A UTC FILETIME moved by the photo manager's display bias (UTC = local +
// bias), as the system locale's short date, a blank and its short time;
// empty for 0.
QString trackTimeText(uint64_t utcFileTime);
// A FILETIME from the two words the records keep it in.
inline uint64_t trackFileTime(uint32_t high, uint32_t low) { return (uint64_t(high) << 32) | low; }
// The value, a blank and the unit of the distance in km.
QString trackDistanceText(double km);
