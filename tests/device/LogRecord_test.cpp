// Full log records: decoding every field of a dump, the comma-separated table
// and the trip text.
#include <gtest/gtest.h>

#include <string>

#include "LogRecord.h"
#include "LogStream.h"
#include "logMemoryBuilder.h"

using namespace loggersim;

namespace {

// Base time of the tests, a midnight, so that a time of day can be read straight off the offset:
// kDay + 3600 is 01:00:00. The day after 29 February also lets a negative local offset land on the
// leap day.
constexpr int32_t kDay = 1709251200; // 2024-03-01 00:00:00 UTC

// The size is tested first, so an empty stream becomes an empty string without its data pointer
// being touched. That pointer can be null, as it is after LogMemoryStream's Clear.
std::string Text(const LogMemoryStream& s)
{
  return s.GetSize() ? std::string(reinterpret_cast<const char*>(s.GetData()), s.GetSize()) : std::string();
}

// ASSERT_TRUE returns from this helper alone, not from the test that called it, which is also why
// the helper returns void. After a failed write the list stays as it was, and the caller's own
// ASSERT_EQ on GetCount stops the test.
void Decode(const LogMemoryBuilder& mem, LogRecordList& list)
{
  LogMemoryStream file;
  const auto image = mem.UsedImage();
  ASSERT_TRUE(file.Write(image.data(), image.size()));
  list.DecodeLogRecords(file);
}

// Valid 2 is the value the table prints as SPS, so these records count as having a fix. Tests that
// need a record without a time pass 0, which the table prints as blank date and time columns.
LogRecord_S Rec(int32_t time, float speed, double lat = 48.5, double lon = 11.25)
{
  LogRecord_S r;
  r.time = time;
  r.valid = 2;
  r.speed = speed;
  r.latitude = lat;
  r.longitude = lon;
  r.height = 500;
  return r;
}

} // namespace

TEST(LogRecordTable, EveryFieldOfDecodedRecordsInTheTable)
{
  LogMemoryBuilder mem(0x20000, 0xFFFFF);
  LogMemPoint a;
  a.utc = 1700000000;
  a.valid = 0x0002;
  a.latitude = 48.1173;
  a.longitude = -11.5;
  a.height = 545.4f;
  a.speed = 12.5f;
  a.heading = 90.25f;
  a.dsta = 3;
  a.dage = 1.5f;
  a.pdop = 150;
  a.hdop = 90;
  a.vdop = 120;
  a.satsInUse = 5;
  a.satsInView = 9;
  a.sats = {{7, true, 45, 120, 35}, {12, false, 5, 300, 0}};
  a.rcr = 0x9;
  a.millisecond = 250;
  a.distance = 1234.5;
  ASSERT_TRUE(mem.AddPoint(a));
  // The firm record follows point a and is decoded into a's gsensor fields, not into a record of
  // its own: the count stays 2. The texts are signed decimal, so "+012" gives 12, "-003" gives -3
  // and "0064" gives 64. Point b comes later and keeps 0.
  ASSERT_TRUE(mem.AddFirmRecord('G', "+012", "-003", "0064"));
  // Point b takes the other side of each choice in the table: time 0 leaves four blank columns,
  // valid 1 prints NO FIX, the signs of latitude and longitude are swapped, and dsta 0xFFFF prints
  // as -1 because it is read as signed 16 bit. Its rcr 0x6 prints SD where a's 0x9 prints TB.
  LogMemPoint b;
  b.utc = 0;
  b.valid = 0x0001;
  b.latitude = -33.5;
  b.longitude = 151.25;
  b.height = -5;
  b.dsta = 0xFFFF;
  b.rcr = 0x6;
  ASSERT_TRUE(mem.AddPoint(b));

  LogRecordList list;
  Decode(mem, list);
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.GetAt(0).gsensorX, 12);
  EXPECT_EQ(list.GetAt(0).gsensorY, -3);
  EXPECT_EQ(list.GetAt(0).gsensorZ, 64);
  EXPECT_EQ(list.GetAt(1).gsensorX, 0);

  LogMemoryStream out;
  ASSERT_TRUE(list.ExportLogText(out, LogFormatMask_S(2 /* all but distance */), 60, false));
  LogFormatMask_S all(2);
  all.DISTANCE = 1;
  LogMemoryStream full;
  ASSERT_TRUE(list.ExportLogText(full, all, 60, false));
  // The 60 is a local offset in minutes, so 22:13:20 UTC becomes 23:13:20. The sign of a
  // coordinate moves into the hemisphere letter (-11.5 is "11.50000000, W"), the DOP values are
  // hundredths (150 is 1.50), and a satellite in use carries a "#", which satellite 12 lacks.
  EXPECT_EQ(Text(full),
            "INDEX, RCR, UTC DATE, UTC TIME, LOCAL DATE, LOCAL TIME, MS, VALID, LATITUDE, N/S, "
            "LONGITUDE, E/W, HEIGHT, SPEED, HEADING, DSTA, DAGE, PDOP, HDOP, VDOP, NSAT(USED/VIEW), "
            "SAT INFO (SID-ELE-AZI-SNR), DISTANCE\r\n"
            "1, TB, 2023/11/14, 22:13:20, 2023/11/14, 23:13:20, 250, SPS, 48.11730000, N, 11.50000000, W, "
            "545.400 M, 12.500 km/h, 90.250000, 3, 1.500, 1.50, 0.90, 1.20,  5/ 9, "
            "#07-45-120-35;12-05-300-00, 1234.50 M\r\n"
            "2, SD, , , , , 0, NO FIX, 33.50000000, S, 151.25000000, E, -5.000 M, 0.000 km/h, 0.000000, "
            "-1, 0.000, 0.00, 0.00, 0.00,  0/ 0, , 0.00 M\r\n");
  // Without the DISTANCE flag the group is gone from header and lines alike.
  EXPECT_EQ(Text(out).find("DISTANCE"), std::string::npos);
  // The height also ends in " M", but a comma follows it. With the line break in the pattern, a
  // match can come from a distance in the last column and from nothing else.
  EXPECT_EQ(Text(out).find(" M\r\n"), std::string::npos);
}

TEST(LogRecordTable, CountedEndWinsOverAFalseEndInsideTheRecord)
{
  // The DISTANCE bytes hold "*" and the XOR of the bytes before them, 4 bytes
  // before the record's counted end; read from there, RCR and MS would be the
  // last satellite's azimuth and SNR.
  const uint32_t format = 0xFFFFF;
  LogMemoryBuilder mem(0x10000, format);
  LogMemPoint p;
  p.utc = 1700000000;
  p.latitude = 48.5;
  p.longitude = 11.25;
  p.satsInUse = p.satsInView = 11;
  for (uint8_t id = 1; id <= 11; ++id)
    p.sats.push_back({id, true, int16_t(10 + id), uint16_t(20 * id), uint16_t(30 + id)});
  // 0x108 is 264, which needs two bytes, and it differs from the rcr of 1. A decoder that took the
  // false end would report 0x108 as rcr and the last satellite's SNR, 30 + 11 = 41, as
  // milliseconds instead of 500.
  p.sats.back().azimuth = 0x108;
  p.rcr = 0x0001;
  p.millisecond = 500;
  // This has to come after the other fields are set, because the planted XOR covers the bytes in
  // front of DISTANCE. A later change to p would spoil the false end, and the test would pass
  // without testing it.
  ASSERT_TRUE(LogMemoryBuilder::PlantFalseEnd(format, p));
  ASSERT_TRUE(mem.AddPoint(p));
  // A second record shows that decoding resumes at the right byte after the first. It has 3
  // satellites instead of 11, so its length differs too.
  LogMemPoint after = p;
  after.utc += 5;
  after.sats.resize(3);
  after.distance = 7.5;
  ASSERT_TRUE(mem.AddPoint(after));

  LogRecordList list;
  Decode(mem, list);
  ASSERT_EQ(list.GetCount(), 2);
  const LogRecord_S& r = list.GetAt(0);
  EXPECT_EQ(r.rcr, 0x0001);
  EXPECT_EQ(r.milliseconds, 500);
  EXPECT_EQ(r.distance, p.distance);
  ASSERT_EQ(r.satellites.size(), 11u);
  EXPECT_EQ(r.satellites.back().azimuth, 0x108);
  EXPECT_EQ(r.satellites.back().snr, 41);
  EXPECT_EQ(list.GetAt(1).time, int32_t(after.utc));
  EXPECT_EQ(list.GetAt(1).distance, 7.5);
}

TEST(LogRecordTable, ChosenGroupsHiddenRecordsAndEmptyList)
{
  LogRecordList list;
  LogMemoryStream none;
  EXPECT_FALSE(list.ExportLogText(none, LogFormatMask_S(2), 0, false));
  EXPECT_FALSE(list.ExportTripText(none));
  EXPECT_EQ(none.GetSize(), 0u);
  EXPECT_EQ(list.GetAt(5).time, 0); // a cleared record

  LogRecord_S r = Rec(kDay + 3600, 0);
  LogSatellite_S sat;
  // The table prints this satellite as "#07": the low byte is the number, and the 0x100 bit is the
  // in-use mark.
  sat.sid = 0x107;
  sat.snr = 35;
  r.SetSatellite(0, sat);
  list.Add(r);
  LogRecord_S hidden = Rec(0, 0);
  hidden.hidden = 1;
  list.Add(hidden);
  list.Add(Rec(0, 0));
  EXPECT_EQ(list.GetAt(99).time, kDay + 3600); // out of range: record 0

  LogFormatMask_S utc;
  utc.UTC = 1;
  LogMemoryStream a;
  // With true as the last argument the hidden record is left out, yet the rows keep their place in
  // the list, so 3 follows 1. The offset of -90 minutes takes 01:00 on 1 March back to 23:30 on 29
  // February.
  ASSERT_TRUE(list.ExportLogText(a, utc, -90, true));
  EXPECT_EQ(Text(a), "INDEX, UTC DATE, UTC TIME, LOCAL DATE, LOCAL TIME\r\n"
                     "1, 2024/03/01, 01:00:00, 2024/02/29, 23:30:00\r\n"
                     "3, , , , \r\n");

  LogFormatMask_S sid;
  sid.SID = 1;
  sid.SNR = 1;
  LogMemoryStream b;
  // With false the hidden record is listed as row 2. The satellite group shows just the chosen
  // parts, SID and SNR, in its header as well as in its values, and is empty for records without
  // satellites.
  ASSERT_TRUE(list.ExportLogText(b, sid, 0, false));
  EXPECT_EQ(Text(b), "INDEX, SAT INFO (SID-SNR)\r\n1, #07-35\r\n2, \r\n3, \r\n");
}

TEST(LogRecordTable, SatelliteListGrowsAndCopiesWithTheRecord)
{
  LogRecord_S r;
  LogSatellite_S s;
  s.sid = 4;
  // Setting index 2 of an empty list creates the entries before it as well, hence a count of 3.
  r.SetSatellite(2, s);
  ASSERT_EQ(r.GetSatCount(), 3);
  EXPECT_EQ(r.satellites[2].sid, 4u);
  r.SetNsat(0x0305);            // 3 used, 5 in view: the list grows to 5
  EXPECT_EQ(r.GetSatCount(), 5);
  EXPECT_EQ(r.satellites[2].sid, 4u);
  r.SetNsat(0x0102);            // never shrinks
  EXPECT_EQ(r.GetSatCount(), 5);
  LogRecordList list;
  list.Add(r);
  // The list must hold its own copy of the satellites. Were they shared with r, this change would
  // show up in the stored record.
  r.satellites[2].sid = 9;
  EXPECT_EQ(list.GetAt(0).satellites[2].sid, 4u);
  EXPECT_EQ(LogFmtNsat(0x0305), " 3/ 5");
  EXPECT_EQ(LogFmtWide(LogFmtValid(0x40)), u"Estimated (dead reckoning)");
  EXPECT_EQ(LogFmtValid(0x200), "");
}

// A run of moving records becomes a trip, class 2, when it is fast enough and lasts long enough;
// otherwise its records get class 1 like the stationary ones. The duration runs from the first to
// the last moving record: points at 10 and 20 span 10 s, which is too short, and points at 10 and
// 30 span 20 s, which is enough.
TEST(LogRecordTrips, ClassificationOfRuns)
{
  struct Case {
    const char* name;
    std::vector<std::pair<int, float>> points; // seconds, km/h
    std::vector<int> classes;                  // rcr after; -1 no-fix mark
  };
  const Case cases[] = {
      {"10 s at 60 km/h is no trip", {{0, 0}, {10, 60}, {20, 60}, {30, 0}}, {1, 1, 1, 1}},
      {"20 s at 30 km/h is a trip", {{0, 0}, {10, 30}, {30, 30}, {40, 0}}, {1, 2, 2, 1}},
      {"20 s at 20 km/h is too slow", {{0, 0}, {10, 20}, {30, 20}, {40, 0}}, {1, 1, 1, 1}},
      {"a run open at the end keeps its class", {{0, 0}, {10, 60}, {12, 60}}, {1, 2, 2}},
      {"above 200 km/h is marked and does not break the run",
       {{0, 0}, {10, 30}, {20, 250}, {30, 30}, {40, 0}}, {1, 2, -1, 2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogRecordList list;
    for (auto [t, v] : c.points)
      list.Add(Rec(kDay + t, v));
    list.ClassifyTrips();
    for (size_t i = 0; i < c.classes.size(); ++i) {
      const LogRecord_S& r = list.GetAt(static_cast<int>(i));
      // Bit 0 of valid is the no-fix mark. The rcr of such a record is not compared, while its
      // neighbours must still be class 2: the run from 10 to 30 s is measured across it.
      if (c.classes[i] < 0)
        EXPECT_TRUE(r.valid & 1) << i;
      else
        EXPECT_EQ(r.rcr, c.classes[i]) << i;
    }
  }
}

TEST(LogRecordTrips, RunAcrossTheWholeTimeRangeIsMeasuredWide)
{
  // A damaged log can put a run's ends further apart than 32 bits hold.
  LogRecordList list;
  // The span is 1600000100 + 1600000001 = 3200000101 s, above the 32-bit maximum of 2147483647.
  // Wrapped, it would be -1094967195, shorter than any minimum, and the run would fall to class 1.
  // The stationary third record closes the run, so its length is measured and the rule for open
  // runs does not apply.
  list.Add(Rec(-1600000001, 30));
  list.Add(Rec(1600000100, 30));
  list.Add(Rec(1600000110, 0));
  list.ClassifyTrips();
  EXPECT_EQ(list.GetAt(0).rcr, 2);
  EXPECT_EQ(list.GetAt(1).rcr, 2);
  EXPECT_EQ(list.GetAt(2).rcr, 1);
}

TEST(LogRecordTrips, TripTextWithLeadInAndTwelveHourClock)
{
  LogRecordList list;
  const int32_t noon = kDay + 12 * 3600;
  list.Add(Rec(noon + 250, 0));            // 12:04:10, start of the stationary stretch
  list.Add(Rec(noon + 280, 2));            // 12:04:40, its last record, 20 s before the trip
  list.Add(Rec(noon + 300, 40));           // 12:05:00
  list.Add(Rec(noon + 320, 40.5f, -1.25)); // 12:05:20
  list.Add(Rec(noon + 330, 0));
  LogMemoryStream out;
  ASSERT_TRUE(list.ExportTripText(out));
  // Just the last stationary record goes in front of the trip, marked 0001, while the trip's own
  // records carry 0010: the class written in binary digits. The record at 12:04:10 is absent. A
  // speed of 2 km/h still counts as stationary.
  EXPECT_EQ(Text(out), "$1|"
                       "03/01/2024|12:04:40 PM|48.500000|11.250000|500.000000|2.000000|0001#"
                       "03/01/2024|12:05:00 PM|48.500000|11.250000|500.000000|40.000000|0010#"
                       "03/01/2024|12:05:20 PM|-1.250000|11.250000|500.000000|40.500000|0010#");

  // Noon prints as 12 PM, but midnight prints as 00 AM, not as 12 AM. Readers of this text depend
  // on that form.
  const std::pair<int, const char*> hours[] = {{0, "|00:05:00 AM|"}, {11, "|11:05:00 AM|"},
                                               {12, "|12:05:00 PM|"}, {13, "|01:05:00 PM|"},
                                               {23, "|11:05:00 PM|"}};
  for (auto [hour, text] : hours) {
    LogRecordList one;
    const int32_t t = kDay + hour * 3600 + 300;
    one.Add(Rec(t, 40));
    one.Add(Rec(t + 20, 40));
    LogMemoryStream s;
    ASSERT_TRUE(one.ExportTripText(s));
    EXPECT_NE(Text(s).find(text), std::string::npos) << hour << ": " << Text(s);
  }
}

TEST(LogRecordTrips, RunsSplitIntoTripsByTheirGap)
{
  struct Case {
    int gapMinutes;
    int trips;
  };
  for (Case c : {Case{10, 1}, Case{15, 1}, Case{16, 2}}) {
    SCOPED_TRACE(c.gapMinutes);
    LogRecordList list;
    list.Add(Rec(kDay, 40));
    list.Add(Rec(kDay + 20, 40));
    list.Add(Rec(kDay + 30, 0));
    list.Add(Rec(kDay + 40, 0)); // a stretch of two, but far before the next run
    // The gap counts from the last moving record, at 20 s, to the first of the next run, not from
    // the stationary records between them. Up to 15 minutes the runs form one trip; at 16 a second
    // one starts.
    const int32_t next = kDay + 20 + c.gapMinutes * 60;
    list.Add(Rec(next, 40));
    list.Add(Rec(next + 20, 40));
    LogMemoryStream out;
    ASSERT_TRUE(list.ExportTripText(out));
    const std::string text = Text(out);
    EXPECT_EQ(text.find("$2|") != std::string::npos, c.trips == 2) << text;
    EXPECT_EQ(text.find("\r\n$2|") != std::string::npos, c.trips == 2);
    // Stationary records are never rows of their own away from a trip start.
    EXPECT_EQ(text.find("0001#"), std::string::npos) << text;
    // A row ends with "#", so counting that sign counts rows. The four moving records give four
    // rows whether they form one trip or two.
    size_t rows = 0;
    for (size_t p = text.find('#'); p != std::string::npos; p = text.find('#', p + 1))
      ++rows;
    EXPECT_EQ(rows, 4u);
  }
}
