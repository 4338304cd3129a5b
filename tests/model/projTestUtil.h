// A project facade opened on a fresh file, with small builders for the
// records the facade tests need and a counter of row writes.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "kyPtrList.h"
#include "kyWStr.h"
#include "modelTestUtil.h"
#include "qelDB.h"
#include "qelDBConn.h"
#include "qelProj.h"
#include "qelRecords.h"
#include "qelStore.h"

namespace pt {

// The items of a list, in order.
template <class T = qelObj_C>
std::vector<T*> Items(const kyPtrList_C& list) {
  std::vector<T*> v;
  for (kyPtrNode_S* pos = list.GetHeadPosition(); pos;) v.push_back(static_cast<T*>(list.GetNext(pos)));
  return v;
}

// Ids of the listed records (0 for a null entry).
inline std::vector<int32_t> Ids(const kyPtrList_C& list) {
  std::vector<int32_t> v;
  for (qelObj_C* r : Items(list)) v.push_back(r ? r->fID : 0);
  return v;
}

struct ProjTest : ::testing::Test {
  testenv::TempDir dir;
  std::string path = dir.file("obuser.poi");
  std::u16string wpath = mt::U(path);
  kyWStr_C log;
  std::unique_ptr<qelProj_C> proj;
  qelType_C* poiType = nullptr;
  qelType_C* lineType = nullptr;

  void SetUp() override {
    Open();
    poiType = proj->CreateType(u"Place Mark", u"pm.png", nullptr, nullptr, qelUT_POI, true);
    lineType = proj->CreateType(u"Route", u"route.png", nullptr, nullptr, qelUT_Line, true);
    ASSERT_NE(poiType, nullptr);
    ASSERT_NE(lineType, nullptr);
  }
  void TearDown() override {
    if (proj) proj->Close();
  }
  void Open() {
    proj = std::make_unique<qelProj_C>(&log);
    ASSERT_TRUE(proj->Open(wpath.c_str()));
  }
  // Commits, closes and opens the file again; record pointers are new.
  void Reopen() {
    ASSERT_TRUE(proj->Close());
    proj.reset();
    Open();
    poiType = Get<qelType_C>(qelUT_TypeD, 1);
    lineType = Get<qelType_C>(qelUT_TypeD, 2);
  }
  qelStore_C* st() const { return proj->GetStore(); }
  template <class T>
  T* Get(uint8_t userType, int32_t id) const {
    return static_cast<T*>(proj->GetObject(userType, id));
  }

  // Map positions are the coordinates times 1000.
  static kyIntPoint_S Pos(double lon, double lat) {
    return kyIntPoint_S(static_cast<int32_t>(std::lround(lon * 1000)), static_cast<int32_t>(std::lround(lat * 1000)));
  }
  qelPOI_C* POI(const char16_t* name, double lon, double lat, qelMap_C* map = nullptr, qelType_C* type = nullptr) {
    return proj->CreatePOI(name, type ? type : poiType, Pos(lon, lat), kyGeoPoint_S(lon, lat, 100.0), map, 0);
  }
  qelLine_C* Line(const char16_t* name, qelMap_C* map = nullptr, qelType_C* type = nullptr) {
    return proj->CreateLine(name, type ? type : lineType, map, nullptr);
  }
  // A point appended to the line.
  qelWayPoint_C* Point(qelLine_C* line, double lon, double lat, qelMap_C* map = nullptr) {
    return qelLine_C::InsertPointAfter(proj.get(), line, Pos(lon, lat), kyGeoPoint_S(lon, lat, 5.0), map, nullptr, 0,
                                       0, 0, 0, 0);
  }
  // A calibrated raster map with the box as its corners.
  qelMap_C* CalMap(const char16_t* name, double lon1, double lat1, double lon2, double lat2,
                   qelMap_C* parent = nullptr) {
    qelMap_C* m = proj->CreateMap(name, u"img.jpg", parent, nullptr);
    if (m) m->Calibrate(kyGeoQuad_C(kyGeoPoint_S(lon1, lat1, 0), kyGeoPoint_S(lon2, lat2, 0)));
    return m;
  }

  // SQL on the store's own connection, inside its transaction.
  bool Sql(const std::string& sql) { return st()->GetDB()->GetConn()->RunOnce(mt::U(sql).c_str()); }
  int64_t Int(const std::string& sql) { return mt::QueryInt(st()->GetDB()->GetConn(), sql); }
  // Live rows of a table, through the store's connection.
  int64_t Live(const std::string& table) { return Int("SELECT COUNT(*) FROM " + table + " WHERE fZero=0;"); }
  // Counts the UPDATEs of a table from now on.
  void CountWrites(const std::string& table) {
    EXPECT_TRUE(Sql("CREATE TEMP TABLE IF NOT EXISTS writes (n INT);"));
    EXPECT_TRUE(Sql("DELETE FROM writes;"));
    EXPECT_TRUE(Sql("INSERT INTO writes VALUES (0);"));
    EXPECT_TRUE(Sql("CREATE TEMP TRIGGER IF NOT EXISTS count_" + table + " AFTER UPDATE ON " + table +
                    " BEGIN UPDATE writes SET n = n + 1; END;"));
  }
  int64_t Writes() { return Int("SELECT n FROM temp.writes;"); }
};

}  // namespace pt
