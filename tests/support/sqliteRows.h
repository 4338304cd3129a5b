// Every row of every table of an SQLite file, read through a connection of
// its own, as text that two states of a file can be compared by.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace testenv {

// What a row read leaves out: columns (by table and name), and with live
// the freed slots of the object store (a non-zero fZero), which are storage,
// not data.
struct RowFilter {
  bool live = false;
  std::function<bool(const std::string& table, const std::string& column)> leave;
};

// The rows as "table|column=value|..." in table-name and rowid order; numbers
// exactly, texts and blobs in hex.
inline std::vector<std::string> SqliteRows(const std::string& path, const RowFilter& filter = {})
{
  std::vector<std::string> rows;
  sqlite3* h = nullptr;
  if (sqlite3_open_v2(path.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "cannot open " << path;
    sqlite3_close(h);
    return rows;
  }
  std::vector<std::string> tables;
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(h, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name;", -1, &st, nullptr);
  while (sqlite3_step(st) == SQLITE_ROW)
    tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
  sqlite3_finalize(st);
  for (const std::string& t : tables) {
    if (sqlite3_prepare_v2(h, ("SELECT * FROM \"" + t + "\" ORDER BY rowid;").c_str(), -1, &st, nullptr) !=
        SQLITE_OK) {
      ADD_FAILURE() << "cannot read " << t << ": " << sqlite3_errmsg(h);
      continue;
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::string r = t;
      bool freed = false;
      char num[40];
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        const std::string col = sqlite3_column_name(st, i);
        if (filter.live && col == "fZero" && sqlite3_column_int64(st, i) != 0)
          freed = true;
        if (filter.leave && filter.leave(t, col))
          continue;
        r += "|" + col + "=";
        switch (sqlite3_column_type(st, i)) {
          case SQLITE_NULL: r += "NULL"; break;
          case SQLITE_INTEGER: r += std::to_string(sqlite3_column_int64(st, i)); break;
          case SQLITE_FLOAT:
            std::snprintf(num, sizeof num, "%.17g", sqlite3_column_double(st, i));
            r += num;
            break;
          default: {
            const auto* b = static_cast<const unsigned char*>(sqlite3_column_blob(st, i));
            r += "x";
            for (int k = 0, n = sqlite3_column_bytes(st, i); k < n; ++k) {
              std::snprintf(num, sizeof num, "%02x", b[k]);
              r += num;
            }
          }
        }
      }
      if (!freed)
        rows.push_back(r);
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(h);
  return rows;
}

}  // namespace testenv
