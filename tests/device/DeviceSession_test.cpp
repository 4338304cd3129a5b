// Identification of the model (against a scripted logger in memory), the
// device search over configured and scanned ports, and the pattern every
// logger operation follows (against scripted loggers on pseudo-terminals
// mapped to COM numbers).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdarg>
#include <memory>
#include <string>
#include <vector>

#include "CDeviceProbe.h"
#include "CDeviceSession.h"
#include "DeviceOptions.h"
#include "hookStandIns.h"
#include "LoggerReplies.h"
#include "ScriptedLogger.h"
#include "devClock.h"
#include "platTtyEnum.h"
#include "testEnv.h"

namespace {

constexpr const char* kCp210x = "Silicon Labs CP210x USB to UART Bridge";
constexpr const char* kStm = "STM Virtual COM Port";

// One progress report: position, code and the port of code 105.
struct Report {
  int pos, code, port;
  bool operator==(const Report& o) const { return pos == o.pos && code == o.code && port == o.port; }
};

std::ostream& operator<<(std::ostream& os, const Report& r)
{
  return os << "(" << r.pos << "," << r.code << "," << r.port << ")";
}

struct Reports {
  std::vector<Report> seen;
  int cancelAt = -1;  // report index whose answer is false

  static bool Record(int pos, void* user, int code, ...)
  {
    auto* self = static_cast<Reports*>(user);
    int port = -1;
    if (code == DEVPROG_SCAN_PORT) {
      va_list ap;
      va_start(ap, code);
      port = va_arg(ap, int);
      va_end(ap);
    }
    self->seen.push_back({pos, code, port});
    return static_cast<int>(self->seen.size()) - 1 != self->cancelAt;
  }
};

// COM numbers mapped to scripted loggers, with no ports of the machine itself.
class DeviceSessionTest : public ::testing::Test {
protected:
  // The code under test waits on this thread, with no windows to keep alive.
  hooktest::ScopedIdlePump pump;
  void SetUp() override { plat::SetSysfsRoot(sysfs.path()); }
  void TearDown() override { plat::SetSysfsRoot(""); }

  // "n=path|description;..." for MIRELTA_PORTS.
  void MapPorts(const std::string& map)
  {
    ports.reset();  // restore first, then set: scopes must not overlap
    ports = std::make_unique<testenv::ScopedEnv>("MIRELTA_PORTS", map.c_str());
  }

  static std::string Entry(int number, const ScriptedLogger& logger, const char* description = nullptr)
  {
    return std::to_string(number) + "=" + logger.Path() + (description ? std::string("|") + description : "");
  }

  testenv::TempDir sysfs;
  std::unique_ptr<testenv::ScopedEnv> ports;
  // A query's 3 s time-out is 750 ms of real time: room for a reply to
  // arrive on a loaded machine.
  devScopedClockSpeed_C fast{1};
};

}  // namespace

// ---- identification --------------------------------------------------------

TEST_F(DeviceSessionTest, ProbeIdentifiesByExactNameOrGenericPrefix)
{
  struct Case {
    int vendor;
    std::vector<std::string> answer;
    DeviceResult result;
    int model;
  } cases[] = {
      {3, {"PZEV001,ZEV_Quisto"}, 0, 7},
      {3, {"PZEV001,zev_quisto"}, 0, 7},      // full names in any letter case
      {3, {"PZEV001,ZEV_VARDELC"}, 0, 20},
      {3, {"PZEV001,ZEV_Unreleased"}, 0, 0},  // the firm's generic model
      {3, {"PZEV001,zev_Unreleased"}, 14, -1}, // the prefix keeps its case
      {3, {"PZEV001,ZEV_Quisto,2"}, 14, -1},  // three fields
      {3, {"PZEV001"}, 14, -1},
      {3, {"PZEV001,VYN_Ruskel"}, 14, -1},    // another firm's model
      {5, {"PZEV001,vynyaltor"}, 0, 1},       // an alias
      {5, {"PZEV001,BT-Brivon"}, 0, 12},
      // Other sentences first do not disturb the answer.
      {3, {"GPRMC,120000,A", "PMTK001,0,3", "PZEV001,ZEV_Draxil"}, 0, 17},
  };
  // In memory the answer is in before the probe waits: any clock speed will do.
  devScopedClockSpeed_C faster(20);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer.back());
    ScriptedLogger logger{ScriptedLogger::InMemory{}};
    logger.On("PZEV000,ZEV", c.answer);
    CDeviceProbe probe(c.vendor, 3, 115200);
    DeviceProgress_S silent;
    EXPECT_EQ(probe.OpenOn(&logger, silent), c.result);
    EXPECT_EQ(probe.GetModelId(), c.model);
    EXPECT_EQ(probe.IsOpen(), c.result == 0);
    // Any PZEV001 answers the query, fitting or not: it is sent once.
    EXPECT_EQ(logger.Count("PZEV000,ZEV"), 1);
  }
}

TEST_F(DeviceSessionTest, SilentLoggerIsQueriedThreeTimesThreeSecondsApart)
{
  // Nothing answers; on stepped time each wait lasts exactly what the probe
  // asks for, however loaded the machine is.
  devScopedSteppedClock_C stepped;
  ScriptedLogger logger{ScriptedLogger::InMemory{}};
  CDeviceProbe probe(3, 3, 115200);
  DeviceProgress_S silent;
  const int64_t start = devNowMs();
  EXPECT_EQ(probe.OpenOn(&logger, silent), 14);
  const int64_t took = devNowMs() - start;
  EXPECT_EQ(logger.Count("PZEV000,ZEV"), 3);
  // 1 s for the logger to start talking, then three waits of 3 s.
  EXPECT_GE(took, 1000 + 9000);
  EXPECT_LT(took, 1000 + 9000 + 1500);
  EXPECT_FALSE(probe.IsOpen());
}

TEST_F(DeviceSessionTest, ProbeOnAPortThatCannotOpenGives1)
{
  // Unmapped, missing, and a device whose line settings cannot be applied.
  MapPorts("7=/dev/pts/does-not-exist;8=/dev/null");
  for (int port : {5, 7, 8}) {
    CDeviceProbe probe(3, port, 115200);
    Reports reports;
    DeviceProgress_S p;
    p.Init(Reports::Record, &reports, 0, 30);
    EXPECT_EQ(probe.Open(p), 1) << port;
    EXPECT_EQ(reports.seen, (std::vector<Report>{{0, 105, port}, {30, 105, port}}));
    EXPECT_EQ(probe.ReleasePort(), nullptr);
  }
}

TEST_F(DeviceSessionTest, ReleasedPortStaysOpenForTheNextLayer)
{
  ScriptedLogger logger;
  logger.On("PZEV000,ZEV", {"PZEV001,ZEV_Quisto"});
  logger.On("PMTK605", {"PMTK705,AXN,1.0"});
  MapPorts(Entry(3, logger));
  CDeviceProbe probe(3, 3, 115200);
  DeviceProgress_S silent;
  ASSERT_EQ(probe.Open(silent), 0);
  CSerialPort* port = probe.ReleasePort();
  ASSERT_NE(port, nullptr);
  EXPECT_TRUE(port->IsOpen());
  CLoggerProtocol engine(3, 3, 115200);
  engine.SetReplyHandlers(LoggerMainReplies(), LoggerWrappedReplies());
  ASSERT_EQ(engine.Attach(port, probe.GetModelId()), 0);
  kyAStr_C firmware;
  EXPECT_EQ(engine.QueryFirmware(firmware), 0);
  EXPECT_STREQ(firmware.GetBuffer(), "AXN,1.0");
}

// ---- the search ------------------------------------------------------------

TEST_F(DeviceSessionTest, FixedPortOutsideRangeOpensNothing)
{
  for (int port : {0, 255, -1}) {
    Reports reports;
    CDeviceSession s;
    s.Init(3, false, port, Reports::Record, &reports);
    DeviceResult r = 99;
    EXPECT_EQ(s.FindDevice(r), nullptr);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(reports.seen, (std::vector<Report>{{1, 105, port}, {10, 105, port}}));
  }
}

TEST_F(DeviceSessionTest, FixedPortFailuresAreAllNoConnection)
{
  ScriptedLogger silent, stranger;
  stranger.On("PZEV000,ZEV", {"PZEV001,SomebodyElse"});
  MapPorts(Entry(3, silent) + ";" + Entry(4, stranger));
  for (int port : {3, 4}) {
    Reports reports;
    CDeviceSession s;
    s.Init(3, false, port, Reports::Record, &reports);
    DeviceResult r = 99;
    EXPECT_EQ(s.FindDevice(r), nullptr);
    EXPECT_EQ(r, 1) << port;
    EXPECT_EQ(reports.seen, (std::vector<Report>{{1, 105, port}, {5, 105, port}, {10, 105, port}}));
  }
}

TEST_F(DeviceSessionTest, FixedPortFindsTheLogger)
{
  ScriptedLogger logger;
  logger.On("PZEV000,ZEV", {"PZEV001,GL-Jomira"});
  MapPorts(Entry(3, logger));
  CDeviceSession s;
  s.Init(3, false, 3, nullptr, nullptr);
  DeviceResult r = 99;
  std::unique_ptr<CDeviceProbe> probe(s.FindDevice(r));
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(probe->GetModelId(), 21);
  EXPECT_EQ(probe->GetPortNumber(), 3);
  EXPECT_EQ(s.progress.pos, 0);  // the search reports but leaves the position alone
}

TEST_F(DeviceSessionTest, SearchStopsAtADeviceThatIsNotALogger)
{
  ScriptedLogger other, logger;
  logger.On("PZEV000,ZEV", {"PZEV001,ZEV_Quisto"});
  MapPorts(Entry(4, other, kCp210x) + ";" + Entry(6, logger, kCp210x));
  Reports reports;
  CDeviceSession s;
  s.Init(3, true, 2, Reports::Record, &reports);
  DeviceResult r = 99;
  EXPECT_EQ(s.FindDevice(r), nullptr);
  EXPECT_EQ(r, 14);
  EXPECT_EQ(other.Count("PZEV000,ZEV"), 3);
  EXPECT_TRUE(logger.Received().empty());
  EXPECT_EQ(s.comPort, 2);
  // Two ports: step 10 / 2 - 1 = 4.
  EXPECT_EQ(reports.seen, (std::vector<Report>{{1, 105, 2}, {4, 105, 4}, {10, 105, 2}}));
}

TEST_F(DeviceSessionTest, SearchGoesOnPastAPortThatDoesNotOpen)
{
  ScriptedLogger logger;
  logger.On("PZEV000,ZEV", {"PZEV001,ZEV_Quisto"});
  // The STM driver is searched after CP210x, so port 2 comes second.
  MapPorts("5=/dev/null|" + std::string(kCp210x) + ";" + Entry(2, logger, kStm));
  Reports reports;
  CDeviceSession s;
  s.Init(3, true, 9, Reports::Record, &reports);
  DeviceResult r = 99;
  std::unique_ptr<CDeviceProbe> probe(s.FindDevice(r));
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(s.comPort, 2);
  EXPECT_EQ(reports.seen, (std::vector<Report>{{1, 105, 9}, {4, 105, 5}, {8, 105, 2}, {10, 105, 2}}));
  probe.reset();

  int port = 0, linkBaud = 0;
  EXPECT_TRUE(s.GetConnection(port, linkBaud, false));
  EXPECT_EQ(port, 2);
  EXPECT_EQ(linkBaud, 115200);
  // A rescan finds it again and closes it at once.
  EXPECT_TRUE(s.GetConnection(port, linkBaud, true));
  EXPECT_EQ(logger.Count("PZEV000,ZEV"), 2);
}

TEST_F(DeviceSessionTest, SearchWithOnePortAndWithNone)
{
  ScriptedLogger logger;
  logger.On("PZEV000,ZEV", {"PZEV001,ZEV_Quisto"});
  MapPorts(Entry(3, logger, "Pendrax PENDRAX Technology GPS Receiver"));
  {
    Reports reports;
    CDeviceSession s;
    s.Init(3, true, 1, Reports::Record, &reports);
    DeviceResult r = 99;
    std::unique_ptr<CDeviceProbe> probe(s.FindDevice(r));
    EXPECT_NE(probe, nullptr);
    EXPECT_EQ(reports.seen, (std::vector<Report>{{1, 105, 1}, {9, 105, 3}, {10, 105, 3}}));
  }
  {
    // Cancelled at the first port report: nothing is opened.
    logger.ClearReceived();
    Reports reports;
    reports.cancelAt = 1;
    CDeviceSession s;
    s.Init(3, true, 1, Reports::Record, &reports);
    DeviceResult r = 99;
    EXPECT_EQ(s.FindDevice(r), nullptr);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(s.comPort, 1);
    EXPECT_TRUE(logger.Received().empty());
  }
  {
    // No port of a logger driver (a description in lower case does not match).
    MapPorts(Entry(3, logger, "silicon labs cp210x usb to uart bridge"));
    CDeviceSession s;
    s.Init(3, true, 1, nullptr, nullptr);
    DeviceResult r = 99;
    EXPECT_EQ(s.FindDevice(r), nullptr);
    EXPECT_EQ(r, 1);
    int port = 0, linkBaud = 0;
    EXPECT_FALSE(s.GetConnection(port, linkBaud, true));
    EXPECT_EQ(port, 1);
  }
}

// ---- the operation pattern -------------------------------------------------

TEST_F(DeviceSessionTest, OperationRunsOnTheEngineOfTheModelsFamily)
{
  struct Case {
    const char* model;
    const char* query;  // what the operation sends
    const char* reply;
    DeviceResult result;
  } cases[] = {
      // Main family: the device name is wait state 63.
      {"ZEV_Quisto", "PZEV002,2", "PZEV002,0,Main", 0},
      // The wrapped family answers the same query under its own states.
      {"ZEV_VardelC", "PZEV002,2", "PZEV002,0,Wrapped", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    ScriptedLogger logger;
    logger.On("PZEV000,ZEV", {std::string("PZEV001,") + c.model});
    logger.On(c.query, {c.reply});
    MapPorts(Entry(3, logger));
    Reports reports;
    CDeviceSession s;
    s.Init(3, false, 3, Reports::Record, &reports);
    kyAStr_C name;
    bool wrapped = false;
    DeviceResult r = s.RunOperation(10, 100, DEVPROG_READ_STATUS, nullptr,
                                    [&](CLoggerProtocol& e, const DeviceModel_S&) {
                                      wrapped = e.IsWrappedFamily();
                                      int result = e.QueryDeviceName(name);
                                      s.progress.pos = s.progress.max;
                                      return result;
                                    });
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(wrapped, std::string(c.model) == "ZEV_VardelC");
    EXPECT_STREQ(name.GetBuffer(), std::string(c.reply).substr(std::string("PZEV002,0,").size()).c_str());
    // The layer ended at the maximum: no final report owed.
    EXPECT_EQ(reports.seen.back(), (Report{10, 105, 3}));
  }
}

TEST_F(DeviceSessionTest, UnsupportedModelGives18WithAFinalReport)
{
  struct Case {
    int vendor;
    const char* model;
    bool needPassword;
  } cases[] = {
      {3, "ZEV_ZorindPRO", true},  // no password flag
      {5, "BT-Brivon", false},     // no MediaTek log family and not the wrapped model
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    ScriptedLogger logger;
    logger.On("PZEV000,ZEV", {std::string("PZEV001,") + c.model});
    MapPorts(Entry(3, logger));
    Reports reports;
    CDeviceSession s;
    s.Init(c.vendor, false, 3, Reports::Record, &reports);
    bool ran = false;
    DeviceResult r = s.RunOperation(
        10, 100, DEVPROG_CONFIGURE,
        [&](const DeviceModel_S& row) { return !c.needPassword || row.hasPassword; },
        [&](CLoggerProtocol&, const DeviceModel_S&) { ran = true; return DEVRES_OK; });
    EXPECT_EQ(r, 18);
    EXPECT_FALSE(ran);
    EXPECT_EQ(reports.seen.back(), (Report{100, 109, -1}));
    EXPECT_EQ(s.progress.pos, 100);
    ASSERT_TRUE(logger.Sync());  // anything sent before has arrived
    EXPECT_EQ(logger.Received(), (std::vector<std::string>{"PZEV000,ZEV", "PMTK999,SYNC,1"}));
  }
}

TEST_F(DeviceSessionTest, OperationWithoutLoggerReturnsTheSearchResultWithoutFinalReport)
{
  MapPorts("");
  Reports reports;
  CDeviceSession s;
  s.Init(3, false, 3, Reports::Record, &reports);
  bool ran = false;
  EXPECT_EQ(s.RunOperation(10, 100, DEVPROG_CONFIGURE, nullptr,
                           [&](CLoggerProtocol&, const DeviceModel_S&) { ran = true; return DEVRES_OK; }),
            1);
  EXPECT_FALSE(ran);
  EXPECT_EQ(reports.seen.back().code, 105);
  EXPECT_EQ(s.progress.pos, 100);
}

TEST_F(DeviceSessionTest, OperationLeavingTheRangeOwesNoFinalReport)
{
  ScriptedLogger logger;
  logger.On("PZEV000,ZEV", {"PZEV001,ZEV_Vardel"});
  logger.On("PZEV182,10,6", {"PZEV182,10,6,1"});
  MapPorts(Entry(3, logger));
  Reports reports;
  CDeviceSession s;
  s.Init(3, false, 3, Reports::Record, &reports);
  bool protectedOn = false;
  EXPECT_EQ(s.RunOperation(-1, -1, DEVPROG_CONFIGURE, [](const DeviceModel_S& row) { return row.hasPassword == 1; },
                           [&](CLoggerProtocol& e, const DeviceModel_S&) { return e.QueryProtection(protectedOn); }),
            0);
  EXPECT_TRUE(protectedOn);
  EXPECT_EQ(reports.seen.back(), (Report{10, 105, 3}));
}

TEST_F(DeviceSessionTest, OptionsGiveTheConnectionDefaults)
{
  const DeviceOptions_I builtIn;
  SetDeviceOptions(&builtIn);
  CDeviceSession s;
  s.InitFromOptions(nullptr, nullptr);
  EXPECT_EQ(s.vendorType, 3);
  EXPECT_TRUE(s.autoScan);
  EXPECT_EQ(s.comPort, 2);
  EXPECT_EQ(s.baud, 115200);

  struct Fixed : DeviceOptions_I {
    bool GetGPSAutoScan() const override { return false; }
    int GetGPSComPort() const override { return 7; }
  } fixed;
  SetDeviceOptions(&fixed);
  s.InitFromOptions(nullptr, nullptr);
  SetDeviceOptions(nullptr);
  EXPECT_FALSE(s.autoScan);
  EXPECT_EQ(s.comPort, 7);
}
