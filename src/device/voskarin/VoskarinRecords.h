// The VOSKARIN waypoint and route records and the pure parts of the
// destination transfer: encoding and decoding over plain structs, and the
// choice of what an upload writes.
//
// Waypoint record, 32 bytes, little-endian: 0..1 zero; 2..3 the device's
// index (read back only); 4..11 the name (at most 6 characters written, up to
// the first 0 and at most 8 bytes read); 12..15 latitude and 16..19 longitude
// times 10^7 as int32; 20..21 zero; 22..27 year - 2000, month, day, hour,
// minute, second of the local time at the upload; 28 the byte 2; 29..31 zero.
//
// Route record, 320 bytes, every byte not listed 0xFF: 0..1 0x2000; 4.. the
// name (at most 13 characters and a 0; read up to the first 0, at most 28
// bytes); then nine point blocks of 32 bytes at 32 + 32j: 0x2010 in a block
// that holds a point, fourteen uint16 device indices (0xFFFF ends the list),
// 0x7F at offset 30 of the block with the last point (block 0 when there is
// none) and 0xFF at 31. The constant fields are written as the device
// expects them and not interpreted when read.
//
// Names go to 8-bit text as kyAStr_C converts wide text (accents folded,
// other characters cut to their low byte) and come back as Latin-1.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "kyWStr.h"

constexpr size_t kVoskarinWaypointSize = 32;
constexpr size_t kVoskarinRouteSize = 320;
constexpr int kVoskarinMaxWaypoints = 1000;
constexpr int kVoskarinMaxRoutes = 20;
constexpr int kVoskarinMaxRoutePoints = 125;
constexpr int kVoskarinWaypointNameChars = 6;
constexpr int kVoskarinRouteNameChars = 13;
constexpr int kVoskarinRouteBlocks = 9;
constexpr int kVoskarinBlockSlots = 14;

// Local wall-clock time as the waypoint record carries it.
struct VoskarinStamp_S {
  int year = 2000;  // full year
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};
VoskarinStamp_S VoskarinLocalStamp(time_t when);

struct VoskarinWaypoint_S {
  uint16_t index = 0;
  kyWStr_C name;
  double latitude = 0;
  double longitude = 0;
};

struct VoskarinRoute_S {
  kyWStr_C name;
  std::vector<uint16_t> points;
};

// The first maxChars characters of a name as the device's 8-bit text.
std::string VoskarinNarrowName(const kyWChar* name, int maxChars);
// Bytes up to the first 0 (at most n) as Latin-1 text.
kyWStr_C VoskarinLatin1Name(const uint8_t* bytes, size_t n);

void VoskarinEncodeWaypoint(const kyWChar* name, double latitude, double longitude, const VoskarinStamp_S& at,
                            uint8_t* record);
// Points beyond kVoskarinMaxRoutePoints are left out.
void VoskarinEncodeRoute(const kyWChar* name, const std::vector<uint16_t>& points, uint8_t* record);

// One record each; false when fewer bytes than a record are given.
bool VoskarinDecodeWaypoint(const uint8_t* record, size_t n, VoskarinWaypoint_S& out);
bool VoskarinDecodeRoute(const uint8_t* record, size_t n, VoskarinRoute_S& out);
// Every whole record of a file; a partial record at its end is ignored.
std::vector<VoskarinWaypoint_S> VoskarinDecodeWaypoints(const std::vector<uint8_t>& file);
std::vector<VoskarinRoute_S> VoskarinDecodeRoutes(const std::vector<uint8_t>& file);

// What an upload writes: the first `waypoints` destinations and `routes`
// routes, and where the waypoint step's progress range ends. An empty
// destination list writes nothing: the device's lists are only cleared.
struct VoskarinUploadPlan_S {
  int waypoints = 0;
  int routes = 0;
  int waypointRangeEnd = 100;
};
VoskarinUploadPlan_S VoskarinPlanUpload(int destinationCount, int routeCount);

// The int32 entries of an index file (a partial entry is ignored).
std::vector<int32_t> VoskarinReadIndexFile(const std::vector<uint8_t>& file);

// The device indices of a route's points. written lists the destinations of
// this upload in order and indices what the device gave each (fewer entries:
// the rest got none); a point whose destination got no index in this upload
// is left out, since an index from an earlier upload may now name another
// waypoint. At most kVoskarinMaxRoutePoints indices.
std::vector<uint16_t> VoskarinRoutePointIndices(const std::vector<const void*>& written,
                                                const std::vector<int32_t>& indices,
                                                const std::vector<const void*>& points);
