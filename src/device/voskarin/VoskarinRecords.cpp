/*
 * Turns waypoints and routes into fixed-size device records and back. VoskarinPlanUpload limits
 * the counts of an upload. Routes refer to waypoints by the index the device gave them, so the
 * waypoints go first; VoskarinReadIndexFile then parses the returned indices,
 * VoskarinRoutePointIndices maps a route's points to them and VoskarinEncodeRoute stores the
 * result. Encoders fill a whole record in the caller's buffer, which must be large enough, while
 * the single-record decoders check the size they are given. Nothing is kept between calls.
 */
#include "VoskarinRecords.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "kyAStr.h"
#include "kyEndian.h"

namespace {

constexpr uint16_t kRouteHeader = 0x2000;
constexpr uint16_t kBlockUsed = 0x2010;
constexpr uint8_t kLastBlock = 0x7F;
// Equals two bytes of the 0xFF fill, so slots VoskarinEncodeRoute leaves alone already end the
// list.
constexpr uint16_t kNoPoint = 0xFFFF;

// Degrees times 10^7, truncated towards 0; values no int32 holds are held
// at its ends rather than overflowing.
int32_t Scaled(double degrees)
{
  const double v = std::trunc(degrees * 1e7);
  // Must precede the cast: NaN fails both range comparisons below, and converting it to int32_t is
  // undefined.
  if (std::isnan(v))
    return 0;
  if (v >= double(std::numeric_limits<int32_t>::max()))
    return std::numeric_limits<int32_t>::max();
  if (v <= double(std::numeric_limits<int32_t>::min()))
    return std::numeric_limits<int32_t>::min();
  return int32_t(v);
}

// Clamps instead of wrapping: the year 1999 gives -1, which is stored as 0, not 255.
uint8_t Byte(int v) { return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v)); }

}  // namespace

VoskarinStamp_S VoskarinLocalStamp(time_t when)
{
  VoskarinStamp_S s;
  struct tm t;
  // When the conversion fails, the stamp keeps its defaults, 2000-01-01 00:00:00.
  if (!localtime_r(&when, &t))
    return s;
  s.year = t.tm_year + 1900;
  s.month = t.tm_mon + 1;
  s.day = t.tm_mday;
  s.hour = t.tm_hour;
  s.minute = t.tm_min;
  s.second = t.tm_sec;
  return s;
}

std::string VoskarinNarrowName(const kyWChar* name, int maxChars)
{
  kyWStr_C head;
  for (int i = 0; name && name[i] && i < maxChars; ++i)
    head.AppendChar(name[i]);
  const kyAStr_C narrow(head.GetBuffer());
  std::string out(narrow.GetBuffer());
  // The encoders copy size() bytes into fixed fields, so the limit is applied again to the
  // narrowed bytes, whatever length the conversion gave.
  if (out.size() > size_t(maxChars))
    out.resize(size_t(maxChars));
  return out;
}

kyWStr_C VoskarinLatin1Name(const uint8_t* bytes, size_t n)
{
  kyWStr_C out;
  for (size_t i = 0; i < n && bytes[i]; ++i)
    out.AppendChar(kyWChar(bytes[i]));
  return out;
}

void VoskarinEncodeWaypoint(const kyWChar* name, double latitude, double longitude, const VoskarinStamp_S& at,
                            uint8_t* record)
{
  std::memset(record, 0, kVoskarinWaypointSize);
  const std::string narrow = VoskarinNarrowName(name, kVoskarinWaypointNameChars);
  // At most six bytes are copied, so offsets 10 and 11 stay 0 and end the name for
  // VoskarinDecodeWaypoint, which reads up to eight.
  std::memcpy(record + 4, narrow.data(), narrow.size());
  PutLe32(record + 12, uint32_t(Scaled(latitude)));
  PutLe32(record + 16, uint32_t(Scaled(longitude)));
  record[22] = Byte(at.year - 2000);
  record[23] = Byte(at.month);
  record[24] = Byte(at.day);
  record[25] = Byte(at.hour);
  record[26] = Byte(at.minute);
  record[27] = Byte(at.second);
  record[28] = 2;
}

void VoskarinEncodeRoute(const kyWChar* name, const std::vector<uint16_t>& points, uint8_t* record)
{
  std::memset(record, 0xFF, kVoskarinRouteSize);
  PutLe16(record, kRouteHeader);
  const std::string narrow = VoskarinNarrowName(name, kVoskarinRouteNameChars);
  std::memcpy(record + 4, narrow.data(), narrow.size());
  record[4 + narrow.size()] = 0;
  // The full 125 points take eight blocks (112) and 13 slots of the ninth, which leaves one 0xFFFF
  // slot as the end mark.
  const size_t count = points.size() < size_t(kVoskarinMaxRoutePoints) ? points.size() : kVoskarinMaxRoutePoints;
  for (size_t i = 0; i < count; ++i) {
    uint8_t* block = record + 32 + 32 * (i / kVoskarinBlockSlots);
    PutLe16(block, kBlockUsed);
    PutLe16(block + 2 + 2 * (i % kVoskarinBlockSlots), points[i]);
  }
  // Block of the last point: 14 points give 0, 15 give 1. An empty list is handled apart because
  // count - 1 would wrap around.
  const size_t last = count == 0 ? 0 : (count - 1) / kVoskarinBlockSlots;
  record[32 + 32 * last + 30] = kLastBlock;
}

bool VoskarinDecodeWaypoint(const uint8_t* record, size_t n, VoskarinWaypoint_S& out)
{
  if (n < kVoskarinWaypointSize)
    return false;
  out.index = Le16(record + 2);
  out.name = VoskarinLatin1Name(record + 4, 8);
  // The cast to int32_t restores the sign before the division; without it, southern latitudes
  // would come out as large positive numbers.
  out.latitude = int32_t(Le32(record + 12)) / 1e7;
  out.longitude = int32_t(Le32(record + 16)) / 1e7;
  return true;
}

bool VoskarinDecodeRoute(const uint8_t* record, size_t n, VoskarinRoute_S& out)
{
  if (n < kVoskarinRouteSize)
    return false;
  out.name = VoskarinLatin1Name(record + 4, 28);
  out.points.clear();
  for (int j = 0; j < kVoskarinRouteBlocks; ++j) {
    for (int k = 0; k < kVoskarinBlockSlots; ++k) {
      const uint16_t index = Le16(record + 32 + 32 * j + 2 + 2 * k);
      if (index == kNoPoint)
        return true;
      out.points.push_back(index);
    }
  }
  // A list that fills all 126 slots has no end mark and is accepted too.
  return true;
}

std::vector<VoskarinWaypoint_S> VoskarinDecodeWaypoints(const std::vector<uint8_t>& file)
{
  std::vector<VoskarinWaypoint_S> out;
  // The sum is compared, since file.size() minus the record size would wrap for a short file. With
  // 70 bytes, records start at 0 and 32, and the last 6 bytes are left.
  for (size_t at = 0; at + kVoskarinWaypointSize <= file.size(); at += kVoskarinWaypointSize) {
    out.emplace_back();
    VoskarinDecodeWaypoint(file.data() + at, kVoskarinWaypointSize, out.back());
  }
  return out;
}

std::vector<VoskarinRoute_S> VoskarinDecodeRoutes(const std::vector<uint8_t>& file)
{
  std::vector<VoskarinRoute_S> out;
  for (size_t at = 0; at + kVoskarinRouteSize <= file.size(); at += kVoskarinRouteSize) {
    out.emplace_back();
    VoskarinDecodeRoute(file.data() + at, kVoskarinRouteSize, out.back());
  }
  return out;
}

VoskarinUploadPlan_S VoskarinPlanUpload(int destinationCount, int routeCount)
{
  VoskarinUploadPlan_S plan;
  plan.waypoints = destinationCount < 0 ? 0 : (destinationCount > kVoskarinMaxWaypoints ? kVoskarinMaxWaypoints
                                                                                        : destinationCount);
  // Routes point at waypoints of this upload; without any there is nothing
  // a route could hold.
  plan.routes = plan.waypoints == 0 ? 0 : (routeCount < 0 ? 0 : (routeCount > kVoskarinMaxRoutes ? kVoskarinMaxRoutes
                                                                                                : routeCount));
  // With 10 waypoints and 5 routes, 90 / 15 gives 6 per record, so the waypoint step ends at 60.
  plan.waypointRangeEnd = plan.routes == 0 ? 100 : (90 / (plan.waypoints + plan.routes)) * plan.waypoints;
  return plan;
}

std::vector<int32_t> VoskarinReadIndexFile(const std::vector<uint8_t>& file)
{
  std::vector<int32_t> out;
  for (size_t at = 0; at + 4 <= file.size(); at += 4)
    out.push_back(int32_t(Le32(file.data() + at)));
  return out;
}

// Matches destinations by pointer identity and never dereferences them. Negative indices count as
// none, and the first usable index of a repeated destination wins. With written A, B, C, indices
// 5, -1 and points C, A, B, A the result is 5, 5: order and repeats are kept, and skipped points
// do not count towards the limit.
std::vector<uint16_t> VoskarinRoutePointIndices(const std::vector<const void*>& written,
                                                const std::vector<int32_t>& indices,
                                                const std::vector<const void*>& points)
{
  std::unordered_map<const void*, uint16_t> given;
  for (size_t i = 0; i < written.size() && i < indices.size(); ++i) {
    if (indices[i] >= 0 && !given.count(written[i]))
      given.emplace(written[i], uint16_t(indices[i]));
  }
  std::vector<uint16_t> out;
  for (const void* point : points) {
    if (out.size() >= size_t(kVoskarinMaxRoutePoints))
      break;
    auto it = given.find(point);
    if (it != given.end())
      out.push_back(it->second);
  }
  return out;
}
