// Destinations and routes to and from the simulated VOSKARIN receiver on a
// pseudo-terminal, through the real connection and a real project.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CDestMgr.h"
#include "CVoskarinSession.h"
#include "VoskarinRecords.h"
#include "devClock.h"
#include "deviceProjectFixture.h"
#include "hookStandIns.h"
#include "kyEndian.h"
#include "voskarinRecords.h"
#include "voskarinSim.h"

using testenv::DeviceRoute;
using testenv::DeviceWaypoint;
using testenv::HandRoute;
using testenv::HandWaypoint;
using testenv::Unstamped;
using testenv::VoskarinSim;
typedef std::vector<uint8_t> Bytes;

namespace {

const DestStrList_T kCategories = {u"default", u"Venues", u"Restaurants", u"Hotels", u"Transportation", u"Others"};

struct Cancel {
  int steps = 0;
  int cancelAt = 0;  // the n-th waypoint step cancels
};

bool OnProgress(int, void* user, int code, ...)
{
  auto* c = static_cast<Cancel*>(user);
  return !(code == DEVPROG_UPLOAD_DEST && c->cancelAt > 0 && ++c->steps == c->cancelAt + 1);
}

class VoskarinDestTest : public DeviceProjectTest {
protected:
  VoskarinDestTest() : DeviceProjectTest(u"Dst") {}

  // The transfers wait on the test's thread; no windows to keep alive.
  hooktest::ScopedIdlePump pump;

  void SetUp() override
  {
    DeviceProjectTest::SetUp();
    if (HasFatalFailure())
      return;
    ASSERT_TRUE(sim.ok());
    ports = std::make_unique<testenv::ScopedEnv>("MIRELTA_PORTS", sim.PortEntry(5).c_str());
    session.Init(3, false, 5, OnProgress, &cancel);
    dests.RegisterSchema(kCategories, false);
  }

  std::vector<Bytes> Sent(uint8_t id)
  {
    std::vector<Bytes> out;
    for (const VoskarinSim::Received& r : sim.Log())
      if (!r.payload.empty() && r.payload[0] == id)
        out.emplace_back(r.payload.begin() + 1, r.payload.end());
    return out;
  }

  std::vector<CDestItem*> All()
  {
    std::vector<CDestItem*> all;
    dests.GetAllDests(all);
    return all;
  }

  std::string Routes()
  {
    std::vector<CDestRoute*> routes;
    dests.GetRoutes(routes);
    std::string out;
    for (CDestRoute* r : routes) {
      out += (out.empty() ? "" : "|") + prjtest::A(r->GetName()) + ":";
      for (size_t i = 0; i < r->Points().size(); ++i)
        out += (i ? "," : "") + prjtest::A(r->Points()[i]->GetName());
    }
    return out;
  }

  VoskarinSim sim;
  std::unique_ptr<testenv::ScopedEnv> ports;
  devScopedClockSpeed_C fast{1};
  Cancel cancel;
  CVoskarinSession session;
  CDestMgr& dests = CDestMgr::g_DestMgr();
};

}  // namespace

TEST_F(VoskarinDestTest, UploadSendsTheRecordsTheDeviceExpects)
{
  // Clearing the list starts the device's numbering at 0 again.
  CDestItem* river = dests.CreateDest(u"Riverside", u"Hotels", u"", 3, u"", u"", 24.5, 121.25);
  CDestItem* cape = dests.CreateDest(u"Cap", u"Hotels", u"", 3, u"", u"", -33.75, -0.5);
  dests.ParseRouteInfo(u"((Coast)(Riverside)(Cap)(Riverside))((Empty))");
  ASSERT_EQ(session.UploadDestinations(dests, All()), DEVRES_OK);
  ASSERT_TRUE(sim.Sync());
  EXPECT_EQ(sim.CountId(0x35), 1);
  EXPECT_EQ(sim.CountId(0x37), 1);
  std::vector<Bytes> wps = Sent(0x3C);
  ASSERT_EQ(wps.size(), 2u);
  EXPECT_EQ(Unstamped(wps[0]), HandWaypoint("Rivers", 245000000, 1212500000));
  EXPECT_EQ(Unstamped(wps[1]), HandWaypoint("Cap", -337500000, -5000000));
  EXPECT_GE(wps[0][22], 26);  // year - 2000 of the local time now
  EXPECT_EQ(Sent(0x3D), (std::vector<Bytes>{HandRoute("Coast", {0, 1, 0}), HandRoute("Empty", {})}));
  EXPECT_EQ(river->GetDeviceIndex(), 0);
  EXPECT_EQ(cape->GetDeviceIndex(), 1);
  river->SetDeviceIndex(100);

  // Without routes the indices stay as they are.
  dests.DeleteRoute(dests.FindRouteByName(u"Coast"));
  dests.DeleteRoute(dests.FindRouteByName(u"Empty"));
  ASSERT_EQ(session.UploadDestinations(dests, All()), DEVRES_OK);
  EXPECT_EQ(river->GetDeviceIndex(), 100);
  EXPECT_EQ(sim.Config()->waypointStore.size(), 2u);
}

TEST_F(VoskarinDestTest, OnlyTheFirstThousandAreWrittenAndRoutesOnlyPointAtThem)
{
  devScopedClockSpeed_C faster(10);  // a thousand packets 80 ms apart
  // The link's own thread writes each command; starved with one still
  // queued, it must not let the sped-up wait for the answer run out.
  sim.HoldClockForHost(true);
  for (int i = 0; i < 1200; ++i) {
    kyWStr_C name;
    name.Format(u"D%d", i);
    dests.CreateDest(name.GetBuffer(), u"", u"", 0, u"", u"", 1.0, 2.0);
  }
  std::vector<CDestItem*> all = All();
  ASSERT_EQ(all.size(), 1200u);
  all[1100]->SetDeviceIndex(7);  // from an earlier upload: names another waypoint now
  dests.ParseRouteInfo(u"((R)(D1100)(D0)(D999))");
  ASSERT_EQ(session.UploadDestinations(dests, all), DEVRES_OK);
  ASSERT_TRUE(sim.Sync());
  EXPECT_EQ(sim.Config()->waypointStore.size(), 1000u);
  EXPECT_EQ(Sent(0x3D), (std::vector<Bytes>{HandRoute("R", {0, 999})}));
  EXPECT_EQ(all[1100]->GetDeviceIndex(), 7);
}

TEST_F(VoskarinDestTest, UploadFailures)
{
  CDestItem* a = dests.CreateDest(u"A", u"", u"", 0, u"", u"", 1, 1);
  dests.CreateDest(u"B", u"", u"", 0, u"", u"", 2, 2);
  dests.CreateDest(u"C", u"", u"", 0, u"", u"", 3, 3);
  dests.ParseRouteInfo(u"((R)(A)(B))");
  a->SetDeviceIndex(42);

  // A refused waypoint: 2, the ones before stay, no route, no index changed.
  sim.refuseWaypointAt = 2;
  EXPECT_EQ(session.UploadDestinations(dests, All()), DEVRES_NO_ANSWER);
  EXPECT_EQ(sim.Config()->waypointStore.size(), 1u);
  EXPECT_EQ(a->GetDeviceIndex(), 42);
  ASSERT_TRUE(sim.Sync());
  EXPECT_EQ(sim.CountId(0x3D), 0);
  sim.refuseWaypointAt = 0;

  // Cancelled at the second waypoint: 12, what was written stays.
  cancel.cancelAt = 2;
  EXPECT_EQ(session.UploadDestinations(dests, All()), DEVRES_CANCELLED);
  EXPECT_EQ(sim.Config()->waypointStore.size(), 1u);
  EXPECT_EQ(a->GetDeviceIndex(), 42);
  cancel.cancelAt = 0;

  // Nothing to write: the lists are emptied and that is all.
  const int adds = sim.CountId(0x3C);
  EXPECT_EQ(session.UploadDestinations(dests, {}), DEVRES_OK);
  ASSERT_TRUE(sim.Sync());
  EXPECT_EQ(sim.CountId(0x3C), adds);
  EXPECT_TRUE(sim.Config()->waypointStore.empty());

  CVoskarinSession away;
  away.Init(3, false, 255, nullptr, nullptr);
  EXPECT_EQ(away.UploadDestinations(dests, All()), DEVRES_NO_CONNECTION);
}

TEST_F(VoskarinDestTest, DownloadMakesDestinationsAndRoutes)
{
  sim.SetWaypoints({DeviceWaypoint(u"Riverside", 24.5, 121.25, 3), DeviceWaypoint(u"", 1, 1, 4),
                    DeviceWaypoint(u"Hill", -0.5, 0.25, 5)});
  Bytes broken = DeviceRoute(u"Gap", {3, 5, 3});
  PutLe16(broken.data() + 32 + 2 + 2 * 1, 0xFFFF);  // the second slot ends the points
  sim.SetRoutes({DeviceRoute(u"Coast", {3, 4, 5, 9}), broken});
  ASSERT_EQ(session.DownloadDestinations(dests), DEVRES_OK);
  std::vector<CDestItem*> all = All();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(prjtest::A(all[0]->GetName()), "Rivers");
  double lat = 0, lon = 0;
  all[1]->GetPosition(&lat, &lon);
  EXPECT_NEAR(lat, -0.5, 1e-7);
  EXPECT_NEAR(lon, 0.25, 1e-7);
  EXPECT_EQ(all[1]->GetDeviceIndex(), 5);
  // The nameless waypoint and an index without a waypoint are left out.
  EXPECT_EQ(Routes(), "Coast:Rivers,Hill|Gap:Rivers");
}

TEST_F(VoskarinDestTest, DownloadFailuresAndDelete)
{
  sim.SetWaypoints({});
  EXPECT_EQ(session.DownloadDestinations(dests), DEVRES_NO_DATA);

  // More routes than the device can be asked for: 2, the destinations stay.
  sim.SetWaypoints({DeviceWaypoint(u"A", 1, 1, 0)});
  std::vector<Bytes> routes(21, DeviceRoute(u"R", {0}));
  sim.SetRoutes(routes);
  EXPECT_EQ(session.DownloadDestinations(dests), DEVRES_NO_ANSWER);
  EXPECT_EQ(All().size(), 1u);

  EXPECT_EQ(session.DeleteDestinations(), DEVRES_OK);
  EXPECT_TRUE(sim.Config()->waypointStore.empty());
  EXPECT_TRUE(sim.Config()->routeStore.empty());
}
