/*
 * Checks a file time kept as two 32-bit halves of one 64-bit count of 100-nanosecond units since
 * 1601. Set builds the count from Unix seconds and milliseconds, ToTime64 reverses it, and ToUtc
 * and ToLocal break it into calendar fields. The tables pin down rounding before 1970, the
 * accepted date range and daylight-saving changes. Local-time tests depend on the TZ environment
 * variable, so the zone is set before each conversion.
 */
#include <gtest/gtest.h>

#include "kyFileTime.h"
#include "testEnv.h"

namespace {

// Groups the six calendar fields so that one EXPECT_EQ compares them all.
struct Civil {
  int y, mo, d, h, mi, s;
  bool operator==(const Civil& o) const
  {
    return y == o.y && mo == o.mo && d == o.d && h == o.h && mi == o.mi && s == o.s;
  }
};

// Lets GoogleTest print a readable date when a Civil comparison fails.
std::ostream& operator<<(std::ostream& os, const Civil& c)
{
  return os << c.y << "-" << c.mo << "-" << c.d << " " << c.h << ":" << c.mi << ":" << c.s;
}

// Set works in whole milliseconds, so single 100-nanosecond steps need a time built from the raw
// count. The narrowing cast keeps just the low 32 bits.
kyFileTime_S FromValue(uint64_t v)
{
  return kyFileTime_S(static_cast<uint32_t>(v >> 32), static_cast<uint32_t>(v));
}

TEST(kyFileTime, SetAndSplit)
{
  kyFileTime_S t;
  t.Set(0, 0);
  EXPECT_EQ(t.high, 0x019DB1DEu);
  EXPECT_EQ(t.low, 0xD53E8000u);
  EXPECT_EQ(t.GetValue(), kyFileTimeEpoch1970);

  t.Set(1, 500);
  // One second is 10000000 units and 500 ms are 5000000, so the epoch value 116444736000000000
  // grows by 15000000.
  EXPECT_EQ(t.GetValue(), 116444736015000000ULL);

  // The two-half constructor keeps both halves unchanged, high first.
  kyFileTime_S h(0x01D9A2B3u, 0xC4D5E6F7u);
  EXPECT_EQ(h.high, 0x01D9A2B3u);
  EXPECT_EQ(h.low, 0xC4D5E6F7u);
  EXPECT_EQ(h.GetValue(), 0x01D9A2B3C4D5E6F7ULL);

  struct Case {
    uint64_t value;
    int64_t seconds;
    uint32_t ms;
  };
  // Seconds round down and the milliseconds count up from there. For 10000001 units before 1970,
  // the second is -2 and 9999999 units remain, which gives 999 ms.
  const Case cases[] = {
      {kyFileTimeEpoch1970, 0, 0},
      {kyFileTimeEpoch1970 + 9999999, 0, 999},
      {kyFileTimeEpoch1970 + 10000, 0, 1},
      {kyFileTimeEpoch1970 + 9999, 0, 0},
      {kyFileTimeEpoch1970 - 1, -1, 999},  // floored, not truncated
      {kyFileTimeEpoch1970 - 10000000, -1, 0},
      {kyFileTimeEpoch1970 - 10000001, -2, 999},
      {0, -11644473600LL, 0},  // 1601-01-01
      {kyFileTimeEpoch1970 + 17000000000000000ULL + 1234567, 1700000000, 123},
  };
  for (const Case& c : cases) {
    // The starting value 42 shows up if ToTime64 leaves an output unwritten, even where the
    // expected result is 0.
    int64_t s = 42;
    uint32_t ms = 42;
    EXPECT_TRUE(FromValue(c.value).ToTime64(&s, &ms));
    EXPECT_EQ(s, c.seconds) << c.value;
    EXPECT_EQ(ms, c.ms) << c.value;
  }
  // Set and ToTime64 are inverse over negative and positive seconds.
  for (int64_t sec : {-86400LL * 365 * 300, -1LL, 0LL, 59LL, 1700000000LL, 32535215999LL}) {
    // The earliest second tested is -9460800000, still after the 1601 start at -11644473600, so
    // the unsigned count does not wrap.
    for (uint32_t ms : {0u, 1u, 999u}) {
      kyFileTime_S v;
      v.Set(sec, ms);
      int64_t s2 = 0;
      uint32_t ms2 = 0;
      v.ToTime64(&s2, &ms2);
      EXPECT_EQ(s2, sec);
      EXPECT_EQ(ms2, ms);
    }
  }
}

TEST(kyFileTime, ToUtcFieldsShiftAndRange)
{
  struct Case {
    int64_t seconds;
    uint32_t ms;
    int shift;
    bool ok;
    Civil civil;
    int msOut;
  };
  // The shift is in seconds and is added before the range check, which accepts 1970-01-01 through
  // the end of the year 3000. Thus 86399 + 3600 = 89999 lands at 00:59:59 on the next day, and
  // 32535216000 is accepted only because its shift of -1 brings it back into range.
  const Case cases[] = {
      {86399, 999, 0, true, {1970, 1, 1, 23, 59, 59}, 999},
      {86399, 999, 3600, true, {1970, 1, 2, 0, 59, 59}, 999},
      {0, 0, 0, true, {1970, 1, 1, 0, 0, 0}, 0},
      {0, 0, -1, false, {}, 0},
      {3600, 0, -3600, true, {1970, 1, 1, 0, 0, 0}, 0},
      {951782400, 0, 0, true, {2000, 2, 29, 0, 0, 0}, 0},   // leap day of a 400-year
      {4107542400, 0, 0, true, {2100, 3, 1, 0, 0, 0}, 0},   // 2100 is no leap year
      {1700000000, 250, 0, true, {2023, 11, 14, 22, 13, 20}, 250},
      {32535215999, 0, 0, true, {3000, 12, 31, 23, 59, 59}, 0},
      {32535215999, 0, 1, false, {}, 0},
      {32535216000, 0, -1, true, {3000, 12, 31, 23, 59, 59}, 0},
  };
  for (const Case& c : cases) {
    kyFileTime_S t;
    t.Set(c.seconds, c.ms);
    // No valid field is -1, so these values reveal a write made by a failed call.
    Civil got{-1, -1, -1, -1, -1, -1};
    int ms = -1;
    bool ok = t.ToUtc(&got.y, &got.mo, &got.d, &got.h, &got.mi, &got.s, c.shift, &ms);
    EXPECT_EQ(ok, c.ok) << c.seconds << " shift " << c.shift;
    if (c.ok) {
      EXPECT_EQ(got, c.civil) << c.seconds;
      EXPECT_EQ(ms, c.msOut) << c.seconds;
    } else {
      EXPECT_EQ(got, (Civil{-1, -1, -1, -1, -1, -1})) << "outputs must stay untouched";
      EXPECT_EQ(ms, -1);
    }
  }
  // One unit before 1970 is out of range.
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  EXPECT_FALSE(FromValue(kyFileTimeEpoch1970 - 1).ToUtc(&y, &mo, &d, &h, &mi, &s, 0, nullptr));
}

TEST(kyFileTime, ToLocalFollowsTheZoneRules)
{
  struct Case {
    const char* tz;
    int64_t seconds;
    Civil civil;
  };
  // POSIX zone strings count offsets west of UTC as positive, so XYZ-3 is three hours ahead and
  // second 86400 reads 03:00 on 2 January.
  const Case cases[] = {
      {"UTC", 1700000000, {2023, 11, 14, 22, 13, 20}},
      // Central Europe: winter +1, summer +2.
      {"Europe/Berlin", 1700000000, {2023, 11, 14, 23, 13, 20}},
      {"Europe/Berlin", 1690000000, {2023, 7, 22, 6, 26, 40}},
      // The spring change: 01:59:59 UTC+1 is followed by 03:00:00 UTC+2.
      {"Europe/Berlin", 1679792399, {2023, 3, 26, 1, 59, 59}},
      {"Europe/Berlin", 1679792400, {2023, 3, 26, 3, 0, 0}},
      {"America/New_York", 1700000000, {2023, 11, 14, 17, 13, 20}},
      {"Asia/Kolkata", 0, {1970, 1, 1, 5, 30, 0}},
      // A plain POSIX rule works without the zone database.
      {"XYZ-3", 86400, {1970, 1, 2, 3, 0, 0}},
  };
  for (const Case& c : cases) {
    testenv::ScopedTz tz(c.tz);
    kyFileTime_S t;
    t.Set(c.seconds, 0);
    Civil got{};
    EXPECT_TRUE(t.ToLocal(&got.y, &got.mo, &got.d, &got.h, &got.mi, &got.s)) << c.tz;
    EXPECT_EQ(got, c.civil) << c.tz << " " << c.seconds;
  }
  {
    // A zone set in the environment counts at once, without a tzset by the caller.
    testenv::ScopedEnv env("TZ", "XYZ-5");
    kyFileTime_S t;
    t.Set(0, 0);
    Civil got{};
    EXPECT_TRUE(t.ToLocal(&got.y, &got.mo, &got.d, &got.h, &got.mi, &got.s));
    EXPECT_EQ(got, (Civil{1970, 1, 1, 5, 0, 0}));
  }
  testenv::ScopedTz tz("Europe/Berlin");
  kyFileTime_S before;
  // Berlin clocks show 00:59:59 on 1 January 1970 at this moment, yet the call fails: a local date
  // inside the range does not rescue a time before the epoch.
  before.Set(-1, 0);
  Civil got{};
  EXPECT_FALSE(before.ToLocal(&got.y, &got.mo, &got.d, &got.h, &got.mi, &got.s));
}

TEST(kyFileTime, CompareTime)
{
  // Arguments are high and low half of the first time, then of the second. The high half decides,
  // however large the other low half is.
  EXPECT_EQ(kyCompareTime(1, 0, 0, 4294967295u), 1);
  EXPECT_EQ(kyCompareTime(0, 4294967295u, 1, 0), -1);
  EXPECT_EQ(kyCompareTime(5, 7, 5, 7), 0);
  EXPECT_EQ(kyCompareTime(5, 0x80000000u, 5, 7), 1);  // low halves unsigned
  EXPECT_EQ(kyCompareTime(0x80000000u, 0, 1, 0), 1);  // high halves unsigned
}

}  // namespace
