// The floor for adding logged points to a project: plain SQLite inserting the
// rows that benchcli's "project" step leaves in the file (one track point and
// one motion sample per fix) into an empty project of the same schema, in one
// transaction, with the store's synchronous setting and locking mode. Uses
// nothing of ours.
//
//   sqliteinsert EMPTY.poi N
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>

namespace {

int Fail(sqlite3* db, const char* what)
{
  std::fprintf(stderr, "sqliteinsert: %s: %s\n", what, db ? sqlite3_errmsg(db) : "");
  return 1;
}

bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

}  // namespace

int main(int argc, char** argv)
{
  if (argc != 3) {
    std::fprintf(stderr, "usage: sqliteinsert EMPTY.poi N\n");
    return 2;
  }
  const int n = std::atoi(argv[2]);
  sqlite3* db = nullptr;
  // Without per-call locking, as the store's own connection.
  if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
    return Fail(db, "open");
  if (!Exec(db, "PRAGMA synchronous = OFF;") || !Exec(db, "BEGIN TRANSACTION;"))
    return Fail(db, "begin");
  sqlite3_stmt* wp = nullptr;
  sqlite3_stmt* log = nullptr;
  if (sqlite3_prepare_v2(db, "INSERT INTO WP VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);", -1, &wp, nullptr) !=
          SQLITE_OK ||
      sqlite3_prepare_v2(db, "INSERT INTO GPSLog VALUES (?,?,?,?,?,?,?,?);", -1, &log, nullptr) != SQLITE_OK)
    return Fail(db, "prepare");
  for (int i = 1; i <= n; ++i) {
    const int k = i - 1;
    const long long t = (1236236709LL + k) * 10000000LL + 116444736000000000LL + (k * 37) % 1000 * 10000LL;
    sqlite3_bind_int(log, 1, i);
    sqlite3_bind_int(log, 2, 0);
    sqlite3_bind_int(log, 3, static_cast<int>(t >> 32));
    sqlite3_bind_int(log, 4, static_cast<int>(t & 0xFFFFFFFF));
    sqlite3_bind_double(log, 5, 30.0 + (k % 50));
    sqlite3_bind_double(log, 6, 0.01);
    sqlite3_bind_double(log, 7, -0.02);
    sqlite3_bind_double(log, 8, 0.98);
    if (sqlite3_step(log) != SQLITE_DONE)
      return Fail(db, "insert GPSLog");
    sqlite3_reset(log);

    sqlite3_bind_int(wp, 1, i);
    sqlite3_bind_int(wp, 2, 0);
    sqlite3_bind_int(wp, 3, 1);               // the track
    sqlite3_bind_int(wp, 4, i < n ? i + 1 : 0);
    sqlite3_bind_int(wp, 5, i);               // its motion sample
    sqlite3_bind_int(wp, 6, 1);               // the world map
    sqlite3_bind_int(wp, 7, -1);
    sqlite3_bind_int(wp, 8, -1);
    sqlite3_bind_double(wp, 9, 8.0 + k * 1e-6);
    sqlite3_bind_double(wp, 10, 47.0 + k * 5e-7);
    sqlite3_bind_double(wp, 11, 400.0 + (k % 100));
    sqlite3_bind_int(wp, 12, -2);
    for (int c = 13; c <= 16; ++c)
      sqlite3_bind_double(wp, c, 0.0);
    if (sqlite3_step(wp) != SQLITE_DONE)
      return Fail(db, "insert WP");
    sqlite3_reset(wp);
  }
  sqlite3_finalize(wp);
  sqlite3_finalize(log);
  if (!Exec(db, "COMMIT TRANSACTION;"))
    return Fail(db, "commit");
  sqlite3_close(db);
  return 0;
}
