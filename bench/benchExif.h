// Camera-style EXIF date texts for the photos the benchmarks make.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "kyFileTime.h"

// "YYYY:MM:DD HH:MM:SS" of the moment, in UTC.
inline std::string ExifDate(int64_t unixSeconds)
{
  kyFileTime_S t;
  t.Set(unixSeconds, 0);
  int y, mo, d, h, mi, s;
  t.ToUtc(&y, &mo, &d, &h, &mi, &s);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d:%02d:%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
  return buf;
}
