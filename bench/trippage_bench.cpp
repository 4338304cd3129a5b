// The trip page of a Facebook run for 10 tracks of 50,000 points and 200
// placemarks, beside gpsbabel converting the same tracks from GPX to KML in
// the same run (skipped when gpsbabel is not installed).
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CPhotoManager.h"
#include "CProjectMgr.h"
#include "benchDir.h"
#include "benchSize.h"
#include "kyFileTime.h"
#include "kyPtrList.h"
#include "kyUnicode.h"
#include "photoProject.h"
#include "prjServices.h"
#include "qelExportDrivers.h"
#include "qelProj.h"
#include "qelRecords.h"
#include "shareOptions.h"
#include "toolRunner.h"
#include "tripPage.h"
#include "uiAppUi.h"

namespace {

// With the full sizes, one pass over the page or through gpsbabel handles 10 * 50,000 = 500,000
// points, which is the item count both benchmarks report.
constexpr int kTracks = 10;
const int kPoints = BenchSize(50000, 200);
constexpr int kPlacemarks = 200;

std::string Out(const std::string& name) { return BenchDir() + "/" + name; }
std::u16string WOut(const std::string& name) { return kyUtf8ToWcs(Out(name).c_str()); }

// Keeps the modified flag in memory only, which is all the project manager gets as its document
// here.
class Doc : public prjDocument_I {
public:
  bool IsModified() const override { return modified; }
  void SetModifiedFlag(bool m) override { modified = m; }
  bool modified = false;
};

// A workspace with one project holding the tracks and the placemarks.
struct Trip {
  // The page shows the wait cursor through the program's own interface, as
  // the shell installs it, over an application object.
  int argc = 1;
  // QApplication keeps referring to argc and argv after its constructor returns, so they are
  // members declared ahead of app and are destroyed after it.
  char name[16] = "trippage_bench";
  char* argv[2] = {name, nullptr};
  std::unique_ptr<QApplication> app;
  Doc doc;
  CProjectMgr mgr;
  CPhotoManager photos;
  qelProj_C* proj = nullptr;
  // The same lines are held twice because the consumers differ: the page input takes this vector,
  // the GPX export takes the pointer list below.
  std::vector<qelLine_C*> tracks;
  kyPtrList_C lines;
  // Stays false when the constructor returns early, so both benchmarks check it before they use
  // the project.
  bool ok = false;

  Trip()
  {
    // Has to come before the QApplication is made, since Qt picks its platform plugin during
    // construction.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    app = std::make_unique<QApplication>(argc, argv);
    InstallAppUi();
    // The settings the page reads go to the scratch folder, not the user's.
    setenv("MIRELTA_CONFIG_DIR", Out("config").c_str(), 1);
    setenv("MIRELTA_STATE_DIR", Out("state").c_str(), 1);
    std::filesystem::create_directories(Out("app/icon"));
    mgr.SetWorkspaceFolder(WOut("ws").c_str());
    mgr.SetAppFolder(WOut("app").c_str());
    mgr.SetDocument(&doc);
    photoSetPrjMgr(&mgr);
    kyWStr_C name(u"trip");
    int code = -1;
    mgr.CreateNewProject(name, code, true);
    // The result of CreateNewProject is not looked at; an active project is the proof that it
    // worked.
    proj = mgr.GetActiveProj();
    if (!proj)
      return;
    qelType_C* type = proj->CreateType(u"Route", u"r.png", nullptr, nullptr, qelUT_Line, false);
    kyFileTime_S t;
    for (int k = 0; k < kTracks; ++k) {
      qelLine_C* line = proj->CreateLine(kyUtf8ToWcs(("Track " + std::to_string(k)).c_str()).c_str(), type,
                                         nullptr, nullptr);
      qelWayPoint_C* after = nullptr;
      for (int i = 0; i < kPoints; ++i) {
        // Track k starts 0.1 degrees east of the one before. At 50,000 points track 0 runs from
        // 8.0 to 8.099998, just short of track 1 at 8.1, so the tracks do not overlap in
        // longitude.
        const double lon = 8.0 + k * 0.1 + i * 2e-6, lat = 47.0 + i * 1e-6;
        // The time grows by 1 per point and 100,000 per track. With 50,000 points, track 0 ends at
        // offset 49,999, well before track 1 begins at 100,000.
        t.Set(1236236709LL + k * 100000LL + i, 0);
        // The point returned is passed back as the predecessor of the next one, which keeps the
        // points in order; null starts the line. Heights cycle through 400 to 699.
        after = qelLine_C::AddLoggedPoint(proj, line, kyIntPoint_S(0, 0), kyGeoPoint_S(lon, lat, 400.0 + (i % 300)),
                                          nullptr, t.high, t.low, 20.0 + (i % 40), after, 0, 0, 0, 0, 0, 0, 0, 0);
        if (!after)
          return;
        // The line takes its own time from its first point.
        if (i == 0)
          line->SetTime(t.high, t.low);
      }
      tracks.push_back(line);
      lines.AddTail(line);
    }
    // The placemarks run diagonally from (8.0, 47.0) to (8.995, 47.199), across the longitudes of
    // the tracks.
    for (int i = 0; i < kPlacemarks; ++i)
      if (!proj->CreatePOI(kyUtf8ToWcs(("Place " + std::to_string(i)).c_str()).c_str(), mgr.GetPlaceMarkType(),
                           kyIntPoint_S(0, 0), kyGeoPoint_S(8.0 + i * 0.005, 47.0 + i * 0.001, 0),
                           proj->GetWorldMap(), 0))
        return;
    ok = true;
  }
};

Trip& TheTrip()
{
  // Built on the first call and then shared. Both benchmarks call this ahead of their loops, so
  // building the project is not timed.
  static Trip trip;
  return trip;
}

void BM_TripPage(benchmark::State& state)
{
  Trip& trip = TheTrip();
  if (!trip.ok) {
    state.SkipWithError("the project could not be built");
    return;
  }
  // The page links to the built-in sites.
  const SharingOptions_I builtIn;
  SetSharingOptions(&builtIn);
  fbMapLanguageIndex() = [] { return 0; };  // the map in English
  TripPageInput_S in;
  in.file = WOut("trip.htm").c_str();
  in.webBase = u"https://apps.example/webApp/Mirelta/V3.0";
  in.tracks = trip.tracks;
  in.project = trip.proj;
  for (auto _ : state)
    if (!fbPrepareGMapHtml(in, trip.photos))
      state.SkipWithError("the page was not written");
  // builtIn is a local object, so its address is withdrawn before the function returns.
  SetSharingOptions(nullptr);
  state.SetItemsProcessed(state.iterations() * kTracks * kPoints);
}

void BM_GpsbabelGpxToKml(benchmark::State& state)
{
  const std::string babel = testenv::FindProgram("gpsbabel");
  Trip& trip = TheTrip();
  if (babel.empty() || !trip.ok) {
    state.SkipWithError("gpsbabel is not installed");
    return;
  }
  const std::u16string gpx = WOut("input.gpx");
  // The GPX file is written once before the loop, so the export does not count towards gpsbabel's
  // time.
  qelProj_ExportGpx(trip.proj, gpx.c_str(), &trip.lines, 0);
  for (auto _ : state)
    if (testenv::RunTool({babel, "-t", "-i", "gpx", "-f", Out("input.gpx"), "-o", "kml", "-F", Out("babel.kml")},
                         "/dev/null", "/dev/null", 600) != 0)
      state.SkipWithError("gpsbabel failed");
  state.SetItemsProcessed(state.iterations() * kTracks * kPoints);
}

}  // namespace

BENCHMARK(BM_TripPage)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
// gpsbabel works in a process of its own, whose CPU time is not this process's; only wall-clock
// time compares the two fairly.
BENCHMARK(BM_GpsbabelGpxToKml)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
