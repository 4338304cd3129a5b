/*
 * Checks both directions between argument text and named switches. Parsing tests feed a literal
 * line to a parser and read it back through Walk, which drains the iterator into pairs, or through
 * lookups by key. The argument vector tests go the other way: BuildCommandLine adds quotes so that
 * the parser returns the original values, and FindFileArg picks out the argument that is a
 * document.
 */
#include "CCmdLineParser.h"
#include "kyUnicode.h"
#include "testEnv.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<std::u16string, std::u16string>>;

// Every switch, walked in key order.
Pairs Walk(const CCmdLineParser& p)
{
  Pairs out;
  kyWStr_C key, value;
  // The loop has no step of its own because NextSwitch moves pos. Testing AtEnd first keeps a line
  // without switches from adding a pair.
  for (auto pos = p.FirstSwitch(); !p.AtEnd(pos);) {
    p.NextSwitch(pos, key, value);
    out.emplace_back(key.GetBuffer(), value.GetBuffer());
  }
  return out;
}

}  // namespace

// A '-' inside a value stays there, as in 1-2. In "b-c" the loose b is skipped and the '-' opens
// switch c.
TEST(CmdLineParser, SplitsLinesIntoSwitches)
{
  struct Case {
    const kyWChar* line;
    Pairs expected;
  } cases[] = {
    {u"-log:a.cmd /PLAY:\"C:\\my dir\\x.cmd\"", {{u"log", u"a.cmd"}, {u"play", u"C:\\my dir\\x.cmd"}}},
    {u"-a:1 -A:2", {{u"a", u"1"}}},                      // the first one wins
    {u"-dump ", {{u"dump", u""}}},
    {u"-dump -log", {{u"dump", u""}, {u"log", u""}}},
    {u"-play:\"no end quote here", {{u"play", u"no end quote here"}}},
    {u"-play:\"", {{u"play", u""}}},
    {u"-log:", {{u"log", u""}}},
    {u"-b:2 -a:1", {{u"a", u"1"}, {u"b", u"2"}}},          // walked in key order
    {u"/usr/bin/mirelta -play:/tmp/x.cmd -Log:Keep.CMD",
     {{u"log", u"Keep.CMD"}, {u"play", u"/tmp/x.cmd"}, {u"usr/bin/mirelta", u""}}},
    {u"-:x -: - / -", {}},                                // empty keys are dropped
    {u"", {}},
    {u"no switches at all", {}},
    {u"prog -v:1-2", {{u"v", u"1-2"}}},
    {u"-v:a b-c", {{u"c", u""}, {u"v", u"a"}}},           // a '-' after a blank starts a switch
  };
  for (const Case& c : cases) {
    CCmdLineParser p(c.line, false);
    EXPECT_EQ(Walk(p), c.expected) << kyWcsToUtf8(c.line);
  }
}

TEST(CmdLineParser, QueriesAndCase)
{
  CCmdLineParser p(u"prog.exe -log:a.cmd -dump", false);
  EXPECT_TRUE(p.HasKey(u"LOG"));
  EXPECT_EQ(std::u16string(p.GetVal(u"Log")), u"a.cmd");
  EXPECT_TRUE(p.HasVal(u"log"));
  EXPECT_TRUE(p.HasKey(u"dump"));
  // An empty value and a missing switch differ: GetVal gives an empty text for dump but null for
  // play, while HasVal is false for both.
  EXPECT_EQ(std::u16string(p.GetVal(u"dump")), u"");
  EXPECT_FALSE(p.HasVal(u"dump"));
  EXPECT_EQ(p.GetVal(u"play"), nullptr);
  EXPECT_FALSE(p.HasVal(u"play"));
  EXPECT_FALSE(p.HasKey(nullptr));

  kyWStr_C out(u"unchanged");
  EXPECT_FALSE(p.GetValInto(u"play", out));
  EXPECT_EQ(std::u16string(out.GetBuffer()), u"unchanged");
  EXPECT_TRUE(p.GetValInto(u"log", out));
  EXPECT_EQ(std::u16string(out.GetBuffer()), u"a.cmd");

  // The end of the walk empties the key and leaves the value.
  kyWStr_C key(u"k"), value(u"v");
  CCmdLineParser none(u"", false);
  auto pos = none.FirstSwitch();
  EXPECT_TRUE(none.AtEnd(none.NextSwitch(pos, key, value)));
  EXPECT_TRUE(key.IsEmpty());
  EXPECT_EQ(std::u16string(value.GetBuffer()), u"v");

  // With case kept, Log and log are two switches, so neither is dropped as a repeat. 'L' sorts
  // before 'l', which fixes the order of the pairs.
  CCmdLineParser cs(u"-Log:1 -log:2", true);
  EXPECT_EQ(Walk(cs), (Pairs{{u"Log", u"1"}, {u"log", u"2"}}));
  EXPECT_FALSE(cs.HasKey(u"LOG"));

  // Parsing NULL keeps what was there; a new line replaces it.
  p.Parse(nullptr);
  EXPECT_TRUE(p.HasKey(u"log"));
  EXPECT_EQ(std::u16string(p.GetCmdLine()), u"prog.exe -log:a.cmd -dump");
  p.Parse(u"-play:x");
  EXPECT_FALSE(p.HasKey(u"log"));
  EXPECT_EQ(std::u16string(p.GetVal(u"play")), u"x");
}

// A switch with a blank in its value gets its quotes after the colon, so the key stays outside
// them. Other arguments with a blank are quoted whole.
TEST(CmdLineParser, ArgumentVectorsBecomeCommandLines)
{
  const char* argv[] = {"/opt/Mirelta Apps/mirelta", "-log:/tmp/run log.cmd", "-dump", "/home/u/My Trips/trip.obm",
                        "-play:/tmp/x.cmd", "Ä b"};
  kyWStr_C line = CCmdLineParser::BuildCommandLine(6, argv);
  EXPECT_EQ(std::u16string(line.GetBuffer()),
            u"\"/opt/Mirelta Apps/mirelta\" -log:\"/tmp/run log.cmd\" -dump \"/home/u/My Trips/trip.obm\" "
            u"-play:/tmp/x.cmd \"Ä b\"");
  CCmdLineParser p(line.GetBuffer(), false);
  EXPECT_EQ(std::u16string(p.GetVal(u"log")), u"/tmp/run log.cmd");
  EXPECT_EQ(std::u16string(p.GetVal(u"play")), u"/tmp/x.cmd");
  EXPECT_TRUE(p.HasKey(u"dump"));
  EXPECT_EQ(CCmdLineParser::BuildCommandLine(0, nullptr).GetLength(), 0);
}

// A leading slash can open a path or a switch. /home/u/trip.obm counts as a file although the test
// does not create it, while /log:/tmp/a.cmd stays a switch in spite of the slashes in its value.
TEST(CmdLineParser, AbsolutePathsAreFilesNotSwitches)
{
  testenv::TempDir dir;
  ASSERT_TRUE(testenv::WriteText(dir.file("trip.obm"), "x"));
  // This string must outlive cases, whose argv keeps just its c_str() pointer.
  const std::string obm = dir.file("trip.obm");
  struct Case {
    std::vector<const char*> argv;
    std::u16string expected;
  } cases[] = {
    {{"mirelta", "-log:a.cmd", "/home/u/trip.obm"}, u"/home/u/trip.obm"},
    {{"mirelta", "/play:x.cmd", "-dump", "relative.obm"}, u"relative.obm"},
    {{"mirelta", "/dump", "/log:/tmp/a.cmd"}, u""},
    {{"mirelta", obm.c_str()}, std::u16string(obm.begin(), obm.end())},
    {{"mirelta", "/a.obm"}, u""},  // no such file at the root: a switch
    {{"mirelta"}, u""},
    {{"mirelta", "", "-x", "Ölbilder/Reise.obm"}, u"Ölbilder/Reise.obm"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(std::u16string(CCmdLineParser::FindFileArg(static_cast<int>(c.argv.size()), c.argv.data()).GetBuffer()),
              c.expected)
      << c.argv.back();
}
