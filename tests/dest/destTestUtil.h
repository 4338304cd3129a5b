// A real project opened through the process's project manager in a fresh
// workspace, for the destination and track tests (their code reaches the
// project through CProjectMgr::g_PrjMgr).
#pragma once

#include <filesystem>
#include <string>

#include "CProjectMgr.h"
#include "docStandIn.h"
#include "kyUnicode.h"
#include "kyWStr.h"
#include "prjServices.h"
#include "qelProj.h"
#include "testEnv.h"

namespace desttest {

inline std::u16string W(const std::string& s) { return kyUtf8ToWcs(s.c_str()); }
inline std::string A(const kyWChar* s) { return kyWcsToUtf8(s ? s : u""); }
inline std::string A(const kyWStr_C& s) { return kyWcsToUtf8(s.GetBuffer()); }

using Doc = testenv::DocStandIn;

struct ActiveProject {
  ActiveProject() : ws(dir.file("ws")), app(dir.file("app"))
  {
    std::filesystem::create_directories(app);
    CProjectMgr& mgr = CProjectMgr::g_PrjMgr();
    mgr.SetWorkspaceFolder(W(ws).c_str());
    mgr.SetAppFolder(W(app).c_str());
    mgr.SetDocument(&doc);
    Create("p");
  }
  ~ActiveProject()
  {
    CProjectMgr::g_PrjMgr().CloseActiveProject();
    CProjectMgr::g_PrjMgr().SetDocument(nullptr);
  }
  void Create(const std::string& n)
  {
    kyWStr_C name(W(n).c_str());
    int code = -1;
    CProjectMgr::g_PrjMgr().CreateNewProject(name, code, true);
    proj = CProjectMgr::g_PrjMgr().GetActiveProj();
  }
  std::string Db() const { return ws + "/p/obuser.poi"; }

  testenv::TempDir dir;
  std::string ws, app;
  Doc doc;
  qelProj_C* proj = nullptr;
};

}  // namespace desttest
