// FILETIME values: conversion from and to seconds since 1970 and calendar time.
#include "kyFileTime.h"

#include <ctime>

namespace {

constexpr int64_t kUnitsPerSecond = 10000000;
constexpr int64_t kUnitsPerMilli = 10000;
// 3000-12-31 23:59:59 UTC, the last second the calendar conversions accept.
constexpr int64_t kLastSecond = 32535215999LL;

// Days since 1970-01-01 to the proleptic Gregorian date (days >= 0 here).
void CivilFromDays(int64_t z, int* y, int* m, int* d)
{
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const int64_t month = mp < 10 ? mp + 3 : mp - 9;
  *y = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
  *m = static_cast<int>(month);
  *d = static_cast<int>(day);
}

}  // namespace

void kyFileTime_S::Set(int64_t seconds, uint32_t milliseconds)
{
  uint64_t v = static_cast<uint64_t>(seconds) * static_cast<uint64_t>(kUnitsPerSecond) +
               static_cast<uint64_t>(milliseconds) * static_cast<uint64_t>(kUnitsPerMilli) +
               kyFileTimeEpoch1970;
  high = static_cast<uint32_t>(v >> 32);
  low = static_cast<uint32_t>(v);
}

bool kyFileTime_S::ToTime64(int64_t* seconds, uint32_t* milliseconds) const
{
  // The difference is read as a signed 64-bit count (two's complement wrap),
  // then floored so that the remainder is never negative.
  const int64_t units = static_cast<int64_t>(GetValue() - kyFileTimeEpoch1970);
  int64_t sec = units / kUnitsPerSecond;
  int64_t rem = units % kUnitsPerSecond;
  if (rem < 0) {
    rem += kUnitsPerSecond;
    --sec;
  }
  if (seconds)
    *seconds = sec;
  if (milliseconds)
    *milliseconds = static_cast<uint32_t>(rem / kUnitsPerMilli);
  return true;
}

bool kyFileTime_S::ToUtc(int* year, int* month, int* day, int* hour, int* minute, int* second,
                         int shift, int* milliseconds) const
{
  int64_t sec = 0;
  uint32_t ms = 0;
  ToTime64(&sec, &ms);
  // A shift cannot overflow: sec lies within about +-2^63 / 10^7.
  sec += shift;
  if (sec < 0 || sec > kLastSecond)
    return false;
  int y = 0, m = 0, d = 0;
  CivilFromDays(sec / 86400, &y, &m, &d);
  const int64_t tod = sec % 86400;
  if (year)
    *year = y;
  if (month)
    *month = m;
  if (day)
    *day = d;
  if (hour)
    *hour = static_cast<int>(tod / 3600);
  if (minute)
    *minute = static_cast<int>(tod / 60 % 60);
  if (second)
    *second = static_cast<int>(tod % 60);
  if (milliseconds)
    *milliseconds = static_cast<int>(ms);
  return true;
}

bool kyFileTime_S::ToLocal(int* year, int* month, int* day, int* hour, int* minute,
                           int* second) const
{
  int64_t sec = 0;
  ToTime64(&sec);
  if (sec < 0 || sec > kLastSecond)
    return false;
  const time_t t = static_cast<time_t>(sec);
  // localtime_r need not look at TZ again; tzset makes a changed zone count.
  tzset();
  struct tm tmv {};
  if (!localtime_r(&t, &tmv))
    return false;
  if (year)
    *year = tmv.tm_year + 1900;
  if (month)
    *month = tmv.tm_mon + 1;
  if (day)
    *day = tmv.tm_mday;
  if (hour)
    *hour = tmv.tm_hour;
  if (minute)
    *minute = tmv.tm_min;
  if (second)
    *second = tmv.tm_sec;
  return true;
}

int kyCompareTime(uint32_t highA, uint32_t lowA, uint32_t highB, uint32_t lowB)
{
  if (highA != highB)
    return highA > highB ? 1 : -1;
  if (lowA != lowB)
    return lowA > lowB ? 1 : -1;
  return 0;
}
