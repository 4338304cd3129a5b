// The full-record table and the trip text against an independent reader of
// the same log memory format: gpsbabel's "mtk-bin" reader writes every record
// it finds as a comma-separated table ("csv" option). Both must list the same
// records in the same order with the same values, within the precision each
// prints. Device-firm records are left out of the log: gpsbabel does not know
// them and loses its footing on them.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "LogRecord.h"
#include "LogStream.h"
#include "logMemoryBuilder.h"
#include "missingTool.h"
#include "testEnv.h"
#include "../export/exportTestUtil.h"
#include "toolRunner.h"

using namespace loggersim;

namespace {

constexpr int kTzMinutes = 90;

std::vector<std::string> Split(const std::string& line, const std::string& sep)
{
  std::vector<std::string> out;
  size_t from = 0;
  for (;;) {
    size_t to = line.find(sep, from);
    out.push_back(line.substr(from, to == std::string::npos ? std::string::npos : to - from));
    if (to == std::string::npos)
      return out;
    from = to + sep.size();
  }
}

std::vector<std::string> Lines(const std::string& text)
{
  std::vector<std::string> out;
  for (std::string line : Split(text, "\n")) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (!line.empty())
      out.push_back(line);
  }
  return out;
}

double Number(std::string s)
{
  while (!s.empty() && s.front() == ' ')
    s.erase(0, 1);
  double v = NAN;
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}

int64_t Epoch(int year, int month, int day, int hour, int minute, int second)
{
  int64_t seconds = -1;
  exptest::Utc(year, month, day, hour, minute, second).ToTime64(&seconds);
  return seconds;
}

// "2024/03/01" and "12:00:05" (any fraction after it ignored).
int64_t Epoch(const std::string& date, const std::string& time)
{
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  if (sscanf(date.c_str(), "%d/%d/%d", &y, &mo, &d) != 3 || sscanf(time.c_str(), "%d:%d:%d", &h, &mi, &s) != 3)
    return -1;
  return Epoch(y, mo, d, h, mi, s);
}

// One row of gpsbabel's table. It writes only the columns of the record's own
// layout (whatever its header line says), so the row is read by that layout.
struct TheirRow {
  std::string rcr, date, time, valid, satInfo, dop[3];
  int millis = 0, dsta = 0, used = 0, view = 0;
  double lat = 0, lon = 0, height = 0, speed = 0, heading = 0, dage = 0, distance = 0;
};

bool ReadTheirRow(const std::string& line, uint32_t mask, TheirRow& r)
{
  std::vector<std::string> f = testenv::SplitCsv(line);
  size_t at = 1; // INDEX
  auto next = [&]() -> std::string { return at < f.size() ? f[at++] : std::string("<missing>"); };
  auto value = [&] {
    std::string s = next();
    size_t from = s.find_first_not_of(' ');
    return from == std::string::npos ? NAN : Number(s.substr(from));
  };
  if (mask & kLogRcr)
    r.rcr = next();
  if (mask & kLogUtc) {
    r.date = next();
    r.time = next();
    size_t dot = r.time.find('.');
    r.millis = dot == std::string::npos ? 0 : atoi(r.time.c_str() + dot + 1);
  }
  if (mask & kLogValid)
    r.valid = next();
  if (mask & (kLogLat | kLogLon)) {
    r.lat = value();
    if (next() == "S")
      r.lat = -r.lat;
    r.lon = value();
    if (next() == "W")
      r.lon = -r.lon;
  }
  if (mask & kLogHeight)
    r.height = value();
  if (mask & kLogSpeed)
    r.speed = value();
  if (mask & kLogHeading)
    r.heading = value();
  if (mask & kLogDsta)
    r.dsta = int(value());
  if (mask & kLogDage)
    r.dage = value();
  const uint32_t dops[] = {kLogPdop, kLogHdop, kLogVdop};
  for (int i = 0; i < 3; ++i)
    if (mask & dops[i])
      r.dop[i] = next();
  if (mask & kLogNsat) {
    std::string s = next(); // "used(view)"
    if (sscanf(s.c_str(), "%d(%d)", &r.used, &r.view) != 2)
      return false;
  }
  if (mask & kLogSid)
    r.satInfo = next();
  if (mask & kLogDistance)
    r.distance = value();
  return at + 1 == f.size() && f[at].empty(); // every row ends in ","
}

// Our fix texts beside gpsbabel's: the same kinds, spelt differently.
std::string TheirValidText(const std::string& ours)
{
  static const std::map<std::string, std::string> kTheirs = {
      {"", "???"},
      {"NO FIX", "No fix"},
      {"Estimated (dead reckoning)", "Estimated mode"},
      {"Manual Input Mode", "Manual input mode"}};
  auto it = kTheirs.find(ours);
  return it == kTheirs.end() ? ours : it->second;
}

// A log of three layouts: the full record with satellites in every
// combination, the out-of-the-box layout after a kind-2 separator, and in the
// next sector a layout with milliseconds and signal strengths only. Its times
// make three trips: just after midnight, around noon, and past 1 PM.
class Log {
public:
  Log() : mem(0x30000, kFull) {}

  void Add(uint32_t time, float speed, int i)
  {
    LogMemPoint p;
    p.utc = time;
    const uint16_t fixes[] = {0x2, 0x4, 0x8, 0x10, 0x20, 0x40, 0x80, 0x100, 0x0};
    p.valid = time ? fixes[i % 9] : 0x1;
    p.latitude = (i % 2 ? -1 : 1) * (47.123456789 + 0.0137 * i);
    p.longitude = (i % 3 ? 1 : -1) * (8.987654321 + 0.0291 * i);
    p.height = -12.3456f + 37.25f * float(i % 7);
    p.speed = speed;
    p.heading = 0.125f + 23.7f * float(i % 15);
    p.dsta = uint16_t(i == 4 ? 0xFFFF : i * 3);
    p.dage = 0.5f * float(i % 5);
    p.pdop = uint16_t(95 + 7 * i);
    p.hdop = uint16_t(60 + 5 * i);
    p.vdop = uint16_t(70 + 3 * i);
    const int sats = i % 14;
    p.satsInUse = uint8_t(sats / 2);
    p.satsInView = uint8_t(sats);
    for (int s = 0; s < sats; ++s)
      p.sats.push_back({uint8_t(1 + (s * 7 + i) % 32), (s + i) % 3 == 0, int16_t((s * 13 + i) % 90),
                        uint16_t((s * 47 + i) % 360), uint16_t((s * 5 + i) % 50)});
    const uint16_t reasons[] = {0x1, 0x2, 0x4, 0x8, 0x9, 0x6, 0xF};
    p.rcr = reasons[i % 7];
    p.millisecond = uint16_t((i * 137) % 1000);
    p.distance = 12.345 * i;
    ASSERT_TRUE(mem.AddPoint(p));
    masks.push_back(mem.Format());
  }

  static constexpr uint32_t kFull = 0xFFFFF;
  static constexpr uint32_t kSignals = kLogUtc | kLogValid | kLogLat | kLogLon | kLogSpeed | kLogNsat | kLogSid |
                                       kLogSnr | kLogMillisecond;
  LogMemoryBuilder mem;
  std::vector<uint32_t> masks; // the layout of each record, in order
};

void BuildLog(Log& log)
{
  const uint32_t day = uint32_t(Epoch(2024, 3, 1, 0, 0, 0));
  int i = 0;
  // A first trip from 00:04 on, its records in every fix kind; one without a
  // time, one implausibly fast.
  for (int k = 0; k < 16; ++k, ++i)
    log.Add(k == 5 ? 0 : day + 4 * 60 + 3 * k, k == 9 ? 250.f : 30.f + 4.f * k, i);
  // Stationary just before noon, then moving past 12:00.
  ASSERT_TRUE(log.mem.ChangeFormat(kLogDefaultFormat));
  for (int k = 0; k < 2; ++k, ++i)
    log.Add(day + 11 * 3600 + 59 * 60 + 30 * k, 3.f * k, i);
  for (int k = 0; k < 10; ++k, ++i)
    log.Add(day + 12 * 3600 + 5 * k, 40.f + 2.5f * k, i);
  // The next sector: a third trip after 13:00.
  ASSERT_TRUE(log.mem.NextSector());
  ASSERT_TRUE(log.mem.ChangeFormat(Log::kSignals));
  for (int k = 0; k < 12; ++k, ++i)
    log.Add(day + 13 * 3600 + 5 * 60 + 4 * k, 55.f - k, i);
}

class LogRecordCrossCheck : public testing::Test {
protected:
  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(BuildLog(log));
    ASSERT_TRUE(log.mem.SaveFile(bin));
    LogFileStream file;
    ASSERT_TRUE(file.Open(bin, LogFileStream::kRead));
    ASSERT_EQ(list.DecodeLogRecords(file), int(log.masks.size()));

    const std::string gpsbabel = testenv::FindProgram("gpsbabel");
    if (gpsbabel.empty())
      MIRELTA_MISSING_TOOL("gpsbabel is not installed");
    const std::string csv = dir.file("gpsbabel.csv");
    ASSERT_EQ(testenv::RunTool({gpsbabel, "-i", "mtk-bin,csv=" + csv, "-f", bin, "-o", "gpx", "-F",
                                dir.file("out.gpx")},
                               dir.file("gpsbabel.out"), dir.file("gpsbabel.err")),
              0);
    theirs = Lines(exptest::ReadText(csv));
    ASSERT_EQ(theirs.size(), log.masks.size() + 1) << "gpsbabel lists another number of records";
    theirs.erase(theirs.begin()); // its header names the first layout's columns only
  }

  std::string OurText(bool trips)
  {
    LogMemoryStream out;
    LogFormatMask_S all(2);
    all.DISTANCE = 1;
    EXPECT_TRUE(trips ? list.ExportTripText(out) : list.ExportLogText(out, all, kTzMinutes, false));
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
  }

  TheirRow Theirs(size_t i)
  {
    TheirRow r;
    EXPECT_TRUE(ReadTheirRow(theirs[i], log.masks[i], r)) << "gpsbabel row " << i + 1 << ": " << theirs[i];
    return r;
  }

  testenv::TempDir dir;
  std::string bin = dir.file("log.bin");
  Log log;
  LogRecordList list;
  std::vector<std::string> theirs; // gpsbabel's rows, without the header
};

} // namespace

TEST_F(LogRecordCrossCheck, TableAgreesWithGpsbabel)
{
  std::vector<std::string> ours = Lines(OurText(false));
  ASSERT_EQ(ours.size(), theirs.size() + 1);
  std::map<std::string, size_t> col;
  std::vector<std::string> header = Split(ours[0], ", ");
  for (size_t c = 0; c < header.size(); ++c)
    col[header[c]] = c;

  for (size_t i = 0; i < theirs.size(); ++i) {
    SCOPED_TRACE("record " + std::to_string(i + 1) + "\n ours:   " + ours[i + 1] + "\n theirs: " + theirs[i]);
    const uint32_t m = log.masks[i];
    const std::vector<std::string> a = Split(ours[i + 1], ", ");
    ASSERT_EQ(a.size(), header.size());
    auto at = [&](const char* name) { return a[col.at(name)]; };
    const TheirRow b = Theirs(i);

    EXPECT_EQ(at("INDEX"), std::to_string(i + 1));
    if (m & kLogUtc) {
      if (at("UTC DATE").empty()) { // time 0: we print nothing, gpsbabel the epoch
        EXPECT_EQ(b.date + " " + b.time.substr(0, 8), "1970/01/01 00:00:00");
        EXPECT_EQ(at("LOCAL TIME"), "");
      } else {
        EXPECT_EQ(at("UTC DATE"), b.date);
        EXPECT_EQ(at("UTC TIME"), b.time.substr(0, 8));
        EXPECT_EQ(Epoch(at("LOCAL DATE"), at("LOCAL TIME")), Epoch(b.date, b.time) + kTzMinutes * 60);
      }
    }
    // Numbers: we print latitude and longitude with 8 decimals and DAGE with
    // 3, gpsbabel with 6: half a unit of the coarser last place. The rest
    // both print alike.
    const double lat = Number(at("LATITUDE")) * (at("N/S") == "S" ? -1 : 1);
    const double lon = Number(at("LONGITUDE")) * (at("E/W") == "W" ? -1 : 1);
    const struct {
      uint32_t bit;
      const char* what;
      double ours, theirs, tolerance;
    } numbers[] = {
        {kLogMillisecond, "MS", Number(at("MS")), double(b.millis), 0},
        {kLogLat, "LATITUDE", lat, b.lat, 5.1e-7},
        {kLogLon, "LONGITUDE", lon, b.lon, 5.1e-7},
        {kLogHeight, "HEIGHT", Number(at("HEIGHT")), b.height, 1e-9},
        {kLogSpeed, "SPEED", Number(at("SPEED")), b.speed, 1e-9},
        {kLogHeading, "HEADING", Number(at("HEADING")), b.heading, 1e-9},
        {kLogDsta, "DSTA", Number(at("DSTA")), double(b.dsta), 0},
        {kLogDage, "DAGE", Number(at("DAGE")), b.dage, 5.1e-4},
        {kLogDistance, "DISTANCE", Number(at("DISTANCE")), b.distance, 1e-9},
    };
    for (const auto& n : numbers) {
      if (m & n.bit) {
        EXPECT_NEAR(n.ours, n.theirs, n.tolerance) << n.what;
      }
    }
    const struct {
      uint32_t bit;
      const char* what;
      std::string ours, theirs;
    } texts[] = {
        {kLogRcr, "RCR", at("RCR"), b.rcr},
        {kLogValid, "VALID", TheirValidText(at("VALID")), b.valid},
        {kLogPdop, "PDOP", at("PDOP"), b.dop[0]},
        {kLogHdop, "HDOP", at("HDOP"), b.dop[1]},
        {kLogVdop, "VDOP", at("VDOP"), b.dop[2]},
    };
    for (const auto& t : texts) {
      if (m & t.bit) {
        EXPECT_EQ(t.ours, t.theirs) << t.what;
      }
    }
    if (m & kLogNsat) {
      const std::string nsat = at("NSAT(USED/VIEW)");
      EXPECT_EQ(Number(nsat.substr(0, 2)), b.used);
      EXPECT_EQ(Number(nsat.substr(3)), b.view);
    }
    if (m & kLogSid) {
      // Our table prints every group of its mask; gpsbabel those of the
      // record's layout. The record's own groups are compared.
      std::string sats;
      for (const std::string& sat : Split(at("SAT INFO (SID-ELE-AZI-SNR)"), ";")) {
        if (sat.empty())
          continue;
        std::vector<std::string> parts = Split(sat, "-");
        std::string kept = parts[0];
        const uint32_t groups[] = {kLogEle, kLogAzi, kLogSnr};
        for (int g = 0; g < 3; ++g)
          if (m & groups[g])
            kept += "-" + parts[size_t(g) + 1];
        sats += (sats.empty() ? "" : ";") + kept;
      }
      EXPECT_EQ(sats, b.satInfo);
    }
  }
}

TEST_F(LogRecordCrossCheck, TripTextAgreesWithGpsbabel)
{
  // gpsbabel's rows by their UTC second (every time in the log is distinct).
  std::map<int64_t, TheirRow> byTime;
  for (size_t i = 0; i < theirs.size(); ++i) {
    TheirRow r = Theirs(i);
    byTime[Epoch(r.date, r.time)] = r;
  }

  const std::string text = OurText(true);
  std::vector<std::string> trips = Split(text, "\r\n");
  ASSERT_EQ(trips.size(), 3u) << text;
  // The 12-hour clock, as gpsbabel's 24-hour times confirm below.
  EXPECT_NE(trips[0].find("|00:04:00 AM|"), std::string::npos);
  EXPECT_NE(trips[1].find("|11:59:30 AM|"), std::string::npos); // the stationary record before the trip
  EXPECT_NE(trips[1].find("|12:00:00 PM|"), std::string::npos);
  EXPECT_NE(trips[2].find("|01:05:00 PM|"), std::string::npos);

  int rows = 0;
  for (size_t t = 0; t < trips.size(); ++t) {
    const std::string mark = "$" + std::to_string(t + 1) + "|";
    ASSERT_EQ(trips[t].rfind(mark, 0), 0u) << trips[t];
    for (const std::string& row : Split(trips[t].substr(mark.size()), "#")) {
      if (row.empty())
        continue;
      SCOPED_TRACE(row);
      std::vector<std::string> f = Split(row, "|");
      ASSERT_EQ(f.size(), 7u);
      int mo = 0, d = 0, y = 0, h = 0, mi = 0, s = 0;
      char half[3] = {};
      ASSERT_EQ(sscanf(f[0].c_str(), "%d/%d/%d", &mo, &d, &y), 3);
      ASSERT_EQ(sscanf(f[1].c_str(), "%d:%d:%d %2s", &h, &mi, &s, half), 4);
      if (std::string(half) == "PM" && h < 12)
        h += 12;
      auto it = byTime.find(Epoch(y, mo, d, h, mi, s));
      ASSERT_NE(it, byTime.end()) << "no record at that time";
      const TheirRow& b = it->second;
      // "%f" against gpsbabel's 6 decimals (3 for height and speed).
      EXPECT_NEAR(Number(f[2]), b.lat, 1.01e-6);
      EXPECT_NEAR(Number(f[3]), b.lon, 1.01e-6);
      EXPECT_NEAR(Number(f[4]), b.height, 5.1e-4);
      EXPECT_NEAR(Number(f[5]), b.speed, 5.1e-4);
      EXPECT_TRUE(f[6] == "0010" || f[6] == "0001");
      ++rows;
    }
  }
  EXPECT_GE(rows, 30);
}
