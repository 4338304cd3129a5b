// Helpers of the project manager tests: a workspace in a fresh folder, a
// document whose modified flag the tests set, a counter of ProjectClose
// events, and small file helpers.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "CEventTrigger.h"
#include "CProjectMgr.h"
#include "docStandIn.h"
#include "kyUnicode.h"
#include "prjServices.h"
#include "testEnv.h"

namespace prjtest {

inline std::u16string W(const std::string& s) { return kyUtf8ToWcs(s.c_str()); }
inline std::string A(const kyWStr_C& s) { return kyWcsToUtf8(s.GetBuffer()); }

// Names in a folder (recursively as relative paths when deep is set).
std::set<std::string> Names(const std::string& folder, bool deep = false);
std::string Read(const std::string& path);
// The first column of the first row of the query on the database file; -1
// when it cannot be read.
long long QueryInt(const std::string& db, const std::string& sql);
std::string QueryText(const std::string& db, const std::string& sql);
// Runs the statements on the existing database file; false when one fails.
bool ExecSql(const std::string& db, const std::string& sql);
// The project's live track points as "lat,lon" pairs ("%.6f") joined by ";",
// in record order.
inline std::string TrackPointsText(const std::string& db)
{
  return QueryText(db, "SELECT group_concat(printf('%.6f,%.6f', fLatitude, fLongitude), ';') FROM "
                       "(SELECT fLatitude, fLongitude FROM WP WHERE fZero=0 ORDER BY fID);");
}

using Doc = testenv::DocStandIn;

// Counts ProjectClose events while it lives.
class CloseCounter {
public:
  CloseCounter();
  ~CloseCounter();
  int count = 0;

private:
  int32_t id_;
};

// A workspace "ws" and an application folder "app" (with an icon pool)
// below a fresh folder, and a project manager set up on them.
struct Workspace {
  Workspace();
  std::string Project(const std::string& name) const { return ws + "/" + name; }
  std::string Db(const std::string& name) const { return Project(name) + "/obuser.poi"; }
  // Creates (replacing allowed) and returns the code.
  int Create(const std::string& name);

  testenv::TempDir dir;
  std::string ws, app;
  Doc doc;
  CProjectMgr mgr;
};

}  // namespace prjtest
