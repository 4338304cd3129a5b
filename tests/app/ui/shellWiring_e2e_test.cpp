// The program run whole, to see that its subsystems are joined: a project
// near Beijing with a track, a POI and a photo; the Options command switches
// to imperial units and to the China map offset, and the frame's time-zone box
// to China Standard Time. What the photo list, the photo's properties and the
// chart show is read from the running program by a probe preloaded into it;
// the map pages it wrote are caught by a stand-in of the upload host.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CProjectMgr.h"
#include "e2eProbeEnv.h"
#include "e2eProcess.h"
#include "kyFileTime.h"
#include "kyUnicode.h"
#include "optStore.h"
#include "photoFixtures.h"
#include "platRegistry.h"
#include "qelProj.h"
#include "qelRecords.h"
#include "testEnv.h"
#include "webmapTestUtil.h"

namespace fs = std::filesystem;

namespace {

using e2e::Utf16;

constexpr double kPoiLon = 116.397860, kPoiLat = 39.903120;
constexpr int64_t kT0 = 1709262913;  // 2024-03-01 03:15:13 UTC
// The photo: 90 s after the first point, 03:16:43 UTC.
const char* const kShot = "2024:03:01 03:16:43";

std::u16string W(const std::string& s)
{
  return kyUtf8ToWcs(s.c_str());
}

std::string Slurp(const std::string& path)
{
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class ShellWiring : public e2e::ProgramTest {
protected:
  void SetUp() override
  {
    e2e::ProgramTest::SetUp();
  }

  // "Beijing": the POI "Gate" and a track of five logged points a minute apart.
  void MakeArchive(const std::string& archive)
  {
    CProjectMgr& mgr = CProjectMgr::g_PrjMgr();
    mgr.SetWorkspaceFolder(kyWStr_C(W(dir_.file("ws")).c_str()).GetBuffer());
    kyWStr_C name(u"Beijing");
    int code = 0;
    ASSERT_NE(mgr.CreateNewProject(name, code, true), nullptr);
    qelProj_C* proj = mgr.GetActiveProj();
    qelType_C* poiType = proj->CreateType(u"Sights", u"", nullptr, nullptr, qelUT_POI, false);
    ASSERT_NE(proj->CreatePOI(u"Gate", poiType, kyIntPoint_S(1, 2), kyGeoPoint_S(kPoiLon, kPoiLat, 50), nullptr, 0),
              nullptr);
    qelType_C* lineType = proj->CreateType(u"Tracks", u"", nullptr, nullptr, qelUT_Line, false);
    qelLine_C* line = proj->CreateLine(u"Walk", lineType, nullptr, nullptr);
    qelWayPoint_C* after = nullptr;
    for (int i = 0; i < 5; ++i) {
      kyFileTime_S time;
      time.Set(kT0 + i * 60, 0);
      after = qelLine_C::AddLoggedPoint(proj, line, kyIntPoint_S(i, 0),
                                        kyGeoPoint_S(kPoiLon + i * 0.002, kPoiLat + i * 0.001, 50 + i * 10), nullptr,
                                        time.high, time.low, 5.0, after, 0, 0, 0, 0, 0, 0, 0, 1);
      if (i == 0)
        line->SetTime(time.high, time.low);
    }
    ASSERT_EQ(mgr.SaveProject(), 0);
    ASSERT_EQ(mgr.ExportProjectArchive(name.GetBuffer(), kyWStr_C(W(archive).c_str()).GetBuffer()), 0);
    mgr.CloseActiveProject();
  }

  // The Options command as the dialog hands it over: the stored values, with
  // imperial units and the China map offset.
  std::string ToolOptions()
  {
    plat::CloseRegistryStores();
    std::ostringstream s;
    s << "toolOptions( { \"unit\" : \"imperial\", \"latlng\" : \"" << (optGetLatLongUnit() == 1 ? "deg" : "dms")
      << "\", \"separateTrackInterval\" : \"" << optGetSeparateTrackMinute() << "\", \"photoTimeZone\" : \""
      << kyWcsToUtf8(optGetPresetPhotoTimeZone().GetBuffer()) << "\", \"maxPhotoDiffTime\" : \""
      << optGetMaxDiffPhotoTime() << "\", \"groupPhotoDistance\" : \"" << optGetGroupPhotoDistance()
      << "\", \"flickrAccount\" : \"\", \"kmzMaxPhotoEdgeSize\" : \"" << optGetMaxKMZPhotoSize()
      << "\", \"chinaGoogleMap\" : \"true\", \"preloadDestFile\" : \""
      << (optGetPreloadDestFile() ? "true" : "false") << "\", \"displayLanguage\" : \"" << optGetDisplayLanguage()
      << "\" } );\r\r\n";
    plat::CloseRegistryStores();
    return s.str();
  }

  // The probe's lines of a round and widget.
  std::vector<std::string> Probed(const std::string& probe, int round, const std::string& widget)
  {
    std::vector<std::string> out;
    std::istringstream in(Slurp(probe));
    const std::string prefix = std::to_string(round) + "\t" + widget + "\t";
    for (std::string line; std::getline(in, line);)
      if (line.rfind(prefix, 0) == 0)
        out.push_back(line.substr(prefix.size()));
    return out;
  }

  static bool Has(const std::vector<std::string>& lines, const std::string& text)
  {
    for (const std::string& l : lines)
      if (l.find(text) != std::string::npos)
        return true;
    return false;
  }

};

TEST_F(ShellWiring, OptionsAndTimeZoneReachThePanesAndTheMapPage)
{
  const std::string archive = dir_.file("Beijing.obm");
  ASSERT_NO_FATAL_FAILURE(MakeArchive(archive));
  const std::string photos = dir_.file("photos");
  fs::create_directories(photos);
  testenv::WriteBytes(photos + "/gate.jpg", phototest::Jpeg(64, 48, phototest::CameraBlock(kShot)));

  // Every map page the program writes goes up to this stand-in.
  webtest::UploadHost host;
  optSetSharingText(u"WebMapUploadUrl", kyWStr_C(W(host.Url()).c_str()).GetBuffer());

  const std::string play = dir_.file("play.cmd");
  testenv::WriteBytes(play, Utf16("addPhotoFromFolder( { \"folderName\" : \"" + photos + "\" } );\r\r\n" +
                                  ToolOptions() + "exitProg();\r\r\n"));
  const std::string probe = dir_.file("probe.txt");
  const e2e::ProbeEnv probing(probe, false, "dlg_256/ctl_1157,dlg_256/ctl_1156,ctl_157");
  // The photo clicked in the list, the track chosen for the chart.
  testenv::ScopedEnv pick("MIRELTA_PROBE_PICK", "dlg_256/ctl_1157=0,dlg_321/ctl_1318=0");
  testenv::ScopedEnv zone("MIRELTA_PROBE_TZ", "China Standard Time");
  ASSERT_EQ(Run({archive, "-play:" + play}), 0);
  ASSERT_TRUE(testenv::FileExists(probe));
  SCOPED_TRACE(Slurp(probe));

  // Imperial units on the chart's axes.
  const std::vector<std::string> chart = Probed(probe, 0, "ctl_157");
  EXPECT_TRUE(Has(chart, "Distance (mi)"));
  EXPECT_TRUE(Has(chart, "Altitude(ft)"));
  EXPECT_FALSE(Has(chart, "km"));

  // The display zone: UTC first, then China Standard Time (UTC+8) in the
  // list and in the photo's properties alike.
  EXPECT_TRUE(Has(Probed(probe, 0, "dlg_256/ctl_1157"), "03:16:43"));
  EXPECT_TRUE(Has(Probed(probe, 0, "dlg_256/ctl_1156"), "03:16:43"));
  EXPECT_TRUE(Has(Probed(probe, 1, "zone"), "China Standard Time"));
  EXPECT_TRUE(Has(Probed(probe, 1, "dlg_256/ctl_1157"), "11:16:43"));
  EXPECT_TRUE(Has(Probed(probe, 1, "dlg_256/ctl_1156"), "11:16:43"));

  // The China offset: the page is written again, with the POI off its
  // stored position. The POI's record of each page reads
  // "{'id':1,'lat':..,'lon':..,'name':'Gate'".
  std::vector<std::string> pois;
  for (const std::string& r : host.Requests()) {
    const size_t name = r.rfind("POST ", 0) == 0 ? r.find("'name':'Gate'") : std::string::npos;
    if (name != std::string::npos)
      pois.push_back(r.substr(r.rfind('{', name), name - r.rfind('{', name)));
  }
  ASSERT_GE(pois.size(), 2u);
  EXPECT_NE(pois.front().find("'lat':39.903120,'lon':116.397860"), std::string::npos) << pois.front();
  EXPECT_EQ(pois.back().find("'lat':39.903120"), std::string::npos) << pois.back();
  EXPECT_NE(pois.back().find("'lat':39.90"), std::string::npos) << pois.back();
}

}  // namespace
