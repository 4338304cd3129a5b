// A project database holds only what the schema makes: the summary table and
// the tables of the table list with their columns, and the index SQLite makes
// for each table's primary key. A file from an archive is outside input: a
// trigger of its own would run on the user's edits (and travel on in every
// archive packed from the file), a view in place of a table takes no writes,
// and anything else would travel on unseen. Such a file is refused before any
// statement writes to it.
#include <string>

#include "qelDB.h"
#include "qelDBConn.h"

namespace {

kyWChar i_Lower(kyWChar c) { return c >= u'A' && c <= u'Z' ? static_cast<kyWChar>(c + (u'a' - u'A')) : c; }

// SQLite matches names without regard to ASCII letter case.
bool i_SameName(const kyWChar* a, const kyWChar* b) {
  if (!a || !b) return false;
  for (; *a && *b; ++a, ++b)
    if (i_Lower(*a) != i_Lower(*b)) return false;
  return *a == *b;
}

bool i_StartsWith(const kyWChar* text, const kyWChar* prefix) {
  if (!text) return false;
  for (; *prefix; ++text, ++prefix)
    if (i_Lower(*text) != i_Lower(*prefix)) return false;
  return true;
}

bool i_IsOwnTable(const kyWChar* name, const qelTableDesc_S* list) {
  if (i_SameName(name, qelSumTable)) return true;
  for (int i = 0; list[i].userType != 0; ++i)
    if (i_SameName(name, list[i].name)) return true;
  return false;
}

// Tables SQLite itself keeps in a file (ANALYZE's figures, the counters of
// AUTOINCREMENT); they hold no code and are never read by us.
bool i_IsSqliteTable(const kyWChar* name) {
  return i_SameName(name, u"sqlite_stat1") || i_SameName(name, u"sqlite_stat4") ||
         i_SameName(name, u"sqlite_sequence");
}

// The columns of one table, from "name" on, in order: names as given, the
// first one the primary key, none hidden (a generated column counts as one
// more column).
bool i_HasColumns(qelDBConn_C* conn, const kyWChar* table, const kyWChar* const* names, int count, bool keyed) {
  if (!conn->Prepare(u"SELECT name, pk, hidden FROM pragma_table_xinfo(?);")) return false;
  conn->BindText(1, table);
  bool ok = true;
  int n = 0;
  for (bool row = false; ok; ++n) {
    if (!conn->Step(&row)) return false;
    if (!row) break;
    const int pk = conn->ColumnInt(2);
    ok = n < count && i_SameName(conn->ColumnText(1), names[n]) && pk == (keyed && n == 0 ? 1 : 0) &&
         conn->ColumnInt(3) == 0;
  }
  conn->Finalize();
  return ok && n == count;
}

}  // namespace

bool qelDB_C::CheckObjects(qelDBConn_C* conn, const qelTableDesc_S* list) {
  if (!conn || !list) return false;
  // Reading the schema also parses it: a damaged one fails here.
  if (!conn->Prepare(u"SELECT type, name, tbl_name, sql FROM sqlite_master;")) return false;
  bool ok = true;
  for (bool row = false; ok;) {
    if (!conn->Step(&row)) return false;
    if (!row) break;
    const kyWChar* type = conn->ColumnText(1);
    const kyWChar* name = conn->ColumnText(2);
    const kyWChar* table = conn->ColumnText(3);
    const kyWChar* sql = conn->ColumnText(4);
    if (i_SameName(type, u"table")) {
      // A virtual table runs a module's code on every read.
      ok = (i_IsOwnTable(name, list) && i_StartsWith(sql, u"CREATE TABLE")) || i_IsSqliteTable(name);
    } else if (i_SameName(type, u"index")) {
      // Only the index of the primary key, which is a table's first
      // constraint; any other index (a UNIQUE column) would change what
      // the writes do.
      std::u16string pkIndex = u"sqlite_autoindex_";
      pkIndex += table ? table : u"";
      pkIndex += u"_1";
      ok = !sql && i_IsOwnTable(table, list) && i_SameName(name, pkIndex.c_str());
    } else {
      ok = false;  // triggers and views
    }
  }
  conn->Finalize();
  return ok;
}

bool qelDB_C::CheckColumns() {
  if (!m_conn) return true;
  static const kyWChar* const summary[] = {qelSumUserType, qelSumDBType, qelSumObjNo, qelSumObjFreeNo,
                                           qelSumTypeName};
  if (!i_HasColumns(m_conn, qelSumTable, summary, 5, false)) return false;
  for (int i = 1; i <= m_count; ++i) {
    const qelKindDesc_S* desc = qelKindDescOf(m_entries[i].dbType);
    if (!desc) return false;
    const kyWChar* names[64];
    if (desc->colCount > 64) return false;
    for (int c = 0; c < desc->colCount; ++c) names[c] = desc->cols[c].name;
    if (!i_HasColumns(m_conn, m_entries[i].name, names, desc->colCount, true)) return false;
  }
  return true;
}

bool qelDB_C::HoldsOnlyOwnObjects(const kyWChar* path) {
  if (!path || !*path) return false;
  qelDBConn_C conn;
  bool isNew = false;
  if (!conn.Open(path, &isNew, true)) return false;
  bool ok = !isNew && CheckObjects(&conn, qelTableList);
  conn.Close();
  return ok;
}
