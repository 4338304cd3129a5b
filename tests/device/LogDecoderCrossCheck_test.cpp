// The decoder against two independent readers of the same log memory format,
// gpsbabel ("-i mtk-bin") and mtkbabel ("-b"): a log of several sectors with
// layout switches, satellites and the fix kinds they know must give the same
// points in the same order, in time and position. Device-firm records are
// left out: neither tool knows them.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "LogDecoder.h"
#include "LogStream.h"
#include "logMemoryBuilder.h"
#include "missingTool.h"
#include "testEnv.h"
#include "toolRunner.h"

using loggersim::LogMemoryBuilder;
using loggersim::LogMemPoint;
using loggersim::LogMemSat;

namespace {

// A track point as read back from a tool's GPX output, to be held against the decoder's point at
// the same index.
struct GpxPoint {
  int64_t time = 0;
  int millis = -1; // -1: the time had no fraction
  double latitude = 0, longitude = 0, elevation = 0;
};

// Gives the text between the two marks, or an empty string if either is missing or lies past the
// end position. That bound keeps an element missing from one track point from being taken out of
// the next.
std::string Between(const std::string& text, size_t from, size_t to, const std::string& open,
                    const std::string& close)
{
  size_t a = text.find(open, from);
  if (a == std::string::npos || a >= to)
    return std::string();
  a += open.size();
  size_t b = text.find(close, a);
  return b == std::string::npos || b > to ? std::string() : text.substr(a, b - a);
}

// from_chars ignores the locale, so the decimal point is read the same on any machine. It leaves
// the value alone when nothing can be parsed, so an empty string yields NAN, which fails the later
// tolerance checks instead of passing as 0.
double Number(const std::string& s)
{
  double v = NAN;
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}

// "2023-11-14T22:13:20Z" or "...:20.250Z", UTC.
bool ParseTime(const std::string& s, GpxPoint& p)
{
  struct tm t {};
  int ms = -1;
  char frac[8] = {};
  // Yields 6 for a time without a fraction and 7 with one, of which at most three digits are
  // taken.
  int n = sscanf(s.c_str(), "%d-%d-%dT%d:%d:%d.%3[0-9]", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour,
                 &t.tm_min, &t.tm_sec, frac);
  if (n < 6)
    return false;
  // Scales by the number of digits: "5" is 500 ms, "25" is 250 ms and "250" stays 250.
  if (n == 7)
    ms = atoi(frac) * (strlen(frac) == 1 ? 100 : strlen(frac) == 2 ? 10 : 1);
  t.tm_year -= 1900;
  t.tm_mon -= 1;
  // timegm reads the fields as UTC; mktime would shift them by the local time zone.
  p.time = int64_t(timegm(&t));
  p.millis = ms;
  return true;
}

// Searches the text for track points in file order, without an XML parser. A point with a bad time
// fails the test but is still added, so the points after it keep their index.
std::vector<GpxPoint> ReadTrackPoints(const std::string& path)
{
  std::vector<unsigned char> bytes = testenv::ReadBytes(path);
  std::string text(bytes.begin(), bytes.end());
  std::vector<GpxPoint> out;
  for (size_t at = text.find("<trkpt "); at != std::string::npos; at = text.find("<trkpt ", at + 1)) {
    size_t end = text.find("</trkpt>", at);
    // A point without its closing tag ends the reading; the points before it are kept.
    if (end == std::string::npos)
      break;
    GpxPoint p;
    p.latitude = Number(Between(text, at, end, "lat=\"", "\""));
    p.longitude = Number(Between(text, at, end, "lon=\"", "\""));
    p.elevation = Number(Between(text, at, end, "<ele>", "</ele>"));
    EXPECT_TRUE(ParseTime(Between(text, at, end, "<time>", "</time>"), p)) << path;
    out.push_back(p);
  }
  return out;
}

// Several sectors: the default layout, satellites with and without distance,
// a layout switch at a sector start, west and south, the fix kinds both know.
LogMemoryBuilder BuildLog()
{
  LogMemoryBuilder b(0x60000, 0x2003F);
  // Derives each field from the index alone, so a point can be worked out again by hand. Times are
  // 3 s apart.
  auto point = [](int i, int sats) {
    LogMemPoint p;
    p.utc = 1600000000u + 3u * uint32_t(i);
    // SPS, DGPS, PPS: gpsbabel gives RTK fixes no kind and drops some of them.
    const uint16_t fixes[] = {0x0002, 0x0004, 0x0008};
    p.valid = fixes[i % 3];
    // The span of 2000 steps keeps both coordinates in range: latitude runs from -44 to about 30.2
    // and longitude from 170 down to about -175.8, crossing the equator and the zero meridian. The
    // small second term keeps points 2000 apart from having equal positions.
    p.latitude = -44.0 + 0.0371 * (i % 2000) + 1e-7 * i;
    p.longitude = 170.0 - 0.173 * (i % 2000) - 3e-7 * i;
    p.height = -20.5f + float(i % 900) * 1.25f;
    p.speed = float(i % 120) * 0.75f;
    p.heading = float(i % 360);
    p.pdop = uint16_t(100 + i % 300);
    p.hdop = uint16_t(80 + i % 200);
    p.vdop = uint16_t(60 + i % 100);
    p.satsInView = uint8_t(sats + 3);
    p.satsInUse = uint8_t(sats);
    for (int s = 0; s < sats; ++s) {
      LogMemSat sat;
      // 5 and 32 share no factor, so the satellites of one point get different ids, between 1 and
      // 32.
      sat.id = uint8_t(1 + (s * 5 + i) % 32);
      sat.inUse = (s + i) % 3 != 0;
      sat.elevation = int16_t((s * 11 + i) % 90);
      sat.azimuth = uint16_t((s * 37 + i) % 360);
      sat.snr = uint16_t(15 + (s + i) % 35);
      p.sats.push_back(sat);
    }
    const uint16_t reasons[] = {0x1, 0x2, 0x4};
    // The reason changes every three points and the fix kind at each one, so nine points in a row
    // cover all nine pairs.
    p.rcr = reasons[(i / 3) % 3];
    p.millisecond = uint16_t((i * 7) % 1000);
    p.distance = 1.5 * i;
    return p;
  };
  // The index runs on through the layout switches, so time keeps rising. The loops add 2500, 800,
  // 400 and 500 points, 4200 in all.
  int i = 0;
  for (; i < 2500; ++i)
    EXPECT_TRUE(b.AddPoint(point(i, 0)));
  EXPECT_TRUE(b.ChangeFormat(0x7FFFF));
  for (; i < 3300; ++i)
    EXPECT_TRUE(b.AddPoint(point(i, i % 14)));
  EXPECT_TRUE(b.ChangeFormat(0xFFFFF));
  for (; i < 3700; ++i)
    EXPECT_TRUE(b.AddPoint(point(i, i % 9)));
  // Moving on first puts the following layout switch at the start of a sector.
  EXPECT_TRUE(b.NextSector());
  EXPECT_TRUE(b.ChangeFormat(0x4003F));
  for (; i < 4200; ++i)
    EXPECT_TRUE(b.AddPoint(point(i, 0)));
  return b;
}

void ExpectSamePoints(const LogPointBuffer& ours, const std::vector<GpxPoint>& theirs, const char* tool,
                      bool millis)
{
  // Must come first: the loop indexes the tool's points by our count. A failed ASSERT leaves this
  // helper at once.
  ASSERT_EQ(theirs.size(), size_t(ours.GetCount())) << tool;
  // Stops after ten mismatches, since one shift in order would make nearly all later points
  // differ.
  int bad = 0;
  for (int i = 0; i < ours.GetCount() && bad < 10; ++i) {
    const LogPoint_S& a = ours.GetAt(i);
    const GpxPoint& b = theirs[size_t(i)];
    // The fraction counts just where ours is not 0: 250 needs 250 from the tool, while 0 also
    // accepts -1, a time written without a fraction. A NAN from a missing field makes its
    // comparison false, so the point is reported.
    bool same = a.time == b.time && std::fabs(a.latitude - b.latitude) < 1e-8 &&
                std::fabs(a.longitude - b.longitude) < 1e-8 && std::fabs(a.height - b.elevation) < 1e-3 &&
                (!millis || b.millis == (a.milliseconds ? int(a.milliseconds) : b.millis));
    if (!same) {
      ++bad;
      ADD_FAILURE() << tool << " point " << i << ": ours " << a.time << "." << a.milliseconds << " "
                    << a.latitude << "," << a.longitude << " " << a.height << "; theirs " << b.time << "."
                    << b.millis << " " << b.latitude << "," << b.longitude << " " << b.elevation;
    }
  }
}

class LogDecoderCrossCheck : public testing::Test {
protected:
  // Decodes a freshly built log for each test. A fatal failure here keeps the test body from
  // running, so the tools are not compared with an incomplete result.
  void SetUp() override
  {
    LogMemoryBuilder b = BuildLog();
    ASSERT_TRUE(b.SaveFile(bin));
    LogFileStream file;
    ASSERT_TRUE(file.Open(bin, LogFileStream::kRead));
    LogDecoder decoder(&file, false);
    decoder.DecodeBinaryLog(ours);
    ASSERT_EQ(ours.GetCount(), 4200);
  }

  // Must stay declared before bin, whose initializer asks it for a path.
  testenv::TempDir dir;
  std::string bin = dir.file("log.bin");
  LogPointBuffer ours{1750000000};
};

} // namespace

TEST_F(LogDecoderCrossCheck, AgreesWithGpsbabel)
{
  const std::string gpsbabel = testenv::FindProgram("gpsbabel");
  if (gpsbabel.empty())
    MIRELTA_MISSING_TOOL("gpsbabel is not installed");
  const std::string gpx = dir.file("gpsbabel.gpx");
  ASSERT_EQ(testenv::RunTool({gpsbabel, "-t", "-i", "mtk-bin", "-f", bin, "-o", "gpx", "-F", gpx},
                             dir.file("gpsbabel.out"), dir.file("gpsbabel.err")),
            0);
  ExpectSamePoints(ours, ReadTrackPoints(gpx), "gpsbabel", true);
}

TEST_F(LogDecoderCrossCheck, AgreesWithMtkbabel)
{
  const std::string mtkbabel = testenv::FindProgram("mtkbabel");
  if (mtkbabel.empty())
    MIRELTA_MISSING_TOOL("mtkbabel is not installed");
  // It writes its track beside the input, named after it.
  ASSERT_EQ(testenv::RunTool({mtkbabel, "-b", bin, "-t"}, dir.file("mtkbabel.out"), dir.file("mtkbabel.err")), 0);
  // Milliseconds are left out of this comparison; whole seconds, position and height still have to
  // agree.
  ExpectSamePoints(ours, ReadTrackPoints(dir.file("log_trk.gpx")), "mtkbabel", false);
}
