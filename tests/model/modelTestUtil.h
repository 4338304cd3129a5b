// Helpers of the model tests: a plain SQLite connection to inspect and prepare
// project files behind the store's back, old-version files built from their
// layouts, and a store opened on a fresh file.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "qelStore.h"
#include "testEnv.h"

class qelDBConn_C;

namespace mt {

// ASCII or UTF-8 text as UTF-16.
std::u16string U(const std::string& s);
std::string A(const char16_t* s);

// First column of the first row of a query on a store's connection; -1 when
// there is none.
int64_t QueryInt(qelDBConn_C* conn, const std::string& sql);

// A bare SQLite connection (UTF-8 interface) to a project file.
class RawDb {
public:
  explicit RawDb(const std::string& path);
  ~RawDb();
  RawDb(const RawDb&) = delete;
  RawDb& operator=(const RawDb&) = delete;

  bool Exec(const std::string& sql);
  // First column of the first row; 0 or "" when there is none.
  int64_t Int(const std::string& sql);
  double Double(const std::string& sql);
  std::string Text(const std::string& sql);
  bool IsNull(const std::string& sql);
  // Each row's columns joined by '|' (NULL as "NULL").
  std::vector<std::string> Rows(const std::string& sql);
  // "name TYPE" of every column in order.
  std::vector<std::string> Columns(const std::string& table);
  sqlite3* h = nullptr;
};

// Builds a project file of an older schema version (9 to 13) from the layouts
// of that version, with no rows in the tables. versionRow is the value written
// into the version row (a version-9 file may hold 0 there).
void MakeOldFile(const std::string& path, int version, int versionRow);

// Names of the 19 tables in user-type order.
extern const char* const kTables[19];

// A store opened on a file of a test folder.
struct OpenStore {
  explicit OpenStore(const std::string& name = "obuser.poi");
  ~OpenStore();
  bool Open();
  bool Reopen();
  // Runs SQL on the store's own connection (inside its transaction).
  bool Sql(const std::u16string& sql);
  int64_t Count(const std::string& table);  // rows, through the store's connection
  // First column of the first row, through the store's connection; -1 when none.
  int64_t Int(const std::string& sql);
  // Counts the UPDATEs of a table from now on (a temporary trigger).
  void CountWrites(const std::string& table);
  int64_t Writes();

  testenv::TempDir dir;
  std::string path;
  std::u16string wpath;
  std::unique_ptr<qelStore_C> store;
};

}  // namespace mt
