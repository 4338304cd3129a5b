// The system's timestamp: a count of 100-nanosecond units since 1601-01-01
// 00:00:00 UTC (the FILETIME scale), held as two 32-bit halves, high first,
// as records and the database store it.
//
//   value = seconds since 1970 * 10 000 000 + milliseconds * 10 000
//           + 116 444 736 000 000 000
#pragma once

#include <cstdint>

// 100-nanosecond units from 1601-01-01 to 1970-01-01.
constexpr uint64_t kyFileTimeEpoch1970 = 116444736000000000ULL;

struct kyFileTime_S {
  uint32_t high = 0;
  uint32_t low = 0;

  kyFileTime_S() = default;
  // From a FILETIME's two words, stored unchanged.
  kyFileTime_S(uint32_t h, uint32_t l) : high(h), low(l) {}

  // seconds since 1970 (may be negative) and milliseconds; 64-bit arithmetic
  // that wraps.
  void Set(int64_t seconds, uint32_t milliseconds);
  uint64_t GetValue() const { return (static_cast<uint64_t>(high) << 32) | low; }
  // Seconds since 1970 rounded toward minus infinity, and the whole
  // milliseconds (0 to 999) of the remainder. Always true.
  bool ToTime64(int64_t* seconds, uint32_t* milliseconds = nullptr) const;
  // Calendar fields in UTC after adding shift seconds (the caller's zone
  // offset); month 1-12. False, outputs untouched, outside 1970-01-01
  // 00:00:00 to 3000-12-31 23:59:59 UTC.
  bool ToUtc(int* year, int* month, int* day, int* hour, int* minute, int* second, int shift = 0,
             int* milliseconds = nullptr) const;
  // As ToUtc without shift, in the local time of the computer (the C
  // library's zone rules, TZ).
  bool ToLocal(int* year, int* month, int* day, int* hour, int* minute, int* second) const;
};

// 1 when A is later than B, -1 when earlier, 0 when equal.
int kyCompareTime(uint32_t highA, uint32_t lowA, uint32_t highB, uint32_t lowB);
