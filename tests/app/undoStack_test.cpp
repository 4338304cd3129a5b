// Undo and redo stacks: the order of records, groups, what is recorded and
// what is deleted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "appTestUtil.h"
#include "appUi.h"
#include "cmdObj.h"
#include "scriptedUiScope.h"
#include "testEnv.h"
#include "undoStack.h"

namespace {

std::vector<std::string> g_log;
int g_live = 0;

class TestUndo_C : public UndoObj_V {
public:
  explicit TestUndo_C(std::string name) : m_name(std::move(name)) { ++g_live; }
  ~TestUndo_C() override { --g_live; }
  void Undo() override { g_log.push_back("undo " + m_name); }
  void Redo() override { g_log.push_back("redo " + m_name); }

private:
  std::string m_name;
};

// Leaves work for the end of the step it runs in.
class FinishingUndo_C : public TestUndo_C {
public:
  explicit FinishingUndo_C(std::string name) : TestUndo_C(name), m_name(std::move(name)) {}
  void Undo() override { Step("undo"); }
  void Redo() override { Step("redo"); }

private:
  void Step(const std::string& what)
  {
    g_log.push_back(what + " " + m_name);
    RunAtStepEnd([what, name = m_name] { g_log.push_back("end of " + what + " " + name); });
  }
  std::string m_name;
};

class UndoStack : public ::testing::Test {
protected:
  void SetUp() override
  {
    ClearUndoHistory();
    g_log.clear();
  }
  void TearDown() override
  {
    ClearUndoHistory();
    EXPECT_EQ(g_live, 0);
  }
  // Undo and redo show the wait cursor.
  testui::ScriptedUiScope ui_;
};

}  // namespace

TEST_F(UndoStack, UndoAndRedoMoveRecordsBetweenTheStacks)
{
  PushUndo(new TestUndo_C("A"));
  PushUndo(new TestUndo_C("B"));
  EXPECT_EQ(Undo().status, CmdDone);
  EXPECT_EQ(Undo().status, CmdDone);
  EXPECT_EQ(GetRedoCount(), 2);
  CmdResult_S r = Redo();
  EXPECT_EQ(r.status, CmdDone);
  EXPECT_EQ(apptest::U8(r.result.GetMember(u"return")->GetStdString()->c_str()), "true");
  EXPECT_EQ(g_log, (std::vector<std::string>{"undo B", "undo A", "redo A"}));
  EXPECT_EQ(GetUndoCount(), 1);
  EXPECT_EQ(GetRedoCount(), 1);
}

TEST_F(UndoStack, NewEditAfterUndoDiscardsTheWholeHistory)
{
  PushUndo(new TestUndo_C("A"));
  PushUndo(new TestUndo_C("B"));
  Undo();
  PushUndo(new TestUndo_C("C"));
  EXPECT_EQ(GetUndoCount(), 1);
  EXPECT_EQ(GetRedoCount(), 0);
  EXPECT_EQ(g_live, 1);
  Undo();
  EXPECT_EQ(g_log.back(), "undo C");

  // A redo does not clear the undone flag either.
  ClearUndoHistory();
  PushUndo(new TestUndo_C("A"));
  Undo();
  Redo();
  PushUndo(new TestUndo_C("B"));
  EXPECT_EQ(GetUndoCount(), 1);
  EXPECT_EQ(g_live, 1);
}

TEST_F(UndoStack, EmptyStacksAnswerNotRun)
{
  EXPECT_FALSE(CanUndo());
  EXPECT_FALSE(CanRedo());
  const CmdResult_S u = Undo();
  EXPECT_EQ(u.status, CmdNotRun);
  EXPECT_EQ(Redo().status, CmdNotRun);
  EXPECT_TRUE(g_log.empty());
}

TEST_F(UndoStack, GroupUndoesAndRedoesItsRecordsAsOne)
{
  testenv::TempDir dir;
  const std::string path = dir.file("cmdLog.cmd");
  g_CmdRegistry()->OpenRecordFiles(apptest::U16(path).c_str(), nullptr);

  PushUndo(new TestUndo_C("x"));
  PushUndo(new TestUndo_C("A"));
  PushUndo(new TestUndo_C("B"));
  PushUndo(new TestUndo_C("C"));
  PushUndo(new MultiUndoObj_C(3));
  Undo();
  EXPECT_EQ(g_log, (std::vector<std::string>{"undo C", "undo B", "undo A"}));
  EXPECT_EQ(GetUndoCount(), 1);  // x stays
  EXPECT_EQ(GetRedoCount(), 4);  // the group on top of its three records

  g_log.clear();
  Redo();
  EXPECT_EQ(g_log, (std::vector<std::string>{"redo A", "redo B", "redo C"}));
  EXPECT_EQ(GetUndoCount(), 5);
  EXPECT_EQ(GetRedoCount(), 0);

  // The group's undo again takes the three records, leaving x.
  g_log.clear();
  Undo();
  EXPECT_EQ(g_log, (std::vector<std::string>{"undo C", "undo B", "undo A"}));
  g_CmdRegistry()->CloseRecordFiles();

  // One record per user step: the group's inner steps are not recorded, so a
  // replay takes exactly these steps again.
  const std::u16string rec = u"undo();\r\r\nredo();\r\r\nundo();\r\r\n";
  EXPECT_EQ(testenv::ReadBytes(path), apptest::Utf16Le(rec));
}

// Work a group's records leave for the step's end runs once the whole group
// has run, before the next step; outside a step, at once.
TEST_F(UndoStack, WorkLeftForTheStepsEndRunsAfterTheWholeGroup)
{
  PushUndo(new FinishingUndo_C("A"));
  PushUndo(new FinishingUndo_C("B"));
  PushUndo(new MultiUndoObj_C(2));
  PushUndo(new FinishingUndo_C("C"));
  Undo();
  Undo();
  Redo();
  EXPECT_EQ(g_log, (std::vector<std::string>{"undo C", "end of undo C", "undo B", "undo A", "end of undo B",
                                             "end of undo A", "redo A", "redo B", "end of redo A", "end of redo B"}));
  g_log.clear();
  RunAtStepEnd([] { g_log.push_back("now"); });
  EXPECT_EQ(g_log, (std::vector<std::string>{"now"}));
}

TEST_F(UndoStack, UndoShowsTheWaitCursor)
{
  PushUndo(new TestUndo_C("A"));
  Undo();
  Redo();
  EXPECT_EQ(ui_->GetWaitCount(), 2);
  EXPECT_EQ(ui_->GetWaitDepth(), 0);
}

TEST_F(UndoStack, ClearDeletesBothStacks)
{
  // The project code clears the history when another project opens or the
  // project closes: the records point into the old project.
  PushUndo(new TestUndo_C("A"));
  PushUndo(new TestUndo_C("B"));
  Undo();
  ClearUndoHistory();
  EXPECT_EQ(g_live, 0);
  EXPECT_FALSE(CanUndo());
  EXPECT_FALSE(CanRedo());
  // The undone flag went too: the next push keeps what came before it.
  PushUndo(new TestUndo_C("C"));
  PushUndo(new TestUndo_C("D"));
  EXPECT_EQ(GetUndoCount(), 2);
}
