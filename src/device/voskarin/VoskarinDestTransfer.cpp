// Destinations and routes to and from a VOSKARIN device, over the link's
// waypoint and route operations and the record code of VoskarinRecords.
#include <ctime>

#include "CDestMgr.h"
#include "CVoskarinSession.h"
#include "VoskarinRecords.h"

// Replaces the device's lists with the given destinations and the manager's routes. Waypoints go
// first because a route record refers to them by the indices the device returns, so routes are
// sent only after the waypoint write succeeded. Once a link was found, each path runs through
// ReleaseLink and the final report.
DeviceResult CVoskarinSession::UploadDestinations(CDestMgr& mgr, const std::vector<CDestItem*>& items)
{
  progress.Finish();
  DeviceResult result;
  CVoskarinLink* link = FindDevice(result);
  if (!link)
    return result;
  // The device's lists are replaced; whether it takes the clearing is not
  // checked (a device that refuses keeps the old entries before the new).
  DeviceProgress_S scratch;
  // The clearing reports into a scratch progress, so it does not move the one the caller watches.
  link->DeleteAllRoutes(scratch);
  link->DeleteAllWaypoints(scratch);

  std::vector<CDestItem*> dests;
  // Null items are dropped before the plan is made, so they take up none of the waypoint places.
  for (CDestItem* item : items)
    if (item)
      dests.push_back(item);
  std::vector<CDestRoute*> routes;
  mgr.GetRoutes(routes);
  const VoskarinUploadPlan_S plan = VoskarinPlanUpload(int(dests.size()), int(routes.size()));
  // With no waypoints to write, the result stays OK and the device has only been asked to clear
  // its lists.
  result = DEVRES_OK;
  if (plan.waypoints > 0) {
    const VoskarinStamp_S stamp = VoskarinLocalStamp(std::time(nullptr));
    VoskarinBytes records(size_t(plan.waypoints) * kVoskarinWaypointSize);
    // Runs parallel to the records: entry i, record i and returned index i all belong to dests[i].
    // The route step looks points up by these pointers.
    std::vector<const void*> written;
    for (int i = 0; i < plan.waypoints; ++i) {
      double lat = 0, lon = 0;
      dests[size_t(i)]->GetPosition(&lat, &lon);
      VoskarinEncodeWaypoint(dests[size_t(i)]->GetName().GetBuffer(), lat, lon, stamp,
                             records.data() + size_t(i) * kVoskarinWaypointSize);
      written.push_back(dests[size_t(i)]);
    }
    progress.SetRange(10, plan.waypointRangeEnd);
    VoskarinBytes indexFile;
    result = link->WriteWaypoints(records, progress, indexFile);
    if (result == DEVRES_OK && plan.routes > 0) {
      const std::vector<int32_t> indices = VoskarinReadIndexFile(indexFile);
      // A destination without a returned index gets -1, which replaces an index left from an
      // earlier transfer.
      for (size_t i = 0; i < written.size(); ++i)
        dests[i]->SetDeviceIndex(i < indices.size() ? indices[i] : -1);
      VoskarinBytes routeRecords(size_t(plan.routes) * kVoskarinRouteSize);
      for (int r = 0; r < plan.routes; ++r) {
        std::vector<const void*> points(routes[size_t(r)]->Points().begin(), routes[size_t(r)]->Points().end());
        // Only points whose destination got an index now: an older index may
        // name another waypoint of the device.
        VoskarinEncodeRoute(routes[size_t(r)]->GetName().GetBuffer(),
                            VoskarinRoutePointIndices(written, indices, points),
                            routeRecords.data() + size_t(r) * kVoskarinRouteSize);
      }
      progress.SetRange(plan.waypointRangeEnd, 100);
      VoskarinBytes routeIndexFile;
      result = link->WriteRoutes(routeRecords, progress, routeIndexFile);
    }
  }
  ReleaseLink();
  i_FinalReport(DEVPROG_CLEAR_LOG);
  return result;
}

// Adds the device's waypoints as destinations, then rebuilds its routes from them. The status
// comes first because its counts decide how much is read. If reading the routes fails, the
// destinations already created stay in the manager and the failure is returned.
DeviceResult CVoskarinSession::DownloadDestinations(CDestMgr& mgr)
{
  progress.Finish();
  DeviceResult result;
  CVoskarinLink* link = FindDevice(result);
  if (!link)
    return result;
  progress.SetRange(10, 20);
  DeviceSettings_S status;
  result = link->ReadStatus(status, progress);
  // Routes consist of waypoint indices, so without waypoints they are not read either.
  if (result == DEVRES_OK && status.waypointCount < 1)
    result = DEVRES_NO_DATA;
  std::vector<CDestItem*> created;
  if (result == DEVRES_OK) {
    // Waypoints fill the progress up to 70 when routes follow, otherwise up to 100.
    progress.SetRange(20, status.routeCount > 0 ? 70 : 100);
    VoskarinBytes file;
    result = link->ReadWaypoints(file, status, progress);
    if (result == DEVRES_OK)
      for (const VoskarinWaypoint_S& w : VoskarinDecodeWaypoints(file)) {
        // A nameless waypoint makes no destination; route slots naming it
        // find nothing and are left out.
        if (w.name.IsEmpty())
          continue;
        CDestItem* item = mgr.CreateDest(w.name.GetBuffer(), u"", u"", 0, u"", u"", w.latitude, w.longitude);
        if (!item)
          continue;
        // The device's index is the key by which the routes below find this item.
        item->SetDeviceIndex(w.index);
        created.push_back(item);
      }
  }
  if (result == DEVRES_OK && status.routeCount > 0) {
    progress.SetRange(70, 100);
    VoskarinBytes file;
    result = link->ReadRoutes(file, status, progress);
    if (result == DEVRES_OK)
      for (const VoskarinRoute_S& r : VoskarinDecodeRoutes(file)) {
        CDestRoute* route = mgr.NewRoute();
        route->SetName(r.name.GetBuffer());
        for (uint16_t index : r.points)
          for (CDestItem* item : created)
            if (item->GetDeviceIndex() == index) {
              route->AddPoint(item);
              break;
            }
      }
  }
  ReleaseLink();
  i_FinalReport(DEVPROG_CLEAR_LOG);
  return result;
}

// Empties the waypoint list and then the route list. Routes are left alone if deleting the
// waypoints fails, and that failure is what the caller gets; the link is released either way.
DeviceResult CVoskarinSession::DeleteDestinations()
{
  progress.Finish();
  DeviceResult result;
  CVoskarinLink* link = FindDevice(result);
  if (!link)
    return result;
  progress.SetRange(10, 70);
  result = link->DeleteAllWaypoints(progress);
  if (result == DEVRES_OK) {
    progress.SetRange(70, 100);
    result = link->DeleteAllRoutes(progress);
  }
  ReleaseLink();
  i_FinalReport(DEVPROG_CLEAR_LOG);
  return result;
}
