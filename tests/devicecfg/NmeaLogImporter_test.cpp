// The NMEA text log import into a real project: pending fixes refined by GGA,
// splits at gaps, placemarks from "LOG NOW", files that start afresh, and
// what broken input leaves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../app/appTestUtil.h"
#include "../device/deviceProjectFixture.h"
#include "NmeaLogImporter.h"
#include "appUi.h"
#include "nmeaTalker.h"
#include "optStore.h"

using nmeasim::Sentence;

namespace {

struct Point {
  double lat, lon, alt;
  uint64_t time;
};

std::string Rmc(const char* time, const char* lat, const char* lon, const char* knots = "10.0",
                const char* date = "050324", char status = 'A')
{
  return Sentence(std::string("GPRMC,") + time + "," + status + "," + lat + ",N," + lon + ",E," + knots +
                  ",0.0," + date + ",,,A");
}

std::string Gga(const char* time, const char* lat, const char* lon, const char* alt, int quality = 1)
{
  return Sentence(std::string("GPGGA,") + time + "," + lat + ",N," + lon + ",E," + std::to_string(quality) +
                  ",08,1.0," + alt + ",M,0.0,M,,");
}

class NmeaImportTest : public DeviceProjectTest {
protected:
  NmeaImportTest() : DeviceProjectTest(u"Nmea") {}

  void SetUp() override
  {
    DeviceProjectTest::SetUp();
    ResetNmeaImportState();
    optSetSeparateTrackTimeUnit(0);
    SetAppUi(&ui);
  }
  void TearDown() override
  {
    SetAppUi(nullptr);
    DeviceProjectTest::TearDown();
  }

  std::string File(const std::string& name, const std::string& text)
  {
    const std::string path = dir.file(name);
    testenv::WriteBytes(path, std::vector<unsigned char>(text.begin(), text.end()));
    return path;
  }

  DeviceResult Import(const std::vector<std::string>& files, int gapMinutes = 60)
  {
    std::vector<kyWStr_C> paths;
    for (const std::string& f : files)
      paths.emplace_back(apptest::U16(f).c_str());
    NmeaLogImporter_C importer;
    return importer.ImportPaths(paths, created, gapMinutes);
  }

  std::vector<Point> Points(int track)
  {
    std::vector<Point> out;
    kyPtrNode_S* pos = created.FindIndex(track);
    auto* line = pos ? static_cast<qelLine_C*>(created.GetAt(pos)) : nullptr;
    for (qelWayPoint_C* p = line ? line->GetFirstPoint() : nullptr; p; p = p->GetNext(-1)) {
      uint32_t h = 0, l = 0;
      double speed = 0;
      p->GetLogTime(&h, &l, &speed);
      const kyGeoPoint_S c = p->GetCoord();
      out.push_back({c.lat, c.lon, c.alt, (static_cast<uint64_t>(h) << 32) | l});
    }
    return out;
  }

  ScriptedUi_C ui;
};

// 2024-03-05 07:09:00 UTC as a file time.
constexpr uint64_t kT0 = (19787ull * 86400 + 7 * 3600 + 9 * 60) * 10000000ull + 116444736000000000ull;

}  // namespace

TEST_F(NmeaImportTest, GgaRefinesThePendingFixWhichIsStoredOneFixLate)
{
  // Moves a logger can make (drift correction drops impossible jumps).
  const std::string log = Rmc("070900.00", "4806.0000", "01130.0000") +
                          Gga("070900.00", "4806.0060", "01130.0060", "512.5") +
                          Rmc("070905.00", "4806.0120", "01130.0120");
  ASSERT_EQ(Import({File("a.nma", log)}), 0);
  ASSERT_EQ(Tracks().size(), 1u);
  EXPECT_EQ(Tracks()[0].first, "Track0305_0709");
  const std::vector<Point> p = Points(0);
  ASSERT_EQ(p.size(), 2u);
  EXPECT_NEAR(p[0].lat, 48.0 + 6.006 / 60, 1e-9);
  EXPECT_NEAR(p[0].lon, 11.0 + 30.006 / 60, 1e-9);
  EXPECT_DOUBLE_EQ(p[0].alt, 512.5);
  EXPECT_EQ(p[0].time, kT0);
  EXPECT_NEAR(p[1].lat, 48.0 + 6.012 / 60, 1e-9);  // the file's end stores the last pending fix
  EXPECT_EQ(p[1].time, kT0 + 50000000ull);
}

TEST_F(NmeaImportTest, GapsSplitBackwardFixesAreDroppedAndMarksBecomePlacemarks)
{
  std::string log = Rmc("070900.00", "4806.0000", "01130.0000") + Rmc("070910.00", "4806.0200", "01130.0000") +
                    "LOG NOW\r\n" + Rmc("070905.00", "4806.5000", "01130.0000") +  // earlier: dropped
                    Rmc("071910.00", "4806.0400", "01130.0000") +                  // exactly 60 min: no split
                    Rmc("082011.00", "4806.0600", "01130.0000") +                  // 61 min later: split
                    Rmc("082016.00", "0000.0000", "00000.0000");                   // 0,0 never stored
  ASSERT_EQ(Import({File("gap.nma", log)}), 0);
  ASSERT_EQ(PointsPerTrack(), (std::vector<int>{3, 1}));
  EXPECT_EQ(Tracks()[1].first, "Track0305_0820");
  EXPECT_EQ(Pois(), 1);
  const std::vector<Point> first = Points(0);
  EXPECT_NEAR(first[1].lat, 48.0 + 6.02 / 60, 1e-9);
}

TEST_F(NmeaImportTest, EveryFileStartsItsOwnTrackAndWaitsForItsFirstRmc)
{
  const std::string a = Rmc("070900.00", "4806.0000", "01130.0000");
  // GGA and GLL before the file's first valid RMC are ignored; an invalid
  // RMC and one with an impossible date are not fixes.
  const std::string b = Gga("080000.00", "4900.0000", "01200.0000", "700") +
                        Sentence("GPGLL,4900.0000,N,01200.0000,E,080000.00,A,A") +
                        Rmc("080000.00", "4900.0000", "01200.0000", "1.0", "050324", 'V') +
                        Rmc("080000.00", "4900.0000", "01200.0000", "1.0", "310224") +
                        Rmc("080001.00", "4901.0000", "01201.0000", "1.0", "050324");
  ASSERT_EQ(Import({File("a.nma", a), File("b.nma", b)}), 0);
  ASSERT_EQ(PointsPerTrack(), (std::vector<int>{1, 1}));
  EXPECT_EQ(Tracks()[1].first, "Track0305_0800");
  const std::vector<Point> p = Points(1);
  EXPECT_NEAR(p[0].lat, 49.0 + 1.0 / 60, 1e-9);
  EXPECT_EQ(p[0].alt, 0);  // the altitude of the ignored GGA was not taken
}

TEST_F(NmeaImportTest, NoPointWithoutItsOwnFixAndNoEmptyTrack)
{
  // An RMC with an impossible date lets the GGA after it set a position that
  // belongs to no fix; the next file's first fix must not store it.
  const std::string a = Rmc("090000.00", "4806.0000", "01130.0000", "1.0", "311324") +
                        Gga("090000.00", "4900.0000", "01200.0000", "700");
  const std::string b = Rmc("070000.00", "4806.0000", "01130.0000", "1.0", "050324") +
                        Rmc("070005.00", "4806.0050", "01130.0000", "1.0", "050324");
  // A file whose only fix sits at 0, 0 leaves no empty track behind.
  const std::string zero = Rmc("060000.00", "0000.0000", "00000.0000", "1.0", "050324");
  // Two fixes a second and a degree apart: drift correction takes them.
  const std::string jump = Rmc("050000.00", "4806.0000", "01130.0000", "1.0", "050324") +
                           Rmc("050001.00", "4906.0000", "01130.0000", "1.0", "050324");
  ASSERT_EQ(Import({File("a.nma", a), File("zero.nma", zero), File("jump.nma", jump), File("b.nma", b)}), 0);
  ASSERT_EQ(PointsPerTrack(), (std::vector<int>{2}));
  kyPtrList_C lines;
  EXPECT_EQ(proj->QueryLines(&lines, nullptr, true), 1);
  const std::vector<Point> p = Points(0);
  EXPECT_NEAR(p[0].lat, 48.1, 1e-9);
  EXPECT_LT(p[0].time, p[1].time);
}

TEST_F(NmeaImportTest, BrokenInputNeitherCrashesNorStops)
{
  std::string garbage(70000, 'x');  // one line longer than any block
  garbage += "\n";
  std::string nul("$GPRMC,07\0\0\0,A\n", 15);
  const std::string good = Rmc("070900.00", "4806.0000", "01130.0000");
  const std::string bad = nmeasim::BadSentence("GPRMC,070901.00,A,4806.0010,N,01130.0000,E,1.0,0.0,050324,,,A");
  // The last line has no line feed and is taken whole.
  std::string last = Rmc("070902.00", "4806.0020", "01130.0000");
  last.pop_back();
  last.pop_back();
  const std::string folder = dir.file("folder.nma");
  std::filesystem::create_directories(folder);
  ASSERT_EQ(Import({File("empty.nma", ""), folder, dir.file("missing.nma"),
                    File("broken.nma", garbage + nul + good + bad + last)}),
            0);
  ASSERT_EQ(PointsPerTrack(), (std::vector<int>{2}));
  std::vector<std::string> messages;
  for (const auto& s : ui.GetShown())
    messages.push_back(apptest::U8(s.text.GetBuffer()));
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], "Open file " + folder + " fail");
  // No path at all: 13.
  EXPECT_EQ(Import({}), DEVRES_NO_DATA);
}

// A line is held up to 4,096 characters; a longer one is skipped whole, up to
// its line feed, even when a valid sentence ends it.
TEST_F(NmeaImportTest, OverLongLinesAreSkipped)
{
  const std::string a = Rmc("070900.00", "4806.0000", "01130.0000");
  const std::string b = Rmc("070905.00", "4806.0100", "01130.0000");
  const std::string c = Rmc("070910.00", "4806.0200", "01130.0000");
  const size_t own = b.size() - 2;  // b's characters before its CR LF
  const struct {
    size_t padding;  // characters before the sentence b on its line
    bool last;       // b's line is the file's last, without a line feed
    std::vector<int> points;
  } cases[] = {
      {0, false, {3}},
      {4096 - own, false, {3}},  // 4,096 with b's own characters, the line end not counted
      {4097 - own, false, {2}},
      {70000, false, {2}},
      {300000, false, {2}},
      {300000, true, {1}},
  };
  int n = 0;
  for (const auto& k : cases) {
    ResetNmeaImportState();
    created.RemoveAll();
    std::string line = std::string(k.padding, 'x') + b;
    std::string log = a;
    if (k.last)
      log += line.substr(0, line.size() - 2);
    else
      log += line + c;
    ASSERT_EQ(Import({File("long" + std::to_string(n++) + ".nma", log)}), 0);
    EXPECT_EQ(PointsPerTrack(), k.points) << k.padding << (k.last ? " last" : "");
  }
}

TEST_F(NmeaImportTest, CrLfAndCtrlZEndTheData)
{
  const std::string log = Rmc("070900.00", "4806.0000", "01130.0000") + "\x1A" +
                          Rmc("070905.00", "4806.0100", "01130.0000");
  ASSERT_EQ(Import({File("z.nma", log)}), 0);
  EXPECT_EQ(PointsPerTrack(), (std::vector<int>{1}));
}
