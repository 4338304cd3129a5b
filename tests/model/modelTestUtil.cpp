/*
 * Gives the model tests two ways into a project file: a bare SQLite handle that goes around the
 * store, and SQL run on the store's own connection, which also sees uncommitted changes. RawDb
 * reads single values through i_First, where a query without a row leaves the caller's default
 * standing. MakeOldFile writes an old-version file through a RawDb, driven by a table of layouts.
 * OpenStore owns a temporary folder and the store on a file in it, and closes the store before the
 * folder goes. Its write counter lives in temporary objects of the connection and ends with it.
 */
#include "modelTestUtil.h"

#include <gtest/gtest.h>

#include "kyUnicode.h"
#include "qelDB.h"
#include "qelDBConn.h"

namespace mt {

// Only the pointer is handed on, so a zero byte inside the string ends the text there.
std::u16string U(const std::string& s) { return kyUtf8ToWcs(s.c_str()); }
// A null text becomes "(null)", so a missing text can be compared and printed like any other.
std::string A(const char16_t* s) { return s ? kyWcsToUtf8(s) : std::string("(null)"); }

// The position is the user type less one: TypeD is 1 and VSTag is 19. MakeOldFile takes the first
// 12, 15 or 19 names depending on the version, so the order must keep the later tables at the end.
const char* const kTables[19] = {"TypeD", "TagD", "FileD", "ValD", "NTag", "FTag", "Val",
                                 "CP",    "POI",  "WP",    "Line", "Map",  "PropInt", "PropDouble",
                                 "PropText", "VP", "GPSLog", "VStyle", "VSTag"};

// ---- RawDb ----------------------------------------------------------------

RawDb::RawDb(const std::string& path) {
  // A failed open is reported without ending the test. SQLite usually hands out a handle even
  // then, so the destructor closes h in either case.
  if (sqlite3_open(path.c_str(), &h) != SQLITE_OK) ADD_FAILURE() << "cannot open " << path;
  // Fixtures need no durability.
  Exec("PRAGMA synchronous = OFF;");
}

// sqlite3_close refuses while a statement is still open, which is why the read helpers finalise
// theirs before they return.
RawDb::~RawDb() { sqlite3_close(h); }

// Runs all statements of the text up to the first that fails. SQLite allocates the error message,
// so it is freed here, and callers learn only that something failed.
bool RawDb::Exec(const std::string& sql) {
  char* err = nullptr;
  int rc = sqlite3_exec(h, sql.c_str(), nullptr, nullptr, &err);
  if (err) sqlite3_free(err);
  return rc == SQLITE_OK;
}

namespace {
// Hands the statement to f on the first row and finalises it afterwards, so f must copy what it
// needs. Without a row, or when the step fails, f is not called. Only the first statement of the
// text is compiled.
template <class F>
void i_First(sqlite3* h, const std::string& sql, F f) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "bad SQL: " << sql << ": " << sqlite3_errmsg(h);
    return;
  }
  if (sqlite3_step(st) == SQLITE_ROW) f(st);
  sqlite3_finalize(st);
}
}  // namespace

// An SQL NULL also reads as 0, so use IsNull to tell a NULL from a stored zero.
int64_t RawDb::Int(const std::string& sql) {
  int64_t v = 0;
  i_First(h, sql, [&](sqlite3_stmt* st) { v = sqlite3_column_int64(st, 0); });
  return v;
}

double RawDb::Double(const std::string& sql) {
  double v = 0;
  i_First(h, sql, [&](sqlite3_stmt* st) { v = sqlite3_column_double(st, 0); });
  return v;
}

// The text belongs to the statement and dies with it, so the callback copies it into v. A NULL
// column leaves v empty.
std::string RawDb::Text(const std::string& sql) {
  std::string v;
  i_First(h, sql, [&](sqlite3_stmt* st) {
    if (auto* t = sqlite3_column_text(st, 0)) v = reinterpret_cast<const char*>(t);
  });
  return v;
}

// Gives false when there is no row at all, so a missing record does not pass for one with a NULL
// column.
bool RawDb::IsNull(const std::string& sql) {
  bool v = false;
  i_First(h, sql, [&](sqlite3_stmt* st) { v = sqlite3_column_type(st, 0) == SQLITE_NULL; });
  return v;
}

// Separators inside a value are not escaped. A step that fails ends the list just as the last row
// does, with no report.
std::vector<std::string> RawDb::Rows(const std::string& sql) {
  std::vector<std::string> rows;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "bad SQL: " << sql;
    return rows;
  }
  while (sqlite3_step(st) == SQLITE_ROW) {
    std::string r;
    for (int i = 0; i < sqlite3_column_count(st); ++i) {
      // The separator goes before each column but the first, so two columns give "10|t" with
      // nothing trailing.
      if (i) r += '|';
      auto* t = sqlite3_column_text(st, i);
      r += t ? reinterpret_cast<const char*>(t) : "NULL";
    }
    rows.push_back(r);
  }
  sqlite3_finalize(st);
  return rows;
}

// Each row arrives from Rows as "fID|INT", and the first separator is turned into a space to give
// "fID INT". A table that does not exist has no rows and gives an empty list.
std::vector<std::string> RawDb::Columns(const std::string& table) {
  std::vector<std::string> cols;
  for (const std::string& r : Rows("SELECT name, type FROM pragma_table_info('" + table + "')")) {
    std::string c = r;
    c[c.find('|')] = ' ';
    cols.push_back(c);
  }
  return cols;
}

// ---- Old-version files ----------------------------------------------------

namespace {

// One column of an old layout; MakeOldFile leaves it out of files older than since.
struct Col {
  const char* def;  // name and declared type
  int since;        // first version with the column
};

// One table layout with the range of versions that use it, both ends included. A table whose
// layout was replaced has two entries with ranges that must not overlap, or the table would be
// created twice: WP and Line have one for 9 to 11 and one from 12. An until of 99 marks a layout
// that no later entry replaces.
struct Layout {
  const char* table;
  int since;  // first version with the table
  int until;  // last version with this layout
  std::vector<Col> cols;
};

// The tables of versions 9 to 13 as their files hold them. Columns that later
// versions added sit at the end, in the order they were added.
const std::vector<Layout>& i_Layouts() {
  static const std::vector<Layout> layouts = {
      {"TypeD", 9, 99,
       {{"fID INT PRIMARY KEY", 9}, {"fZero INT", 9}, {"fName VARCHAR(256)", 9}, {"fIcon VARCHAR(256)", 9},
        {"fParentID INT", 9}, {"fValID INT", 9}, {"fOrder INT", 10}, {"fUserFlag INT", 12},
        {"fVStyleID INT", 12}}},
      {"TagD", 9, 99,
       {{"fID INT PRIMARY KEY", 9}, {"fZero INT", 9}, {"fName VARCHAR(256)", 9}, {"fObjType INT", 9},
        {"fDescription VARCHAR(256)", 12}, {"fUserText TEXT", 12}}},
      {"FileD", 9, 99,
       {{"fID INT PRIMARY KEY", 9}, {"fZero INT", 9}, {"fName VARCHAR(256)", 9}, {"fObjType INT", 9},
        {"fDescription VARCHAR(256)", 12}, {"fUserText TEXT", 12}}},
      {"ValD", 9, 99,
       {{"fID INT PRIMARY KEY", 9}, {"fZero INT", 9}, {"fName VARCHAR(256)", 9}, {"fParentID INT", 9},
        {"fObjType INT", 9}, {"fNextID INT", 9}, {"fPrevID INT", 9}, {"fUserFlag INT", 12}}},
      {"NTag", 9, 99,
       {{"fID INT PRIMARY KEY", 9}, {"fZero INT", 9}, {"fStartType INT", 9}, {"fStartID INT", 9},
        {"fEndType INT", 9}, {"fEndID INT", 9}}},
      {"FTag", 9, 99,
       {{"fID INT PRIMARY KEY", 9}, {"fZero INT", 9}, {"fStartType INT", 9}, {"fStartID INT", 9},
        {"fEndType INT", 9}, {"fEndID INT", 9}}},
      {"Val", 9, 99,
       {{"fID INT PRIMARY KEY", 9}, {"fZero INT", 9}, {"fStartType INT", 9}, {"fStartID INT", 9},
        {"fEndType INT", 9}, {"fEndID INT", 9}, {"fValue TEXT", 9}}},
      {"CP", 9, 99,
       {{"fID INT PRIMARY KEY", 9}, {"fZero INT", 9}, {"fParentID INT", 9}, {"fPosX INT", 9}, {"fPosY INT", 9},
        {"fLongitude DOUBLE", 9}, {"fLatitude DOUBLE", 9}, {"fName TEXT", 11}}},
      {"POI", 9, 99,
       {{"fID INT PRIMARY KEY", 9}, {"fZero INT", 9}, {"fName VARCHAR(128)", 9}, {"fTypeID INT", 9},
        {"fMapID INT", 9}, {"fLongitude DOUBLE", 9}, {"fLatitude DOUBLE", 9}, {"fRealLong DOUBLE", 11},
        {"fRealLati DOUBLE", 11}, {"fAltitude DOUBLE", 12}}},
      // The track point and line layouts before version 12.
      {"WP", 9, 11,
       {{"fID INT PRIMARY KEY", 9}, {"fZero INT", 9}, {"fParentID INT", 9}, {"fNextID INT", 9},
        {"fMapID INT", 9}, {"fLongitude DOUBLE", 9}, {"fLatitude DOUBLE", 9}, {"fAltitude DOUBLE", 9},
        {"fPosX INT", 11}, {"fPosY INT", 11}}},
      {"Line", 9, 11,
       {{"fID INT PRIMARY KEY", 9}, {"fZero INT", 9}, {"fName VARCHAR(256)", 9}, {"fTypeID INT", 9},
        {"f1stWPID INT", 9}, {"fLstWPID INT", 9}}},
      {"Map", 9, 99,
       {{"fID INT PRIMARY KEY", 9}, {"fZero INT", 9}, {"fName VARCHAR(256)", 9}, {"fFile VARCHAR(256)", 9},
        {"fParentID INT", 9}, {"fBeCal INT", 9}, {"fOrder INT", 10}, {"fMapLevel INT", 10},
        {"fMapGSize INT", 10}, {"fMapWidth INT", 10}, {"fMapHeight INT", 10}, {"fMapGlobal INT", 11},
        {"fMapLBLong DOUBLE", 11}, {"fMapLBLati DOUBLE", 11}, {"fMapLULong DOUBLE", 11},
        {"fMapLULati DOUBLE", 11}, {"fMapRULong DOUBLE", 11}, {"fMapRULati DOUBLE", 11},
        {"fMapRBLong DOUBLE", 11}, {"fMapRBLati DOUBLE", 11}}},
      {"PropInt", 10, 99,
       {{"fID INT PRIMARY KEY", 10}, {"fZero INT", 10}, {"fName VARCHAR(256)", 10}, {"fObjType INT", 10},
        {"fObjID INT", 10}, {"fUserFlag INT", 10}, {"fValue INT", 10}}},
      {"PropDouble", 10, 99,
       {{"fID INT PRIMARY KEY", 10}, {"fZero INT", 10}, {"fName VARCHAR(256)", 10}, {"fObjType INT", 10},
        {"fObjID INT", 10}, {"fUserFlag INT", 10}, {"fValue DOUBLE", 10}}},
      {"PropText", 10, 99,
       {{"fID INT PRIMARY KEY", 10}, {"fZero INT", 10}, {"fName VARCHAR(256)", 10}, {"fObjType INT", 10},
        {"fObjID INT", 10}, {"fUserFlag INT", 10}, {"fValue TEXT", 10}}},
      {"WP", 12, 99,
       {{"fID INT PRIMARY KEY", 12}, {"fZero INT", 12}, {"fParentID INT", 12}, {"fNextID INT", 12},
        {"fGPSLogID INT", 12}, {"fMapID INT", 12}, {"fPosX INT", 12}, {"fPosY INT", 12},
        {"fLongitude DOUBLE", 12}, {"fLatitude DOUBLE", 12}, {"fAltitude DOUBLE", 12}, {"fOrder INT", 12},
        {"fTemperature DOUBLE", 13}, {"fMBar DOUBLE", 13}, {"fBPM DOUBLE", 13}, {"fRPM DOUBLE", 13}}},
      {"Line", 12, 99,
       {{"fID INT PRIMARY KEY", 12}, {"fZero INT", 12}, {"fName VARCHAR(256)", 12}, {"fTypeID INT", 12},
        {"fIsGroup INT", 12}, {"fParentID INT", 12}, {"fVPID INT", 12}, {"fStartID INT", 12},
        {"fEndID INT", 12}, {"f1stWPID INT", 12}, {"fLstWPID INT", 12}, {"fMapID INT", 12}}},
      {"VP", 12, 99,
       {{"fID INT PRIMARY KEY", 12}, {"fZero INT", 12}, {"fName VARCHAR(128)", 12}, {"fTypeID INT", 12},
        {"fParentID INT", 12}, {"fPOIID INT", 12}, {"fWPID INT", 12}, {"fVPID INT", 12}, {"fOrder INT", 12}}},
      {"GPSLog", 12, 99,
       {{"fID INT PRIMARY KEY", 12}, {"fZero INT", 12}, {"fGPSTime1 INT", 12}, {"fGPSTime2 INT", 12},
        {"fGPSSpeed DOUBLE", 12}, {"fGSensorX DOUBLE", 14}, {"fGSensorY DOUBLE", 14},
        {"fGSensorZ DOUBLE", 14}}},
      {"VStyle", 12, 99,
       {{"fID INT PRIMARY KEY", 12}, {"fZero INT", 12}, {"fName VARCHAR(256)", 12}, {"fVSDefineType INT", 12},
        {"fVSStyleType INT", 12}, {"fVSPattern INT", 12}, {"fVSWidth INT", 12}, {"fVSHeight INT", 12},
        {"fVSFColor INT", 12}, {"fVSBColor INT", 12}, {"fVSOColor INT", 12}, {"fVSFontSize INT", 12},
        {"fVSFontName VARCHAR(128)", 12}, {"fVSPatternName VARCHAR(128)", 12},
        {"fVSIconName VARCHAR(128)", 12}}},
      {"VSTag", 12, 99,
       {{"fID INT PRIMARY KEY", 12}, {"fZero INT", 12}, {"fStartType INT", 12}, {"fStartID INT", 12},
        {"fEndType INT", 12}, {"fEndID INT", 12}}},
  };
  return layouts;
}

}  // namespace

// The assertions return from this function only, so after a failure the caller carries on with a
// half-built file.
void MakeOldFile(const std::string& path, int version, int versionRow) {
  RawDb db(path);
  ASSERT_TRUE(db.Exec("CREATE TABLE OB_QELLib (fUserType INT, fDBType INT, fObjNo INT, fObjFreeNo INT, "
                      "fTypeName VARCHAR(128));"));
  // The row of user type 0 carries the version in fDBType; in the table rows below, the same
  // column holds the kind.
  ASSERT_TRUE(db.Exec("INSERT INTO OB_QELLib VALUES(0, " + std::to_string(versionRow) + ", 0, 0, NULL);"));
  // The kinds run parallel to kTables. Tables with the same columns share one: TagD and FileD have
  // 2, while NTag, FTag and VSTag have 4.
  static const int kinds[19] = {1, 2, 2, 3, 4, 4, 5, 6, 7, 8, 9, 16, 17, 18, 19, 20, 21, 22, 4};
  // The three property tables arrive with version 10, and VP, GPSLog, VStyle and VSTag with
  // version 12. These counts must agree with the since values of the layouts, or the file would
  // list tables it does not have.
  int rows = version >= 12 ? 19 : version >= 10 ? 15 : 12;
  for (int i = 0; i < rows; ++i)
    ASSERT_TRUE(db.Exec("INSERT INTO OB_QELLib VALUES(" + std::to_string(i + 1) + ", " +
                        std::to_string(kinds[i]) + ", 0, 0, '" + kTables[i] + "');"));
  for (const Layout& l : i_Layouts()) {
    // Version 11 takes the first WP entry and skips the second; version 12 does the reverse.
    if (version < l.since || version > l.until) continue;
    std::string sql = std::string("CREATE TABLE ") + l.table + " (";
    bool first = true;
    for (const Col& c : l.cols) {
      // For version 9, WP loses fPosX and fPosY, which start at 11, and ends with fAltitude.
      // Skipping happens before the comma is added, so first stays right.
      if (c.since > version) continue;
      if (!first) sql += ", ";
      sql += c.def;
      first = false;
    }
    ASSERT_TRUE(db.Exec(sql + ");")) << sql;
  }
}

// ---- OpenStore ------------------------------------------------------------

OpenStore::OpenStore(const std::string& name) : path(dir.file(name)), wpath(U(path)) {}

// The body runs before the members are destroyed, so the file is closed while its folder still
// exists.
OpenStore::~OpenStore() {
  if (store) store->Close();
}

// Replaces the store object, so pointers taken from the earlier store must be fetched again.
bool OpenStore::Open() {
  store = std::make_unique<qelStore_C>();
  return store->Open(qelTableList, wpath.c_str(), nullptr);
}

bool OpenStore::Reopen() {
  if (store) store->Close();
  return Open();
}

// Gives false without a store or a database object, so it can be called before Open.
bool OpenStore::Sql(const std::u16string& sql) {
  return store && store->GetDB() && store->GetDB()->GetConn()->RunOnce(sql.c_str());
}

// Also gives -1 when the SQL does not compile, so a stored -1 cannot be told from a failure.
int64_t QueryInt(qelDBConn_C* conn, const std::string& sql) {
  std::u16string text = U(sql);
  if (!conn->Prepare(text.c_str())) return -1;
  bool row = false;
  conn->Step(&row);
  // Columns count from 1 on this connection, unlike the 0 of the plain SQLite calls in RawDb.
  int64_t n = row ? conn->ColumnInt(1) : -1;
  conn->Finalize();
  return n;
}

int64_t OpenStore::Int(const std::string& sql) { return QueryInt(store->GetDB()->GetConn(), sql); }

// Counts all rows whatever their fZero holds.
int64_t OpenStore::Count(const std::string& table) { return Int("SELECT COUNT(*) FROM " + table + ";"); }

// The trigger fires once per updated row, so an UPDATE of three rows adds 3; inserts and deletes
// add nothing. Calling it again sets the count back to 0, but triggers of tables named earlier
// stay and keep adding to the same counter.
void OpenStore::CountWrites(const std::string& table) {
  EXPECT_TRUE(Sql(u"CREATE TEMP TABLE IF NOT EXISTS writes (n INT);"));
  EXPECT_TRUE(Sql(u"DELETE FROM writes;"));
  EXPECT_TRUE(Sql(u"INSERT INTO writes VALUES (0);"));
  EXPECT_TRUE(Sql(U("CREATE TEMP TRIGGER IF NOT EXISTS count_" + table + " AFTER UPDATE ON " + table +
                    " BEGIN UPDATE writes SET n = n + 1; END;")));
}

// Gives -1 if CountWrites has not run on this connection, since the table is then missing.
int64_t OpenStore::Writes() { return Int("SELECT n FROM temp.writes;"); }

}  // namespace mt
