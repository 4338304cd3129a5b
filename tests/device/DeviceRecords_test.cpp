// Progress record, AGPS validity, settings record with its mode and schedule
// lists, log content mask and the log point buffer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <ctime>
#include <limits>

#include "AgpsInfo.h"
#include "DeviceResult.h"
#include "DeviceSettings.h"
#include "LogPoint.h"
#include "testEnv.h"

// ---- progress --------------------------------------------------------------

TEST(DeviceProgress, RangeIsClampedToPositionAnd100)
{
  // The position is limited to 0..100 first, then the maximum to the range from that position to
  // 100. So 50..10 becomes 50..50, and 120..130 collapses to 100..100.
  struct Case {
    int pos, max, wantPos, wantMax;
  } cases[] = {
      {10, 90, 10, 90}, {-5, 200, 0, 100}, {50, 10, 50, 50}, {120, 130, 100, 100}, {0, -1, 0, 0},
  };
  for (const Case& c : cases) {
    DeviceProgress_S p;
    p.SetRange(c.pos, c.max);
    EXPECT_EQ(p.pos, c.wantPos) << c.pos << ".." << c.max;
    EXPECT_EQ(p.max, c.wantMax) << c.pos << ".." << c.max;
  }
}

namespace {
// The -1 defaults tell a callback that was not reached from one that reported 0.
struct Seen {
  int pos = -1, code = -1, arg = -1, calls = 0;
};
bool Record(int pos, void* user, int code, ...)
{
  auto* s = static_cast<Seen*>(user);
  va_list ap;
  va_start(ap, code);
  // An argument is fetched just for code 105, the code the test sends with an int. Reading a
  // variadic argument that was not passed is undefined behaviour.
  s->arg = code == 105 ? va_arg(ap, int) : -1;
  va_end(ap);
  s->pos = pos;
  s->code = code;
  ++s->calls;
  // Code 106 plays the user who cancels; the false must come back out of Report or ReportAt.
  return code != 106;
}
} // namespace

TEST(DeviceProgress, ReportPassesPositionCodeAndArgumentsAndTheCancelAnswer)
{
  Seen seen;
  DeviceProgress_S p;
  p.Init(Record, &seen, 10, 90);
  EXPECT_TRUE(p.Report(105, 7));
  EXPECT_EQ(seen.pos, 10);
  EXPECT_EQ(seen.code, 105);
  EXPECT_EQ(seen.arg, 7);
  EXPECT_FALSE(p.ReportAt(40, 106));
  EXPECT_EQ(seen.pos, 40);
  // Finish goes to 100 even though the range given to Init ends at 90.
  p.Finish();
  EXPECT_EQ(p.pos, 100);

  DeviceProgress_S silent;
  EXPECT_TRUE(silent.Report(105, 1)); // no callback: nothing to cancel
}

// ---- AGPS validity ---------------------------------------------------------

TEST(AgpsInfo, NoDaysMeansNoTimesWhateverStartAndEndHold)
{
  // The day count decides whether the record is valid; the two times given here are plausible and
  // still must not be handed out.
  AgpsInfo_S a;
  a.Set(0, 1700000000, 1700600000);
  int64_t t = 5;
  // The constructor takes the high word first, so an untouched value still has high equal to 1
  // below. Together with t staying 5 this shows that a refused getter leaves its output alone.
  kyFileTime_S ft(1, 2);
  EXPECT_FALSE(a.GetStart(&t));
  EXPECT_FALSE(a.GetEnd(&t));
  EXPECT_FALSE(a.GetStartFileTime(&ft));
  EXPECT_FALSE(a.GetEndFileTime(&ft));
  EXPECT_EQ(t, 5);
  EXPECT_EQ(ft.high, 1u);

  // The record is made valid first, so that the false answer comes from Clear and not from the
  // earlier zero days.
  a.Set(3, 1700000000, 1700600000);
  a.Clear();
  EXPECT_FALSE(a.GetStart(&t));
}

TEST(AgpsInfo, FileTimesCarryTheLocalCalendarTime)
{
  // The zone must be in force before the file times are made, as they depend on the local offset.
  // The two instants lie on either side of the change to summer time, so one fixed offset could
  // not satisfy both.
  testenv::ScopedTz tz("Europe/Berlin");
  AgpsInfo_S a;
  a.Set(7, 1700000000, 1720000000); // 22:13:20 UTC in winter, 09:46:40 UTC in summer
  int64_t t = 0;
  ASSERT_TRUE(a.GetStart(&t));
  EXPECT_EQ(t, 1700000000);
  kyFileTime_S start, end;
  ASSERT_TRUE(a.GetStartFileTime(&start));
  ASSERT_TRUE(a.GetEndFileTime(&end));
  int64_t s = 0, e = 0;
  start.ToTime64(&s);
  end.ToTime64(&e);
  // ToTime64 reads the file time as if it were UTC, which makes the local shift visible: 22:13:20
  // becomes 23:13:20 with one hour, and 09:46:40 becomes 11:46:40 with two. GetStart above returns
  // the instant unshifted.
  EXPECT_EQ(s, 1700000000 + 3600);
  EXPECT_EQ(e, 1720000000 + 7200);
}

// ---- settings record -------------------------------------------------------

TEST(DeviceSettings, ResetGivesEveryMemberItsUnknownValue)
{
  // Members are given other values first so that Reset has something to undo. Unknown is -1 for
  // most numbers and 0xFF for the switches, which leaves 0 free as a real value; infoWord,
  // item020A and wexlanItem6Value go back to 0 instead.
  DeviceSettings_S s;
  s.modelId = 7;
  s.deviceName = "Mine";
  s.buzzerOn = 1;
  s.item020A = 5;
  s.wexlanItem6Value = 2.5;
  s.logFormat = 0x3F;
  s.modeRecords.AppendFromText("T5");
  s.modeRecords.valid = 1;
  s.schedule.AddDate(1700000000, 1);
  s.schedule.AddWeek(2, 7, 30, 9);
  s.agps.Set(3, 1, 2);
  s.Reset();

  EXPECT_EQ(s.modelId, -1);
  EXPECT_EQ(s.deviceName.GetLength(), 0);
  EXPECT_EQ(s.firmware.GetLength(), 0);
  EXPECT_EQ(s.modelName.GetLength(), 0);
  EXPECT_EQ(s.infoWord, 0);
  EXPECT_EQ(s.portNumber, -1);
  EXPECT_EQ(s.memoryUsed, -1);
  EXPECT_EQ(s.logInterval, -1);
  EXPECT_EQ(s.logDistance, -1);
  EXPECT_EQ(s.logSpeed, -1);
  EXPECT_EQ(s.buzzerOn, 0xFF);
  EXPECT_EQ(s.overwriteWhenFull, 0xFF);
  EXPECT_EQ(s.fastLogging, 0xFF);
  EXPECT_EQ(s.wexlanItem7On, 0xFF);
  EXPECT_EQ(s.item020A, 0);
  EXPECT_EQ(s.wexlanItem6Value, 0.0);
  EXPECT_EQ(s.logFormat, -1);
  EXPECT_EQ(s.logRecordCount, -1);
  // The count, the valid flag and the head pointer are separate members and have to be reset
  // together, or a list would claim records it no longer holds.
  EXPECT_EQ(s.modeRecords.count, 0);
  EXPECT_EQ(s.modeRecords.valid, 0);
  EXPECT_EQ(s.modeRecords.head, nullptr);
  EXPECT_EQ(s.schedule.GetDateCount(), 0);
  EXPECT_EQ(s.schedule.GetWeekCount(), 0);
  EXPECT_EQ(s.agps.days, 0);
}

TEST(DeviceSettings, CopyIsDeepAndKeepsListsValidFlagsAndOrder)
{
  DeviceSettings_S a;
  a.deviceName = "Logger A";
  a.modelName = u"ZEV_Quisto";
  a.logInterval = 5;
  a.modeRecords.AppendFromText("T1");
  a.modeRecords.AppendFromText("T2");
  a.modeRecords.AppendFromText("T3");
  a.modeRecords.valid = 1;
  a.schedule.present = 1;
  a.schedule.AddDate(100, 1);
  a.schedule.AddDate(200, 2);
  a.schedule.AddWeek(1, 1, 1, 1);
  a.schedule.AddWeek(2, 2, 2, 2);
  a.agps.Set(4, 10, 20);

  DeviceSettings_S b;
  // The target starts with a record of its own. If the copy appended, the count below would be 4
  // and T9 would come first.
  b.modeRecords.AppendFromText("T9"); // replaced, not appended to
  b.CopyFrom(a);
  // The source is changed after the copy in a string, in a list node and by emptying a whole list.
  // Anything still shared between the two records would show up in b.
  a.deviceName = "changed";
  a.modeRecords.head->timeInterval = 99;
  a.schedule.Clear();

  EXPECT_STREQ(b.deviceName.GetBuffer(), "Logger A");
  EXPECT_TRUE(b.modelName == u"ZEV_Quisto");
  EXPECT_EQ(b.logInterval, 5);
  EXPECT_EQ(b.modeRecords.valid, 1);
  ASSERT_EQ(b.modeRecords.GetCount(), 3);
  // The texts T1, T2 and T3 give time intervals 1, 2 and 3, so a value of i + 1 at index i proves
  // the order too.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(b.modeRecords.GetAt(i)->timeInterval, i + 1);
  EXPECT_EQ(b.schedule.present, 1);
  ASSERT_EQ(b.schedule.GetDateCount(), 2);
  EXPECT_EQ(b.schedule.GetDate(0)->instant, 100);
  EXPECT_EQ(b.schedule.GetDate(1)->instant, 200);
  ASSERT_EQ(b.schedule.GetWeekCount(), 2);
  EXPECT_EQ(b.schedule.GetWeek(1)->days, 2);
  EXPECT_EQ(b.agps.days, 4);

  // A copy that empties its target before reading the source would lose both lists here.
  b.CopyFrom(b); // copying onto itself keeps everything
  EXPECT_EQ(b.modeRecords.GetCount(), 3);
  EXPECT_EQ(b.schedule.GetDateCount(), 2);
}

TEST(DeviceSettings, ScheduleListsStopAtTheirLimits)
{
  // The limits are 3 dates and 21 week entries. One entry too many is answered with false and
  // changes neither the count nor the entries before it; valid indexes run from 0 to count - 1,
  // and others give null.
  LogSchedule_S s;
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(s.AddDate(1000 + i, i));
  EXPECT_FALSE(s.AddDate(2000, 9));
  EXPECT_EQ(s.GetDateCount(), 3);
  for (int i = 0; i < 21; ++i)
    EXPECT_TRUE(s.AddWeek(1, 0, uint8_t(i), i));
  EXPECT_FALSE(s.AddWeek(1, 0, 0, 99));
  EXPECT_EQ(s.GetWeekCount(), 21);
  EXPECT_EQ(s.GetWeek(20)->value, 20);
  EXPECT_EQ(s.GetWeek(21), nullptr);
  EXPECT_EQ(s.GetDate(-1), nullptr);
}

TEST(DeviceSettings, ModeRecordTexts)
{
  // A field letter opens a number that collects digits until the next field letter; LT, MT and HT
  // are fields of their own. L and H values are stored times ten, so L10 gives 100. In "AxBV1" A
  // takes x and B takes V as its value, neither being 1, and the last digit has no field to go to.
  // Numbers that are not named stay -1, switches stay 0, and a number too large stops at
  // 2147483647.
  struct Case {
    const char* text;
    int t, s, d, low, high, lt, mt, ht, a, b, v;
  } cases[] = {
      {"T5D0S0A1L10H20LT30MT15HT5B1V0", 5, 0, 0, 100, 200, 30, 15, 5, 1, 1, 0},
      {"", -1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0},
      // "M" alone starts nothing: its digits still belong to the distance.
      {"D12M3", -1, -1, 123, -1, -1, -1, -1, -1, 0, 0, 0},
      // the character after a switch letter is its value, never a digit of a number
      {"T4A1B0V1", 4, -1, -1, -1, -1, -1, -1, -1, 1, 0, 1},
      {"T4A11", 4, -1, -1, -1, -1, -1, -1, -1, 1, 0, 0},
      {"AxBV1", -1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0},
      // other characters are skipped, the number goes on
      {"T1 2x3", 123, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0},
      {"L0H7", -1, -1, -1, 0, 70, -1, -1, -1, 0, 0, 0},
      {"T99999999999", 2147483647, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // A new list for each text keeps its record at index 0. Even the empty text must succeed and
    // add a record, made up of the unknown values.
    LogModeList_S list;
    ASSERT_TRUE(list.AppendFromText(c.text));
    const LogModeRecord_S* r = list.GetAt(0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->timeInterval, c.t) << c.text;
    EXPECT_EQ(r->speedThreshold, c.s) << c.text;
    EXPECT_EQ(r->distanceInterval, c.d) << c.text;
    EXPECT_EQ(r->lowSpeed, c.low) << c.text;
    EXPECT_EQ(r->highSpeed, c.high) << c.text;
    EXPECT_EQ(r->lowSpeedInterval, c.lt) << c.text;
    EXPECT_EQ(r->midSpeedInterval, c.mt) << c.text;
    EXPECT_EQ(r->highSpeedInterval, c.ht) << c.text;
    EXPECT_EQ(r->autoGear, c.a) << c.text;
    EXPECT_EQ(r->buzzer, c.b) << c.text;
    EXPECT_EQ(r->vibration, c.v) << c.text;
  }
}

// ---- content mask ----------------------------------------------------------

TEST(LogFormatMask, PresetsAndMaskRoundTrip)
{
  // 0x2003F is bits 0 to 5 plus bit 17, seven fields. 0x7FFFF is bits 0 to 18, nineteen fields. An
  // argument of 3 selects nothing.
  EXPECT_EQ(LogFormatMask_S(1).GetMask(), 0x0002003Fu);
  EXPECT_EQ(LogFormatMask_S(1).CountFields(), 7);
  EXPECT_EQ(LogFormatMask_S(2).GetMask(), 0x0007FFFFu);
  EXPECT_EQ(LogFormatMask_S(2).CountFields(), 19);
  EXPECT_EQ(LogFormatMask_S(3).GetMask(), 0u);

  LogFormatMask_S m;
  m.SetFromMask(0xFFFFFFFFu);
  // The upper 12 bits have no field and are dropped, leaving bits 0 to 19.
  EXPECT_EQ(m.GetMask(), 0x000FFFFFu);
  EXPECT_EQ(m.CountFields(), 20);

  // The flag bytes are in record order, not bit order.
  m.SetFromMask(1u << LOGF_MILLISECOND);
  EXPECT_EQ(m.MILLISECOND, 1);
  // This reads the struct as raw bytes, so moving a member breaks it even if the bit numbers stay
  // the same.
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&m)[1], 1);
  EXPECT_EQ(offsetof(LogFormatMask_S, DISTANCE), 19u);
  m.SetFromMask(1u << LOGF_RCR);
  EXPECT_EQ(m.RCR, 1);
  // RCR is bit 17, the one that preset 1 adds to its six low bits.
  EXPECT_EQ(m.GetMask(), 0x20000u);

  // Only flags equal to 1 count.
  m.SetFromMask(0);
  m.SID = 2;
  EXPECT_EQ(m.GetMask(), 0u);
  EXPECT_EQ(m.CountFields(), 0);
}

TEST(LogFormatMask, FieldSizesOfBothLayouts)
{
  int standard = 0, low = 0;
  for (int bit = 0; bit < LOGF_COUNT; ++bit) {
    standard += LogFieldSize(bit, false);
    low += LogFieldSize(bit, true);
  }
  // These are the bytes of a record with all fields on: 70 in the standard layout and 61 in the
  // low one, where the fields together save 4 + 4 + 1.
  EXPECT_EQ(standard, 70);
  EXPECT_EQ(low, 70 - 4 - 4 - 1);
  EXPECT_EQ(LogFieldSize(LOGF_HEIGHT, true), 3);
  EXPECT_EQ(LogFieldSize(LOGF_DISTANCE, true), 8);
  // A bit past the last field has size 0, so it adds nothing to a record length.
  EXPECT_EQ(LogFieldSize(20, false), 0);
}

// ---- log points ------------------------------------------------------------

namespace {
const int64_t kNow = 1700000000; // 2023-11-14

// The point passes every plausibility check, so a test that spoils one member knows which check
// refused it.
LogPoint_S GoodPoint(int64_t t = kNow)
{
  LogPoint_S p;
  p.time = t;
  p.valid = 2;
  p.latitude = 48.1;
  p.longitude = 11.5;
  return p;
}
} // namespace

TEST(LogPointBuffer, PlausibilityTest)
{
  // The zone comes before the buffer, because the earliest time is midnight of 2000-01-01 in local
  // time. In UTC that is 946684800; Berlin is one hour ahead, which gives 946681200.
  testenv::ScopedTz tz("Europe/Berlin");
  LogPointBuffer buf(kNow);
  const int64_t y2kLocal = 946681200; // 2000-01-01 00:00 in Berlin
  EXPECT_EQ(buf.GetEarliest(), y2kLocal);
  // 157680000 seconds are 5 times 365 days. Both ends of the window are themselves refused, as the
  // cases one second apart show, whereas the coordinate limits of 90 and 180 degrees are allowed.
  EXPECT_EQ(buf.GetLatest(), kNow + 157680000);

  // Comparisons with NaN are false, so a test for "greater than 90 or less than -90" would let it
  // pass. The check has to ask whether the value lies inside the range.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    int64_t time;
    int valid;
    unsigned ms;
    double lat, lon;
    bool ok;
  } cases[] = {
      {"good", kNow, 2, 999, 48.1, 11.5, true},
      {"no fix", kNow, 0, 0, 48.1, 11.5, false},
      {"negative valid", kNow, -1, 0, 48.1, 11.5, false},
      {"time 0", 0, 2, 0, 48.1, 11.5, false},
      {"at earliest", y2kLocal, 2, 0, 48.1, 11.5, false},
      {"just after earliest", y2kLocal + 1, 2, 0, 48.1, 11.5, true},
      {"at latest", kNow + 157680000, 2, 0, 48.1, 11.5, false},
      {"just before latest", kNow + 157680000 - 1, 2, 0, 48.1, 11.5, true},
      {"milliseconds 1000", kNow, 2, 1000, 48.1, 11.5, false},
      {"poles and date line", kNow, 2, 0, 90.0, 180.0, true},
      {"south pole, west", kNow, 2, 0, -90.0, -180.0, true},
      {"latitude over", kNow, 2, 0, 90.000001, 0, false},
      {"longitude under", kNow, 2, 0, 0, -180.000001, false},
      {"NaN latitude", kNow, 2, 0, nan, 0, false},
      {"NaN longitude", kNow, 2, 0, 0, nan, false},
  };
  for (const Case& c : cases) {
    LogPoint_S p = GoodPoint(c.time);
    p.valid = c.valid;
    p.milliseconds = uint16_t(c.ms);
    p.latitude = c.lat;
    p.longitude = c.lon;
    EXPECT_EQ(p.IsAcceptable(buf.GetEarliest(), buf.GetLatest()), c.ok) << c.what;
  }

  // 0xFFFFFFFF (an erased time) is refused even inside the window.
  LogPoint_S erased = GoodPoint(4294967295LL);
  // The window is widened to 5000000000 so that the time range cannot be the reason. The value one
  // lower is accepted, which leaves the special value as the cause.
  EXPECT_FALSE(erased.IsAcceptable(0, 5000000000LL));
  EXPECT_TRUE(GoodPoint(4294967294LL).IsAcceptable(0, 5000000000LL));
}

TEST(LogPointBuffer, AppendRefusesImplausiblePointsAndSetsFlags)
{
  LogPointBuffer buf(kNow);
  LogPoint_S bad = GoodPoint();
  bad.valid = 0;
  // The flags do not rescue a point without a fix: it is dropped and the count stays 0.
  buf.Append(bad, true, true);
  EXPECT_EQ(buf.GetCount(), 0);
  EXPECT_EQ(buf.GetAt(0).time, 0); // empty buffer: a cleared point

  // The second argument sets poiOnly and the third sets marked. Both can raise a flag, but false
  // leaves what the point already carries.
  buf.Append(GoodPoint(kNow), false, false);
  buf.Append(GoodPoint(kNow + 1), true, false);
  LogPoint_S pre = GoodPoint(kNow + 2);
  pre.poiOnly = 1; // never cleared by a false flag
  buf.Append(pre, false, true);
  ASSERT_EQ(buf.GetCount(), 3);
  EXPECT_EQ(buf.GetAt(0).poiOnly, 0);
  EXPECT_EQ(buf.GetAt(1).poiOnly, 1);
  EXPECT_EQ(buf.GetAt(1).marked, 0);
  EXPECT_EQ(buf.GetAt(2).poiOnly, 1);
  EXPECT_EQ(buf.GetAt(2).marked, 1);
  // Outside the range: the first point.
  EXPECT_EQ(buf.GetAt(3).time, kNow);
  // An index outside the list does not fail but yields the first point, so callers must bound
  // their loops with GetCount.
  EXPECT_EQ(buf.GetAt(-1).time, kNow);
}

TEST(LogPointBuffer, GrowthKeepsEveryEarlierPoint)
{
  LogPointBuffer buf(kNow);
  EXPECT_EQ(buf.GetCapacity(), 8192);
  // The 8193rd point is the first that does not fit and forces the move to a larger block. Times
  // run from kNow - 10000 and latitudes stay below 9 degrees, so none is refused as implausible.
  for (int i = 0; i < 8193; ++i) {
    LogPoint_S p = GoodPoint(kNow - 10000 + i);
    p.latitude = i * 0.001;
    buf.Append(p, false, false);
  }
  ASSERT_EQ(buf.GetCount(), 8193);
  EXPECT_EQ(buf.GetCapacity(), 16384);
  for (int i = 0; i < 8193; ++i) {
    ASSERT_EQ(buf.GetAt(i).time, kNow - 10000 + i);
    // Exact comparison of doubles is sound here, as both sides come from the same expression and
    // the buffer just stores the value.
    ASSERT_EQ(buf.GetAt(i).latitude, i * 0.001);
  }
}

TEST(LogPointBuffer, CapacityDoublesAndKeepsOrderAcrossManyGrowths)
{
  LogPointBuffer buf(kNow);
  // This makes 40963 points, more than 32768 and fewer than 65536, so three doublings are needed
  // from the starting 8192.
  const int n = 8192 * 5 + 3; // through 16384, 32768 and 65536
  for (int i = 0; i < n; ++i) {
    LogPoint_S p = GoodPoint(kNow - 100000 + i);
    p.latitude = i * 1e-4;
    buf.Append(p, false, i % 7 == 0);
    // The refused points are mixed in to show that they take no slot; otherwise the index and the
    // stored time would drift apart after the first one.
    if (i % 1000 == 0)
      buf.Append(LogPoint_S(), false, false); // refused: no fix
  }
  ASSERT_EQ(buf.GetCount(), n);
  EXPECT_EQ(buf.GetCapacity(), 65536);
  for (int i = 0; i < n; ++i) {
    // ASSERT stops at the first wrong point; otherwise one shift could print tens of thousands of
    // failures.
    ASSERT_EQ(buf.GetAt(i).time, kNow - 100000 + i) << i;
    ASSERT_EQ(buf.GetAt(i).latitude, i * 1e-4) << i;
    ASSERT_EQ(buf.GetAt(i).marked, i % 7 == 0 ? 1 : 0) << i;
  }
}

TEST(LogPoint, EqualityLooksAtTheMeasuredFieldsOnly)
{
  LogPoint_S a = GoodPoint(), b = GoodPoint();
  // Dilution, fix kind and the poiOnly flag may differ between equal points, while milliseconds
  // and the button count.
  b.pdop = 150;
  b.valid = 4;
  b.poiOnly = 1;
  EXPECT_TRUE(a == b);
  b.milliseconds = 1;
  EXPECT_FALSE(a == b);
  // Start again from equality, so that the next difference comes from the button alone.
  b = a;
  b.button = 1;
  EXPECT_TRUE(a != b);
  b.Clear();
  EXPECT_EQ(b.time, 0);
  EXPECT_EQ(b.latitude, 0.0);
}
