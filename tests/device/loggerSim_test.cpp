// The simulated logger, driven by a bare client over its pseudo-terminal:
// framing, answers family by family, memory reads, erase on the sped-up clock,
// faults, password, the binary AGPS mode, and clients that come and go.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "loggerSim.h"
#include "loggerSimClient.h"

using namespace loggersim;

namespace {

// Most tests start a LoggerSim, open a LoggerSimClient on its SlavePath and compare the replies
// that come back, then look at the simulator's own records through Received, Sent and Settings;
// the wire test needs only a SentenceReader. Ask passes over sentences until one has the wanted
// prefix, while Next takes whatever comes first, so a later query followed by Next shows that
// nothing else was sent in between. The simulator answers on its own time, so where a command
// brings no reply the tests wait on its records before reading its state. The Point helper
// supplies log records whose position follows from the time.
LogMemPoint Point(uint32_t utc)
{
  LogMemPoint p;
  p.utc = utc;
  // The position is derived from the time, so utc 1000 gives latitude 48.01 and utc 1001 gives
  // 48.01001. Neighbouring records therefore differ, and data read from the wrong address doesn't
  // compare equal.
  p.latitude = 48.0 + utc * 1e-5;
  p.longitude = 11.0 + utc * 1e-5;
  return p;
}

std::vector<uint8_t> FromHex(const std::string& hex)
{
  std::vector<uint8_t> out;
  // Testing i + 1 rather than i keeps both digits inside the string: an empty text gives no bytes,
  // and an odd last digit is dropped.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    uint32_t v = 0;
    ParseHex(hex.substr(i, 2), v);
    out.push_back(uint8_t(v));
  }
  return out;
}

} // namespace

TEST(LoggerSimWire, FramesAndReadsSentences)
{
  // The checksum is the XOR of the characters between "$" and "*": "PMTK" folds to 02, then "6",
  // "0" and "5" take it to 34, 04 and 31.
  EXPECT_EQ(FrameSentence("PMTK605"), "$PMTK605*31\r\n");
  EXPECT_EQ(FrameSentence("PMTK182,2,9"), "$PMTK182,2,9*32\r\n");
  // "$PMTK182,7,10000,8000" is 21 characters and "*" is the 22nd, so the two checksum digits start
  // at offset 22.
  EXPECT_EQ(FrameSentence("PMTK182,7,10000,8000").substr(22, 2), "1B");

  // The body and ok fields are compared only when a sentence is completed, so in the rows with
  // complete false they have no effect.
  struct Case {
    const char* line;
    bool complete;
    const char* body;
    bool ok;
  } cases[] = {
      {"$PMTK001,182,7,3*20\r\n", true, "PMTK001,182,7,3", true},
      {"$PMTK605*31\r", true, "PMTK605", true},
      {"$PZEV001,ZEV_Vardel*3a\r\n", true, "PZEV001,ZEV_Vardel", true}, // lower-case digits
      {"$PMTK605*32\r\n", true, "PMTK605", false},
      {"$PMTK001,182\r\n", false, "", false}, // no checksum: dropped
      {"noise$PMTK605*31\r\n", true, "PMTK605", true},
      {"$PMTK6$PMTK605*31\r\n", true, "PMTK605", true}, // "$" restarts
      {"$PMTK605*3G\r\n", false, "", false},
  };
  for (const Case& c : cases) {
    // A fresh reader for each row keeps the unfinished sentence of one case from running into the
    // next.
    SentenceReader r;
    WireSentence s;
    bool done = false;
    // Feed stands left of the "||" so that it still gets the bytes after the sentence is complete;
    // the other way round, short-circuiting would stop the feeding there.
    for (const char* p = c.line; *p; ++p)
      done = r.Feed(uint8_t(*p), s) || done;
    EXPECT_EQ(done, c.complete) << c.line;
    if (done) {
      EXPECT_EQ(s.body, c.body) << c.line;
      EXPECT_EQ(s.checksumOk, c.ok) << c.line;
    }
  }
}

TEST(LoggerSim, AnswersTheIdentificationAndRecordsWhatItGets)
{
  LoggerSimSettings set;
  set.modelName = "ZEV_Quisto";
  LoggerSim sim(set);
  ASSERT_TRUE(sim.IsOpen());
  EXPECT_EQ(sim.PortsEntry(7), "7=" + sim.SlavePath());
  LoggerSimClient c(sim.SlavePath());
  ASSERT_TRUE(c.IsOpen());

  EXPECT_EQ(c.Ask("PZEV000,ZEV", "PZEV001"), "PZEV001,ZEV_Quisto");
  // A damaged query is recorded but not answered.
  c.SendRaw("$PZEV000,ZEV*00\r\n");
  // The damaged query brings no reply to wait for, so the received log is polled until it holds
  // both queries.
  ASSERT_TRUE(testenv::WaitUntil([&] { return sim.Received().size() >= 2; }));

  std::vector<SimReceived> got = sim.Received();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].body, "PZEV000,ZEV");
  EXPECT_TRUE(got[0].checksumOk);
  EXPECT_FALSE(got[1].checksumOk);
  EXPECT_LE(got[0].atMs, got[1].atMs);
  // Two queries came in and one reply went out, so the damaged one caused none.
  EXPECT_EQ(sim.Sent().size(), 1u);
  // The answer to a later query is the next thing that comes.
  WireSentence s;
  ASSERT_TRUE(c.Send("PMTK000"));
  ASSERT_TRUE(c.Next(s, testenv::kWaitMs));
  EXPECT_EQ(s.body, "PMTK001,0,3");
}

TEST(LoggerSim, MainFamilyAnswersItsCommands)
{
  LoggerSimSettings set;
  set.deviceName = "Tour";
  set.epoSets = 12;
  set.epoFirstWeek = 2300;
  LoggerSim sim(set);
  LogMemoryBuilder b(0x400000);
  for (uint32_t i = 0; i < 5; ++i)
    b.AddPoint(Point(1000 + i));
  sim.LoadMemory(b);
  LoggerSimClient c(sim.SlavePath());

  // The rows run in order against one simulator, and many read back what an earlier row set:
  // PMTK400 gives 1000, PMTK300 sets 200, and the next PMTK400 gives 200. Moving or removing a row
  // can change the replies expected further down. The prefixes are long enough to pass over the
  // extra acknowledgement that a PMTK182,2 query leaves behind: "PMTK001,182,1" doesn't match a
  // leftover "PMTK001,182,2,3".
  struct Case {
    const char* command;
    const char* replyPrefix;
    const char* reply;
  } cases[] = {
      {"PMTK000", "PMTK001", "PMTK001,0,3"},
      {"PMTK605", "PMTK705", "PMTK705,M-core_1.94,001B,ZEV_ZorindPRO,1.0"},
      {"PMTK400", "PMTK500", "PMTK500,1000,0,0,0,0"},
      {"PMTK300,200,0,0,0,0", "PMTK001,300", "PMTK001,300,3"},
      {"PMTK400", "PMTK500", "PMTK500,200,0,0,0,0"},
      {"PMTK607", "PMTK707", "PMTK707,12,2300,0,0,0,2300,0,0,0"},
      {"PMTK182,2,2", "PMTK182,3", "PMTK182,3,2,0002003F"},
      {"PMTK182,2,8", "PMTK182,3", "PMTK182,3,8,000002AA"}, // 0x200 + 5 x 34
      {"PMTK182,2,9", "PMTK182,3", "PMTK182,3,9,C22016C2"},
      {"PMTK182,2,10", "PMTK182,3", "PMTK182,3,10,00000005"},
      {"PMTK182,1,3,10", "PMTK001,182,1", "PMTK001,182,1,3"},
      {"PMTK182,2,3", "PMTK182,3", "PMTK182,3,3,10"},
      {"PMTK182,1,2,7FFFF", "PMTK001,182,1", "PMTK001,182,1,3"},
      {"PMTK182,2,2", "PMTK182,3", "PMTK182,3,2,0007FFFF"},
      {"PMTK182,1,6,2", "PMTK001,182,1", "PMTK001,182,1,3"},
      {"PMTK182,2,6", "PMTK182,3", "PMTK182,3,6,2"},
      {"PMTK182,9", "PMTK001,182,9", "PMTK001,182,9,3"},
      {"PMTK127", "PMTK001,127", "PMTK001,127,3"},
      {"PMTK607", "PMTK707", "PMTK707,0,0,0,0,0,0,0,0,0"},
      {"PMTK999", "PMTK001,999", "PMTK001,999,1"}, // unknown to the firmware
      {"PZEV000,MODE", "PZEV001", "PZEV001,MODE,0"},
      {"PZEV002,2", "PZEV002", "PZEV002,0,Tour"},
      {"PZEV002,1,Alps", "PZEV002", "PZEV002,3"},
      {"PZEV002,2", "PZEV002", "PZEV002,0,Alps"},
      {"PZEV003,0", "PZEV003", "PZEV003,0,1"},
      {"PZEV003,2,0", "PZEV003", "PZEV003,2,0"},
      {"PZEV003,0", "PZEV003", "PZEV003,0,0"},
      {"PZEV005,1", "PZEV005", "PZEV005,1,0"},
      {"PZEV011,3,4,9", "PZEV011", "PZEV011,3"},
      {"PZEV011,2", "PZEV011", "PZEV011,2"},
      {"PZEV011,1", "PZEV011", "PZEV011,1,1,0,0,0,4,9"},
      {"PZEV012,1,20240102,123456,5", "PZEV012", "PZEV012,3"},
      {"PZEV014", "PZEV014", "PZEV014,1,20240102,123456,5"},
      {"PZEV020,1,3,4", "PZEV020", "PZEV020,1"},
      {"PZEV020,0", "PZEV020", "PZEV020,0,3,4"},
      {"PZEV352,1,T1D2S3A0,T5D0S0A1L10H20LT30MT15HT5B1V0", "PZEV352", "PZEV352,1"},
      {"PZEV352,0", "PZEV352", "PZEV352,0,T1D2S3A0,T5D0S0A1L10H20LT30MT15HT5B1V0"},
      {"PZEV394,7,1", "PZEV394", "PZEV394,7,1"},
      {"PZEV394,0,7", "PZEV394", "PZEV394,0,7,1"},
      {"PZEV182,SEC,20", "PZEV182", "PZEV182,SEC,20"},
      {"PZEV000,YaltorEX", "PZEV001", "PZEV001,YaltorEX,20,0,0,0,0,0"},
      {"PZEV182,LOG,1,0", "PZEV182", "PZEV182,LOG,0"},
      {"PZEVWexlanB,4,2.5,3", "PZEVWexlanB", "PZEVWexlanB,4,2.5,3"},
      {"PZEVWexlanB,1,1", "PZEVWexlanB", "PZEVWexlanB,1,1"},
      {"PZEVWexlanB,0", "PZEVWexlanB", "PZEVWexlanB,0,1,0,0,2.5,3,0.0,0,0.0,0,0.0,0"},
      {"PZEVWexlanB,8,1,1,0", "PZEVWexlanB", "PZEVWexlanB,8,1"},
      {"PZEVWexlanB,8,0", "PZEVWexlanB", "PZEVWexlanB,8,0,1,0"},
      {"PZEV999", "PZEV999", "PZEV999,3"},
  };
  for (const Case& k : cases)
    EXPECT_EQ(c.Ask(k.command, k.replyPrefix), k.reply) << k.command;

  // The name and the recording method set by the rows above outlast PZEV999, while the period does
  // not.
  LoggerSimSettings now = sim.Settings();
  EXPECT_EQ(now.deviceName, "Alps");
  EXPECT_EQ(now.recordMethod, 2);
  EXPECT_FALSE(now.logging);
  EXPECT_EQ(now.period, 50); // back to the defaults by PZEV999

  // Log queries are acknowledged after the answer, the mode before it.
  c.Send("PMTK182,2,10");
  // Next is used here because the order of the two sentences is what counts, and Ask would hide
  // it. Nothing older is in the way, since the Ask calls above have passed over the earlier
  // acknowledgements.
  WireSentence s1, s2;
  ASSERT_TRUE(c.Next(s1, testenv::kWaitMs));
  ASSERT_TRUE(c.Next(s2, testenv::kWaitMs));
  EXPECT_EQ(s1.body, "PMTK182,3,10,00000005");
  EXPECT_EQ(s2.body, "PMTK001,182,2,3");
  c.Send("PMTK182,2,6");
  ASSERT_TRUE(c.Next(s1, testenv::kWaitMs));
  ASSERT_TRUE(c.Next(s2, testenv::kWaitMs));
  EXPECT_EQ(s1.body, "PMTK001,182,2,3");
  EXPECT_EQ(s2.body, "PMTK182,3,6,2");
  // The baud change is not answered: the answer to a later query comes next.
  c.Send("PMTK182,14,921600");
  // With no reply to wait for, the received log tells when the command has arrived; reading the
  // settings straight after Send could come too early.
  ASSERT_TRUE(sim.WaitForReceived("PMTK182,14", 1, testenv::kWaitMs));
  EXPECT_EQ(sim.Settings().deviceBaud, 921600);
  ASSERT_TRUE(c.Send("PMTK000"));
  ASSERT_TRUE(c.Next(s1, testenv::kWaitMs));
  EXPECT_EQ(s1.body, "PMTK001,0,3");
}

TEST(LoggerSim, ReadsMemoryInDataRepliesOfTwoKilobytes)
{
  LoggerSim sim;
  LogMemoryBuilder b(0x400000);
  // A sector of 0x10000 bytes has a 0x200 byte header and 34 byte records, so it holds 65024 / 34
  // = 1912 of them. The other 88 of the 2000 points land in the second sector, which is the one
  // read below.
  for (uint32_t i = 0; i < 2000; ++i) // into the second sector
    ASSERT_TRUE(b.AddPoint(Point(1000 + i)));
  sim.LoadMemory(b);
  LoggerSimClient c(sim.SlavePath());

  // The request is for 0x8000 bytes from 0x10000. At 0x800 bytes a reply that makes 16 replies,
  // each with 4096 hex digits.
  ASSERT_TRUE(c.Send("PMTK182,7,10000,8000"));
  std::vector<uint8_t> got;
  WireSentence s;
  for (int i = 0; i < 16; ++i) {
    ASSERT_TRUE(c.Next(s, testenv::kWaitMs)) << i;
    std::vector<std::string> f = SplitFields(s.body);
    // The field count is asserted first because the lines below index up to f[3].
    ASSERT_EQ(f.size(), 4u);
    EXPECT_EQ(f[0], "PMTK182");
    EXPECT_EQ(f[1], "8");
    char address[16];
    // The addresses must rise by 0x800 without a gap, from 00010000 to 00017800, so a lost,
    // repeated or swapped reply shows at once.
    std::snprintf(address, sizeof address, "%08X", 0x10000 + i * 0x800);
    EXPECT_EQ(f[2], address);
    ASSERT_EQ(f[3].size(), 4096u);
    std::vector<uint8_t> bytes = FromHex(f[3]);
    got.insert(got.end(), bytes.begin(), bytes.end());
  }
  ASSERT_TRUE(c.Next(s, testenv::kWaitMs));
  EXPECT_EQ(s.body, "PMTK001,182,7,3");
  EXPECT_TRUE(std::equal(got.begin(), got.end(), b.Image().begin() + 0x10000));

  // A re-request for the rest of a chunk; memory past the end reads as erased.
  ASSERT_TRUE(c.Send("PMTK182,7,3FF800,1000"));
  ASSERT_TRUE(c.Next(s, testenv::kWaitMs));
  EXPECT_EQ(SplitFields(s.body)[2], "003FF800");
  ASSERT_TRUE(c.Next(s, testenv::kWaitMs));
  EXPECT_EQ(SplitFields(s.body)[2], "00400000");
  EXPECT_EQ(SplitFields(s.body)[3], std::string(4096, 'F'));
}

TEST(LoggerSim, WrappedFamilyServesItsLogCommandsOnly)
{
  LoggerSimSettings set;
  set.modelName = "ZEV_VardelC";
  set.wrapped = true;
  set.flashText = "1C2017";
  set.eraseMs = 40000;
  LoggerSim sim(set);
  sim.SetClockSpeed(400);
  LogMemoryBuilder b(0x400000);
  for (uint32_t i = 0; i < 2000; ++i)
    ASSERT_TRUE(b.AddPoint(Point(1000 + i)));
  sim.LoadMemory(b);
  LoggerSimClient c(sim.SlavePath());

  // Ask gives an empty string when no match comes in time. The full wait is spent here, so a short
  // limit of 300 is passed.
  EXPECT_EQ(c.Ask("PMTK182,2,8", "PMTK", 300), ""); // the main family's commands go unanswered
  EXPECT_EQ(c.Ask("PZEV182,2,9", "PZEV182"), "PZEV182,3,9,1C2017");
  // The first sector is full, and the second holds its 0x200 byte header and 88 records of 34
  // bytes: 0x10000 + 512 + 2992 = 0x10DB0.
  EXPECT_EQ(c.Ask("PZEV182,2,8", "PZEV182"), "PZEV182,3,8,00010DB0");
  EXPECT_EQ(c.Ask("PZEV182,2,10", "PZEV182"), "PZEV182,3,10,000007D0");

  // This family sends 128 bytes a reply, so the same 0x8000 bytes take 256 replies of 256 hex
  // digits.
  ASSERT_TRUE(c.Send("PZEV182,7,10000,8000"));
  WireSentence s;
  for (int i = 0; i < 256; ++i) {
    ASSERT_TRUE(c.Next(s, testenv::kWaitMs)) << i;
    std::vector<std::string> f = SplitFields(s.body);
    ASSERT_EQ(f[0], "PZEV182");
    ASSERT_EQ(f[3].size(), 256u);
    // The last reply starts at 0x10000 + 255 x 0x80 = 0x17F80. Finding that address in the 256th
    // reply shows that none before it was lost or doubled.
    if (i == 255) {
      EXPECT_EQ(f[2], "00017F80");
      std::vector<uint8_t> bytes = FromHex(f[3]);
      EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), b.Image().begin() + 0x17F80));
    }
  }
  // No acknowledgement follows: the answer to a later query comes next.
  ASSERT_TRUE(c.Send("PZEV182,2,9"));
  ASSERT_TRUE(c.Next(s, testenv::kWaitMs));
  EXPECT_EQ(s.body, "PZEV182,3,9,1C2017");

  // The erase takes 40 s on the simulator's clock, 0.1 s of real time here.
  int64_t before = sim.NowMs();
  EXPECT_EQ(c.Ask("PZEV182,6,1", "PZEV001"), "PZEV001,182,3");
  std::vector<SimSent> sent = sim.Sent();
  EXPECT_GE(sent.back().atMs - before, 40000);
  EXPECT_EQ(sim.MemoryUsed(), 0u);
  // 0x200 is where the first record stood, just after the sector header. Reading FF there shows
  // that the bytes themselves were erased and not just the count of used memory.
  EXPECT_EQ(sim.Memory()[0x200], 0xFF);
}

TEST(LoggerSim, ClockTimestampsRunAtTheSetSpeed)
{
  LoggerSim sim;
  sim.SetClockSpeed(100);
  // The real interval encloses the simulated one, so a pause between the
  // two clock reads cannot push the simulated span past the bound.
  auto real0 = std::chrono::steady_clock::now();
  int64_t t0 = sim.NowMs();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  int64_t t1 = sim.NowMs();
  auto realMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - real0).count();
  // The sleep lasts at least 50 ms, which at speed 100 is at least 5000 ms on the simulator's
  // clock.
  EXPECT_GE(t1 - t0, 5000);
  // The cast to milliseconds cuts off the fraction, and the added 1 makes up for it: 50.9 real ms
  // become 50, while the simulated span may be 5090, over 5000 but within 5100.
  EXPECT_LE(t1 - t0, (realMs + 1) * 100);
  sim.SetClockSpeed(1); // continuous across the change
  EXPECT_GE(sim.NowMs(), t1);

  // What comes in is stamped with that clock.
  LoggerSimClient c(sim.SlavePath());
  c.Send("PMTK000");
  // The entry must have arrived before the [0] below may be read.
  ASSERT_TRUE(sim.WaitForReceived("PMTK000", 1, testenv::kWaitMs));
  EXPECT_GE(sim.ReceivedWith("PMTK000")[0].atMs, t1);

  int shared = 1234;
  sim.SetClockSource([&shared] { return int64_t(shared); });
  EXPECT_EQ(sim.NowMs(), 1234);
  // The lambda holds a reference to shared, which is destroyed before sim because it was declared
  // later. The source is taken away first so that the simulator can't call it after that.
  sim.SetClockSource(nullptr);
}

TEST(LoggerSim, FaultsOnRepliesAndCommands)
{
  LoggerSim sim;
  LoggerSimClient c(sim.SlavePath());
  WireSentence s;

  // The count of 1 uses the fault up on the first matching reply, so the second Ask gets its
  // answer.
  sim.DropReplies("PMTK705", 1);
  EXPECT_EQ(c.Ask("PMTK605", "PMTK705", 300), "");
  EXPECT_EQ(c.Ask("PMTK605", "PMTK705").substr(0, 8), "PMTK705,");

  sim.CorruptReplies("PMTK001,0", 1);
  // Send and Next are used instead of Ask because the checksum flag of the sentence is needed, not
  // just its body.
  ASSERT_TRUE(c.Send("PMTK000"));
  ASSERT_TRUE(c.Next(s, testenv::kWaitMs));
  EXPECT_EQ(s.body, "PMTK001,0,3");
  EXPECT_FALSE(s.checksumOk);

  // A sentence is complete at its "\r", so the "\n" can still be unread. ReadUntil returns raw
  // bytes, and that "\n" would otherwise stand in front of the noise compared below.
  c.ReadUntil("\n");  // the rest of the line read last
  // The length is given because the text starts with a NUL, which would otherwise end it at once.
  // The 8 bytes are 00, FF and the six characters "$PMTK0".
  const std::string noise("\x00\xFF$PMTK0", 8);
  sim.GarbleReplies("PMTK001,0", noise, 1);
  ASSERT_TRUE(c.Send("PMTK000"));
  EXPECT_EQ(c.ReadUntil("$PMTK001,0,3*30\r\n"), noise + "$PMTK001,0,3*30\r\n");

  sim.SetClockSpeed(100);
  // The 3000 ms are on the simulator's clock, so at speed 100 the test waits about 30 ms of real
  // time.
  sim.DelayReplies("PMTK001,0", 3000, 1);
  int64_t t0 = sim.NowMs();
  EXPECT_EQ(c.Ask("PMTK000", "PMTK001"), "PMTK001,0,3");
  EXPECT_GE(sim.NowMs() - t0, 3000);

  sim.AnswerWith("PZEV000,ZEV", {"PZEV001,ZEV_Quisto,extra"}, 1);
  EXPECT_EQ(c.Ask("PZEV000,ZEV", "PZEV001"), "PZEV001,ZEV_Quisto,extra");
  // No count is given here; ClearFaults ends the fault before the same query is answered again
  // below.
  sim.IgnoreCommands("PZEV000");
  EXPECT_EQ(c.Ask("PZEV000,ZEV", "PZEV001", 300), "");
  sim.ClearFaults();
  EXPECT_EQ(c.Ask("PZEV000,ZEV", "PZEV001"), "PZEV001,ZEV_ZorindPRO");

  c.ReadUntil("\n");  // the rest of the line read last
  sim.SendRaw("\x01\x02junk\r\n");
  EXPECT_EQ(c.ReadUntil("junk\r\n"), "\x01\x02junk\r\n");

  sim.SetSilent(true);
  EXPECT_EQ(c.Ask("PMTK000", "PMTK", 300), "");
  // A silent simulator still records what it gets. The four are the PMTK000 of the corrupted,
  // garbled, delayed and silent steps, so a further PMTK000 in this test changes the count.
  ASSERT_TRUE(sim.WaitForReceived("PMTK000", 4, testenv::kWaitMs));
  EXPECT_EQ(sim.CountReceived("PMTK000"), 4);
  sim.SetSilent(false);

  std::vector<SimSent> sent = sim.Sent();
  // A dropped reply is still entered in the sent list, marked with its fault. The first reply of
  // this test was the dropped PMTK705.
  EXPECT_EQ(sent.front().fault, "dropped");
}

TEST(LoggerSim, HangupEndsThePort)
{
  LoggerSim sim;
  LoggerSimClient c(sim.SlavePath());
  // One full exchange first, so that the failure to read afterwards comes from the hang-up and not
  // from a line that never worked.
  EXPECT_EQ(c.Ask("PMTK000", "PMTK001"), "PMTK001,0,3");
  sim.Hangup();
  WireSentence s;
  EXPECT_FALSE(c.Next(s, testenv::kWaitMs)); // ends at the hang-up
  EXPECT_TRUE(c.HungUp());
  c.Close();
  LoggerSimClient again(sim.SlavePath());
  EXPECT_FALSE(again.IsOpen());
}

// Once both ends of a line are closed the kernel hands its number to the
// next pseudo-terminal opened, lowest free number first. A hung-up
// simulator's number must stay taken while it lives: a program still told of
// its port would otherwise reach another test's line.
TEST(LoggerSim, HungUpPortsNumberGoesToNoOtherLine)
{
  LoggerSim sim;
  const std::string path = sim.SlavePath();
  {
    // The inner scope closes the client's end after the hang-up while the simulator itself lives
    // on, which is the state in which the number could be given away.
    LoggerSimClient c(path);
    ASSERT_EQ(c.Ask("PMTK000", "PMTK001"), "PMTK001,0,3");
    sim.Hangup();
  }
  const int number = std::stoi(path.substr(path.rfind('/') + 1));
  std::vector<int> masters;
  // Every master stays open, so each round gets a new number. Once one above the simulator's turns
  // up, all lower free numbers have been handed out, and the path was not among them. The 4096
  // only bounds the loop.
  for (int i = 0; i < 4096; ++i) {
    const int fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    masters.push_back(fd);
    char name[128];
    ASSERT_EQ(::ptsname_r(fd, name, sizeof name), 0);
    EXPECT_NE(name, path);
    if (std::stoi(std::string(name).substr(std::string(name).rfind('/') + 1)) > number)
      break;
  }
  for (int fd : masters)
    ::close(fd);
}

TEST(LoggerSim, ClientsComeAndGoWithoutStaleOutput)
{
  LoggerSim sim;
  sim.SetChatter(20);
  {
    LoggerSimClient first(sim.SlavePath());
    WireSentence s;
    EXPECT_TRUE(first.WaitFor("GPGGA", s, testenv::kWaitMs)); // a logger that is on talks by itself
    // A reply the first client never reads.
    sim.SetClockSpeed(50);
    // At speed 50 the 20000 ms are 400 ms of real time, long enough for the first client to leave
    // while the reply is still pending.
    sim.DelayReplies("PMTK001", 20000);
    first.Send("PMTK000");
    ASSERT_TRUE(sim.WaitForReceived("PMTK000", 1, testenv::kWaitMs));
    ASSERT_EQ(sim.PendingCount(), 1u);
  }
  // The simulator notices the closed client only after a while, so its view is awaited before the
  // chatter and the faults are changed.
  ASSERT_TRUE(testenv::WaitUntil([&] { return !sim.ClientPresent(); }));
  sim.SetChatter(0);
  sim.ClearFaults();
  // Past the delayed reply's time on the simulator's clock.
  ASSERT_TRUE(testenv::WaitUntil([&] { return sim.PendingCount() == 0; }));
  LoggerSimClient second(sim.SlavePath());
  // All that comes before the answer to the first query.
  const std::string answer = FrameSentence("PZEV001,ZEV_ZorindPRO");
  ASSERT_TRUE(second.Send("PZEV000,ZEV"));
  std::string early = second.ReadUntil(answer);
  EXPECT_EQ(early.find("PMTK001"), std::string::npos);
  // The min keeps the subtraction from wrapping below zero when ReadUntil gives less than a whole
  // answer; the comparison then fails instead of substr throwing.
  EXPECT_EQ(early.substr(early.size() - std::min(early.size(), answer.size())), answer);
  EXPECT_EQ(second.Ask("PZEV000,ZEV", "PZEV001"), "PZEV001,ZEV_ZorindPRO");
}

TEST(LoggerSim, PasswordProtection)
{
  LoggerSim sim;
  LoggerSimClient c(sim.SlavePath());
  // The rows build on each other: protection goes on for anna, a wrong password leaves it on, the
  // login changes to ben, and only ben can then switch it off. In the replies to PZEV182,10,5 the
  // last field is the protection state afterwards, so the refused attempt gives 1.
  struct Case {
    const char* command;
    const char* reply;
  } cases[] = {
      {"PZEV182,10,6", "PZEV182,10,6,0"},
      {"PZEV182,10,1,anna,pw", "PZEV182,10,1,1"}, // nothing to log in to
      {"PZEV182,10,5,anna,secret,1", "PZEV182,10,5,1"},
      {"PZEV182,10,6", "PZEV182,10,6,1"},
      {"PZEV182,10,1,anna,wrong", "PZEV182,10,1,0"},
      {"PZEV182,10,5,anna,wrong,0", "PZEV182,10,5,1"}, // refused: stays on
      {"PZEV182,10,2,anna,secret,ben,new", "PZEV182,10,2,1"},
      {"PZEV182,10,1,ben,new", "PZEV182,10,1,1"},
      {"PZEV182,10,5,ben,new,0", "PZEV182,10,5,0"},
  };
  for (const Case& k : cases)
    EXPECT_EQ(c.Ask(k.command, "PZEV182,10"), k.reply) << k.command;
  EXPECT_TRUE(sim.Settings().loggedIn);
}

TEST(LoggerSim, BinaryAgpsModeAcknowledgesEpoPackets)
{
  LoggerSim sim;
  sim.SetEpoAckLimit(2);
  LoggerSimClient c(sim.SlavePath());
  ASSERT_TRUE(c.Send("PMTK253,1,115200"));
  ASSERT_TRUE(sim.WaitForReceived("PMTK253", 1, testenv::kWaitMs));
  EXPECT_TRUE(sim.InBinaryMode());

  for (uint16_t seq = 0; seq < 3; ++seq) {
    // The sequence number goes first, low byte first. The fill byte differs by packet, 0x40 + seq,
    // so the third is known by its 0x42.
    std::vector<uint8_t> data = {uint8_t(seq), uint8_t(seq >> 8)};
    data.resize(2 + 180, uint8_t(0x40 + seq));
    std::vector<uint8_t> packet = BuildBinaryPacket(722, data);
    // Around the 182 data bytes stand 9 more: two start bytes, two for the length, two for the
    // command, the checksum, and CR LF.
    ASSERT_EQ(packet.size(), 191u);
    ASSERT_TRUE(c.SendRaw(std::string(packet.begin(), packet.end())));
    WirePacket ack;
    // The limit: the third is taken but goes unanswered (nothing comes
    // before the answer to the query below).
    bool acked = seq < 2 && c.NextPacket(ack, testenv::kWaitMs);
    EXPECT_EQ(acked, seq < 2) << seq;
    if (acked) {
      EXPECT_TRUE(ack.checksumOk);
      EXPECT_EQ(ack.bytes[4], 2); // the acknowledgement's first byte after the length
      EXPECT_EQ(ack.bytes[8], seq);
    }
  }
  // The third packet brings no acknowledgement to wait for, so its arrival is awaited in the
  // simulator's own list.
  ASSERT_TRUE(testenv::WaitUntil([&] { return sim.EpoPackets().size() >= 3; }));
  std::vector<SimEpoPacket> epo = sim.EpoPackets();
  ASSERT_EQ(epo.size(), 3u);
  EXPECT_EQ(epo[2].sequence, 2);
  // The two sequence bytes are split off, which leaves 180 of the 182 data bytes.
  EXPECT_EQ(epo[2].records.size(), 180u);
  EXPECT_EQ(epo[2].records[0], 0x42);

  // Back to sentences at 9600 baud: 04 24 0E 00 FD 00 00 80 25 00 00 cs 0D 0A.
  std::vector<uint8_t> back = BuildBinaryPacket(253, {0, 0x80, 0x25, 0, 0});
  ASSERT_EQ(back.size(), 14u);
  ASSERT_TRUE(c.SendRaw(std::string(back.begin(), back.end())));
  ASSERT_TRUE(c.Send("PMTK000"));
  // ReadUntil returns all bytes up to the answer, so equality also shows that neither the third
  // packet nor the switch back was acknowledged.
  EXPECT_EQ(c.ReadUntil(FrameSentence("PMTK001,0,3")), FrameSentence("PMTK001,0,3"));
  EXPECT_FALSE(sim.InBinaryMode());
  EXPECT_EQ(sim.Settings().deviceBaud, 9600);
}
