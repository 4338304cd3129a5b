// Command registry: the bytes of record files, the reading rules of scripts,
// registration and dispatch.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "appTestUtil.h"
#include "appUi.h"
#include "cmdObj.h"
#include "kyCmdRegistry.h"
#include "kyJsonReader.h"
#include "scriptedUiScope.h"
#include "testEnv.h"

using apptest::U16;
using apptest::Utf16Le;

namespace {

const std::u16string kEnd = u"\r\r\n";  // the record terminator on disk

std::string Golden(const char* name)
{
  return std::string(APP_TEST_DIR) + "/golden/" + name;
}

std::u16string W(const std::string& s)
{
  return U16(s);
}

// A record file as text after its mark, for readable differences.
std::string Units(const std::vector<unsigned char>& bytes)
{
  return apptest::U8(apptest::FromUtf16Le(bytes).c_str());
}

// Calls seen by the capturing handlers: "name:argument text", "-" for type none.
std::vector<std::string> g_calls;

std::string Describe(const char* name, const kyJson_C* v)
{
  std::string s = std::string(name) + ":";
  if (!v || v->GetType() == kyJT_None)
    return s + "-";
  std::u16string t;
  kyCmdArgText(t, v);
  return s + apptest::U8(t.c_str());
}

CmdResult_S OnA(kyJson_C* v)
{
  g_calls.push_back(Describe("a", v));
  return CmdResult_S();
}
CmdResult_S OnB(kyJson_C* v)
{
  g_calls.push_back(Describe("b", v));
  return CmdResult_S();
}
CmdResult_S OnEmptyName(kyJson_C* v)
{
  g_calls.push_back(Describe("<empty>", v));
  return CmdResult_S();
}

// Replays code units written after the mark into a fresh registry with the
// handlers "a" and "b", reading records of at most recordMax code units;
// returns the calls in order.
std::vector<std::string> Replay(const std::u16string& units, bool registerEmptyName = false,
                                int recordMax = kyScriptRecordMax)
{
  testenv::TempDir dir;
  const std::string path = dir.file("script.cmd");
  testenv::WriteBytes(path, Utf16Le(units));
  kyCmdRegistry_C reg;
  reg.SetScriptRecordMax(recordMax);
  reg.Register(u"a", OnA);
  reg.Register(u"b", OnB);
  if (registerEmptyName)
    reg.Register(u"", OnEmptyName);
  g_calls.clear();
  reg.PlayScript(W(path).c_str());
  return g_calls;
}

// Re-records each call it receives, as every command method does.
CmdResult_S Rerecord(const kyWChar* name, kyJson_C* v)
{
  g_CmdRegistry()->LogCall(name, v);
  return CmdResult_S();
}
CmdResult_S OnOpenProject(kyJson_C* v) { return Rerecord(u"openProject", v); }
CmdResult_S OnExportTrack(kyJson_C* v) { return Rerecord(u"exportTrack", v); }
CmdResult_S OnMoveObject(kyJson_C* v) { return Rerecord(u"moveObject", v); }
CmdResult_S OnUndo(kyJson_C* v) { return Rerecord(u"undo", v); }
CmdResult_S OnExitProg(kyJson_C* v) { return Rerecord(u"exitProg", v); }

// The argument values of the recorded session in golden/session.cmd.
void RecordSession()
{
  kyCmdRegistry_C* reg = g_CmdRegistry();
  kyJson_C open(kyJT_Object);
  open.SetMember(u"projectFileName", new kyJson_C(u"C:\\Trips\\a \"b\".obm"));
  reg->LogCall(u"openProject", &open);

  kyJson_C exp(kyJT_Object);
  exp.SetMember(u"ext", new kyJson_C(u"gpx"));
  exp.SetMember(u"exportFileName", new kyJson_C(u"t.gpx"));
  kyJson_C* ids = new kyJson_C(kyJT_Array);
  ids->Append(new kyJson_C(3));
  ids->Append(new kyJson_C(5));
  exp.SetMember(u"exportTrackIdList", ids);
  reg->LogCall(u"exportTrack", &exp);

  kyJson_C move(kyJT_Object);
  move.SetMember(u"lat", new kyJson_C(47.123456789));
  move.SetMember(u"lng", new kyJson_C(-122.5));
  move.SetMember(u"zoom", new kyJson_C(17));
  reg->LogCall(u"moveObject", &move);

  kyJson_C none;
  reg->LogCall(u"undo", &none);
  reg->LogCall(u"exitProg", nullptr);
}

}  // namespace

// ---- Writing records -----------------------------------------------------------

TEST(kyCmdRecord, ImmediateExitIsThirtyBytesAndTheDumpFileOnlyAMark)
{
  testenv::TempDir dir;
  kyCmdRegistry_C* reg = g_CmdRegistry();
  reg->OpenRecordFiles(W(dir.file("cmdLog.cmd")).c_str(), W(dir.file("dump.log")).c_str());
  ASSERT_TRUE(reg->IsRecording());
  ASSERT_NE(reg->GetSys(), nullptr);
  reg->LogCall(u"exitProg", nullptr);
  reg->CloseRecordFiles();

  const auto bytes = testenv::ReadBytes(dir.file("cmdLog.cmd"));
  EXPECT_EQ(bytes.size(), 30u);
  EXPECT_EQ(bytes, testenv::ReadBytes(Golden("exitProg.cmd")));
  EXPECT_EQ(testenv::ReadBytes(dir.file("dump.log")), (std::vector<unsigned char>{0xFF, 0xFE}));
}

TEST(kyCmdRecord, SessionMatchesGoldenFile)
{
  testenv::TempDir dir;
  kyCmdRegistry_C* reg = g_CmdRegistry();
  reg->OpenRecordFiles(W(dir.file("cmdLog.cmd")).c_str(), nullptr);
  RecordSession();
  reg->CloseRecordFiles();
  EXPECT_EQ(Units(testenv::ReadBytes(dir.file("cmdLog.cmd"))), Units(testenv::ReadBytes(Golden("session.cmd"))));
  EXPECT_EQ(testenv::ReadBytes(dir.file("cmdLog.cmd")), testenv::ReadBytes(Golden("session.cmd")));
}

TEST(kyCmdRecord, EachRecordReachesTheDiskAtOnce)
{
  testenv::TempDir dir;
  kyCmdRegistry_C* reg = g_CmdRegistry();
  reg->OpenRecordFiles(W(dir.file("cmdLog.cmd")).c_str(), nullptr);
  reg->LogCall(u"undo", nullptr);
  // Still open: a crash now must not lose the record.
  EXPECT_EQ(testenv::ReadBytes(dir.file("cmdLog.cmd")), Utf16Le(u"undo();" + kEnd));
  reg->CloseRecordFiles();
}

TEST(kyCmdRecord, WithoutARecordFileNothingIsWritten)
{
  testenv::TempDir dir;
  kyCmdRegistry_C* reg = g_CmdRegistry();
  // The folder does not exist: the file stays absent and recording is silent.
  reg->OpenRecordFiles(W(dir.file("missing/cmdLog.cmd")).c_str(), nullptr);
  EXPECT_FALSE(reg->IsRecording());
  reg->LogCall(u"undo", nullptr);
  reg->DumpText(u"x");
  EXPECT_FALSE(testenv::FileExists(dir.file("missing/cmdLog.cmd")));
}

TEST(kyCmdRecord, DumpTextGoesToTheRecordFileWithoutADumpFile)
{
  testenv::TempDir dir;
  kyCmdRegistry_C* reg = g_CmdRegistry();
  reg->OpenRecordFiles(W(dir.file("cmdLog.cmd")).c_str(), nullptr);
  reg->DumpText(u"state");
  reg->CloseRecordFiles();
  EXPECT_EQ(testenv::ReadBytes(dir.file("cmdLog.cmd")), Utf16Le(u"state\r\n"));
}

TEST(kyCmdRecord, LineBreaksInsideAValueDoNotEndTheRecord)
{
  testenv::TempDir dir;
  kyCmdRegistry_C* reg = g_CmdRegistry();
  reg->OpenRecordFiles(W(dir.file("cmdLog.cmd")).c_str(), nullptr);
  kyJson_C v(kyJT_Object);
  v.SetLineBreaks(true);
  v.SetMember(u"x", new kyJson_C(1));
  v.SetMember(u"y", new kyJson_C(u"two\nlines"));
  reg->LogCall(u"a", &v);
  reg->LogCall(u"b", nullptr);
  reg->CloseRecordFiles();

  const std::u16string expected =
      u"a( { \"x\" : 1 , \r\n\"y\" : \"two\\nlines\" } );" + kEnd + u"b();" + kEnd;
  EXPECT_EQ(testenv::ReadBytes(dir.file("cmdLog.cmd")), Utf16Le(expected));
  EXPECT_EQ(Replay(expected), (std::vector<std::string>{
                                  "a: { \"x\" : 1 , \"y\" : \"two\\nlines\" } ", "b:-"}));
}

TEST(kyCmdRecord, DoublesReadBackExactly)
{
  // Six significant digits would move a point by tens of metres.
  const double values[] = {47.123456789012345, -122.41941550000001, 0.1, 1.0 / 3.0, 1e-7,
                           1.5e300, 123456789.125, -0.0001};
  for (double d : values) {
    kyJson_C v(kyJT_Object);
    v.SetMember(u"lat", new kyJson_C(d));
    std::u16string text;
    kyCmdArgText(text, &v);
    kyJsonReader_C reader;
    kyJson_C* back = reader.Parse(text.c_str(), static_cast<int>(text.size()));
    ASSERT_EQ(back->GetType(), kyJT_Object) << d;
    EXPECT_EQ(back->GetMember(u"lat")->ToDouble(), d) << apptest::U8(text.c_str());
    delete back;
  }
  // Elsewhere the JSON text keeps its own number form.
  kyJson_C d(47.123456789);
  kyWChar* plain = d.ToString(u"", true);
  EXPECT_EQ(apptest::U8(plain), "47.1235");
  kyFree(plain);
}

TEST(kyCmdRecord, DecimalPointUnderAGermanLocale)
{
  testenv::ScopedLocale de("de_DE.UTF-8");
  ASSERT_TRUE(de.ok());
  kyJson_C v(kyJT_Object);
  v.SetMember(u"lat", new kyJson_C(47.5));
  std::u16string text;
  kyCmdArgText(text, &v);
  EXPECT_EQ(apptest::U8(text.c_str()), " { \"lat\" : 47.5 } ");
}

// ---- Replaying scripts ------------------------------------------------------------

TEST(kyCmdReplay, ReadingRules)
{
  // The replay says why it stopped or found nothing.
  testui::ScriptedUiScope ui;
  const std::u16string longArg(8191 - 6, u'x');  // a("xxx"); has 8191 code units
  struct Case {
    const char* what;
    std::u16string units;
    std::vector<std::string> calls;
    int recordMax = kyScriptRecordMax;
  } cases[] = {
      {"records as the recorder writes them", u"a(1);" + kEnd + u"b();" + kEnd, {"a:1", "b:-"}},
      {"plain CR LF joins the lines into one record", u"a(1);\r\nb(2);\r\n", {"a:1"}},
      {"a lone CR is dropped", u"a([1,\r2]);" + kEnd, {"a: [ 1 , 2 ] "}},
      {"a lone LF is dropped", u"a(\n7);" + kEnd + u"b();" + kEnd, {"a:7", "b:-"}},
      {"the last record needs no terminator", u"a();" + kEnd + u"b(3);", {"a:-", "b:3"}},
      {"an empty record ends the replay", u"a();" + kEnd + kEnd + u"b();" + kEnd, {"a:-"}},
      {"a record without ( ends the replay", u"a;" + kEnd + u"b();" + kEnd, {}},
      {"nothing after ( ends the replay", u"a(" + kEnd + u"b();" + kEnd, {}},
      {"an unknown name is skipped", u"zz(1);" + kEnd + u"b();" + kEnd, {"b:-"}},
      {"names are case-sensitive", u"A();" + kEnd + u" b();" + kEnd + u"b(4);" + kEnd, {"b:4"}},
      {"a second ( stays in the arguments", u"a(\"x(y\");" + kEnd, {"a:\"x(y\""}},
      {"a record of the limit is accepted", u"a(\"" + longArg + u"\");" + kEnd + u"b();" + kEnd,
       {"a:\"" + std::string(8191 - 6, 'x') + "\"", "b:-"}, 8191},
      {"one code unit more ends the replay", u"a(\"" + longArg + u"x\");" + kEnd + u"b();" + kEnd, {}, 8191},
      {"records far longer than a line of text are read",
       u"a(\"" + longArg + longArg + longArg + u"\");" + kEnd + u"b();" + kEnd,
       {"a:\"" + std::string(3 * (8191 - 6), 'x') + "\"", "b:-"}},
      {"an empty file replays nothing", u"", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Replay(c.units, false, c.recordMax), c.calls) << c.what;
}

TEST(kyCmdReplay, ARecordBeyondTheLimitStopsTheReplayWithAMessage)
{
  ScriptedUi_C ui;
  SetAppUi(&ui);
  const std::u16string units = u"a(1);" + kEnd + u"b(\"" + std::u16string(100, u'x') + u"\");" + kEnd + u"a(2);" + kEnd;
  EXPECT_EQ(Replay(units, false, 50), (std::vector<std::string>{"a:1"}));
  ASSERT_EQ(ui.GetShown().size(), 1u);
  EXPECT_NE(apptest::U8(ui.GetShown()[0].text.GetBuffer()).find("script.cmd"), std::string::npos);
  EXPECT_EQ(ui.GetShown()[0].type & MB_ICONMASK, MB_ICONERROR);
  // A script that ends normally shows nothing.
  ui.ClearShown();
  EXPECT_EQ(Replay(units, false, 200), (std::vector<std::string>{"a:1", "b:\"" + std::string(100, 'x') + "\"", "a:2"}));
  EXPECT_TRUE(ui.GetShown().empty());
  SetAppUi(nullptr);
}

TEST(kyCmdReplay, ParenthesisFirstDispatchesTheEmptyName)
{
  EXPECT_EQ(Replay(u"(5);" + kEnd + u"b();" + kEnd), (std::vector<std::string>{"b:-"}));
  EXPECT_EQ(Replay(u"(5);" + kEnd + u"b();" + kEnd, true),
            (std::vector<std::string>{"<empty>:5", "b:-"}));
}

TEST(kyCmdReplay, PlainCrLfFileLongerThanOneRecordReplaysNothing)
{
  // The replay says why it stopped or found nothing.
  testui::ScriptedUiScope ui;
  // The CR LF pairs are dropped, so it takes this many lines to pass the limit.
  std::u16string units;
  for (int chars = 0; chars <= 8191; chars += 5)
    units += u"a(1);\r\n";
  EXPECT_TRUE(Replay(units, false, 8191).empty());
}

TEST(kyCmdReplay, MissingScriptReplaysNothing)
{
  // The replay says why it stopped or found nothing.
  testui::ScriptedUiScope ui;
  kyCmdRegistry_C reg;
  reg.Register(u"a", OnA);
  g_calls.clear();
  reg.PlayScript(u"/nonexistent/script.cmd");
  reg.PlayScript(nullptr);
  EXPECT_TRUE(g_calls.empty());
}

// A script that cannot be read says so once, naming it, and replays nothing:
// a FIFO must not block, a device or a huge file must not read for ever.
TEST(kyCmdReplay, UnreadableScriptSaysSoAndReplaysNothing)
{
  testenv::TempDir dir;
  const std::string fifo = dir.file("fifo.cmd");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Past the size bound, though it starts with a good record (sparse: cheap).
  const std::string huge = dir.file("huge.cmd");
  testenv::WriteBytes(huge, Utf16Le(u"a(1);" + kEnd));
  ASSERT_EQ(::truncate(huge.c_str(), kyScriptFileMax + 2), 0);
  ScriptedUi_C ui;
  SetAppUi(&ui);
  kyCmdRegistry_C reg;
  reg.Register(u"a", OnA);
  for (const std::string& path : {dir.file("missing.cmd"), dir.path(), fifo, std::string("/dev/zero"), huge}) {
    g_calls.clear();
    ui.ClearShown();
    reg.PlayScript(W(path).c_str());
    EXPECT_TRUE(g_calls.empty()) << path;
    ASSERT_EQ(ui.GetShown().size(), 1u) << path;
    EXPECT_EQ(apptest::U8(ui.GetShown()[0].text.GetBuffer()),
              "The command script " + path + " cannot be read. Nothing is replayed.");
  }
  // Nothing named: nothing to say.
  ui.ClearShown();
  reg.PlayScript(nullptr);
  reg.PlayScript(u"");
  EXPECT_TRUE(ui.GetShown().empty());
  SetAppUi(nullptr);
}

// Appended to the script it replays, as by a recorder writing into it.
std::string g_growing;
CmdResult_S OnAppend(kyJson_C* v)
{
  g_calls.push_back(Describe("grow", v));
  if (g_calls.size() < 50) {
    const std::vector<unsigned char> more = Utf16Le(u"grow(2);" + kEnd, false);
    std::ofstream(g_growing, std::ios::binary | std::ios::app)
        .write(reinterpret_cast<const char*>(more.data()), static_cast<std::streamsize>(more.size()));
  }
  return CmdResult_S();
}

TEST(kyCmdReplay, ScriptGrowingWhileReplayedEndsAtItsSizeWhenOpened)
{
  testenv::TempDir dir;
  g_growing = dir.file("grow.cmd");
  testenv::WriteBytes(g_growing, Utf16Le(u"grow(1);" + kEnd));
  kyCmdRegistry_C reg;
  reg.Register(u"grow", OnAppend);
  g_calls.clear();
  reg.PlayScript(W(g_growing).c_str());
  EXPECT_EQ(g_calls, (std::vector<std::string>{"grow:1"}));
}

TEST(kyCmdReplay, ReplayingARecordRecordsTheSameBytesAgain)
{
  kyCmdRegistry_C* reg = g_CmdRegistry();
  const kyCmdTableRow_S rows[] = {{u"openProject", OnOpenProject}, {u"exportTrack", OnExportTrack},
                                  {u"moveObject", OnMoveObject},   {u"undo", OnUndo},
                                  {u"exitProg", OnExitProg}};
  reg->RegisterTable(5, rows);
  testenv::TempDir dir;
  reg->OpenRecordFiles(W(dir.file("again.cmd")).c_str(), nullptr);
  reg->PlayScript(W(Golden("session.cmd")).c_str());
  reg->CloseRecordFiles();
  EXPECT_EQ(testenv::ReadBytes(dir.file("again.cmd")), testenv::ReadBytes(Golden("session.cmd")));
}

// ---- Registration and dispatch ------------------------------------------------------

TEST(kyCmdRegistry, FirstRegistrationStays)
{
  kyCmdRegistry_C reg;
  EXPECT_TRUE(reg.Register(u"a", OnA));
  EXPECT_FALSE(reg.Register(u"a", OnB));
  EXPECT_FALSE(reg.Register(nullptr, OnB));
  g_calls.clear();
  kyJson_C none;
  EXPECT_TRUE(reg.Dispatch(u"a", &none));
  EXPECT_FALSE(reg.Dispatch(u"b", &none));
  EXPECT_FALSE(reg.Dispatch(u"A", &none));
  EXPECT_EQ(g_calls, (std::vector<std::string>{"a:-"}));
  EXPECT_TRUE(reg.IsRegistered(u"a"));
  EXPECT_FALSE(reg.IsRegistered(u"b"));
}

TEST(kyCmdRegistry, ManyNamesStayReachable)
{
  // Well past the point where the table has to grow.
  kyCmdRegistry_C reg;
  std::vector<std::u16string> names;
  for (int i = 0; i < 3000; ++i)
    names.push_back(u"cmd" + W(std::to_string(i)));
  for (const auto& n : names)
    ASSERT_TRUE(reg.Register(n.c_str(), n.size() % 2 ? OnA : OnB));
  for (const auto& n : names)
    ASSERT_TRUE(reg.IsRegistered(n.c_str())) << apptest::U8(n.c_str());
  EXPECT_FALSE(reg.IsRegistered(u"cmd3000"));
}

TEST(kyCmdRegistry, LastResultIsADeepCopy)
{
  kyCmdRegistry_C reg;
  kyJson_C r(kyJT_Object);
  r.SetMember(u"return", new kyJson_C(u"true"));
  reg.SetResult(1, r);
  r.GetMember(u"return")->SetString(u"false");
  EXPECT_EQ(reg.GetLastStatus(), 1);
  kyWChar* t = reg.GetLastResult().ToString(u"", true);
  EXPECT_EQ(apptest::U8(t), " { \"return\" : \"true\" } ");
  kyFree(t);
}

TEST(kyCmdRegistry, PlayMode)
{
  EXPECT_FALSE(IsPlayMode());
  SetPlayMode(true);
  EXPECT_TRUE(IsPlayMode());
  SetPlayMode(false);
}

// ---- One command at a time ---------------------------------------------------

namespace {

std::vector<std::string> g_gate;

// A command method in the standard pattern; "inner" is called from within it
// and, while it waits with events pumped, whatever `duringWait` does arrives.
std::function<void()> g_duringWait;

CmdResult_S GateInner()
{
  kyCmdScope_C run;
  if (!run.Entered()) {
    g_gate.push_back("inner refused");
    return CmdResult_S();
  }
  g_gate.push_back("inner");
  return cmdResult(true, false);
}

CmdResult_S GateOuter(bool ok)
{
  kyCmdScope_C run;
  if (!run.Entered())
    return CmdResult_S();
  g_gate.push_back(ok ? "outer" : "outer again");
  EXPECT_EQ(GateInner().status, CmdDone);  // called by the command itself: runs
  if (g_duringWait) {
    kyCmdPumpScope_C waiting;
    std::function<void()> events = std::move(g_duringWait);
    events();
  }
  g_gate.push_back(ok ? "outer ends" : "outer again ends");
  return cmdResult(ok, false);
}

CmdResult_S OnGateOuter(kyJson_C* v)
{
  return GateOuter(cmdArgText(v, u"ok") == u"true");
}

}  // namespace

TEST(kyCmdGate, CommandsArrivingDuringAWaitRunAfterwardsInOrder)
{
  kyCmdRegistry_C* reg = g_CmdRegistry();
  reg->Register(u"gateOuter", OnGateOuter);
  g_gate.clear();
  g_duringWait = [reg] {
    // A replayed or page command: queued with its own copy of the value.
    auto* args = new kyJson_C(kyJT_Object);
    args->SetMember(u"ok", new kyJson_C(u"false"));
    EXPECT_TRUE(reg->Dispatch(u"gateOuter", args));
    delete args;
    EXPECT_FALSE(reg->Dispatch(u"gateMissing", nullptr));
    // A menu item.
    reg->RunOrQueue([] { g_gate.push_back("menu item"); });
    // A button that calls a command method directly: refused, not queued.
    EXPECT_EQ(GateInner().status, CmdNotRun);
    EXPECT_EQ(reg->GetQueuedCount(), 2);
  };

  const CmdResult_S first = GateOuter(true);

  EXPECT_EQ(first.status, CmdDone);
  kyWChar* text = first.result.ToString(u"", true);
  EXPECT_EQ(apptest::U8(text), " { \"return\" : \"true\" } ");
  kyFree(text);
  EXPECT_EQ(g_gate, (std::vector<std::string>{"outer", "inner", "inner refused", "outer ends", "outer again",
                                              "inner", "outer again ends", "menu item"}));
  EXPECT_FALSE(reg->IsBusy());
  EXPECT_EQ(reg->GetQueuedCount(), 0);
}

TEST(kyCmdGate, WaitsOutsideACommandLetCommandsRun)
{
  // A wait of no command (a device window's own request, say) keeps nothing
  // out, and a command entered there may call its own commands.
  g_gate.clear();
  {
    kyCmdPumpScope_C waiting;
    EXPECT_EQ(GateOuter(true).status, CmdDone);
    g_CmdRegistry()->RunOrQueue([] {
      EXPECT_TRUE(g_CmdRegistry()->IsBusy());
      g_gate.push_back("menu item");
    });
  }
  EXPECT_EQ(g_gate, (std::vector<std::string>{"outer", "inner", "outer ends", "menu item"}));
}
