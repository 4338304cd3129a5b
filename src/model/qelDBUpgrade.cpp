/*
 * Brings a project database from an older schema version to version 14 by running SQL built here
 * on the caller's connection. Run starts at the step that matches the stored version and goes
 * through the later ones in order, since a step relies on the tables and columns left by those
 * before it. Each step records its version and adds the columns of its own list; steps 10 and 12
 * also create tables and their summary rows. Nothing is undone here after a failure, so the caller
 * must hold a transaction. The column lists also answer qelUpgradeColumnType, which keeps lookup
 * and upgrade in agreement.
 */
#include "qelDBUpgrade.h"

#include <string>
#include <string_view>

#include "qelDBConn.h"
#include "qelObj.h"
#include "qelSchema.h"

namespace {

// A column added to an existing table: table, column, declared type.
struct AddedColumn_S {
  const kyWChar* table;
  const kyWChar* column;
  const kyWChar* type;
};

bool i_Run(qelDBConn_C* conn, const std::u16string& sql) { return conn->RunOnce(sql.c_str()); }

// Writes the version number into the version row.
bool i_SetVersion(qelDBConn_C* conn, int version) {
  // The version row is the summary row with user type 0; its qelSumDBType column holds the version
  // instead of a storage kind.
  std::u16string sql = u"UPDATE ";
  sql += qelSumTable;
  sql += u" SET ";
  sql += qelSumDBType;
  sql += u"=";
  sql += qelSqlInt(version);
  sql += u" WHERE ";
  sql += qelSumUserType;
  sql += u"=0";
  return i_Run(conn, sql);
}

bool i_AddSummaryRow(qelDBConn_C* conn, int userType, int kind, const kyWChar* name) {
  std::u16string sql = u"INSERT INTO ";
  sql += qelSumTable;
  // No columns are named, so the five values must follow the column order of the summary table.
  // The two zeros suit a table that starts empty.
  sql += u" VALUES(?, ?, ?, ?, ?);";
  if (!conn->Prepare(sql.c_str())) return false;
  conn->BindInt(1, userType);
  conn->BindInt(2, kind);
  conn->BindInt(3, 0);
  conn->BindInt(4, 0);
  // The name is bound without a copy and must stay unchanged until the step below has run.
  conn->BindText(5, name);
  bool ok = conn->Step(nullptr);
  conn->Finalize();
  return ok;
}

// SQLite refuses a column name that the table already has, so a list can be applied to a file only
// once.
bool i_AddColumns(qelDBConn_C* conn, const AddedColumn_S* cols, int n) {
  for (int i = 0; i < n; ++i) {
    std::u16string sql = u"ALTER TABLE ";
    sql += cols[i].table;
    sql += u" ADD ";
    sql += cols[i].column;
    sql += u' ';
    sql += cols[i].type;
    sql += u" ;";
    if (!i_Run(conn, sql)) return false;
  }
  return true;
}

// Creates a table with the first colCount columns of its storage kind (all
// of them for -1): the layout the table had at that version.
bool i_CreateTable(qelDBConn_C* conn, uint8_t kind, const kyWChar* name, int colCount = -1) {
  const qelKindDesc_S* desc = qelKindDescOf(kind);
  return desc && i_Run(conn, qelSqlCreate(*desc, name, colCount));
}

// The columns each step adds, with the declared type as the step writes
// it; SQLite keeps that text in the table's definition.
const AddedColumn_S kAddedAt10[] = {
    {u"TypeD", u"fOrder", u"INT DEFAULT 0"},    {u"Map", u"fOrder", u"INT DEFAULT 0"},
    {u"Map", u"fMapLevel", u"INT DEFAULT 0"},   {u"Map", u"fMapGSize", u"INT DEFAULT 0"},
    {u"Map", u"fMapWidth", u"INT DEFAULT 0"},   {u"Map", u"fMapHeight", u"INT DEFAULT 0"},
};
// The two WP columns last only until step 12 drops that table.
const AddedColumn_S kAddedAt11[] = {
    {u"CP", u"fName", u"TEXT"},
    {u"POI", u"fRealLong", u"DOUBLE DEFAULT 0"},
    {u"POI", u"fRealLati", u"DOUBLE DEFAULT 0"},
    {u"WP", u"fPosX", u"INT DEFAULT 0"},
    {u"WP", u"fPosY", u"INT DEFAULT 0"},
    {u"Map", u"fMapGlobal", u"INT DEFAULT 0"},
    {u"Map", u"fMapLBLong", u"DOUBLE DEFAULT 0"},
    {u"Map", u"fMapLBLati", u"DOUBLE DEFAULT 0"},
    {u"Map", u"fMapLULong", u"DOUBLE DEFAULT 0"},
    {u"Map", u"fMapLULati", u"DOUBLE DEFAULT 0"},
    {u"Map", u"fMapRULong", u"DOUBLE DEFAULT 0"},
    {u"Map", u"fMapRULati", u"DOUBLE DEFAULT 0"},
    {u"Map", u"fMapRBLong", u"DOUBLE DEFAULT 0"},
    {u"Map", u"fMapRBLati", u"DOUBLE DEFAULT 0"},
};
const AddedColumn_S kAddedAt12[] = {
    {u"POI", u"fAltitude", u"DOUBLE DEFAULT 0"},
    {u"TypeD", u"fUserFlag", u"INT DEFAULT 9"},  // existing types classify POIs
    {u"TypeD", u"fVStyleID", u"INT DEFAULT 0"},
    {u"ValD", u"fUserFlag", u"INT DEFAULT 0"},
    {u"TagD", u"fDescription", u"VARCHAR(256)"},
    {u"TagD", u"fUserText", u"TEXT"},
    {u"FileD", u"fDescription", u"VARCHAR(256)"},
    {u"FileD", u"fUserText", u"TEXT"},
};
// Step 12 has to leave these four out when it creates WP, or adding them here would fail as
// duplicates. The same holds for GPSLog and the list of version 14.
const AddedColumn_S kAddedAt13[] = {
    {u"WP", u"fTemperature", u"DOUBLE DEFAULT 0"},
    {u"WP", u"fMBar", u"DOUBLE DEFAULT 0"},
    {u"WP", u"fBPM", u"DOUBLE DEFAULT 0"},
    {u"WP", u"fRPM", u"DOUBLE DEFAULT 0"},
};
const AddedColumn_S kAddedAt14[] = {
    {u"GPSLog", u"fGSensorX", u"DOUBLE DEFAULT 0"},
    {u"GPSLog", u"fGSensorY", u"DOUBLE DEFAULT 0"},
    {u"GPSLog", u"fGSensorZ", u"DOUBLE DEFAULT 0"},
};

// Takes the length from the array itself, so a list can grow without a count to keep in step.
template <size_t N>
bool i_AddColumns(qelDBConn_C* conn, const AddedColumn_S (&cols)[N]) {
  return i_AddColumns(conn, cols, static_cast<int>(N));
}

}  // namespace

bool qelDBUpgradeTo10(qelDBConn_C* conn) {
  if (!i_SetVersion(conn, 10)) return false;
  // The property tables take the user types after the rows present.
  std::u16string count = u"SELECT COUNT(*) FROM ";
  // The count includes the version row with user type 0, so it equals the next unused type as long
  // as the types have no gaps. With 9 rows, types 0 to 8, the property tables get 9, 10 and 11.
  count += qelSumTable;
  count += u";";
  if (!conn->Prepare(count.c_str())) return false;
  bool row = false;
  bool ok = conn->Step(&row) && row;
  // The column must be read before Finalize, as it is readable only while the statement is
  // stepped. After a failed step it yields 0, and the check of ok below discards it.
  int n = conn->ColumnInt(1);
  conn->Finalize();
  if (!ok) return false;
  static const struct {
    uint8_t kind;
    const kyWChar* name;
  } props[] = {{qelDBT_PropInt, u"PropInt"}, {qelDBT_PropDouble, u"PropDouble"}, {qelDBT_PropText, u"PropText"}};
  for (int i = 0; i < 3; ++i)
    if (!i_AddSummaryRow(conn, n + i, props[i].kind, props[i].name)) return false;
  for (const auto& p : props)
    if (!i_CreateTable(conn, p.kind, p.name)) return false;
  return i_AddColumns(conn, kAddedAt10);
}

bool qelDBUpgradeTo11(qelDBConn_C* conn) {
  if (!i_SetVersion(conn, 11)) return false;
  return i_AddColumns(conn, kAddedAt11);
}

bool qelDBUpgradeTo12(qelDBConn_C* conn) {
  // Track points and lines of the old layout are not carried over: the two
  // tables start empty, and so must their summary counts, which the load
  // compares with the rows.
  static const kyWChar* const dropped[] = {u"WP", u"Line"};
  for (const kyWChar* table : dropped) {
    std::u16string sql = u"DROP TABLE ";
    sql += table;
    sql += u" ;";
    if (!i_Run(conn, sql)) return false;
    std::u16string reset = u"UPDATE ";
    reset += qelSumTable;
    reset += u" SET ";
    reset += qelSumObjNo;
    reset += u"=0, ";
    reset += qelSumObjFreeNo;
    reset += u"=0 WHERE ";
    reset += qelSumTypeName;
    reset += u"=? ;";
    if (!conn->Prepare(reset.c_str())) return false;
    // The table name doubles as the type name in the summary, so one string serves both the drop
    // and the reset.
    conn->BindText(1, table);
    bool ok = conn->Step(nullptr);
    conn->Finalize();
    if (!ok) return false;
  }
  // WP and Line keep their summary rows, so only the four new tables get one. VSTag is a table of
  // the storage kind Relation.
  if (!i_AddSummaryRow(conn, qelUT_VP, qelDBT_VP, u"VP") ||
      !i_AddSummaryRow(conn, qelUT_GPSLog, qelDBT_GPSLog, u"GPSLog") ||
      !i_AddSummaryRow(conn, qelUT_VStyle, qelDBT_VStyle, u"VStyle") ||
      !i_AddSummaryRow(conn, qelUT_VSTag, qelDBT_Relation, u"VSTag"))
    return false;
  // WP without the four readings of version 13, GPSLog without the three
  // g-sensor axes of version 14.
  if (!i_CreateTable(conn, qelDBT_WP, u"WP", 2 + 10) || !i_CreateTable(conn, qelDBT_Line, u"Line") ||
      !i_CreateTable(conn, qelDBT_VP, u"VP") || !i_CreateTable(conn, qelDBT_GPSLog, u"GPSLog", 2 + 3) ||
      !i_CreateTable(conn, qelDBT_VStyle, u"VStyle") || !i_CreateTable(conn, qelDBT_Relation, u"VSTag"))
    return false;
  return i_AddColumns(conn, kAddedAt12) && i_SetVersion(conn, 12);
}

bool qelDBUpgradeTo13(qelDBConn_C* conn) {
  return i_AddColumns(conn, kAddedAt13) && i_SetVersion(conn, 13);
}

bool qelDBUpgradeTo14(qelDBConn_C* conn) {
  return i_AddColumns(conn, kAddedAt14) && i_SetVersion(conn, 14);
}

bool qelDBUpgrade_C::Run(uint32_t version) {
  // Version 14 is refused too, so call this only for a file that needs upgrading.
  if (!m_conn || version < 9 || version > 13) return false;
  bool (*const steps[])(qelDBConn_C*) = {qelDBUpgradeTo10, qelDBUpgradeTo11, qelDBUpgradeTo12,
                                         qelDBUpgradeTo13, qelDBUpgradeTo14};
  // Entry v - 9 leads from version v to v + 1: a file at 11 runs entries 2, 3 and 4, the steps to
  // 12, 13 and 14.
  for (uint32_t v = version; v < 14; ++v)
    if (!steps[v - 9](m_conn)) return false;
  return true;
}

const kyWChar* qelUpgradeColumnType(const kyWChar* table, const kyWChar* column) {
  if (!table || !column) return nullptr;
  // Views make the comparison below one of characters, not of pointers; case counts.
  const std::u16string_view t(table), c(column);
  auto find = [&](const AddedColumn_S* cols, size_t n) -> const kyWChar* {
    for (size_t i = 0; i < n; ++i)
      if (t == cols[i].table && c == cols[i].column) return cols[i].type;
    return nullptr;
  };
// A macro, because sizeof needs the array itself and a hit must return from the enclosing
// function. The text returned is a literal, so the caller must not free it.
#define QEL_FIND(a) \
  if (const kyWChar* type = find(a, sizeof(a) / sizeof(a[0]))) return type;
  QEL_FIND(kAddedAt10)
  QEL_FIND(kAddedAt11)
  QEL_FIND(kAddedAt12)
  QEL_FIND(kAddedAt13)
  QEL_FIND(kAddedAt14)
#undef QEL_FIND
  return nullptr;
}
