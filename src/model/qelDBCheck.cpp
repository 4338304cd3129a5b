// A project database holds only what the schema makes: the summary table and
// the tables of the table list with their columns, and the index SQLite makes
// for each table's primary key. A file from an archive is outside input: a
// trigger of its own would run on the user's edits (and travel on in every
// archive packed from the file), a view in place of a table takes no writes,
// and anything else would travel on unseen. Nor is a table's own definition
// trusted: a CHECK, a conflict clause, a collation, a default expression or
// another declared type would change what our writes do, so a table must be
// what the program, or one of its upgrades, makes: the same columns with the
// same declared types and key, as SQLite reads the definition. How a user's
// tool wrote it out (quotes, blanks, line breaks, the key on its column or
// as a table constraint) does not matter.
// Such a file is refused before any statement writes to it.
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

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

// One token of a stored table definition. Identifiers come dequoted, in
// whichever of SQLite's quotes they were written; a comment is no token the
// program writes, and the text it carries would travel on with the file.
struct qelDefToken_S {
  enum Kind { kEnd, kId, kQuotedId, kNumber, kString, kPunct, kBad } kind = kEnd;
  std::u16string text;
};

class qelDefTokens_C {
public:
  explicit qelDefTokens_C(std::u16string_view sql) : m_rest(sql) {}

  qelDefToken_S Next() {
    qelDefToken_S t;
    while (!m_rest.empty() && i_IsBlank(m_rest.front())) m_rest.remove_prefix(1);
    if (m_rest.empty()) return t;
    const kyWChar c = m_rest.front();
    if (m_rest.substr(0, 2) == u"--" || m_rest.substr(0, 2) == u"/*") {
      t.kind = qelDefToken_S::kBad;
    } else if (c == u'"' || c == u'`' || c == u'\'') {
      t.kind = c == u'\'' ? qelDefToken_S::kString : qelDefToken_S::kQuotedId;
      if (!i_Quoted(c, c, t.text)) t.kind = qelDefToken_S::kBad;
    } else if (c == u'[') {
      t.kind = qelDefToken_S::kQuotedId;
      if (!i_Quoted(u'[', u']', t.text)) t.kind = qelDefToken_S::kBad;
    } else if (i_IsIdStart(c)) {
      t.kind = qelDefToken_S::kId;
      t.text = i_Take([](kyWChar x) { return i_IsIdStart(x) || (x >= u'0' && x <= u'9') || x == u'$'; });
    } else if (c >= u'0' && c <= u'9') {
      t.kind = qelDefToken_S::kNumber;
      t.text = i_Take([](kyWChar x) { return (x >= u'0' && x <= u'9') || x == u'.'; });
    } else if (c == u'(' || c == u')' || c == u',' || c == u'.' || c == u'+' || c == u'-') {
      t.kind = qelDefToken_S::kPunct;
      t.text = c;
      m_rest.remove_prefix(1);
    } else {
      t.kind = qelDefToken_S::kBad;
    }
    if (t.kind == qelDefToken_S::kBad) m_rest = {};
    return t;
  }

private:
  static bool i_IsBlank(kyWChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v';
  }
  static bool i_IsIdStart(kyWChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c >= 0x80;
  }
  template <typename Pred>
  std::u16string i_Take(Pred pred) {
    size_t n = 0;
    while (n < m_rest.size() && pred(m_rest[n])) ++n;
    std::u16string s(m_rest.substr(0, n));
    m_rest.remove_prefix(n);
    return s;
  }
  // A doubled closing quote stands for itself (not so within brackets).
  bool i_Quoted(kyWChar open, kyWChar close, std::u16string& out) {
    m_rest.remove_prefix(1);
    for (size_t i = 0; i < m_rest.size(); ++i) {
      if (m_rest[i] != close) {
        out += m_rest[i];
      } else if (open != u'[' && i + 1 < m_rest.size() && m_rest[i + 1] == close) {
        out += close;
        ++i;
      } else {
        m_rest.remove_prefix(i + 1);
        return true;
      }
    }
    return false;
  }

  std::u16string_view m_rest;
};

bool i_IsWord(const qelDefToken_S& t, const kyWChar* word) {
  return t.kind == qelDefToken_S::kId && i_SameName(t.text.c_str(), word);
}

bool i_IsPunct(const qelDefToken_S& t, kyWChar c) {
  return t.kind == qelDefToken_S::kPunct && t.text.size() == 1 && t.text[0] == c;
}

bool i_IsName(const qelDefToken_S& t) {
  return t.kind == qelDefToken_S::kId || t.kind == qelDefToken_S::kQuotedId;
}

// The words that end a column's type: what may follow it in a column
// definition.
bool i_EndsType(const qelDefToken_S& t) {
  static const kyWChar* const words[] = {u"CONSTRAINT", u"PRIMARY", u"NOT",        u"NULL",    u"UNIQUE",
                                         u"CHECK",      u"DEFAULT", u"COLLATE",    u"REFERENCES", u"GENERATED",
                                         u"AS"};
  if (t.kind != qelDefToken_S::kId) return true;
  for (const kyWChar* w : words)
    if (i_IsWord(t, w)) return true;
  return false;
}

// One column of one of the program's tables as the program makes it: its
// declared type, whether it is the primary key, and the default an upgrade
// step gives it when it adds the column (null: none).
struct qelOwnColumn_S {
  const kyWChar* name;
  std::u16string type;
  bool key;
  std::u16string upgradeDefault;
};

// The shape of a stored definition, read with the program's own few words
// only: "CREATE TABLE name (column, ..., [PRIMARY KEY (key)])" where a column
// is a name, a type, and at most "PRIMARY KEY" and "DEFAULT number". Quotes,
// blanks and line breaks are free; any other word (a CHECK, a collation, a
// conflict clause, a foreign key, a generated column, WITHOUT ROWID, STRICT)
// and any comment refuse the definition. What the columns are is for SQLite
// to say (i_HasOwnColumns).
bool i_HasOwnShape(const kyWChar* table, const kyWChar* sql, const kyWChar* key) {
  if (!sql) return false;
  qelDefTokens_C tokens(sql);
  qelDefToken_S t = tokens.Next();
  if (!i_IsWord(t, u"CREATE") || !i_IsWord(t = tokens.Next(), u"TABLE")) return false;
  t = tokens.Next();
  if (i_IsWord(t, u"IF")) {
    if (!i_IsWord(tokens.Next(), u"NOT") || !i_IsWord(tokens.Next(), u"EXISTS")) return false;
    t = tokens.Next();
  }
  if (!i_IsName(t)) return false;
  qelDefToken_S name = t;
  t = tokens.Next();
  if (i_IsPunct(t, u'.')) {
    if (!i_SameName(name.text.c_str(), u"main")) return false;
    name = tokens.Next();
    if (!i_IsName(name)) return false;
    t = tokens.Next();
  }
  if (!i_SameName(name.text.c_str(), table) || !i_IsPunct(t, u'(')) return false;
  bool keyConstraint = false;
  for (;;) {
    t = tokens.Next();
    if (i_IsWord(t, u"PRIMARY")) {
      // The key as a table constraint: "PRIMARY KEY (key)", last.
      if (keyConstraint || !key || !i_IsWord(tokens.Next(), u"KEY") || !i_IsPunct(tokens.Next(), u'('))
        return false;
      t = tokens.Next();
      if (!i_IsName(t) || !i_SameName(t.text.c_str(), key) || !i_IsPunct(tokens.Next(), u')')) return false;
      keyConstraint = true;
      t = tokens.Next();
    } else {
      if (keyConstraint || !i_IsName(t)) return false;
      // The type: words, then at most one "(n)" or "(n, m)".
      t = tokens.Next();
      while (!i_EndsType(t)) t = tokens.Next();
      if (i_IsPunct(t, u'(')) {
        for (int n = 0;; ++n) {
          t = tokens.Next();
          if (i_IsPunct(t, u'+') || i_IsPunct(t, u'-')) t = tokens.Next();
          if (t.kind != qelDefToken_S::kNumber || n > 1) return false;
          t = tokens.Next();
          if (i_IsPunct(t, u')')) break;
          if (!i_IsPunct(t, u',')) return false;
        }
        t = tokens.Next();
      }
      bool keyed = false, defaulted = false;
      for (;;) {
        if (i_IsWord(t, u"PRIMARY") && !keyed) {
          if (!i_IsWord(tokens.Next(), u"KEY")) return false;
          keyed = true;
        } else if (i_IsWord(t, u"DEFAULT") && !defaulted) {
          t = tokens.Next();
          if (i_IsPunct(t, u'+') || i_IsPunct(t, u'-')) t = tokens.Next();
          if (t.kind != qelDefToken_S::kNumber) return false;
          defaulted = true;
        } else {
          break;
        }
        t = tokens.Next();
      }
    }
    if (i_IsPunct(t, u')')) break;
    if (!i_IsPunct(t, u',')) return false;
  }
  return tokens.Next().kind == qelDefToken_S::kEnd;
}

// A declared type as SQLite reports it, for comparison: without blanks, in
// capitals.
std::u16string i_TypeKey(const kyWChar* type) {
  std::u16string s;
  for (const kyWChar* p = type; p && *p; ++p) {
    if (*p == u' ' || *p == u'\t' || *p == u'\n' || *p == u'\r') continue;
    s += (*p >= u'a' && *p <= u'z') ? static_cast<kyWChar>(*p - (u'a' - u'A')) : *p;
  }
  return s;
}

// The program's columns of the table (the summary table or one of the
// list), as it creates them; false for a table it does not make.
bool i_OwnColumns(const kyWChar* name, const qelTableDesc_S* list, const kyWChar*& table,
                  std::vector<qelOwnColumn_S>& cols) {
  cols.clear();
  table = nullptr;
  if (i_SameName(name, qelSumTable)) {
    table = qelSumTable;
    for (const kyWChar* c : {qelSumUserType, qelSumDBType, qelSumObjNo, qelSumObjFreeNo})
      cols.push_back({c, u"INT", false, {}});
    cols.push_back({qelSumTypeName, u"VARCHAR(128)", false, {}});
    return true;
  }
  for (int i = 0; list[i].userType != 0; ++i) {
    if (!i_SameName(name, list[i].name)) continue;
    const qelKindDesc_S* desc = qelKindDescOf(list[i].dbType);
    if (!desc) return false;
    table = list[i].name;
    for (int c = 0; c < desc->colCount; ++c) {
      const qelColumn_S& col = desc->cols[c];
      qelOwnColumn_S own{col.name, {}, col.sqlType == qelSql_IntKey, {}};
      own.type = own.key ? u"INT" : qelSqlTypeText(col.sqlType);
      // An upgrade adds the column as "TYPE DEFAULT n".
      if (const kyWChar* added = qelUpgradeColumnType(table, col.name)) {
        const std::u16string_view text(added);
        const size_t at = text.find(u" DEFAULT ");
        if (at != std::u16string_view::npos) own.upgradeDefault = text.substr(at + 9);
      }
      cols.push_back(own);
    }
    return true;
  }
  return false;
}

// What SQLite makes of the stored definition: each column one of the
// program's with its declared type, no NOT NULL, no default but the one an
// upgrade gives it, not hidden (generated); the key column alone the
// primary key, with the one index SQLite makes for it (ascending, binary
// collation); no foreign key; a table with a rowid, not STRICT. An older
// layout has a subset of the columns; their order is checked once the file
// is upgraded (CheckColumns).
bool i_HasOwnColumns(qelDBConn_C* conn, const kyWChar* table, const std::vector<qelOwnColumn_S>& cols) {
  const qelOwnColumn_S* key = nullptr;
  for (const qelOwnColumn_S& c : cols)
    if (c.key) key = &c;
  auto query = [&](const kyWChar* sql, const kyWChar* arg, auto&& onRow) {
    if (!conn->Prepare(sql)) return false;
    conn->BindText(1, arg);
    bool ok = true;
    for (bool row = false; ok;) {
      if (!conn->Step(&row)) ok = false;
      else if (!row) break;
      else ok = onRow();
    }
    conn->Finalize();
    return ok;
  };
  std::vector<bool> seen(cols.size(), false);
  int keys = 0;
  bool ok = query(u"SELECT name, type, \"notnull\", dflt_value, pk, hidden FROM pragma_table_xinfo(?);", table, [&] {
    const kyWChar* name = conn->ColumnText(1);
    for (size_t i = 0; i < cols.size(); ++i) {
      if (seen[i] || !i_SameName(name, cols[i].name)) continue;
      seen[i] = true;
      const kyWChar* dflt = conn->ColumnText(4);
      const int pk = conn->ColumnInt(5);
      keys += pk != 0;
      return i_TypeKey(conn->ColumnText(2)) == i_TypeKey(cols[i].type.c_str()) && conn->ColumnInt(3) == 0 &&
             (!dflt || (!cols[i].upgradeDefault.empty() && cols[i].upgradeDefault == dflt)) &&
             pk == (cols[i].key ? 1 : 0) && conn->ColumnInt(6) == 0;
    }
    return false;
  });
  if (!ok || keys != (key ? 1 : 0)) return false;
  if (key && !seen[static_cast<size_t>(key - cols.data())]) return false;
  std::u16string pkIndex;
  int indices = 0;
  ok = query(u"SELECT name, origin, partial FROM pragma_index_list(?);", table, [&] {
    ++indices;
    pkIndex = conn->ColumnText(1) ? conn->ColumnText(1) : u"";
    return i_SameName(conn->ColumnText(2), u"pk") && conn->ColumnInt(3) == 0;
  });
  if (!ok || indices != (key ? 1 : 0)) return false;
  if (key) {
    int keyCols = 0;
    ok = query(u"SELECT name, \"desc\", coll FROM pragma_index_xinfo(?) WHERE key;", pkIndex.c_str(), [&] {
      ++keyCols;
      return i_SameName(conn->ColumnText(1), key->name) && conn->ColumnInt(2) == 0 &&
             i_SameName(conn->ColumnText(3), u"BINARY");
    });
    if (!ok || keyCols != 1) return false;
  }
  int foreign = 0;
  if (!query(u"SELECT id FROM pragma_foreign_key_list(?);", table, [&] { return ++foreign, true; }) || foreign)
    return false;
  int listed = 0;
  ok = query(u"SELECT type, wr, strict FROM pragma_table_list WHERE schema = 'main' AND name = ? COLLATE NOCASE;", table, [&] {
    ++listed;
    return i_SameName(conn->ColumnText(1), u"table") && conn->ColumnInt(2) == 0 && conn->ColumnInt(3) == 0;
  });
  return ok && listed == 1;
}

// Whether the stored definition of one of the program's tables is the
// program's own, whatever its quoting, blanks and line breaks, and whether
// the key is declared on its column or as a table constraint.
bool i_IsOwnTableDef(qelDBConn_C* conn, const kyWChar* name, const kyWChar* sql, const qelTableDesc_S* list) {
  const kyWChar* table = nullptr;
  std::vector<qelOwnColumn_S> cols;
  if (!name || !i_OwnColumns(name, list, table, cols)) return false;
  const kyWChar* key = nullptr;
  for (const qelOwnColumn_S& c : cols)
    if (c.key) key = c.name;
  return i_HasOwnShape(table, sql, key) && i_HasOwnColumns(conn, name, cols);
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
  struct Object_S {
    std::u16string type, name, table, sql;
    bool hasSql;
  };
  std::vector<Object_S> objects;
  // Reading the schema also parses it: a damaged one fails here. Read
  // whole first: a table's definition is then asked of SQLite's pragmas on
  // the same connection.
  if (!conn->Prepare(u"SELECT type, name, tbl_name, sql FROM sqlite_master;")) return false;
  for (bool row = false;;) {
    if (!conn->Step(&row)) {
      conn->Finalize();
      return false;
    }
    if (!row) break;
    auto text = [&](int col) { return std::u16string(conn->ColumnText(col) ? conn->ColumnText(col) : u""); };
    objects.push_back({text(1), text(2), text(3), text(4), conn->ColumnText(4) != nullptr});
  }
  conn->Finalize();
  for (const Object_S& o : objects) {
    bool ok = true;
    if (i_SameName(o.type.c_str(), u"table")) {
      // A virtual table runs a module's code on every read.
      ok = i_IsOwnTableDef(conn, o.name.c_str(), o.hasSql ? o.sql.c_str() : nullptr, list) ||
           i_IsSqliteTable(o.name.c_str(), o.hasSql ? o.sql.c_str() : nullptr);
    } else if (i_SameName(o.type.c_str(), u"index")) {
      // Only the index of the primary key, which is a table's first
      // constraint; any other index (a UNIQUE column) would change what
      // the writes do.
      const std::u16string pkIndex = u"sqlite_autoindex_" + o.table + u"_1";
      ok = !o.hasSql && i_IsOwnTable(o.table.c_str(), list) && i_SameName(o.name.c_str(), pkIndex.c_str());
    } else {
      ok = false;  // triggers and views
    }
    if (!ok) {
      if (why) {
        // The user learns which object it is; one of our tables under a
        // definition of its own is told apart from an object we never make.
        why->definition = i_SameName(o.type.c_str(), u"table") && i_IsOwnTable(o.name.c_str(), list);
        why->type = o.type;
        why->name = o.name;
      }
      return false;
    }
  }
  return true;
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

bool qelDB_C::FindRefusal(const kyWChar* path, qelDBRefusal_S* why) {
  if (!why) return false;
  if (!HoldsOnlyOwnObjects(path, why)) return !why->name.empty();
  // Ids run from 1 to the summary's count with no gap, and records name one
  // another by id (a via point its next, a line its first and last via
  // point): a row deleted by another program leaves those names pointing at
  // nothing, and the id would be handed out again to a new record that they
  // would then name. The open refused it; the user learns which row.
  qelDBConn_C conn;
  bool isNew = false;
  if (!conn.Open(path, &isNew, true)) return false;
  struct Count_S {
    std::u16string table;
    int32_t count;
  };
  std::vector<Count_S> counts;
  std::u16string sql = u"SELECT ";
  sql += qelSumTypeName;
  sql += u", ";
  sql += qelSumObjNo;
  sql += u" FROM ";
  sql += qelSumTable;
  sql += u" WHERE ";
  sql += qelSumUserType;
  sql += u" > 0 ORDER BY rowid;";
  if (!isNew && conn.Prepare(sql.c_str())) {
    for (bool row = false; conn.Step(&row) && row;)
      if (i_IsOwnTable(conn.ColumnText(1), qelTableList) && !i_SameName(conn.ColumnText(1), qelSumTable))
        counts.push_back({conn.ColumnText(1), conn.ColumnInt(2)});
    conn.Finalize();
  }
  bool found = false;
  for (const Count_S& c : counts) {
    // The name came from a table of the list: it needs no quoting.
    const std::u16string ids = u"SELECT fID FROM " + c.table + u" ORDER BY rowid;";
    if (!conn.Prepare(ids.c_str())) continue;
    int32_t k = 1;
    for (; k <= c.count; ++k) {
      bool row = false;
      if (!conn.Step(&row)) break;
      // No row left: the last ones are gone; a higher id: rows k to id - 1.
      if (!row || conn.ColumnInt(1) > k) found = true;
      if (!row || conn.ColumnInt(1) != k) break;
    }
    conn.Finalize();
    if (found) {
      why->type = u"table";
      why->name = c.table;
      why->missingRow = k;
      break;
    }
  }
  conn.Close();
  return found;
}
