// The KESTORA text protocol: the line and block receiver, the commands and the
// block transfer against the simulated device, and the memory image becoming
// POIs and tracks of a real project.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CKestoraSession.h"
#include "hookStandIns.h"
#include "LogImport.h"
#include "devClock.h"
#include "deviceProjectFixture.h"
#include "kestoraSim.h"

typedef std::vector<uint8_t> Bytes;

namespace {

// A 16-byte record: 2010-05-01 09:mm:ss, position and 24-bit speed/altitude.
void PutRecord(Bytes& image, size_t at, int minute, int second, float lon, float lat, int speed, int alt)
{
  // The time packs, from the top bit down, six bits of years since 2006, four of month, five of
  // day, five of hour, six of minute and six of second, and is stored high byte first. For
  // 09:30:15 that is 0x1142978F, written as 11 42 97 8F.
  const uint32_t t = (uint32_t(2010 - 2006) << 26) | (5u << 22) | (1u << 17) | (9u << 12) | (uint32_t(minute) << 6) |
                     uint32_t(second);
  uint8_t* b = &image[at];
  for (int i = 0; i < 4; ++i)
    b[i] = uint8_t(t >> (24 - 8 * i));
  // The two floats are stored low byte first, unlike the time before them. memcpy takes the bit
  // pattern without breaking the aliasing rules.
  uint32_t bits;
  std::memcpy(&bits, &lon, 4);
  for (int i = 0; i < 4; ++i)
    b[4 + i] = uint8_t(bits >> (8 * i));
  std::memcpy(&bits, &lat, 4);
  for (int i = 0; i < 4; ++i)
    b[8 + i] = uint8_t(bits >> (8 * i));
  // Altitude is sign and magnitude, not two's complement: bit 14 is the sign and the 14 bits below
  // hold the size. The size must stay under 16384 and the speed under 512, or the fields run over.
  // Speed 300 with altitude -1234 gives 0x9644D2.
  const uint32_t v = (uint32_t(speed) << 15) | (alt < 0 ? 0x4000u : 0u) | uint32_t(alt < 0 ? -alt : alt);
  b[12] = uint8_t(v >> 16);
  b[13] = uint8_t(v >> 8);
  b[14] = uint8_t(v);
  b[15] = 0;
}

// An entry takes 16 bytes, but the offset fills just the first three, low byte first, and the rest
// keep what the image held. 9000 becomes 28 23 00.
void PutIndex(Bytes& image, int entry, uint32_t offset)
{
  image[size_t(entry) * 16] = uint8_t(offset);
  image[size_t(entry) * 16 + 1] = uint8_t(offset >> 8);
  image[size_t(entry) * 16 + 2] = uint8_t(offset >> 16);
}

// Places left at 0xFF do not decode as records, so a test writes just the records and index
// entries it needs.
Bytes EmptyImage(size_t size) { return Bytes(size, 0xFF); }

}  // namespace

TEST(KestoraReceiver, Lines)
{
  struct Case {
    const char* name;
    // What the receiver waits for: 1 is one line, 3 two lines, 4 a line and then four bytes, 0
    // nothing.
    int wait;
    std::string input;
    std::vector<std::string> lines;
    // 0 once the expected input is complete. A dropped line does not count, so the wait stays at
    // 1.
    int waitAfter;
  } cases[] = {
      {"one line", 1, "$OK!\r\n", {"OK!"}, 0},
      {"two lines, one CR between", 3, "$OK!\r$FINISH\r\n", {"OK!", "FINISH"}, 0},
      {"CR inside a short line", 1, "$AB\rC\r\n", {"AB\rC"}, 0},
      {"CR after a long line drops it", 1, "$ABCDEFGHIJK\rX\r\n", {}, 1},
      {"bytes before $ dropped", 1, "xx$OK!\r\n", {"OK!"}, 0},
      {"nothing expected", 0, "$OK!\r\n", {}, 0},
  };
  for (const Case& c : cases) {
    KestoraFramer framer;
    KestoraFramer::Output out;
    const int after = framer.Feed(reinterpret_cast<const uint8_t*>(c.input.data()), c.input.size(), c.wait, out);
    EXPECT_EQ(out.lines, c.lines) << c.name;
    EXPECT_EQ(after, c.waitAfter) << c.name;
  }

  // Memory query: a line, then four bytes; a lone EOT is not an end reply.
  KestoraFramer framer;
  KestoraFramer::Output out;
  const uint8_t answer[] = {'$', 'O', 'K', '!', '\r', '\n', 0x00, 0x10, 0x00, 0x00};
  EXPECT_EQ(framer.Feed(answer, sizeof answer, 4, out), 0);
  EXPECT_EQ(out.reply, (Bytes{0x00, 0x10, 0x00, 0x00}));
  const uint8_t eot[] = {0x04};
  EXPECT_EQ(framer.Feed(eot, 1, 5, out), 5);
}

TEST(KestoraRecord, Decode)
{
  Bytes image(16);
  PutRecord(image, 0, 30, 15, 11.5f, 48.25f, 300, -1234);
  KestoraRecord_S rec;
  ASSERT_TRUE(KestoraDecodeRecord(image.data(), rec));
  int64_t s = 0;
  rec.time.ToTime64(&s);
  EXPECT_EQ(s, 1272706215);  // 2010-05-01 09:30:15 UTC
  EXPECT_EQ(rec.speed, 300);
  EXPECT_EQ(rec.alt, -1234);
  EXPECT_FLOAT_EQ(float(rec.lat), 48.25f);
  // With the top byte at 0xFF the month field reads 13, which is no date.
  image[0] = 0xFF;
  EXPECT_FALSE(KestoraDecodeRecord(image.data(), rec));
  // 60 still fits the six-bit field and does not spill into the hour, so the decoder has to reject
  // it by range.
  PutRecord(image, 0, 60, 0, 0, 0, 0, 0);  // minute 60
  EXPECT_FALSE(KestoraDecodeRecord(image.data(), rec));
}

class KestoraTest : public DeviceProjectTest {
protected:
  // The code under test waits on this thread, with no windows to keep alive.
  hooktest::ScopedIdlePump pump;
  KestoraTest() : DeviceProjectTest(u"Kes") {}

  void SetUp() override
  {
    DeviceProjectTest::SetUp();
    // A failed ASSERT in the base SetUp returns from that function alone; without this check the
    // set-up would go on with a half-built project.
    if (HasFatalFailure())
      return;
    ASSERT_TRUE(sim.ok());
    ports = std::make_unique<testenv::ScopedEnv>("MIRELTA_PORTS", sim.PortEntry(6).c_str());
    session.Init(3, false, 6, nullptr, nullptr);
  }

  // POIs at 4096 and 4112, points from 8192 to 12032 (241 records), tracks
  // starting where the index table says.
  static Bytes TrackImage()
  {
    Bytes image = EmptyImage(12288);
    // 9000 falls inside the record at 8992, while 12000 is exactly where a record begins, so the
    // split is tried in both positions.
    PutIndex(image, 0, 9000);
    PutIndex(image, 1, 12000);
    PutRecord(image, 4096, 0, 0, 11.0f, 48.0f, 0, 500);
    PutRecord(image, 4112, 0, 1, 11.0f, 48.0f, 0, 500);
    // 240 records one second apart, from 09:30:00 at 8192 to 09:33:59 at 12016.
    for (size_t at = 8192; at + 16 <= 12032; at += 16)
      PutRecord(image, at, 30 + int((at - 8192) / 16 / 60), int((at - 8192) / 16 % 60), 11.5f, 48.1f, 20, 400);
    return image;
  }

  // Members are destroyed in reverse order, so the session goes before the port mapping and the
  // simulated device it talks to.
  testenv::KestoraSim sim;
  std::unique_ptr<testenv::ScopedEnv> ports;
  devScopedClockSpeed_C fast{1};
  CKestoraSession session;
};

TEST_F(KestoraTest, StatusFromTheMemoryQuery)
{
  sim.Config()->reportedUsed = 0x00100000;
  DeviceSettings_S st;
  ASSERT_EQ(session.ReadSettings(st), DEVRES_OK);
  EXPECT_EQ(st.memoryUsed, 1048576);
  // 1048576 bytes are a quarter of 4194304.
  EXPECT_EQ(st.memoryUsedPercent, 25);
  EXPECT_EQ(session.WriteSettings(st), DEVRES_UNSUPPORTED);
  EXPECT_EQ(session.ClearLog(), DEVRES_OK);
  EXPECT_TRUE(sim.erased);
  sim.silent = true;
  EXPECT_EQ(session.ReadSettings(st), DEVRES_UNKNOWN_DEVICE);
}

TEST_F(KestoraTest, DownloadSplitsAtTheIndexTable)
{
  sim.Config()->image = TrackImage();
  // A track starts at the first record whose end lies beyond its index offset. 50 records precede
  // the one at 8992, 188 more precede the one at 12000, and two remain. The record ending exactly
  // at 12000 still belongs to the second track.
  ASSERT_EQ(session.DownloadLog(proj, created, 0), DEVRES_OK);
  using T = std::vector<std::pair<std::string, int>>;
  // Record ending 8208 starts track 1, 9008 track 2, 12016 track 3.
  EXPECT_EQ(Tracks(), (T{{"Track2010/05/01_09:30", 50}, {"Track2010/05/01_09:30", 188}, {"Track2010/05/01_09:33", 2}}));
  EXPECT_EQ(sim.startChar.load(), '1');
  EXPECT_EQ(Pois(), 2);
}

TEST_F(KestoraTest, CorruptedBlocksAndOversizedMemory)
{
  // Vendor 5 replaces the fixture's 3; the transfer is then expected to start with '9' where
  // vendor 3 gives '1'.
  session.Init(5, false, 6, nullptr, nullptr);
  sim.Config()->image = TrackImage();
  sim.corruptBlocks = 2;  // asked for again, then taken
  ASSERT_EQ(session.DownloadLog(proj, created, 0), DEVRES_OK);
  EXPECT_EQ(sim.startChar.load(), '9');
  EXPECT_EQ(created.GetCount(), 3);
  // Clears away the three good tracks before the failing download, after which the list must be
  // empty.
  DeleteLogTracks(created);

  sim.corruptBlocks = 1000;  // never a sound block
  EXPECT_EQ(session.DownloadLog(proj, created, 0), DEVRES_NO_ANSWER);
  EXPECT_TRUE(created.IsEmpty());
  // Sound blocks again, so that the next failure can come from the reported size alone.
  sim.corruptBlocks = 0;

  sim.Config()->reportedUsed = int64_t(CKestoraLink::kMemorySize) + 128;
  // The failed transfer's last NAK may still be on its way to the device.
  ASSERT_TRUE(sim.Sync());
  int naks = sim.naks;
  EXPECT_EQ(session.DownloadLog(proj, created, 0), DEVRES_NO_ANSWER);
  EXPECT_EQ(sim.naks, naks);  // no transfer started
}

TEST_F(KestoraTest, ImportOfImages)
{
  Bytes poisOnly = EmptyImage(8192);
  PutRecord(poisOnly, 4096, 0, 0, 11.0f, 48.0f, 0, 500);
  EXPECT_EQ(session.ImportTrack(proj, poisOnly, created), DEVRES_OK);
  EXPECT_TRUE(created.IsEmpty());
  EXPECT_EQ(Pois(), 1);
  // Long enough to reach past 8192, where the track points begin, but with nothing recorded there.
  EXPECT_EQ(session.ImportTrack(proj, EmptyImage(8192 + 128), created), DEVRES_NO_DATA);
  // One byte short of the 8192 that the POI-only image above has.
  EXPECT_EQ(session.ImportTrack(proj, EmptyImage(8191), created), DEVRES_NO_DATA);
}
