// The AGPS operations against the simulated logger, with the data file served
// from loopback servers.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "AgpsDownload.h"
#include "AgpsOps.h"
#include "agpsEpoData.h"
#include "hookStandIns.h"
#include "loopbackServers.h"
#include "deviceOpsTestUtil.h"
#include "missingTool.h"

namespace {

using devops::SimInMemory;
using devops::SimOnCom;
using loggersim::LoggerSimSettings;

LoggerSimSettings Model(const char* name)
{
  LoggerSimSettings s;
  s.modelName = name;
  return s;
}

// Options that point at the test's servers.
struct TestOptions : AgpsOptions_I {
  std::string ftp, user = "zev0001", password = "secret", http = "http://127.0.0.1:9";
  std::string GetAgpsFtpUrl() const override { return ftp; }
  std::string GetAgpsFtpUser() const override { return user; }
  std::string GetAgpsFtpPassword() const override { return password; }
  std::string GetAgpsHttpUrl() const override { return http; }
};

struct InstalledOptions {
  // Installs the address of o, so a test may change o afterwards and the next update sees it. o
  // must outlive this object, which is why the tests declare the options first.
  explicit InstalledOptions(const TestOptions& o) { SetAgpsOptions(&o); }
  ~InstalledOptions() { SetAgpsOptions(nullptr); }
};

// Entries left in a folder.
int CountEntries(const std::string& folder)
{
  // Hidden files count as well; just the folder's links to itself and its parent are left out. A
  // folder that cannot be opened gives 0.
  int n = 0;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      n += std::string(e->d_name) != "." && std::string(e->d_name) != "..";
    closedir(d);
  }
  return n;
}

// Progress reports of code 113; cancels at the first packet when asked.
struct HotStartLog {
  std::vector<int> positions;
  bool cancelAtFirstPacket = false;
  // Returning false asks for the cancel. The first hot start report comes before the packets, so
  // the second one marks the first packet. Other codes pass unrecorded, which keeps positions to
  // the upload's own progress.
  static bool Record(int pos, void* user, int code, ...)
  {
    auto* self = static_cast<HotStartLog*>(user);
    if (code != DEVPROG_HOT_START)
      return true;
    self->positions.push_back(pos);
    return !(self->cancelAtFirstPacket && self->positions.size() == 2);
  }
};

// The packets the logger got match the file record for record.
void ExpectPacketsCarry(const loggersim::LoggerSim& sim, const std::vector<uint8_t>& data)
{
  const std::vector<loggersim::SimEpoPacket> packets = sim.EpoPackets();
  // Rounds up: 160 records are 9600 bytes, 53 full packets of 180 and one more with the last 60.
  const size_t count = (data.size() + 179) / 180;
  ASSERT_EQ(packets.size(), count);
  for (size_t i = 0; i < count; ++i) {
    ASSERT_EQ(packets[i].sequence, i);
    ASSERT_TRUE(packets[i].checksumOk) << i;
    // min stops the last slice at the end of data; resize then fills it with zeros, as the upload
    // pads a packet that is not full.
    std::vector<uint8_t> expected(data.begin() + long(i * 180), data.begin() + long(std::min(data.size(), i * 180 + 180)));
    expected.resize(180, 0);
    ASSERT_EQ(packets[i].records, expected) << i;
  }
}

class AgpsUpdate : public ::testing::Test {
protected:
  // The fetch and the upload wait on the test's thread; no windows to keep alive.
  hooktest::ScopedIdlePump pump;
  // tmp comes before tmpdir, which takes its path. With TMPDIR pointing there, the scratch folder
  // of an update lands in a folder of the test's own, and CountEntries can tell whether it was
  // removed.
  testenv::TempDir tmp;
  testenv::ScopedEnv tmpdir{"TMPDIR", tmp.path().c_str()};
};

TEST_F(AgpsUpdate, LoadsAFileFromTheWebServerPacketByPacket)
{
  const std::vector<uint8_t> data = agpstest::EpoData(7 * 128);
  loopback::HttpServer http({{"/ftp_folder/AGPS/MTK7d.BIN", agpstest::AsText(data)}});
  ASSERT_TRUE(http.ok());
  TestOptions options;
  // The slash at the end must not double in the request; the path expected below has a single one.
  options.http = http.Url() + "/";
  InstalledOptions installed(options);

  SimOnCom env(Model("VYN_YaltorX"));
  HotStartLog log;
  CDeviceSession session = env.Session(VENDOR_VYN, HotStartLog::Record, &log);
  AgpsInfo_S info;
  ASSERT_EQ(UpdateAgps(session, info), DEVRES_OK);

  EXPECT_EQ(env.sim.CountReceived("PMTK253,1,115200"), 1);
  ExpectPacketsCarry(env.sim, data);
  EXPECT_FALSE(env.sim.InBinaryMode()) << "returned to sentences";
  EXPECT_EQ(info.days, 7);
  const int64_t first = 315964800LL + int64_t(agpstest::kHours2024) * 3600;
  EXPECT_EQ(info.start, first);
  // Four sets a day for 7 days are 28; the end is the time of the last one, 27 steps of six hours
  // after the first.
  EXPECT_EQ(info.end, first + (7 * 4 - 1) * 6 * 3600);
  ASSERT_GE(log.positions.size(), 3u);
  EXPECT_EQ(log.positions.front(), 40);
  EXPECT_EQ(log.positions.back(), 100);
  for (size_t i = 1; i < log.positions.size(); ++i)
    EXPECT_LE(log.positions[i - 1], log.positions[i]);
  EXPECT_EQ(CountEntries(tmp.path()), 0) << "the scratch folder is gone";
  EXPECT_EQ(http.Requests(), std::vector<std::string>{"/ftp_folder/AGPS/MTK7d.BIN"});
}

// Texts the operation reports (progress code 110).
struct TextLog {
  std::vector<std::string> texts;
  static bool Record(int, void* user, int code, ...)
  {
    // The argument after code is read as text for DEVPROG_TEXT alone; another code may bring other
    // types, and va_arg with the wrong type is undefined.
    if (code != DEVPROG_TEXT)
      return true;
    va_list args;
    va_start(args, code);
    static_cast<TextLog*>(user)->texts.emplace_back(va_arg(args, const char*));
    va_end(args);
    return true;
  }
};

TEST_F(AgpsUpdate, TheFtpPasswordTravelsOnlyOverTls)
{
  if (!loopback::FtpServer::Available())
    MIRELTA_MISSING_TOOL("/usr/bin/python3 cannot import pyftpdlib");
  testenv::TempDir served;
  // 160 records are a day and a quarter, so the day count of 1 at the end shows rounding down, and
  // the last of the 54 packets carries one record.
  const std::vector<uint8_t> data = agpstest::EpoData(128 + 32);
  ASSERT_TRUE(testenv::WriteBytes(served.file("MTK7d.EPO"), data));
  SimOnCom env;
  CDeviceSession session = env.Session();
  TextLog texts;
  session.progress.callback = TextLog::Record;
  session.progress.userData = &texts;
  AgpsInfo_S info;

  // The account's server offers no TLS: nothing is fetched, the password is
  // never sent, and the user learns why. A wrong password fares the same.
  {
    testenv::TempDir logs;
    const std::string log = logs.file("ftp.log");
    loopback::FtpServer ftp(served.path(), "zev0001", "qwerty", log);
    ASSERT_TRUE(ftp.ok());
    TestOptions options;
    options.ftp = ftp.Url();
    options.password = "qwerty";
    InstalledOptions installed(options);
    for (const char* password : {"qwerty", "wrong!"}) {
      // The installed pointer refers to options, so the new password counts from the next update
      // on. The right password fails just like the wrong one, since the login stops before either
      // is sent.
      options.password = password;
      texts.texts.clear();
      EXPECT_EQ(UpdateAgps(session, info), DEVRES_AGPS_FETCH);
      EXPECT_EQ(texts.texts, std::vector<std::string>{kAgpsNoSecureLogin});
      ASSERT_TRUE(env.sim.Sync());  // all that was sent has arrived
      EXPECT_EQ(env.sim.CountReceived("PMTK253"), 0);
      EXPECT_EQ(CountEntries(tmp.path()), 0);
    }
    const std::vector<unsigned char> bytes = testenv::ReadBytes(log);
    const std::string said(bytes.begin(), bytes.end());
    // AUTH in the server's log shows that TLS was asked for. Finding neither USER nor PASS shows
    // that the client stopped there, before giving the account name or the password.
    EXPECT_NE(said.find("AUTH"), std::string::npos) << said;
    EXPECT_EQ(said.find("PASS"), std::string::npos) << said;
    EXPECT_EQ(said.find("USER"), std::string::npos) << said;
  }

  // An anonymous login needs no secret and may go in clear.
  loopback::FtpServer open(served.path(), "", "");
  ASSERT_TRUE(open.ok());
  TestOptions options;
  options.ftp = open.Url();
  options.user = "anonymous";
  options.password = "";
  InstalledOptions installed(options);
  texts.texts.clear();
  ASSERT_EQ(UpdateAgps(session, info), DEVRES_OK);
  ExpectPacketsCarry(env.sim, data);
  EXPECT_EQ(info.days, 1);
  EXPECT_FALSE(env.sim.InBinaryMode());
  EXPECT_TRUE(texts.texts.empty());
}

TEST_F(AgpsUpdate, ALoggerThatStopsAcknowledgingEndsTheUploadCancelAndAPullOutAtOnce)
{
  // The logger acknowledges ten packets and not the eleventh; once that one
  // has arrived, the user cancels, or the logger is pulled out, or neither.
  // The cancel query is asked on every poll of the wait for the
  // acknowledgement: it notices the eleventh packet and makes the event.
  const std::vector<uint8_t> data = agpstest::EpoData(128);
  loopback::HttpServer http({{"/ftp_folder/AGPS/MTK7d.BIN", agpstest::AsText(data)}});
  TestOptions options;
  options.http = http.Url();
  InstalledOptions installed(options);
  struct Case {
    const char* what;
    bool pulledOut;
    bool cancel;
    DeviceResult result;
  } cases[] = {
      {"quiet", false, false, DEVRES_NO_ANSWER},
      {"quiet, cancelled", false, true, DEVRES_CANCELLED},
      {"pulled out", true, false, DEVRES_NO_ANSWER},
      {"pulled out, cancelled", true, true, DEVRES_CANCELLED},
  };
  struct Watch {
    const Case* c;
    loggersim::LoggerSim* sim;
    bool happened = false;
    int64_t at = 0;
    int asksAfter = 0;  // polls after the one that made the event
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SimOnCom env(Model("VYN_YaltorX"));
    // One day makes 43 packets, so a halt at the eleventh lies well before the end of the upload.
    env.sim.SetEpoAckLimit(10);
    CDeviceSession session = env.Session(VENDOR_VYN);
    Watch watch{&c, &env.sim};
    session.progress.userData = &watch;
    // The lambda captures nothing and reaches the test's state through user. It tests happened
    // before it looks for the packet, so the poll that makes the event is not counted in
    // asksAfter.
    session.progress.cancelQuery = [](void* user) {
      auto* w = static_cast<Watch*>(user);
      if (w->happened) {
        ++w->asksAfter;
      } else if (w->sim->EpoPackets().size() >= 11) {
        w->happened = true;
        w->at = devNowMs();
        if (w->c->pulledOut)
          w->sim->Hangup();
      }
      // True from the poll that sees the packet, so a cancel takes effect in that same poll; a
      // case without cancel goes on returning false.
      return w->happened && w->c->cancel;
    };
    AgpsInfo_S info;
    EXPECT_EQ(UpdateAgps(session, info), c.result);
    ASSERT_TRUE(watch.happened);
    EXPECT_EQ(env.sim.EpoPackets().size(), 11u) << "ten acknowledged, the eleventh not";
    if (c.cancel || c.pulledOut) {
      // A cancel is obeyed in the poll that raised it, and a hangup ends the wait before the next
      // poll. A single further ask would show that the wait ran on.
      EXPECT_EQ(watch.asksAfter, 0) << "the wait went on";
    } else {
      // With neither cancel nor hangup, the upload gives up once the acknowledgement has been
      // awaited for at least 3000 ms.
      EXPECT_GE(devNowMs() - watch.at, 3000) << "waited out the acknowledgement";
    }
    // A logger that has been pulled out can no longer be told to leave binary mode, so its mode is
    // not checked.
    if (!c.pulledOut) {
      EXPECT_FALSE(env.sim.InBinaryMode()) << "returned to sentences";
    }
    EXPECT_EQ(CountEntries(tmp.path()), 0);
  }
}

TEST_F(AgpsUpdate, CancelAtTheFirstPacketSendsNoData)
{
  loopback::HttpServer http({{"/ftp_folder/AGPS/MTK7d.BIN", agpstest::AsText(agpstest::EpoData(128))}});
  TestOptions options;
  options.http = http.Url();
  InstalledOptions installed(options);

  SimOnCom env(Model("VYN_YaltorX"));
  HotStartLog log;
  log.cancelAtFirstPacket = true;
  CDeviceSession session = env.Session(VENDOR_VYN, HotStartLog::Record, &log);
  AgpsInfo_S info;
  EXPECT_EQ(UpdateAgps(session, info), DEVRES_CANCELLED);
  EXPECT_TRUE(env.sim.EpoPackets().empty());
  // A cancel has to leave the logger talking in sentences, and the progress still ends at 100 as
  // after a full upload.
  EXPECT_FALSE(env.sim.InBinaryMode());
  EXPECT_EQ(log.positions.back(), 100);
}

TEST_F(AgpsUpdate, FilesThatAreNotEpoDataAreRefusedBeforeBinaryMode)
{
  std::vector<uint8_t> reversed = agpstest::EpoData(128);
  // 128 records are four sets, the last 18 hours after the first. Moving the first to 500 puts it
  // past the last while the size stays valid.
  agpstest::SetHours(reversed, 0, agpstest::kHours2024 + 500);
  // Exactly one day in size, so the length rule passes and the zero hours have to be what refuses
  // it.
  const std::vector<uint8_t> zeros(7680, 0);
  struct Case {
    const char* name;
    std::string body;
  } cases[] = {
      {"100 bytes", std::string(100, 'x')},
      {"35 days and a record", agpstest::AsText(agpstest::EpoData(35 * 128 + 1))},
      {"right size, zero hours", agpstest::AsText(zeros)},
      {"first record after the last", agpstest::AsText(reversed)},
  };
  SimOnCom env(Model("VYN_YaltorX"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    loopback::HttpServer http({{"/ftp_folder/AGPS/MTK7d.BIN", c.body}});
    TestOptions options;
    options.http = http.Url();
    InstalledOptions installed(options);
    // One logger serves the four cases, so its record is emptied to keep counts from carrying
    // over.
    env.sim.ClearRecord();
    CDeviceSession session = env.Session(VENDOR_VYN);
    AgpsInfo_S info;
    EXPECT_EQ(UpdateAgps(session, info), DEVRES_AGPS_FETCH);
    ASSERT_TRUE(env.sim.Sync());  // all that was sent has arrived
    EXPECT_EQ(env.sim.CountReceived("PMTK253"), 0);
    EXPECT_TRUE(env.sim.EpoPackets().empty());
    EXPECT_FALSE(env.sim.InBinaryMode());
    EXPECT_EQ(CountEntries(tmp.path()), 0);
  }
}

TEST_F(AgpsUpdate, FetchFailures)
{
  loopback::HttpServer http({});  // every path is 404
  TestOptions options;
  options.http = http.Url();
  InstalledOptions installed(options);
  {
    SimOnCom env(Model("VYN_YaltorX"));
    CDeviceSession session = env.Session(VENDOR_VYN);
    AgpsInfo_S info;
    EXPECT_EQ(UpdateAgps(session, info), DEVRES_AGPS_FETCH);
    ASSERT_TRUE(env.sim.Sync());  // all that was sent has arrived
    EXPECT_EQ(env.sim.CountReceived("PMTK253"), 0);
  }
  {
    // Vendor type 13 has no server: nothing is fetched.
    SimOnCom env(Model("YOV"));
    CDeviceSession session = env.Session(VENDOR_YOV);
    AgpsInfo_S info;
    EXPECT_EQ(UpdateAgps(session, info), DEVRES_AGPS_FETCH);
  }
  // The one request is the first block's 404; the vendor without a server added none. The same
  // count at the end shows that the missing scratch folder stopped the update ahead of the fetch.
  EXPECT_EQ(http.Requests().size(), 1u);
  EXPECT_EQ(CountEntries(tmp.path()), 0);
  {
    // No scratch folder can be made: nothing is fetched, no port is opened.
    testenv::ScopedEnv missing("TMPDIR", (tmp.path() + "/missing").c_str());
    SimOnCom env(Model("VYN_YaltorX"));
    CDeviceSession session = env.Session(VENDOR_VYN);
    AgpsInfo_S info;
    EXPECT_EQ(UpdateAgps(session, info), DEVRES_AGPS_FETCH);
    ASSERT_TRUE(env.sim.Sync());  // all that was sent has arrived
    EXPECT_TRUE(env.sim.Received().empty());
  }
  EXPECT_EQ(http.Requests().size(), 1u);
}

TEST(AgpsOps, StatusAndClear)
{
  LoggerSimSettings set;
  // Four sets make a day, so 28 sets are reported as 7 days.
  set.epoSets = 28;
  set.epoFirstWeek = 2304;
  set.epoFirstSecond = 0;
  set.epoLastWeek = 2305;
  set.epoLastSecond = 3600;
  SimInMemory env(set);
  devops::ProgressLog log;
  CDeviceSession session = env.Session(VENDOR_ZEV, devops::ProgressLog::Record, &log);
  AgpsInfo_S info;
  ASSERT_EQ(QueryAgpsStatus(session, info), DEVRES_OK);
  EXPECT_EQ(info.days, 7);
  EXPECT_EQ(info.start, 315964800LL + 2304LL * 604800);
  EXPECT_EQ(info.end, 315964800LL + 2305LL * 604800 + 3600);
  EXPECT_EQ(log.seen.back().pos, 100);
  EXPECT_EQ(log.seen.back().code, DEVPROG_READ_LOG);

  ASSERT_EQ(ClearAgps(session), DEVRES_OK);
  ASSERT_TRUE(env.sim.Sync());  // all that was sent has arrived
  EXPECT_EQ(env.sim.CountReceived("PMTK127"), 1);
  EXPECT_EQ(env.sim.Settings().epoSets, 0);
  // A fresh query, so the 0 days come from the logger's emptied state and replace the 7 still in
  // info.
  ASSERT_EQ(QueryAgpsStatus(session, info), DEVRES_OK);
  EXPECT_EQ(info.days, 0);

  // A logger that never confirms the clearing: one send, no answer.
  env.sim.IgnoreCommands("PMTK127");
  devops::FastForward ff("PMTK127", 50);
  session.SetTrace(ff.Tracer());
  EXPECT_EQ(ClearAgps(session), DEVRES_NO_ANSWER);
  // 2 is the total since the start: the confirmed clearing and this one. The wait shows that the
  // second send arrived, and the exact count after Sync shows that it was not repeated.
  EXPECT_TRUE(env.sim.WaitForReceived("PMTK127", 2, testenv::kWaitMs));
  ASSERT_TRUE(env.sim.Sync());  // all that was sent has arrived
  EXPECT_EQ(env.sim.CountReceived("PMTK127"), 2) << "sent once, never again";
}

TEST(AgpsOps, ModelsWithoutAgpsRefuseAllThree)
{
  testenv::TempDir tmp;
  testenv::ScopedEnv tmpdir("TMPDIR", tmp.path().c_str());
  SimInMemory env(Model("ZEV_PelmarG"));
  devops::ProgressLog log;
  CDeviceSession session = env.Session(VENDOR_ZEV, devops::ProgressLog::Record, &log);
  AgpsInfo_S info;
  EXPECT_EQ(QueryAgpsStatus(session, info), DEVRES_UNSUPPORTED);
  EXPECT_EQ(log.seen.back().pos, 100);
  EXPECT_EQ(log.seen.back().code, DEVPROG_CLEAR_LOG);
  EXPECT_EQ(ClearAgps(session), DEVRES_UNSUPPORTED);
  EXPECT_EQ(UpdateAgps(session, info), DEVRES_UNSUPPORTED);
  ASSERT_TRUE(env.sim.Sync());  // all that was sent has arrived
  // The prefix matches the clear and binary-mode commands alike, so 0 means the model was refused
  // before a PMTK command went out for any of the three operations.
  EXPECT_EQ(env.sim.CountReceived("PMTK"), 0);
  EXPECT_EQ(CountEntries(tmp.path()), 0);
}

}  // namespace
