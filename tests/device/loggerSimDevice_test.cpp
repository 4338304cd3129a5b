// The program's device code against the simulated logger: end to end over a
// pseudo-terminal mapped to a COM number (identification, the silent logger,
// operations that open the port again each time), and the catalogue commands
// with their resends, the erase and the wrapped family on the logger in
// memory, on the sped-up device clock.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "CDeviceProbe.h"
#include "CDeviceSession.h"
#include "CLoggerProtocol.h"
#include "DeviceSettings.h"
#include "hookStandIns.h"
#include "LoggerReplies.h"
#include "devClock.h"
#include "loggerSim.h"
#include "loggerSimLink.h"
#include "testEnv.h"

using namespace loggersim;

namespace {

constexpr int kCom = 7;

// A simulator on COM7, sharing the device clock at real speed: a sped-up
// time-out would leave a loaded machine too little time to answer.
struct SimOnCom {
  explicit SimOnCom(const LoggerSimSettings& set = LoggerSimSettings(), double speed = 1)
      : sim(set), clock(speed), ports("MIRELTA_PORTS", sim.PortsEntry(kCom).c_str())
  {
    sim.SetClockSource([] { return devNowMs(); });
  }
  ~SimOnCom() { sim.SetClockSource(nullptr); }

  // The code under test waits on this thread, with no windows to keep alive.
  hooktest::ScopedIdlePump pump;
  LoggerSim sim;
  devScopedClockSpeed_C clock;
  testenv::ScopedEnv ports;
};

// The simulator in memory, sharing the device clock, which runs fast: the
// logger answers inside the engine's writes and its later replies come
// through the engine's own waits, so no speed can outrun a reply.
struct SimInMemory {
  explicit SimInMemory(const LoggerSimSettings& set = LoggerSimSettings(), double speed = 50)
      : sim(set, LoggerSim::InMemory{}), clock(speed), link(sim)
  {
    sim.SetClockSource([] { return devNowMs(); });
  }

  LoggerSim sim;
  devScopedClockSpeed_C clock;
  LoggerSimLink link;
};

// Identifies the logger in memory and attaches an engine of its family.
struct Attached {
  explicit Attached(SimInMemory& on, bool wrapped = false) : engine(VENDOR_ZEV, kCom, CDeviceSession::kDefaultBaud)
  {
    {
      CDeviceProbe probe(VENDOR_ZEV, kCom, CDeviceSession::kDefaultBaud);
      DeviceProgress_S silent;
      result = probe.OpenOn(&on.link, silent);
      if (result != DEVRES_OK)
        return;
      modelId = probe.GetModelId();
    }  // the probe lets go of the link
    engine.SetReplyHandlers(LoggerMainReplies(), LoggerWrappedReplies());
    attached = engine.AttachTransport(&on.link, modelId, wrapped) == 0;
  }

  CLoggerProtocol engine;
  DeviceResult result = -1;
  int modelId = -1;
  bool attached = false;
};

bool CountClearReports(int, void* user, int code, ...)
{
  if (code == DEVPROG_CLEAR_LOG)
    ++*static_cast<int*>(user);
  return true;
}

} // namespace

TEST(LoggerSimDevice, IdentifiesByExactNameInAnyCaseAndByTheGenericPrefix)
{
  SimInMemory on;
  struct Case {
    const char* answer;
    DeviceResult result;
    int modelId;
  } cases[] = {
      {"ZEV_Quisto", DEVRES_OK, 7},
      {"zev_quisto", DEVRES_OK, 7},        // full names ignore letter case
      {"ZEV_QUISTOLITEH", DEVRES_OK, 9},
      {"GL-Jomira", DEVRES_OK, 21},        // row order is not id order
      {"ZEV_VardelC", DEVRES_OK, 20},
      {"ZEV_Unknown9", DEVRES_OK, 0},      // the generic row by its prefix
      {"zev_Unknown9", DEVRES_UNKNOWN_DEVICE, -1}, // the prefix test minds the case
      {"VYN_YaltorX", DEVRES_UNKNOWN_DEVICE, -1},  // another vendor's name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    on.sim.Update([&](LoggerSimSettings& s) { s.modelName = c.answer; });
    CDeviceProbe probe(VENDOR_ZEV, kCom, CDeviceSession::kDefaultBaud);
    DeviceProgress_S silent;
    EXPECT_EQ(probe.OpenOn(&on.link, silent), c.result);
    EXPECT_EQ(probe.GetModelId(), c.modelId);
  }
  // An answer with three fields fails even with a known name, without resends.
  on.sim.ClearRecord();
  on.sim.AnswerWith("PZEV000,ZEV", {"PZEV001,ZEV_Quisto,1"});
  CDeviceProbe probe(VENDOR_ZEV, kCom, CDeviceSession::kDefaultBaud);
  DeviceProgress_S silent;
  EXPECT_EQ(probe.OpenOn(&on.link, silent), DEVRES_UNKNOWN_DEVICE);
  ASSERT_TRUE(on.sim.Sync());  // all that was sent has arrived
  EXPECT_EQ(on.sim.CountReceived("PZEV000,ZEV"), 1);
}

TEST(LoggerSimDevice, SilentLoggerFailsAfterThreeQueriesThreeSecondsApart)
{
  // Nothing answers; on stepped time each wait lasts exactly what the probe
  // asks for, however loaded the machine is.
  SimInMemory on(LoggerSimSettings(), 1);
  devScopedSteppedClock_C stepped;
  on.sim.SetSilent(true);
  int64_t start = devNowMs();
  CDeviceProbe probe(VENDOR_ZEV, kCom, CDeviceSession::kDefaultBaud);
  DeviceProgress_S silent;
  EXPECT_EQ(probe.OpenOn(&on.link, silent), DEVRES_UNKNOWN_DEVICE);
  int64_t took = devNowMs() - start;

  ASSERT_TRUE(on.sim.Sync());  // all that was sent has arrived
  std::vector<SimReceived> queries = on.sim.ReceivedWith("PZEV000,ZEV");
  ASSERT_EQ(queries.size(), 3u);
  for (size_t i = 1; i < queries.size(); ++i) {
    int64_t gap = queries[i].atMs - queries[i - 1].atMs;
    // Receipt times are device time; a late poll can only stretch a wait.
    EXPECT_GE(gap, 2400) << i;
    EXPECT_LT(gap, 3900) << i;
  }
  // The warm-up second, then three waits of three seconds.
  EXPECT_GE(took, 1000 + 9000);
  EXPECT_LT(took, 12000);

  // Through a session on a pseudo-terminal: on a fixed port every failure is
  // "no connection"; a scan stops at a port that answers nothing useful with 14.
  SimOnCom pty(LoggerSimSettings(), 10);
  pty.sim.SetSilent(true);
  CDeviceSession fixed;
  fixed.Init(VENDOR_ZEV, false, kCom, nullptr, nullptr);
  DeviceResult r = -1;
  EXPECT_EQ(std::unique_ptr<CDeviceProbe>(fixed.FindDevice(r)), nullptr);
  EXPECT_EQ(r, DEVRES_NO_CONNECTION);

  testenv::TempDir emptySysfs;
  testenv::ScopedEnv sysfs("MIRELTA_SYSFS_ROOT", emptySysfs.path().c_str());
  std::string entry = pty.sim.PortsEntry(kCom) + "|Silicon Labs CP210x USB to UART Bridge";
  testenv::ScopedEnv ports("MIRELTA_PORTS", entry.c_str());
  CDeviceSession scan;
  scan.Init(VENDOR_ZEV, true, 0, nullptr, nullptr);
  EXPECT_EQ(std::unique_ptr<CDeviceProbe>(scan.FindDevice(r)), nullptr);
  EXPECT_EQ(r, DEVRES_UNKNOWN_DEVICE);
}

TEST(LoggerSimDevice, CatalogueCommandsAgainstTheSimulator)
{
  LoggerSimSettings set;
  set.modelName = "ZEV_Quisto";
  set.flashText = "C22017C2";
  set.deviceName = "  MyLogger ";
  SimInMemory on(set);
  Attached a(on);
  ASSERT_EQ(a.result, DEVRES_OK);
  ASSERT_TRUE(a.attached);
  EXPECT_EQ(a.modelId, 7);
  CLoggerProtocol& e = a.engine;

  struct Case {
    const char* name;
    std::function<void(LoggerSim&)> fault;
    std::function<int(CLoggerProtocol&)> run;
    int result;
    const char* sentPrefix; // what the logger got
    int sends;              // at least; exactly when no answer can come
  } cases[] = {
      {"flash size", nullptr,
       [](CLoggerProtocol& x) { return x.QueryFlashSize() == 0 && x.MemorySize() == 0x800000 ? 0 : -1; }, 0,
       "PMTK182,2,9", 1},
      {"firmware", nullptr,
       [](CLoggerProtocol& x) {
         kyAStr_C fw;
         int r = x.QueryFirmware(fw);
         return r == 0 && fw == kyAStr_C("M-core_1.94,001B,ZEV_ZorindPRO,1.0") ? 0 : -1;
       },
       0, "PMTK605", 1},
      {"corrupted reply recovered by a resend", [](LoggerSim& s) { s.CorruptReplies("PMTK705", 1); },
       [](CLoggerProtocol& x) {
         kyAStr_C fw;
         return x.QueryFirmware(fw);
       },
       0, "PMTK605", 2},
      {"noise and a broken line before the reply",
       [](LoggerSim& s) { s.GarbleReplies("PMTK182,3,2", "\xFF\x13noise$PMTK18\r\n"); },
       [](CLoggerProtocol& x) {
         int mask = 0;
         int r = x.QueryLogFormat(mask);
         return r == 0 && mask == 0x2003F ? 0 : -1;
       },
       0, "PMTK182,2,2", 1},
      {"log format set and read back", nullptr,
       [](CLoggerProtocol& x) {
         int mask = 0;
         return x.SetLogFormat(0x7FFFF) == 0 && x.QueryLogFormat(mask) == 0 && mask == 0x7FFFF ? 0 : -1;
       },
       0, "PMTK182,1,2,7FFFF", 1},
      {"acknowledgement with status 2 completes nothing",
       [](LoggerSim& s) { s.AnswerWith("PMTK182,1,3", {"PMTK001,182,1,2"}); },
       [](CLoggerProtocol& x) { return x.SetLogTimeInterval(50); }, 2, "PMTK182,1,3,50", 3},
      {"dropped replies", [](LoggerSim& s) { s.DropReplies("PZEV003"); },
       [](CLoggerProtocol& x) {
         uint8_t on = 0xFF;
         return x.QueryBuzzer(on);
       },
       2, "PZEV003,0", 3},
      {"device name trimmed", nullptr,
       [](CLoggerProtocol& x) {
         kyAStr_C name;
         return x.QueryDeviceName(name) == 0 && name == kyAStr_C("MyLogger") ? 0 : -1;
       },
       0, "PZEV002,2", 1},
      {"protection query", [](LoggerSim& s) { s.Update([](LoggerSimSettings& v) { v.protection = true; }); },
       [](CLoggerProtocol& x) {
         bool on = false;
         return x.QueryProtection(on) == 0 && on ? 0 : -1;
       },
       0, "PZEV182,10,6", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    on.sim.ClearFaults();
    on.sim.ClearRecord();
    if (c.fault)
      c.fault(on.sim);
    EXPECT_EQ(c.run(e), c.result);
    ASSERT_TRUE(on.sim.Sync());  // all that was sent has arrived
    // A busy machine may resend once more before an answer lands.
    if (c.result == 2)
      EXPECT_EQ(on.sim.CountReceived(c.sentPrefix), c.sends);
    else
      EXPECT_GE(on.sim.CountReceived(c.sentPrefix), c.sends);
  }

  // Resends go out a time-out apart on the shared clock (2 s for this item).
  on.sim.ClearFaults();
  on.sim.ClearRecord();
  on.sim.IgnoreCommands("PZEV004");
  uint8_t vibration = 0xFF;
  {
    // Stepped time: the gaps are what the engine waits, not how late a
    // loaded machine lets it poll.
    devScopedSteppedClock_C stepped;
    EXPECT_EQ(e.QueryVibration(vibration), 2);
  }
  ASSERT_TRUE(on.sim.Sync());  // all that was sent has arrived
  std::vector<SimReceived> sends = on.sim.ReceivedWith("PZEV004,0");
  ASSERT_EQ(sends.size(), 3u);
  for (size_t i = 1; i < sends.size(); ++i) {
    EXPECT_GE(sends[i].atMs - sends[i - 1].atMs, 1600) << i;
    EXPECT_LT(sends[i].atMs - sends[i - 1].atMs, 2600) << i;
  }
}

TEST(LoggerSimDevice, EraseWaitsForTheLoggerOnTheSpedUpClock)
{
  LoggerSimSettings set;
  set.eraseMs = 8000;
  SimInMemory on(set);
  LogMemoryBuilder b(0x400000);
  for (uint32_t i = 0; i < 100; ++i) {
    LogMemPoint p;
    p.utc = 1700000000 + i;
    b.AddPoint(p);
  }
  on.sim.LoadMemory(b);
  Attached a(on);
  ASSERT_TRUE(a.attached);

  int reports = 0;
  DeviceProgress_S progress;
  progress.Init(CountClearReports, &reports, 10, 100);
  int64_t start = devNowMs();
  EXPECT_EQ(a.engine.EraseLog(progress), 0);
  EXPECT_GE(devNowMs() - start, 8000);
  EXPECT_GE(reports, 8); // a step every 800 ms while the logger erases
  EXPECT_EQ(on.sim.MemoryUsed(), 0u);
  EXPECT_EQ(on.sim.RecordCount(), 0u);
  int used = -1;
  EXPECT_EQ(a.engine.QueryMemoryUsed(used), 0);
  EXPECT_EQ(used, 0);
}

TEST(LoggerSimDevice, WrappedFamilyThroughItsOwnCommands)
{
  LoggerSimSettings set;
  set.modelName = "ZEV_VardelC";
  set.wrapped = true;
  set.flashText = "1C2017";
  set.eraseMs = 4000;
  SimInMemory on(set);
  LogMemoryBuilder b(0x800000);
  for (uint32_t i = 0; i < 300; ++i) {
    LogMemPoint p;
    p.utc = 1700000000 + i;
    b.AddPoint(p);
  }
  on.sim.LoadMemory(b);
  Attached a(on, true);
  ASSERT_TRUE(a.attached);
  EXPECT_EQ(a.modelId, 20);

  EXPECT_EQ(a.engine.QueryFlashSize(), 0);
  EXPECT_EQ(a.engine.MemorySize(), 0x800000u);
  int used = -1, records = -1;
  EXPECT_EQ(a.engine.QueryMemoryUsed(used), 0);
  EXPECT_EQ(uint32_t(used), b.NextWriteAddress());
  EXPECT_EQ(a.engine.QueryLogRecordCount(records), 0);
  EXPECT_EQ(records, 300);
  DeviceProgress_S silent;
  EXPECT_EQ(a.engine.EraseLogWrapped(silent), 0);
  ASSERT_TRUE(on.sim.Sync());  // all that was sent has arrived
  EXPECT_EQ(on.sim.CountReceived("PZEV182,6,1"), 1);
  EXPECT_EQ(on.sim.CountReceived("PMTK182"), 0); // nothing of the main family went out
  EXPECT_EQ(on.sim.MemoryUsed(), 0u);
}

TEST(LoggerSimDevice, EachOperationOpensThePortAgain)
{
  LoggerSimSettings set;
  set.modelName = "ZEV_Tobrin";
  SimOnCom on(set);
  CDeviceSession session;
  session.Init(VENDOR_ZEV, false, kCom, nullptr, nullptr);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    kyAStr_C firmware;
    DeviceResult r = session.RunOperation(10, 100, DEVPROG_READ_STATUS, nullptr,
                                          [&](CLoggerProtocol& e, const DeviceModel_S& row) {
                                            EXPECT_EQ(row.id, 11);
                                            return e.QueryFirmware(firmware);
                                          });
    EXPECT_EQ(r, DEVRES_OK);
    EXPECT_EQ(firmware, kyAStr_C("M-core_1.94,001B,ZEV_ZorindPRO,1.0"));
  }
  ASSERT_TRUE(on.sim.Sync());  // all that was sent has arrived
  EXPECT_GE(on.sim.CountReceived("PZEV000,ZEV"), 2);
  EXPECT_GE(on.sim.CountReceived("PMTK605"), 2);
}
