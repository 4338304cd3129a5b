// The mirelta program with its project commands, run whole on the offscreen
// platform: the first project of a run, a project written to an archive by a
// replayed command, and that archive opened from the command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "e2eProcess.h"
#include "testEnv.h"

namespace {

using e2e::Narrow;
using e2e::Utf16;

std::vector<std::string> Entries(const std::string& folder)
{
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class ProjectShell : public e2e::ProgramTest {
protected:
  void SetUp() override
  {
    e2e::ProgramTest::SetUp();
    workspace_ = documents_ + "/Mirelta_Workspace";
  }

  std::string Record() const { return Narrow(testenv::ReadBytes(State("cmdLog.cmd"))); }
  std::string Trace() const { return Narrow(testenv::ReadBytes(State("debug.log"))); }

  std::string workspace_;
};

TEST_F(ProjectShell, StartUpCreatesNewProjectAndAReplayedExportWritesIt)
{
  const std::string archive = dir_.file("Out.obm");
  const std::string play = dir_.file("play.cmd");
  const std::string exportRecord =
      "exportProject( { \"exportFileName\" : \"" + archive + "\" , \"projectName\" : \"New Project\" } );\r\r\n";
  testenv::WriteBytes(play, Utf16(exportRecord + "exitProg();\r\r\n"));
  ASSERT_EQ(Run({"-play:" + play}), 0);

  EXPECT_EQ(Shown(), "");
  const std::string trace = Trace();
  const size_t made = trace.find(">>create a new project\r\n>>start pDoc->NewProject\r\n>>CmyPOIDoc::NewProject\r\n");
  EXPECT_NE(made, std::string::npos) << trace;
  EXPECT_NE(trace.find(">>end pDoc->NewProject\r\n>>end create a new project\r\n", made), std::string::npos);
  // The first project is not recorded; the replayed export and the shut-down are, once each.
  EXPECT_EQ(Record(), exportRecord + "exitProg();\r\r\n");
  // The archive holds the project; the working folders went at exit.
  EXPECT_TRUE(testenv::FileExists(archive));
  EXPECT_EQ(Entries(workspace_), std::vector<std::string>{"ActiveProject"});
  EXPECT_FALSE(testenv::FileExists(State("preRunningFile.tmp")));

  // The archive named on the command line opens, and that is recorded.
  testenv::WriteBytes(play, Utf16("exitProg();\r\r\n"));
  ASSERT_EQ(Run({archive, "-play:" + play}), 0);
  EXPECT_EQ(Shown(), "");
  EXPECT_EQ(Record(), "openProject( { \"projectFileName\" : \"" + archive + "\" } );\r\r\nexitProg();\r\r\n");
  EXPECT_EQ(Trace().find(">>create a new project"), std::string::npos);
  EXPECT_EQ(Entries(workspace_), std::vector<std::string>{"ActiveProject"});
}

}  // namespace
