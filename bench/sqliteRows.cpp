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
#include <algorithm>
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

// A table whose columns each hold an integer or a double (the track point
// and motion sample tables, a column's kind by its declared type), every
// column of every row fetched as an open does. Kept: the first `head`
// columns of every row (the links), and the whole rows that `keep` marks
// (what an undo puts back). Rows by id (ids start at 1, index 0 unused).
union Cell {
  long long i;
  double d;
};

struct Table {
  int width = 0, head = 0;
  int rows = 0;  // the highest id
  std::vector<bool> real;
  std::vector<long long> heads;  // rows x head
  std::vector<int> slot;         // id -> whole row kept, or -1
  std::vector<Cell> whole;       // kept rows x width
  long long Int(int id, int col) const { return heads[size_t(id) * head + col]; }
  const Cell& At(int id, int col) const { return whole[size_t(slot[id]) * width + col]; }
};

bool Load(sqlite3* db, const char* name, int head, const std::vector<char>* keep, Table& t, double* sum)
{
  sqlite3_stmt* st = nullptr;
  const std::string last = std::string("SELECT max(rowid) FROM ") + name + ";";
  if (sqlite3_prepare_v2(db, last.c_str(), -1, &st, nullptr) != SQLITE_OK || sqlite3_step(st) != SQLITE_ROW) {
    sqlite3_finalize(st);
    return false;
  }
  const long long rows = sqlite3_column_int64(st, 0);
  sqlite3_finalize(st);
  // In rowid order, as the store loads them: ordered by fID, SQLite would go
  // through the key's index and look every row up.
  const std::string sql = std::string("SELECT * FROM ") + name + " ORDER BY rowid;";
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
    return false;
  t.width = sqlite3_column_count(st);
  t.head = head;
  t.real.assign(t.width, false);
  for (int c = 0; c < t.width; ++c) {
    const char* type = sqlite3_column_decltype(st, c);
    t.real[c] = type && std::strcmp(type, "DOUBLE") == 0;
  }
  t.heads.assign(size_t(head), 0);
  t.heads.reserve(size_t(rows + 1) * head);
  t.slot.assign(size_t(rows + 1), -1);
  t.rows = 0;
  int kept = 0;
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    // Rows are made in id order and never deleted: the id is the index.
    if (sqlite3_column_int64(st, 0) != t.rows + 1) {
      sqlite3_finalize(st);
      return false;
    }
    const int id = ++t.rows;
    const bool whole = keep && size_t(id) < keep->size() && (*keep)[id];
    if (whole)
      t.slot[id] = kept++;
    for (int c = 0; c < t.width; ++c) {
      Cell cell;
      if (t.real[c])
        *sum += cell.d = sqlite3_column_double(st, c);
      else
        *sum += double(cell.i = sqlite3_column_int64(st, c));
      if (c < head)
        t.heads.push_back(cell.i);
      if (whole)
        t.whole.push_back(cell);
    }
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
  for (int c = 1; c < t.width; ++c) {
    const Cell& cell = t.At(id, c);
    if (cleared)
      sqlite3_bind_int(update, c, c == 1 ? 1 : 0);
    else if (t.real[c])
      sqlite3_bind_double(update, c, cell.d);
    else
      sqlite3_bind_int64(update, c, cell.i);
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
  if (!Load(db, "WP", 5, nullptr, wp, &sum) || !Load(db, "GPSLog", 2, nullptr, log, &sum))
    return Fail(db, "read");
  std::printf("%d points, %d samples (%g)\n", wp.rows, log.rows, sum);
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
  std::vector<int> ids;
  std::ifstream in(idsPath);
  int most = 0;
  for (int id; in >> id;) {
    if (id < 1) {
      std::fprintf(stderr, "sqliterows: %d is not a track point id\n", id);
      return 1;
    }
    ids.push_back(id);
    most = std::max(most, id);
  }
  std::vector<char> removed(size_t(most) + 1, 0);
  for (int id : ids)
    removed[id] = 1;
  double sum = 0;
  Table wp, log;
  if (!Load(db, "WP", 5, &removed, wp, &sum))
    return Fail(db, "read");
  const int points = wp.rows;
  removed.resize(size_t(points) + 1, 0);
  std::vector<char> samples;
  int count = 0;
  for (int id = 1; id <= points; ++id) {
    if (!removed[id])
      continue;
    if (wp.Int(id, 1) != 0 || wp.slot[id] < 0) {
      std::fprintf(stderr, "sqliterows: %d is not a live track point\n", id);
      return 1;
    }
    ++count;
    const long long sample = wp.Int(id, kLog);
    if (sample > 0) {
      if (samples.size() <= size_t(sample))
        samples.resize(size_t(sample) + 1, 0);
      samples[sample] = 1;
    }
  }
  if (count != int(ids.size())) {
    std::fprintf(stderr, "sqliterows: an id is listed twice or beyond the table\n");
    return 1;
  }
  if (!Load(db, "GPSLog", 2, &samples, log, &sum))
    return Fail(db, "read");
  // The points each live point links to once the listed ones are gone: the
  // chain walked from every point that no point links to (a track's first).
  std::vector<char> linked(size_t(points) + 1, 0);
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
    if (!PutRow(putWp, wp, id, true) || (sample > 0 && sample <= log.rows && !PutRow(putLog, log, int(sample), true)))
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
      if (!PutRow(putWp, wp, id, false) ||
          (sample > 0 && sample <= log.rows && !PutRow(putLog, log, int(sample), false)))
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
