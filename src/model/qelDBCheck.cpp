// A project database holds only what the schema makes: the summary table and
// the tables of the table list with their columns, and the index SQLite makes
// for each table's primary key. A file from an archive is outside input: a
// trigger of its own would run on the user's edits (and travel on in every
// archive packed from the file), a view in place of a table takes no writes,
// and anything else would travel on unseen. Nor is a table's own definition
// trusted: a CHECK, a conflict clause, a collation, a default expression or
// another declared type would change what our writes do, so a table must be
// defined by the very text this program, or one of its upgrades, writes.
// Such a file is refused before any statement writes to it.
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "kyUnicode.h"
#include "qelDB.h"
#include "qelDBConn.h"
#include "qelDBUpgrade.h"

namespace {

kyWChar i_Lower(kyWChar c) { return c >= u'A' && c <= u'Z' ? static_cast<kyWChar>(c + (u'a' - u'A')) : c; }

// SQLite matches names without regard to ASCII letter case.
bool i_SameName(const kyWChar* a, const kyWChar* b) {
  if (!a || !b) return false;
  for (; *a && *b; ++a, ++b)
    if (i_Lower(*a) != i_Lower(*b)) return false;
  return *a == *b;
}

bool i_IsOwnTable(const kyWChar* name, const qelTableDesc_S* list) {
  if (i_SameName(name, qelSumTable)) return true;
  for (int i = 0; list[i].userType != 0; ++i)
    if (i_SameName(name, list[i].name)) return true;
  return false;
}

// Tables SQLite itself keeps in a file (ANALYZE's figures, the counters of
// AUTOINCREMENT), each defined by SQLite's own text; they hold no code and
// are never read by us. Anything else under such a name is an impostor.
bool i_IsSqliteTable(const kyWChar* name, const kyWChar* sql) {
  static const struct {
    const kyWChar* name;
    const kyWChar* sql;
  } own[] = {
      {u"sqlite_stat1", u"CREATE TABLE sqlite_stat1(tbl,idx,stat)"},
      {u"sqlite_stat4", u"CREATE TABLE sqlite_stat4(tbl,idx,neq,nlt,ndlt,sample)"},
      {u"sqlite_sequence", u"CREATE TABLE sqlite_sequence(name,seq)"},
  };
  for (const auto& t : own)
    if (i_SameName(name, t.name)) return sql && std::u16string_view(sql) == t.sql;
  return false;
}

// Whether one column definition, as SQLite keeps it, is the column as the
// program creates it ("name TYPE") or as an upgrade step added it.
bool i_IsOwnColumn(std::u16string_view def, const kyWChar* table, const kyWChar* column, const kyWChar* type) {
  const std::u16string_view name(column);
  if (def.size() <= name.size() || def.substr(0, name.size()) != name || def[name.size()] != u' ') return false;
  const std::u16string_view declared = def.substr(name.size() + 1);
  if (declared == type) return true;
  const kyWChar* added = qelUpgradeColumnType(table, column);
  return added && declared == added;
}

// SQLite keeps "CREATE TABLE " and then the statement's text from the
// table's name on, as it was written; a rename (ALTER TABLE, or a tool's
// rebuild of a table under a scratch name) writes the new name quoted and
// keeps the rest. The name, in any of SQLite's quotes or none, and the blanks
// before the column list are therefore SQLite's, not the file's own; on
// success rest is left at the column list's "(".
bool i_SkipTableName(std::u16string_view& rest, const kyWChar* table) {
  static constexpr std::u16string_view kCreate = u"CREATE TABLE ";
  if (rest.substr(0, kCreate.size()) != kCreate) return false;
  rest.remove_prefix(kCreate.size());
  if (rest.empty()) return false;
  auto blank = [](kyWChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; };
  kyWChar close = 0;
  switch (rest.front()) {
    case u'"': close = u'"'; break;
    case u'`': close = u'`'; break;
    case u'[': close = u']'; break;
    default: break;
  }
  if (close) rest.remove_prefix(1);
  size_t end = 0;
  while (end < rest.size() && (close ? rest[end] != close : rest[end] != u'(' && !blank(rest[end]))) ++end;
  if (end == rest.size() || end == 0) return false;
  if (!i_SameName(std::u16string(rest.substr(0, end)).c_str(), table)) return false;
  rest.remove_prefix(end + (close ? 1 : 0));
  while (!rest.empty() && blank(rest.front())) rest.remove_prefix(1);
  return !rest.empty() && rest.front() == u'(';
}

// Whether the stored definition of one of the program's tables is
// "CREATE TABLE name (col, col, ...)" with every column one the program
// writes for that table. The order and completeness of the columns are
// checked once the file is upgraded (CheckColumns); an older layout has a
// subset of them.
bool i_IsOwnTableSql(const kyWChar* name, const kyWChar* sql, const qelTableDesc_S* list) {
  if (!name || !sql) return false;
  struct Col_S {
    const kyWChar* name;
    const kyWChar* type;
  };
  Col_S cols[64];
  int count = 0;
  const kyWChar* table = nullptr;
  if (i_SameName(name, qelSumTable)) {
    table = qelSumTable;
    static const Col_S summary[] = {{qelSumUserType, u"INT"}, {qelSumDBType, u"INT"}, {qelSumObjNo, u"INT"},
                                    {qelSumObjFreeNo, u"INT"}, {qelSumTypeName, u"VARCHAR(128)"}};
    for (const Col_S& c : summary) cols[count++] = c;
  } else {
    for (int i = 0; list[i].userType != 0 && !table; ++i) {
      if (!i_SameName(name, list[i].name)) continue;
      const qelKindDesc_S* desc = qelKindDescOf(list[i].dbType);
      if (!desc || desc->colCount > 64) return false;
      table = list[i].name;
      for (int c = 0; c < desc->colCount; ++c)
        cols[count++] = {desc->cols[c].name, qelSqlTypeText(desc->cols[c].sqlType)};
    }
  }
  if (!table) return false;
  std::u16string_view rest(sql);
  if (!i_SkipTableName(rest, table) || rest.size() < 2 || rest.back() != u')') return false;
  rest = rest.substr(1, rest.size() - 2);
  // No definition the program writes holds ", ".
  for (;;) {
    const size_t end = rest.find(u", ");
    const std::u16string_view def = rest.substr(0, end);
    bool known = false;
    for (int c = 0; c < count && !known; ++c) known = i_IsOwnColumn(def, table, cols[c].name, cols[c].type);
    if (!known) return false;
    if (end == std::u16string_view::npos) return true;
    rest = rest.substr(end + 2);
  }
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

// SQLite's file header: bytes 18 and 19 (write and read version) are 2 in WAL mode.
bool i_IsWalFile(const kyWChar* path) {
  const int fd = ::open(kyWcsToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  unsigned char header[20] = {};
  const bool read = ::pread(fd, header, sizeof header, 0) == static_cast<ssize_t>(sizeof header);
  ::close(fd);
  return read && (header[18] == 2 || header[19] == 2);
}

}  // namespace

bool qelDB_C::CheckObjects(qelDBConn_C* conn, const qelTableDesc_S* list, qelDBRefusal_S* why) {
  if (why) *why = qelDBRefusal_S();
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
      ok = i_IsOwnTableSql(name, sql, list) || i_IsSqliteTable(name, sql);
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
    if (!ok && why) {
      // The user learns which object it is; one of our tables under a
      // definition of its own is told apart from an object we never make.
      why->definition = i_SameName(type, u"table") && i_IsOwnTable(name, list);
      why->type = type ? type : u"";
      why->name = name ? name : u"";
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

bool qelDB_C::HoldsOnlyOwnObjects(const kyWChar* path, qelDBRefusal_S* why) {
  if (why) *why = qelDBRefusal_S();
  if (!path || !*path) return false;
  // A file in WAL mode keeps committed rows in a "-wal" beside it, which no
  // archive carries, and even a read-only look at it makes "-wal" and "-shm"
  // files: it is refused unopened. (The store's open takes every file it
  // keeps out of WAL mode.)
  if (i_IsWalFile(path)) return false;
  qelDBConn_C conn;
  bool isNew = false;
  if (!conn.Open(path, &isNew, true)) return false;
  bool ok = !isNew && CheckObjects(&conn, qelTableList, why);
  conn.Close();
  return ok;
}
