// Floors for opening a project and for removing track points: plain SQLite
// reading every row of the track point and motion sample tables (each column
// fetched), or deleting every tenth track point from the second on (100,000
// at most) with its motion sample and relinking the point before it, in one
// transaction, with the store's synchronous setting. Uses nothing of ours.
//
//   sqliterows read PROJECT.poi
//   sqliterows delete PROJECT.poi
#include <cstdio>
#include <cstring>
#include <sqlite3.h>
#include <vector>

namespace {

int Fail(sqlite3* db, const char* what)
{
  std::fprintf(stderr, "sqliterows: %s: %s\n", what, db ? sqlite3_errmsg(db) : "");
  return 1;
}

bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// Fetches every column of every row; returns the row count or -1.
long ReadAll(sqlite3* db, const char* sql, double* sum)
{
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
    return -1;
  long rows = 0;
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    const int n = sqlite3_column_count(st);
    for (int c = 0; c < n; ++c)
      *sum += sqlite3_column_type(st, c) == SQLITE_FLOAT ? sqlite3_column_double(st, c) : sqlite3_column_int(st, c);
    ++rows;
  }
  sqlite3_finalize(st);
  return rc == SQLITE_DONE ? rows : -1;
}

int Read(sqlite3* db)
{
  double sum = 0;
  const long points = ReadAll(db, "SELECT * FROM WP;", &sum);
  const long samples = ReadAll(db, "SELECT * FROM GPSLog;", &sum);
  if (points < 0 || samples < 0)
    return Fail(db, "read");
  std::printf("%ld points, %ld samples (%g)\n", points, samples, sum);
  return 0;
}

int Delete(sqlite3* db)
{
  // Id, next id and motion sample of each point, in id order: the chain's
  // order for a track appended in one run, as benchcli makes it.
  struct Row {
    int id, next, log;
  };
  std::vector<Row> chain;
  {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT fID, fNextID, fGPSLogID FROM WP ORDER BY fID;", -1, &st, nullptr) != SQLITE_OK)
      return Fail(db, "prepare");
    while (sqlite3_step(st) == SQLITE_ROW)
      chain.push_back({sqlite3_column_int(st, 0), sqlite3_column_int(st, 1), sqlite3_column_int(st, 2)});
    sqlite3_finalize(st);
  }
  if (!Exec(db, "PRAGMA synchronous = OFF;") || !Exec(db, "BEGIN TRANSACTION;"))
    return Fail(db, "begin");
  sqlite3_stmt* delWp = nullptr;
  sqlite3_stmt* delLog = nullptr;
  sqlite3_stmt* link = nullptr;
  if (sqlite3_prepare_v2(db, "DELETE FROM WP WHERE fID = ?;", -1, &delWp, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db, "DELETE FROM GPSLog WHERE fID = ?;", -1, &delLog, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db, "UPDATE WP SET fNextID = ? WHERE fID = ?;", -1, &link, nullptr) != SQLITE_OK)
    return Fail(db, "prepare");
  int removed = 0;
  for (size_t i = 1; i + 1 < chain.size() && removed < 100000; i += 10, ++removed) {
    sqlite3_bind_int(delWp, 1, chain[i].id);
    sqlite3_bind_int(delLog, 1, chain[i].log);
    sqlite3_bind_int(link, 1, chain[i].next);
    sqlite3_bind_int(link, 2, chain[i - 1].id);
    if (sqlite3_step(delWp) != SQLITE_DONE || sqlite3_step(delLog) != SQLITE_DONE || sqlite3_step(link) != SQLITE_DONE)
      return Fail(db, "delete");
    sqlite3_reset(delWp);
    sqlite3_reset(delLog);
    sqlite3_reset(link);
  }
  sqlite3_finalize(delWp);
  sqlite3_finalize(delLog);
  sqlite3_finalize(link);
  if (!Exec(db, "COMMIT TRANSACTION;"))
    return Fail(db, "commit");
  std::printf("%d points removed\n", removed);
  return 0;
}

}  // namespace

int main(int argc, char** argv)
{
  const bool read = argc == 3 && std::strcmp(argv[1], "read") == 0;
  const bool del = argc == 3 && std::strcmp(argv[1], "delete") == 0;
  if (!read && !del) {
    std::fprintf(stderr, "usage: sqliterows read|delete PROJECT.poi\n");
    return 2;
  }
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(argv[2], &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
    return Fail(db, "open");
  const int rc = read ? Read(db) : Delete(db);
  sqlite3_close(db);
  return rc;
}
