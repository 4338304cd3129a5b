// The project database: schema of a new file, the summary check, saving and
// transactions, and upgrades of files of versions 9 to 13.
#include "qelDB.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "kyPtrList.h"
#include "kyUnicode.h"
#include "modelTestUtil.h"
#include "qelDBConn.h"
#include "qelDBUpgrade.h"
#include "qelObjTable.h"

namespace {

using mt::RawDb;
using mt::U;

// The columns after fID and fZero of each storage kind, as a new file holds them.
const std::map<int, std::string> kKindColumns = {
    {1, "fName VARCHAR(256), fIcon VARCHAR(256), fParentID INT, fValID INT, fOrder INT, fUserFlag INT, "
        "fVStyleID INT"},
    {2, "fName VARCHAR(256), fObjType INT, fDescription VARCHAR(256), fUserText TEXT"},
    {3, "fName VARCHAR(256), fParentID INT, fObjType INT, fNextID INT, fPrevID INT, fUserFlag INT"},
    {4, "fStartType INT, fStartID INT, fEndType INT, fEndID INT"},
    {5, "fStartType INT, fStartID INT, fEndType INT, fEndID INT, fValue TEXT"},
    {6, "fParentID INT, fPosX INT, fPosY INT, fLongitude DOUBLE, fLatitude DOUBLE, fName TEXT"},
    {7, "fName VARCHAR(128), fTypeID INT, fMapID INT, fLongitude DOUBLE, fLatitude DOUBLE, fRealLong DOUBLE, "
        "fRealLati DOUBLE, fAltitude DOUBLE"},
    {8, "fParentID INT, fNextID INT, fGPSLogID INT, fMapID INT, fPosX INT, fPosY INT, fLongitude DOUBLE, "
        "fLatitude DOUBLE, fAltitude DOUBLE, fOrder INT, fTemperature DOUBLE, fMBar DOUBLE, fBPM DOUBLE, "
        "fRPM DOUBLE"},
    {9, "fName VARCHAR(256), fTypeID INT, fIsGroup INT, fParentID INT, fVPID INT, fStartID INT, fEndID INT, "
        "f1stWPID INT, fLstWPID INT, fMapID INT"},
    {16, "fName VARCHAR(256), fFile VARCHAR(256), fParentID INT, fBeCal INT, fOrder INT, fMapLevel INT, "
         "fMapGSize INT, fMapWidth INT, fMapHeight INT, fMapGlobal INT, fMapLBLong DOUBLE, fMapLBLati DOUBLE, "
         "fMapLULong DOUBLE, fMapLULati DOUBLE, fMapRULong DOUBLE, fMapRULati DOUBLE, fMapRBLong DOUBLE, "
         "fMapRBLati DOUBLE"},
    {17, "fName VARCHAR(256), fObjType INT, fObjID INT, fUserFlag INT, fValue INT"},
    {18, "fName VARCHAR(256), fObjType INT, fObjID INT, fUserFlag INT, fValue DOUBLE"},
    {19, "fName VARCHAR(256), fObjType INT, fObjID INT, fUserFlag INT, fValue TEXT"},
    {20, "fName VARCHAR(128), fTypeID INT, fParentID INT, fPOIID INT, fWPID INT, fVPID INT, fOrder INT"},
    {21, "fGPSTime1 INT, fGPSTime2 INT, fGPSSpeed DOUBLE, fGSensorX DOUBLE, fGSensorY DOUBLE, fGSensorZ DOUBLE"},
    {22, "fName VARCHAR(256), fVSDefineType INT, fVSStyleType INT, fVSPattern INT, fVSWidth INT, fVSHeight INT, "
         "fVSFColor INT, fVSBColor INT, fVSOColor INT, fVSFontSize INT, fVSFontName VARCHAR(128), "
         "fVSPatternName VARCHAR(128), fVSIconName VARCHAR(128)"},
};
const int kKinds[19] = {1, 2, 2, 3, 4, 4, 5, 6, 7, 8, 9, 16, 17, 18, 19, 20, 21, 22, 4};

std::vector<std::string> ExpectedSummary() {
  std::vector<std::string> rows = {"0|14|0|0|NULL"};
  for (int i = 0; i < 19; ++i)
    rows.push_back(std::to_string(i + 1) + "|" + std::to_string(kKinds[i]) + "|0|0|" + mt::kTables[i]);
  return rows;
}

// Every table's columns (name and type) and the summary rows without counts.
std::string SchemaOf(const std::string& path) {
  RawDb raw(path);
  std::string s;
  for (const char* t : mt::kTables) {
    s += std::string(t) + ":";
    for (const std::string& c : raw.Columns(t)) s += " " + c;
    s += "\n";
  }
  for (const std::string& r : raw.Rows("SELECT fUserType, fDBType, fTypeName FROM OB_QELLib ORDER BY rowid"))
    s += r + "\n";
  return s;
}

TEST(qelDB, NewFileHasSummaryRowsAndAllTables) {
  mt::OpenStore s;
  ASSERT_TRUE(s.Open());
  for (int ut = 1; ut <= 19; ++ut) EXPECT_EQ(s.store->GetDB()->TableOf(ut)->CountOf(false), 0u) << ut;
  s.store->Close();

  RawDb raw(s.path);
  EXPECT_EQ(raw.Rows("SELECT * FROM OB_QELLib ORDER BY rowid"), ExpectedSummary());
  EXPECT_EQ(raw.Text("SELECT sql FROM sqlite_master WHERE name = 'OB_QELLib'"),
            "CREATE TABLE OB_QELLib (fUserType INT, fDBType INT, fObjNo INT, fObjFreeNo INT, "
            "fTypeName VARCHAR(128))");
  for (int i = 0; i < 19; ++i) {
    std::string table = mt::kTables[i];
    EXPECT_EQ(raw.Text("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = '" + table + "'"),
              "CREATE TABLE " + table + " (fID INT PRIMARY KEY, fZero INT, " + kKindColumns.at(kKinds[i]) + ")");
  }
  EXPECT_EQ(raw.Int("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'"), 20);
  // Opened through the UTF-16 interface, the file keeps its texts in UTF-16.
  EXPECT_EQ(raw.Text("PRAGMA encoding"), "UTF-16le");
}

TEST(qelDB, CurrentFileIsOpenedUnchanged) {
  mt::OpenStore s;
  ASSERT_TRUE(s.Open());
  s.store->Close();
  RawDb before(s.path);
  auto schema = before.Rows("SELECT sql FROM sqlite_master ORDER BY name");
  ASSERT_TRUE(s.Open());
  s.store->Close();
  RawDb after(s.path);
  EXPECT_EQ(after.Rows("SELECT sql FROM sqlite_master ORDER BY name"), schema);
  EXPECT_EQ(after.Rows("SELECT * FROM OB_QELLib ORDER BY rowid"), ExpectedSummary());
}

// Files the summary check refuses; the refused file stays byte for byte as it was.
TEST(qelDB, RefusedFilesAreLeftUntouched) {
  struct Case {
    const char* what;
    const char* sql;
  } cases[] = {
      {"version 15", "UPDATE OB_QELLib SET fDBType = 15 WHERE fUserType = 0"},
      {"version 8", "UPDATE OB_QELLib SET fDBType = 8 WHERE fUserType = 0"},
      {"negative version", "UPDATE OB_QELLib SET fDBType = -1 WHERE fUserType = 0"},
      {"row missing", "DELETE FROM OB_QELLib WHERE fUserType = 19"},
      {"other storage kind", "UPDATE OB_QELLib SET fDBType = 5 WHERE fUserType = 6"},
      {"name differs in case", "UPDATE OB_QELLib SET fTypeName = 'typeD' WHERE fUserType = 1"},
      {"rows out of order", "UPDATE OB_QELLib SET fUserType = 3 - fUserType WHERE fUserType IN (1, 2)"},
      {"no version row", "DELETE FROM OB_QELLib"},
      {"count above the rows", "UPDATE OB_QELLib SET fObjNo = 2 WHERE fUserType = 9"},
      {"no summary table", "DROP TABLE OB_QELLib"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mt::OpenStore s;
    ASSERT_TRUE(s.Open());
    s.store->Close();
    {
      RawDb raw(s.path);
      ASSERT_TRUE(raw.Exec(c.sql));
    }
    auto bytes = testenv::ReadBytes(s.path);
    EXPECT_FALSE(s.Open());
    EXPECT_EQ(s.store->GetState(), qelStore_C::stFailed);
    s.store->Close();
    EXPECT_EQ(testenv::ReadBytes(s.path), bytes);
  }
}

// SQL that rewrites the stored definition of a table in place, as another
// tool could: the rows stay as they are.
std::string Redefine(const std::string& table, const std::string& from, const std::string& to) {
  return "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, '" + from + "', '" + to +
         "') WHERE name = '" + table + "'; PRAGMA writable_schema = OFF;";
}

// The columns of a table as a new file holds them: name and declared type.
std::vector<std::pair<std::string, std::string>> KindColumns(int kind) {
  std::vector<std::pair<std::string, std::string>> cols = {{"fID", "INT"}, {"fZero", "INT"}};
  const std::string& all = kKindColumns.at(kind);
  for (size_t at = 0; at < all.size();) {
    size_t end = all.find(", ", at);
    if (end == std::string::npos) end = all.size();
    const std::string def = all.substr(at, end - at);
    cols.emplace_back(def.substr(0, def.find(' ')), def.substr(def.find(' ') + 1));
    at = end + 2;
  }
  return cols;
}

// What a table tool's "modify table" runs: the table written out from the
// tool's own model under a scratch name (each column quoted on a line of its
// own, a tab before its type, the key as a table constraint), the rows
// copied, the table dropped and the copy renamed into place. cols: name and
// the rest of each column's line; copied: the columns copied ("*": all).
// constraint: a table constraint's line before the key's.
std::string ToolModify(const std::string& table, const std::vector<std::pair<std::string, std::string>>& cols,
                       const std::string& key, const std::string& copied = "*", const std::string& tail = "",
                       const std::string& constraint = "") {
  const std::string temp = "sqlb_temp_table_1";
  std::string sql = "CREATE TABLE \"" + temp + "\" (\n";
  for (size_t i = 0; i < cols.size(); ++i)
    sql += "\t\"" + cols[i].first + "\"\t" + cols[i].second + (i + 1 < cols.size() || !key.empty() ? ",\n" : "\n");
  if (!constraint.empty()) sql += "\t" + constraint + (key.empty() ? "\n" : ",\n");
  if (!key.empty()) sql += "\tPRIMARY KEY(\"" + key + "\")\n";
  sql += ")" + tail + ";";
  const std::string into = copied == "*" ? temp : temp + " (" + copied + ")";
  return "PRAGMA foreign_keys = 0; BEGIN; " + sql + " INSERT INTO " + into + " SELECT " + copied + " FROM \"" +
         table + "\"; DROP TABLE \"" + table + "\"; ALTER TABLE \"" + temp + "\" RENAME TO \"" + table +
         "\"; COMMIT; PRAGMA foreign_keys = 1;";
}

// The tool's "modify table" of POI with one column's line changed.
std::string ToolModifyPOI(const std::string& column, const std::string& line, const std::string& tail = "") {
  auto cols = KindColumns(7);
  for (auto& c : cols)
    if (c.first == column) c.second = line;
  return ToolModify("POI", cols, "fID", "*", tail);
}

// The same, from what SQLite says the file's table is: the tool's model
// of it, defaults included.
bool ToolModifyAsIs(RawDb& raw, const std::string& table) {
  std::vector<std::pair<std::string, std::string>> cols;
  std::string key;
  for (const std::string& row : raw.Rows("SELECT name || '|' || type || '|' || ifnull(dflt_value, '') || '|' || pk "
                                         "FROM pragma_table_info('" + table + "')")) {
    std::vector<std::string> f;
    for (size_t at = 0;;) {
      const size_t bar = row.find('|', at);
      f.push_back(row.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
      if (bar == std::string::npos) break;
      at = bar + 1;
    }
    if (f.size() != 4) return false;
    cols.emplace_back(f[0], f[1] + (f[2].empty() ? "" : " DEFAULT " + f[2]));
    if (f[3] != "0") key = f[0];
  }
  return !cols.empty() && raw.Exec(ToolModify(table, cols, key));
}

// A file is outside input: anything in its schema that the program does not
// make (code that would run on our writes, a view that takes none, objects
// that would travel on, a table definition other than the program's own
// text) refuses it before anything is written, and SQLite's own objects do
// not. A file that opens takes an edit, passes the check before packing and
// opens again with the edit.
TEST(qelDB, FilesWithObjectsOfTheirOwnAreRefusedUntouched) {
  struct Case {
    const char* what;
    std::string sql;
    bool opens;
    bool ownObjects;  // what a check of the objects alone (before an export) says
  } cases[] = {
      {"trigger on the points", "CREATE TRIGGER t AFTER UPDATE ON WP BEGIN DELETE FROM POI; END", false, false},
      {"trigger on the summary", "CREATE TRIGGER t BEFORE UPDATE ON OB_QELLib BEGIN SELECT 1; END", false, false},
      {"view in place of a table",
       "ALTER TABLE POI RENAME TO P2; CREATE VIEW POI AS SELECT * FROM P2", false, false},
      {"view beside the tables", "CREATE VIEW v AS SELECT fName FROM POI", false, false},
      {"table of its own", "CREATE TABLE notes (t TEXT)", false, false},
      {"virtual table", "CREATE VIRTUAL TABLE ft USING fts5(t)", false, false},
      {"index of its own", "CREATE INDEX byName ON POI (fName)", false, false},
      {"unique name column",
       "DROP TABLE CP; CREATE TABLE CP (fID INT PRIMARY KEY, fZero INT, fParentID INT, fPosX INT, fPosY INT, "
       "fLongitude DOUBLE, fLatitude DOUBLE, fName TEXT UNIQUE ON CONFLICT REPLACE)", false, false},
      {"column added", "ALTER TABLE POI ADD fExtra INT", false, false},
      {"generated column", "ALTER TABLE POI ADD fUpper TEXT AS (upper(fName))", false, false},
      {"columns renamed", "ALTER TABLE POI RENAME COLUMN fName TO fTitle", false, false},
      {"summary column added", "ALTER TABLE OB_QELLib ADD fMore INT", false, false},
      // Constraints and types of the file's own: each would change what our
      // writes do (a move north of the CHECK silently not kept).
      {"column CHECK", Redefine("POI", "fRealLati DOUBLE", "fRealLati DOUBLE CHECK (fRealLati < 48.15)"), false,
       false},
      {"table CHECK", Redefine("POI", "fAltitude DOUBLE)", "fAltitude DOUBLE, CHECK (fRealLati < 48.15))"), false,
       false},
      {"NOT NULL ON CONFLICT IGNORE",
       Redefine("POI", "fName VARCHAR(128)", "fName VARCHAR(128) NOT NULL ON CONFLICT IGNORE"), false, false},
      {"NOT NULL ON CONFLICT REPLACE",
       Redefine("OB_QELLib", "fObjNo INT", "fObjNo INT NOT NULL ON CONFLICT REPLACE DEFAULT 0"), false, false},
      {"COLLATE", Redefine("POI", "fName VARCHAR(128)", "fName VARCHAR(128) COLLATE NOCASE"), false, false},
      {"STRICT",
       "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = sql || ' STRICT' WHERE name = 'NTag'; "
       "PRAGMA writable_schema = OFF;",
       false, false},
      {"DEFAULT expression", Redefine("POI", "fAltitude DOUBLE", "fAltitude DOUBLE DEFAULT (abs(-5))"), false,
       false},
      {"an upgrade's DEFAULT on a column it does not add", Redefine("POI", "fTypeID INT", "fTypeID INT DEFAULT 0"),
       false, false},
      {"declared type changed", Redefine("POI", "fRealLati DOUBLE", "fRealLati TEXT"), false, false},
      // SQLite's rename writes the name quoted and keeps the rest: what the
      // rest holds of the file's own still refuses it.
      {"CHECK kept through a rename",
       Redefine("POI", "fRealLati DOUBLE", "fRealLati DOUBLE CHECK (fRealLati < 48.15)") +
           "ALTER TABLE POI RENAME TO p; ALTER TABLE p RENAME TO POI",
       false, false},
      {"DEFAULT expression kept through a rename",
       Redefine("POI", "fAltitude DOUBLE", "fAltitude DOUBLE DEFAULT (abs(-5))") +
           "PRAGMA legacy_alter_table = ON; ALTER TABLE POI RENAME TO p; ALTER TABLE p RENAME TO POI",
       false, false},
      {"comment before the columns", Redefine("NTag", "CREATE TABLE NTag (", "CREATE TABLE NTag /* x */ ("), false,
       false},
      {"name of another table", Redefine("NTag", "CREATE TABLE NTag (", "CREATE TABLE \"FTag\" ("), false, false},
      {"summary type changed", Redefine("OB_QELLib", "fTypeName VARCHAR(128)", "fTypeName BLOB"), false, false},
      // What a table tool writes when the user changes more than the
      // layout: each still refused.
      {"tool: CHECK", ToolModifyPOI("fAltitude", "DOUBLE CHECK (\"fAltitude\" < 1)"), false, false},
      {"tool: table CHECK", ToolModify("POI", KindColumns(7), "fID", "*", "", "CHECK (\"fRealLati\" < 48.15)"), false,
       false},
      {"tool: DEFAULT other than an upgrade's", ToolModifyPOI("fAltitude", "DOUBLE DEFAULT 5"), false, false},
      {"tool: DEFAULT on a column no upgrade adds", ToolModifyPOI("fTypeID", "INT DEFAULT 0"), false, false},
      {"tool: generated column",
       ToolModify("POI", [] { auto c = KindColumns(7); c.emplace_back("fUpper", "TEXT GENERATED ALWAYS AS (upper(fName))"); return c; }(),
                  "fID", "fID, fZero, fName, fTypeID, fMapID, fLongitude, fLatitude, fRealLong, fRealLati, fAltitude"),
       false, false},
      {"tool: column added",
       ToolModify("POI", [] { auto c = KindColumns(7); c.emplace_back("fExtra", "INT"); return c; }(), "fID",
                  "fID, fZero, fName, fTypeID, fMapID, fLongitude, fLatitude, fRealLong, fRealLati, fAltitude"),
       false, false},
      // Its objects are the program's own (an older file has fewer columns):
      // refused once they are read.
      {"tool: column dropped",
       ToolModify("POI", [] { auto c = KindColumns(7); c.pop_back(); return c; }(), "fID",
                  "fID, fZero, fName, fTypeID, fMapID, fLongitude, fLatitude, fRealLong, fRealLati"),
       false, true},
      {"tool: column renamed",
       ToolModify("POI", [] { auto c = KindColumns(7); c[2].first = "fTitle"; return c; }(), "fID"), false, false},
      {"tool: WITHOUT ROWID", ToolModify("POI", KindColumns(7), "fID", "*", " WITHOUT ROWID"), false, false},
      {"tool: COLLATE", ToolModifyPOI("fName", "VARCHAR(128) COLLATE NOCASE"), false, false},
      {"tool: NOT NULL", ToolModifyPOI("fName", "VARCHAR(128) NOT NULL"), false, false},
      {"tool: UNIQUE", ToolModifyPOI("fName", "VARCHAR(128) UNIQUE"), false, false},
      {"tool: foreign key", ToolModifyPOI("fTypeID", "INT REFERENCES \"TypeD\"(\"fID\")"), false, false},
      {"tool: key on another column", ToolModify("POI", KindColumns(7), "fName"), false, false},
      {"tool: key descending", ToolModify("POI", [] { auto c = KindColumns(7); c[0].second = "INT PRIMARY KEY DESC"; return c; }(), ""),
       false, false},
      {"tool: key with a conflict clause",
       ToolModify("POI", KindColumns(7), "fID", "*", "", "").replace(
           ToolModify("POI", KindColumns(7), "fID", "*", "", "").find("(\"fID\")"), 7, "(\"fID\") ON CONFLICT REPLACE"),
       false, false},
      {"tool: key as the rowid", ToolModifyPOI("fID", "INTEGER"), false, false},
      {"tool: type changed", ToolModifyPOI("fRealLati", "REAL"), false, false},
      {"tool: comment", ToolModifyPOI("fName", "VARCHAR(128) /* note */"), false, false},
      // Impostors under SQLite's own names.
      {"virtual table named sqlite_stat1",
       "PRAGMA writable_schema = ON; INSERT INTO sqlite_master VALUES ('table', 'sqlite_stat1', 'sqlite_stat1', 0, "
       "'CREATE VIRTUAL TABLE sqlite_stat1 USING fts3tokenize(simple)'); PRAGMA writable_schema = OFF;",
       false, false},
      {"sqlite_stat1 with a CHECK of its own",
       "ANALYZE; " + Redefine("sqlite_stat1", "stat)", "stat CHECK (length(stat) > 0))"), false, false},
      {"statistics of ANALYZE", "ANALYZE", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mt::OpenStore s;
    ASSERT_TRUE(s.Open());
    ASSERT_NE(s.store->CreatePOI(qelUT_POI, u"p", kyIntPoint_S(), kyGeoPoint_S(8, 48, 0), 0, nullptr, nullptr),
              nullptr);
    s.store->Close();
    {
      RawDb raw(s.path);
      ASSERT_TRUE(raw.Exec(c.sql));
    }
    auto bytes = testenv::ReadBytes(s.path);
    EXPECT_EQ(s.Open(), c.opens);
    if (c.opens) {
      auto* poi = static_cast<qelPOI_C*>(s.store->GetObject(qelUT_POI, 1));
      ASSERT_NE(poi, nullptr);
      poi->SetCoord(kyGeoPoint_S(8, 48.5, 0));
      EXPECT_TRUE(s.store->Save());
    }
    s.store->Close();
    if (!c.opens) {
      EXPECT_EQ(testenv::ReadBytes(s.path), bytes);
    }
    EXPECT_EQ(qelDB_C::HoldsOnlyOwnObjects(s.wpath.c_str()), c.ownObjects);
    if (c.opens) {
      ASSERT_TRUE(s.Open());
      auto* poi = static_cast<qelPOI_C*>(s.store->GetObject(qelUT_POI, 1));
      ASSERT_NE(poi, nullptr);
      EXPECT_EQ(poi->fRealLati, 48.5);
    }
  }
  // An older file with a trigger of its own is refused before its upgrade
  // writes anything.
  mt::OpenStore s;
  mt::MakeOldFile(s.path, 11, 11);
  {
    RawDb raw(s.path);
    ASSERT_TRUE(raw.Exec("CREATE TRIGGER t BEFORE UPDATE ON OB_QELLib BEGIN SELECT 1; END"));
  }
  auto bytes = testenv::ReadBytes(s.path);
  EXPECT_FALSE(s.Open());
  s.store->Close();
  EXPECT_EQ(testenv::ReadBytes(s.path), bytes);
}

// Files of every version and files that SQLite itself reshaped (statistics,
// a rebuilt file, other page sizes, texts in UTF-8) are the program's own:
// they open, take an edit, pass the check before packing and open again.
// An upgraded file keeps the column texts its upgrade wrote.
TEST(qelDB, LegitimateFilesOpenEditAndReopen) {
  struct Case {
    const char* what;
    int version;        // 0: a file the store makes (UTF-16), else one made elsewhere (UTF-8)
    std::string after;  // run once the file is made
  } cases[] = {
      {"version 9", 9, ""},
      {"version 10", 10, ""},
      {"version 11", 11, ""},
      {"version 12", 12, ""},
      {"version 13", 13, ""},
      {"version 14, texts in UTF-8", 14, ""},
      {"after ANALYZE", 0, "ANALYZE"},
      {"after VACUUM", 0, "VACUUM"},
      {"page size 1024", 0, "PRAGMA page_size = 1024; VACUUM"},
      {"page size 65536", 0, "PRAGMA page_size = 65536; VACUUM"},
      {"name quoted with brackets", 0, "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = "
                                       "replace(sql, 'CREATE TABLE NTag (', 'CREATE TABLE [ntag](') WHERE name = "
                                       "'NTag'; PRAGMA writable_schema = OFF;"},
      {"name quoted with backticks", 0, "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = "
                                        "replace(sql, 'CREATE TABLE NTag (', 'CREATE TABLE `NTag`\n  (') WHERE "
                                        "name = 'NTag'; PRAGMA writable_schema = OFF;"},
      // A table tool's "modify table" with the key on its column, the
      // name and types in other quotes and cases.
      {"tool: key on its column", 0,
       ToolModify("POI", [] { auto c = KindColumns(7); c[0].second = "INT PRIMARY KEY"; return c; }(), "")},
      {"tool: other quotes and cases", 0,
       "CREATE TABLE [t] ( `fID` int  PRIMARY   KEY, [fZero] Int, \"fName\"\r\nvarchar(128) , fTypeID INT, fMapID "
       "INT, fLongitude double, fLatitude DOUBLE, fRealLong DOUBLE, fRealLati DOUBLE, fAltitude DOUBLE); INSERT "
       "INTO t SELECT * FROM POI; DROP TABLE POI; ALTER TABLE t RENAME TO poi;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mt::OpenStore s;
    if (c.version) {
      mt::MakeOldFile(s.path, c.version, c.version);
    } else {
      ASSERT_TRUE(s.Open());
      s.store->Close();
    }
    {
      RawDb raw(s.path);
      ASSERT_TRUE(raw.Exec(c.after));
      EXPECT_EQ(raw.Text("PRAGMA encoding"), c.version ? "UTF-8" : "UTF-16le");
    }
    ASSERT_TRUE(s.Open());
    ASSERT_NE(s.store->CreatePOI(qelUT_POI, u"Caf\u00e9", kyIntPoint_S(), kyGeoPoint_S(8, 48.5, 0), 0, nullptr,
                                 nullptr),
              nullptr);
    EXPECT_TRUE(s.store->Save());
    s.store->Close();
    EXPECT_TRUE(qelDB_C::HoldsOnlyOwnObjects(s.wpath.c_str()));
    // Twice: the second open reads what the first (and its upgrade) wrote.
    for (int round = 0; round < 2; ++round) {
      ASSERT_TRUE(s.Open());
      auto* poi = static_cast<qelPOI_C*>(s.store->GetObject(qelUT_POI, 1));
      ASSERT_NE(poi, nullptr);
      EXPECT_EQ(std::u16string(poi->fName), u"Caf\u00e9");
      EXPECT_EQ(poi->fRealLati, 48.5);
      s.store->Close();
    }
  }
}

// What a user's SQLite tool leaves of a table it renamed or rebuilt without
// changing it, in files of every version: the rename round trip of sqlite3
// (SQLite then writes the name quoted, with or without its older rename
// rules) and a browser tool's "modify table" (the same definition under a
// scratch name, the rows copied, the table dropped and the copy renamed).
// Each such file opens, takes an edit and opens again with it.
TEST(qelDB, TablesRenamedOrRebuiltByAUsersToolOpenEditAndReopen) {
  auto renameRoundTrip = [](const std::string& table) {
    return "ALTER TABLE " + table + " RENAME TO " + table + "_tmp; ALTER TABLE " + table + "_tmp RENAME TO " +
           table + ";";
  };
  auto rebuild = [](RawDb& raw, const std::string& table) {
    std::string sql = raw.Text("SELECT sql FROM sqlite_master WHERE name = '" + table + "'");
    const std::string head = "CREATE TABLE " + table + " (";
    if (sql.compare(0, head.size(), head) != 0) return false;
    sql = "CREATE TABLE \"sqlb_temp_table_1\" (" + sql.substr(head.size());
    return raw.Exec("PRAGMA foreign_keys = 0; BEGIN; " + sql + "; INSERT INTO sqlb_temp_table_1 SELECT * FROM " +
                    table + "; DROP TABLE " + table + "; ALTER TABLE sqlb_temp_table_1 RENAME TO " + table +
                    "; COMMIT; PRAGMA foreign_keys = 1;");
  };
  // kModifyAll: the tool's "modify table" of every table, the summary
  // included, written from its own model; kOpenThenModifyAll: the same once
  // the program has opened (and upgraded) the file, its added columns with
  // their defaults.
  enum Tool { kRename, kLegacyRename, kRebuild, kModifyAll, kOpenThenModifyAll };
  for (int version : {0, 9, 10, 11, 12, 13, 14}) {
    for (Tool tool : {kRename, kLegacyRename, kRebuild, kModifyAll, kOpenThenModifyAll}) {
      SCOPED_TRACE("version " + std::to_string(version) + ", tool " + std::to_string(tool));
      mt::OpenStore s;
      if (version) {
        mt::MakeOldFile(s.path, version, version);
        if (tool == kOpenThenModifyAll) {
          ASSERT_TRUE(s.Open());
          EXPECT_TRUE(s.store->Save());
          s.store->Close();
        }
      } else {
        ASSERT_TRUE(s.Open());
        ASSERT_NE(s.store->CreatePOI(qelUT_POI, u"old", kyIntPoint_S(), kyGeoPoint_S(8, 48, 0), 0, nullptr, nullptr),
                  nullptr);
        EXPECT_TRUE(s.store->Save());
        s.store->Close();
      }
      {
        RawDb raw(s.path);
        switch (tool) {
          case kRename: ASSERT_TRUE(raw.Exec(renameRoundTrip("WP") + renameRoundTrip("POI"))); break;
          case kLegacyRename:
            ASSERT_TRUE(raw.Exec("PRAGMA legacy_alter_table = ON; " + renameRoundTrip("WP") +
                                 renameRoundTrip("POI") + renameRoundTrip("OB_QELLib")));
            break;
          case kRebuild:
            ASSERT_TRUE(rebuild(raw, "WP"));
            ASSERT_TRUE(rebuild(raw, "POI"));
            break;
          case kModifyAll:
          case kOpenThenModifyAll: {
            const std::vector<std::string> tables = raw.Rows("SELECT name FROM sqlite_master WHERE type = 'table'");
            ASSERT_GE(tables.size(), 13u);
            for (const std::string& t : tables) ASSERT_TRUE(ToolModifyAsIs(raw, t)) << t;
            EXPECT_EQ(raw.Text("SELECT substr(sql, 1, 45) FROM sqlite_master WHERE name = 'WP'"),
                      "CREATE TABLE \"WP\" (\n\t\"fID\"\tINT,\n\t\"fZero\"\tINT,");
            break;
          }
        }
        EXPECT_EQ(raw.Text("SELECT substr(sql, 1, 19) FROM sqlite_master WHERE name = 'WP'"),
                  "CREATE TABLE \"WP\" (");
      }
      EXPECT_TRUE(qelDB_C::HoldsOnlyOwnObjects(s.wpath.c_str()));
      ASSERT_TRUE(s.Open());
      const int32_t id = version ? 1 : 2;
      ASSERT_NE(s.store->CreatePOI(qelUT_POI, u"Caf\u00e9", kyIntPoint_S(), kyGeoPoint_S(8, 48.5, 0), 0, nullptr,
                                   nullptr),
                nullptr);
      EXPECT_TRUE(s.store->Save());
      s.store->Close();
      EXPECT_TRUE(qelDB_C::HoldsOnlyOwnObjects(s.wpath.c_str()));
      ASSERT_TRUE(s.Open());
      auto* poi = static_cast<qelPOI_C*>(s.store->GetObject(qelUT_POI, id));
      ASSERT_NE(poi, nullptr);
      EXPECT_EQ(std::u16string(poi->fName), u"Caf\u00e9");
      EXPECT_EQ(poi->fRealLati, 48.5);
      if (!version) {
        poi = static_cast<qelPOI_C*>(s.store->GetObject(qelUT_POI, 1));
        ASSERT_NE(poi, nullptr);
        EXPECT_EQ(std::u16string(poi->fName), u"old");
      }
      s.store->Close();
    }
  }
}

// A refused file names what it holds of its own: one of the program's
// tables under a definition of its own apart from an object the program
// never makes; or, when all it holds is the program's own, the row that a
// table lacks (deleted by another program), which the open refuses too.
TEST(qelDB, ARefusalNamesTheObjectAndWhy) {
  struct Case {
    std::string sql;
    bool definition;
    const char* type;
    const char* name;
    int32_t missingRow;
  } cases[] = {
      {Redefine("POI", "fRealLati DOUBLE", "fRealLati DOUBLE CHECK (fRealLati < 48.15)") +
           "ALTER TABLE POI RENAME TO p; ALTER TABLE p RENAME TO POI",
       true, "table", "POI", 0},
      {ToolModifyPOI("fAltitude", "DOUBLE CHECK (\"fAltitude\" < 1)"), true, "table", "POI", 0},
      {"CREATE TRIGGER t1 AFTER UPDATE ON WP BEGIN DELETE FROM POI; END", false, "trigger", "t1", 0},
      {"CREATE VIEW v1 AS SELECT fName FROM POI", false, "view", "v1", 0},
      {"CREATE TABLE notes (t TEXT)", false, "table", "notes", 0},
      // A row between others, and the last one.
      {"INSERT INTO VSTag VALUES (1, 0, 22, 1, 3, 1), (3, 0, 22, 1, 3, 2); "
       "UPDATE OB_QELLib SET fObjNo = 3 WHERE fTypeName = 'VSTag'",
       false, "table", "VSTag", 2},
      {"INSERT INTO VP VALUES (1, 0, 'a', 0, 1, 1, 1, 2, 1), (2, 0, 'b', 0, 1, 1, 2, 0, 2); "
       "UPDATE OB_QELLib SET fObjNo = 3 WHERE fTypeName = 'VP'",
       false, "table", "VP", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    mt::OpenStore s;
    ASSERT_TRUE(s.Open());
    s.store->Close();
    {
      RawDb raw(s.path);
      ASSERT_TRUE(raw.Exec(c.sql));
    }
    EXPECT_FALSE(s.Open());
    s.store->Close();
    qelDBRefusal_S why;
    EXPECT_TRUE(qelDB_C::FindRefusal(s.wpath.c_str(), &why));
    EXPECT_EQ(why.definition, c.definition);
    EXPECT_EQ(kyWcsToUtf8(why.type.c_str()), c.type);
    EXPECT_EQ(kyWcsToUtf8(why.name.c_str()), c.name);
    EXPECT_EQ(why.missingRow, c.missingRow);
  }
  // A file the open refuses for what it cannot name gives no reason here.
  mt::OpenStore s;
  ASSERT_TRUE(s.Open());
  s.store->Close();
  {
    RawDb raw(s.path);
    ASSERT_TRUE(raw.Exec("UPDATE OB_QELLib SET fDBType = 15 WHERE fUserType = 0"));
  }
  qelDBRefusal_S why;
  EXPECT_FALSE(qelDB_C::FindRefusal(s.wpath.c_str(), &why));
}

TEST(qelDB, NoPathNoDatabase) {
  qelStore_C store;
  EXPECT_FALSE(store.Open(qelTableList, nullptr, nullptr));
  EXPECT_EQ(store.GetState(), qelStore_C::stFailed);
  EXPECT_FALSE(store.Open(qelTableList, u"", nullptr));
  EXPECT_EQ(store.GetState(), qelStore_C::stFailed);
  EXPECT_FALSE(store.Save());
}

TEST(qelDB, SaveCommitsAndRewritesCounts) {
  mt::OpenStore s;
  ASSERT_TRUE(s.Open());
  qelDB_C* db = s.store->GetDB();
  EXPECT_TRUE(db->InTx());
  // Even the tables of a new file reach it only with the first save.
  {
    RawDb raw(s.path);
    EXPECT_EQ(raw.Int("SELECT COUNT(*) FROM sqlite_master"), 0);
  }
  ASSERT_TRUE(s.store->Save());
  for (int i = 0; i < 3; ++i)
    ASSERT_NE(s.store->CreatePOI(qelUT_POI, u"p", kyIntPoint_S(1, 2), kyGeoPoint_S(8, 50, 0), 0, nullptr, nullptr),
              nullptr);
  s.store->DeleteObject(s.store->GetObject(qelUT_POI, 2));
  // Another reader sees nothing before the save...
  {
    RawDb raw(s.path);
    EXPECT_EQ(raw.Int("SELECT COUNT(*) FROM POI"), 0);
  }
  ASSERT_TRUE(s.store->Save());
  EXPECT_FALSE(db->InTx());
  {
    RawDb raw(s.path);
    EXPECT_EQ(raw.Int("SELECT COUNT(*) FROM POI"), 3);
    EXPECT_EQ(raw.Text("SELECT fObjNo || ',' || fObjFreeNo FROM OB_QELLib WHERE fUserType = 9"), "3,1");
    EXPECT_EQ(raw.Int("SELECT COUNT(*) FROM OB_QELLib"), 20);
  }
  // ...and the next change opens a new transaction.
  s.store->CreatePOI(qelUT_POI, u"q", kyIntPoint_S(), kyGeoPoint_S(), 0, nullptr, nullptr);
  EXPECT_TRUE(db->InTx());
  // Closing commits as well.
  s.store->Close();
  RawDb raw(s.path);
  EXPECT_EQ(raw.Int("SELECT COUNT(*) FROM POI"), 3);  // id 2 was reused
  EXPECT_EQ(raw.Text("SELECT fName FROM POI WHERE fID = 2"), "q");
}

TEST(qelDB, CountsThatCannotBeWrittenKeepTheRowsUncommitted) {
  mt::OpenStore s;
  ASSERT_TRUE(s.Open());
  ASSERT_NE(s.store->CreatePOI(qelUT_POI, u"kept", kyIntPoint_S(), kyGeoPoint_S(), 0, nullptr, nullptr), nullptr);
  ASSERT_TRUE(s.store->Save());
  ASSERT_TRUE(s.Sql(u"CREATE TEMP TRIGGER refuse BEFORE UPDATE ON OB_QELLib BEGIN SELECT RAISE(ABORT, 'x'); END;"));
  for (int i = 0; i < 3; ++i)
    ASSERT_NE(s.store->CreatePOI(qelUT_POI, u"p", kyIntPoint_S(), kyGeoPoint_S(), 0, nullptr, nullptr), nullptr);
  // Rows without their counts would be lost at the next open: no commit.
  EXPECT_FALSE(s.store->Save());
  {
    RawDb raw(s.path);
    EXPECT_EQ(raw.Int("SELECT COUNT(*) FROM POI"), 1);
  }
  s.store->Close();
  ASSERT_TRUE(s.Open());
  EXPECT_EQ(s.store->GetDB()->TableOf(qelUT_POI)->CountOf(true), 1u);
  EXPECT_EQ(s.Count("POI"), 1);
}

TEST(qelDB, FailedCommitIsReportedAndRetried) {
  mt::OpenStore s;
  ASSERT_TRUE(s.Open());
  ASSERT_TRUE(s.store->Save());
  ASSERT_NE(s.store->CreateType(qelUT_TypeD, u"t", nullptr, nullptr, 9), nullptr);
  {
    // A reader in the middle of a read transaction keeps the file from being
    // written: the commit cannot take its lock.
    RawDb reader(s.path);
    ASSERT_TRUE(reader.Exec("BEGIN; SELECT COUNT(*) FROM TypeD;"));
    EXPECT_FALSE(s.store->Save());
    EXPECT_TRUE(s.store->GetDB()->InTx());  // the changes are still pending
    EXPECT_FALSE(s.store->GetDB()->LostChanges());
    reader.Exec("COMMIT;");
  }
  EXPECT_TRUE(s.store->Save());
  ASSERT_TRUE(s.Reopen());
  auto* t = static_cast<qelType_C*>(s.store->GetObject(qelUT_TypeD, 1));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(std::u16string(t->fName), u"t");
}

// A commit that hits a full disk is rolled back by SQLite: the changes are
// gone from the file but not from memory. Nothing is committed on top of
// the file on its own; once there is room the next save writes every row
// again from memory, later edits with them. A file-size limit stands in for
// the full disk.
TEST(qelDB, CommitRolledBackOnFullDiskIsWrittenAgainOnceThereIsRoom) {
  mt::OpenStore s;
  ASSERT_TRUE(s.Open());
  ASSERT_TRUE(s.store->Save());
  for (int i = 0; i < 2000; ++i)
    ASSERT_NE(s.store->CreatePOI(qelUT_POI, u"p", kyIntPoint_S(1, 2), kyGeoPoint_S(8, 50, 0), 0, nullptr, nullptr),
              nullptr);
  {
    const auto size = std::filesystem::file_size(s.path);
    struct sigaction ignore {}, old {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &old);
    rlimit oldLimit {};
    getrlimit(RLIMIT_FSIZE, &oldLimit);
    rlimit limit = oldLimit;
    limit.rlim_cur = static_cast<rlim_t>(size + 4096);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const bool saved = s.store->Save();
    // Still no room: the rewrite fails as well, and says so.
    const bool again = s.store->Save();
    setrlimit(RLIMIT_FSIZE, &oldLimit);
    sigaction(SIGXFSZ, &old, nullptr);
    EXPECT_FALSE(saved);
    EXPECT_FALSE(again);
  }
  qelDB_C* db = s.store->GetDB();
  EXPECT_TRUE(db->LostChanges());
  ASSERT_NE(s.store->CreateType(qelUT_TypeD, u"t", nullptr, nullptr, 9), nullptr);
  {
    RawDb raw(s.path);
    EXPECT_EQ(raw.Int("SELECT COUNT(*) FROM POI"), 0);
    EXPECT_EQ(raw.Int("SELECT COUNT(*) FROM TypeD"), 0);
  }
  EXPECT_TRUE(s.store->Save());
  EXPECT_FALSE(db->LostChanges());
  {
    RawDb raw(s.path);
    EXPECT_EQ(raw.Int("SELECT COUNT(*) FROM POI"), 2000);
    EXPECT_EQ(raw.Int("SELECT COUNT(*) FROM TypeD"), 1);
  }
  ASSERT_TRUE(s.Reopen());
  EXPECT_EQ(s.store->GetDB()->TableOf(qelUT_POI)->CountOf(true), 2000u);
  EXPECT_EQ(s.store->GetDB()->TableOf(qelUT_TypeD)->CountOf(true), 1u);
  ASSERT_NE(s.store->CreateType(qelUT_TypeD, u"u", nullptr, nullptr, 9), nullptr);
  EXPECT_TRUE(s.store->Save());
}

// A row that cannot be written (here a temporary trigger refuses it) is
// not reported by the setter that writes it: the store keeps the failure,
// every later save fails, and the close keeps the last saved state, which
// opens with its counts and rows in step.
TEST(qelDB, ARowWriteThatFailsFailsTheNextSaves) {
  mt::OpenStore s;
  ASSERT_TRUE(s.Open());
  qelPOI_C* p = s.store->CreatePOI(qelUT_POI, u"kept", kyIntPoint_S(), kyGeoPoint_S(8, 48, 0), 0, nullptr, nullptr);
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(s.store->Save());
  ASSERT_TRUE(s.Sql(u"CREATE TEMP TRIGGER refuse BEFORE UPDATE ON POI WHEN NEW.fRealLati > 48.15 "
                    u"BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
  ASSERT_NE(s.store->CreateType(qelUT_TypeD, u"t", nullptr, nullptr, 9), nullptr);
  p->SetCoord(kyGeoPoint_S(8, 48.5, 0));
  p->SetName(u"renamed", true);  // this row write goes through
  EXPECT_TRUE(s.store->GetDB()->LostChanges());
  EXPECT_FALSE(s.store->Save());
  EXPECT_FALSE(s.store->Save());
  s.store->Close();
  {
    RawDb raw(s.path);
    EXPECT_EQ(raw.Text("SELECT fName || ',' || fRealLati FROM POI"), "kept,48.0");
    EXPECT_EQ(raw.Int("SELECT COUNT(*) FROM TypeD"), 0);
  }
  ASSERT_TRUE(s.Open());
  EXPECT_FALSE(s.store->GetDB()->LostChanges());
  EXPECT_EQ(s.store->GetDB()->TableOf(qelUT_TypeD)->CountOf(true), 0u);
  p = static_cast<qelPOI_C*>(s.store->GetObject(qelUT_POI, 1));
  ASSERT_NE(p, nullptr);
  p->SetCoord(kyGeoPoint_S(8, 48.5, 0));
  EXPECT_TRUE(s.store->Save());
}

// The same on a full disk (a file-size limit stands in for it): the row
// write that cannot grow the journal fails and SQLite may take the whole
// transaction back. Nothing written after it reaches the file on its own;
// once there is room the next save writes the lost edit, the later ones and
// the deleted record's free row from memory, and the file opens with all.
TEST(qelDB, ARowWriteOnAFullDiskIsWrittenAgainOnceThereIsRoom) {
  mt::OpenStore s;
  ASSERT_TRUE(s.Open());
  for (int i = 0; i < 50; ++i)
    ASSERT_NE(s.store->CreatePOI(qelUT_POI, u"p", kyIntPoint_S(), kyGeoPoint_S(8, 48, 0), 0, nullptr, nullptr),
              nullptr);
  ASSERT_TRUE(s.store->Save());
  auto* p = static_cast<qelPOI_C*>(s.store->GetObject(qelUT_POI, 1));
  ASSERT_NE(p, nullptr);
  {
    struct sigaction ignore {}, old {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &old);
    rlimit oldLimit {};
    getrlimit(RLIMIT_FSIZE, &oldLimit);
    rlimit limit = oldLimit;
    limit.rlim_cur = 512;  // not even the journal's first page fits
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    p->SetName(u"lost", true);
    setrlimit(RLIMIT_FSIZE, &oldLimit);
    sigaction(SIGXFSZ, &old, nullptr);
  }
  EXPECT_TRUE(s.store->GetDB()->LostChanges());
  // Room again: later edits go to memory and the open transaction only.
  p->SetName(u"later", true);
  ASSERT_NE(s.store->CreateType(qelUT_TypeD, u"t", nullptr, nullptr, 9), nullptr);
  ASSERT_TRUE(s.store->DeleteObject(s.store->GetObject(qelUT_POI, 50), false));
  {
    RawDb raw(s.path);
    EXPECT_EQ(raw.Text("SELECT fName FROM POI WHERE fID = 1"), "p");
    EXPECT_EQ(raw.Int("SELECT COUNT(*) FROM TypeD"), 0);
  }
  EXPECT_TRUE(s.store->Save());
  {
    RawDb raw(s.path);
    EXPECT_EQ(raw.Text("SELECT fName FROM POI WHERE fID = 1"), "later");
    EXPECT_EQ(raw.Int("SELECT COUNT(*) FROM TypeD"), 1);
    EXPECT_EQ(raw.Int("SELECT COUNT(*) FROM POI WHERE fZero = 1"), 1);
  }
  s.store->Close();
  ASSERT_TRUE(s.Open());
  EXPECT_EQ(std::u16string(static_cast<qelPOI_C*>(s.store->GetObject(qelUT_POI, 1))->fName), u"later");
  EXPECT_EQ(s.store->GetDB()->TableOf(qelUT_POI)->CountOf(true), 49u);
  EXPECT_EQ(s.store->GetDB()->TableOf(qelUT_TypeD)->CountOf(true), 1u);
  // The free slot is handed out again, its row rewritten in place.
  ASSERT_NE(s.store->CreatePOI(qelUT_POI, u"new", kyIntPoint_S(), kyGeoPoint_S(8, 48, 0), 0, nullptr, nullptr),
            nullptr);
  EXPECT_TRUE(s.store->Save());
}

// A file another tool left in WAL mode, its last commit still in "-wal"
// only: the open keeps that commit and takes the file out of WAL mode, so
// the file alone (all an archive carries) holds every later save, and no
// side file is left.
TEST(qelDB, AFileInWalModeKeepsItsCommitsAndLeavesWalMode) {
  mt::OpenStore other;
  ASSERT_TRUE(other.Open());
  for (int i = 0; i < 5; ++i)
    ASSERT_NE(other.store->CreatePOI(qelUT_POI, u"p", kyIntPoint_S(), kyGeoPoint_S(8, 48, 0), 0, nullptr, nullptr),
              nullptr);
  other.store->Close();
  mt::OpenStore s;
  {
    RawDb raw(other.path);
    ASSERT_TRUE(raw.Exec("PRAGMA journal_mode = WAL; UPDATE POI SET fName = 'in wal' WHERE fID = 1;"));
    // Copied while the other tool still has it open: the commit is in "-wal" only.
    std::filesystem::copy_file(other.path, s.path);
    std::filesystem::copy_file(other.path + "-wal", s.path + "-wal");
  }
  auto sideFiles = [&] {
    int n = 0;
    for (const char* suffix : {"-wal", "-shm", "-journal"}) n += std::filesystem::exists(s.path + suffix);
    return n;
  };
  ASSERT_TRUE(s.Open());
  EXPECT_EQ(sideFiles(), 0);
  auto* p = static_cast<qelPOI_C*>(s.store->GetObject(qelUT_POI, 1));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::u16string(p->fName), u"in wal");
  p->SetName(u"edited", true);
  ASSERT_TRUE(s.store->Save());
  EXPECT_EQ(sideFiles(), 0);
  // The file alone, as the export copies it.
  const std::string alone = s.dir.file("alone.poi");
  std::filesystem::copy_file(s.path, alone);
  RawDb raw(alone);
  EXPECT_EQ(raw.Text("PRAGMA journal_mode"), "delete");
  EXPECT_EQ(raw.Text("SELECT fName FROM POI WHERE fID = 1"), "edited");
  EXPECT_TRUE(qelDB_C::HoldsOnlyOwnObjects(U(alone).c_str()));
  // The check before packing refuses a file still in WAL mode (its commits
  // may lie beside it) and leaves no side file of its own.
  EXPECT_FALSE(qelDB_C::HoldsOnlyOwnObjects(other.wpath.c_str()));
  for (const char* suffix : {"-wal", "-shm", "-journal"}) EXPECT_FALSE(std::filesystem::exists(other.path + suffix));
}

TEST(qelDB, FailedInsertTakesItsIdBack) {
  mt::OpenStore s;
  ASSERT_TRUE(s.Open());
  ASSERT_TRUE(s.Sql(u"CREATE TEMP TRIGGER refuse BEFORE INSERT ON POI WHEN NEW.fName = 'boom' "
                    u"BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
  auto make = [&](const char16_t* name) {
    return s.store->CreatePOI(qelUT_POI, name, kyIntPoint_S(), kyGeoPoint_S(), 0, nullptr, nullptr);
  };
  ASSERT_NE(make(u"one"), nullptr);
  EXPECT_EQ(make(u"boom"), nullptr);
  qelObjTable_C* table = s.store->GetDB()->TableOf(qelUT_POI);
  EXPECT_EQ(table->CountOf(false), 1u);
  EXPECT_EQ(s.store->GetObject(qelUT_POI, 2), nullptr);
  qelPOI_C* two = make(u"two");
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(two->fID, 2);
  ASSERT_TRUE(s.store->Save());
  ASSERT_TRUE(s.Reopen());
  EXPECT_EQ(s.store->GetDB()->TableOf(qelUT_POI)->CountOf(true), 2u);

  // A refused write into a reused slot gives the slot back to the free chain.
  s.store->DeleteObject(s.store->GetObject(qelUT_POI, 1));
  ASSERT_TRUE(s.Sql(u"CREATE TEMP TRIGGER refuse2 BEFORE UPDATE ON POI WHEN NEW.fName = 'boom' "
                    u"BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
  EXPECT_EQ(make(u"boom"), nullptr);
  table = s.store->GetDB()->TableOf(qelUT_POI);
  EXPECT_EQ(table->GetFreeCount(), 1u);
  EXPECT_EQ(table->GetFreeHead(), 1);
  qelPOI_C* again = make(u"again");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->fID, 1);
  ASSERT_TRUE(s.Reopen());
  EXPECT_EQ(s.store->GetDB()->TableOf(qelUT_POI)->CountOf(true), 2u);
}

TEST(qelDB, UpdateMustChangeExactlyOneRow) {
  mt::OpenStore s;
  ASSERT_TRUE(s.Open());
  qelPOI_C* p = s.store->CreatePOI(qelUT_POI, u"p", kyIntPoint_S(), kyGeoPoint_S(), 0, nullptr, nullptr);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->Save());
  ASSERT_TRUE(s.Sql(u"DELETE FROM POI WHERE fID = 1;"));
  EXPECT_FALSE(p->Save());
  ASSERT_TRUE(s.Sql(u"CREATE TEMP TRIGGER refuse BEFORE INSERT ON POI BEGIN SELECT RAISE(ABORT, 'x'); END;"));
  EXPECT_EQ(s.store->CreatePOI(qelUT_POI, u"q", kyIntPoint_S(), kyGeoPoint_S(), 0, nullptr, nullptr), nullptr);
}

TEST(qelDB, LoadChecksRowsAgainstCounts) {
  mt::OpenStore s;
  ASSERT_TRUE(s.Open());
  for (int i = 0; i < 4; ++i)
    s.store->CreateType(qelUT_TypeD, u"t", nullptr, nullptr, 9);
  s.store->Close();
  {
    RawDb raw(s.path);
    // Rows 1, 2 and 4 while the count says 3: the third row has the wrong id.
    ASSERT_TRUE(raw.Exec("DELETE FROM TypeD WHERE fID = 3; UPDATE OB_QELLib SET fObjNo = 3 WHERE fUserType = 1;"));
  }
  auto bytes = testenv::ReadBytes(s.path);
  EXPECT_FALSE(s.Open());
  s.store->Close();
  EXPECT_EQ(testenv::ReadBytes(s.path), bytes);
  {
    // More rows than the count: only the first ones are loaded.
    RawDb raw(s.path);
    ASSERT_TRUE(raw.Exec("UPDATE OB_QELLib SET fObjNo = 2 WHERE fUserType = 1;"));
  }
  ASSERT_TRUE(s.Open());
  EXPECT_EQ(s.store->GetDB()->TableOf(qelUT_TypeD)->CountOf(false), 2u);
}

// ---- Upgrades -------------------------------------------------------------

// Sample rows of an older file, written with the columns of its version.
void FillOld(RawDb& raw, int version) {
  ASSERT_TRUE(raw.Exec("INSERT INTO TypeD (fID, fZero, fName, fIcon, fParentID, fValID) "
                       "VALUES (1, 0, 'Food', 'food.png', 0, 1), (2, 1, NULL, NULL, 0, 0)"));
  ASSERT_TRUE(raw.Exec("INSERT INTO ValD (fID, fZero, fName, fParentID, fObjType, fNextID, fPrevID) "
                       "VALUES (1, 0, 'Stars', 1, 17, 0, 0)"));
  ASSERT_TRUE(raw.Exec("INSERT INTO POI (fID, fZero, fName, fTypeID, fMapID, fLongitude, fLatitude) "
                       "VALUES (1, 0, 'Caf\xC3\xA9', 1, 1, 12, 34)"));
  ASSERT_TRUE(raw.Exec("INSERT INTO Val VALUES (1, 0, 9, 1, 4, 1, '5')"));
  ASSERT_TRUE(raw.Exec("INSERT INTO Map (fID, fZero, fName, fFile, fParentID, fBeCal) "
                       "VALUES (1, 0, 'GLOBAL', 'world.jpg', 0, 0)"));
  ASSERT_TRUE(raw.Exec("INSERT INTO CP (fID, fZero, fParentID, fPosX, fPosY, fLongitude, fLatitude) "
                       "VALUES (1, 0, 1, 10, 20, 8.5, 47.25)"));
  ASSERT_TRUE(raw.Exec("INSERT INTO TagD (fID, fZero, fName, fObjType) VALUES (1, 0, 'red', 0)"));
  std::string counts = "UPDATE OB_QELLib SET fObjNo = 1 WHERE fTypeName IN ('ValD', 'POI', 'Val', 'Map', "
                       "'CP', 'TagD'); UPDATE OB_QELLib SET fObjNo = 2, fObjFreeNo = 1 WHERE fTypeName = 'TypeD';";
  ASSERT_TRUE(raw.Exec(counts));
  if (version >= 10) {
    ASSERT_TRUE(raw.Exec("INSERT INTO PropInt VALUES (1, 0, 't1', 9, 1, 0, 29000000)"));
    ASSERT_TRUE(raw.Exec("UPDATE OB_QELLib SET fObjNo = 1 WHERE fTypeName = 'PropInt'"));
  }
  if (version >= 11) {
    ASSERT_TRUE(raw.Exec("UPDATE POI SET fRealLong = 8.25, fRealLati = 47.5"));
  }
  if (version >= 12) {
    ASSERT_TRUE(raw.Exec("UPDATE POI SET fAltitude = 410.5; UPDATE TypeD SET fUserFlag = 139 WHERE fID = 1"));
    ASSERT_TRUE(raw.Exec("INSERT INTO Line (fID, fZero, fName, fIsGroup, f1stWPID, fLstWPID) "
                         "VALUES (1, 0, 'Track', 0, 1, 1)"));
    ASSERT_TRUE(raw.Exec("INSERT INTO WP (fID, fZero, fParentID, fNextID, fGPSLogID, fMapID, fPosX, fPosY, "
                         "fLongitude, fLatitude, fAltitude, fOrder) VALUES (1, 0, 1, 0, 1, 1, 5, 6, 8, 47, 400, 1)"));
    ASSERT_TRUE(raw.Exec("INSERT INTO GPSLog (fID, fZero, fGPSTime1, fGPSTime2, fGPSSpeed) "
                         "VALUES (1, 0, 27111902, -717324288, 12.5)"));
    ASSERT_TRUE(raw.Exec("UPDATE OB_QELLib SET fObjNo = 1 WHERE fTypeName IN ('Line', 'WP', 'GPSLog')"));
  } else {
    // Old-layout tracks, counted in the summary: they are not carried over.
    ASSERT_TRUE(raw.Exec("INSERT INTO WP (fID, fZero, fParentID, fNextID, fMapID, fLongitude, fLatitude, "
                         "fAltitude) VALUES (1, 0, 1, 2, 1, 8, 47, 400), (2, 0, 1, 0, 1, 8.1, 47.1, 401)"));
    ASSERT_TRUE(raw.Exec("INSERT INTO Line (fID, fZero, fName, fTypeID, f1stWPID, fLstWPID) "
                         "VALUES (1, 0, 'Old', 0, 1, 2)"));
    ASSERT_TRUE(raw.Exec("UPDATE OB_QELLib SET fObjNo = 2 WHERE fTypeName = 'WP'; "
                         "UPDATE OB_QELLib SET fObjNo = 1 WHERE fTypeName = 'Line'"));
  }
}

TEST(qelDBUpgrade, OlderFilesReachTheCurrentSchemaAndKeepTheirData) {
  mt::OpenStore fresh("fresh.poi");
  ASSERT_TRUE(fresh.Open());
  fresh.store->Close();
  const std::string currentSchema = SchemaOf(fresh.path);

  struct Case {
    int version;
    int versionRow;
  } cases[] = {{9, 0}, {9, 9}, {10, 10}, {11, 11}, {12, 12}, {13, 13}};
  for (const Case& c : cases) {
    SCOPED_TRACE("version " + std::to_string(c.version) + " row " + std::to_string(c.versionRow));
    mt::OpenStore s;
    mt::MakeOldFile(s.path, c.version, c.versionRow);
    {
      RawDb raw(s.path);
      FillOld(raw, c.version);
    }
    ASSERT_TRUE(s.Open()) << mt::A(s.store->GetMessageText());
    qelStore_C* st = s.store.get();

    auto* type = static_cast<qelType_C*>(st->GetObject(qelUT_TypeD, 1));
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(std::u16string(type->fName), u"Food");
    EXPECT_EQ(type->fValID, 1);
    EXPECT_EQ(type->fUserFlag, c.version >= 12 ? 139 : 9);  // existing types classify POIs
    EXPECT_TRUE(st->GetObject(qelUT_TypeD, 2)->IsFree());
    EXPECT_EQ(st->GetDB()->TableOf(qelUT_TypeD)->GetFreeHead(), 2);

    auto* poi = static_cast<qelPOI_C*>(st->GetObject(qelUT_POI, 1));
    ASSERT_NE(poi, nullptr);
    EXPECT_EQ(std::u16string(poi->fName), u"Caf\u00e9");
    EXPECT_EQ(poi->mapX, 12);
    EXPECT_EQ(poi->mapY, 34);
    EXPECT_EQ(poi->fRealLong, c.version >= 11 ? 8.25 : 0.0);
    EXPECT_EQ(poi->fAltitude, c.version >= 12 ? 410.5 : 0.0);

    auto* val = static_cast<qelValue_C*>(st->GetObject(qelUT_Val, 1));
    ASSERT_NE(val, nullptr);
    EXPECT_EQ(std::u16string(val->fValue), u"5");
    EXPECT_EQ(val->fStartType, qelUT_POI);
    EXPECT_EQ(static_cast<qelValDef_C*>(st->GetObject(qelUT_ValD, 1))->fObjType, 17);
    EXPECT_EQ(std::u16string(static_cast<qelMap_C*>(st->GetObject(qelUT_Map, 1))->fFile), u"world.jpg");
    auto* cp = static_cast<qelCP_C*>(st->GetObject(qelUT_CP, 1));
    EXPECT_EQ(cp->fLatitude, 47.25);
    EXPECT_EQ(cp->fName, nullptr);
    auto* tag = static_cast<qelTag_C*>(st->GetObject(qelUT_TagD, 1));
    EXPECT_EQ(std::u16string(tag->fName), u"red");
    EXPECT_EQ(tag->fDescription, nullptr);
    if (c.version >= 10) {
      EXPECT_EQ(static_cast<qelProp_C*>(st->GetObject(qelUT_PropInt, 1))->fValue.i, 29000000);
    }

    qelObjTable_C* wp = st->GetDB()->TableOf(qelUT_WP);
    if (c.version >= 12) {
      auto* p = static_cast<qelWayPoint_C*>(st->GetObject(qelUT_WP, 1));
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(p->fAltitude, 400.0);
      EXPECT_EQ(p->fTemperature, 0.0);
      uint32_t hi = 0, lo = 0;
      double speed = 0;
      ASSERT_TRUE(p->GetLogTime(&hi, &lo, &speed));
      EXPECT_EQ(hi, 0x019DB1DEu);
      EXPECT_EQ(lo, 0xD53E8000u);
      double x = 1, y = 1, z = 1;
      EXPECT_FALSE(p->GetGSensor(&x, &y, &z));
      EXPECT_EQ(x + y + z, 0.0);
    } else {
      EXPECT_EQ(wp->CountOf(false), 0u);
      EXPECT_EQ(st->GetDB()->TableOf(qelUT_Line)->CountOf(false), 0u);
    }
    // Every table of the file works: a new record of each kind can be made.
    EXPECT_NE(st->CreateVStyle(qelUT_VStyle, u"s", 11, 0, 0, 2, 0, 0xFF0000FFu, 0, 0, 9, nullptr, nullptr,
                               nullptr),
              nullptr);
    EXPECT_NE(st->CreateWayPoint(qelUT_WP, nullptr, kyIntPoint_S(1, 1), kyGeoPoint_S(1, 1, 1), nullptr, nullptr,
                                 nullptr, 0, 1, 2, 3, 4),
              nullptr);
    st->Close();

    EXPECT_EQ(SchemaOf(s.path), currentSchema);
    RawDb raw(s.path);
    EXPECT_EQ(raw.Int("SELECT fDBType FROM OB_QELLib WHERE fUserType = 0"), 14);
    EXPECT_EQ(raw.Int("SELECT fObjNo FROM OB_QELLib WHERE fUserType = 10"), c.version >= 12 ? 2 : 1);
    ASSERT_TRUE(s.Open());
  }
}

TEST(qelDBUpgrade, Version13GainsOnlyTheGSensorColumns) {
  mt::OpenStore s;
  mt::MakeOldFile(s.path, 13, 13);
  {
    RawDb raw(s.path);
    FillOld(raw, 13);
  }
  std::vector<std::string> before;
  {
    RawDb raw(s.path);
    for (const char* t : mt::kTables)
      for (const std::string& c : raw.Columns(t)) before.push_back(std::string(t) + "." + c);
  }
  ASSERT_TRUE(s.Open());
  s.store->Close();
  RawDb raw(s.path);
  std::vector<std::string> after;
  for (const char* t : mt::kTables)
    for (const std::string& c : raw.Columns(t)) after.push_back(std::string(t) + "." + c);
  before.insert(before.end(), {"GPSLog.fGSensorX DOUBLE", "GPSLog.fGSensorY DOUBLE", "GPSLog.fGSensorZ DOUBLE"});
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, before);
  EXPECT_EQ(raw.Rows("SELECT fGSensorX, fGSensorY, fGSensorZ FROM GPSLog"), std::vector<std::string>{"0.0|0.0|0.0"});
}

TEST(qelDBUpgrade, FailedUpgradeLeavesTheFileUntouched) {
  // A column that a step adds is there already: in the first statement of the
  // last step, and in the last statement of a step after two good ones.
  struct Case {
    int version;
    const char* sql;
  } cases[] = {{12, "ALTER TABLE WP ADD fTemperature DOUBLE"}, {9, "ALTER TABLE FileD ADD fUserText TEXT"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    mt::OpenStore s;
    mt::MakeOldFile(s.path, c.version, c.version);
    {
      RawDb raw(s.path);
      FillOld(raw, c.version);
      ASSERT_TRUE(raw.Exec(c.sql));
    }
    auto bytes = testenv::ReadBytes(s.path);
    EXPECT_FALSE(s.Open());
    s.store->Close();
    EXPECT_EQ(testenv::ReadBytes(s.path), bytes);
    RawDb raw(s.path);
    EXPECT_EQ(raw.Int("SELECT fDBType FROM OB_QELLib WHERE fUserType = 0"), c.version);
  }
}

TEST(qelDBUpgrade, ChainRefusesUnknownVersions) {
  mt::OpenStore s;
  mt::MakeOldFile(s.path, 12, 12);
  RawDb raw(s.path);
  qelDBConn_C conn;
  ASSERT_TRUE(conn.Open(s.wpath.c_str(), nullptr));
  for (uint32_t v : {0u, 8u, 14u, 15u}) EXPECT_FALSE(qelDBUpgrade_C(&conn).Run(v)) << v;
  EXPECT_EQ(raw.Int("SELECT fDBType FROM OB_QELLib WHERE fUserType = 0"), 12);
}

}  // namespace
