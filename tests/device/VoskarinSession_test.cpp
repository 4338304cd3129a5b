// The VOSKARIN connection: finding the receiver, and track records from its
// memory, a capture file and a track file becoming tracks of a real project.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CVoskarinSession.h"
#include "devClock.h"
#include "deviceProjectFixture.h"
#include "hookStandIns.h"
#include "voskarinSim.h"

using testenv::VoskarinSim;
typedef std::vector<uint8_t> Bytes;

namespace {

// Braces fill the members in order, so {0} is a record whose time is 0 and {time, 91.0} changes
// only the latitude. The altitude is in centimetres and the speed in cm/s: 27778 times 0.036 is
// 1000.008 km/h.
struct Rec {
  uint32_t time;
  double lat = 48.1, lon = 11.5;
  int32_t altCm = 50000;
  uint16_t speed = 100;
};

// The date comes last and has defaults, so most cases give just a time on 2010-05-01;
// VoskarinPackTime takes the date first.
uint32_t At(int hour, int minute, int second, int month = 5, int day = 1, int year = 2010)
{
  return VoskarinPackTime(year, month, day, hour, minute, second);
}

// Joins the records in the 32-byte form, used both for the simulator's ring and for the body of a
// track file. Degrees become units of 1e-7, and the cast drops any fraction.
Bytes Records(const std::vector<Rec>& recs)
{
  Bytes out;
  for (const Rec& r : recs) {
    VoskarinTrackRecord_S rec;
    rec.packedTime = r.time;
    rec.latitude = int32_t(r.lat * 1e7);
    rec.longitude = int32_t(r.lon * 1e7);
    rec.altitude = r.altCm;
    rec.speed = r.speed;
    uint8_t bytes[32];
    VoskarinWriteRecord(rec, bytes);
    out.insert(out.end(), bytes, bytes + 32);
  }
  return out;
}

}  // namespace

TEST(VoskarinTime, PackedTimes)
{
  struct Case {
    uint32_t packed;
    bool valid;
    int64_t seconds;  // since 1970, UTC
  } cases[] = {
      {At(9, 30, 0), true, 1272706200},                 // 2010-05-01 09:30:00
      {At(23, 59, 59, 12, 31), true, 1293839999},       // December stays in its own year
      {VoskarinPackTime(2012, 2, 29, 0, 0, 0), true, 1330473600},
      {0, false, 0},
      {At(9, 30, 0, 5, 0), false, 0},                    // day 0
      {(uint32_t(126) << 22) | (1u << 17) | (24u << 12), false, 0},  // hour 24
      {VoskarinPackTime(2011, 2, 29, 0, 0, 0), false, 0},
  };
  // The time is converted only for valid values; after a refusal, t is not looked at. Hour 24
  // above is put together bit by bit: it fits the five bits below the day at bit 17, yet is no
  // hour of a day.
  for (const Case& c : cases) {
    kyFileTime_S t;
    ASSERT_EQ(VoskarinUnpackTime(c.packed, t), c.valid) << std::hex << c.packed;
    if (c.valid) {
      int64_t s = 0;
      t.ToTime64(&s);
      EXPECT_EQ(s, c.seconds);
    }
  }
}

// Members are destroyed in reverse order, so the session goes first, while the port setting and
// the simulator it talks to still exist.
class VoskarinSessionTest : public DeviceProjectTest {
protected:
  // The code under test waits on this thread, with no windows to keep alive.
  hooktest::ScopedIdlePump pump;
  VoskarinSessionTest() : DeviceProjectTest(u"Vos") {}

  void SetUp() override
  {
    DeviceProjectTest::SetUp();
    // A failed ASSERT in the base SetUp only returns from that function, so it has to be checked
    // for here.
    if (HasFatalFailure())
      return;
    ASSERT_TRUE(sim.ok());
    // The port list must name the simulator before a session looks for it. The 5 is the same
    // number Init gets below; DownloadFailures passes 255 instead and finds no connection.
    ports = std::make_unique<testenv::ScopedEnv>("MIRELTA_PORTS", sim.PortEntry(5).c_str());
    session.Init(3, false, 5, nullptr, nullptr);
  }

  // Each call writes the same in.bin, so a path holds its bytes only until the next call; import a
  // file before writing another.
  std::string WriteFile(const Bytes& bytes)
  {
    std::string path = dir.file("in.bin");
    testenv::WriteBytes(path, bytes);
    return path;
  }

  VoskarinSim sim;
  std::unique_ptr<testenv::ScopedEnv> ports;
  devScopedClockSpeed_C fast{1};
  CVoskarinSession session;
};

TEST_F(VoskarinSessionTest, DownloadSplitsSkipsAndNamesTracks)
{
  sim.Config()->name = "HIKER";
  // Seven records take 0xE0 bytes, and from 0x7FC0 only two of them fit before 0x8000.
  sim.Config()->readPtr = sim.Config()->memBase + 0x7FC0;  // the records wrap round the ring
  sim.StoreRing(Records({
      {At(9, 30, 0)},
      {0},                                   // empty record
      {At(9, 31, 0), 91.0},                  // latitude out of range
      {At(9, 32, 0), 48.1, 11.5, 0, 27778},  // 1000.008 km/h
      {At(9, 35, 0)},                        // exactly 5 minutes later: same track
      {At(9, 40, 1), 48.2, 11.6, 12345, 27777},  // 5 minutes and a second: new track
      {At(9, 41, 0)},
  }));
  DeviceSettings_S status;
  ASSERT_EQ(session.DownloadLog(proj, created, 5, &status), DEVRES_OK);
  EXPECT_EQ(status.deviceName, kyAStr_C("HIKER"));
  using T = std::vector<std::pair<std::string, int>>;
  // Gaps are measured between kept records: 09:35:00 is compared with 09:30:00, as the three
  // between are dropped. 09:40:01 comes 5:01 after 09:35:00 and opens the second track. A name is
  // the device name plus its first point's time, without seconds.
  EXPECT_EQ(Tracks(), (T{{"HIKER2010/05/01_09:30", 2}, {"HIKER2010/05/01_09:40", 2}}));

  // The kept fast point: position, altitude in metres, speed in km/h.
  qelWayPoint_C* p = static_cast<qelLine_C*>(created.GetTail())->GetFirstPoint();
  ASSERT_TRUE(p);
  EXPECT_NEAR(p->GetCoord().lat, 48.2, 1e-7);
  EXPECT_NEAR(p->GetCoord().lon, 11.6, 1e-7);
  EXPECT_NEAR(p->GetAltitude(), 123.45, 1e-6);
}

TEST_F(VoskarinSessionTest, UnnamedDeviceAndNoSplit)
{
  sim.Config()->name = "";
  sim.StoreRing(Records({{At(9, 30, 0)}, {At(12, 0, 0)}}));
  // An interval of 0 turns splitting off, so a gap of two and a half hours stays in one track.
  // Without a device name, "Track" takes its place.
  ASSERT_EQ(session.DownloadLog(proj, created, 0, nullptr), DEVRES_OK);
  using T = std::vector<std::pair<std::string, int>>;
  EXPECT_EQ(Tracks(), (T{{"Track2010/05/01_09:30", 2}}));
}

TEST_F(VoskarinSessionTest, DownloadFailures)
{
  // Both records are dropped, one for time 0 and one for latitude 95, so a download that worked
  // still reports no data.
  sim.StoreRing(Records({{0}, {At(9, 30, 0), 95.0}}));
  EXPECT_EQ(session.DownloadLog(proj, created, 5), DEVRES_NO_DATA);

  sim.corruptReads = 100;  // never a sound block: nothing is imported
  // A good record is stored, so the failure can only come from the damaged reads, not from an
  // empty log.
  sim.StoreRing(Records({{At(9, 30, 0)}}));
  EXPECT_EQ(session.DownloadLog(proj, created, 5), DEVRES_NO_ANSWER);
  EXPECT_TRUE(created.IsEmpty());
  sim.corruptReads = 0;

  CVoskarinSession away;
  away.Init(3, false, 255, nullptr, nullptr);
  EXPECT_EQ(away.DownloadLog(proj, created, 5), DEVRES_NO_CONNECTION);
  // Silence counts as no connection, unlike damaged answers, which give DEVRES_NO_ANSWER above. It
  // comes last because the simulator stays silent from here on.
  sim.silent = true;
  EXPECT_EQ(session.ClearLog(), DEVRES_NO_CONNECTION);
}

TEST_F(VoskarinSessionTest, SettingsThroughTheConnection)
{
  sim.Config()->name = "OLD";
  DeviceSettings_S st;
  ASSERT_EQ(session.ReadSettings(st), DEVRES_OK);
  EXPECT_EQ(st.deviceName, kyAStr_C("OLD"));
  DeviceSettings_S wanted;
  wanted.deviceName = "NEWNAME";
  ASSERT_EQ(session.WriteSettings(wanted), DEVRES_OK);
  EXPECT_EQ(wanted.logInterval, 5);
  EXPECT_EQ(sim.Config()->name, "NEWNAME");
  EXPECT_EQ(session.ClearLog(), DEVRES_OK);
  EXPECT_TRUE(sim.Config()->erased);
}

TEST_F(VoskarinSessionTest, TrackFile)
{
  Bytes header(64, 0);
  // The length 0x000A covers the ten bytes from 0xFD to 'C'; the device name is the text between
  // 0xFD and the comma. Copied to offset 3, the packet does not start the header.
  const Bytes packet{0xA0, 0xA2, 0x00, 0x0A, 0xFD, 'H', 'I', 'K', 'E', 'R', ',', 'A', 'B', 'C', 0xB0, 0xB3};
  std::copy(packet.begin(), packet.end(), header.begin() + 3);
  Bytes file = header;
  Bytes recs = Records({{At(9, 30, 0)}, {At(9, 31, 0)}});
  file.insert(file.end(), recs.begin(), recs.end());
  kyWStr_C path(prjtest::W(WriteFile(file)).c_str());
  ASSERT_EQ(session.ImportLogFile(proj, created, path.GetBuffer(), 5, 1), DEVRES_OK);
  using T = std::vector<std::pair<std::string, int>>;
  EXPECT_EQ(Tracks(), (T{{"HIKER2010/05/01_09:30", 2}}));

  // 96 bytes are a 64-byte header and one whole record, so only the absent packet is wrong. The
  // other file has its packet but ends one byte short of a whole record.
  Bytes noPacket(96, 0);
  Bytes oddLength = file;
  oddLength.pop_back();
  for (const Bytes& bad : {noPacket, oddLength}) {
    kyWStr_C badPath(prjtest::W(WriteFile(bad)).c_str());
    EXPECT_EQ(session.ImportTrackFile(proj, created, badPath.GetBuffer(), 5), DEVRES_NO_CONNECTION);
  }
  // The last argument picks the kind of file: 1 here is a track file, 0 in CaptureFile a capture.
  // With 2 the call returns 2, where 1 reports no connection for the same path.
  EXPECT_EQ(session.ImportLogFile(proj, created, u"/nonexistent/file", 5, 2), 2);
  EXPECT_EQ(session.ImportLogFile(proj, created, u"/nonexistent/file", 5, 1), DEVRES_NO_CONNECTION);
}

TEST_F(VoskarinSessionTest, CaptureFile)
{
  // The two bytes after the payload are the same for every frame, whatever it holds, so the import
  // cannot depend on them matching.
  auto frame = [](const Bytes& payload) {  // length high byte first
    Bytes out{0xA0, 0xA2, uint8_t(payload.size() >> 8), uint8_t(payload.size())};
    out.insert(out.end(), payload.begin(), payload.end());
    out.insert(out.end(), {0x12, 0x34, 0xB0, 0xB3});
    return out;
  };
  // Writes the low n bytes of v, highest first: 2010 is 0x07DA and is stored as 07 DA. The
  // device's own records and index files are separate formats.
  auto be = [](Bytes& p, size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i)
      p[at + size_t(i)] = uint8_t(v >> (8 * (n - 1 - i)));
  };
  // Offsets are written as 1 + n because byte 0 holds the message number and the fields are
  // counted from the byte after it.
  Bytes fix(95, 0);
  fix[0] = 0x29;
  be(fix, 1 + 10, 2010, 2);
  fix[1 + 12] = 5;
  fix[1 + 13] = 1;
  fix[1 + 14] = 9;
  fix[1 + 15] = 30;
  be(fix, 1 + 16, 12999, 2);  // 12.999 s
  be(fix, 1 + 22, 481000000, 4);
  be(fix, 1 + 26, 115000000, 4);
  be(fix, 1 + 34, 50000, 4);
  be(fix, 1 + 39, 1000, 2);
  Bytes skipped = fix;
  skipped[2] = 1;  // the leading word must be 0
  Bytes name{0xFD, 'C', 'A', 'P', ',', 'x'};
  // Two stray bytes stand before the first frame, so the reader has to search for a frame's start.
  Bytes file{0x00, 0x11};
  for (const Bytes& p : {name, fix, skipped, fix}) {
    Bytes f = frame(p);
    file.insert(file.end(), f.begin(), f.end());
  }
  kyWStr_C path(prjtest::W(WriteFile(file)).c_str());
  ASSERT_EQ(session.ImportLogFile(proj, created, path.GetBuffer(), 5, 0), DEVRES_OK);
  using T = std::vector<std::pair<std::string, int>>;
  // Two points come from the two identical fixes, which are not merged; a third would mean the
  // altered one was taken. The name frame comes before the fixes and gives "CAP", the text up to
  // the comma.
  EXPECT_EQ(Tracks(), (T{{"CAP2010/05/01_09:30", 2}}));
  qelWayPoint_C* p = static_cast<qelLine_C*>(created.GetHead())->GetFirstPoint();
  ASSERT_TRUE(p);
  EXPECT_NEAR(p->GetCoord().lat, 48.1, 1e-7);
  EXPECT_NEAR(p->GetAltitude(), 500.0, 1e-6);
}
