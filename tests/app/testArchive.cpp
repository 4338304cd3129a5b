/*
 * Builds a small project through the shared project manager, with one point of interest and the
 * requested number of three-point tracks, then saves it, exports it as an archive and closes it.
 */
#include "testArchive.h"

#include <gtest/gtest.h>

#include "CProjectMgr.h"
#include "appTestUtil.h"
#include "kyFileTime.h"
#include "qelProj.h"
#include "qelRecords.h"

namespace apptest {

// Returns void because the ASSERT macros leave the function with a plain return.
void MakeProjectArchive(const std::string& archive, const std::string& name, int tracks)
{
  CProjectMgr& mgr = CProjectMgr::g_PrjMgr();
  kyWStr_C n(U16(name).c_str());
  int code = 0;
  ASSERT_NE(mgr.CreateNewProject(n, code, true), nullptr) << name;
  qelProj_C* proj = mgr.GetActiveProj();
  qelType_C* poiType = proj->CreateType(u"Sights", u"", nullptr, nullptr, qelUT_POI, false);
  EXPECT_NE(proj->CreatePOI(u"Pin", poiType, kyIntPoint_S(1, 2), kyGeoPoint_S(8.5, 47.25, 400), nullptr, 0), nullptr);
  qelType_C* lineType = proj->CreateType(u"Tracks", u"", nullptr, nullptr, qelUT_Line, false);
  for (int t = 0; t < tracks; ++t) {
    qelLine_C* line = proj->CreateLine(u"Walk", lineType, nullptr, nullptr);
    qelWayPoint_C* after = nullptr;
    for (int i = 0; i < 3; ++i) {
      // Points step east and tracks step north: t = 1, i = 2 gives longitude 8.502 and latitude
      // 47.26, one second after i = 1.
      const double lon = 8.5 + i * 0.001;
      const double lat = 47.25 + t * 0.01;
      kyFileTime_S time;
      time.Set(1236236709 + i, 0);
      // Each new point is passed as the predecessor of the next; null starts the track.
      after = qelLine_C::AddLoggedPoint(proj, line, kyIntPoint_S(i, t), kyGeoPoint_S(lon, lat, 400), nullptr,
                                        time.high, time.low, 5.0, after, 0, 0, 0, 0, 0, 0, 0, 1);
    }
  }
  ASSERT_EQ(mgr.SaveProject(), 0) << name;
  ASSERT_EQ(mgr.ExportProjectArchive(n.GetBuffer(), kyWStr_C(U16(archive).c_str()).GetBuffer()), 0) << archive;
  mgr.CloseActiveProject();
}

}  // namespace apptest
