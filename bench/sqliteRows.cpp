// Floors for opening a project and for removing track points and undoing
// that: plain SQLite reading every row of the track point and motion sample
// tables (each column fetched), or deleting every tenth track point from the
// second on (100,000 at most) with its motion sample and relinking the point
// before it, in one transaction, with the store's synchronous setting; with
// "undo", then putting the same rows back as they were and relinking, in a
// second transaction. Uses nothing of ours.
//
//   sqliterows read PROJECT.poi
//   sqliterows delete PROJECT.poi
//   sqliterows undo PROJECT.poi
#include <cstdio>
#include <cstring>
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

// Every column of the row `id` of the statement's table, copied.
bool SaveRow(sqlite3_stmt* select, int id, std::vector<sqlite3_value*>& row)
{
  sqlite3_bind_int(select, 1, id);
  const bool found = sqlite3_step(select) == SQLITE_ROW;
  if (found)
    for (int c = 0; c < sqlite3_column_count(select); ++c)
      row.push_back(sqlite3_value_dup(sqlite3_column_value(select, c)));
  sqlite3_reset(select);
  return found;
}

// Inserts the saved rows of `width` columns each with the statement.
bool PutRows(sqlite3_stmt* insert, const std::vector<sqlite3_value*>& rows, int width)
{
  for (size_t r = 0; r + width <= rows.size(); r += width) {
    for (int c = 0; c < width; ++c)
      sqlite3_bind_value(insert, c + 1, rows[r + c]);
    if (sqlite3_step(insert) != SQLITE_DONE)
      return false;
    sqlite3_reset(insert);
  }
  return true;
}

int Delete(sqlite3* db, bool undo)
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
  sqlite3_stmt* getWp = nullptr;
  sqlite3_stmt* getLog = nullptr;
  if (sqlite3_prepare_v2(db, "DELETE FROM WP WHERE fID = ?;", -1, &delWp, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db, "DELETE FROM GPSLog WHERE fID = ?;", -1, &delLog, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db, "UPDATE WP SET fNextID = ? WHERE fID = ?;", -1, &link, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db, "SELECT * FROM WP WHERE fID = ?;", -1, &getWp, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db, "SELECT * FROM GPSLog WHERE fID = ?;", -1, &getLog, nullptr) != SQLITE_OK)
    return Fail(db, "prepare");
  const int wpWidth = sqlite3_column_count(getWp);
  const int logWidth = sqlite3_column_count(getLog);
  // What the undo puts back: the rows as they were, and the links to mend.
  std::vector<sqlite3_value*> wpRows, logRows;
  std::vector<size_t> removedAt;
  int removed = 0;
  for (size_t i = 1; i + 1 < chain.size() && removed < 100000; i += 10, ++removed) {
    if (undo && (!SaveRow(getWp, chain[i].id, wpRows) || !SaveRow(getLog, chain[i].log, logRows)))
      return Fail(db, "save a row");
    removedAt.push_back(i);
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
  if (!Exec(db, "COMMIT TRANSACTION;"))
    return Fail(db, "commit");
  if (undo) {
    sqlite3_stmt* putWp = nullptr;
    sqlite3_stmt* putLog = nullptr;
    std::string wpSql = "INSERT INTO WP VALUES (?";
    std::string logSql = "INSERT INTO GPSLog VALUES (?";
    for (int c = 1; c < wpWidth; ++c)
      wpSql += ",?";
    for (int c = 1; c < logWidth; ++c)
      logSql += ",?";
    if (!Exec(db, "BEGIN TRANSACTION;") ||
        sqlite3_prepare_v2(db, (wpSql + ");").c_str(), -1, &putWp, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, (logSql + ");").c_str(), -1, &putLog, nullptr) != SQLITE_OK)
      return Fail(db, "prepare the undo");
    if (!PutRows(putLog, logRows, logWidth) || !PutRows(putWp, wpRows, wpWidth))
      return Fail(db, "put back");
    for (size_t i : removedAt) {
      sqlite3_bind_int(link, 1, chain[i].id);
      sqlite3_bind_int(link, 2, chain[i - 1].id);
      if (sqlite3_step(link) != SQLITE_DONE)
        return Fail(db, "relink");
      sqlite3_reset(link);
    }
    sqlite3_finalize(putWp);
    sqlite3_finalize(putLog);
    if (!Exec(db, "COMMIT TRANSACTION;"))
      return Fail(db, "commit the undo");
    for (sqlite3_value* v : wpRows)
      sqlite3_value_free(v);
    for (sqlite3_value* v : logRows)
      sqlite3_value_free(v);
  }
  sqlite3_finalize(delWp);
  sqlite3_finalize(delLog);
  sqlite3_finalize(link);
  sqlite3_finalize(getWp);
  sqlite3_finalize(getLog);
  std::printf("%d points removed%s\n", removed, undo ? " and put back" : "");
  return 0;
}

}  // namespace

int main(int argc, char** argv)
{
  const bool read = argc == 3 && std::strcmp(argv[1], "read") == 0;
  const bool del = argc == 3 && std::strcmp(argv[1], "delete") == 0;
  const bool undo = argc == 3 && std::strcmp(argv[1], "undo") == 0;
  if (!read && !del && !undo) {
    std::fprintf(stderr, "usage: sqliterows read|delete|undo PROJECT.poi\n");
    return 2;
  }
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(argv[2], &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
    return Fail(db, "open");
  const int rc = read ? Read(db) : Delete(db, undo);
  sqlite3_close(db);
  return rc;
}
