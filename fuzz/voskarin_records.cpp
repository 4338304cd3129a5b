// Fuzzes the VOSKARIN waypoint and route record decoders with the input as
// the bytes a device answered to waypoint and route queries.
//
// Checked beyond "no crash": every whole record and no partial one is read;
// names hold no 0 and stay within their fields; a route's points stop before
// the first free slot, and writing them again reads back the same points.
#include <cstdint>
#include <vector>

#include "VoskarinRecords.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size > (1u << 16)) return 0;
  const std::vector<uint8_t> file(data, data + size);

  const std::vector<VoskarinWaypoint_S> waypoints = VoskarinDecodeWaypoints(file);
  Check(waypoints.size() == size / kVoskarinWaypointSize);
  for (const VoskarinWaypoint_S& w : waypoints) {
    Check(w.name.GetLength() <= 8);
    for (int i = 0; i < w.name.GetLength(); ++i) Check(w.name.GetBuffer()[i] != 0 && w.name.GetBuffer()[i] < 256);
    Check(w.latitude >= -215 && w.latitude <= 215 && w.longitude >= -215 && w.longitude <= 215);
  }

  const std::vector<VoskarinRoute_S> routes = VoskarinDecodeRoutes(file);
  Check(routes.size() == size / kVoskarinRouteSize);
  for (const VoskarinRoute_S& r : routes) {
    Check(r.name.GetLength() <= 28);
    Check(r.points.size() <= size_t(kVoskarinRouteBlocks * kVoskarinBlockSlots));
    for (uint16_t p : r.points) Check(p != 0xFFFF);
    if (r.points.size() <= size_t(kVoskarinMaxRoutePoints)) {
      uint8_t record[kVoskarinRouteSize];
      VoskarinEncodeRoute(r.name.GetBuffer(), r.points, record);
      VoskarinRoute_S again;
      Check(VoskarinDecodeRoute(record, sizeof record, again));
      Check(again.points == r.points);
    }
  }
  return 0;
}
