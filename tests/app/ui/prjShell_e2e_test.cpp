// The mirelta program with its project commands, run whole on the offscreen
// platform: the first project of a run, a project written to an archive by a
// replayed command, that archive opened from the command line, and a replayed
// new project over an opened archive with unsaved changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "CProjectMgr.h"
#include "appTestUtil.h"
#include "e2eProcess.h"
#include "kyPtrList.h"
#include "qelProj.h"
#include "qelRecords.h"
#include "testArchive.h"
#include "testEnv.h"

namespace {

using apptest::U16;
using apptest::U8;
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

// What an archive holds, read back by the project manager of this process:
// the POIs' names and the tracks' ids.
struct Held {
  std::vector<std::string> pois;
  std::vector<int32_t> tracks;
};

Held ReadArchive(const std::string& archive, const std::string& workspace)
{
  Held held;
  CProjectMgr& mgr = CProjectMgr::g_PrjMgr();
  std::filesystem::remove_all(workspace);
  mgr.SetWorkspaceFolder(kyWStr_C(U16(workspace).c_str()).GetBuffer());
  int code = 0;
  const kyWStr_C name = mgr.ImportProjectArchive(kyWStr_C(U16(archive).c_str()).GetBuffer(), code, false, nullptr,
                                                 nullptr, nullptr);
  EXPECT_EQ(code, 0) << archive;
  mgr.OpenProject(name.GetBuffer(), code);
  qelProj_C* proj = mgr.GetActiveProj();
  EXPECT_NE(proj, nullptr) << archive;
  if (!proj)
    return held;
  kyPtrList_C pois;
  proj->QueryPOIs(&pois, nullptr, kyGeoQuad_C());
  for (kyPtrNode_S* pos = pois.GetHeadPosition(); pos;)
    held.pois.push_back(U8(static_cast<qelPOI_C*>(pois.GetNext(pos))->GetName()));
  kyPtrList_C lines;
  proj->QueryLines(&lines, nullptr, true);
  for (kyPtrNode_S* pos = lines.GetHeadPosition(); pos;)
    held.tracks.push_back(static_cast<qelLine_C*>(lines.GetNext(pos))->GetID());
  mgr.CloseActiveProject();
  return held;
}

// A replayed new project comes after the open project's changes are saved
// to its own archive, when the user says so; a name that is refused leaves
// the open project open, its changes still to be saved at exit.
TEST_F(ProjectShell, NewProjectSavesTheOpenProjectToItsOwnArchiveFirst)
{
  const std::string archive = dir_.file("Trip.obm");
  const std::string play = dir_.file("play.cmd");
  const std::string question = "message\t23\tSave changes to Trip?\n";
  const std::string refused = "message\t10\tName exists or is invalid. Please give another new name.\n";
  const struct {
    std::vector<std::u16string> names;
    const char* answers;
    std::string shown;
  } cases[] = {
      {{u"N1"}, "yes\n", question},
      {{u"", u"a/b"}, "ok\nok\nyes\n", refused + refused + question},
      // Longer than a folder's name may be.
      {{std::u16string(300, u'n')}, "ok\nyes\n", refused + question},
  };
  for (const auto& c : cases) {
    const std::string what = c.answers;
    std::filesystem::remove_all(workspace_);
    std::remove((answers_ + ".shown").c_str());
    CProjectMgr::g_PrjMgr().SetWorkspaceFolder(kyWStr_C(U16(dir_.file("ws")).c_str()).GetBuffer());
    ASSERT_NO_FATAL_FAILURE(apptest::MakeProjectArchive(archive, "Trip", 2));
    const Held before = ReadArchive(archive, dir_.file("ws"));
    ASSERT_EQ(before.tracks.size(), 2u);

    std::u16string script = u"removeObject( { \"objectAry\" :  [  { \"objectId\" : " +
                            U16(std::to_string(before.tracks[0])) +
                            u" , \"objectType\" : \"track\" }  ]  } );\r\r\n";
    for (const std::u16string& name : c.names)
      script += u"newProject( { \"projectName\" : \"" + name + u"\" } );\r\r\n";
    testenv::WriteBytes(play, Utf16(script + u"exitProg();\r\r\n"));
    testenv::WriteText(answers_, c.answers);
    ASSERT_EQ(Run({archive, "-play:" + play}), 0) << what;

    EXPECT_EQ(Shown(), c.shown) << what;
    // Trip's own project with the track removed: not the new, empty one.
    const Held after = ReadArchive(archive, dir_.file("ws"));
    EXPECT_EQ(after.pois, std::vector<std::string>{"Pin"}) << what;
    EXPECT_EQ(after.tracks, std::vector<int32_t>{before.tracks[1]}) << what;
  }
}

}  // namespace
