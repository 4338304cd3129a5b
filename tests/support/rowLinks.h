// The rows of a project file that name a row which is not there (deleted, or
// never made): via points naming their track, point, placemark or next via
// point; relations (tags, values, attached files, style links) naming either
// end; track points naming their track, next point or sample; tracks naming
// their points and via points; properties naming their owner.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace testenv {

// One line per dangling reference: "VP 12 fWPID=40 (WP)".
inline std::vector<std::string> RowsNamingDeleted(const std::string& path)
{
  std::vector<std::string> out;
  sqlite3* h = nullptr;
  if (sqlite3_open_v2(path.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "cannot open " << path;
    sqlite3_close(h);
    return out;
  }
  // The tables by the object types the rows name them with.
  const std::map<int, std::string> byType = {{1, "TypeD"}, {2, "TagD"}, {3, "FileD"}, {4, "ValD"},  {5, "NTag"},
                                             {6, "FTag"},  {7, "Val"},  {8, "CP"},    {9, "POI"},   {10, "WP"},
                                             {11, "Line"}, {12, "Map"}, {16, "VP"},   {17, "GPSLog"}, {18, "VStyle"}};
  std::map<std::string, std::set<long long>> live;
  auto query = [&](const std::string& sql, auto&& row) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      sqlite3_finalize(st);
      return;  // a table the file does not have
    }
    while (sqlite3_step(st) == SQLITE_ROW)
      row(st);
    sqlite3_finalize(st);
  };
  for (const auto& [type, table] : byType)
    query("SELECT fID FROM \"" + table + "\" WHERE fZero = 0;",
          [&, t = table](sqlite3_stmt* st) { live[t].insert(sqlite3_column_int64(st, 0)); });
  auto check = [&](const std::string& table, long long id, const char* column, long long ref, const std::string& to) {
    if (ref != 0 && !live[to].count(ref))
      out.push_back(table + " " + std::to_string(id) + " " + column + "=" + std::to_string(ref) + " (" + to + ")");
  };
  struct Ref {
    const char* column;
    const char* to;
  };
  const std::map<std::string, std::vector<Ref>> refs = {
      {"VP", {{"fParentID", "Line"}, {"fPOIID", "POI"}, {"fWPID", "WP"}, {"fVPID", "VP"}}},
      {"WP", {{"fParentID", "Line"}, {"fNextID", "WP"}, {"fGPSLogID", "GPSLog"}}},
      {"Line", {{"fStartID", "VP"}, {"fEndID", "VP"}, {"f1stWPID", "WP"}, {"fLstWPID", "WP"}}}};
  for (const auto& [table, list] : refs)
    for (const Ref& r : list)
      query("SELECT fID, \"" + std::string(r.column) + "\" FROM \"" + table + "\" WHERE fZero = 0;",
            [&, t = table](sqlite3_stmt* st) {
              check(t, sqlite3_column_int64(st, 0), r.column, sqlite3_column_int64(st, 1), r.to);
            });
  auto typed = [&](const std::string& table, const char* typeCol, const char* idCol) {
    query("SELECT fID, \"" + std::string(typeCol) + "\", \"" + idCol + "\" FROM \"" + table + "\" WHERE fZero = 0;",
          [&](sqlite3_stmt* st) {
            auto it = byType.find(sqlite3_column_int(st, 1));
            if (it != byType.end())
              check(table, sqlite3_column_int64(st, 0), idCol, sqlite3_column_int64(st, 2), it->second);
          });
  };
  for (const char* rel : {"NTag", "FTag", "Val", "VSTag"}) {
    typed(rel, "fStartType", "fStartID");
    typed(rel, "fEndType", "fEndID");
  }
  for (const char* prop : {"PropInt", "PropDouble", "PropText"})
    typed(prop, "fObjType", "fObjID");
  sqlite3_close(h);
  return out;
}

}  // namespace testenv
