// A project opened on a fresh file for the track tests, with a line type and
// helpers that build tracks point by point through the editing operations.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kyWStr.h"
#include "modelTestUtil.h"
#include "qelLineSeg.h"
#include "qelProj.h"
#include "qelRecords.h"
#include "qelStore.h"
#include "storeInvariants.h"

namespace lt {

// The store's promises about every track; empty when they hold.
#define EXPECT_SOUND(proj) EXPECT_EQ(storeinv::CheckStore((proj)->GetStore(), (proj)->GetRootSeg()), "")
#define ASSERT_SOUND(proj) ASSERT_EQ(storeinv::CheckStore((proj)->GetStore(), (proj)->GetRootSeg()), "")

struct ProjectTest : ::testing::Test {
  testenv::TempDir dir;
  std::string path = dir.file("obuser.poi");
  std::u16string wpath = mt::U(path);
  kyWStr_C log;
  std::unique_ptr<qelProj_C> proj;
  qelType_C* type = nullptr;

  void SetUp() override {
    Open();
    type = proj->CreateType(u"Track", u"track.png", nullptr, nullptr, qelUT_Line, false);
    ASSERT_NE(type, nullptr);
  }
  void TearDown() override {
    if (proj) proj->Close();
  }
  void Open() {
    proj = std::make_unique<qelProj_C>(&log);
    ASSERT_TRUE(proj->Open(wpath.c_str()));
  }
  // Closes (committing) and opens the file again; records are new pointers.
  void Reopen() {
    proj->Close();
    proj.reset();
    Open();
    type = static_cast<qelType_C*>(store()->GetFirst(qelUT_TypeD));
  }
  qelStore_C* store() const { return proj->GetStore(); }

  qelLine_C* NewLine(const char16_t* name = u"Track") { return proj->CreateLine(name, type, nullptr, nullptr); }
  // Appends a point at (lon, lat), map position from the coordinates.
  qelWayPoint_C* Add(qelLine_C* line, double lon, double lat, qelWayPoint_C* after = nullptr, int order = 0) {
    return qelLine_C::InsertPointAfter(proj.get(), line, Pos(lon, lat), kyGeoPoint_S(lon, lat, 10.0), nullptr, after, 0,
                                       0, 0, 0, order);
  }
  // A map position that follows the coordinates (1e5 per degree, offset so
  // that it stays positive).
  static kyIntPoint_S Pos(double lon, double lat) {
    return kyIntPoint_S(static_cast<int32_t>((lon + 180.0) * 1e5), static_cast<int32_t>((90.0 - lat) * 1e5));
  }
  // A line of n points at f(i) = {lon, lat}.
  qelLine_C* MakeLine(int n, const std::function<std::pair<double, double>(int)>& f, const char16_t* name = u"Track") {
    qelLine_C* line = NewLine(name);
    for (int i = 0; i < n; ++i) {
      auto [lon, lat] = f(i);
      EXPECT_NE(Add(line, lon, lat, nullptr, i), nullptr);
    }
    return line;
  }
  // n points eastwards along latitude 10, 0.001 degrees apart.
  qelLine_C* Straight(int n, const char16_t* name = u"Track") {
    return MakeLine(
        n, [](int i) { return std::make_pair(8.0 + i * 0.001, 10.0); }, name);
  }
  static std::vector<qelWayPoint_C*> Points(const qelLine_C* line) {
    std::vector<qelWayPoint_C*> v;
    for (qelWayPoint_C* p = line->GetFirstPoint(); p; p = p->GetNext(-1)) v.push_back(p);
    return v;
  }
  static std::vector<qelLineSeg_C*> Nodes(const qelLine_C* line) {
    std::vector<qelLineSeg_C*> v;
    for (qelLineSeg_C* n = line->GetFirstSegment(); n; n = n->next) v.push_back(n);
    return v;
  }
  // Sum of the great-circle steps between consecutive points.
  static double Measure(const qelLine_C* line) {
    double sum = 0;
    std::vector<qelWayPoint_C*> pts = Points(line);
    for (size_t i = 1; i < pts.size(); ++i) sum += kyGeoPointDistanceKm(pts[i - 1]->GetCoord(), pts[i]->GetCoord());
    return sum;
  }
};

}  // namespace lt
