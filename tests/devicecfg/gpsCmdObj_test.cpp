// The logger commands against the simulated logger on a pseudo-terminal, with
// a real project open: what a read leaves in the project, the prompts it
// shows, the selection, the memory-full question, the login, and what the
// configuration and reset commands record, store and send.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "../app/appTestUtil.h"
#include "../device/deviceOpsTestUtil.h"
#include "../device/deviceProjectFixture.h"
#include "AgpsInfo.h"
#include "AgpsOps.h"
#include "CDeviceSession.h"
#include "CEventTrigger.h"
#include "DeviceSessionOps.h"
#include "LogMemoryDownload.h"
#include "appServices.h"
#include "appUi.h"
#include "devCfgHooks.h"
#include "devMessages.h"
#include "devOptions.h"
#include "gpsCmdObj.h"
#include "hookStandIns.h"
#include "kyJsonReader.h"
#include "optStore.h"
#include "resStrings.h"

using namespace loggersim;

namespace {

constexpr uint32_t kStart = 1700000000;

// Two runs 61 minutes apart, the second with one point marked by the button.
LogMemoryBuilder TwoRuns()
{
  LogMemoryBuilder b;
  for (int run = 0; run < 2; ++run)
    for (int i = 0; i < 5; ++i) {
      LogMemPoint p;
      p.utc = kStart + static_cast<uint32_t>(run * 61 * 60 + i * 5);
      p.latitude = 48.1 + run * 0.01 + i * 1e-4;
      p.longitude = 11.5 + i * 1e-4;
      p.height = 500;
      p.speed = 10;
      if (run == 1 && i == 2)
        p.rcr = 0x0008;
      b.AddPoint(p);
    }
  return b;
}

struct Heard {
  int logChanges = 0;
};

// A progress whose Cancel has been pressed once the flag is set.
class CancelOnFlagProgress_C : public DevSilentProgress_C {
public:
  explicit CancelOnFlagProgress_C(const std::atomic<bool>& flag) : m_flag(flag) {}
  bool IsCancelled() override { return m_flag.load(); }

private:
  const std::atomic<bool>& m_flag;
};
Heard g_heard;

void OnEvent(int32_t, int32_t id, void*, void*)
{
  if (id == LogChange)
    ++g_heard.logChanges;
}

class GpsCmdTest : public DeviceProjectTest {
protected:
  GpsCmdTest() : DeviceProjectTest(u"Logger") {}

  void SetUp() override
  {
    DeviceProjectTest::SetUp();
    devInstallAppOptions();
    optSetGPSAutoScan(false);
    optSetGPSComPort(devops::kCom);
    optSetSeparateTrackMinute(60);
    optSetSeparateTrackTimeUnit(0);
    SetAppUi(&ui);
    g_GpsCmdObj()->RegisterCommands();
    record = dir.file("cmdLog.cmd");
    g_CmdRegistry()->OpenRecordFiles(apptest::U16(record).c_str(), nullptr);
    devCfgHooks().selectTracks = [this](const std::vector<qelLine_C*>& tracks, unsigned prompt,
                                        std::vector<int>& checks) {
      selected = static_cast<int>(tracks.size());
      promptId = prompt;
      if (!selectAnswer.empty())
        checks = selectAnswer;
      return selectOk;
    };
    devCfgHooks().login = [this](CDeviceSession& session, kyWStr_C& user, kyWStr_C& password) {
      ++logins;
      if (loginUser.empty())
        return false;
      user = kyWStr_C(loginUser.c_str());
      password = kyWStr_C(loginPassword.c_str());
      return Login(session, user.GetBuffer(), password.GetBuffer()) == DEVRES_OK;
    };
    devCfgHooks().showTrackList = [this] { ++trackListShown; };
    devCfgHooks().makeProgress = [] { return std::make_unique<DevSilentProgress_C>(); };
    hooktest::FillStandIns(appServices());
    g_heard = Heard();
    eventId = CEventTrigger::g_EventTrigger().Subscribe(OnEvent, nullptr);
    XMessageBoxForgetAll();
  }

  void TearDown() override
  {
    CEventTrigger::g_EventTrigger().Unsubscribe(eventId);
    devCfgHooks() = DevCfgHooks_S();
    g_CmdRegistry()->CloseRecordFiles();
    SetAppUi(nullptr);
    devRemoveAppOptions();
    DeviceProjectTest::TearDown();
  }

  std::string Recorded()
  {
    g_CmdRegistry()->CloseRecordFiles();
    std::string text = apptest::U8(apptest::FromUtf16Le(testenv::ReadBytes(record)).c_str());
    g_CmdRegistry()->OpenRecordFiles(apptest::U16(record).c_str(), nullptr);
    return text;
  }

  int ProjectTracks()
  {
    kyPtrList_C lines;
    return proj->QueryLines(&lines, nullptr, true);
  }

  std::vector<std::string> ShownTexts(ScriptedUi_C::PromptKind kind)
  {
    std::vector<std::string> out;
    for (const auto& s : ui.GetShown())
      if (s.kind == kind)
        out.push_back(apptest::U8(s.text.GetBuffer()));
    return out;
  }

  ScriptedUi_C ui;
  std::string record;
  int selected = -1;
  unsigned promptId = 0;
  bool selectOk = true;
  std::vector<int> selectAnswer;
  int logins = 0;
  std::string loginUser, loginPassword;
  int trackListShown = 0;
  int eventId = 0;
};

}  // namespace

TEST_F(GpsCmdTest, ReadLogBringsTheRunsAndMarkIntoTheProject)
{
  devops::SimOnCom on;
  on.sim.LoadMemory(TwoRuns());
  optSetGPSComPort(3);  // the read stores the port the logger answered on
  optSetGPSComPort(devops::kCom);
  const CmdResult_S r = g_GpsCmdObj()->ReadLog();
  EXPECT_EQ(r.status, CmdDone);
  EXPECT_EQ(selected, 2);
  EXPECT_EQ(promptId, 254u);
  EXPECT_EQ(ProjectTracks(), 2);
  EXPECT_EQ(Pois(), 1);
  EXPECT_EQ(trackListShown, 1);
  EXPECT_EQ(g_heard.logChanges, 1);
  EXPECT_EQ(optGetGPSComPort(), devops::kCom);
  EXPECT_EQ(optGetGPSBaudRate(), 115200);
  const auto boxes = ShownTexts(ScriptedUi_C::PromptXMessage);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Please connect to data logger and turn on the switch before read log data.");
  EXPECT_EQ(ui.GetShown()[0].type, 0x4000040u);
  EXPECT_NE(Recorded().find("gpsReadLog();"), std::string::npos);
}

TEST_F(GpsCmdTest, SelectionDecidesWhichTracksStay)
{
  struct Case {
    const char* what;
    bool ok;
    std::vector<int> checks;
    int tracks;
    int status;
  } cases[] = {
      {"cancelled", false, {}, 0, CmdFailed},
      {"second unticked", true, {1, 0}, 1, CmdDone},
      {"indeterminate goes too", true, {2, 1}, 1, CmdDone},
  };
  devops::SimOnCom on;
  on.sim.LoadMemory(TwoRuns());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    selectOk = c.ok;
    selectAnswer = c.checks;
    const int before = ProjectTracks();
    EXPECT_EQ(g_GpsCmdObj()->ReadLog().status, c.status);
    EXPECT_EQ(ProjectTracks() - before, c.tracks);
  }
}

TEST_F(GpsCmdTest, EmptyLogWarnsAndAsksNothing)
{
  devops::SimOnCom on;
  const CmdResult_S r = g_GpsCmdObj()->ReadLog();
  EXPECT_EQ(r.status, CmdFailed);
  EXPECT_EQ(selected, -1);
  const auto messages = ShownTexts(ScriptedUi_C::PromptMessage);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "No data in device.");
  EXPECT_EQ(ui.GetShown().back().type, static_cast<unsigned>(MB_OK | MB_ICONWARNING));
  EXPECT_EQ(g_heard.logChanges, 0);
}

// Log files from a folder are not read: the read says so, in the interface
// language, and brings nothing into the project.
TEST_F(GpsCmdTest, ReadFromAFolderSaysItIsNotSupportedInTheInterfaceLanguage)
{
  devops::SimOnCom on;
  on.sim.LoadMemory(TwoRuns());
  struct Case {
    kyLangId lang;
    const char* message;
  } cases[] = {
      {kLangEnglishUS, "Reading log files from a folder is not supported; read the log from the device."},
      {0x0407, "Das Lesen von Aufzeichnungsdateien aus einem Ordner wird nicht unterstützt; lesen Sie die Aufzeichnung "
               "vom Gerät."},
      {0x0411, "フォルダーからのログ ファイルの読み込みはサポートされていません。デバイスからログを読み込んでください。"},
  };
  for (const Case& c : cases) {
    SetResLanguage(c.lang);
    ui.ClearShown();
    EXPECT_EQ(g_GpsCmdObj()->ReadLog(u"/media/logs").status, CmdFailed) << c.lang;
    EXPECT_EQ(ShownTexts(ScriptedUi_C::PromptMessage), std::vector<std::string>{c.message}) << c.lang;
  }
  SetResLanguage(kLangEnglishUS);
  EXPECT_EQ(ProjectTracks(), 0);
  EXPECT_EQ(g_heard.logChanges, 0);
}

TEST_F(GpsCmdTest, LoggerGoneMidReadEndsOnCancelOrSaysTheReadFailed)
{
  // The logger stops answering, or is pulled out, as the second chunk is
  // asked for; from then on device time runs fast, so that waiting out the
  // re-requests takes moments. Only a logger that keeps quiet without a
  // Cancel is asked for the chunk again: one pulled out cannot answer.
  const std::string request = "OUT->$PMTK182,7,8000,";
  struct Case {
    const char* what;
    bool pulledOut;
    bool cancel;
  } cases[] = {
      {"stops answering, cancelled", false, true},
      {"stops answering", false, false},
      {"pulled out, cancelled", true, true},
      {"pulled out", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui.ClearShown();
    devops::SimOnCom on;
    on.sim.LoadMemory(TwoRuns());
    on.sim.IgnoreCommands("PMTK182,7,8000");
    std::atomic<bool> asked{false};
    std::atomic<bool> cancelled{false};
    std::atomic<int> requests{0};
    devCfgHooks().makeProgress = [&cancelled] { return std::make_unique<CancelOnFlagProgress_C>(cancelled); };
    devCfgHooks().prepareSession = [&](CDeviceSession& session) {
      session.SetTrace([&](const char* line) {
        if (std::string(line).rfind(request, 0) != 0)
          return;
        ++requests;
        if (asked.exchange(true))
          return;
        devSetClockSpeed(2000);
        if (c.pulledOut)
          on.sim.Hangup();
        cancelled = c.cancel;
      });
    };
    EXPECT_EQ(g_GpsCmdObj()->ReadLog().status, CmdFailed);
    EXPECT_TRUE(asked);
    EXPECT_EQ(ProjectTracks(), 0);
    const auto messages = ShownTexts(ScriptedUi_C::PromptMessage);
    EXPECT_EQ(requests, c.cancel || c.pulledOut ? 1 : 1 + kChunkTries);
    if (c.cancel) {
      EXPECT_TRUE(messages.empty()) << messages.front();
    } else {
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_EQ(messages[0], "Failed to read data from GPS module!");
      EXPECT_EQ(ui.GetShown().back().type, static_cast<unsigned>(MB_OK | MB_ICONERROR));
    }
  }
}

TEST_F(GpsCmdTest, CancelBeforeTheReadEndsTheCommandWithoutAWord)
{
  // Cancel pressed while the search identifies the logger, or while the
  // password check waits for its answer: the wait ends at once, without a
  // resend, nothing is read and no message is shown.
  struct Case {
    const char* what;
    const char* model;  // null: the default, which has no password commands
    const char* ignored;  // what the logger leaves unanswered
    bool quietOnceIdentified;  // answers the first identification only
    const char* cancelOn;  // cancelled as this goes out; null: from the start
    int cancelAtSend;
    int sends;  // how often it goes out in all
  } cases[] = {
      {"identification of the password check", nullptr, "PZEV000", false, "PZEV000,ZEV", 1, 1},
      {"password check", "ZEV_ZorindPROs", "PZEV182,10,6", false, "PZEV182,10,6", 1, 1},
      {"identification before the read", nullptr, nullptr, true, "PZEV000,ZEV", 2, 2},
      {"before the search", nullptr, nullptr, false, nullptr, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui.ClearShown();
    LoggerSimSettings set;
    if (c.model) {
      set.modelName = c.model;
      set.firmware = std::string("M-core_1.94,001B,") + c.model + ",1.0";
    }
    devops::SimOnCom on(set);
    on.sim.LoadMemory(TwoRuns());
    if (c.ignored)
      on.sim.IgnoreCommands(c.ignored);
    const std::string watched = std::string("OUT->$") + (c.cancelOn ? c.cancelOn : "PZEV000,ZEV");
    std::atomic<bool> cancelled{c.cancelOn == nullptr};
    std::atomic<int> sends{0};
    std::atomic<int> chunkRequests{0};
    devCfgHooks().makeProgress = [&cancelled] { return std::make_unique<CancelOnFlagProgress_C>(cancelled); };
    devCfgHooks().prepareSession = [&](CDeviceSession& session) {
      session.SetTrace([&](const char* text) {
        const std::string line(text);
        if (c.quietOnceIdentified && line.rfind("IN->PZEV001", 0) == 0)
          on.sim.IgnoreCommands("PZEV000");
        if (line.rfind("OUT->$PMTK182,7", 0) == 0)
          ++chunkRequests;
        if (line.rfind(watched, 0) == 0 && ++sends == c.cancelAtSend)
          cancelled = true;
      });
    };
    EXPECT_EQ(g_GpsCmdObj()->ReadLog().status, CmdFailed);
    const auto messages = ShownTexts(ScriptedUi_C::PromptMessage);
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(sends, c.sends);
    EXPECT_EQ(chunkRequests, 0);
    EXPECT_EQ(logins, 0);
    EXPECT_EQ(ProjectTracks(), 0);
  }
}

TEST_F(GpsCmdTest, ConnectPromptTickedIsNotShownAgain)
{
  devops::SimOnCom on;
  on.sim.LoadMemory(TwoRuns());
  ui.QueueButton(IDOK, true);
  EXPECT_EQ(g_GpsCmdObj()->ReadLog().status, CmdDone);
  ui.ClearShown();
  EXPECT_EQ(g_GpsCmdObj()->ReadLog().status, CmdDone);
  EXPECT_TRUE(ShownTexts(ScriptedUi_C::PromptXMessage).empty());
}

TEST_F(GpsCmdTest, ProtectedLoggerNeedsTheLogin)
{
  LoggerSimSettings set;
  set.modelName = "ZEV_ZorindPROs";  // a model with password commands
  set.firmware = "M-core_1.94,001B,ZEV_ZorindPROs,1.0";
  set.protection = true;
  set.user = "ABC";
  set.password = "PW";
  devops::SimOnCom on(set);
  on.sim.LoadMemory(TwoRuns());
  // Cancelled: nothing read.
  EXPECT_EQ(g_GpsCmdObj()->ReadLog().status, CmdFailed);
  EXPECT_EQ(logins, 1);
  EXPECT_EQ(on.sim.CountReceived("PMTK182,7"), 0);
  loginUser = "ABC";
  loginPassword = "PW";
  EXPECT_EQ(g_GpsCmdObj()->ReadLog().status, CmdDone);
  EXPECT_EQ(ProjectTracks(), 2);
}

TEST_F(GpsCmdTest, ConfigEntryTakesRecordedTextsAndReplaysTheSameLine)
{
  LoggerSimSettings set;
  set.deviceName = "MyLogger";
  devops::SimOnCom on(set);
  const char* line =
      "gpsConfigGPS( { \"autoHotStart\" : \"false\" , \"autoScan\" : \"false\" , \"comPort\" : \"9\" , "
      "\"logFullMode\" : \"stop\" , \"logMode\" : \"Car\" , \"minTime\" : \"5\" , \"supportDeviceName\" : "
      "\"false\" } );\r\r\n";
  const std::string script = dir.file("play.cmd");
  ASSERT_TRUE(testenv::WriteBytes(script, apptest::Utf16Le(apptest::U16(line))));
  g_CmdRegistry()->PlayScript(apptest::U16(script).c_str());
  EXPECT_EQ(Recorded(), line);
  EXPECT_EQ(optGetGPSLogMode(), 1);
  const DataLogOption_S car = optGetGPSLogOptions()[1];
  EXPECT_TRUE(car.periodChecked);
  EXPECT_EQ(car.period, 5);
  EXPECT_FALSE(car.distanceChecked);
  const LoggerSimSettings after = on.sim.Settings();
  EXPECT_EQ(after.period, 50);
  EXPECT_EQ(after.recordMethod, 2);
  // The name was read first and so never rewritten.
  EXPECT_EQ(after.deviceName, "MyLogger");
  EXPECT_EQ(on.sim.CountReceived("PZEV002,1"), 0);
}

TEST_F(GpsCmdTest, ConfigEntryRefusesBadArgumentsBeforeAnything)
{
  const char* bad[] = {
      "{\"autoScan\":\"true\",\"logMode\":5}",
      "{\"autoScan\":\"true\",\"logMode\":\"Boat\"}",
      "{\"autoScan\":\"false\",\"comPort\":0}",
      "{\"autoScan\":\"false\",\"comPort\":\"256\"}",
      "{\"autoScan\":\"false\",\"comPort\":\"99999999999999999999\"}",
      "{\"autoScan\":\"false\"}",
  };
  optSetGPSLogMode(2);
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    kyJsonReader_C reader;
    const std::u16string wide = apptest::U16(text);
    std::unique_ptr<kyJson_C> args(reader.Parse(wide.c_str(), static_cast<int>(wide.size())));
    ASSERT_TRUE(g_CmdRegistry()->Dispatch(u"gpsConfigGPS", args.get()));
    EXPECT_EQ(g_CmdRegistry()->GetLastStatus(), CmdFailed);
  }
  EXPECT_EQ(optGetGPSLogMode(), 2);
  EXPECT_EQ(optGetGPSComPort(), devops::kCom);
  EXPECT_EQ(Recorded(), "");
}

TEST_F(GpsCmdTest, ConfigFailsWhenLoginOrWriteFails)
{
  LoggerSimSettings set;
  set.modelName = "ZEV_ZorindPROs";  // a model with password commands
  set.firmware = "M-core_1.94,001B,ZEV_ZorindPROs,1.0";
  set.protection = true;
  set.user = "ABC";
  set.password = "PW";
  devops::SimOnCom on(set);
  LoggerConfig_S req;
  req.autoScan = false;
  req.comPort = devops::kCom;
  req.writeToDevice = true;
  req.logOptions = &optGetGPSLogOptions();
  LoggerSnapshot_S snap;
  // Wrong login: the logger refuses; status 2 and "false".
  CmdResult_S r = g_GpsCmdObj()->ConfigGPS(req, snap, u"ABC", u"XX");
  EXPECT_EQ(r.status, CmdFailed);
  EXPECT_EQ(apptest::U8(cmdArgText(&r.result, u"return").GetBuffer()), "false");
  EXPECT_FALSE(ShownTexts(ScriptedUi_C::PromptMessage).empty());
  // The right one writes.
  r = g_GpsCmdObj()->ConfigGPS(req, snap, u"ABC", u"PW");
  EXPECT_EQ(r.status, CmdDone);
}

TEST_F(GpsCmdTest, ResetStoresThePortFirst)
{
  // Real time over the pseudo-terminal: the logger's erase and restart are
  // made short rather than the clock fast, so a loaded machine cannot make a
  // reply miss a shortened deadline.
  LoggerSimSettings set;
  set.eraseMs = 50;
  set.resetMs = 50;
  devops::SimOnCom on(set);
  optSetGPSComPort(1);
  bool ok = false;
  const CmdResult_S r = g_GpsCmdObj()->ResetDevice(false, devops::kCom, ok);
  EXPECT_EQ(r.status, CmdDone);
  EXPECT_TRUE(ok);
  EXPECT_EQ(optGetGPSComPort(), devops::kCom);
  EXPECT_NE(Recorded().find("gpsResetDevice( { \"autoScan\" : \"false\" , \"comPort\" : \"9\" } );"),
            std::string::npos);
}

TEST_F(GpsCmdTest, NearlyFullMemoryAsksToClear)
{
  struct Case {
    const char* what;
    int percent;
    std::vector<int> answers;  // queued for the memory box; -1 ticks "Don't show again" with OK
    int boxes;
    bool erased;
  } cases[] = {
      {"80 % asks nothing", 80, {}, 0, false},
      {"81 % answered OK erases", 81, {IDOK}, 1, true},
      {"81 % cancelled keeps the log", 81, {IDCANCEL}, 1, false},
      {"81 % OK with the box ticked erases nothing", 81, {-1}, 1, false},
  };
  const LogMemoryBuilder runs = TwoRuns();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    XMessageBoxForgetAll();
    // In memory: the read of 3 MiB through a pseudo-terminal takes long.
    devops::SimInMemory on;
    devCfgHooks().prepareSession = [&on](CDeviceSession& s) { s.transport = &on.link; };
    // The records stay small; the logger only says its memory is that full.
    const uint32_t used = static_cast<uint32_t>(0x400000ull * static_cast<uint32_t>(c.percent) / 100 + 1);
    on.sim.LoadMemory(runs.Image(), used, runs.RecordCount());
    ui.QueueButton(IDOK);  // the connect prompt
    for (int a : c.answers)
      ui.QueueButton(a < 0 ? IDOK : a, a < 0);
    ui.ClearShown();
    EXPECT_EQ(g_GpsCmdObj()->ReadLog().status, CmdDone);
    const auto boxes = ShownTexts(ScriptedUi_C::PromptXMessage);
    ASSERT_EQ(static_cast<int>(boxes.size()), 1 + c.boxes);
    if (c.boxes) {
      EXPECT_EQ(boxes[1], "The data logger is almost full (" + std::to_string(c.percent) +
                              "% used) , do you want to clear log?\"");
    }
    EXPECT_EQ(on.sim.CountReceived("PMTK182,6") > 0, c.erased);
  }
  EXPECT_NE(Recorded().find("gpsClearLog();"), std::string::npos);
}

namespace {

// The progress of the commands below: notes whether it is up whenever the
// logger is talked to, and its Cancel has been pressed once the flag is set.
struct WindowWatch {
  std::atomic<bool> up{false};
  std::atomic<int> sentUnshown{0};
  std::atomic<bool> cancel{false};
};

class WatchedProgress_C : public DevSilentProgress_C {
public:
  explicit WatchedProgress_C(WindowWatch& watch) : m_watch(watch) {}
  void Start() override { m_watch.up = true; }
  void Hide() override { m_watch.up = false; }
  void Close() override { m_watch.up = false; }
  bool IsCancelled() override { return m_watch.cancel.load(); }

private:
  WindowWatch& m_watch;
};

// Stepped device time for the rest of a case, however it ends.
struct SteppedFromHere {
  ~SteppedFromHere() { devSetSteppedClock(false); }
};

}  // namespace

enum WaitedCommand { kRead, kClear, kReset, kConfig, kAgpsStatus, kAgpsClear };

class DeviceWaitTest : public GpsCmdTest {
protected:
  // The rows of one command of the table below (a command's rows take many
  // seconds of real time: each connection gives the logger a moment first).
  void RunWaits(WaitedCommand only);
};

void DeviceWaitTest::RunWaits(WaitedCommand only)
{
  // Every device command times each wait it makes. The logger keeps quiet at one request of a command, or is pulled out as
  // it goes out. From that moment device time is stepped: it moves only by
  // what the command waits, so the time from the request to the command's
  // end is what the command waited, however loaded the machine. Once some
  // other request goes out the wait has ended, and time runs as usual again.
  const char* connect = "Failed to connect GPS module!";
  const char* write = "Failed to write data into GPS module!";
  const char* read = "Failed to read data from GPS module!";
  const char* emptied = "Data log storage is empty now!";
  struct Case {
    const char* what;
    WaitedCommand command;
    bool password;        // a model with password commands
    const char* request;  // where the logger falls quiet or is pulled out
    const char* quiet;    // the message then without a Cancel ("": none)
    const char* gone;
    // What still goes out after a Cancel there: the log switch turned back
    // on, so that the logger logs again. Nothing else may.
    std::vector<std::string> afterCancel = {};
  } cases[] = {
      {"read: identification", kRead, false, "PZEV000,ZEV", connect, connect},
      {"read: password check", kRead, true, "PZEV182,10,6", "", connect},
      {"read: settings", kRead, false, "PMTK605", read, read},
      {"read: chunk", kRead, false, "PMTK182,7,0,", read, read, {"PZEV182,LOG,1,1"}},
      {"clear: identification", kClear, false, "PZEV000,ZEV", connect, connect},
      {"clear: password check", kClear, true, "PZEV182,10,6", emptied, connect},
      {"clear: erase", kClear, false, "PMTK182,6,1", write, write},
      {"reset: identification", kReset, false, "PZEV000,ZEV", connect, connect},
      {"reset: erase", kReset, false, "PMTK182,6,1", write, write},
      {"reset: erase and defaults", kReset, true, "PZEV182,10,4", write, write},
      {"reset: defaults", kReset, false, "PMTK182,9", write, write},
      {"reset: settings", kReset, false, "PMTK605", read, read},
      {"configuration: identification", kConfig, false, "PZEV000,ZEV", connect, connect},
      // A logger quiet or gone refused nothing: the answer could not be read.
      {"configuration: login", kConfig, true, "PZEV182,10,1", read, read},
      {"configuration: settings", kConfig, false, "PMTK605", read, read},
      {"configuration: criteria", kConfig, false, "PMTK182,1,3", write, write},
      // The name is written last: a logger quiet then may not know the
      // item, and its answer is not waited for; one pulled out lost it.
      {"configuration: name", kConfig, false, "PZEV002,1", "", write},
      {"AGPS status", kAgpsStatus, false, "PMTK607", read, read},
      {"AGPS clear", kAgpsClear, false, "PMTK127", write, write},
  };
  for (const Case& c : cases)
    for (bool pulledOut : {false, true})
      for (bool cancel : {true, false}) {
        if (c.command != only)
          continue;
        SCOPED_TRACE(std::string(c.what) + (pulledOut ? ", pulled out" : ", quiet") +
                     (cancel ? ", cancelled" : ""));
        ui.ClearShown();
        LoggerSimSettings set;
        set.eraseMs = 50;
        set.resetMs = 50;
        if (c.password) {
          set.modelName = "ZEV_ZorindPROs";
          set.firmware = "M-core_1.94,001B,ZEV_ZorindPROs,1.0";
          set.user = "ABC";
          set.password = "PW";
        }
        devops::SimOnCom on(set);
        on.sim.LoadMemory(TwoRuns());
        if (!pulledOut)
          on.sim.IgnoreCommands(c.request);
        WindowWatch window;
        const std::string request = std::string("OUT->$") + c.request;
        std::atomic<int> requests{0};
        std::atomic<int64_t> waitEndedAt{-1};
        std::vector<std::string> later;  // the bodies of every sentence sent after the request
        int64_t askedAt = 0;
        SteppedFromHere stepped;
        devCfgHooks().makeProgress = [&window] { return std::make_unique<WatchedProgress_C>(window); };
        devCfgHooks().prepareSession = [&](CDeviceSession& session) {
          session.SetTrace([&](const char* text) {
            const std::string line(text);
            if (line.rfind("OUT->", 0) != 0)
              return;
            if (!window.up)
              ++window.sentUnshown;
            if (requests > 0)
              later.push_back(line.substr(6, line.find('*') - 6));
            if (line.rfind(request, 0) == 0) {
              if (++requests > 1)
                return;
              devSetSteppedClock(true);
              askedAt = devNowMs();
              if (pulledOut)
                on.sim.Hangup();
              window.cancel = cancel;
            } else if (requests > 0 && waitEndedAt < 0) {
              waitEndedAt = devNowMs();
              devSetSteppedClock(false);
            }
          });
        };
        switch (c.command) {
          case kRead:
            g_GpsCmdObj()->ReadLog();
            break;
          case kClear:
            g_GpsCmdObj()->ClearLog();
            break;
          case kReset: {
            bool ok = false;
            g_GpsCmdObj()->ResetDevice(false, devops::kCom, ok);
            EXPECT_FALSE(ok);
            break;
          }
          case kConfig: {
            LoggerConfig_S req;
            req.autoScan = false;
            req.comPort = devops::kCom;
            req.writeToDevice = true;
            std::vector<DataLogOption_S> options(kGPSLogModeCount);
            options[0].periodChecked = true;
            options[0].period = 7;
            req.logOptions = &options;
            req.supportDeviceName = true;
            req.deviceName = u"Trail";
            LoggerSnapshot_S snapshot;
            g_GpsCmdObj()->ConfigGPS(req, snapshot, c.password ? u"ABC" : u"", c.password ? u"PW" : u"");
            break;
          }
          case kAgpsStatus:
          case kAgpsClear: {
            // As the AGPS dialog runs them.
            std::unique_ptr<DevProgress_V> progress = devMakeProgress();
            progress->Start();
            CDeviceSession session;
            devInitSession(session, OnAgpsProgress, progress.get());
            AgpsInfo_S info;
            const DeviceResult r =
                c.command == kAgpsStatus ? QueryAgpsStatus(session, info) : ClearAgps(session);
            progress->Close();
            ShowDeviceError(r);
            break;
          }
        }
        const int64_t endedAt = waitEndedAt >= 0 ? waitEndedAt.load() : devNowMs();
        devSetSteppedClock(false);
        ASSERT_GE(requests, 1);
        EXPECT_EQ(window.sentUnshown, 0) << "the logger was talked to without a progress window";
        const auto messages = ShownTexts(ScriptedUi_C::PromptMessage);
        if (cancel) {
          EXPECT_TRUE(messages.empty()) << messages.front();
          EXPECT_EQ(requests, 1);
          EXPECT_EQ(later, c.afterCancel);
          EXPECT_LT(endedAt - askedAt, 1000);
          continue;
        }
        // Nothing can answer a logger pulled out: its wait ends at once, not
        // after the shortest time-out of any command (1000 ms).
        if (pulledOut) {
          EXPECT_LT(endedAt - askedAt, 100) << "waited for a logger that was pulled out";
        }
        const std::string expected = pulledOut ? c.gone : c.quiet;
        if (expected.empty()) {
          EXPECT_TRUE(messages.empty()) << messages.front();
        } else {
          ASSERT_EQ(messages.size(), 1u);
          EXPECT_EQ(messages[0], expected);
        }
      }
}

TEST_F(DeviceWaitTest, ReadLogEndsEveryWaitOnCancelOrSaysWhatFailed) { RunWaits(kRead); }
TEST_F(DeviceWaitTest, ClearLogEndsEveryWaitOnCancelOrSaysWhatFailed) { RunWaits(kClear); }
TEST_F(DeviceWaitTest, ResetEndsEveryWaitOnCancelOrSaysWhatFailed) { RunWaits(kReset); }
TEST_F(DeviceWaitTest, ConfigurationEndsEveryWaitOnCancelOrSaysWhatFailed) { RunWaits(kConfig); }
TEST_F(DeviceWaitTest, AgpsStatusEndsItsWaitOnCancelOrSaysWhatFailed) { RunWaits(kAgpsStatus); }
TEST_F(DeviceWaitTest, AgpsClearEndsItsWaitOnCancelOrSaysWhatFailed) { RunWaits(kAgpsClear); }
