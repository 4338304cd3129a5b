// The web map with a 100,000-point track (every point shown) and 2,000 POIs:
// building the page, publishing it through the built-in host, and loading it
// in the engine until the map script is ready (with the map API stand-in of
// the tests), with the longest stall of the user-interface thread. Beside
// them: gpsbabel writing the same data as KML, and Debian's Leaflet drawing
// it from GeoJSON in the same engine.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "CGoogleMapView.h"
#include "CProjectMgr.h"
#include "GMapPageHost.h"
#include "benchDir.h"
#include "benchSize.h"
#include "destUiInstall.h"
#include "gmapApiStub.h"
#include "kyIdle.h"
#include "kyUnicode.h"
#include "loopbackServers.h"
#include "optStore.h"
#include "prjServices.h"
#include "qelProj.h"
#include "qelRecords.h"
#include "shareOptions.h"
#include "toolRunner.h"
#include "uiAppUi.h"
#include "uiWebEngine.h"

namespace {

const int kPoints = BenchSize(100000, 500);
const int kPois = BenchSize(2000, 20);
const char kApiPath[] = "/maps/api/js?v=3&sensor=false&key=BENCH&callback=gmapApiReady";

std::u16string W(const std::string& s) { return kyUtf8ToWcs(s.c_str()); }

// Drops every change of the modified flag and always reports an unmodified document.
class Doc : public prjDocument_I {
public:
  bool IsModified() const override { return false; }
  void SetModifiedFlag(bool) override {}
};

// One formula places the points for the project, the GeoJSON and the GPX writer. At full size the
// last index, 99,999, gives latitude 47.199998 and longitude 8.299997.
double Lat(int i) { return 47.0 + i * 2e-6; }
double Lon(int i) { return 8.0 + i * 3e-6; }

// The application, the project and the map API stand-in, made once.
struct World {
  int argc = 1;
  char name[16] = "webmap_bench";
  char* argv[2] = {name, nullptr};
  std::unique_ptr<QApplication> app;
  Doc doc;
  std::unique_ptr<loopback::HttpServer> api;
  // SetSharingOptions is given this object's address and is never reset here, so it lives as long
  // as World does.
  const SharingOptions_I sharing;
  bool ok = false;

  World()
  {
    // Publishing goes through the sharing code with its built-in settings;
    // its requests wait here with nothing to pump.
    SetSharingOptions(&sharing);
    idleHooks().pump = [] {};
    // The environment variables, the engine preparation and the context-sharing attribute all come
    // before the QApplication. Qt reads the platform name while constructing it, and
    // AA_ShareOpenGLContexts has no effect if set later.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("MIRELTA_CONFIG_DIR", (BenchDir() + "/config").c_str(), 1);
    setenv("MIRELTA_STATE_DIR", (BenchDir() + "/state").c_str(), 1);
    uiPrepareWebEngine();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    app = std::make_unique<QApplication>(argc, argv);
    // What the map view reaches, as the shell installs it: the program's own
    // interface for its messages and wait cursor, the destinations its page
    // commands make.
    InstallAppUi();
    InstallDestUi();
    api = std::make_unique<loopback::HttpServer>(std::map<std::string, std::string>{{kApiPath, gmapstub::Script()}});
    // Can only be stored once the server is up, since the address includes the server's own URL.
    optSetSharingText(u"GoogleMapApiUrl", W(api->Url() + "/maps/api/js?v=3&sensor=false&key=").c_str());
    optSetSharingText(u"GoogleMapApiKey", u"BENCH");
    // The map views below are not handed a project, so the data goes into the program-wide manager
    // rather than a local one.
    CProjectMgr& mgr = CProjectMgr::g_PrjMgr();
    std::filesystem::create_directories(BenchDir() + "/ws");
    std::filesystem::create_directories(BenchDir() + "/app");
    mgr.SetWorkspaceFolder(W(BenchDir() + "/ws").c_str());
    mgr.SetAppFolder(W(BenchDir() + "/app").c_str());
    mgr.SetDocument(&doc);
    kyWStr_C n(u"bench");
    int code = 0;
    if (!mgr.CreateNewProject(n, code, true))
      return;
    qelProj_C* proj = mgr.GetActiveProj();
    qelType_C* lineType = proj->CreateType(u"Route", u"", nullptr, nullptr, qelUT_Line, false);
    qelLine_C* line = proj->CreateLine(u"Long track", lineType, nullptr, nullptr);
    qelWayPoint_C* after = nullptr;
    for (int i = 0; i < kPoints; ++i) {
      // Each new point becomes the predecessor of the next, so the track keeps index order. A null
      // result leaves ok false and the benchmarks that need the project skip themselves.
      after = qelLine_C::InsertPointAfter(proj, line, kyIntPoint_S(0, 0), kyGeoPoint_S(Lon(i), Lat(i), 400), nullptr,
                                          after, 0, 0, 0, 0, 0);
      if (!after)
        return;
      after->lodValue = 0.0;  // every point shown
    }
    for (int i = 0; i < kPois; ++i) {
      kyWStr_C poi;
      poi.Format(u"POI %d", i);
      // Every POI sits 0.01 degrees north of each 50th track point. At full size POI 1999 belongs
      // to point 99,950, so the POIs cover the whole track. Their height is left unset.
      proj->CreatePOI(poi.GetBuffer(), mgr.GetPlaceMarkType(), kyIntPoint_S(0, 0),
                      kyGeoPoint_S(Lon(i * 50), Lat(i * 50) + 0.01, kyGeoUnset), proj->GetWorldMap(), 0);
    }
    ok = true;
  }
};

World& TheWorld()
{
  // The first caller pays for building the project, ahead of its timed loop; later callers get the
  // same object.
  static World w;
  return w;
}

// Runs the event loop until pred holds (at most two minutes); the longest
// gap between two ticks of a 5 ms timer meanwhile, in milliseconds.
qint64 PumpUntil(const std::function<bool()>& pred, bool* reached)
{
  QElapsedTimer clock, total;
  clock.start();
  total.start();
  qint64 longest = 0, last = 0;
  QTimer tick;
  // The tick can only fire when the thread returns to its event loop, so a blocked thread shows up
  // as a long gap. If one event handler runs for 300 ms, the next tick records about 300 instead
  // of about 5.
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const qint64 now = clock.elapsed();
    longest = std::max(longest, now - last);
    last = now;
  });
  tick.start(5);
  *reached = false;
  // The limit is checked between passes, so a long handler or a slow pred can overrun it.
  while (total.elapsed() < 120000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // pred may run events itself, as EvalTrue does; the timer keeps ticking there, so stalls
    // during the check are measured too.
    if (pred()) {
      *reached = true;
      break;
    }
  }
  return longest;
}

bool EvalTrue(QWebEnginePage* page, const QString& script)
{
  bool done = false, value = false;
  // The answer arrives later through the event loop, and the callback writes to locals by
  // reference. The function therefore must not return before done is set; the wait below has no
  // time limit of its own.
  page->runJavaScript(script, [&](const QVariant& v) {
    value = v.toBool();
    done = true;
  });
  while (!done)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return value;
}

void BM_PageBuild(benchmark::State& state)
{
  if (!TheWorld().ok) {
    state.SkipWithError("the project could not be built");
    return;
  }
  GMapViewCore core(nullptr);
  size_t bytes = 0;
  for (auto _ : state)
    bytes = core.BuildPageText(nullptr).GetLength();
  state.counters["page_chars"] = double(bytes);
}

void BM_Publish(benchmark::State& state)
{
  if (!TheWorld().ok) {
    state.SkipWithError("the project could not be built");
    return;
  }
  // One core serves all iterations and is made outside the timing, so only the writing of the page
  // is measured.
  GMapViewCore core(nullptr);
  for (auto _ : state)
    core.WriteMapPage(nullptr, false);
}

void BM_LoadMapPage(benchmark::State& state)
{
  if (!TheWorld().ok) {
    state.SkipWithError("the project could not be built");
    return;
  }
  qint64 stall = 0;
  for (auto _ : state) {
    // A new view per iteration makes every load start from an empty page. Creating and destroying
    // it is part of the measured time.
    CGoogleMapView view;
    auto* ctrl = static_cast<QWebEngineView*>(view.Create(0, nullptr));
    // The same size as the Leaflet view, so both maps draw into an equal area.
    ctrl->resize(800, 600);
    view.WriteMapPage(nullptr, false);
    bool reached = false;
    // Comparing with === true gives false rather than an error while the variable does not exist
    // yet, so the page can be polled from the start. The worst stall over all iterations is kept.
    stall = std::max(stall, PumpUntil([&] { return EvalTrue(ctrl->page(), "window.gvMapReady === true"); }, &reached));
    if (!reached)
      state.SkipWithError("the map script did not get ready");
  }
  state.counters["longest_stall_ms"] = double(stall);
}

// Our own GeoJSON of the same data, drawn by Leaflet from Debian.
std::string LeafletPage()
{
  std::ofstream js(BenchDir() + "/data.js");
  js << "var data = {type:'FeatureCollection',features:[{type:'Feature',geometry:{type:'LineString',coordinates:[";
  // GeoJSON puts longitude before latitude. The comma goes before every element except the first,
  // so none trails.
  for (int i = 0; i < kPoints; ++i)
    js << (i ? "," : "") << '[' << Lon(i) << ',' << Lat(i) << ']';
  js << "]},properties:{}}";
  // Each POI can start with a comma because the track's feature always comes before it.
  for (int i = 0; i < kPois; ++i)
    js << ",{type:'Feature',geometry:{type:'Point',coordinates:[" << Lon(i * 50) << ',' << Lat(i * 50) + 0.01
       << "]},properties:{name:'POI " << i << "'}}";
  js << "]};\n";
  const std::string page = BenchDir() + "/leaflet.html";
  std::ofstream html(page);
  // data.js is named relative to the page, so both files must stay in one folder. The scripts run
  // in order, and ready is set only after the layer has been added and the bounds fitted.
  // preferCanvas makes Leaflet draw its paths on a canvas instead of as SVG elements.
  html << "<!DOCTYPE html><html><head><link rel='stylesheet' href='file:///usr/share/javascript/leaflet/leaflet.css'>"
          "<script src='file:///usr/share/javascript/leaflet/leaflet.js'></script><script src='data.js'></script>"
          "</head><body style='margin:0'><div id='m' style='width:800px;height:600px'></div><script>"
          "var map = L.map('m', {preferCanvas: true}); var layer = L.geoJSON(data).addTo(map);"
          "map.fitBounds(layer.getBounds()); window.ready = true;</script></body></html>";
  return page;
}

void BM_LeafletGeoJson(benchmark::State& state)
{
  // The file test comes first, so the project is not built when Leaflet is absent. The page itself
  // does not use the project, but the view needs the QApplication that World makes.
  if (!QFile::exists("/usr/share/javascript/leaflet/leaflet.js") || !TheWorld().ok) {
    state.SkipWithError("libjs-leaflet is not installed");
    return;
  }
  // Both output streams close when LeafletPage returns, so the files are complete before the
  // engine loads them, and writing them is not timed.
  const std::string page = LeafletPage();
  qint64 stall = 0;
  for (auto _ : state) {
    QWebEngineView view;
    view.resize(800, 600);
    view.load(QUrl::fromLocalFile(QString::fromStdString(page)));
    bool reached = false;
    stall = std::max(stall, PumpUntil([&] { return EvalTrue(view.page(), "window.ready === true"); }, &reached));
    if (!reached)
      state.SkipWithError("Leaflet did not draw the data");
  }
  state.counters["longest_stall_ms"] = double(stall);
}

void BM_GpsbabelKml(benchmark::State& state)
{
  const std::string babel = testenv::FindProgram("gpsbabel");
  if (babel.empty()) {
    state.SkipWithError("gpsbabel is not installed");
    return;
  }
  const std::string gpx = BenchDir() + "/same.gpx";
  {
    // The inner block closes the stream, and so flushes the file, before gpsbabel opens it. The
    // input comes straight from the formulas, so this benchmark needs neither the project nor Qt.
    std::ofstream out(gpx);
    out << "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"bench\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n";
    // Waypoints are written ahead of the track because the GPX 1.1 schema fixes that order.
    for (int i = 0; i < kPois; ++i)
      out << "<wpt lat=\"" << Lat(i * 50) + 0.01 << "\" lon=\"" << Lon(i * 50) << "\"><name>POI " << i << "</name></wpt>\n";
    out << "<trk><name>Long track</name><trkseg>\n";
    for (int i = 0; i < kPoints; ++i)
      out << "<trkpt lat=\"" << Lat(i) << "\" lon=\"" << Lon(i) << "\"/>\n";
    out << "</trkseg></trk></gpx>\n";
  }
  // -w and -t ask for both waypoints and tracks. The time includes starting the process and
  // parsing the GPX.
  for (auto _ : state)
    if (testenv::RunTool({babel, "-w", "-t", "-i", "gpx", "-f", gpx, "-o", "kml", "-F", BenchDir() + "/same.kml"},
                         "/dev/null", "/dev/null", 600) != 0)
      state.SkipWithError("gpsbabel failed");
}

}  // namespace

// Wall-clock time is used throughout because gpsbabel and the web engine's rendering run in other
// processes, which this process's CPU time would leave out.
BENCHMARK(BM_PageBuild)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_GpsbabelKml)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Publish)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_LoadMapPage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_LeafletGeoJson)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
