// Writing and loading a long track: one million track points through the
// object store (one row write per point inside the store transaction, then a
// whole-table load at open), beside bare SQLite doing the same rows with one
// prepared statement, so the store's own cost shows as the difference.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "kyUnicode.h"
#include "qelStore.h"
#include "benchDir.h"
#include "benchSize.h"

namespace {

// All four benchmarks share this count: the inserts write this many rows, and the loads ask for
// this id or compare their row total with it.
const int kPoints = BenchSize(1000000, 1000);

// Same file as the narrow path that the insert removes; the two spellings must stay alike, or old
// rows would survive into a new run.
std::u16string StorePath() { return kyUtf8ToWcs((BenchDir() + "/store.poi").c_str()); }
std::string BarePath() { return BenchDir() + "/bare.db"; }

// The values of point i, the same for both sides.
struct Point {
  int x, y, order;
  double lon, lat, alt, temp, mbar, bpm, rpm;
};
// Deterministic, so both sides store equal data. For i = 5000: x = 5000 % 4096 = 904, y = 1, lon
// 8.005, lat 47.0025, alt 400.
Point PointOf(int i) {
  return {i % 4096, i / 4096, i, 8.0 + i * 1e-6, 47.0 + i * 5e-7, 400.0 + (i % 100), 20.5, 1013.25, 120, 80};
}

// Leaves store.poi behind for the load benchmark, which opens it and makes no points itself.
void BM_StoreInsertTrackPoints(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    // Starts from no file; remove() just returns false when there is none.
    std::filesystem::remove(BenchDir() + "/store.poi");
    std::u16string path = StorePath();
    qelStore_C store;
    if (!store.Open(qelTableList, path.c_str(), nullptr)) state.SkipWithError("open failed");
    // Made while the timer is paused, so only the points count; this one line is the parent of
    // them all.
    qelLine_C* line = store.CreateLine(qelUT_Line, u"track", nullptr, nullptr, nullptr, nullptr, 0);
    state.ResumeTiming();
    for (int i = 0; i < kPoints; ++i) {
      Point p = PointOf(i);
      qelWayPoint_C* wp =
          store.CreateWayPoint(qelUT_WP, line, kyIntPoint_S(p.x, p.y), kyGeoPoint_S(p.lon, p.lat, p.alt), nullptr,
                               nullptr, nullptr, p.order, p.temp, p.mbar, p.bpm, p.rpm);
      if (!wp) {
        state.SkipWithError("create failed");
        // Leaves only the point loop; Save and Close still run.
        break;
      }
    }
    // Save and Close are timed, as the bare side times its COMMIT and sqlite3_close.
    if (!store.Save()) state.SkipWithError("save failed");
    store.Close();
  }
  // kIsRate divides by the measured time: 1,000,000 rows in 2 s show as 500,000 rows/s.
  state.counters["rows/s"] = benchmark::Counter(double(kPoints) * state.iterations(), benchmark::Counter::kIsRate);
}
// Registered ahead of the load because benchmarks run in registration order and the load needs
// this file.
BENCHMARK(BM_StoreInsertTrackPoints)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_StoreLoadTrackPoints(benchmark::State& state) {
  std::u16string path = StorePath();
  for (auto _ : state) {
    qelStore_C store;
    if (!store.Open(qelTableList, path.c_str(), nullptr)) {
      state.SkipWithError("open failed (run the insert first)");
      break;
    }
    // Keeps the compiler from dropping the lookup, whose result is otherwise unused.
    benchmark::DoNotOptimize(store.GetObject(qelUT_WP, kPoints));
    // Close is kept out of the load time; the store's destructor still runs after the timer
    // resumes.
    state.PauseTiming();
    store.Close();
    state.ResumeTiming();
  }
  state.counters["rows/s"] = benchmark::Counter(double(kPoints) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StoreLoadTrackPoints)->Unit(benchmark::kMillisecond)->Iterations(3);

// Bare SQLite: the same table, the same 16 values per row, one transaction,
// one prepared statement reset and rebound per row.
void BM_BareSqliteInsertTrackPoints(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(BarePath());
    sqlite3* db = nullptr;
    sqlite3_open(BarePath().c_str(), &db);
    // The encoding can only be chosen before the database has content, so this precedes CREATE
    // TABLE. With synchronous off, SQLite does not wait for the disk.
    sqlite3_exec(db, "PRAGMA encoding = 'UTF-16le'; PRAGMA synchronous = OFF;", nullptr, nullptr, nullptr);
    // "INT PRIMARY KEY", unlike "INTEGER PRIMARY KEY", is no alias of the rowid: SQLite keeps a
    // separate index that each insert must also update. Changing the type would change the cost
    // measured.
    sqlite3_exec(db,
                 "CREATE TABLE WP (fID INT PRIMARY KEY, fZero INT, fParentID INT, fNextID INT, fGPSLogID INT, "
                 "fMapID INT, fPosX INT, fPosY INT, fLongitude DOUBLE, fLatitude DOUBLE, fAltitude DOUBLE, "
                 "fOrder INT, fTemperature DOUBLE, fMBar DOUBLE, fBPM DOUBLE, fRPM DOUBLE);",
                 nullptr, nullptr, nullptr);
    state.ResumeTiming();
    // Without an explicit transaction each INSERT would commit on its own.
    sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO WP VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);", -1, &st,
                       nullptr);
    for (int i = 0; i < kPoints; ++i) {
      Point p = PointOf(i);
      // The running index ties the binds to the column order of CREATE TABLE; adding or moving a
      // column means changing both.
      int c = 1;
      sqlite3_bind_int(st, c++, i + 1);
      sqlite3_bind_int(st, c++, 0);
      sqlite3_bind_int(st, c++, 1);
      sqlite3_bind_int(st, c++, 0);
      sqlite3_bind_int(st, c++, 0);
      sqlite3_bind_int(st, c++, 0);
      sqlite3_bind_int(st, c++, p.x);
      sqlite3_bind_int(st, c++, p.y);
      sqlite3_bind_double(st, c++, p.lon);
      sqlite3_bind_double(st, c++, p.lat);
      sqlite3_bind_double(st, c++, p.alt);
      sqlite3_bind_int(st, c++, p.order);
      sqlite3_bind_double(st, c++, p.temp);
      sqlite3_bind_double(st, c++, p.mbar);
      sqlite3_bind_double(st, c++, p.bpm);
      sqlite3_bind_double(st, c++, p.rpm);
      sqlite3_step(st);
      // A stepped statement must be reset before it can be bound again.
      sqlite3_reset(st);
    }
    // Finalized before the close, since sqlite3_close refuses a connection with open statements.
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  state.counters["rows/s"] = benchmark::Counter(double(kPoints) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareSqliteInsertTrackPoints)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_BareSqliteLoadTrackPoints(benchmark::State& state) {
  for (auto _ : state) {
    sqlite3* db = nullptr;
    sqlite3_open(BarePath().c_str(), &db);
    sqlite3_stmt* st = nullptr;
    // Rowid order reads the table straight through; ordering by fID would go through its index.
    sqlite3_prepare_v2(db, "SELECT * FROM WP ORDER BY rowid;", -1, &st, nullptr);
    double sum = 0;
    int rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      // Reads all 16 columns, integers converted to double, so that every value is really fetched.
      for (int c = 0; c < 16; ++c) sum += sqlite3_column_double(st, c);
      ++rows;
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    // sqlite3_open creates a missing file, so an absent insert shows up here as zero rows.
    if (rows != kPoints) state.SkipWithError("rows missing (run the insert first)");
    benchmark::DoNotOptimize(sum);
  }
  state.counters["rows/s"] = benchmark::Counter(double(kPoints) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareSqliteLoadTrackPoints)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
