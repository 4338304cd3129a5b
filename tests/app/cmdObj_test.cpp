// Command results, argument reading and registration of command objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "appTestUtil.h"
#include "cmdObjGetters.h"
#include "hookStandIns.h"
#include "kyJsonReader.h"

using apptest::U8;

namespace {

// The tree outlives the local reader, and the caller deletes it.
kyJson_C* Parse(const char16_t* text)
{
  kyJsonReader_C reader;
  return reader.Parse(text, static_cast<int>(std::u16string(text).size()));
}

std::string Text(const kyJson_C& v)
{
  // ToString hands over a buffer that must go back through kyFree, so its text is copied out
  // first.
  kyWChar* t = v.ToString(u"", true);
  std::string s = U8(t);
  kyFree(t);
  return s;
}

// A command method in the pattern every command follows.
CmdResult_S* SampleCommand(bool ok)
{
  // Static, so the returned pointer stays valid after the call. The price is that the next call
  // overwrites the same record.
  static CmdResult_S r;
  cmdBeginResult(r);
  return cmdEndResult(r, ok);
}

std::vector<std::string> g_order;

class SampleObj_C : public cmdObj_V {
public:
  explicit SampleObj_C(const char* tag) : m_tag(tag) {}
  void RegisterCommands() override
  {
    // Logged before RegisterOnce, so g_order shows each call made, even one that finds the table
    // already registered.
    g_order.push_back(m_tag);
    static const kyCmdTableRow_S rows[] = {{u"sampleCmd", nullptr}};
    RegisterOnce(m_registered, 1, rows);
  }
  // One flag per object: registering g_project does not mark g_help as done.
  bool m_registered = false;

private:
  const char* m_tag;
};

SampleObj_C g_project("project");
SampleObj_C g_help("help");
cmdObj_V* GetProject() { return &g_project; }
cmdObj_V* GetHelp() { return &g_help; }

}  // namespace

TEST(CmdResult, OneRecordPerMethodHoldsTheLastOutcome)
{
  CmdResult_S* first = SampleCommand(true);
  EXPECT_EQ(first->status, CmdDone);
  EXPECT_EQ(Text(first->result), " { \"return\" : \"true\" } ");
  EXPECT_EQ(g_CmdRegistry()->GetLastStatus(), CmdDone);

  // Both pointers name one record, so first now reads as failed. A caller that needs an earlier
  // outcome has to copy it before running the command again.
  CmdResult_S* second = SampleCommand(false);
  EXPECT_EQ(second, first);
  EXPECT_EQ(first->status, CmdFailed);
  EXPECT_EQ(Text(first->result), " { \"return\" : \"false\" } ");
  EXPECT_EQ(Text(g_CmdRegistry()->GetLastResult()), " { \"return\" : \"false\" } ");
}

TEST(CmdResult, BeginEmptiesAndKeepsTheType)
{
  CmdResult_S r;
  // The record is used once first, so that beginning again has an outcome to wipe.
  cmdEndResult(r, true, false);
  cmdBeginResult(r);
  EXPECT_EQ(r.status, CmdNotRun);
  // The emptied result is still an object, not a null value, so members can be added to it
  // directly.
  EXPECT_EQ(r.result.GetType(), kyJT_Object);
  EXPECT_TRUE(r.result.GetObjectMap()->empty());
}

TEST(CmdArgs, TextsFromMembers)
{
  kyJson_C* args = Parse(u"{\"name\":\"Trip\",\"n\":42,\"d\":2.5,\"t\":true,\"z\":null}");
  EXPECT_EQ(U8(cmdArgText(args, u"name").GetBuffer()), "Trip");
  EXPECT_EQ(U8(cmdArgText(args, u"n").GetBuffer()), "42");
  EXPECT_EQ(U8(cmdArgText(args, u"d").GetBuffer()), "2.5");
  EXPECT_EQ(U8(cmdArgText(args, u"t").GetBuffer()), "true");
  EXPECT_EQ(U8(cmdArgText(args, u"missing").GetBuffer()), "");
  delete args;

  // Not an object: every member reads as absent.
  for (const char16_t* text : {u"\"Trip\"", u"[1,2]", u""}) {
    kyJson_C* v = Parse(text);
    EXPECT_TRUE(cmdArgText(v, u"projectName").IsEmpty());
    EXPECT_TRUE(cmdArgIdList(v, u"exportTrackIdList").empty());
    delete v;
  }
  EXPECT_TRUE(cmdArgText(nullptr, u"projectName").IsEmpty());
}

TEST(CmdArgs, IdLists)
{
  kyJson_C* args = Parse(u"{\"ids\":[3, 5.9, \"7\", true], \"one\": 4}");
  // Each element keeps its place: 5.9 is cut to 5, true counts as 1, and the string "7" gives 0
  // instead of being parsed or skipped.
  EXPECT_EQ(cmdArgIdList(args, u"ids"), (std::vector<int64_t>{3, 5, 0, 1}));
  // A lone number is not taken as a list of one.
  EXPECT_TRUE(cmdArgIdList(args, u"one").empty());
  delete args;
}

TEST(CmdArgs, Integers)
{
  // Unlike the id lists, a string is parsed here, but only if all of it is a number: "+7" gives 7,
  // "30 min" gives 0. Fractions are cut toward zero, so -2.9 gives -2, and "99999999999" stops at
  // the largest 32-bit value. An absent member also gives 0, so the result cannot tell it from a
  // real zero.
  struct Case {
    const char16_t* json;
    int value;
  } cases[] = {
      {u"{\"v\":30}", 30},          {u"{\"v\":\"30\"}", 30},     {u"{\"v\":\"-12\"}", -12},
      {u"{\"v\":\"+7\"}", 7},       {u"{\"v\":-2.9}", -2},       {u"{\"v\":true}", 1},
      {u"{\"v\":\"30 min\"}", 0},   {u"{\"v\":\"\"}", 0},        {u"{\"v\":\"-\"}", 0},
      {u"{\"v\":[1]}", 0},          {u"{}", 0},                  {u"{\"v\":\"99999999999\"}", 2147483647},
  };
  for (const Case& c : cases) {
    kyJson_C* args = Parse(c.json);
    EXPECT_EQ(cmdArgInt(args, u"v"), c.value) << U8(c.json);
    delete args;
  }
}

TEST(CmdObj, RegisterCmdTableRunsOnceInSlotOrder)
{
  // Help is installed before project on purpose: the expected order below then proves that the
  // slots decide, not the order of these calls.
  SetCmdObjGetter(cmdSlotHelp, GetHelp);
  SetCmdObjGetter(cmdSlotProject, GetProject);
  // The other subsystems have no object here.
  hooktest::FillStandIns(cmdObjGetters());
  // g_order is shared by the whole test program, so it starts empty here.
  g_order.clear();
  RegisterCmdTable();
  EXPECT_EQ(g_order, (std::vector<std::string>{"project", "help"}));
  EXPECT_TRUE(g_CmdRegistry()->IsRegistered(u"sampleCmd"));
  EXPECT_TRUE(g_project.m_registered);
  // A second pass finds the tables registered.
  RegisterCmdTable();
  EXPECT_TRUE(g_help.m_registered);
  // The getter table is global too. Resetting it keeps the sample objects out of tests that run
  // later.
  cmdObjGetters() = CmdObjGetters_S();
}
