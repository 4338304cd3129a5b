// A real project, opened by the process's project manager in a fresh
// workspace, for tests that import device data into it; and the ways to read
// back what an import made (the tracks it created, the POIs it saved).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "../project/prjTestUtil.h"
#include "CProjectMgr.h"
#include "kyPtrList.h"
#include "qelProj.h"
#include "qelRecords.h"
#include "testEnv.h"

class DeviceProjectTest : public ::testing::Test {
protected:
  explicit DeviceProjectTest(const char16_t* projectName) : m_projectName(projectName) {}

  void SetUp() override
  {
    std::filesystem::create_directories(app + "/icon");
    mgr().SetWorkspaceFolder(prjtest::W(ws).c_str());
    mgr().SetAppFolder(prjtest::W(app).c_str());
    mgr().SetDocument(&doc);
    kyWStr_C name(m_projectName);
    int code = -1;
    ASSERT_NE(mgr().CreateNewProject(name, code, true), nullptr);
    prjName = prjtest::A(name);
    proj = mgr().GetActiveProj();
    route = mgr().GetRouteType();
    ASSERT_TRUE(proj && route);
  }

  void TearDown() override
  {
    mgr().CloseActiveProject();
    mgr().SetDocument(nullptr);
  }

  static CProjectMgr& mgr() { return CProjectMgr::g_PrjMgr(); }

  // Names and point counts of the created tracks, in order.
  std::vector<std::pair<std::string, int>> Tracks()
  {
    std::vector<std::pair<std::string, int>> out;
    for (kyPtrNode_S* pos = created.GetHeadPosition(); pos;) {
      auto* line = static_cast<qelLine_C*>(created.GetNext(pos));
      out.emplace_back(prjtest::A(kyWStr_C(line->GetName())), line->GetPointCount());
    }
    return out;
  }

  std::vector<int> PointsPerTrack()
  {
    std::vector<int> n;
    for (const auto& track : Tracks())
      n.push_back(track.second);
    return n;
  }

  // The POIs in the saved project database.
  long long Pois()
  {
    EXPECT_EQ(mgr().i_SaveDB(), 0);
    return prjtest::QueryInt(ws + "/" + prjName + "/obuser.poi", "SELECT COUNT(*) FROM POI WHERE fZero=0;");
  }

  testenv::TempDir dir;
  std::string ws = dir.file("ws"), app = dir.file("app");
  prjtest::Doc doc;
  std::string prjName;
  qelProj_C* proj = nullptr;
  qelType_C* route = nullptr;
  kyPtrList_C created;

private:
  const char16_t* m_projectName;
};
