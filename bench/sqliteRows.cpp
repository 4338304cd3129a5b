// Floors for opening a project and for removing track points and undoing
// that: plain SQLite making the same row changes as our track command, in a
// whole process. Uses nothing of ours; knows the file's track point (WP) and
// motion sample (GPSLog) tables and the summary table's counts.
//
//   sqliterows read PROJECT.poi          every column of every track point and
//                                        motion sample row, as an open loads them
//   sqliterows freed PROJECT.poi         prints the ids of the track point rows
//                                        marked free (the ids a removal took)
//   sqliterows remove PROJECT.poi IDS    loads the rows as "read" does, then, in
//                                        one transaction, marks the track points
//                                        listed in IDS (one id a line) and their
//                                        motion samples free as the store does
//                                        (every column cleared, fZero 1), links
//                                        each point left to the next point left,
//                                        and writes both tables' counts
//   sqliterows undo PROJECT.poi IDS      the same, then, in the same transaction
//                                        as our removal and undo share, every
//                                        row back as it was, the links as they
//                                        were and the counts
//
// The file that "remove" leaves holds the same rows as ours after the same
// removal, and "undo" leaves it as it was.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

int Fail(sqlite3* db, const char* what)
{
  std::fprintf(stderr, "sqliterows: %s: %s\n", what, db ? sqlite3_errmsg(db) : "");
  return 1;
}

bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// One row of a table whose columns are each an integer or a double (the
// track point and motion sample tables), in column order.
struct Row {
  std::vector<long long> ints;
  std::vector<double> reals;
  std::vector<bool> isReal;
};

// A table loaded whole, rows by id (index = fID; ids start at 1).
struct Table {
  std::vector<Row> rows;
  int width = 0;
  long long Int(int id, int col) const { return rows[id].ints[col]; }
};

bool Load(sqlite3* db, const char* name, Table& t, double* sum)
{
  sqlite3_stmt* st = nullptr;
  const std::string sql = std::string("SELECT * FROM ") + name + " ORDER BY fID;";
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
    return false;
  t.width = sqlite3_column_count(st);
  t.rows.assign(1, Row());
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    Row r;
    r.ints.resize(t.width);
    r.reals.resize(t.width);
    r.isReal.resize(t.width);
    for (int c = 0; c < t.width; ++c) {
      r.isReal[c] = sqlite3_column_type(st, c) == SQLITE_FLOAT;
      if (r.isReal[c])
        *sum += r.reals[c] = sqlite3_column_double(st, c);
      else
        *sum += double(r.ints[c] = sqlite3_column_int64(st, c));
    }
    // Rows are made in id order and never deleted: the id is the index.
    if (r.ints[0] != static_cast<long long>(t.rows.size())) {
      sqlite3_finalize(st);
      return false;
    }
    t.rows.push_back(std::move(r));
  }
  sqlite3_finalize(st);
  return rc == SQLITE_DONE;
}

// "UPDATE name SET c1=?, ... WHERE fID=?" over every column after fID, the
// column names read from the file.
sqlite3_stmt* PrepareRowUpdate(sqlite3* db, const char* name)
{
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, (std::string("SELECT * FROM ") + name + " LIMIT 0;").c_str(), -1, &st, nullptr) !=
      SQLITE_OK)
    return nullptr;
  std::string sql = std::string("UPDATE ") + name + " SET ";
  for (int c = 1; c < sqlite3_column_count(st); ++c)
    sql += std::string(c > 1 ? ", " : "") + sqlite3_column_name(st, c) + " = ?";
  sql += " WHERE fID = ?;";
  sqlite3_finalize(st);
  sqlite3_stmt* update = nullptr;
  return sqlite3_prepare_v2(db, sql.c_str(), -1, &update, nullptr) == SQLITE_OK ? update : nullptr;
}

// Writes the row's columns after fID (or, when cleared, the free row: fZero
// 1, everything else 0).
bool PutRow(sqlite3_stmt* update, const Table& t, int id, bool cleared)
{
  const Row& r = t.rows[id];
  for (int c = 1; c < t.width; ++c) {
    if (cleared)
      sqlite3_bind_int(update, c, c == 1 ? 1 : 0);
    else if (r.isReal[c])
      sqlite3_bind_double(update, c, r.reals[c]);
    else
      sqlite3_bind_int64(update, c, r.ints[c]);
  }
  sqlite3_bind_int(update, t.width, id);
  const bool ok = sqlite3_step(update) == SQLITE_DONE && sqlite3_changes(sqlite3_db_handle(update)) == 1;
  sqlite3_reset(update);
  return ok;
}

int Read(sqlite3* db)
{
  double sum = 0;
  Table wp, log;
  if (!Load(db, "WP", wp, &sum) || !Load(db, "GPSLog", log, &sum))
    return Fail(db, "read");
  std::printf("%zu points, %zu samples (%g)\n", wp.rows.size() - 1, log.rows.size() - 1, sum);
  return 0;
}

int Freed(sqlite3* db)
{
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT fID FROM WP WHERE fZero = 1 ORDER BY fID;", -1, &st, nullptr) != SQLITE_OK)
    return Fail(db, "freed");
  while (sqlite3_step(st) == SQLITE_ROW)
    std::printf("%d\n", sqlite3_column_int(st, 0));
  sqlite3_finalize(st);
  return 0;
}

// WP columns: fID, fZero, fParentID, fNextID, fGPSLogID, ...
constexpr int kNext = 3;
constexpr int kLog = 4;
constexpr int kLinePoints = 10;  // the summary's user types of WP and GPSLog
constexpr int kLineSamples = 17;

int Edit(sqlite3* db, const char* idsPath, bool undo)
{
  double sum = 0;
  Table wp, log;
  if (!Load(db, "WP", wp, &sum) || !Load(db, "GPSLog", log, &sum))
    return Fail(db, "read");
  const int points = static_cast<int>(wp.rows.size()) - 1;
  std::vector<char> removed(wp.rows.size(), 0);
  std::ifstream in(idsPath);
  int count = 0;
  for (int id; in >> id;) {
    if (id < 1 || id > points || wp.Int(id, 1) != 0 || removed[id]) {
      std::fprintf(stderr, "sqliterows: %d is not a live track point\n", id);
      return 1;
    }
    removed[id] = 1;
    ++count;
  }
  // The points each live point links to once the listed ones are gone: the
  // chain walked from every point that no point links to (a track's first).
  std::vector<char> linked(wp.rows.size(), 0);
  for (int id = 1; id <= points; ++id)
    if (wp.Int(id, 1) == 0 && wp.Int(id, kNext) > 0 && wp.Int(id, kNext) <= points)
      linked[wp.Int(id, kNext)] = 1;
  struct Link {
    int id, next;
  };
  std::vector<Link> relinks;
  for (int first = 1; first <= points; ++first) {
    if (wp.Int(first, 1) != 0 || linked[first])
      continue;
    int live = removed[first] ? 0 : first;
    for (long long q = wp.Int(first, kNext); q > 0 && q <= points; q = wp.Int(int(q), kNext)) {
      if (removed[q])
        continue;
      if (live && wp.Int(live, kNext) != q)
        relinks.push_back({live, int(q)});
      live = int(q);
    }
    if (live && wp.Int(live, kNext) != 0)
      relinks.push_back({live, 0});
  }

  sqlite3_stmt* putWp = PrepareRowUpdate(db, "WP");
  sqlite3_stmt* putLog = PrepareRowUpdate(db, "GPSLog");
  sqlite3_stmt* link = nullptr;
  sqlite3_stmt* counts = nullptr;
  if (!putWp || !putLog ||
      sqlite3_prepare_v2(db, "UPDATE WP SET fNextID = ? WHERE fID = ?;", -1, &link, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db, "UPDATE OB_QELLib SET fObjFreeNo = fObjFreeNo + ? WHERE fUserType = ?;", -1, &counts,
                         nullptr) != SQLITE_OK)
    return Fail(db, "prepare");
  auto step = [](sqlite3_stmt* st) {
    const bool ok = sqlite3_step(st) == SQLITE_DONE;
    sqlite3_reset(st);
    return ok;
  };
  auto setCounts = [&](int change) {
    for (int type : {kLinePoints, kLineSamples}) {
      sqlite3_bind_int(counts, 1, change);
      sqlite3_bind_int(counts, 2, type);
      if (!step(counts))
        return false;
    }
    return true;
  };
  if (!Exec(db, "PRAGMA synchronous = OFF;") || !Exec(db, "BEGIN TRANSACTION;"))
    return Fail(db, "begin");
  for (int id = 1; id <= points; ++id) {
    if (!removed[id])
      continue;
    const long long sample = wp.Int(id, kLog);
    if (!PutRow(putWp, wp, id, true) || (sample > 0 && !PutRow(putLog, log, int(sample), true)))
      return Fail(db, "mark free");
  }
  for (const Link& l : relinks) {
    sqlite3_bind_int(link, 1, l.next);
    sqlite3_bind_int(link, 2, l.id);
    if (!step(link))
      return Fail(db, "link");
  }
  if (!setCounts(count))
    return Fail(db, "counts");
  if (undo) {
    for (int id = 1; id <= points; ++id) {
      if (!removed[id])
        continue;
      const long long sample = wp.Int(id, kLog);
      if (!PutRow(putWp, wp, id, false) || (sample > 0 && !PutRow(putLog, log, int(sample), false)))
        return Fail(db, "put back");
    }
    for (const Link& l : relinks) {
      sqlite3_bind_int64(link, 1, wp.Int(l.id, kNext));
      sqlite3_bind_int(link, 2, l.id);
      if (!step(link))
        return Fail(db, "relink");
    }
    if (!setCounts(-count))
      return Fail(db, "counts");
  }
  if (!Exec(db, "COMMIT TRANSACTION;"))
    return Fail(db, "commit");
  sqlite3_finalize(putWp);
  sqlite3_finalize(putLog);
  sqlite3_finalize(link);
  sqlite3_finalize(counts);
  std::printf("%d points removed%s (%g)\n", count, undo ? " and put back" : "", sum);
  return 0;
}

}  // namespace

int main(int argc, char** argv)
{
  const char* what = argc >= 3 ? argv[1] : "";
  const bool read = argc == 3 && std::strcmp(what, "read") == 0;
  const bool freed = argc == 3 && std::strcmp(what, "freed") == 0;
  const bool remove = argc == 4 && std::strcmp(what, "remove") == 0;
  const bool undo = argc == 4 && std::strcmp(what, "undo") == 0;
  if (!read && !freed && !remove && !undo) {
    std::fprintf(stderr, "usage: sqliterows read|freed PROJECT.poi | remove|undo PROJECT.poi IDS\n");
    return 2;
  }
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(argv[2], &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
    return Fail(db, "open");
  const int rc = read ? Read(db) : freed ? Freed(db) : Edit(db, argv[3], undo);
  sqlite3_close(db);
  return rc;
}
