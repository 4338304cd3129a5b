// The logger command catalogue against a scripted logger: what each command
// sends, which reply completes it, what it reads and what it returns, for the
// main and the wrapped family; resends, refused texts and the multi-step
// commands (erase, restore defaults).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdarg>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AgpsInfo.h"
#include "CLoggerProtocol.h"
#include "DeviceResult.h"
#include "DeviceSettings.h"
#include "hookStandIns.h"
#include "LoggerReplies.h"
#include "ScriptedLogger.h"
#include "devClock.h"

namespace {

// Device-clock speeds: a reply is in before the engine waits (the logger
// answers inside the write), so no speed can outrun it; exchanges that
// nothing completes run their time-outs faster still.
constexpr double kAnswered = 20;
constexpr double kUnanswered = 40;

// An engine attached to a scripted logger in memory, device time running fast.
struct Rig {
  // Members are initialised in the order they are declared, not in the order written here: the
  // pump, the clock speed and the logger are ready before this body creates the engine. The reply
  // handlers of both families are installed before the transport is attached, so the same rig
  // serves either one.
  explicit Rig(bool wrapped = false, int vendor = 3, int model = 7, double speed = kAnswered) : fast(speed)
  {
    engine = std::make_unique<CLoggerProtocol>(vendor, 4, 115200);
    engine->SetReplyHandlers(LoggerMainReplies(), LoggerWrappedReplies());
    EXPECT_EQ(engine->AttachTransport(&logger, model, wrapped), 0);
  }
  // The code under test waits on this thread, with no windows to keep alive.
  hooktest::ScopedIdlePump pump;
  // The order of these members matters when they are destroyed, too. The engine goes first, while
  // the logger it was attached to by pointer still exists, and the clock runs fast until both are
  // gone.
  devScopedClockSpeed_C fast;
  ScriptedLogger logger{ScriptedLogger::InMemory{}};
  std::unique_ptr<CLoggerProtocol> engine;
};

// Runs a command; returns its result and puts what it read, as text, into value.
using Command = std::function<int(CLoggerProtocol&, std::string& value)>;

// One exchange with the logger. The fields result and sends belong together: in these tables 0
// with one send is a completed command, 2 with three sends means that nothing completed it, and 2
// with one send means either that a reply ended the wait and was then turned down or that the
// command is not resent.
struct Case {
  const char* name;
  Command run;
  std::string sent;                 // the body the command must send
  std::vector<std::string> replies; // the logger's answer to every send
  int result;
  std::string value;                // what the command read ("" when nothing)
  int sends;                        // how often `sent` goes out
};

std::string Str(int v) { return std::to_string(v); }

// Builds a new rig for each case, so no setting or script carries over to the next. The model is
// fixed at vendor 3, model 7; tests that depend on the model build their own rig. An expected
// count of 3 selects the faster clock, so a new case with a late reply should not be added here.
void RunCases(const std::vector<Case>& cases, bool wrapped = false)
{
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Three sends, or no reply at all: nothing completes the command, so
    // there is no reply to leave time for.
    Rig rig(wrapped, 3, 7, (c.sends == 3 || c.replies.empty()) ? kUnanswered : kAnswered);
    rig.logger.On(c.sent, c.replies);
    std::string value;
    EXPECT_EQ(c.run(*rig.engine, value), c.result);
    EXPECT_EQ(value, c.value);
    rig.logger.WaitFor(c.sent, c.sends);  // the last resend may still be on its way
    // WaitFor returns once enough sends have arrived, so the exact count is compared separately to
    // catch one too many.
    EXPECT_EQ(rig.logger.Count(c.sent), c.sends);
    // The engine must be idle again after success and after giving up alike. A wait state left
    // behind could let a late reply act on the next command.
    EXPECT_EQ(rig.engine->CurrentWait(), 0);
  }
}

// A progress object without Init, hence without a callback. The commands take it by reference, so
// callers first store it in a local variable.
DeviceProgress_S Silent() { return DeviceProgress_S(); }

// Collects the progress reports.
struct Seen {
  std::vector<int> pos;
  std::vector<int> codes;
  // A static member can serve as the plain callback, and the object to fill comes in through user,
  // which must point to a Seen. Both vectors grow in the same call, so equal indexes describe the
  // same report. Arguments after code are ignored.
  static bool Record(int pos, void* user, int code, ...)
  {
    static_cast<Seen*>(user)->pos.push_back(pos);
    static_cast<Seen*>(user)->codes.push_back(code);
    return true;
  }
};

}  // namespace

// The outputs start with values no reply here supplies, such as -1 or 9, so a value that comes
// back unchanged shows that nothing was stored. A reply has to match in its item number and in its
// exact number of fields: "PMTK182,3,2,2003F,0" has five where four are wanted, and the command is
// resent until it gives up with 2.
TEST(LoggerCatalogue, MediaTekLogCommands)
{
  // Number formats differ by command. The log format, the memory used and the record count are
  // hexadecimal (ff is 255, 1A2B is 6699), while the time, distance and speed criteria are
  // decimal. The format is sent with at least four digits, 0x3F as 003F, but zero goes out as
  // 00000. For the full-memory setting 1 means overwrite and 2 means stop, which is read back as
  // 0.
  std::vector<Case> cases = {
      {"flash 8 MiB", [](CLoggerProtocol& e, std::string& v) { int r = e.QueryFlashSize(); v = Str(e.MemorySize()); return r; },
       "PMTK182,2,9", {"PMTK182,3,9,C22017C2"}, 0, Str(0x800000), 1},
      {"flash 8 MiB, other part", [](CLoggerProtocol& e, std::string& v) { int r = e.QueryFlashSize(); v = Str(e.MemorySize()); return r; },
       "PMTK182,2,9", {"PMTK182,3,9,EF4037"}, 0, Str(0x800000), 1},
      {"flash 16 MiB", [](CLoggerProtocol& e, std::string& v) { int r = e.QueryFlashSize(); v = Str(e.MemorySize()); return r; },
       "PMTK182,2,9", {"PMTK182,3,9,C22018C2"}, 0, Str(0x1000000), 1},
      {"flash 4 MiB", [](CLoggerProtocol& e, std::string& v) { int r = e.QueryFlashSize(); v = Str(e.MemorySize()); return r; },
       "PMTK182,2,9", {"PMTK182,3,9,C22016C2"}, 0, Str(0x400000), 1},
      {"flash unanswered falls back to 4 MiB",
       [](CLoggerProtocol& e, std::string& v) { e.SetMemorySize(0x800000); int r = e.QueryFlashSize(); v = Str(e.MemorySize()); return r; },
       "PMTK182,2,9", {}, 2, Str(0x400000), 3},
      {"log format", [](CLoggerProtocol& e, std::string& v) { int m = -1; int r = e.QueryLogFormat(m); v = Str(m); return r; },
       "PMTK182,2,2", {"PMTK182,3,2,2003F"}, 0, Str(0x2003F), 1},
      {"log format reply of 5 fields completes nothing",
       [](CLoggerProtocol& e, std::string& v) { int m = -1; int r = e.QueryLogFormat(m); v = Str(m); return r; },
       "PMTK182,2,2", {"PMTK182,3,2,2003F,0"}, 2, "-1", 3},
      {"another item's reply completes nothing",
       [](CLoggerProtocol& e, std::string& v) { int m = -1; int r = e.QueryLogFormat(m); v = Str(m); return r; },
       "PMTK182,2,2", {"PMTK182,3,3,2003F"}, 2, "-1", 3},
      {"set format", [](CLoggerProtocol& e, std::string&) { return e.SetLogFormat(0x2003F); },
       "PMTK182,1,2,2003F", {"PMTK001,182,1,3"}, 0, "", 1},
      {"set format four digits", [](CLoggerProtocol& e, std::string&) { return e.SetLogFormat(0x3F); },
       "PMTK182,1,2,003F", {"PMTK001,182,1,3"}, 0, "", 1},
      {"set format 0", [](CLoggerProtocol& e, std::string&) { return e.SetLogFormat(0); },
       "PMTK182,1,2,00000", {"PMTK001,182,1,3"}, 0, "", 1},
      {"ack with status 2 completes nothing", [](CLoggerProtocol& e, std::string&) { return e.SetLogFormat(0x2003F); },
       "PMTK182,1,2,2003F", {"PMTK001,182,1,2"}, 2, "", 3},
      {"ack of another sub-command completes nothing", [](CLoggerProtocol& e, std::string&) { return e.SetLogSpeed(10); },
       "PMTK182,1,5,10", {"PMTK001,182,6,3"}, 2, "", 3},
      {"time criterion", [](CLoggerProtocol& e, std::string&) { return e.SetLogTimeInterval(99999); },
       "PMTK182,1,3,99999", {"PMTK001,182,1,3"}, 0, "", 1},
      {"distance criterion", [](CLoggerProtocol& e, std::string&) { return e.SetLogDistance(150); },
       "PMTK182,1,4,150", {"PMTK001,182,1,3"}, 0, "", 1},
      {"read time", [](CLoggerProtocol& e, std::string& v) { int t = -1; int r = e.QueryLogTimeInterval(t); v = Str(t); return r; },
       "PMTK182,2,3", {"PMTK182,3,3,50"}, 0, "50", 1},
      {"read distance", [](CLoggerProtocol& e, std::string& v) { int t = -1; int r = e.QueryLogDistance(t); v = Str(t); return r; },
       "PMTK182,2,4", {"PMTK182,3,4,100"}, 0, "100", 1},
      {"read speed", [](CLoggerProtocol& e, std::string& v) { int t = -1; int r = e.QueryLogSpeed(t); v = Str(t); return r; },
       "PMTK182,2,5", {"PMTK182,3,5,0"}, 0, "0", 1},
      {"overwrite", [](CLoggerProtocol& e, std::string& v) { uint8_t o = 9; int r = e.QueryOverwriteWhenFull(o); v = Str(o); return r; },
       "PMTK182,2,6", {"PMTK182,3,6,1"}, 0, "1", 1},
      {"stop when full", [](CLoggerProtocol& e, std::string& v) { uint8_t o = 9; int r = e.QueryOverwriteWhenFull(o); v = Str(o); return r; },
       "PMTK182,2,6", {"PMTK182,3,6,2"}, 0, "0", 1},
      {"set stop when full", [](CLoggerProtocol& e, std::string&) { return e.SetOverwriteWhenFull(false); },
       "PMTK182,1,6,2", {"PMTK001,182,1,3"}, 0, "", 1},
      {"memory used", [](CLoggerProtocol& e, std::string& v) { int b = -1; int r = e.QueryMemoryUsed(b); v = Str(b); return r; },
       "PMTK182,2,8", {"PMTK182,3,8,1A2B"}, 0, Str(0x1A2B), 1},
      {"record count", [](CLoggerProtocol& e, std::string& v) { int b = -1; int r = e.QueryLogRecordCount(b); v = Str(b); return r; },
       "PMTK182,2,10", {"PMTK182,3,10,ff"}, 0, "255", 1},
  };
  // The fallback case first sets the memory size to 8 MiB. Without that, the 4 MiB after three
  // unanswered sends could simply be the value from before the command.
  RunCases(cases);
}

TEST(LoggerCatalogue, MediaTekReceiverCommands)
{
  // The firmware text is everything behind the first field, commas included. The fix interval
  // needs six fields, counting the sentence name, so the reply with one zero fewer completes
  // nothing. SetFixInterval accepts an acknowledgement with status 2, which the log commands do
  // not. ClearEpo is sent once even when unanswered, and SetDeviceBaud returns 0 without waiting
  // for a reply.
  std::vector<Case> cases = {
      {"firmware", [](CLoggerProtocol& e, std::string& v) { kyAStr_C f; int r = e.QueryFirmware(f); v = f.GetBuffer(); return r; },
       "PMTK605", {"PMTK705,AXN_1.0,ZEV_Quisto,1.2"}, 0, "AXN_1.0,ZEV_Quisto,1.2", 1},
      {"fix interval", [](CLoggerProtocol& e, std::string& v) { int ms = -1; int r = e.QueryFixInterval(ms); v = Str(ms); return r; },
       "PMTK400", {"PMTK500,1000,0,0,0,0"}, 0, "1000", 1},
      {"fix interval needs 6 fields", [](CLoggerProtocol& e, std::string& v) { int ms = -1; int r = e.QueryFixInterval(ms); v = Str(ms); return r; },
       "PMTK400", {"PMTK500,1000,0,0,0"}, 2, "-1", 3},
      {"set fix interval, any ack", [](CLoggerProtocol& e, std::string&) { return e.SetFixInterval(); },
       "PMTK300,200,0,0,0,0", {"PMTK001,300,2"}, 0, "", 1},
      {"clear AGPS", [](CLoggerProtocol& e, std::string&) { return e.ClearEpo(); },
       "PMTK127", {"PMTK001,127,3"}, 0, "", 1},
      {"clear AGPS is sent once", [](CLoggerProtocol& e, std::string&) { return e.ClearEpo(); },
       "PMTK127", {}, 2, "", 1},
      {"device speed is not waited for", [](CLoggerProtocol& e, std::string&) { return e.SetDeviceBaud(921600); },
       "PMTK182,14,921600", {}, 0, "", 1},
  };
  RunCases(cases);
}

TEST(LoggerCatalogue, EpoStatusGivesDaysAndValidity)
{
  Rig rig;
  // The reply holds a count and two pairs of GPS week and second of the week. The count of 12
  // gives 3 days, four to a day, as 28 gives 7 in the wrapped family's case.
  rig.logger.On("PMTK607", {"PMTK707,12,1000,3600,1001,86400,0"});
  AgpsInfo_S info;
  ASSERT_EQ(rig.engine->QueryEpoStatus(info), 0);
  EXPECT_EQ(info.days, 3);
  // 315964800 is 6 January 1980 in Unix time, the start of GPS week 0, and 604800 is the number of
  // seconds in a week. The start is therefore 315964800 + 604800000 + 3600 = 920768400.
  EXPECT_EQ(info.start, 315964800 + 1000LL * 604800 + 3600);
  EXPECT_EQ(info.end, 315964800 + 1001LL * 604800 + 86400);

  // A second On for the same body replaces the first answer. This reply lacks the last second of
  // the week, so it completes nothing and info must stay as constructed.
  rig.logger.On("PMTK607", {"PMTK707,12,1000,3600,1001"});
  devScopedClockSpeed_C faster(kUnanswered);  // five fields complete nothing
  AgpsInfo_S untouched;
  EXPECT_EQ(rig.engine->QueryEpoStatus(untouched), 2);
  EXPECT_EQ(untouched.days, 0);
}

TEST(LoggerCatalogue, PasswordCommands)
{
  // Returns a command with the texts bound in. The lambda copies the pointers and not the
  // characters, so the arguments have to outlive the case table, as string literals do.
  auto login = [](const char* user, const char* pw) {
    return [=](CLoggerProtocol& e, std::string&) { DeviceProgress_S p = Silent(); return e.Login(user, pw, p); };
  };
  auto protect = [](bool on) {
    return [=](CLoggerProtocol& e, std::string&) { DeviceProgress_S p = Silent(); return e.SetProtection("u", "p", on, p); };
  };
  // Here a refusal and silence are told apart: an answer that is negative or too short ends the
  // wait after one send with 2, and no answer after three sends gives 3. Enabling succeeds with
  // the value 1. Disabling succeeds with 0 and also with -1, but not with 2, so the check for
  // switching off is not the reverse of the check for switching on.
  std::vector<Case> cases = {
      {"accepted", login("anna", "s3cret"), "PZEV182,10,1,anna,s3cret", {"PZEV182,10,1,1"}, 0, "", 1},
      {"refused: answered once, result 2", login("anna", "wrong"), "PZEV182,10,1,anna,wrong", {"PZEV182,10,1,0"}, 2, "", 1},
      {"three fields", login("anna", "x"), "PZEV182,10,1,anna,x", {"PZEV182,10,1"}, 2, "", 1},
      {"unanswered: a read failure, result 3", login("anna", "x"), "PZEV182,10,1,anna,x", {}, 3, "", 3},
      {"enable confirmed", protect(true), "PZEV182,10,5,u,p,1", {"PZEV182,10,5,1"}, 0, "", 1},
      {"enable not confirmed", protect(true), "PZEV182,10,5,u,p,1", {"PZEV182,10,5,0"}, 2, "", 1},
      {"disable confirmed", protect(false), "PZEV182,10,5,u,p,0", {"PZEV182,10,5,0"}, 0, "", 1},
      {"disable with a negative answer", protect(false), "PZEV182,10,5,u,p,0", {"PZEV182,10,5,-1"}, 0, "", 1},
      {"disable not confirmed", protect(false), "PZEV182,10,5,u,p,0", {"PZEV182,10,5,2"}, 2, "", 1},
      {"change", [](CLoggerProtocol& e, std::string&) { DeviceProgress_S p; return e.ChangeLogin("a", "b", "c", "d", p); },
       "PZEV182,10,2,a,b,c,d", {"PZEV182,10,2,1"}, 0, "", 1},
      {"query protection", [](CLoggerProtocol& e, std::string& v) { bool on = false; int r = e.QueryProtection(on); v = on ? "on" : "off"; return r; },
       "PZEV182,10,6", {"PZEV182,10,6,1"}, 0, "on", 1},
      {"query protection, 3 fields", [](CLoggerProtocol& e, std::string& v) { bool on = false; int r = e.QueryProtection(on); v = on ? "on" : "off"; return r; },
       "PZEV182,10,6", {"PZEV182,10,6"}, 2, "off", 1},
  };
  RunCases(cases);
}

TEST(LoggerCatalogue, UserTextThatWouldBreakASentenceIsRefusedUnsent)
{
  struct Bad {
    const char* user;
    const char* password;
  } bad[] = {
      {"anna", "a,b"},   // would shift the fields
      {"anna", "a*b"},   // would end the body
      {"an$na", "x"},    // would start a sentence
      {"anna", "a\rb"},  // would end the line
      {"anna", "a\nb"},
      {"anna", "p\xC3\xA4ss"}, // not ASCII
      {"anna", "tab\there"},
      {"", "x"},         // empty
      {"anna", ""},
      {nullptr, "x"},
  };
  Rig rig;
  // The script answers whatever arrives with an accepted login. If one of the bad texts were sent
  // by Login, the result would be 0 instead of 1, and the body would also show up in Received
  // below.
  rig.logger.SetScript([](const std::string&, int) { return std::vector<std::string>{"PZEV182,10,1,1"}; });
  for (const Bad& b : bad) {
    DeviceProgress_S p;
    EXPECT_EQ(rig.engine->Login(b.user, b.password, p), 1) << (b.user ? b.user : "(null)");
    EXPECT_EQ(rig.engine->SetProtection(b.user, b.password, true, p), 1);
    // The old name and password are valid here, so the refusal must come from the new pair. Both
    // pairs need checking before anything is sent.
    EXPECT_EQ(rig.engine->ChangeLogin("anna", "old", b.user, b.password, p), 1);
  }
  EXPECT_EQ(rig.engine->SetDeviceName("My,Logger"), 1);
  EXPECT_EQ(rig.engine->SetDeviceName("Trip*1"), 1);
  // A schedule may contain commas, since they separate its own fields. This text is refused for
  // the line end, which would close the sentence and let a second command follow it, here the
  // erase command.
  EXPECT_EQ(rig.engine->WriteDatedSchedule("1,20240101,120000,5\r\n$PMTK182,6,1"), 1);
  // The check that nothing was sent needs a marker that is known to arrive last. Without the wait,
  // Received could be read before an earlier body had come in, and the test would pass too soon.
  ASSERT_TRUE(rig.logger.Sync());  // anything sent before has arrived
  EXPECT_EQ(rig.logger.Received(), std::vector<std::string>{"PMTK999,SYNC,1"});  // the marker alone

  // Printable text with spaces and punctuation passes.
  EXPECT_TRUE(CLoggerProtocol::IsSentenceText("Anna's GPS #2 (old)"));
  EXPECT_FALSE(CLoggerProtocol::IsSentenceText("a,b"));
  // The second argument permits commas, for texts such as schedules that consist of several
  // fields. It relaxes nothing else: the star that ends a sentence body is still refused.
  EXPECT_TRUE(CLoggerProtocol::IsSentenceText("a,b", true));
  EXPECT_FALSE(CLoggerProtocol::IsSentenceText("a*b", true));
}

TEST(LoggerCatalogue, PasswordCommandsWithoutPortReportAndReturn1)
{
  // No transport is attached to this engine. The commands that take a progress object must then
  // report the failure and return at once, not run through their resends.
  CLoggerProtocol engine(3, 4, 115200);
  Seen seen;
  DeviceProgress_S p;
  p.Init(Seen::Record, &seen, 10, 100);
  EXPECT_EQ(engine.Login("a", "b", p), 1);
  // Code 109 is reported twice for the one failed login, and the position still moves to the end
  // of its range, 100, so a progress bar does not stop half way.
  EXPECT_EQ(seen.codes, (std::vector<int>{109, 109}));
  EXPECT_EQ(p.pos, 100);
  EXPECT_EQ(engine.EraseLog(p), 1);
  EXPECT_EQ(engine.RestoreDefaults(p), 1);
  bool on = false;
  EXPECT_EQ(engine.QueryProtection(on), 1);
  uint8_t buzzer = 0;
  // Without a port this query returns 2, the result it also has when a reply is turned down,
  // whereas QueryProtection returns 1. Callers cannot use one value for a missing port.
  EXPECT_EQ(engine.QueryBuzzer(buzzer), 2);
}

TEST(LoggerCatalogue, ProprietaryItems)
{
  // Wraps a query that reads one switch, passed as a pointer to member, so the table needs one
  // line per item. The variable starts at 0xFF, which makes "255" in the value column mean that
  // nothing was stored.
  auto sw = [](int (CLoggerProtocol::*q)(uint8_t&)) {
    return [q](CLoggerProtocol& e, std::string& v) { uint8_t on = 0xFF; int r = (e.*q)(on); v = Str(on); return r; };
  };
  // Two kinds of mismatch differ in the number of sends. A mode flag reply with four fields is not
  // recognised, so the command goes out three times. A name reply with four fields ends the wait
  // but is turned down afterwards, so there is one send, result 2, and the old name stays. A name
  // write passes over the read reply and is completed by the one whose second field is 3.
  std::vector<Case> cases = {
      {"mode flag", sw(&CLoggerProtocol::QueryModeFlag), "PZEV000,MODE", {"PZEV001,MODE,1"}, 0, "1", 1},
      {"mode flag needs 3 fields", sw(&CLoggerProtocol::QueryModeFlag), "PZEV000,MODE", {"PZEV001,MODE,1,2"}, 2, "255", 3},
      {"text criteria", [](CLoggerProtocol& e, std::string& v) { int t = -1, d = -1, s = -1; int r = e.QueryTextCriteria(t, d, s); v = Str(t) + "/" + Str(d) + "/" + Str(s); return r; },
       "PZEV000,YaltorEX", {"PZEV001,YaltorEX,50,100,200,0,0,0"}, 0, "50/100/200", 1},
      {"text time", [](CLoggerProtocol& e, std::string&) { return e.SetTextTime(2); }, "PZEV182,SEC,2", {"PZEV182,SEC,OK"}, 0, "", 1},
      {"text distance", [](CLoggerProtocol& e, std::string&) { return e.SetTextDistance(0); }, "PZEV182,DIS,0", {"PZEV182"}, 0, "", 1},
      {"text speed", [](CLoggerProtocol& e, std::string&) { return e.SetTextSpeed(99999); }, "PZEV182,SPD,99999", {"PZEV182,SPD"}, 0, "", 1},
      {"name \"0\" is empty", [](CLoggerProtocol& e, std::string& v) { kyAStr_C n("old"); int r = e.QueryDeviceName(n); v = n.GetBuffer(); return r; },
       "PZEV002,2", {"PZEV002,0,0"}, 0, "", 1},
      {"name trimmed", [](CLoggerProtocol& e, std::string& v) { kyAStr_C n; int r = e.QueryDeviceName(n); v = n.GetBuffer(); return r; },
       "PZEV002,2", {"PZEV002,0, MyLogger "}, 0, "MyLogger", 1},
      {"name reply of 4 fields", [](CLoggerProtocol& e, std::string& v) { kyAStr_C n("old"); int r = e.QueryDeviceName(n); v = n.GetBuffer(); return r; },
       "PZEV002,2", {"PZEV002,0,My,Logger"}, 2, "old", 1},
      {"name write acknowledged by field 2 = 3", [](CLoggerProtocol& e, std::string&) { return e.SetDeviceName("Trip 1"); },
       "PZEV002,1,Trip 1", {"PZEV002,0,Trip 1", "PZEV002,3"}, 0, "", 1},
      {"name write answered by a read reply only", [](CLoggerProtocol& e, std::string&) { return e.SetDeviceName("Trip"); },
       "PZEV002,1,Trip", {"PZEV002,0,Trip"}, 2, "", 3},
      {"buzzer", sw(&CLoggerProtocol::QueryBuzzer), "PZEV003,0", {"PZEV003,0,1"}, 0, "1", 1},
      {"set buzzer", [](CLoggerProtocol& e, std::string&) { return e.SetBuzzer(true); }, "PZEV003,2,1", {"PZEV003,2"}, 0, "", 1},
      {"vibration", sw(&CLoggerProtocol::QueryVibration), "PZEV004,0", {"PZEV004,0,0"}, 0, "0", 1},
      {"vibration, 2 fields", sw(&CLoggerProtocol::QueryVibration), "PZEV004,0", {"PZEV004,0"}, 2, "255", 1},
      {"set vibration", [](CLoggerProtocol& e, std::string&) { return e.SetVibration(false); }, "PZEV004,2,0", {"PZEV004,2"}, 0, "", 1},
      {"item 005", sw(&CLoggerProtocol::QueryItem005), "PZEV005,1", {"PZEV005,1,3"}, 0, "1", 1},
      {"item 011", [](CLoggerProtocol& e, std::string& v) { uint8_t on = 9; int a = -1, b = -1; int r = e.QueryItem011(on, a, b); v = Str(on) + "/" + Str(a) + "/" + Str(b); return r; },
       "PZEV011,1", {"PZEV011,1,1,0,0,0,5,6"}, 0, "1/5/6", 1},
      {"item 011 reply for another sub-item", [](CLoggerProtocol& e, std::string& v) { uint8_t on = 9; int a = -1, b = -1; int r = e.QueryItem011(on, a, b); v = Str(on); return r; },
       "PZEV011,1", {"PZEV011,2,1,0,0,0,5,6"}, 2, "9", 3},
      {"toggle item 011", [](CLoggerProtocol& e, std::string&) { return e.ToggleItem011(); }, "PZEV011,2", {"PZEV011,2"}, 0, "", 1},
      {"item 011 values", [](CLoggerProtocol& e, std::string&) { return e.SetItem011Values(7, 8); }, "PZEV011,3,7,8", {"PZEV011,3"}, 0, "", 1},
      {"dated schedule", [](CLoggerProtocol& e, std::string& v) { kyAStr_C t; int r = e.QueryDatedSchedule(t); v = t.GetBuffer(); return r; },
       "PZEV014", {"PZEV014,2,20240102,123456,5,19990101,000000,7"}, 0, "2,20240102,123456,5,19990101,000000,7", 1},
      {"dated schedule of 12 fields", [](CLoggerProtocol& e, std::string& v) { kyAStr_C t; int r = e.QueryDatedSchedule(t); v = t.GetBuffer(); return r; },
       "PZEV014", {"PZEV014,4,1,1,1,2,2,2,3,3,3,4"}, 2, "", 1},
      {"weekly schedule", [](CLoggerProtocol& e, std::string& v) { kyAStr_C t; int r = e.QueryWeeklySchedule(t); v = t.GetBuffer(); return r; },
       "PZEV015", {"PZEV015,x,135,0730,9"}, 0, "x,135,0730,9", 1},
      {"write weekly", [](CLoggerProtocol& e, std::string&) { return e.WriteWeeklySchedule("3,135,0730,9"); },
       "PZEV013,3,135,0730,9", {"PZEV013,OK"}, 0, "", 1},
      {"item 020", [](CLoggerProtocol& e, std::string& v) { int a = -1, b = -1; int r = e.QueryItem020(a, b); v = Str(a) + "/" + Str(b); return r; },
       "PZEV020,0", {"PZEV020,0,3,4"}, 0, "3/4", 1},
      {"set item 020", [](CLoggerProtocol& e, std::string&) { return e.SetItem020(3, 4); }, "PZEV020,1,3,4", {"PZEV020,1"}, 0, "", 1},
      {"log switch", [](CLoggerProtocol& e, std::string&) { return e.SetLogSwitch(false); }, "PZEV182,LOG,1,0", {"PZEV182,LOG,1"}, 0, "", 1},
      {"fast logging", sw(&CLoggerProtocol::QueryFastLogging), "PZEV365,0", {"PZEV365,0,1"}, 0, "1", 1},
      {"fast switch", sw(&CLoggerProtocol::QueryFastSwitch), "PZEV394,0,7", {"PZEV394,0,7,1"}, 0, "1", 1},
      {"set fast switch", [](CLoggerProtocol& e, std::string&) { return e.SetFastSwitch(true); }, "PZEV394,7,1", {"PZEV394,7"}, 0, "", 1},
      {"vibration of model 21", sw(&CLoggerProtocol::QueryAltVibration), "PZEV394,0,11", {"PZEV394,0,11,0"}, 0, "0", 1},
      {"defaults", [](CLoggerProtocol& e, std::string&) { return e.SendDefaultsCommand(); }, "PZEV999", {"PZEV999,1"}, 0, "", 1},
      {"another reply number completes nothing", [](CLoggerProtocol& e, std::string&) { return e.SendDefaultsCommand(); },
       "PZEV999", {"PZEV998,1", "PMTK999,1"}, 2, "", 3},
  };
  // These cases run on vendor 3, model 7, including the vibration query named for model 21. The
  // queries therefore send their sentence whatever the model is, and the choice of the one that
  // suits a device lies with the caller.
  RunCases(cases);
}

TEST(LoggerCatalogue, ModeRecordsReadAndWritten)
{
  Rig rig(false, 3, 1);
  // Two records, separated by a comma, of letters followed by numbers. L10 is stored as a low
  // speed of 100 and written back as L10, so that value is scaled by ten on both paths. The second
  // record has just T and S; what it lacks is filled in when it is written.
  rig.logger.On("PZEV352,0", {"PZEV352,0,T5D0S0A1L10H20LT30MT15HT5B1V0,T10S3"});
  LogModeList_S list;
  ASSERT_EQ(rig.engine->QueryModeRecords(list), 0);
  EXPECT_EQ(list.valid, 1);
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.GetAt(0)->lowSpeed, 100);
  EXPECT_EQ(list.GetAt(1)->speedThreshold, 3);

  // One answer serves the writes below, since a write is acknowledged by sentence number and
  // sub-command without the data being repeated.
  rig.logger.SetScript([](const std::string&, int) { return std::vector<std::string>{"PZEV352,1"}; });
  // The flags choose which groups of letters are written. With the three set, the first record
  // goes out whole and the second gets A0, B0 and V0 for what it lacked. With the third alone, the
  // A and B groups are gone and T, D, S and V remain.
  EXPECT_EQ(rig.engine->WriteModeRecords(list, true, true, true), 0);
  EXPECT_EQ(rig.engine->WriteModeRecords(list, false, false, true), 0);
  {
    devScopedClockSpeed_C faster(kUnanswered);
    EXPECT_EQ(rig.engine->WriteModeRecordsWrapped(list, true, false), 2);  // main-family engine: no wrapped states
  }
  // The wrapped form differs in its text as well: a record with A1 leaves out T, D and S, a record
  // without it writes the missing D as -1, and V does not appear. The wait lets the last resend
  // arrive before the list is read.
  rig.logger.WaitFor("PZEV352,1,A1L10H20LT30MT15HT5B1,T10D-1S3A0B0", 3);
  std::vector<std::string> sent = rig.logger.Received();
  // One query, two writes and three sends of the wrapped write make six, so sent[0] is the query
  // and sent[3] to sent[5] are the same text.
  ASSERT_EQ(sent.size(), 6u);  // the unanswered wrapped write went out three times
  EXPECT_EQ(sent[1], "PZEV352,1,T5D0S0A1L10H20LT30MT15HT5B1V0,T10S3A0B0V0");
  EXPECT_EQ(sent[2], "PZEV352,1,T5D0S0V0,T10S3V0");
  EXPECT_EQ(sent[3], "PZEV352,1,A1L10H20LT30MT15HT5B1,T10D-1S3A0B0");
  EXPECT_EQ(sent[5], sent[3]);
}

TEST(LoggerCatalogue, WexlanItems)
{
  Rig rig(false, 5, 10);
  // After the sub-item 0 come three switches, 1, 0 and 2, and then four pairs of value and number
  // for items 4 to 7. The 2 is read as on and stored as 1. An item with a value counts as on when
  // the value is above zero: 1.5 with 3 switches item 4 on, while 0 with 4 and 0.0 with 5 leave
  // items 5 and 6 off.
  rig.logger.On("PZEVWexlanB,0", {"PZEVWexlanB,0,1,0,2,1.5,3,0,4,0.0,5,12.25,6"});
  DeviceSettings_S s;
  ASSERT_EQ(rig.engine->QueryWexlanItems(s), 0);
  EXPECT_EQ(s.altVibrationOn, 1);
  EXPECT_EQ(s.buzzerOn, 0);
  EXPECT_EQ(s.wexlanItem3On, 1);
  EXPECT_EQ(s.wexlanItem4On, 1);
  EXPECT_EQ(s.wexlanItem4Value, 1.5);
  EXPECT_EQ(s.wexlanItem4Number, 3);
  EXPECT_EQ(s.wexlanItem5On, 0);
  EXPECT_EQ(s.wexlanItem6On, 0);
  EXPECT_EQ(s.wexlanItem7Value, 12.25);
  EXPECT_EQ(s.wexlanItem7Number, 6);

  // The sentence name has 11 characters, so the first 13 take in the comma and one digit of the
  // item. An item number of two digits would be cut short here.
  rig.logger.SetScript([](const std::string& body, int) {
    // Echo the item with enough fields: PZEVWexlanB,<item>,ok,ok,ok
    return std::vector<std::string>{body.substr(0, 13) + ",ok,ok,ok"};
  });
  EXPECT_EQ(rig.engine->SetWexlanSwitch(2, true), 0);
  EXPECT_EQ(rig.engine->SetWexlanValue(4, 0.0, 3), 0);
  // A negative value is sent as 0, just like 0.0 in the line before, and the number behind it is
  // kept. Whole and broken values are written without trailing zeros, as in 2.5.
  EXPECT_EQ(rig.engine->SetWexlanValue(5, -2.0, 3), 0);
  EXPECT_EQ(rig.engine->SetWexlanValue(7, 2.5, 9), 0);
  EXPECT_EQ(rig.engine->SetWexlanItem8(true, false), 0);
  // Item 8 has a setter of its own, so the general one refuses it with 1 before sending. The list
  // below confirms this: it holds five writes, not six.
  EXPECT_EQ(rig.engine->SetWexlanValue(8, 1.0, 1), 1);
  std::vector<std::string> sent = rig.logger.Received();
  // The first entry is the query from the start of the test and is skipped.
  EXPECT_EQ(std::vector<std::string>(sent.begin() + 1, sent.end()),
            (std::vector<std::string>{"PZEVWexlanB,2,1", "PZEVWexlanB,4,0,3", "PZEVWexlanB,5,0,3",
                                      "PZEVWexlanB,7,2.5,9", "PZEVWexlanB,8,1,1,0"}));

  // Item 8 is read from a reply of exactly 5 fields.
  rig.logger.On("PZEVWexlanB,8,0", {"PZEVWexlanB,8,0,1,1"});
  uint8_t a = 9, b = 9;
  EXPECT_EQ(rig.engine->QueryWexlanItem8(a, b), 0);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 1);
}

TEST(LoggerCatalogue, ResendsUntilTheThirdSendThenGivesUp)
{
  Rig rig;
  // The logger stays silent for two sends and answers the third, the last one the engine makes.
  // This is the latest moment at which a command can still succeed, and the reply's hexadecimal
  // 100 must be read as 256.
  rig.logger.OnNth("PMTK182,2,8", 3, {"PMTK182,3,8,100"});
  int used = -1;
  EXPECT_EQ(rig.engine->QueryMemoryUsed(used), 0);
  EXPECT_EQ(used, 0x100);
  EXPECT_EQ(rig.logger.Count("PMTK182,2,8"), 3);

  rig.logger.ClearReceived();
  // Slows nothing down but the test's patience: from here on no reply comes in time, so the waits
  // can run faster than in the first half.
  devScopedClockSpeed_C faster(kUnanswered);
  // The answer is tied to a fourth send. If the engine tried once more than it should, the result
  // would be 0 and records would be 1.
  rig.logger.OnNth("PMTK182,2,10", 4, {"PMTK182,3,10,1"});
  int records = -1;
  EXPECT_EQ(rig.engine->QueryLogRecordCount(records), 2);
  EXPECT_EQ(records, -1);
  rig.logger.WaitFor("PMTK182,2,10", 3);
  EXPECT_EQ(rig.logger.Count("PMTK182,2,10"), 3);
}

TEST(LoggerCatalogue, EraseStepsTheProgressWhileItWaits)
{
  {
    Rig rig;
    rig.logger.On("PMTK182,6,1", {"PMTK001,182,6,3"});
    Seen seen;
    DeviceProgress_S p;
    // The range 10 to 100 is the part of the bar given to this command. The first report, code
    // 108, comes at its start, and success takes it to the end however few steps were made.
    p.Init(Seen::Record, &seen, 10, 100);
    EXPECT_EQ(rig.engine->EraseLog(p), 0);
    EXPECT_EQ(seen.codes.front(), 108);
    EXPECT_EQ(seen.pos.front(), 10);
    EXPECT_EQ(seen.pos.back(), 100);
    EXPECT_EQ(p.pos, 100);
  }
  {
    // Unanswered: one send, 80 s of device time, a step every 800 ms that
    // never passes the range's end.
    Rig rig(false, 3, 7, 10 * kUnanswered);
    Seen seen;
    DeviceProgress_S p;
    // At 800 ms a step, 80 s would allow 100 steps, but the range from 10 to 40 has room for 30.
    // The position has to stop at the end and stay there while the wait goes on.
    p.Init(Seen::Record, &seen, 10, 40);
    EXPECT_EQ(rig.engine->EraseLog(p), 2);
    EXPECT_EQ(rig.logger.Count("PMTK182,6,1"), 1);
    // The positions 10 to 40 make 31 reports, so 32 or more show that reports continue after the
    // end is reached.
    ASSERT_GE(seen.pos.size(), 32u);
    EXPECT_EQ(seen.pos[1], 11);
    for (int pos : seen.pos)
      EXPECT_LE(pos, 40);
    EXPECT_EQ(seen.pos.back(), 40);
  }
}

TEST(LoggerCatalogue, RestoreDefaultsByModel)
{
  // The first sentence and the closing PMTK103 are common to the models; what lies between depends
  // on vendor and model. Some get a defaults command of their own, some have the criteria set to
  // 99999 one by one, with or without the format before them, and some get nothing more. A new
  // model needs a line here with its full sequence.
  struct Case {
    int vendor, model;
    std::vector<std::string> sent;
  } cases[] = {
      {3, 3, {"PMTK182,9", "PMTK182,1,2,00000", "PMTK182,1,3,99999", "PMTK182,1,4,99999", "PMTK182,1,5,99999", "PMTK103"}},
      {3, 7, {"PMTK182,9", "PMTK103"}},
      {3, 9, {"PMTK182,9", "PMTK103"}},
      {3, 1, {"PMTK182,9", "PZEV999", "PMTK103"}},
      {3, 21, {"PMTK182,9", "PZEV999", "PMTK103"}},
      {5, 4, {"PMTK182,9", "PZEV999", "PMTK103"}},
      {5, 1, {"PMTK182,9", "PMTK182,1,3,99999", "PMTK182,1,4,99999", "PMTK182,1,5,99999", "PMTK103"}},
      {5, 10, {"PMTK182,9", "PZEVWexlanB,9", "PMTK103"}},
      {17, 1, {"PMTK182,9", "PZEV999", "PMTK103"}},
      {17, 2, {"PMTK182,9", "PMTK103"}},
      {13, 0, {"PMTK182,9", "PMTK182,1,2,00000", "PMTK182,1,3,99999", "PMTK182,1,4,99999", "PMTK182,1,5,99999", "PMTK103"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.vendor) + "/" + std::to_string(c.model));
    Rig rig(false, c.vendor, c.model);
    rig.logger.On("PMTK182,9", {"PMTK001,182,9,3"});
    // The first step is answered by On and the rest by this script, which acknowledges each
    // command in the form its family of sentences expects. PMTK103 falls through to the empty
    // answer on purpose, since RestoreDefaults has to succeed without one.
    rig.logger.SetScript([](const std::string& body, int) {
      if (body.rfind("PMTK182,1,", 0) == 0)
        return std::vector<std::string>{"PMTK001,182,1,3"};
      if (body == "PZEV999")
        return std::vector<std::string>{"PZEV999"};
      if (body == "PZEVWexlanB,9")
        return std::vector<std::string>{"PZEVWexlanB,9"};
      return std::vector<std::string>{};
    });
    DeviceProgress_S p;
    EXPECT_EQ(rig.engine->RestoreDefaults(p), 0);
    EXPECT_TRUE(rig.logger.WaitFor("PMTK103", 1));  // not waited for by the command
    // The whole list is compared, so a step that is missing, repeated or out of order fails the
    // case. It also shows that the answered steps were not resent.
    EXPECT_EQ(rig.logger.Received(), c.sent);
  }
}

TEST(LoggerCatalogue, RestoreDefaultsResults)
{
  {
    // The first step unanswered: sent once, the model step skipped, PMTK103 still sent.
    Rig rig(false, 3, 3);
    DeviceProgress_S p;
    // Nothing is scripted, so the first step runs into its time-out. Its result of 2 must survive
    // the final PMTK103, which is sent but does not change what the command returns.
    EXPECT_EQ(rig.engine->RestoreDefaults(p), 2);
    EXPECT_TRUE(rig.logger.WaitFor("PMTK103", 1));
    EXPECT_EQ(rig.logger.Received(), (std::vector<std::string>{"PMTK182,9", "PMTK103"}));
  }
  {
    // Each criterion is sent even after a failure; the last one decides.
    Rig rig(false, 3, 3);
    // The time criterion, PMTK182,1,3,99999, is the one left without an answer. It goes out three
    // times and fails, the distance and speed criteria after it are acknowledged, and the command
    // as a whole returns 0. A result of 0 therefore does not prove that each criterion was
    // accepted.
    rig.logger.On("PMTK182,9", {"PMTK001,182,9,3"});
    rig.logger.On("PMTK182,1,2,00000", {"PMTK001,182,1,3"});
    rig.logger.On("PMTK182,1,4,99999", {"PMTK001,182,1,3"});
    rig.logger.On("PMTK182,1,5,99999", {"PMTK001,182,1,3"});
    DeviceProgress_S p;
    EXPECT_EQ(rig.engine->RestoreDefaults(p), 0);
    EXPECT_EQ(rig.logger.Count("PMTK182,1,3,99999"), 3);
    EXPECT_EQ(rig.logger.Count("PMTK182,1,4,99999"), 1);
  }
}

TEST(LoggerCatalogue, WrappedFamily)
{
  // The same queries go out under PZEV182 instead of PMTK182, and several accept a reply in either
  // form: the used memory arrives as "PZEV182,2,8,400" or as "PMTK182,3,8,800", the erase
  // acknowledgement from PZEV001 or PMTK001. Flash sizes have their own rule: C22018C2 means 16
  // MiB in the main family but 4 MiB here, and a known part number is found inside a longer text.
  // Sharing one table between the families would break this.
  std::vector<Case> cases = {
      {"flash 8 MiB", [](CLoggerProtocol& e, std::string& v) { int r = e.QueryFlashSize(); v = Str(e.MemorySize()); return r; },
       "PZEV182,2,9", {"PZEV182,2,9,xx1C2017xx"}, 0, Str(0x800000), 1},
      {"flash other part", [](CLoggerProtocol& e, std::string& v) { int r = e.QueryFlashSize(); v = Str(e.MemorySize()); return r; },
       "PZEV182,2,9", {"PZEV182,2,9,C22018C2"}, 0, Str(0x400000), 1},
      {"flash part 20201710", [](CLoggerProtocol& e, std::string& v) { int r = e.QueryFlashSize(); v = Str(e.MemorySize()); return r; },
       "PZEV182,2,9", {"PZEV182,2,9,0020201710"}, 0, Str(0x800000), 1},
      {"used memory from the PZEV reply", [](CLoggerProtocol& e, std::string& v) { int b = -1; int r = e.QueryMemoryUsed(b); v = Str(b); return r; },
       "PZEV182,2,8", {"PZEV182,2,8,400"}, 0, Str(0x400), 1},
      {"used memory from the MediaTek reply", [](CLoggerProtocol& e, std::string& v) { int b = -1; int r = e.QueryMemoryUsed(b); v = Str(b); return r; },
       "PZEV182,2,8", {"PMTK182,3,8,800"}, 0, Str(0x800), 1},
      {"record count", [](CLoggerProtocol& e, std::string& v) { int b = -1; int r = e.QueryLogRecordCount(b); v = Str(b); return r; },
       "PZEV182,2,10", {"PMTK182,3,10,2A"}, 0, "42", 1},
      {"erase acknowledged by PZEV001", [](CLoggerProtocol& e, std::string&) { DeviceProgress_S p; return e.EraseLogWrapped(p); },
       "PZEV182,6,1", {"PZEV001,182,3"}, 0, "", 1},
      {"erase acknowledged by PMTK001", [](CLoggerProtocol& e, std::string&) { DeviceProgress_S p; return e.EraseLogWrapped(p); },
       "PZEV182,6,1", {"PMTK001,182,6,3"}, 0, "", 1},
      {"name", [](CLoggerProtocol& e, std::string& v) { kyAStr_C n; int r = e.QueryDeviceName(n); v = n.GetBuffer(); return r; },
       "PZEV002,2", {"PZEV002,0,Vardel"}, 0, "Vardel", 1},
      {"buzzer", [](CLoggerProtocol& e, std::string& v) { uint8_t on = 9; int r = e.QueryBuzzer(on); v = Str(on); return r; },
       "PZEV003,0", {"PZEV003,0,1"}, 0, "1", 1},
      {"mode records", [](CLoggerProtocol& e, std::string& v) { LogModeList_S l; int r = e.QueryModeRecords(l); v = Str(l.GetCount()); return r; },
       "PZEV352,0", {"PZEV352,0,T1,T2,T3"}, 0, "3", 1},
      {"login", [](CLoggerProtocol& e, std::string&) { DeviceProgress_S p; return e.LoginWrapped("u", "p", p); },
       "PZEV182,10,1,u,p", {"PZEV182,10,1,1"}, 0, "", 1},
      {"item 020", [](CLoggerProtocol& e, std::string&) { return e.SetItem020Wrapped(1, 2); },
       "PZEV020,1,1,2", {"PZEV020,1"}, 0, "", 1},
      {"AGPS status", [](CLoggerProtocol& e, std::string& v) { AgpsInfo_S a; int r = e.QueryEpoStatusWrapped(a); v = Str(a.days); return r; },
       "PMTK607", {"PMTK707,28,1,0,2,0"}, 0, "7", 1},
      {"clear AGPS", [](CLoggerProtocol& e, std::string&) { return e.ClearEpo(); }, "PMTK127", {"PMTK001,127,3"}, 0, "", 1},
  };
  // The true attaches each rig as a wrapped device. QueryMemoryUsed, QueryDeviceName and the
  // others are the same methods as before, so what they send and accept follows from this flag,
  // while the methods with Wrapped in their name are called directly.
  RunCases(cases, true);
}

TEST(LoggerCatalogue, ReplyRulesOfBothFamilies)
{
  // Tests the matching rules directly, without an engine or a clock. The field state is what the
  // engine is waiting for, and next is the state after the reply, 0 when the reply does not belong
  // to that wait. A match moves on by one, as from 133 to 134.
  struct Case {
    bool wrapped;
    LoggerReplyKind kind;
    int state;
    std::vector<const char*> fields;
    int next;
    bool commit;
  } cases[] = {
      {false, REPLY_MTK, 133, {"PMTK001", "182", "1", "3"}, 134, false},
      {false, REPLY_MTK, 133, {"PMTK001", "182", "1"}, 0, false},
      {false, REPLY_MTK, 109, {"PMTK001", "300"}, 110, false},
      {false, REPLY_MTK, 121, {"PMTK001", "127", "1"}, 0, false},
      {false, REPLY_MTK, 105, {"PMTK705", "x"}, 106, true},
      {false, REPLY_MTK, 105, {"PMTK705"}, 0, false},
      {false, REPLY_MTK, 115, {"PMTK514", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16", "17", "18", "19"}, 116, true},
      {false, REPLY_MTK, 159, {"PMTK001", "182", "7", "3"}, 0, false},  // the chunk read handles its own
      {false, REPLY_ZEV, 23, {"PZEV001", "MODE", "1"}, 24, true},
      {false, REPLY_ZEV, 25, {"PZEV001", "MODE", "1"}, 0, false},
      {false, REPLY_ZEV, 59, {"PZEV001", "x"}, 60, true},
      {false, REPLY_ZEV, 47, {"PZEV316"}, 48, true},
      {false, REPLY_ZEV, 63, {"PZEV002", "0", "n"}, 64, true},
      {false, REPLY_ZEV, 63, {"PZEV002", "", "n"}, 0, false},
      {false, REPLY_WEXLAN, 17, {"PZEVWexlanB", "8", "0", "1", "0"}, 18, true},
      {false, REPLY_WEXLAN, 17, {"PZEVWexlanB", "8", "0", "1"}, 0, false},
      {false, REPLY_WEXLAN, 19, {"PZEVWexlanB", "8"}, 20, true},
      {false, REPLY_WEXLAN, 21, {"PZEVWexlanB", "9"}, 22, true},
      {true, REPLY_WEXLAN, 17, {"PZEVWexlanB", "9"}, 18, true},
      {true, REPLY_WEXLAN, 17, {"PZEVWexlanB", "8", "0", "1", "0"}, 0, false},
      {true, REPLY_ZEV, 21, {"PZEV001", "1", "2", "3", "4", "5", "6", "7"}, 22, true},
      {true, REPLY_ZEV, 65, {"PZEV011", "2"}, 66, true},
      {true, REPLY_ZEV, 139, {"PZEV001", "182", "3"}, 140, true},
      {true, REPLY_ZEV, 139, {"PZEV001", "182", "2"}, 0, false},
      {true, REPLY_MTK, 113, {"PMTK001", "182", "1", "3"}, 114, false},
      {true, REPLY_MTK, 133, {"PMTK182", "3", "9", "x"}, 134, true},
      {true, REPLY_MTK, 143, {"PMTK001", "182", "7", "3"}, 0, false},
  };
  // The rules depend on family and state together. "PZEV001,MODE,1" completes state 23 but not 25,
  // and state 17 wants item 8 with five fields in the main family but item 9 in the wrapped one.
  // Acknowledgements starting with PMTK001 match with commit false, replies that carry data with
  // true. State numbers must therefore not be carried over from one family to the other.
  for (const Case& c : cases) {
    // Four field texts at most are handed over, with null for those that are missing. The real
    // number of fields is passed separately, so the PMTK514 reply is judged by its 20 fields
    // although 16 of them are not seen.
    const char* f[4] = {nullptr, nullptr, nullptr, nullptr};
    for (size_t i = 0; i < c.fields.size() && i < 4; ++i)
      f[i] = c.fields[i];
    // Starts as the opposite of the expected value, so a rule that matches without setting commit
    // fails the check below.
    bool commit = !c.commit;
    const int next = LoggerMatchReply(c.wrapped ? LoggerWrappedFamily() : LoggerMainFamily(), c.kind, c.state, static_cast<int>(c.fields.size()), f[0], f[1],
                                      f[2], f[3], &commit);
    EXPECT_EQ(next, c.next) << (c.wrapped ? "wrapped " : "main ") << c.state << " " << c.fields[0];
    // For a reply that does not match, commit has no meaning and is not compared.
    if (next) {
      EXPECT_EQ(commit, c.commit) << c.state;
    }
  }
}
