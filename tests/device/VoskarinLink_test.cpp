// The VOSKARIN packet link against its simulated receiver on a pseudo-terminal.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>

#include <chrono>
#include <memory>

#include "CKestoraLink.h"
#include "CVoskarinLink.h"
#include "devClock.h"
#include "hookStandIns.h"
#include "testEnv.h"
#include "voskarinSim.h"

using testenv::VoskarinSim;
typedef std::vector<uint8_t> Bytes;

// Checks the frame layout: A0 A2, payload length, payload, checksum, B0 B3, with both 16-bit
// numbers low byte first. Start, length, checksum and end take two bytes each, which makes the
// eight bytes added to a payload.
TEST(VoskarinFraming, PacketsAndChecksums)
{
  struct Case {
    Bytes payload;
    Bytes packet;
  } cases[] = {
      {{0x20}, {0xA0, 0xA2, 0x01, 0x00, 0x20, 0x20, 0x00, 0xB0, 0xB3}},
      // byte sum 0x8123 keeps only 15 bits: 0x0123, low byte first
      {Bytes(0x81, 0xFF), {}},
      {{}, {0xA0, 0xA2, 0x00, 0x00, 0x00, 0x00, 0xB0, 0xB3}},
  };
  Bytes big(0x81, 0xFF);
  big.push_back(0xA4);  // 0x81 * 0xFF + 0xA4 = 0x8123
  // The sum has bit 15 set, and 0x8123 & 0x7FFF = 0x0123.
  EXPECT_EQ(VoskarinChecksum(big.data(), big.size()), 0x0123);
  Bytes framed = VoskarinFrame(big);
  ASSERT_EQ(framed.size(), big.size() + 8);
  // The payload is 0x81 + 1 = 0x82 bytes long. Its checksum follows the four bytes of start and
  // length and the payload itself, hence the offsets 4 and 5 plus the size.
  EXPECT_EQ(framed[2], 0x82);
  EXPECT_EQ(framed[3], 0x00);
  EXPECT_EQ(framed[4 + big.size()], 0x23);
  EXPECT_EQ(framed[5 + big.size()], 0x01);
  for (const Case& c : cases) {
    if (!c.packet.empty()) {
      EXPECT_EQ(VoskarinFrame(c.payload), c.packet);
    }
  }
}

// The receiver: the framer fed as reads would feed it, the link handed the
// packets; no port.
TEST(VoskarinReceiver, FramingTable)
{
  Bytes ack = VoskarinSim::Frame({0x0C});
  Bytes data = VoskarinSim::Frame({0x03, 0x11, 0x22});
  auto cat = [](std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
      out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  Bytes badEnd1 = ack, badEnd2 = ack;
  // Counted from the end, size - 2 is B0 and size - 1 is B3. Each copy spoils one of them and
  // leaves length, payload and checksum intact.
  badEnd1[badEnd1.size() - 2] = 0xB1;
  badEnd2[badEnd2.size() - 1] = 0xB4;
  // FE 10 is the length field, low byte first: 0x10FE = 4350.
  Bytes oversize{0xA0, 0xA2, 0xFE, 0x10};  // 4350 payload bytes
  oversize.resize(4 + 4350 + 4, 0x01);
  // completes tells whether the input yields at least one packet. Noise, or an A0 followed by
  // 0x55, must not cost the frame behind it, but a doubled A0 is expected to lose that frame.
  struct Case {
    const char* name;
    Bytes input;
    bool completes;
  } cases[] = {
      {"garbage before the start", cat({{0x00, 0x13, 0xB0, 0xB3}, ack}), true},
      {"A0 not followed by A2", cat({{0xA0, 0x55}, ack}), true},
      {"A0 A0 A2 restarts", cat({{0xA0}, ack}), false},
      {"wrong byte after checksum", badEnd1, false},
      {"wrong last byte", badEnd2, false},
      {"oversized payload dropped", oversize, false},
  };
  for (const Case& c : cases) {
    // Each row gets a new framer, since an input that ends in the middle of a packet would leave
    // its state to the next row.
    VoskarinFramer framer;
    EXPECT_EQ(!framer.Feed(c.input.data(), c.input.size()).empty(), c.completes) << c.name;
  }

  // An oversized packet does not make the receiver refuse the next one.
  VoskarinFramer after;
  EXPECT_EQ(after.Feed(oversize.data(), oversize.size()).size(), 0u);
  EXPECT_EQ(after.Feed(ack.data(), ack.size()).size(), 1u);

  // Split over two reads, then two packets in one read.
  CVoskarinLink link(3, 1, 115200, false);
  VoskarinFramer framer;
  // The frame is 3 + 8 = 11 bytes, and the first five end just after the id 0x03. Nothing may come
  // out until the other six arrive, so the framer has to keep its place between calls. The reply
  // then holds 11 22 without the id.
  EXPECT_TRUE(framer.Feed(data.data(), 5).empty());
  auto packets = framer.Feed(data.data() + 5, data.size() - 5);
  ASSERT_EQ(packets.size(), 1u);
  link.Receive(packets[0]);
  Bytes reply;
  ASSERT_TRUE(link.TakeReply(reply));
  EXPECT_EQ(reply, (Bytes{0x11, 0x22}));

  Bytes two = cat({VoskarinSim::Frame({0x03, 0x01}), VoskarinSim::Frame({0x03, 0x02})});
  packets = framer.Feed(two.data(), two.size());
  ASSERT_EQ(packets.size(), 2u);
  link.Receive(packets[0]);
  ASSERT_TRUE(link.TakeReply(reply));
  EXPECT_EQ(reply, Bytes{0x01});
  link.Receive(packets[1]);
  ASSERT_TRUE(link.TakeReply(reply));
  EXPECT_EQ(reply, Bytes{0x02});
}

// The framer still returns this packet, because its start, length and end are right; the checksum
// is judged in Receive. There the packet is counted as bad and gives no reply, yet the reply flag
// is raised, so a waiting command need not sit out its time limit.
TEST(VoskarinReceiver, WrongChecksumNeverBecomesData)
{
  CVoskarinLink link(3, 1, 115200, false);
  Bytes bad = VoskarinSim::Frame({0x03, 0x41, 0x42}, true);
  VoskarinFramer framer;
  auto packets = framer.Feed(bad.data(), bad.size());
  ASSERT_EQ(packets.size(), 1u);
  link.Receive(packets[0]);
  Bytes reply;
  EXPECT_FALSE(link.TakeReply(reply));
  EXPECT_EQ(link.BadPackets(), 1);
  EXPECT_TRUE(link.ReplyFlag());  // the waiting command is told at once
}

// Gives each test a simulated receiver and a link that is not connected yet. The simulator's
// terminal is published as port 4 in MIRELTA_PORTS, which has to match the 4 the link is built
// with. The link is declared last and so destroyed first, while simulator, port list and clock
// setting still exist.
class VoskarinLinkTest : public ::testing::Test {
protected:
  // The code under test waits on this thread, with no windows to keep alive.
  hooktest::ScopedIdlePump pump;
  void SetUp() override
  {
    ASSERT_TRUE(sim.ok());
    ports = std::make_unique<testenv::ScopedEnv>("MIRELTA_PORTS", sim.PortEntry(4).c_str());
  }

  DeviceResult Connect()
  {
    DeviceProgress_S progress;
    return link.Connect(progress);
  }

  // n records of 32 bytes, each filled with its number.
  static Bytes Records(int n)
  {
    // The fill byte wraps after 255, so record 256 is filled with 0 again. The longer tests store
    // more than 256 records, and there the contents repeat.
    Bytes out;
    for (int i = 0; i < n; ++i)
      out.insert(out.end(), 32, uint8_t(i));
    return out;
  }

  VoskarinSim sim;
  std::unique_ptr<testenv::ScopedEnv> ports;
  devScopedClockSpeed_C fast{1};
  CVoskarinLink link{3, 4, 115200, false};
};

TEST_F(VoskarinLinkTest, ConnectHandshakesAndSpacesPackets)
{
  ASSERT_EQ(Connect(), DEVRES_OK);
  EXPECT_TRUE(link.IsOpen());
  DeviceSettings_S st;
  DeviceProgress_S progress;
  ASSERT_EQ(link.ReadStatus(st, progress), DEVRES_OK);
  link.Disconnect();
  EXPECT_FALSE(link.IsOpen());
  ASSERT_TRUE(sim.Sync());  // all that was sent has arrived
  // The sequence covers connect, status and disconnect; the last 0xD6 is the parting sync from
  // Disconnect.
  EXPECT_EQ(sim.Ids(), (Bytes{0xD6, 0xD8, 0x20, 0x1C, 0xD6}));
  // Written packets are at least 80 device ms (80 real ms here) apart.
  // Seen from the device a late read of one packet shortens the next gap, so
  // single gaps get some slack and the whole run is held to the pause.
  std::vector<VoskarinSim::Received> log = sim.Log();
  auto ms = [](auto d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
  ASSERT_GE(log.size(), 2u);
  for (size_t i = 1; i < log.size(); ++i)
    EXPECT_GE(ms(log[i].at - log[i - 1].at), 10) << i;
  // Measured from the first packet to the last: five packets have four gaps, so the run must take
  // at least 4 * 18 = 72 ms, though a single gap may shrink to 10 ms.
  EXPECT_GE(ms(log.back().at - log.front().at), 18 * int64_t(log.size() - 1));
}

// Separates the two ways a connection fails: a port that opens but stays silent is an unknown
// device, a port that cannot be opened is no connection. After the silent case the link must have
// closed the port again.
TEST_F(VoskarinLinkTest, ConnectFailures)
{
  sim.silent = true;
  EXPECT_EQ(Connect(), DEVRES_UNKNOWN_DEVICE);
  EXPECT_FALSE(link.IsOpen());
  ASSERT_TRUE(sim.Sync());  // all that was sent has arrived
  EXPECT_EQ(sim.CountId(0xD6), 2 + 1);  // two tries, then the parting sync

  // MIRELTA_PORTS lists only port 4, so port 9 leads nowhere.
  CVoskarinLink nowhere(3, 9, 115200, false);
  DeviceProgress_S progress;
  EXPECT_EQ(nowhere.Connect(progress), DEVRES_NO_CONNECTION);
}

TEST_F(VoskarinLinkTest, ReadStatusFillsSettings)
{
  sim.Config()->name = "HIKER";
  // The read pointer is set before StoreRing, which lays the data down from there. 0x6000 + 0x4000
  // = 0xA000 passes the ring's 0x8000 bytes, so the write pointer ends at offset 0x2000. Usage has
  // to be counted across the wrap: 0x4000 of 0x8000 is 50 percent.
  sim.Config()->readPtr = sim.Config()->memBase + 0x6000;
  sim.StoreRing(Records(0x4000 / 32));  // wraps: write pointer ends below the read pointer
  ASSERT_EQ(Connect(), DEVRES_OK);
  DeviceSettings_S st;
  DeviceProgress_S progress;
  ASSERT_EQ(link.ReadStatus(st, progress), DEVRES_OK);
  EXPECT_EQ(st.deviceName, kyAStr_C("HIKER"));
  EXPECT_EQ(st.deviceNameRead, 1);
  EXPECT_EQ(st.waypointCount, 7);
  EXPECT_EQ(st.routeCount, 2);
  EXPECT_EQ(st.infoWord, 0x01020304);
  EXPECT_EQ(st.portNumber, 4);
  EXPECT_EQ(st.memorySpan, 0x8000);
  EXPECT_EQ(st.memoryUsedPercent, 50);
}

TEST_F(VoskarinLinkTest, MemoryAnswersOutOfBounds)
{
  // Size 0 has no percentage to work out and is reported as -1 with success, while impossible
  // sizes and pointers fail the read. percent is compared only for rows that succeed; the 0 in the
  // others has no meaning.
  struct Case {
    const char* name;
    uint32_t size, rd, wr;
    DeviceResult result;
    int percent;
  } cases[] = {
      {"size 0 gives unknown usage", 0, 0x10000, 0x10000, DEVRES_OK, -1},
      {"size beyond any memory", CVoskarinLink::kMaxMemorySize + 1, 0x10000, 0x10000, DEVRES_NO_ANSWER, 0},
      {"read pointer outside the ring", 0x8000, 0x20000, 0x10000, DEVRES_NO_ANSWER, 0},
  };
  // All rows share one connection, so a refused answer must not disturb the next status read.
  ASSERT_EQ(Connect(), DEVRES_OK);
  for (const Case& c : cases) {
    sim.Config()->memSize = c.size;
    sim.Config()->readPtr = c.rd;
    sim.Config()->writePtr = c.wr;
    DeviceSettings_S st;
    DeviceProgress_S progress;
    EXPECT_EQ(link.ReadStatus(st, progress), c.result) << c.name;
    if (c.result == DEVRES_OK) {
      EXPECT_EQ(st.memoryUsedPercent, c.percent) << c.name;
    }
  }
}

// An acknowledgement in place of data must end the query as unanswered and not pass for an empty
// answer. Connect succeeds with the same setting on.
TEST_F(VoskarinLinkTest, AcknowledgementWhereDataWasExpected)
{
  sim.ackForData = true;
  ASSERT_EQ(Connect(), DEVRES_OK);
  EXPECT_EQ(link.QueryInfo(), DEVRES_NO_ANSWER);
}

TEST_F(VoskarinLinkTest, ReadTrackMemoryStraightAndWrapped)
{
  // The ring is 0x8000 bytes and a block at most 4096. The second row's 8512 bytes take blocks of
  // 4096, 4096 and 320. The third has 0x1000 bytes up to the ring's end and 0x820 more from its
  // start. The last is a single record at 0x7FE0, whose 32 bytes end exactly at 0x8000, so nothing
  // is left to read from the start.
  struct Case {
    const char* name;
    uint32_t readOffset;
    int records;
  } cases[] = {
      {"empty ring", 0x100, 0},
      {"no wrap, three blocks", 0x40, (2 * 4096 + 320) / 32},
      {"wraps", 0x7000, (0x1000 + 0x820) / 32},
      {"fills to the ring's end", 0x7FE0, 1},
  };
  ASSERT_EQ(Connect(), DEVRES_OK);
  for (const Case& c : cases) {
    sim.Config()->readPtr = sim.Config()->memBase + c.readOffset;
    Bytes stored = Records(c.records);
    sim.StoreRing(stored);
    Bytes file;
    DeviceSettings_S st;
    DeviceProgress_S progress;
    EXPECT_EQ(link.ReadTrackMemory(file, st, progress), DEVRES_OK) << c.name;
    EXPECT_EQ(file, stored) << c.name;
    EXPECT_EQ(progress.pos, 100);
  }
  // One acknowledgement per block read.
  ASSERT_TRUE(sim.Sync());  // all that was sent has arrived
  EXPECT_EQ(sim.CountId(0x0C), sim.CountId(0x14));
}

// ReadTrackMemory first asks for the status itself and then reads blocks, and the two differ: a
// spoiled status answer fails the read at once, a spoiled block is requested again. The 64 records
// are 2048 bytes and fit in one block.
TEST_F(VoskarinLinkTest, CorruptedBlocksAreAskedForAgainOrFail)
{
  sim.Config()->readPtr = sim.Config()->memBase;
  Bytes stored = Records(64);
  sim.StoreRing(stored);
  ASSERT_EQ(Connect(), DEVRES_OK);
  DeviceSettings_S st;
  DeviceProgress_S progress;
  ASSERT_EQ(link.ReadStatus(st, progress), DEVRES_OK);

  sim.corruptAnswers = 1;  // the status answer: no re-request, the read fails
  Bytes file;
  EXPECT_EQ(link.ReadTrackMemory(file, st, progress), DEVRES_NO_ANSWER);

  sim.corruptReads = 1;
  ASSERT_EQ(link.ReadTrackMemory(file, st, progress), DEVRES_OK);
  EXPECT_EQ(file, stored);
  // The count runs on over the link's life: one spoiled status answer and one spoiled block.
  EXPECT_EQ(link.BadPackets(), 2);

  // More spoiled answers than the link has retries for. The file is emptied first, so that finding
  // it empty afterwards proves that nothing was added.
  sim.corruptReads = 100;
  file.clear();
  EXPECT_EQ(link.ReadTrackMemory(file, st, progress), DEVRES_NO_ANSWER);
  sim.corruptReads = 0;
  EXPECT_TRUE(file.empty());  // no corrupted byte reaches the file

  // A block shorter than requested must fail as well, not only one with a wrong checksum.
  sim.shortReadAnswer = true;
  file.clear();
  EXPECT_EQ(link.ReadTrackMemory(file, st, progress), DEVRES_NO_ANSWER);
}

// 40 bytes are one record of 32 and 8 bytes over. The transfer itself works and all 40 bytes are
// handed back, but the result reports that they do not divide into whole records.
TEST_F(VoskarinLinkTest, PartialRecordsGiveReadFailed)
{
  sim.Config()->readPtr = sim.Config()->memBase;
  sim.StoreRing(Bytes(40, 0x11));
  ASSERT_EQ(Connect(), DEVRES_OK);
  Bytes file;
  DeviceSettings_S st;
  DeviceProgress_S progress;
  EXPECT_EQ(link.ReadTrackMemory(file, st, progress), DEVRES_READ_FAILED);
  EXPECT_EQ(file.size(), 40u);
}

static int g_cancelAfter;
// Only DEVPROG_BYTES reports count down; other codes pass without touching the counter. Starting
// from 1, the first such report brings it to 0 and cancels. Set the counter before each use, as
// nothing resets it.
static bool CancelAfter(int, void*, int code, ...) { return code != DEVPROG_BYTES || --g_cancelAfter > 0; }

TEST_F(VoskarinLinkTest, CancelKeepsWhatWasRead)
{
  sim.Config()->readPtr = sim.Config()->memBase;
  sim.StoreRing(Records(3 * 4096 / 32));
  ASSERT_EQ(Connect(), DEVRES_OK);
  g_cancelAfter = 1;
  Bytes file;
  DeviceSettings_S st;
  DeviceProgress_S progress;
  progress.Init(CancelAfter, nullptr, 10, 90);
  EXPECT_EQ(link.ReadTrackMemory(file, st, progress), DEVRES_CANCELLED);
  // Three blocks are stored and the cancel comes at the first byte report, so exactly the block
  // already read remains.
  EXPECT_EQ(file.size(), 4096u);
}

// Setting the name the device already has sends no 0x43 at all, and a longer name is cut to 12
// characters. The calls after that show that bad arguments are refused before anything reaches the
// port.
TEST_F(VoskarinLinkTest, DeviceNameAndRefusedArguments)
{
  sim.Config()->name = "HIKER";
  ASSERT_EQ(Connect(), DEVRES_OK);
  DeviceSettings_S wanted;
  DeviceProgress_S progress;
  wanted.deviceName = "HIKER";
  EXPECT_EQ(link.SetDeviceName(wanted, progress), DEVRES_OK);
  ASSERT_TRUE(sim.Sync());  // all that was sent has arrived
  EXPECT_EQ(sim.CountId(0x43), 0);
  wanted.deviceName = "ABCDEFGHIJKLMNOPQRST";
  EXPECT_EQ(link.SetDeviceName(wanted, progress), DEVRES_OK);
  EXPECT_EQ(sim.Config()->name, "ABCDEFGHIJKL");

  size_t before = sim.Log().size();
  Bytes file;
  int index = 0;
  // Routes can be asked for by the indices 0 to 19, so 20 is the first one refused. The 31 bytes
  // on the next line are less than one waypoint record.
  EXPECT_EQ(link.QueryRoute(file, 20), DEVRES_NO_ANSWER);
  EXPECT_EQ(link.AddWaypoint(Bytes(31, 0), index), DEVRES_NO_ANSWER);
  EXPECT_EQ(link.EraseTrackMemory(progress), DEVRES_OK);
  EXPECT_TRUE(sim.Config()->erased);
  ASSERT_TRUE(sim.Sync());  // all that was sent has arrived
  EXPECT_EQ(sim.Log().size(), before + 1);  // only the erase went out
}

TEST_F(VoskarinLinkTest, GarbageBetweenAnswersIsSkipped)
{
  sim.garbageBefore = true;
  ASSERT_EQ(Connect(), DEVRES_OK);
  EXPECT_EQ(link.QueryInfo(), DEVRES_OK);
}

// ---- waypoint and route transfer

#include "VoskarinRecords.h"

namespace {

struct ProgressLog {
  std::vector<std::pair<int, int>> calls;  // position, code
  int cancelAtStep = 0;                    // the n-th step (from 1) cancels
  int steps = 0;
};

// Records every report and returns false at the chosen step to cancel. The first call and those at
// position 90 or above are not counted as steps. steps is raised before it is compared, so a
// cancelAtStep of 0 never matches.
bool LogProgress(int pos, void* user, int code, ...)
{
  auto* log = static_cast<ProgressLog*>(user);
  log->calls.emplace_back(pos, code);
  if (code == DEVPROG_UPLOAD_DEST || code == DEVPROG_READ_LOG) {
    // The start and end reports come at the range's ends; steps between.
    if (log->calls.size() > 1 && pos < 90 && ++log->steps == log->cancelAtStep)
      return false;
  }
  return true;
}

// The fixed time stamp makes two records of the same place equal byte for byte, so tests can
// compare whole records.
Bytes WaypointRecord(const kyWChar* name, double lat, double lon)
{
  Bytes r(kVoskarinWaypointSize);
  VoskarinEncodeWaypoint(name, lat, lon, VoskarinStamp_S{2026, 1, 2, 3, 4, 5}, r.data());
  return r;
}

Bytes RouteRecord(const kyWChar* name, const std::vector<uint16_t>& points)
{
  Bytes r(kVoskarinRouteSize);
  VoskarinEncodeRoute(name, points, r.data());
  return r;
}

Bytes Cat(const std::vector<Bytes>& parts)
{
  Bytes out;
  for (const Bytes& p : parts)
    out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Selects the logged packets that start with the id and returns what follows it. Call Sync on the
// simulator first, or the last packets may not be logged yet.
std::vector<Bytes> Payloads(VoskarinSim& sim, uint8_t id)
{
  std::vector<Bytes> out;
  for (const VoskarinSim::Received& r : sim.Log())
    if (!r.payload.empty() && r.payload[0] == id)
      out.emplace_back(r.payload.begin() + 1, r.payload.end());
  return out;
}

}  // namespace

// The device hands out the indices, here from 500, and WriteWaypoints collects them in a file of
// their own. Reading back shows what a record does to a name: "Riverside" is cut to six characters
// and the accent of "Café" is dropped.
TEST_F(VoskarinLinkTest, WaypointsAreWrittenAndReadBack)
{
  sim.Config()->nextWaypointIndex = 500;
  ASSERT_EQ(Connect(), DEVRES_OK);
  const std::vector<Bytes> records = {WaypointRecord(u"Riverside", 25.0339, 121.5645),
                                      WaypointRecord(u"Caf\u00e9", -33.8688, 151.2093),
                                      WaypointRecord(u"Hill", 0.5, -0.25)};
  Bytes indices;
  ProgressLog log;
  DeviceProgress_S progress;
  progress.Init(LogProgress, &log, 10, 70);
  ASSERT_EQ(link.WriteWaypoints(Cat(records), progress, indices), DEVRES_OK);
  EXPECT_EQ(VoskarinReadIndexFile(indices), (std::vector<int32_t>{500, 501, 502}));
  // Start, one step a record (20 apart), end at the maximum.
  EXPECT_EQ(log.calls, (std::vector<std::pair<int, int>>{{10, 114}, {30, 114}, {50, 114}, {69, 114}, {70, 114}}));
  ASSERT_TRUE(sim.Sync());  // all that was sent has arrived
  EXPECT_EQ(Payloads(sim, 0x3C), records);  // the records go out as they are

  DeviceSettings_S st;
  DeviceProgress_S plain;
  // ReadWaypoints takes the number of records to request from st.waypointCount, so the status has
  // to be read first.
  ASSERT_EQ(link.ReadStatus(st, plain), DEVRES_OK);
  EXPECT_EQ(st.waypointCount, 3);
  Bytes file;
  ASSERT_EQ(link.ReadWaypoints(file, st, plain), DEVRES_OK);
  std::vector<VoskarinWaypoint_S> back = VoskarinDecodeWaypoints(file);
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[0].index, 500);
  EXPECT_EQ(std::u16string(back[0].name.GetBuffer()), u"Rivers");
  EXPECT_NEAR(back[0].latitude, 25.0339, 1e-7);
  EXPECT_EQ(std::u16string(back[1].name.GetBuffer()), u"Cafe");
  EXPECT_EQ(back[2].index, 502);
  EXPECT_NEAR(back[2].longitude, -0.25, 1e-7);
}

// One request covers at most 32 waypoints, so 40 are read as 32 and 8. With the range 20 to 70 the
// first request reaches 20 + 50 / 2 = 45, and the second is held at 69, below the maximum.
TEST_F(VoskarinLinkTest, FortyWaypointsAreReadInTwoRequests)
{
  std::vector<Bytes> stored;
  for (int i = 0; i < 40; ++i) {
    Bytes r = WaypointRecord(u"W", i, -i);
    r[2] = uint8_t(i);
    stored.push_back(r);
  }
  sim.SetWaypoints(stored);
  ASSERT_EQ(Connect(), DEVRES_OK);
  DeviceSettings_S st;
  DeviceProgress_S progress;
  ASSERT_EQ(link.ReadStatus(st, progress), DEVRES_OK);
  ProgressLog log;
  progress.Init(LogProgress, &log, 20, 70);
  Bytes file;
  ASSERT_EQ(link.ReadWaypoints(file, st, progress), DEVRES_OK);
  EXPECT_EQ(file, Cat(stored));
  EXPECT_EQ(log.calls, (std::vector<std::pair<int, int>>{{20, 114}, {45, 106}, {69, 106}, {70, 114}}));
  ASSERT_TRUE(sim.Sync());  // all that was sent has arrived
  // First index, count, then the byte 1.
  EXPECT_EQ(Payloads(sim, 0x28), (std::vector<Bytes>{{0, 0, 0, 0, 32, 0, 1}, {32, 0, 0, 0, 8, 0, 1}}));
}

// The refused second waypoint is entered as -1 and the third is never sent, so the index file
// tells how far the write came. Progress still runs to 100.
TEST_F(VoskarinLinkTest, RefusedWaypointStopsTheWrite)
{
  sim.refuseWaypointAt = 2;
  ASSERT_EQ(Connect(), DEVRES_OK);
  Bytes indices;
  DeviceProgress_S progress;
  const Bytes records = Cat({WaypointRecord(u"A", 1, 1), WaypointRecord(u"B", 2, 2), WaypointRecord(u"C", 3, 3)});
  EXPECT_EQ(link.WriteWaypoints(records, progress, indices), DEVRES_NO_ANSWER);
  EXPECT_EQ(VoskarinReadIndexFile(indices), (std::vector<int32_t>{0, -1}));
  EXPECT_EQ(progress.pos, 100);
  ASSERT_TRUE(sim.Sync());  // all that was sent has arrived
  EXPECT_EQ(sim.CountId(0x3C), 2);
  EXPECT_EQ(sim.Config()->waypointStore.size(), 1u);  // the first stays in the device

  // Nothing to write sends nothing and gives no index.
  indices.clear();
  EXPECT_EQ(link.WriteWaypoints(Bytes(31, 0), progress, indices), DEVRES_OK);
  EXPECT_TRUE(indices.empty());
  ASSERT_TRUE(sim.Sync());
  EXPECT_EQ(sim.CountId(0x3C), 2);
}

// A step is reported before its record is sent. Step 1 lets A through and step 2 cancels ahead of
// B, so one index and one stored waypoint remain.
TEST_F(VoskarinLinkTest, CancelKeepsWhatWasWritten)
{
  ASSERT_EQ(Connect(), DEVRES_OK);
  ProgressLog log;
  log.cancelAtStep = 2;
  DeviceProgress_S progress;
  progress.Init(LogProgress, &log, 0, 100);
  Bytes indices;
  const Bytes records = Cat({WaypointRecord(u"A", 1, 1), WaypointRecord(u"B", 2, 2), WaypointRecord(u"C", 3, 3)});
  EXPECT_EQ(link.WriteWaypoints(records, progress, indices), DEVRES_CANCELLED);
  EXPECT_EQ(VoskarinReadIndexFile(indices), (std::vector<int32_t>{0}));
  EXPECT_EQ(sim.Config()->waypointStore.size(), 1u);
}

// Routes, unlike waypoints, are requested one at a time: each 0x24 packet starts with the route's
// index, low byte first. Deleting takes a single command for the whole list, and the counts are
// read from the device again to confirm it.
TEST_F(VoskarinLinkTest, RoutesAreWrittenReadAndCleared)
{
  ASSERT_EQ(Connect(), DEVRES_OK);
  const std::vector<Bytes> routes = {RouteRecord(u"Route01", {0, 1, 2}), RouteRecord(u"Empty", {})};
  Bytes indices;
  DeviceProgress_S progress;
  ASSERT_EQ(link.WriteRoutes(Cat(routes), progress, indices), DEVRES_OK);
  EXPECT_EQ(VoskarinReadIndexFile(indices), (std::vector<int32_t>{0, 1}));
  DeviceSettings_S st;
  ASSERT_EQ(link.ReadStatus(st, progress), DEVRES_OK);
  EXPECT_EQ(st.routeCount, 2);
  Bytes file;
  ASSERT_EQ(link.ReadRoutes(file, st, progress), DEVRES_OK);
  EXPECT_EQ(file, Cat(routes));
  ASSERT_TRUE(sim.Sync());  // all that was sent has arrived
  EXPECT_EQ(Payloads(sim, 0x3D), routes);
  EXPECT_EQ(Payloads(sim, 0x24), (std::vector<Bytes>{{0, 0, 0, 0, 0, 0, 1}, {1, 0, 0, 0, 0, 0, 1}}));

  ASSERT_EQ(link.DeleteAllWaypoints(progress), DEVRES_OK);
  ASSERT_EQ(link.DeleteAllRoutes(progress), DEVRES_OK);
  ASSERT_EQ(link.ReadStatus(st, progress), DEVRES_OK);
  EXPECT_EQ(st.waypointCount, 0);
  EXPECT_EQ(st.routeCount, 0);
  ASSERT_TRUE(sim.Sync());
  EXPECT_EQ(Payloads(sim, 0x37), (std::vector<Bytes>{{0, 0, 0xF0, 0}}));
  EXPECT_EQ(Payloads(sim, 0x35), (std::vector<Bytes>{{0, 0, 0xF0, 0}}));
}

// Indices 0 to 19 can be requested, so 21 routes give 20 requests and then a failure that is
// decided without sending a 21st.
TEST_F(VoskarinLinkTest, ShortAndOverlongListAnswers)
{
  std::vector<Bytes> routes;
  for (int i = 0; i < 21; ++i)
    routes.push_back(RouteRecord(u"R", {uint16_t(i)}));
  sim.SetRoutes(routes);
  sim.SetWaypoints({WaypointRecord(u"A", 1, 1), WaypointRecord(u"B", 2, 2)});
  ASSERT_EQ(Connect(), DEVRES_OK);
  DeviceSettings_S st;
  DeviceProgress_S progress;
  ASSERT_EQ(link.ReadStatus(st, progress), DEVRES_OK);
  ASSERT_EQ(st.routeCount, 21);

  // A route the device cannot be asked for ends the read with 2; the routes
  // read before it stay.
  Bytes file;
  EXPECT_EQ(link.ReadRoutes(file, st, progress), DEVRES_NO_ANSWER);
  EXPECT_EQ(file, Cat(std::vector<Bytes>(routes.begin(), routes.begin() + 20)));
  ASSERT_TRUE(sim.Sync());  // all that was sent has arrived
  EXPECT_EQ(sim.CountId(0x24), 20);

  // Short answers: a waypoint's partial record is dropped, a route is laid
  // over 0xFF.
  sim.shortListAnswer = true;
  file.clear();
  EXPECT_EQ(link.ReadWaypoints(file, st, progress), DEVRES_OK);
  EXPECT_EQ(file, WaypointRecord(u"A", 1, 1));
  // Limits the read to the first route. Its answer comes one byte short, so the last byte keeps
  // the 0xFF that the buffer was filled with.
  st.routeCount = 1;
  file.clear();
  EXPECT_EQ(link.ReadRoutes(file, st, progress), DEVRES_OK);
  ASSERT_EQ(file.size(), kVoskarinRouteSize);
  Bytes want = routes[0];
  want.back() = 0xFF;
  EXPECT_EQ(file, want);

  // Asking for more waypoints than the device has: the missing ones fail.
  sim.shortListAnswer = false;
  // Set by hand to more than the two waypoints stored. The link trusts this count, so it asks for
  // records the device cannot supply.
  st.waypointCount = 40;
  file.clear();
  EXPECT_EQ(link.ReadWaypoints(file, st, progress), DEVRES_NO_ANSWER);
}

TEST_F(VoskarinLinkTest, SilentDeviceFailsTheTransfer)
{
  // The handshake needs answers, so the device goes silent only after connecting. The clock is
  // sped up after that as well.
  ASSERT_EQ(Connect(), DEVRES_OK);
  devScopedClockSpeed_C faster(20);  // 5-second waits in a quarter second
  sim.silent = true;
  Bytes indices, file;
  DeviceProgress_S progress;
  EXPECT_EQ(link.WriteWaypoints(WaypointRecord(u"A", 1, 1), progress, indices), DEVRES_NO_ANSWER);
  EXPECT_EQ(VoskarinReadIndexFile(indices), (std::vector<int32_t>{-1}));
  EXPECT_EQ(link.WriteRoutes(RouteRecord(u"R", {}), progress, indices), DEVRES_NO_ANSWER);
  DeviceSettings_S st;
  // A silent device cannot report its counts. They are set by hand because a count of 0 would give
  // the reads nothing to ask for.
  st.waypointCount = 3;
  st.routeCount = 1;
  EXPECT_EQ(link.ReadWaypoints(file, st, progress), DEVRES_NO_ANSWER);
  EXPECT_EQ(link.ReadRoutes(file, st, progress), DEVRES_NO_ANSWER);
  EXPECT_EQ(link.DeleteAllWaypoints(progress), DEVRES_NO_ANSWER);
  EXPECT_TRUE(file.empty());
}

TEST(DeviceLineTrace, TraceFilesAreTheUsersAloneInTheStateFolder)
{
  // Both lines' traces go to the program's state folder (never a fixed name
  // in the shared temporary folder), 0600 from the start whatever the umask,
  // and never through a link put in their place.
  const char* names[] = {"VOSKARIN_COM_LOG.txt", "KESTORA_COM_LOG.txt"};
  for (const mode_t mask : {mode_t(022), mode_t(077), mode_t(002)}) {
    SCOPED_TRACE(testing::Message() << "umask 0" << std::oct << mask);
    testenv::TempDir dir;
    // With MIRELTA_STATE_DIR unset, the folder is "mirelta" below XDG_STATE_HOME. TMPDIR points to
    // a separate folder, so a trace written there would be missed by the check below.
    testenv::ScopedEnv noState("MIRELTA_STATE_DIR", nullptr);
    testenv::ScopedEnv xdg("XDG_STATE_HOME", dir.path().c_str());
    testenv::ScopedEnv tmp("TMPDIR", dir.file("tmp").c_str());
    std::filesystem::create_directories(dir.file("tmp"));
    // The umask belongs to the whole process, so it is put back as soon as both links are gone. An
    // ordinary 0666 creation would give 0644 under 022 and 0664 under 002, and only a mode set
    // explicitly gives 0600 under all three.
    const mode_t oldMask = ::umask(mask);
    {
      CVoskarinLink voskarin(0, 1, 115200, true);
      CKestoraLink kestora(0, 1, 115200, true);
    }
    ::umask(oldMask);
    for (const char* name : names) {
      struct stat st;
      // lstat does not follow links, so a symbolic link under the trace's name would fail the
      // regular file check.
      ASSERT_EQ(::lstat(dir.file(std::string("mirelta/") + name).c_str(), &st), 0) << name;
      EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
      EXPECT_EQ(st.st_mode & 07777, 0600u) << name;
    }
  }
  testenv::TempDir dir;
  // MIRELTA_STATE_DIR is used as it stands, without a "mirelta" folder below it, so the links are
  // placed directly in it.
  testenv::ScopedEnv state("MIRELTA_STATE_DIR", dir.path().c_str());
  ASSERT_TRUE(testenv::WriteText(dir.file("mine.txt"), "the user's"));
  ASSERT_EQ(::chmod(dir.file("mine.txt").c_str(), 0644), 0);
  for (const char* name : names)
    ASSERT_EQ(::symlink(dir.file("mine.txt").c_str(), dir.file(name).c_str()), 0);
  {
    CVoskarinLink voskarin(0, 1, 115200, true);
    CKestoraLink kestora(0, 1, 115200, true);
  }
  // Both the content and the mode 0644 must survive. A link that is followed could lead to the
  // file being overwritten, or to its rights being narrowed to 0600.
  const auto kept = testenv::ReadBytes(dir.file("mine.txt"));
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "the user's");
  struct stat st;
  ASSERT_EQ(::stat(dir.file("mine.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}
