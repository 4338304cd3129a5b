// The log memory download against the simulated logger: the copy equals the
// logger's memory, chunk by chunk; wrap-around; the fast transfer with its
// paced sends; re-requests for dropped and malformed data; cancel; the
// wrapped family; and the rules for the last address and fast firmware.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "LogMemoryDownload.h"
#include "deviceOpsTestUtil.h"

using namespace loggersim;
using devops::AttachedEngine;
using devops::SimInMemory;
using devops::SimOnCom;
using devops::Transcript;
using Lines = std::vector<std::string>;

namespace {

// Builds a log of points one second apart, each moved by 1e-5 degrees; the height runs from 0 to
// 499 and starts again. Neighbouring records therefore differ, so data copied to the wrong place
// shows up in a byte comparison.
LogMemoryBuilder Filled(uint32_t points, uint32_t memorySize = 0x400000, bool overwrite = false)
{
  LogMemoryBuilder b(memorySize);
  b.SetOverwrite(overwrite);
  for (uint32_t i = 0; i < points; ++i) {
    LogMemPoint p;
    p.utc = 1700000000 + i;
    p.latitude = 48.1 + i * 1e-5;
    p.longitude = 11.5 + i * 1e-5;
    p.height = static_cast<float>(i % 500);
    b.AddPoint(p);
  }
  return b;
}

std::vector<uint8_t> Bytes(LogMemoryStream& s)
{
  // A stream that holds no data may return null here; it becomes an empty vector, so a failed or
  // empty download can still be compared.
  return s.GetData() ? std::vector<uint8_t>(s.GetData(), s.GetData() + s.GetSize()) : std::vector<uint8_t>();
}

// Copies n bytes beginning at from. The iterators are not checked, so from + n must not exceed the
// memory's size.
std::vector<uint8_t> Prefix(const std::vector<uint8_t>& memory, size_t n, size_t from = 0)
{
  return std::vector<uint8_t>(memory.begin() + static_cast<long>(from), memory.begin() + static_cast<long>(from + n));
}

// Picks the sentences that begin with the prefix and keeps their order, so a test can check the
// sequence of requests as well as their number. The rfind with position 0 is a starts-with test.
Lines ChunkRequests(LoggerSim& sim, const std::string& prefix = "PMTK182,7,")
{
  Lines out;
  for (const std::string& b : Transcript(sim))
    if (b.rfind(prefix, 0) == 0)
      out.push_back(b);
  return out;
}

}  // namespace

TEST(LogMemoryDownload, CopyEqualsTheMemoryUpToTheSectorAfterTheLastWrite)
{
  LoggerSimSettings set;
  set.deviceName = "Hiker";
  SimInMemory on(set);
  LogMemoryBuilder b = Filled(3000);
  on.sim.LoadMemory(b);
  AttachedEngine a(on);
  ASSERT_TRUE(a.attached);

  devops::ProgressLog log;
  DeviceProgress_S progress;
  // The download gets the range 10 to 90 for its positions; the checks at the end of this test
  // rely on these two limits.
  progress.Init(devops::ProgressLog::Record, &log, 10, 90);
  LogMemoryStream file;
  DeviceSettings_S settings;
  kyAStr_C name;
  ASSERT_EQ(DownloadLogMemory(a.engine, file, settings, progress, name), DEVRES_OK);

  const uint32_t last = LogDownloadLastAddress(b.NextWriteAddress(), 0x400000);
  // Pins the address to a number because the request list below is written out for it: 0x2FFFF + 1
  // = 0x30000 bytes, which is six chunks of 0x8000. If the point count changes, this stops the
  // test before the list misleads.
  ASSERT_EQ(last, 0x2FFFFu);
  // The last address is inclusive, hence the + 1 for the length.
  EXPECT_EQ(Bytes(file), Prefix(on.sim.Memory(), last + 1));
  EXPECT_EQ(name, kyAStr_C("Hiker"));
  EXPECT_EQ(settings.logRecordCount, 3000);
  EXPECT_EQ(ChunkRequests(on.sim), Lines({"PMTK182,7,0,8000", "PMTK182,7,8000,8000", "PMTK182,7,10000,8000",
                                           "PMTK182,7,18000,8000", "PMTK182,7,20000,8000", "PMTK182,7,28000,8000"}));
  // Logging is off while the memory is read.
  const Lines all = Transcript(on.sim);
  const auto off = std::find(all.begin(), all.end(), "PZEV182,LOG,1,0");
  const auto first = std::find(all.begin(), all.end(), "PMTK182,7,0,8000");
  ASSERT_NE(off, all.end());
  // Iterators into the same transcript compare by position, so "less" means sent earlier. If the
  // chunk request were absent, first would be the end and this would pass, but the request list
  // above would already have failed the test.
  EXPECT_LT(off, first);
  EXPECT_EQ(all.back(), "PZEV182,LOG,1,1");
  EXPECT_TRUE(on.sim.Settings().logging);

  // Code 112 before each chunk with the bytes before it and the pass total,
  // positions rising inside the range, then 106 at its maximum.
  std::vector<int> done;
  // Starting from the lower limit makes the first comparison check that limit too; after that each
  // position is compared with the one before it.
  int lastPos = 10;
  for (const auto& r : log.seen) {
    if (r.code != DEVPROG_BYTES)
      continue;
    done.push_back(r.a);
    EXPECT_EQ(r.b, 0x30000);
    EXPECT_GE(r.pos, lastPos);
    // 90 is kept for the closing report, so a chunk report must stay below it.
    EXPECT_LE(r.pos, 89);
    lastPos = r.pos;
  }
  EXPECT_EQ(done, std::vector<int>({0, 0x8000, 0x10000, 0x18000, 0x20000, 0x28000}));
  EXPECT_EQ(log.seen.front().code, DEVPROG_READ_LOG);
  EXPECT_EQ(log.seen.back().code, DEVPROG_READ_LOG);
  EXPECT_EQ(log.seen.back().pos, 90);
}

TEST(LogMemoryDownload, WrappedAroundMemoryIsReadWhole)
{
  SimInMemory on;
  // 0x400000 bytes are 64 sectors of 0x10000. 64 * 1912 + 3000 = 125368 points are enough to fill
  // them and begin again at the start; the assertion below confirms it. This needs overwriting
  // switched on.
  LogMemoryBuilder b = Filled(64 * 1912 + 3000, 0x400000, true);
  ASSERT_TRUE(b.Wrapped());
  on.sim.LoadMemory(b);
  AttachedEngine a(on);
  ASSERT_TRUE(a.attached);
  LogMemoryStream file;
  DeviceSettings_S settings;
  kyAStr_C name;
  DeviceProgress_S progress;
  ASSERT_EQ(DownloadLogMemory(a.engine, file, settings, progress, name), DEVRES_OK);
  EXPECT_EQ(file.GetSize(), 0x400000u);
  EXPECT_TRUE(Bytes(file) == on.sim.Memory());
  // 0x400000 / 0x8000 = 128 chunks: after a wrap-around the next write address no longer limits
  // what is read.
  EXPECT_EQ(ChunkRequests(on.sim).size(), 128u);
}

TEST(LogMemoryDownload, FastTransferSwitchesSpeedAndPacesItsSends)
{
  // One firmware text for each family, with the speed command expected for it and the one that
  // restores the normal speed.
  struct Case {
    const char* firmware;
    const char* fast;
    const char* back;
  } cases[] = {
      {"M-core_2.0,001B,ZEV_ZorindPRO,1.0", "PMTK182,14,460800", "PMTK182,14,115200"},
      {"B-core_1.1,001B", "PMTK182,14,460800", "PMTK182,14,115200"},
      {"GL-Jomira,1.3", "PMTK182,14,921600", "PMTK182,14,115200"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firmware);
    LoggerSimSettings set;
    set.firmware = c.firmware;
    SimOnCom on(set);
    LogMemoryBuilder b = Filled(500);
    on.sim.LoadMemory(b);
    AttachedEngine a;
    ASSERT_TRUE(a.attached);
    // When each sentence began to go out (every body is sent once here).
    std::mutex lock;
    // Maps a sentence's body to the time it was first traced. emplace leaves an existing entry
    // alone, so a repeat would not move the time.
    std::map<std::string, int64_t> sends;
    a.engine.SetTrace([&](const char* line) {
      const std::string text(line);
      if (text.rfind("OUT->$", 0) != 0)
        return;
      std::lock_guard<std::mutex> g(lock);
      // "OUT->$" is 6 characters long, so the body begins at index 6 and ends before the '*' of
      // the checksum. That is the same form as the bodies the simulator reports, which lets the
      // two be matched below.
      sends.emplace(text.substr(6, text.find('*') - 6), devNowMs());
    });
    LogMemoryStream file;
    DeviceSettings_S settings;
    kyAStr_C name;
    DeviceProgress_S progress;
    ASSERT_EQ(DownloadLogMemory(a.engine, file, settings, progress, name), DEVRES_OK);
    // The tracer refers to sends and lock, which are destroyed before the engine because they were
    // declared after it. Taking it out here keeps later trace lines away from them, and lets sends
    // be read below without the lock.
    a.engine.SetTrace(nullptr);
    EXPECT_EQ(Bytes(file), Prefix(on.sim.Memory(), LogDownloadLastAddress(b.NextWriteAddress(), 0x400000) + 1));

    const std::vector<SimReceived> got = on.sim.Received();
    Lines bodies;
    for (const SimReceived& r : got)
      bodies.push_back(r.body);
    const auto fast = std::find(bodies.begin(), bodies.end(), c.fast);
    const auto back = std::find(bodies.begin(), bodies.end(), c.back);
    ASSERT_NE(fast, bodies.end());
    ASSERT_NE(back, bodies.end());
    EXPECT_LT(fast, back);
    EXPECT_EQ(bodies.back(), "PZEV182,LOG,1,1");
    // The logger itself must be back at its normal speed, not merely have been sent the command.
    EXPECT_EQ(on.sim.Settings().deviceBaud, 115200);
    EXPECT_FALSE(a.engine.IsPacedSend());
    // Sent in 6-byte pieces 100 ms apart: a sentence of 19 bytes or more
    // arrives at least 300 ms after it began to go out; before the speed
    // change and after it is restored, sentences go out whole.
    size_t paced = 0;
    for (size_t i = 0; i < bodies.size(); ++i) {
      // Sentences sent during the attach went out before the tracer was set, so they have no start
      // time and are skipped.
      const auto started = sends.find(bodies[i]);
      if (started == sends.end())
        continue;
      const int64_t took = got[i].atMs - started->second;
      // Both ends are included: the command that raises the speed and the one that restores it are
      // themselves sent in pieces.
      const bool inFastPart = i >= static_cast<size_t>(fast - bodies.begin()) && i <= static_cast<size_t>(back - bodies.begin());
      if (inFastPart) {
        // For example PMTK182,7,0,8000 is 22 bytes with the '$', the checksum and the line end:
        // pieces of 6, 6, 6 and 4 with three pauses, so 300 ms. The limit of 290 leaves 10 ms for
        // the clocks.
        EXPECT_GE(took, 290) << bodies[i];
        ++paced;
      }
    }
    // Guards against a loop that timed nothing and so passed without testing the pacing.
    EXPECT_GE(paced, 4u);  // the two speed commands and the chunk requests
  }
}

TEST(LogMemoryDownload, MissingDataIsAskedForAgain)
{
  // A repeated request starts at the first byte still wanted and runs to the chunk's end. With the
  // reply at 0x10800 lost, that is 0x18000 - 0x10800 = 0x7800 bytes. With only the acknowledgement
  // of chunk 0 lost, it is address 0x8000 and length 0. If the chunk's first reply is unusable,
  // the whole chunk is requested a second time with the same body.
  struct Case {
    const char* name;
    std::function<void(LoggerSim&)> fault;
    const char* again;  // the re-request
    int sent;           // how often that body went out
  } cases[] = {
      {"a dropped data reply: the rest of the chunk from it",
       [](LoggerSim& s) { s.DropReplies("PMTK182,8,00010800", 1); }, "PMTK182,7,10800,7800", 1},
      {"a dropped acknowledgement: asked again after the time-out",
       [](LoggerSim& s) { s.DropReplies("PMTK001,182,7", 1); }, "PMTK182,7,8000,0", 1},
      {"a corrupted data reply", [](LoggerSim& s) { s.CorruptReplies("PMTK182,8,00008000", 1); },
       "PMTK182,7,8000,8000", 2},
      {"data of the wrong length or for another address is ignored",
       [](LoggerSim& s) {
         // A good reply here carries 4096 hex digits, or 0x800 bytes. The first two are one byte
         // short and one byte long; the third has the right length but the address 0x800 where 0
         // is wanted. The acknowledgement at the end reports success, so the download must go by
         // the data it accepted, not by the acknowledgement.
         s.AnswerWith("PMTK182,7,0,8000",
                      {"PMTK182,8,00000000," + std::string(4094, '0'), "PMTK182,8,00000000," + std::string(4098, '0'),
                       "PMTK182,8,00000800," + std::string(4096, '0'), "PMTK001,182,7,3"},
                      1);
       },
       "PMTK182,7,0,8000", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimInMemory on;
    LogMemoryBuilder b = Filled(3000);
    on.sim.LoadMemory(b);
    AttachedEngine a(on);
    ASSERT_TRUE(a.attached);
    // Set up after the attach, so that a fault that works once is not used up by the attach's own
    // traffic.
    c.fault(on.sim);
    LogMemoryStream file;
    DeviceSettings_S settings;
    kyAStr_C name;
    DeviceProgress_S progress;
    ASSERT_EQ(DownloadLogMemory(a.engine, file, settings, progress, name), DEVRES_OK);
    EXPECT_EQ(Bytes(file), Prefix(on.sim.Memory(), 0x30000));
    const Lines requests = ChunkRequests(on.sim);
    EXPECT_EQ(std::count(requests.begin(), requests.end(), c.again), c.sent);
    // Six chunks make up 0x30000 bytes, plus exactly one repeat: a single fault must not cause
    // further requests.
    EXPECT_EQ(requests.size(), 7u);
  }
}

TEST(LogMemoryDownload, ChunkWithoutProgressFailsAfterItsTries)
{
  SimInMemory on;
  LogMemoryBuilder b = Filled(3000);
  on.sim.LoadMemory(b);
  AttachedEngine a(on);
  ASSERT_TRUE(a.attached);
  // No count is given, so the logger stays silent on this chunk for the rest of the test, while
  // chunk 0 is answered normally.
  on.sim.IgnoreCommands("PMTK182,7,8000");
  devops::FastForward ff("PMTK182,7,8000", 50);
  a.engine.SetTrace(ff.Tracer());
  LogMemoryStream file;
  DeviceSettings_S settings;
  kyAStr_C name;
  DeviceProgress_S progress;
  EXPECT_EQ(DownloadLogMemory(a.engine, file, settings, progress, name), DEVRES_READ_FAILED);
  EXPECT_EQ(Bytes(file), Prefix(on.sim.Memory(), 0x8000));  // the chunk before stays
  ASSERT_TRUE(on.sim.Sync());  // all that was sent has arrived
  // The first request plus kChunkTries repeats. Since no data arrives, the start and length stay
  // the same and all of them have the same body.
  EXPECT_EQ(on.sim.CountReceived("PMTK182,7,8000,8000"), 1 + kChunkTries);
  EXPECT_EQ(Transcript(on.sim).back(), "PZEV182,LOG,1,1");
}

TEST(LogMemoryDownload, CancelStopsBeforeTheNextChunk)
{
  SimInMemory on;
  LogMemoryBuilder b = Filled(3000);
  on.sim.LoadMemory(b);
  AttachedEngine a(on);
  ASSERT_TRUE(a.attached);
  devops::ProgressLog log;
  log.cancelAt = 3;  // 106, then 112 for chunks 0 and 8000, then the third 112
  DeviceProgress_S progress;
  progress.Init(devops::ProgressLog::Record, &log, 10, 90);
  LogMemoryStream file;
  DeviceSettings_S settings;
  kyAStr_C name;
  EXPECT_EQ(DownloadLogMemory(a.engine, file, settings, progress, name), DEVRES_CANCELLED);
  // Two chunks of 0x8000 were finished before the cancel, and they stay in the file.
  EXPECT_EQ(Bytes(file), Prefix(on.sim.Memory(), 0x10000));
  EXPECT_EQ(ChunkRequests(on.sim).size(), 2u);
  EXPECT_EQ(Transcript(on.sim).back(), "PZEV182,LOG,1,1");
}

TEST(LogMemoryDownload, CancelEndsEveryWaitAtOnceAndAFailedReadSaysSo)
{
  // The logger goes quiet while the download waits for one thing or another.
  // Stepped time: the device time from the request to the end is exactly
  // what the download waited, however slowly the machine runs.
  struct Case {
    const char* what;
    bool wrapped;
    const char* request;  // the request left unanswered, whole or in part
    std::function<void(LoggerSim&)> fault;
    DeviceResult alone;  // the result when nobody cancels
  } cases[] = {
      {"chunk data", false, "PMTK182,7,8000", [](LoggerSim& s) { s.IgnoreCommands("PMTK182,7,8000"); },
       DEVRES_READ_FAILED},
      {"chunk acknowledgement", false, "PMTK182,7,0,", [](LoggerSim& s) { s.DropReplies("PMTK001,182,7"); },
       DEVRES_READ_FAILED},
      {"settings query", false, "PMTK182,2,8", [](LoggerSim& s) { s.IgnoreCommands("PMTK182,2,8"); },
       DEVRES_READ_FAILED},
      {"wrapped family's chunk", true, "PZEV182,7,18000", [](LoggerSim& s) { s.IgnoreCommands("PZEV182,7,18000"); },
       DEVRES_READ_FAILED},
  };
  // Shared by the tracer, which notes when the request went out, and the cancel query, which reads
  // it. askedAt is a plain integer, so it is written before the atomic asked is set; whoever sees
  // asked as true also sees the time.
  struct Watch {
    std::string prefix;
    std::atomic<bool> asked{false};
    std::atomic<bool> cancel{false};
    int64_t askedAt = 0;
  };
  for (const Case& c : cases)
    for (bool cancel : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (cancel ? ", cancelled" : ", not cancelled"));
      LoggerSimSettings set;
      if (c.wrapped) {
        set.modelName = "ZEV_VardelC";
        set.wrapped = true;
        set.flashText = "1C2017";
      }
      SimInMemory on(set, 1);
      // Declared before the engine, so stepped time is in force from the attach until the engine
      // has been destroyed.
      devScopedSteppedClock_C stepped;
      on.sim.LoadMemory(c.wrapped ? Filled(2500, 0x800000) : Filled(3000));
      AttachedEngine a(on, VENDOR_ZEV, c.wrapped);
      ASSERT_TRUE(a.attached);
      c.fault(on.sim);

      Watch watch;
      watch.prefix = std::string("OUT->$") + c.request;
      watch.cancel = cancel;
      a.engine.SetTrace([&watch](const char* line) {
        // Takes the time of the first matching request; a repeat must not move it, or the wait
        // measured below would come out too short.
        if (!watch.asked && std::string(line).rfind(watch.prefix, 0) == 0) {
          watch.askedAt = devNowMs();
          watch.asked = true;
        }
      });
      DeviceProgress_S progress;
      progress.userData = &watch;
      progress.cancelQuery = [](void* user) {
        auto* w = static_cast<Watch*>(user);
        // The cancel holds back until the request is out. Cancelling sooner would end the download
        // before it reached the wait under test.
        return w->cancel && w->asked;
      };
      LogMemoryStream file;
      DeviceSettings_S settings;
      kyAStr_C name;
      const DeviceResult r = c.wrapped ? DownloadLogWrapped(a.engine, file, settings, progress, name)
                                       : DownloadLogMemory(a.engine, file, settings, progress, name);
      ASSERT_TRUE(watch.asked);
      // The run without a cancel shows that the fault alone leads to a different result, so
      // DEVRES_CANCELLED in the other run comes from the cancel.
      if (!cancel) {
        EXPECT_EQ(r, c.alone);
        continue;
      }
      EXPECT_EQ(r, DEVRES_CANCELLED);
      EXPECT_LT(devNowMs() - watch.askedAt, 1000);
      ASSERT_TRUE(on.sim.Sync());  // all that was sent has arrived
      EXPECT_EQ(on.sim.CountReceived(c.request), 1);  // never asked again
      // The wrapped family's download sends no logging commands, so it has nothing to restore; the
      // settings query is left out of this check as well.
      if (!c.wrapped && std::string(c.what) != "settings query") {
        EXPECT_EQ(Transcript(on.sim).back(), "PZEV182,LOG,1,1");  // logging back on all the same
      }
    }
}

TEST(LogMemoryDownload, PulledOutLoggerIsNotAskedAgainAQuietOneIs)
{
  // On the pseudo-terminal: the logger is pulled out (its end closed) as the
  // request goes out, or just keeps quiet. From then on device time runs
  // fast, so that the quiet logger's re-requests take moments; the pulled-out
  // one is never asked again, whatever the clock does.
  struct Case {
    const char* what;
    const char* request;
    bool pulledOut;
    DeviceResult result;
    // Total requests expected. A quiet logger is asked for a chunk 1 + kChunkTries times and for a
    // setting kStandardSends times; one that was pulled out is asked once.
    int requests;
  } cases[] = {
      {"pulled out mid-chunk", "PMTK182,7,8000,", true, DEVRES_READ_FAILED, 1},
      {"quiet mid-chunk", "PMTK182,7,8000,", false, DEVRES_READ_FAILED, 1 + kChunkTries},
      {"pulled out at the settings query", "PMTK182,2,8", true, DEVRES_READ_FAILED, 1},
      {"quiet at the settings query", "PMTK182,2,8", false, DEVRES_READ_FAILED, CLoggerProtocol::kStandardSends},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SimOnCom on;
    on.sim.LoadMemory(Filled(3000));
    AttachedEngine a;
    ASSERT_TRUE(a.attached);
    if (!c.pulledOut)
      on.sim.IgnoreCommands(c.request);
    const std::string request = std::string("OUT->$") + c.request;
    // Counted on the sending side, through the trace, because a simulator that has hung up can no
    // longer show what was sent to it.
    int requests = 0;
    a.engine.SetTrace([&](const char* line) {
      if (std::string(line).rfind(request, 0) != 0)
        return;
      // The first request alone triggers the hang-up and the faster clock; later ones are just
      // counted.
      if (requests++ > 0)
        return;
      if (c.pulledOut)
        on.sim.Hangup();
      devSetClockSpeed(2000);
    });
    LogMemoryStream file;
    DeviceSettings_S settings;
    kyAStr_C name;
    DeviceProgress_S progress;
    EXPECT_EQ(DownloadLogMemory(a.engine, file, settings, progress, name), c.result);
    EXPECT_EQ(requests, c.requests);
    // Applies to the chunk cases, where chunk 0 arrived before the failure. The settings query
    // cases have no such chunk to compare.
    if (c.result == DEVRES_READ_FAILED && std::string(c.request).rfind("PMTK182,7", 0) == 0) {
      EXPECT_EQ(Bytes(file), Prefix(on.sim.Memory(), 0x8000));  // the chunk before stays
    }
  }
}

// No memory is loaded, so the log has no records. The download succeeds with an empty file and
// does not touch the logging state, as there is nothing to read.
TEST(LogMemoryDownload, EmptyLogReadsNothing)
{
  SimInMemory on;
  AttachedEngine a(on);
  ASSERT_TRUE(a.attached);
  LogMemoryStream file;
  DeviceSettings_S settings;
  kyAStr_C name;
  DeviceProgress_S progress;
  EXPECT_EQ(DownloadLogMemory(a.engine, file, settings, progress, name), DEVRES_OK);
  EXPECT_EQ(file.GetSize(), 0u);
  ASSERT_TRUE(on.sim.Sync());  // all that was sent has arrived
  EXPECT_EQ(on.sim.CountReceived("PZEV182,LOG"), 0);
  EXPECT_EQ(on.sim.CountReceived("PMTK182,7"), 0);
}

TEST(LogMemoryDownload, WrappedFamilyReadsFromItsSecondSector)
{
  for (bool mtkReplies : {false, true}) {
    SCOPED_TRACE(mtkReplies ? "PMTK182,8 replies" : "PZEV182,8 replies");
    LoggerSimSettings set;
    set.modelName = "ZEV_VardelC";
    set.wrapped = true;
    set.wrappedDataAsMtk = mtkReplies;
    set.flashText = "1C2017";
    SimInMemory on(set);
    LogMemoryBuilder b = Filled(2500, 0x800000);
    on.sim.LoadMemory(b);
    // Keeps the data within the second sector, 0x10000 to 0x1FFFF. The request lists below, with
    // two chunks, hold only under this condition.
    ASSERT_LT(b.NextWriteAddress(), 0x20000u);
    AttachedEngine a(on, VENDOR_ZEV, true);
    ASSERT_TRUE(a.attached);
    // The dropped reply is named by its PZEV182,8 form, so it applies to that case alone. The
    // repeat then asks for 0x20000 - 0x18080 = 0x7F80 bytes.
    if (!mtkReplies)
      on.sim.DropReplies("PZEV182,8,00018080", 1);  // recovered after the time-out
    LogMemoryStream file;
    DeviceSettings_S settings;
    kyAStr_C name;
    DeviceProgress_S progress;
    ASSERT_EQ(DownloadLogWrapped(a.engine, file, settings, progress, name), DEVRES_OK);
    // The file begins with the byte from address 0x10000: the first sector is left out altogether,
    // not filled with blanks.
    EXPECT_EQ(Bytes(file), Prefix(on.sim.Memory(), 0x10000, 0x10000));
    const Lines expected = mtkReplies ? Lines({"PZEV182,7,10000,8000", "PZEV182,7,18000,8000"})
                                      : Lines({"PZEV182,7,10000,8000", "PZEV182,7,18000,8000", "PZEV182,7,18080,7F80"});
    EXPECT_EQ(ChunkRequests(on.sim, "PZEV182,7,"), expected);
    ASSERT_TRUE(on.sim.Sync());  // all that was sent has arrived
    // Holds from the attach onwards, and also when the data comes back as PMTK182,8: the form of
    // the replies must not change the form of the commands.
    EXPECT_EQ(on.sim.CountReceived("PMTK182"), 0);
    EXPECT_EQ(on.sim.CountReceived("PZEV182,LOG"), 0);
  }
}

TEST(LogMemoryDownload, LastAddressAndFastFirmware)
{
  // The copy ends with the 0x10000-byte sector after the last written one, but not beyond the
  // memory. 0x12345 lies in sector 1, so sector 2 is included, up to 0x2FFFF; 0x3FF000 is in the
  // last sector and stops at 0x3FFFFF. Just past a boundary, 0x10001 still counts as sector 0 and
  // gives 0x1FFFF, while 0x10002 counts as sector 1 and gives 0x2FFFF.
  struct Last {
    uint32_t used, size, last;
  } lasts[] = {
      {0x12345, 0x400000, 0x2FFFF}, {0x3FF000, 0x400000, 0x3FFFFF}, {0, 0x400000, 0xFFFF},
      {0x10000, 0x400000, 0x1FFFF}, {0x10001, 0x400000, 0x1FFFF}, {0x10002, 0x400000, 0x2FFFF}, {0x7F0001, 0x800000, 0x7FFFFF},
  };
  for (const Last& c : lasts)
    EXPECT_EQ(LogDownloadLastAddress(c.used, c.size), c.last) << std::hex << c.used;

  // M-core and Mcore are fast from 2.0, B-core from 1.1. Versions compare as decimal numbers, so
  // 1.09 is below 1.1, and text after the number does not matter. A name without a number is slow,
  // except GL-Jomira, which is fast wherever it appears in the text.
  struct Firmware {
    const char* text;
    bool fast;
  } firmwares[] = {
      {"", false},           {"M-core_1.9", false}, {"M-core_2.0", true},  {"M-core_2.01,x", true},
      {"B-core_1.1", true},  {"B-core_1.09", false}, {"Mcore_2.0", true},  {"Mcore_1.99", false},
      {"GL-Jomira", true},   {"x GL-Jomira", true},  {"M-core_x", false}, {"AXN_1.0", false},
      {"Mcore_", false},
  };
  for (const Firmware& f : firmwares)
    EXPECT_EQ(IsFastDownloadFirmware(f.text), f.fast) << f.text;
  // A null text must be accepted and counts as slow, like the empty one.
  EXPECT_FALSE(IsFastDownloadFirmware(nullptr));
}
