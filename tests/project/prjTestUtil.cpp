/*
 * Reads back what a project test left on disk, as folder listings, file bytes and SQLite values,
 * and sets up the workspace such a test runs in. The SQLite helpers open a connection per call and
 * close it before returning, so they hold no database open between steps.
 */
#include "prjTestUtil.h"

#include <sqlite3.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace prjtest {

// A missing folder gives an empty set. Deep names are relative and directories end in "/", as in
// "a/" and "a/b.txt"; flat names carry no such mark.
std::set<std::string> Names(const std::string& folder, bool deep)
{
  std::set<std::string> out;
  if (!fs::is_directory(folder)) return out;
  if (deep) {
    for (auto& e : fs::recursive_directory_iterator(folder))
      out.insert(fs::relative(e.path(), folder).string() + (e.is_directory() ? "/" : ""));
  } else {
    for (auto& e : fs::directory_iterator(folder)) out.insert(e.path().filename().string());
  }
  return out;
}

std::string Read(const std::string& path)
{
  auto b = testenv::ReadBytes(path);
  return std::string(b.begin(), b.end());
}

namespace {

// Hands only the first row to take; on an error or an empty result take is not called, so the
// caller's preset value stands.
template <class F>
void Query(const std::string& db, const std::string& sql, F&& take)
{
  sqlite3* h = nullptr;
  if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
      take(st);
    sqlite3_finalize(st);
  }
  // A failed open can still leave a handle, so the close is unconditional.
  sqlite3_close(h);
}

}  // namespace

// -1 means no row or an error, while SQL NULL reads as 0.
long long QueryInt(const std::string& db, const std::string& sql)
{
  long long v = -1;
  Query(db, sql, [&](sqlite3_stmt* st) { v = sqlite3_column_int64(st, 0); });
  return v;
}

bool ExecSql(const std::string& db, const std::string& sql)
{
  sqlite3* h = nullptr;
  bool ok = sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
            sqlite3_exec(h, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(h);
  return ok;
}

std::string QueryText(const std::string& db, const std::string& sql)
{
  std::string v;
  Query(db, sql, [&](sqlite3_stmt* st) {
    const unsigned char* t = sqlite3_column_text(st, 0);
    // SQL NULL becomes "", the same result as no row.
    v = t ? reinterpret_cast<const char*>(t) : "";
  });
  return v;
}

namespace {

void CountClose(int32_t, int32_t event, void*, void* user)
{
  if (event == ProjectClose) ++static_cast<CloseCounter*>(user)->count;
}

}  // namespace

// The subscription keeps this pointer, so the destructor must unsubscribe.
CloseCounter::CloseCounter() : id_(CEventTrigger::g_EventTrigger().Subscribe(CountClose, this)) {}

CloseCounter::~CloseCounter()
{
  CEventTrigger::g_EventTrigger().Unsubscribe(id_);
}

Workspace::Workspace() : ws(dir.file("ws")), app(dir.file("app"))
{
  fs::create_directories(app + "/icon");
  mgr.SetWorkspaceFolder(W(ws).c_str());
  mgr.SetAppFolder(W(app).c_str());
  mgr.SetDocument(&doc);
}

int Workspace::Create(const std::string& name)
{
  kyWStr_C n(W(name).c_str());
  int code = -1;
  mgr.CreateNewProject(n, code, true);
  return code;
}

}  // namespace prjtest
