// The tracker dialog's geo-fence map in the browser engine: the written page
// runs with a stand-in of the map API served on 127.0.0.1. The fences of the
// file reach the page's script, the Zoom To buttons move its map, the user's
// clicks and drags on the map come back as page commands that move the
// fences in the dialog and in the file written on OK, and the error page's
// Reload brings the map page back.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

#include <filesystem>

#include "../../app/appTestUtil.h"
#include "CConfigDeviceKQTrackerDlg.h"
#include "CGeoFenceMapView.h"
#include "loopbackServers.h"
#include "optStore.h"
#include "platFileOps.h"
#include "testEnv.h"
#include "trackerCfgFixture.h"
#include "uiAppUi.h"
#include "uiUtil.h"
#include "webUiTestUtil.h"

using webuitest::Eval;
using webuitest::WaitTrue;

namespace {

// Just what the fence page uses of the map API. It records the program's
// calls of the page functions (__gm.calls, each [name, args...]), the fences
// drawn (__gm.circles) and the map's view, and plays the user: a click on
// the map and a drag of a fence's marker.
const char kMapApiStub[] = R"JS(
(function () {
  var gm = window.__gm = { calls: [], markers: [], circles: [], map: null };
  function LatLng(lat, lng) { this._lat = +lat; this._lng = +lng; }
  LatLng.prototype.lat = function () { return this._lat; };
  LatLng.prototype.lng = function () { return this._lng; };
  function on(obj, name, fn) { (obj.__h = obj.__h || {})[name] = fn; return { remove: function () {} }; }
  function fire(obj, name, arg) { if (obj.__h && obj.__h[name]) obj.__h[name](arg); }
  // The page's functions exist once it builds its map: record their calls.
  function wrap() {
    ['onAddFence1', 'onAddFence2', 'onZoomToFence1', 'onZoomToFence2'].forEach(function (name) {
      var real = window[name];
      window[name] = function () {
        gm.calls.push([name].concat(Array.prototype.slice.call(arguments)));
        return real.apply(window, arguments);
      };
    });
  }
  function Map(el, opt) { gm.map = this; this.center = opt.center; this.zoom = opt.zoom; wrap(); }
  Map.prototype.setCenter = function (c) { this.center = c; };
  Map.prototype.setZoom = function (z) { this.zoom = z; };
  function Marker(opt) { this.pos = opt.position; gm.markers.push(this); }
  Marker.prototype.getPosition = function () { return this.pos; };
  Marker.prototype.setPosition = function (p) { this.pos = p; };
  function Circle(opt) { this.center = opt.center; this.radius = opt.radius; gm.circles.push(this); }
  Circle.prototype.setCenter = function (c) { this.center = c; };
  Circle.prototype.setRadius = function (r) { this.radius = r; };
  Circle.prototype.setOptions = function (o) { this.options = o; };
  window.google = { maps: { Map: Map, Marker: Marker, Circle: Circle, LatLng: LatLng,
                            event: { addListener: on } } };
  gm.clickMap = function (lat, lng) { fire(gm.map, 'click', { latLng: new LatLng(lat, lng) }); };
  gm.dragFence = function (i, lat, lng) {
    gm.markers[i].pos = new LatLng(lat, lng);
    fire(gm.markers[i], 'dragend', { latLng: gm.markers[i].pos });
  };
  gm.called = function (call) {
    return gm.calls.some(function (c) { return JSON.stringify(c) === JSON.stringify(call); });
  };
})();
)JS";

const char kApiPath[] = "/maps/api/js?v=3";

class GeoFenceMap : public ::testing::Test {
protected:
  void SetUp() override
  {
    SetAppUi(&ui);
    folder = dir.file("drive") + "/Tracker/Setting/Config";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(testenv::WriteBytes(folder + "/Tracker.cfg", trackerfix::Typical().b));
    roots = std::make_unique<testenv::ScopedEnv>("MIRELTA_REMOVABLE_ROOTS", dir.file("drive").c_str());
    ASSERT_TRUE(server.ok());
    optSetSharingText(u"GoogleMapApiUrl", apptest::U16(server.Url() + kApiPath).c_str());
  }
  void TearDown() override
  {
    optSetSharingText(u"GoogleMapApiUrl", u"");
    SetAppUi(nullptr);
    uitest::Pump();
  }

  std::vector<std::string> Messages() const { return apptest::ShownMessages(ui); }

  FileScriptedUi_C ui;
  testenv::TempDir dir;
  std::string folder;
  std::unique_ptr<testenv::ScopedEnv> roots;
  loopback::HttpServer server{{{kApiPath, kMapApiStub}}};
};

}  // namespace

TEST_F(GeoFenceMap, FencesReachThePageAndTheUsersFencesComeBack)
{
  optSetUnitSink([](bool, int) {});
  optSetLatLongUnit(1);
  CConfigDeviceKQTrackerDlg dlg(nullptr);
  ASSERT_TRUE(dlg.OnInitDialog());
  CConfigDeviceKQ_GeoFenceDlg& fences = dlg.m_geoFence;
  QWebEnginePage* page = fences.MapView()->page();

  // The page asks for the fences once its map exists and gets both as the
  // file holds them (the calls made while it loaded went nowhere).
  ASSERT_TRUE(WaitTrue(page, "!!window.__gm && window.__gm.circles.length === 2"));
  EXPECT_EQ(Eval(page, "__gm.called(['onAddFence1','25.04780000','121.53190000','300','true'])"), "true");
  EXPECT_EQ(Eval(page, "__gm.called(['onAddFence2','-33.86777000','-167.77208000','250','false'])"), "true");
  EXPECT_EQ(Eval(page, "__gm.circles[1].radius"), "250");
  // The UTF-16 page read its UTF-8 scripts (above) and style sheet as such.
  EXPECT_EQ(Eval(page, "getComputedStyle(document.body).marginTop"), "0px");

  // Zoom To of fence 2 centres the map there.
  fences.findChild<QPushButton*>(uiCtlName(1366))->click();
  ASSERT_TRUE(WaitTrue(page, "__gm.map.zoom === 15 && __gm.map.center.lat() === -33.86777"));

  // Dragging fence 1 moves it and leaves it enabled; a click on the map
  // places fence 2 (fence 1 has a centre) and enables it.
  Eval(page, "__gm.dragFence(0, 25.5, 121.25)");
  ASSERT_TRUE(uitest::PumpUntil([&] { return fences.Fence(1).lat == 25.5; }));
  EXPECT_TRUE(fences.Fence(1).enabled);
  EXPECT_EQ(Eval(page, "__gm.called(['onAddFence1','25.50000000','121.25000000','300','true'])"), "true");
  Eval(page, "__gm.clickMap(-33.8677789, 121.5654321)");
  ASSERT_TRUE(uitest::PumpUntil([&] { return fences.Fence(2).enabled; }));
  EXPECT_TRUE(fences.findChild<QCheckBox*>(uiCtlName(1275))->isChecked());
  EXPECT_TRUE(fences.findChild<QLabel*>(uiCtlName(1476))->text().startsWith(QStringLiteral("Latitude: -33.8677")));
  EXPECT_TRUE(WaitTrue(page, "__gm.called(['onAddFence2','-33.86777890','121.56543210','250','true'])"));

  // The engine lower-cases the scheme: "CMD:" is a command like any other.
  Eval(page, "window.location.href = 'CMD:AddFence1:25.0478:121.5319'");
  ASSERT_TRUE(uitest::PumpUntil([&] { return fences.Fence(1).lat == 25.0478; }));
  EXPECT_TRUE(WaitTrue(page, "__gm.called(['onAddFence1','25.04780000','121.53190000','300','true'])"));
  // The command did not navigate the page away.
  EXPECT_EQ(Eval(page, "typeof window.__gm"), "object");

  // OK writes what the page made of the fences.
  dlg.OnOK();
  KQTrackerConfig_S rec;
  ASSERT_EQ(CKQTrackerCfgFile::Load(rec, folder + "/Tracker.cfg"), 0);
  EXPECT_EQ(rec.GetInt(kq::kFence1), 12153190);
  EXPECT_EQ(rec.GetInt(kq::kFence1 + 4), 2504780);
  EXPECT_EQ(rec.GetInt(kq::kFence2), 12156543);
  EXPECT_EQ(rec.GetInt(kq::kFence2 + 4), -3386777);
  EXPECT_EQ(rec.GetInt(kq::kFence2 + 12), 1);
  EXPECT_EQ(rec.GetInt(kq::kFence2 + 16), 0);
}

TEST_F(GeoFenceMap, ErrorPageReloadsTheMapAndAnUnwrittenPageIsReported)
{
  CGeoFenceMapView view(nullptr, nullptr);
  view.ShowLoadError();
  const std::vector<unsigned char> bytes = testenv::ReadBytes(view.GetPagePath());
  ASSERT_GT(bytes.size(), 2u);
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0xFE);
  EXPECT_EQ(std::filesystem::path(view.GetPagePath()).filename().string().rfind("FailCntGeoFenceMapTemp", 0), 0u);
  ASSERT_TRUE(WaitTrue(view.page(), "!!document.body && document.body.innerText.indexOf('Failed to load Google Map!') >= 0"));

  // Reload (its "CMD:" address) brings the map page back; without an owner
  // the page's own commands change nothing.
  Eval(view.page(), "document.querySelector('input').click()");
  ASSERT_TRUE(WaitTrue(view.page(), "!!window.__gm && !!window.__gm.map"));
  EXPECT_EQ(std::filesystem::path(view.GetPagePath()).filename().string().rfind("GeoFenceMapTempFile", 0), 0u);
  EXPECT_EQ(view.page()->url(), QUrl::fromLocalFile(QString::fromStdString(view.GetPagePath())));

  // A page that cannot be written is reported; the view goes to it all the same.
  plat::FailingFileOps fail;
  fail.FailOn(plat::FailingFileOps::kRename);
  plat::ScopedFiles scoped(fail);
  view.LoadMapPage();
  EXPECT_EQ(Messages(), std::vector<std::string>{"Failed to create file - " + view.GetPagePath() + "!"});
  EXPECT_FALSE(std::filesystem::exists(view.GetPagePath()));
}
