// The web map view in the engine: the published page drawn with a stand-in
// of the map API (markers and lines of the project, no script error), page
// commands played as the user (marker click, adding a placemark), change
// events reaching the page, the slide show's photos shown on it, and
// commands that never nest.
#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QColor>
#include <QEventLoop>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWebEnginePage>

#include "CEventTrigger.h"
#include "CGoogleMapView.h"
#include "CPhoto.h"
#include "CPhotoManager.h"
#include "GMapPageHost.h"
#include "gmapApiStub.h"
#include "hookStandIns.h"
#include "kyCmdRegistry.h"
#include "kyPtrList.h"
#include "loopbackServers.h"
#include "objectProps.h"
#include "optStore.h"
#include "photoFixtures.h"
#include "qelPageText.h"
#include "qelProj.h"
#include "qelRecords.h"
#include "resource.h"
#include "scriptedHttp.h"
#include "scriptedUiScope.h"
#include "uiAppUi.h"
#include "uiStrings.h"
#include "webUiTestUtil.h"
#include "webmapTestUtil.h"

using namespace webtest;
using webuitest::Eval;
using webuitest::WaitTrue;

namespace {

const char kApiPath[] = "/maps/api/js?v=3&sensor=false&key=TESTKEY&callback=gmapApiReady";

struct MapFixture {
  MapFixture() : server({{kApiPath, gmapstub::Script()}})
  {
    optSetSharingText(u"GoogleMapApiUrl", W(server.Url() + "/maps/api/js?v=3&sensor=false&key=").c_str());
    optSetSharingText(u"GoogleMapApiKey", u"TESTKEY");
    ctrl = static_cast<CWebBrowser2*>(view.Create(0, nullptr));
    ctrl->resize(640, 480);
    ctrl->m_onCommandTaken = [this](const kyWStr_C& t) { taken.push_back(A(t)); };
    // No destinations and no raster map here; a new placemark is kept unless
    // a test answers its dialog.
    GMapViewServices_S& s = gmapViewServices();
    s.destMgr = &noDestinations;
    s.placemarkDialog = [](qelPOI_C*) { return true; };
    hooktest::FillStandIns(s);
  }
  ~MapFixture()
  {
    gmapViewServices() = GMapViewServices_S();
    optSetSharingText(u"GoogleMapApiUrl", u"");
    optSetSharingText(u"GoogleMapApiKey", u"");
  }
  QWebEnginePage* Page() { return ctrl->page(); }
  bool Ready()
  {
    view.WriteMapPage(nullptr, false);
    return WaitTrue(Page(), "window.gvMapReady === true && !!window.__gm && window.__gm.calls.some("
                            "function(c){return c[0]==='enableDestinationNormal';})");
  }
  QString Summary() { return Eval(Page(), "window.__gm.summary()"); }

  // The view shows the wait cursor while it writes its page; first, so that
  // it outlives the view.
  testui::ScriptedUiScope ui;
  Project prj;
  webtest::NoDestinations_C noDestinations;
  loopback::HttpServer server;
  CGoogleMapView view;
  CWebBrowser2* ctrl = nullptr;
  std::vector<std::string> taken;
};

struct SelectListener {
  SelectListener() { id = CEventTrigger::g_EventTrigger().Subscribe(&SelectListener::On, this); }
  ~SelectListener() { CEventTrigger::g_EventTrigger().Unsubscribe(id); }
  static void On(int32_t sender, int32_t event, void* data, void* self)
  {
    if (event == POISelect)
      static_cast<SelectListener*>(self)->got.push_back({sender, EventData<POISelect>(data)->flag});
  }
  int32_t id;
  std::vector<std::pair<int32_t, int32_t>> got;
};

}  // namespace

TEST(GoogleMapView, PageDrawsTheProjectAndAnswersTheUser)
{
  MapFixture f;
  qelPOI_C* alpha = f.prj.Poi("Alpha", 47.5, 8.5);
  f.prj.Poi("Beta", 46.25, 7.75);
  f.prj.Track("T1", {{47.0, 8.0}, {47.1, 8.1}, {47.2, 8.2}});
  ASSERT_TRUE(f.Ready());
  const QString summary = f.Summary();
  EXPECT_TRUE(summary.contains("[\"Alpha\",47.5,8.5]")) << summary.toStdString();
  EXPECT_TRUE(summary.contains("[\"Beta\",46.25,7.75]"));
  EXPECT_TRUE(summary.contains("\"lines\":[3]"));
  for (const std::string& t : f.taken)
    EXPECT_EQ(t.find("handleScriptError"), std::string::npos) << t;

  // A marker click selects the POI, with the view as the sender.
  SelectListener l;
  Eval(f.Page(), "window.__gm.clickMarker('Alpha')");
  ASSERT_TRUE(uitest::PumpUntil([&] { return !l.got.empty(); }));
  EXPECT_EQ(l.got[0], std::make_pair(f.view.Core().GetEventId(), 1));

  // Bus events reach the page.
  CEventTrigger::g_EventTrigger().Fire<POISelect>(0, evPOISelect_S{alpha->GetKey(), 1});
  CEventTrigger::g_EventTrigger().Fire<DBModified>(0, evDBModified_S{DBModPOIDeleted, qelObjKey_S(), 4711});
  EXPECT_TRUE(WaitTrue(f.Page(), "window.__gm.calls.some(function(c){return c[0]==='onDelPOI' && c[1]==='4711';})"));
  EXPECT_TRUE(Eval(f.Page(), "JSON.stringify(window.__gm.calls)")
                  .contains(QString("[\"onSelectPOI\",\"9\",\"%1\"]").arg(alpha->GetID())));
}

TEST(GoogleMapView, PageComesFromTheUploadHost)
{
  MapFixture f;
  UploadHost upload;
  optSetSharingText(u"WebMapUploadUrl", W(upload.Url()).c_str());
  f.prj.Poi("Alpha", 47.5, 8.5);
  const bool ready = f.Ready();
  optSetSharingText(u"WebMapUploadUrl", u"");
  ASSERT_TRUE(ready);
  const std::vector<std::string> requests = upload.Requests();
  ASSERT_GE(requests.size(), 2u);
  EXPECT_EQ(requests[0].rfind("POST /api/QEL/uploadHtmlFile.php ", 0), 0u);
  EXPECT_EQ(requests[1].rfind("GET /userData/QEL/Mirelta/", 0), 0u);
  EXPECT_TRUE(f.Summary().contains("[\"Alpha\",47.5,8.5]"));
}

// Offline the map API does not load: the page says why in one line of the
// program's language instead of staying blank, and a page whose map loads
// shows no such line.
TEST(GoogleMapView, UnreachableMapApiIsSaidOnThePage)
{
  MapFixture f;
  f.prj.Poi("Alpha", 47.5, 8.5);
  f.ctrl->show();
  std::string closed;
  {
    loopback::HttpServer gone({});
    closed = gone.Url();
  }
  optSetSharingText(u"GoogleMapApiUrl", W(closed + "/maps/api/js?v=3&sensor=false&key=").c_str());
  f.view.WriteMapPage(nullptr, false);
  ASSERT_TRUE(uitest::PumpUntil([&] {
    return std::any_of(f.taken.begin(), f.taken.end(),
                       [](const std::string& t) { return t.find("handleScriptError") != std::string::npos; });
  }));
  const QString line = uiLoadString(IDS_GMAP_API_UNREACHABLE);
  ASSERT_FALSE(line.isEmpty());
  EXPECT_EQ(Eval(f.Page(), "document.body.innerText.trim()").toStdString(), line.toStdString());
  // The line is drawn: dark text on the white page.
  auto darkPixels = [&] {
    const QImage shot = f.ctrl->grab().toImage();
    int dark = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x)
        dark += qGray(shot.pixel(x, y)) < 100;
    return dark;
  };
  EXPECT_TRUE(uitest::PumpUntil([&] { return darkPixels() > 100; })) << "dark pixels: " << darkPixels();

  optSetSharingText(u"GoogleMapApiUrl", W(f.server.Url() + "/maps/api/js?v=3&sensor=false&key=").c_str());
  ASSERT_TRUE(f.Ready());
  EXPECT_EQ(Eval(f.Page(), "String(document.body.innerText.indexOf(" + QString::fromUtf8(
                               QJsonDocument(QJsonArray{line}).toJson(QJsonDocument::Compact)) + "[0]) < 0 && "
                               "!document.getElementById('gmApiFail'))"),
            "true");
}

// A refused upload whose plain reply echoes the request (the page's id, the
// page host's secret address, local paths) line after line: the program's
// box, titled as its others, holds the reply's first line, masked, and fits a
// small screen.
TEST(GoogleMapView, RefusedUploadBoxShowsOneMaskedLine)
{
  MapFixture f;
  f.prj.Poi("Alpha", 47.5, 8.5);
  std::string id;
  loopback::ScriptedHttpServer upload([&](const loopback::HttpRequest& r) {
    const std::string field = "name=\"proj_id\"\r\n\r\n";
    const size_t at = r.body.find(field);
    if (at != std::string::npos)
      id = r.body.substr(at + field.size(), r.body.find("\r\n", at + field.size()) - at - field.size());
    std::string body = "Upload of page " + id + " failed\n";
    for (int i = 0; i < 60; ++i)
      body += "echo " + std::to_string(i) + ": proj_id=" + id + " " + GMapPageHost::g_Host().BaseUrl() +
              "/web/js/gmapV3/gmapviewV3_1.js /home/user/.local/state/mirelta/GMapV3TmpFile0.htm\n";
    return loopback::HttpReply::Text(body, 500);
  });
  QtAppUi_C qt;
  SetAppUi(&qt);
  QString text, title;
  QSize size;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible())
      return;
    text = box->text();
    title = box->windowTitle();
    size = box->frameGeometry().size();
    box->button(QMessageBox::Ok)->click();
  });
  poll.start(20);
  optSetSharingText(u"WebMapUploadUrl", W(upload.Url()).c_str());
  f.view.WriteMapPage(nullptr, false);
  optSetSharingText(u"WebMapUploadUrl", u"");
  poll.stop();
  SetAppUi(&f.ui.Ui());
  ASSERT_EQ(upload.Count(), 1u);
  ASSERT_EQ(id.size(), 32u);
  EXPECT_EQ(text.toStdString(), "Upload of page *** failed");
  EXPECT_EQ(title.toStdString(), "Mirelta") << "titled as the program's other boxes";
  EXPECT_LE(size.width(), 1024);
  EXPECT_LE(size.height(), 300) << "a box of one line";
}

TEST(GoogleMapView, UserAddPOIKeepsThePlacemarkOnOKOnly)
{
  MapFixture f;
  bool answer = false;
  int dialogs = 0;
  gmapViewServices().placemarkDialog = [&](qelPOI_C*) {
    ++dialogs;
    return answer;
  };
  ASSERT_TRUE(f.Ready());
  Eval(f.Page(), "commSendCmd('UserAddPOI:47.25:8.5:Cancelled:false:x')");
  ASSERT_TRUE(uitest::PumpUntil([&] { return dialogs == 1; }));
  answer = true;
  Eval(f.Page(), "commSendCmd('UserAddPOI:47.5:8.25:Hut:false:first line:more')");
  ASSERT_TRUE(WaitTrue(f.Page(), "window.__gm.calls.some(function(c){return c[0]==='onAddPOI';})"));
  EXPECT_EQ(dialogs, 2);
  kyPtrList_C pois;
  f.prj.proj->QueryPOIs(&pois, nullptr, kyGeoQuad_C());
  ASSERT_EQ(pois.GetCount(), 1);
  auto* poi = static_cast<qelPOI_C*>(pois.GetHead());
  EXPECT_EQ(A(poi->GetName()), "Hut");
  EXPECT_EQ(A(poi->GetType()->GetName()), "Place Mark");
  qelVStyle_C* style = f.prj.proj->FindObjStyle(poi);
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(A(style->GetIconName()), "user_create.png");
  EXPECT_TRUE(f.Summary().contains("[\"Hut\",47.5,8.25]"));
  // The description went into the POI's values.
  kyWStr_C values;
  qelPOIGetValuesHtml(poi, &values);
  EXPECT_NE(A(values).find("first line:more"), std::string::npos) << A(values);
}

TEST(GoogleMapView, CommandsNeverNest)
{
  MapFixture f;
  int depth = 0, deepest = 0;
  std::vector<std::string> order;
  gmapViewServices().placemarkDialog = [&](qelPOI_C* poi) {
    ++depth;
    deepest = std::max(deepest, depth);
    order.push_back(A(poi->GetName()));
    // A modal dialog pumps events while it is open.
    QEventLoop loop;
    QTimer::singleShot(150, &loop, &QEventLoop::quit);
    loop.exec();
    --depth;
    return true;
  };
  ASSERT_TRUE(f.Ready());
  Eval(f.Page(), "commSendCmd('UserAddPOI:1:1:one'); commSendCmd('UserAddPOI:2:2:two'); "
                 "commSendCmd('UserAddPOI:3:3:three');");
  ASSERT_TRUE(uitest::PumpUntil([&] { return order.size() == 3 && depth == 0; }));
  EXPECT_EQ(deepest, 1);
  EXPECT_EQ(order, (std::vector<std::string>{"one", "two", "three"}));
}

TEST(GoogleMapView, PageCommandsWaitForTheProgramsCommand)
{
  MapFixture f;
  std::vector<std::string> order;
  gmapViewServices().placemarkDialog = [&](qelPOI_C*) {
    order.push_back("dialog");
    return true;
  };
  ASSERT_TRUE(f.Ready());
  g_CmdRegistry()->RunOrQueue([&] {
    // A long command pumps events while the page sends a command.
    f.taken.clear();
    Eval(f.Page(), "commSendCmd('UserAddPOI:1:1:waits')");
    ASSERT_TRUE(uitest::PumpUntil([&] { return !f.taken.empty(); }));
    for (int i = 0; i < 50; ++i)
      QCoreApplication::processEvents();
    order.push_back("command done");
  });
  ASSERT_TRUE(uitest::PumpUntil([&] { return order.size() == 2; }));
  EXPECT_EQ(order, (std::vector<std::string>{"command done", "dialog"}));
}

// Project texts reach the page as data: names, icon names, values and track
// names that try to leave their quotes or their script arrive as they are,
// in the page written whole and in the markers and lines sent later, and
// the balloon shows a value's text once escaped.
TEST(GoogleMapView, HostileTextsStayData)
{
  const char* const texts[] = {
      "x'+(location.href='cmd:UserAddPOI:48.1:11.5:INJECTED')+'",
      "x\"+(location.href=\"cmd:UserAddPOI:48.1:11.5:INJECTED\")+\"",
      "a\\';location.href='cmd:UserAddPOI:48.1:11.5:INJECTED';//",
      "</script><script>location.href='cmd:UserAddPOI:48.1:11.5:INJECTED'</script>",
      "<img src=x onerror=\"location.href='cmd:UserAddPOI:48.1:11.5:INJECTED'\">",
      "line\nbreak\xE2\x80\xA8sep\ttab \\x41 \\u0041",
      ("Stra\xC3\x9F" "e \xE6\x9D\xB1\xE4\xBA\xAC & <b>"),
  };
  MapFixture f;
  qelType_C* type = f.prj.proj->CreateType(u"Hostile", u"h.png", nullptr, nullptr, qelUT_POI, false);
  qelValDef_C* note = f.prj.proj->CreateValDef(u"Note", type, 0, nullptr, false);
  ASSERT_TRUE(type && note);
  std::vector<qelPOI_C*> pois;
  QJsonArray expected;
  double lat = 40;
  for (const char* t : texts) {
    const std::u16string w = W(t);
    qelPOI_C* poi = f.prj.proj->CreatePOI(w.c_str(), type, kyIntPoint_S(0, 0), kyGeoPoint_S(8, lat, kyGeoUnset),
                                          f.prj.proj->GetWorldMap(), 0);
    ASSERT_NE(poi, nullptr);
    qelVStyle_C* style = f.prj.proj->CreateObjStyle(poi);
    ASSERT_NE(style, nullptr);
    ASSERT_TRUE(style->SetIconName(w.c_str()));
    ASSERT_NE(f.prj.proj->CreateValue((u"v:" + w).c_str(), poi, note), nullptr);
    f.prj.Track(t, {{lat, 9.0}, {lat + 0.5, 9.5}});
    pois.push_back(poi);
    expected.append(QString::fromUtf8(t));
    lat += 1;
  }
  const QString want = QString::fromUtf8(QJsonDocument(expected).toJson(QJsonDocument::Compact));
  ASSERT_TRUE(f.Ready());
  // Markers and lines, by their data: names, icons and the balloon's memo.
  const QString check = QString(R"JS((function (want) {
      var ms = window.__gm.markers.filter(function (m) { return m.map; });
      var ls = window.__gm.lines.filter(function (l) { return l.map; });
      var bad = [];
      want.forEach(function (t) {
        var m = ms.filter(function (x) { return x.opt.title === t; })[0];
        if (!m) { bad.push('marker ' + t); return; }
        if (m.gmData.icon !== t) bad.push('icon ' + m.gmData.icon);
        if (!ls.some(function (l) { return l.gmData.name === t; })) bad.push('line ' + t);
        google.maps.event.trigger(m, 'click');
        var shown = document.createElement('div');
        shown.innerHTML = gvInfo.content;
        if (shown.getElementsByTagName('img').length) bad.push('element in balloon ' + t);
        if (shown.textContent.indexOf('v:' + t.split('\n')[0]) < 0) bad.push('balloon ' + gvInfo.content);
      });
      return bad.length ? bad.join(' | ') : 'ok';
    })(%1))JS").arg(want);
  EXPECT_EQ(Eval(f.Page(), check).toStdString(), "ok");

  // The same texts sent later: each marker is taken away and added again.
  for (qelPOI_C* poi : pois) {
    f.view.Core().CallOnDelPOI(poi->GetID());
    f.view.Core().CallOnAddPOI(poi);
  }
  ASSERT_TRUE(WaitTrue(f.Page(), QString("window.__gm.calls.filter(function(c){return c[0]==='onAddPOI';}).length"
                                         " === %1").arg(pois.size())));
  EXPECT_EQ(Eval(f.Page(), check).toStdString(), "ok");
  // Malformed or active text is no marker.
  EXPECT_EQ(Eval(f.Page(), "String(gmParse(\"{'id':1,'name':location.href='cmd:x'}\"))").toStdString(), "null");
  EXPECT_EQ(Eval(f.Page(), "String(gmParse(\"{'id':1,'name':'open\"))").toStdString(), "null");

  // Whatever ran, a command sent now is taken after it: nothing but it may be a placemark.
  Eval(f.Page(), "commSendCmd('mapTypeChanged:NormalMap')");
  ASSERT_TRUE(uitest::PumpUntil([&] {
    return std::any_of(f.taken.begin(), f.taken.end(),
                       [](const std::string& t) { return t.find("mapTypeChanged") != std::string::npos; });
  }));
  for (const std::string& t : f.taken) {
    EXPECT_EQ(t.find("INJECTED"), std::string::npos) << t;
    EXPECT_EQ(t.find("handleScriptError"), std::string::npos) << t;
  }
}

TEST(GoogleMapView, StartFailureAndReloadPages)
{
  MapFixture f;
  f.prj.Poi("Alpha", 47.5, 8.5);
  // Without the installation's branding the start page is blank.
  f.view.ShowInitPage();
  ASSERT_TRUE(uitest::PumpUntil([&] { return f.Page()->url().toString() == "about:blank"; }));

  // The failure page names the trouble; its button reloads the map page.
  gmapFailPageCounter() = 4;
  ASSERT_TRUE(f.view.ShowConnectFailPage());
  EXPECT_EQ(gmapFailPageCounter(), 0);
  ASSERT_TRUE(WaitTrue(f.Page(), "document.title === 'Mirelta'"));
  EXPECT_TRUE(f.Page()->url().toString().endsWith("/FailConnectGoogleMapTemp4.htm"));
  EXPECT_EQ(Eval(f.Page(), "document.querySelector('h2').textContent"), "Failed to load Google Map!");
  EXPECT_EQ(Eval(f.Page(), "document.querySelector('button').textContent"), "Reload");
  Eval(f.Page(), "document.querySelector('button').click(); true");
  ASSERT_TRUE(WaitTrue(f.Page(), "window.gvMapReady === true && !!window.__gm"));
  EXPECT_EQ(std::count(f.taken.begin(), f.taken.end(), "cmd:ReloadGoogleMapPage"), 1);

  // The page's data reload answers with the same command.
  f.taken.clear();
  f.view.Core().CallAppReloadData();
  EXPECT_TRUE(uitest::PumpUntil([&] {
    return std::count(f.taken.begin(), f.taken.end(), "cmd:ReloadGoogleMapPage") == 1;
  }));

  // The view's tool tip shows a text at the mouse.
  f.view.ShowToolTip(kyWStr_C(u"Hint"));
  EXPECT_TRUE(uitest::PumpUntil([&] { return f.view.ToolTip().isVisible(); }));
  EXPECT_EQ(f.view.ToolTip().GetText(), "Hint");
}

// The slide show of a track's playback shows each photo of the project on
// the page, from its own folder, whatever its name holds; a file beside it
// that the project does not hold is not served.
TEST(GoogleMapView, SlideShowShowsEachPhotoOfTheProject)
{
  MapFixture f;
  testenv::TempDir photos;
  ASSERT_TRUE(f.Ready());
  CPhotoManager& lib = CPhotoManager::g_PhotoMgr();
  const char* const names[] = {"plain.jpg", "See und Ufer \xc3\xbc.jpg", "no#1.jpg", "why?.jpg", "100%.jpg",
                               "it's \"x\".jpg", "back\\slash.jpg"};
  auto image = [&](const char* what) {
    return Eval(f.Page(), QString("(function(){var i=document.querySelector('.gmPhoto img');"
                                  "return i ? String(%1) : 'none';})()").arg(what));
  };
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const std::string path = photos.file(name);
    testenv::WriteBytes(path, phototest::Jpeg(64, 48, phototest::CameraBlock("2009:09:30 10:25:09")));
    CPhoto* photo = lib.AddPhoto(W(path).c_str());
    ASSERT_NE(photo, nullptr);
    CEventTrigger::g_EventTrigger().Fire<PlaybackMove>(0, evPlaybackMove_S{1, photo});
    ASSERT_TRUE(uitest::PumpUntil([&] { return image("i.complete") == "true"; })) << image("i.src").toStdString();
    EXPECT_EQ(image("i.naturalWidth"), "64") << image("i.src").toStdString();
    EXPECT_EQ(image("i.alt").toStdString(), name);
    CEventTrigger::g_EventTrigger().Fire<PlaybackMove>(0, evPlaybackMove_S{0, nullptr});
    ASSERT_TRUE(uitest::PumpUntil([&] { return image("1") == "none"; }));
  }
  // The page asks for a file the project does not hold.
  testenv::WriteBytes(photos.file("other.jpg"), phototest::Jpeg(64, 48, phototest::CameraBlock("")));
  const QString other = QString::fromStdString(photos.file("other.jpg"));
  Eval(f.Page(), QString("onPhotoShow('%1', 'other.jpg'); true").arg(other));
  ASSERT_TRUE(uitest::PumpUntil([&] { return image("i.complete") == "true"; }));
  EXPECT_EQ(image("i.naturalWidth"), "0");
  lib.Clear();
}
