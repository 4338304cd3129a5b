// Destinations made on the web map as the program wires them: the page's
// "Add Destination" and a click on the map send the page command, the
// destination manager makes the destination and dialog 311 opens through
// the program's dialog runner, answered from an answers file. OK keeps the
// destination (read back with sqlite3 from the exported archive); Cancel
// leaves nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <QWebEnginePage>
#include <QWebEngineView>

#include "CDestMgr.h"
#include "CGoogleMapView.h"
#include "CProjectMgr.h"
#include "appUi.h"
#include "destUiInstall.h"
#include "gmapApiStub.h"
#include "loopbackServers.h"
#include "missingTool.h"
#include "optStore.h"
#include "qelProj.h"
#include "testEnv.h"
#include "toolRunner.h"
#include "uiAppUi.h"
#include "webUiTestUtil.h"
#include "webmapTestUtil.h"

namespace fs = std::filesystem;
using webuitest::Eval;
using webuitest::WaitTrue;

namespace {

const char kApiPath[] = "/maps/api/js?v=3&sensor=false&key=TESTKEY&callback=gmapApiReady";
const DestStrList_T kBuiltIn = {u"default", u"Venues", u"Restaurants", u"Hotels", u"Transportation", u"Others"};

std::string ReadText(const std::string& path)
{
  const std::vector<unsigned char> b = testenv::ReadBytes(path);
  return std::string(b.begin(), b.end());
}

// The output of sqlite3 on the file; "!" when it failed.
std::string Sql(const std::string& db, const std::string& query)
{
  const std::string out = db + ".q";
  const int rc = testenv::RunTool({testenv::FindProgram("sqlite3"), "-readonly", db, query}, out, out + ".err");
  const std::string text = ReadText(out);
  fs::remove(out);
  fs::remove(out + ".err");
  return rc == 0 ? text : "!";
}

std::string FindDb(const std::string& root)
{
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(root, ec))
    if (e.path().filename() == "obuser.poi")
      return e.path().string();
  return std::string();
}

struct WebMapDests {
  WebMapDests() : server({{kApiPath, gmapstub::Script()}})
  {
    InstallDestUi();
    CDestMgr::g_DestMgr().RegisterSchema(kBuiltIn, false);
    optSetSharingText(u"GoogleMapApiUrl", webtest::W(server.Url() + "/maps/api/js?v=3&sensor=false&key=").c_str());
    optSetSharingText(u"GoogleMapApiKey", u"TESTKEY");
    answers = prj.dir.file("answers.txt");
    testenv::WriteText(answers, "dialog 311: ctl_1194=Zoo; ctl_1227=Seals; ok\ndialog 311: ctl_1194=Gone; cancel\n");
    EXPECT_TRUE(ui.Load(QString::fromStdString(answers), QString::fromStdString(answers + ".shown")));
    SetAppUi(&ui);
    ctrl = view.Create(0, nullptr);
    ctrl->resize(640, 480);
  }
  ~WebMapDests()
  {
    SetAppUi(nullptr);
    optSetSharingText(u"GoogleMapApiUrl", u"");
    optSetSharingText(u"GoogleMapApiKey", u"");
  }
  QWebEnginePage* Page() { return static_cast<QWebEngineView*>(ctrl)->page(); }
  // The user picks "Add Destination" and clicks the map there.
  void AddAt(double lat, double lon)
  {
    Eval(Page(), QStringLiteral("document.getElementById('gmAddDest').click();"
                                "google.maps.event.trigger(gvMap, 'click', {latLng: new google.maps.LatLng(%1, %2)});")
                     .arg(lat)
                     .arg(lon));
  }
  int DialogsEnded() const
  {
    const std::string shown = ReadText(answers + ".shown");
    int n = 0;
    for (size_t at = shown.find("end\t311\t"); at != std::string::npos; at = shown.find("end\t311\t", at + 1))
      ++n;
    return n;
  }

  webtest::Project prj;
  loopback::HttpServer server;
  std::string answers;
  FileScriptedUi_C ui;
  CGoogleMapView view;
  QWidget* ctrl = nullptr;
};

}  // namespace

TEST(DestUiInstall, DestinationAddedOnTheWebMapIsKeptOnOKOnly)
{
  if (testenv::FindProgram("sqlite3").empty())
    MIRELTA_MISSING_TOOL("sqlite3 is not installed");
  WebMapDests f;
  ASSERT_EQ(gmapViewServices().destMgr.Get(), &destWebMapManager());
  f.view.WriteMapPage(nullptr, false);
  // The page offers destinations once the program said it keeps them.
  ASSERT_TRUE(WaitTrue(f.Page(), "window.gvMapReady === true && !!window.__gm && window.gvDestEnabled === true && "
                                 "document.getElementById('gmAddDest').style.display !== 'none'"));

  f.AddAt(47.5, 8.25);
  ASSERT_TRUE(WaitTrue(f.Page(), "window.__gm.calls.some(function(c){return c[0]==='onAddDest';})"));
  EXPECT_EQ(f.DialogsEnded(), 1);
  EXPECT_NE(ReadText(f.answers + ".shown").find("end\t311\t1"), std::string::npos) << ReadText(f.answers + ".shown");
  CDestMgr& mgr = CDestMgr::g_DestMgr();
  CDestItem* zoo = mgr.FindByName(u"Zoo");
  ASSERT_NE(zoo, nullptr);
  EXPECT_EQ(webtest::A(zoo->GetBrief()), "Seals");
  const QString summary = Eval(f.Page(), "window.__gm.summary()");
  EXPECT_EQ(summary.count("[\"Zoo\",47.5,8.25]"), 1) << summary.toStdString();
  // Its balloon edits it as a destination.
  EXPECT_TRUE(Eval(f.Page(), "window.__gm.clickMarker('Zoo'); gvInfo.content").contains("DestProperyEdit:"));

  // Cancelled: the destination made for the dialog goes again.
  f.AddAt(10, 20);
  ASSERT_TRUE(uitest::PumpUntil([&] { return f.DialogsEnded() == 2; }));
  EXPECT_EQ(mgr.FindByName(u"Gone"), nullptr);
  EXPECT_EQ(mgr.FindByName(u"My Destination"), nullptr);
  std::vector<CDestItem*> all;
  EXPECT_EQ(mgr.GetAllDests(all), 1);

  // The exported archive holds the one destination with its brief.
  CProjectMgr& pm = CProjectMgr::g_PrjMgr();
  pm.SaveProject();
  const std::string archive = f.prj.dir.file("Out.obm");
  pm.ExportProjectArchive(u"p", webtest::W(archive).c_str());
  ASSERT_TRUE(testenv::FileExists(archive));
  testenv::TempDir unpacked;
  pm.CloseActiveProject();
  pm.SetWorkspaceFolder(webtest::W(unpacked.path()).c_str());
  int code = 0;
  pm.ImportProjectArchive(webtest::W(archive).c_str(), code, false, nullptr, nullptr, nullptr);
  pm.CloseActiveProject();
  const std::string db = FindDb(unpacked.path());
  ASSERT_FALSE(db.empty());
  EXPECT_EQ(Sql(db, "SELECT p.fName FROM POI p JOIN TypeD t ON t.fID = p.fTypeID WHERE p.fZero = 0 AND "
                    "t.fName = 'Dest' ORDER BY p.fName;"),
            "Zoo\n");
  EXPECT_EQ(Sql(db, "SELECT COUNT(*) FROM POI WHERE fZero = 0 AND fName IN ('Gone', 'My Destination');"), "0\n");
  EXPECT_EQ(Sql(db, "SELECT COUNT(*) FROM Val WHERE fValue = 'Seals';"), "1\n");
}
