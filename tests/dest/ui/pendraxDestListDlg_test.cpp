// The device destination and route list page on a real project, offscreen,
// writing to and reading from the simulated VOSKARIN receiver on a
// pseudo-terminal through the real serial code.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QToolButton>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../destTestUtil.h"
#include "CDestGridListWnd.h"
#include "CDestMgr.h"
#include "CEventTrigger.h"
#include "CPDlg.h"
#include "CPendraxDestListDlg.h"
#include "VoskarinRecords.h"
#include "appUi.h"
#include "devClock.h"
#include "devMessages.h"
#include "kyEndian.h"
#include "optStore.h"
#include "qelRecords.h"
#include "resource.h"
#include "uiAppUi.h"
#include "uiDeviceHooks.h"
#include "uiStrings.h"
#include "uiTestApp.h"
#include "uiUtil.h"
#include "voskarinRecords.h"
#include "voskarinSim.h"

using desttest::A;
using testenv::DeviceRoute;
using testenv::DeviceWaypoint;
using testenv::HandRoute;
using testenv::HandWaypoint;
using testenv::Unstamped;
using testenv::VoskarinSim;
typedef std::vector<uint8_t> Bytes;

namespace {

const DestStrList_T kBuiltIn = {u"default", u"Venues", u"Restaurants", u"Hotels", u"Transportation", u"Others"};

// Follows every device progress window from its title on: each bar position
// with the second line's text at that moment. onStep may press Cancel.
class ProgressWatch : public QObject {
public:
  struct Step {
    int value;
    QString line2;
  };
  // The filter sits on the application object, so it sees events of dialogs that do not exist yet;
  // a test can set up the watch before the click that opens the window.
  ProgressWatch() { qApp->installEventFilter(this); }
  ~ProgressWatch() override { qApp->removeEventFilter(this); }

  // Returns false on each path, so the title change still reaches the dialog. From the first match
  // on, the recording is done by the connection made here, not by further events.
  bool eventFilter(QObject* o, QEvent* e) override
  {
    if (e->type() != QEvent::WindowTitleChange)
      return false;
    // The dialog names itself while it is still being built; the runner's
    // title comes once it is whole.
    auto* dlg = dynamic_cast<CPDlg*>(o);
    if (!dlg || dlg->windowTitle() != uiLoadString(IDS_CONNECTING_GPS) || dlg->property("watched").toBool())
      return false;
    // Marks the dialog as connected. Without the mark another title event would connect a second
    // time and record each bar position twice.
    dlg->setProperty("watched", true);
    title = dlg->windowTitle();
    // valueChanged fires on real changes, so two reports of the same position give one step. Using
    // dlg in the lambda is sound because the signal comes from the dialog's own bar.
    connect(dlg->Progress(), &QProgressBar::valueChanged, this, [this, dlg](int value) {
      // The step is stored before onStep runs, so Count called from inside onStep includes the
      // step being handled. The reference passed on points into steps and holds until the next
      // push_back.
      steps.push_back({value, dlg->Line(2)->text()});
      line1 = dlg->Line(1)->text();
      if (onStep)
        onStep(*dlg, steps.back());
    });
    return false;
  }

  int Count(const QString& line2) const
  {
    int n = 0;
    for (const Step& s : steps)
      n += s.line2 == line2;
    return n;
  }

  QString title, line1;
  std::vector<Step> steps;
  std::function<void(CPDlg&, const Step&)> onStep;
};

// Counts events for as long as it lives. The subscription passes this as the user pointer, so the
// destructor has to unsubscribe, or a later event would write into a dead object.
struct Events {
  int imports = 0, deletions = 0;
  int32_t id = 0;
  Events()
  {
    id = CEventTrigger::g_EventTrigger().Subscribe(
        [](int32_t, int32_t event, void* data, void* user) {
          auto* self = static_cast<Events*>(user);
          self->imports += event == DestinationFileImport;
          if (event == DBModified)
            self->deletions += static_cast<evDBModified_S*>(data)->kind == DBModPOIDeleted;
        },
        this);
  }
  ~Events() { CEventTrigger::g_EventTrigger().Unsubscribe(id); }
};

class PendraxDestList : public ::testing::Test {
protected:
  void SetUp() override
  {
    ASSERT_TRUE(sim.ok());
    SetAppUi(&ui);
    uiInstallDeviceIdleHook();
    // The cancel test presses the button once the window is visible; with the 1000 that TearDown
    // puts back, a short upload could end before that.
    CPDlgRunner::SetShowDelay(0);
    optSetGPSAutoScan(false);
    // Port 5 is the number under which the fixture's MIRELTA_PORTS entry offers the simulator; the
    // no-connection case later moves to 250 instead.
    optSetGPSComPort(5);
    mgr.RegisterSchema(kBuiltIn, false);
  }
  void TearDown() override
  {
    // The show delay and the UI pointer outlive the fixture. ui is a member and dies after
    // TearDown, so the pointer is cleared here.
    CPDlgRunner::SetShowDelay(1000);
    uiStopDeviceIdlePump();
    SetAppUi(nullptr);
  }

  // Finds a control by the object name made from its resource id. Gives null unless a descendant
  // has both that name and type W.
  template <typename W>
  W* Ctl(QWidget* w, int id)
  {
    return w->findChild<W*>(uiCtlName(id));
  }
  // Checks first because click() on a disabled button silently does nothing. A failed check leaves
  // this helper but not the calling test, which goes on.
  void Click(QWidget* w, int id)
  {
    QToolButton* b = Ctl<QToolButton>(w, id);
    ASSERT_NE(b, nullptr) << id;
    ASSERT_TRUE(b->isEnabled()) << id;
    b->click();
  }
  QStringList Names(CPendraxDestListDlg& dlg)
  {
    QStringList out;
    QStandardItemModel* m = dlg.Grid()->Model();
    for (int r = 0; r < m->rowCount(); ++r)
      out << m->item(r, 0)->text();
    return out;
  }
  QStringList Routes(CPendraxDestListDlg& dlg)
  {
    QStringList out;
    for (int i = 0; i < dlg.RouteList()->count(); ++i)
      out << dlg.RouteList()->item(i)->text();
    return out;
  }
  QString SelectedRoute(CPendraxDestListDlg& dlg)
  {
    // A list can keep a current item that is not selected, so both are asked. The empty string
    // means no route is selected.
    QListWidgetItem* entry = dlg.RouteList()->currentItem();
    return entry && entry->isSelected() ? entry->text() : QString();
  }
  void SelectRow(CPendraxDestListDlg& dlg, int row)
  {
    // The Select flag adds to what is already selected; clearing first leaves row as the single
    // selection.
    dlg.Grid()->clearSelection();
    dlg.Grid()->selectionModel()->setCurrentIndex(dlg.Grid()->Model()->index(row, 0),
                                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  // The answers a FileScriptedUi_C gives from now on.
  std::unique_ptr<FileScriptedUi_C> Answers(const std::string& lines)
  {
    const std::string file = p.dir.file("answers.txt");
    std::ofstream(file) << lines;
    auto fui = std::make_unique<FileScriptedUi_C>();
    EXPECT_TRUE(fui->Load(QString::fromStdString(file), QString::fromStdString(p.dir.file("shown.txt"))));
    // The application gets a plain pointer while the caller owns the object. A test has to install
    // ui again before the returned object is destroyed.
    SetAppUi(fui.get());
    return fui;
  }

  // Declaration order counts: ports is built from sim.PortEntry(5), so sim comes first, and in
  // reverse the environment entry goes before the simulator does.
  desttest::ActiveProject p;
  VoskarinSim sim;
  testenv::ScopedEnv ports{"MIRELTA_PORTS", sim.PortEntry(5).c_str()};
  devScopedClockSpeed_C fast{4};
  CDestMgr& mgr = CDestMgr::g_DestMgr();
  ScriptedUi_C ui;
};

}  // namespace

TEST_F(PendraxDestList, WriteSendsEveryDestinationAndRouteUnderTheProgressWindow)
{
  CDestItem* river = mgr.CreateDest(u"Riverside", u"", u"", 0, u"", u"", 24.5, 121.25);
  CDestItem* cap = mgr.CreateDest(u"Cap", u"", u"", 0, u"", u"", -33.75, -0.5);
  mgr.ParseRouteInfo(u"((Coast)(Riverside)(Cap)(Riverside))");
  CPendraxDestListDlg dlg;
  ProgressWatch watch;
  Click(&dlg, 1273);
  EXPECT_TRUE(ui.GetShown().empty());

  ASSERT_TRUE(sim.Sync());
  std::vector<Bytes> wps = sim.Config()->waypointStore;
  std::vector<Bytes> routes = sim.Config()->routeStore;
  ASSERT_EQ(wps.size(), 2u);
  // Names arrive cut to six characters, Riverside as Rivers, and degrees as integers times ten
  // million: 24.5 gives 245000000. Even 180 degrees gives 1800000000, which fits a signed 32-bit
  // value.
  EXPECT_EQ(Unstamped(wps[0]), HandWaypoint("Rivers", 245000000, 1212500000));
  EXPECT_EQ(Unstamped(wps[1]), HandWaypoint("Cap", -337500000, -5000000));
  // The route names its points by the numbers given in creation order, Riverside 0 and Cap 1.
  // Riverside is visited twice, so 0 stands twice while its waypoint is stored once.
  EXPECT_EQ(routes, std::vector<Bytes>{HandRoute("Coast", {0, 1, 0})});
  EXPECT_EQ(river->GetDeviceIndex(), 0);
  EXPECT_EQ(cap->GetDeviceIndex(), 1);

  // The progress window: its title and first line, the upload's own text on
  // the second line, a bar that only moves forward and ends full.
  const QString connecting = uiLoadString(IDS_CONNECTING_GPS);
  EXPECT_EQ(watch.title, connecting);
  EXPECT_EQ(watch.line1, connecting);
  EXPECT_GE(watch.Count(uiLoadString(IDS_DEVPROG_UPLOAD_DEST)), 2);  // a step per record at least
  ASSERT_FALSE(watch.steps.empty());
  for (size_t i = 1; i < watch.steps.size(); ++i)
    EXPECT_GE(watch.steps[i].value, watch.steps[i - 1].value) << i;
  EXPECT_EQ(watch.steps.back().value, 100);
  for (QWidget* w : QApplication::topLevelWidgets())
    EXPECT_FALSE(dynamic_cast<CPDlg*>(w) && w->isVisible());
  EXPECT_TRUE(dlg.isEnabled());
}

TEST_F(PendraxDestList, CancelInTheProgressWindowStopsTheWrite)
{
  for (const char16_t* n : {u"A", u"B", u"C", u"D", u"E", u"F"})
    mgr.CreateDest(n, u"", u"", 0, u"", u"", 1, 2);
  mgr.ParseRouteInfo(u"((R)(A)(B))");
  CPendraxDestListDlg dlg;
  ProgressWatch watch;
  const QString uploading = uiLoadString(IDS_DEVPROG_UPLOAD_DEST);
  int stepsWhenPressed = 0;
  watch.onStep = [&](CPDlg& progress, const ProgressWatch::Step& step) {
    // The user can only press what is on the screen.
    if (step.line2 == uploading && progress.isVisible() && stepsWhenPressed == 0) {
      // Count already includes the current step. If the press comes at the second upload step this
      // is 2, and the store must then hold two of the six waypoints.
      stepsWhenPressed = watch.Count(uploading);
      progress.Button()->click();
    }
  };
  Click(&dlg, 1273);
  ASSERT_GT(stepsWhenPressed, 0) << "the progress window never showed during the upload";
  // Cancelled is no error; the waypoint of the step the press came in stays
  // written, nothing after it, and no route.
  EXPECT_TRUE(ui.GetShown().empty());
  ASSERT_TRUE(sim.Sync());
  EXPECT_EQ(int(sim.Config()->waypointStore.size()), stepsWhenPressed);
  EXPECT_EQ(sim.CountId(0x3D), 0);
  EXPECT_EQ(Names(dlg).size(), 6);
}

TEST_F(PendraxDestList, ReadAddsTheDevicesListsAndAnnouncesThem)
{
  mgr.CreateDest(u"Mine", u"", u"", 0, u"", u"", 1, 2);
  // The last argument is the number by which a route refers to a waypoint. Points 3 and 5 become
  // Rivers and Hill; 9 belongs to no waypoint and is dropped without failing the read.
  sim.SetWaypoints({DeviceWaypoint(u"Riverside", 24.5, 121.25, 3), DeviceWaypoint(u"Hill", -0.5, 0.25, 5)});
  sim.SetRoutes({DeviceRoute(u"Coast", {3, 5, 9})});
  CPendraxDestListDlg dlg;
  Events events;
  Click(&dlg, 1274);
  EXPECT_TRUE(ui.GetShown().empty());
  EXPECT_EQ(events.imports, 1);
  EXPECT_EQ(Names(dlg), QStringList({"Mine", "Rivers", "Hill"}));
  EXPECT_EQ(Routes(dlg), QStringList({"Coast   (Rivers,Hill)"}));
  EXPECT_EQ(SelectedRoute(dlg), "Coast   (Rivers,Hill)");
  // The refresh stored the route text in every destination.
  std::vector<CDestItem*> all;
  mgr.GetAllDests(all);
  // Mine is on no route and is still expected to carry the same text as the two that are.
  for (CDestItem* item : all)
    EXPECT_EQ(A(item->GetRouteInfo()), "((Coast)(Rivers)(Hill))") << A(item->GetName());
}

TEST_F(PendraxDestList, DeviceFailuresShowTheirMessageAndChangeNothing)
{
  mgr.CreateDest(u"A", u"", u"", 0, u"", u"", 1, 1);
  mgr.CreateDest(u"B", u"", u"", 0, u"", u"", 2, 2);
  CPendraxDestListDlg dlg;
  Events events;
  struct Case {
    const char* what;
    int button;
    std::function<void()> arrange;
    DeviceResult result;
    unsigned icon;
  };
  // The cases share one page and one receiver, and what one arranges stays in force for the next.
  // The port change comes last, since ahead of the others it would cut them off too.
  const Case cases[] = {
      {"refused waypoint", 1273, [&] { sim.refuseWaypointAt = 2; }, DEVRES_NO_ANSWER, MB_ICONERROR},
      {"device without waypoints", 1274, [&] { sim.SetWaypoints({}); }, DEVRES_NO_DATA, MB_ICONWARNING},
      {"no device at the port", 1274, [] { optSetGPSComPort(250); }, DEVRES_NO_CONNECTION, MB_ICONERROR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.arrange();
    ui.ClearShown();
    Click(&dlg, c.button);
    ASSERT_EQ(ui.GetShown().size(), 1u);
    EXPECT_EQ(A(ui.GetShown()[0].text), A(uiLoadKyString(DeviceErrorStringId(c.result))));
    // The icon sits in bits 4 to 7 of the message type; the mask drops the button choice below
    // them.
    EXPECT_EQ(ui.GetShown()[0].type & 0xF0u, c.icon);
    EXPECT_EQ(Names(dlg), QStringList({"A", "B"}));
    EXPECT_EQ(events.imports, 0);
    EXPECT_TRUE(dlg.isEnabled());
  }
}

TEST_F(PendraxDestList, RoutesAndDestinationsEditedFromThePage)
{
  {
    // Nothing to list: no route can be made, nothing exported or written.
    CPendraxDestListDlg empty;
    for (int id : {1326, 1327, 1273, 1306, 1307, 1328, 1329})
      EXPECT_FALSE(Ctl<QToolButton>(&empty, id)->isEnabled()) << id;
    EXPECT_TRUE(Ctl<QToolButton>(&empty, 1274)->isEnabled());
  }
  for (const char16_t* n : {u"Alpha", u"Beta", u"Gamma"})
    mgr.CreateDest(n, u"", u"", 0, u"", u"", 1, 2);
  mgr.ParseRouteInfo(u"((Ring)(Alpha)(Beta))((Ring2)(Gamma)(Alpha))((Solo)(Gamma))");
  CPendraxDestListDlg dlg;
  EXPECT_EQ(Routes(dlg), QStringList({"Ring   (Alpha,Beta)", "Ring2   (Gamma,Alpha)", "Solo   (Gamma)"}));
  EXPECT_EQ(SelectedRoute(dlg), "Ring   (Alpha,Beta)");
  EXPECT_EQ(Ctl<QGroupBox>(&dlg, 1350)->title(), "Waypoint List");
  EXPECT_EQ(Ctl<QGroupBox>(&dlg, 1351)->title(), "Route List");
  EXPECT_EQ(Ctl<QToolButton>(&dlg, 1329)->toolTip(), "Remove select route");

  // The selection follows its entry's text when the rows move.
  dlg.RouteList()->setCurrentRow(2);
  // Solo moves from row 2 to row 1 and two rows remain, so a selection kept by row number would
  // point past the end.
  mgr.DeleteRoute(mgr.FindRouteByName(u"Ring"));
  dlg.Refresh();
  EXPECT_EQ(SelectedRoute(dlg), "Solo   (Gamma)");
  dlg.RouteList()->setCurrentRow(0);

  Events events;
  // The answers must stand in the order of the clicks below. In the first dialog ctl_1346 is
  // pressed twice and takes over Alpha, then Beta.
  auto fui = Answers(
      "dialog 346: ctl_1346; ctl_1346; ok\n"  // Add Route: Alpha and Beta
      "dialog 346: cancel\n"                  // Add Route again, cancelled
      "dialog 346: ctl_1226=Loop; ok\n"       // Route Properties of Route01
      "no\nyes\n"                             // removing Loop: no, then yes
      "dialog 345: ctl_1194=Quay; ok\n"       // properties of Alpha
      "yes\n");                               // removing Gamma
  Click(&dlg, 1326);
  EXPECT_EQ(SelectedRoute(dlg), "Route01   (Alpha,Beta)");
  Click(&dlg, 1326);
  EXPECT_EQ(SelectedRoute(dlg), "Route01   (Alpha,Beta)");
  Click(&dlg, 1328);
  EXPECT_EQ(SelectedRoute(dlg), "Loop   (Alpha,Beta)");
  Click(&dlg, 1329);
  EXPECT_EQ(Routes(dlg).size(), 3);
  Click(&dlg, 1329);
  EXPECT_EQ(Routes(dlg), QStringList({"Ring2   (Gamma,Alpha)", "Solo   (Gamma)"}));

  // A rename in the reduced editor comes back as a record event: the page
  // refreshes and selects the destination.
  SelectRow(dlg, 0);
  Click(&dlg, 1307);
  EXPECT_EQ(Names(dlg), QStringList({"Quay", "Beta", "Gamma"}));
  std::vector<CDestItem*> selected;
  ASSERT_EQ(dlg.Grid()->GetSelectedItems(selected), 1);
  EXPECT_EQ(A(selected[0]->GetName()), "Quay");

  // Removing the only point of a route removes the route.
  SelectRow(dlg, 2);
  // Gamma is on two routes. Ring2 (Gamma,Quay) shrinks to Ring2 (Quay), while Solo (Gamma) would
  // be empty and disappears. Beta, on neither route, gets the new text too.
  Click(&dlg, 1306);
  EXPECT_EQ(events.deletions, 1);
  EXPECT_EQ(Names(dlg), QStringList({"Quay", "Beta"}));
  EXPECT_EQ(Routes(dlg), QStringList({"Ring2   (Quay)"}));
  EXPECT_EQ(A(mgr.FindByName(u"Beta")->GetRouteInfo()), "((Ring2)(Quay))");
  EXPECT_EQ(fui->PendingAnswers(), 0);
  // fui was declared after dlg and is destroyed before it, so the application has to point back at
  // ui first.
  SetAppUi(&ui);
}

TEST_F(PendraxDestList, ImportAndExportEveryDestination)
{
  mgr.CreateDest(u"Alpha", u"", u"", 0, u"", u"", 1, 2);
  mgr.CreateDest(u"Beta", u"", u"", 0, u"", u"", 3, 4);
  CPendraxDestListDlg dlg;
  SelectRow(dlg, 0);  // the selection does not narrow the export
  const std::string file = p.dir.file("all.dst");
  const std::string nowhere = p.dir.file("missing/all.dst");
  Events events;
  auto fui = Answers("files: " + file + "\nfiles: " + nowhere + "\nok\nfiles: " + file + "|" + file + "\n");
  Click(&dlg, 1327);
  ASSERT_TRUE(std::filesystem::exists(file));
  Click(&dlg, 1327);  // a folder that is not there: message 307
  Click(&dlg, 1325);
  EXPECT_EQ(events.imports, 1);
  // Two destinations were here and the file holds two, picked twice in one import: 2 + 2 + 2 rows.
  // Equal names are neither merged nor skipped, and one event covers both files.
  EXPECT_EQ(Names(dlg), QStringList({"Alpha", "Beta", "Alpha", "Beta", "Alpha", "Beta"}));
  EXPECT_EQ(fui->PendingAnswers(), 0);
  std::ifstream shown(p.dir.file("shown.txt"));
  std::string log((std::istreambuf_iterator<char>(shown)), {});
  EXPECT_NE(log.find("Failed to export destination list!"), std::string::npos) << log;
  SetAppUi(&ui);
}

TEST_F(PendraxDestList, LayoutGivesTheRoutesHalfOfALowPage)
{
  CPendraxDestListDlg dlg;
  dlg.show();
  dlg.resize(400, 400);
  // The box ends 3 above the bottom, 250 + 147 = 397, and is 400 - 2 * 3 = 394 wide.
  EXPECT_EQ(Ctl<QGroupBox>(&dlg, 1351)->geometry(), QRect(3, 250, 394, 147));
  dlg.resize(400, 250);
  // Now the box begins at half the height, 125, and ends at 247. Starting 150 above the bottom, as
  // on the taller page, would put it at 100.
  EXPECT_EQ(Ctl<QGroupBox>(&dlg, 1351)->geometry(), QRect(3, 125, 394, 122));
  EXPECT_EQ(dlg.RouteList()->geometry().top(), 125 + 15 + 20 + 6);
  dlg.resize(90, 250);  // too narrow: left as it was
  EXPECT_EQ(Ctl<QGroupBox>(&dlg, 1351)->geometry(), QRect(3, 125, 394, 122));
}
