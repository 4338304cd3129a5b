// The connection operations that manage a logger: password query and
// commands, erase, and the reset with its transcript per kind of model,
// against the simulated logger.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "DeviceSessionOps.h"
#include "deviceOpsTestUtil.h"

using namespace loggersim;
using devops::After;
using devops::SimInMemory;
using devops::Transcript;
using Lines = std::vector<std::string>;

namespace {

// The name alone is not enough for the simulator: it must also be told to speak the wrapped
// dialect, which is used here for ZEV_VardelC.
LoggerSimSettings Model(const char* name)
{
  LoggerSimSettings set;
  set.modelName = name;
  set.wrapped = std::string(name) == "ZEV_VardelC";
  return set;
}

// The settings read of a logger, as the logger received it.
Lines ReadOf(SimInMemory& on, int vendor)
{
  on.sim.ClearRecord();
  CDeviceSession session = on.Session(vendor);
  DeviceSettings_S s;
  EXPECT_EQ(ReadSettings(session, s), DEVRES_OK);
  Lines read = Transcript(on.sim);
  on.sim.ClearRecord();
  return read;
}

// Puts the parts one after another and keeps repeats, which matters because a reset with a write
// holds the same read twice.
Lines Join(std::initializer_list<Lines> parts)
{
  Lines all;
  for (const Lines& p : parts)
    all.insert(all.end(), p.begin(), p.end());
  return all;
}

}  // namespace

TEST(DeviceSessionOps, PasswordQuery)
{
  // A model without a password sends nothing after the identification.
  {
    SimInMemory on(Model("ZEV_ZorindPRO"));
    CDeviceSession session = on.Session();
    bool asked = true;
    EXPECT_EQ(QueryPasswordProtection(session, asked), DEVRES_UNSUPPORTED);
    EXPECT_TRUE(Transcript(on.sim).empty());
    // An unsupported model leaves the caller's flag as it was, so callers must look at the result
    // before they use the flag.
    EXPECT_TRUE(asked);
  }
  // The flag starts at the opposite of the expected answer wherever DEVRES_OK is due, so a call
  // that forgets to set it fails. A null setup leaves the logger as Model made it. The last case
  // shows that a fourth field of -1 reads as not protected.
  struct Case {
    const char* model;
    std::function<void(LoggerSim&)> setup;
    DeviceResult result;
    bool before, after;
  } cases[] = {
      {"ZEV_ZorindPROs", [](LoggerSim& s) { s.Update([](LoggerSimSettings& v) { v.protection = true; }); },
       DEVRES_OK, false, true},
      {"ZEV_ZorindPROs", nullptr, DEVRES_OK, true, false},
      {"ZEV_VardelC", [](LoggerSim& s) { s.Update([](LoggerSimSettings& v) { v.protection = true; }); }, DEVRES_OK,
       false, true},
      // Three fields: no answer, and the caller's flag stays.
      {"ZEV_ZorindPROs", [](LoggerSim& s) { s.AnswerWith("PZEV182,10,6", {"PZEV182,10,6"}); }, DEVRES_NO_ANSWER,
       true, true},
      {"ZEV_ZorindPROs", [](LoggerSim& s) { s.AnswerWith("PZEV182,10,6", {"PZEV182,10,6,-1"}); }, DEVRES_OK, true,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    SimInMemory on(Model(c.model));
    if (c.setup)
      c.setup(on.sim);
    devops::ProgressLog log;
    CDeviceSession session = on.Session(VENDOR_ZEV, devops::ProgressLog::Record, &log);
    bool asked = c.before;
    EXPECT_EQ(QueryPasswordProtection(session, asked), c.result);
    EXPECT_EQ(asked, c.after);
    // Both reports come in the failing case as well, and the last one is at 100, so a progress
    // display does not hang after a missing answer.
    EXPECT_EQ(log.Count(DEVPROG_READ_STATUS), 2);
    EXPECT_EQ(log.seen.back().pos, 100);
  }
}

TEST(DeviceSessionOps, LoginAndProtectionNeverTracePasswords)
{
  LoggerSimSettings set = Model("ZEV_ZorindPROs");
  SimInMemory on(set);
  CDeviceSession session = on.Session();
  // The trace callback and the checks further down share the list, so both take this lock.
  std::mutex lock;
  std::vector<std::string> trace;
  session.SetTrace([&](const char* line) {
    std::lock_guard<std::mutex> g(lock);
    trace.push_back(line);
  });

  // The order of these calls matters: this one stores the login that the following ones use. The
  // wrong login in between must not spoil the session for the right one, and ChangeLogin needs the
  // old pair to be accepted.
  EXPECT_EQ(SetPasswordProtection(session, u"walker", u"s3cretPW", 1), DEVRES_OK);
  EXPECT_TRUE(on.sim.Settings().protection);
  EXPECT_EQ(Login(session, u"walker", u"wrongPW"), DEVRES_NO_ANSWER);
  EXPECT_EQ(Login(session, u"walker", u"s3cretPW"), DEVRES_OK);
  EXPECT_EQ(ChangeLogin(session, u"walker", u"s3cretPW", u"runner", u"n3wPW"), DEVRES_OK);
  EXPECT_EQ(on.sim.Settings().password, "n3wPW");
  EXPECT_EQ(Login(session, u"runner", u""), DEVRES_NO_CONNECTION);  // empty login data
  EXPECT_EQ(Login(session, u"runner", u"a,b"), DEVRES_NO_CONNECTION);  // would shift the fields
  {
    std::lock_guard<std::mutex> g(lock);
    // Without this check an empty trace would pass the loop below and prove nothing.
    ASSERT_FALSE(trace.empty());
    for (const std::string& line : trace) {
      EXPECT_EQ(line.find("s3cretPW"), std::string::npos) << line;
      EXPECT_EQ(line.find("n3wPW"), std::string::npos) << line;
      EXPECT_EQ(line.find("wrongPW"), std::string::npos) << line;
    }
  }

  // A model without a password must be refused as unsupported, not reported as an unanswered
  // command.
  SimInMemory plain(Model("ZEV_Quisto"));
  CDeviceSession other = plain.Session();
  EXPECT_EQ(Login(other, u"walker", u"s3cretPW"), DEVRES_UNSUPPORTED);
}

TEST(DeviceSessionOps, WrappedFamilyProtectionAndLoginChange)
{
  SimInMemory on(Model("ZEV_VardelC"));
  // This test drives the protocol engine directly instead of going through the session operations.
  // The family check below comes first because the wrapped commands belong to that dialect.
  devops::AttachedEngine a(on, VENDOR_ZEV, true);
  ASSERT_TRUE(a.attached);
  ASSERT_TRUE(a.engine.IsWrappedFamily());
  CLoggerProtocol& e = a.engine;
  auto settings = [&on] { return on.sim.Settings(); };

  // Each step: the sentence the logger must receive, the result, and the
  // login the logger holds afterwards.
  struct Step {
    const char* what;
    std::function<int(DeviceProgress_S&)> run;
    const char* sent;
    int result;
    bool protection;
    const char* user;
    const char* password;
  } steps[] = {
      {"switch on", [&e](DeviceProgress_S& p) { return e.SetProtectionWrapped("walker", "s3cretPW", true, p); },
       "PZEV182,10,5,walker,s3cretPW,1", DEVRES_OK, true, "walker", "s3cretPW"},
      // The logger keeps its protection: the answer does not confirm "off".
      {"switch off with a wrong password",
       [&e](DeviceProgress_S& p) { return e.SetProtectionWrapped("walker", "guess", false, p); },
       "PZEV182,10,5,walker,guess,0", DEVRES_NO_ANSWER, true, "walker", "s3cretPW"},
      {"change with a wrong password",
       [&e](DeviceProgress_S& p) { return e.ChangeLoginWrapped("walker", "guess", "runner", "n3wPW", p); },
       "PZEV182,10,2,walker,guess,runner,n3wPW", DEVRES_NO_ANSWER, true, "walker", "s3cretPW"},
      {"change", [&e](DeviceProgress_S& p) { return e.ChangeLoginWrapped("walker", "s3cretPW", "runner", "n3wPW", p); },
       "PZEV182,10,2,walker,s3cretPW,runner,n3wPW", DEVRES_OK, true, "runner", "n3wPW"},
      {"switch off with the new login",
       [&e](DeviceProgress_S& p) { return e.SetProtectionWrapped("runner", "n3wPW", false, p); },
       "PZEV182,10,5,runner,n3wPW,0", DEVRES_OK, false, "runner", "n3wPW"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    on.sim.ClearRecord();
    devops::ProgressLog log;
    DeviceProgress_S p;
    p.Init(devops::ProgressLog::Record, &log, 10, 100);
    EXPECT_EQ(s.run(p), s.result);
    EXPECT_EQ(Transcript(on.sim), Lines({s.sent}));
    // A refused command gives the same two reports and ends at 100 like a successful one.
    EXPECT_EQ(log.Count(DEVPROG_CONFIGURE), 2);
    EXPECT_EQ(p.pos, 100);
    EXPECT_EQ(settings().protection, s.protection);
    EXPECT_EQ(settings().user, s.user);
    EXPECT_EQ(settings().password, s.password);
  }

  // Text that would break the sentence is refused (1) and never sent.
  on.sim.ClearRecord();
  // In sentences of this NMEA style the comma separates fields, $ opens, * leads to the checksum
  // and a line break ends the sentence. The fifth text has bytes outside ASCII, and the last is
  // empty. Each is tried as user name, as password and as new password.
  const char* bad[] = {"a,b", "a*b", "a$b", "a\r\nb", "p\xC3\xA4ss", ""};
  for (const char* text : bad) {
    DeviceProgress_S p;
    EXPECT_EQ(e.SetProtectionWrapped("runner", text, true, p), DEVRES_NO_CONNECTION) << text;
    EXPECT_EQ(e.SetProtectionWrapped(text, "n3wPW", true, p), DEVRES_NO_CONNECTION) << text;
    EXPECT_EQ(e.ChangeLoginWrapped("runner", "n3wPW", "runner", text, p), DEVRES_NO_CONNECTION) << text;
    EXPECT_EQ(e.ChangeLoginWrapped(text, "n3wPW", "runner", "x", p), DEVRES_NO_CONNECTION) << text;
  }
  DeviceProgress_S p;
  EXPECT_EQ(e.SetProtectionWrapped("runner", "n3wPW", false, p), DEVRES_OK);
  // The port keeps order: once that answer came, anything sent before it
  // had arrived too.
  EXPECT_EQ(Transcript(on.sim), Lines({"PZEV182,10,5,runner,n3wPW,0"}));
  EXPECT_FALSE(settings().protection);
}

TEST(DeviceSessionOps, ClearLogErasesBothFamilies)
{
  for (const char* model : {"ZEV_Quisto", "ZEV_VardelC"}) {
    SCOPED_TRACE(model);
    SimInMemory on(Model(model));
    std::vector<uint8_t> image(0x400000, 0x00);
    // Records are put in before the erase, so that a count of 0 afterwards comes from the command.
    on.sim.LoadMemory(image, 0x20000, 900);
    devops::ProgressLog log;
    CDeviceSession session = on.Session(VENDOR_ZEV, devops::ProgressLog::Record, &log);
    EXPECT_EQ(ClearLog(session), DEVRES_OK);
    EXPECT_EQ(on.sim.RecordCount(), 0u);
    // Both families use the same command numbers, 182,6,1, and differ in the prefix.
    EXPECT_EQ(Transcript(on.sim), Lines({std::string(model) == "ZEV_Quisto" ? "PMTK182,6,1" : "PZEV182,6,1"}));
    ASSERT_FALSE(log.seen.empty());
    EXPECT_EQ(log.seen.front().code, DEVPROG_SCAN_PORT);
    EXPECT_EQ(log.seen.back().code, DEVPROG_CLEAR_LOG);
    EXPECT_EQ(log.seen.back().pos, 100);
  }
}

TEST(DeviceSessionOps, ResetTranscriptPerKindOfModel)
{
  // before holds the erase and the defaults, whose commands depend on the model: some erase with
  // PMTK182,6,1, others with PZEV182,10,4, which has a defaults sentence of its own after
  // PMTK182,9. The logger function moves settings away from the simulator's start values, which
  // gives the reset something to correct; a null one leaves them alone.
  struct Case {
    const char* name;
    int vendor;
    const char* model;
    std::function<void(LoggerSimSettings&)> logger;
    Lines before;  // erase and defaults, before the settings are read
    Lines written; // after the write's own read; empty: nothing written
  } cases[] = {
      {"erase, no defaults to send, nothing to change", VENDOR_ZEV, "ZEV_Quisto", nullptr,
       {"PMTK182,6,1", "PMTK182,9", "PMTK103"}, {}},
      {"the device name is emptied", VENDOR_ZEV, "ZEV_Quisto", [](LoggerSimSettings& s) { s.deviceName = "Bob"; },
       {"PMTK182,6,1", "PMTK182,9", "PMTK103"}, {"PZEV002,1, "}},
      {"password and mode records: only the log format is fixed", VENDOR_ZEV, "ZEV_ZorindPROs",
       [](LoggerSimSettings& s) {
         s.logFormat = 0x3;
         s.buzzer = 0;
       },
       {"PZEV182,10,4", "PMTK182,9", "PZEV999", "PMTK103"}, {"PMTK182,1,2,2003F", "PZEV352,1,T5D0S0A0B1V0"}},
      {"model 21: fast logging off, buzzer on", VENDOR_ZEV, "GL-Jomira",
       [](LoggerSimSettings& s) {
         s.fast394 = 1;
         s.buzzer = 0;
         s.logFormat = 0x6003F;
       },
       {"PZEV182,10,4", "PMTK182,9", "PZEV999", "PMTK103"},
       {"PZEV394,7,0", "PMTK182,1,3,50", "PMTK182,1,4,0", "PMTK182,1,5,0", "PZEV003,2,1", "PZEV394,11,0"}},
      {"PZEVWexlanB logger: format, name and fast logging only", VENDOR_VYN, "CR-Wexlan",
       [](LoggerSimSettings& s) {
         s.deviceName = "X";
         s.buzzer = 0;
       },
       {"PMTK182,6,1", "PMTK182,9", "PZEVWexlanB,9", "PMTK103"},
       {"PZEVWexlanB,4,0,0", "PZEVWexlanB,5,0,0", "PZEVWexlanB,6,0,0", "PZEVWexlanB,7,0,0", "PZEV005,2,0",
        "PZEV002,1, "}},
      {"vibration off for this model, schedule emptied", VENDOR_VYN, "TR-YaltorXT",
       [](LoggerSimSettings& s) { s.weeklySchedule = "1,1,0800,1"; },
       {"PMTK182,6,1", "PMTK182,9", "PMTK182,1,3,99999", "PMTK182,1,4,99999", "PMTK182,1,5,99999", "PMTK103"},
       {"PZEV020,1,0,0", "PZEV005,2,0", "PZEV012,0", "PZEV013,0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoggerSimSettings set = Model(c.model);
    if (c.logger)
      c.logger(set);
    SimInMemory on(set);
    std::vector<uint8_t> image(0x400000, 0x00);
    on.sim.LoadMemory(image, 0x30000, 1000);
    devops::ProgressLog log;
    CDeviceSession session = on.Session(c.vendor, devops::ProgressLog::Record, &log);
    EXPECT_EQ(ResetDevice(session), DEVRES_OK);
    EXPECT_EQ(on.sim.RecordCount(), 0u);
    // This has to come before ReadOf, which clears the record.
    const Lines all = Transcript(on.sim);
    const Lines read = ReadOf(on, c.vendor);
    // The reset reads the settings once to find what differs. If something does, the write reads
    // them again before it sends its commands. With the name "Bob" that gives before, read, read
    // and the one name command; with nothing to change it ends after the first read.
    const Lines expected =
        c.written.empty() ? Join({c.before, read}) : Join({c.before, read, read, c.written});
    EXPECT_EQ(all, expected);
    ASSERT_FALSE(log.seen.empty());
    EXPECT_EQ(log.seen.back().pos, 100);
    if (c.written.empty()) {
      EXPECT_EQ(log.seen.back().code, DEVPROG_CLEAR_LOG);  // the final report of a reset without a write
    }
    // For models that start with this command the reset reports DEVPROG_INIT_LOGGER twice.
    if (c.before.front() == "PZEV182,10,4") {
      EXPECT_EQ(log.Count(DEVPROG_INIT_LOGGER), 2);
    }
  }

  // The wrapped family only erases.
  SimInMemory on(Model("ZEV_VardelC"));
  CDeviceSession session = on.Session();
  EXPECT_EQ(ResetDevice(session), DEVRES_OK);
  // A single sentence means that no defaults are sent and no settings are read back, unlike the
  // cases above.
  EXPECT_EQ(Transcript(on.sim), Lines({"PZEV182,10,4"}));
}

TEST(DeviceSessionOps, ResetReportsAFailedStep)
{
  // The ignored text names the command the logger does not answer. A failed erase does not stop
  // the reset: it goes on to read the settings but still returns the error. A failed PMTK182,9
  // ends it before the read. The write case needs a changed log format, or nothing would be
  // written.
  struct Case {
    const char* name;
    const char* model;
    const char* ignored;
    std::function<void(LoggerSimSettings&)> logger;
    DeviceResult result;
    bool readBack;  // the settings were still read
  } cases[] = {
      {"erase not acknowledged", "ZEV_Quisto", "PMTK182,6,1", nullptr, DEVRES_NO_ANSWER, true},
      {"erase and defaults not answered", "ZEV_ZorindPROs", "PZEV182,10,4", nullptr, DEVRES_NO_ANSWER, true},
      {"final write failed", "ZEV_Quisto", "PMTK182,1,2", [](LoggerSimSettings& s) { s.logFormat = 0x3; },
       DEVRES_NO_ANSWER, true},
      {"restore defaults failed: nothing read", "ZEV_Quisto", "PMTK182,9", nullptr, DEVRES_NO_ANSWER, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoggerSimSettings set = Model(c.model);
    if (c.logger)
      c.logger(set);
    SimInMemory on(set);
    on.sim.IgnoreCommands(c.ignored);
    devops::FastForward ff(c.ignored, 50);
    CDeviceSession session = on.Session();
    // The tracer has to be attached before the reset starts, so that the ignored command passes
    // through it.
    session.SetTrace(ff.Tracer());
    EXPECT_EQ(ResetDevice(session), c.result);
    ASSERT_TRUE(on.sim.Sync());  // all that was sent has arrived
    // PMTK182,2,9 serves as the sign that the settings were read; one or more of them is enough.
    EXPECT_EQ(on.sim.CountReceived("PMTK182,2,9") > 0, c.readBack);
  }
}
