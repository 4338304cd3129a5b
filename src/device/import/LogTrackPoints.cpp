// The record-list form of the log import.
#include "LogTrackPoints.h"

#include <cstdlib>
#include <ctime>
#include <new>

#include "LogImport.h"
#include "LogTrackBuilder.h"
#include "kyStrPool.h"
#include "kyWStr.h"
#include "qelProj.h"
#include "qelRecords.h"

namespace {

// Null stays null, so an unset name stays distinguishable from an empty one. Records hold only the
// pooled pointer, so they can be copied or moved by realloc without owning any text.
const kyWChar* Pooled(const kyWChar* text)
{
  if (!text) return nullptr;
  // Shared by every record for the life of the process.
  static kyStrPool_C* pool = new kyStrPool_C(4096);
  return pool->Intern(text);
}

// The result is a UTC second count that depends on the machine's time zone: 946684800 at UTC, 3600
// less one hour east of it. tm_year counts from 1900, and tm_isdst of -1 leaves the
// daylight-saving choice to mktime.
int64_t LocalMidnight2000()
{
  std::tm tm{};
  tm.tm_year = 100;
  tm.tm_mon = 0;
  tm.tm_mday = 1;
  tm.tm_isdst = -1;
  tzset();
  return static_cast<int64_t>(mktime(&tm));
}

}  // namespace

void LogTrackPoint_S::SetPoi(int64_t t, double lat, double lon, float h, int16_t num, const kyWChar* poiName,
                             const kyWChar* second)
{
  kind = LOGTP_POI;
  time = t;
  latitude = lat;
  longitude = lon;
  height = h;
  number = num;
  name = Pooled(poiName);
  text = Pooled(second);
}

void LogTrackPoint_S::SetTrackPoint(bool mark, int64_t t, double lat, double lon, float h, float spd,
                                    const kyWChar* pointName, const kyWChar* second)
{
  kind = mark ? LOGTP_TRACK_POI : LOGTP_TRACK;
  time = t;
  latitude = lat;
  longitude = lon;
  height = h;
  speed = spd;
  name = Pooled(pointName);
  text = Pooled(second);
}

void LogTrackPoint_S::SetTrackStart(uint32_t flag, const kyWChar* n)
{
  newTrack = flag ? flag : 1;
  trackName = Pooled(n);
}

LogTrackPointList::LogTrackPointList(bool checkIn, bool withLatest, int64_t now)
    : check(checkIn), earliest(LocalMidnight2000()), latest(withLatest ? now + 864000 : 0)
{
}

LogTrackPointList::~LogTrackPointList() { free(items); }

// Positions on the limits pass, but times must lie strictly between the bounds. A latest of 0
// means no upper bound, yet 4294967295 is refused even then.
bool LogTrackPointList::Check(const LogTrackPoint_S& r) const
{
  if (!check) return true;
  if (r.valid == 0) return false;
  if (r.latitude < -90 || r.latitude > 90 || r.longitude < -180 || r.longitude > 180) return false;
  if (r.time <= earliest || r.time == 4294967295ll) return false;
  return latest <= 0 || r.time < latest;
}

bool LogTrackPointList::Add(const LogTrackPoint_S& rec, bool poi, bool newTrack)
{
  // The flags go into a copy, so the caller's record stays as it was even when the check refuses
  // it.
  LogTrackPoint_S r = rec;
  r.kind = poi ? LOGTP_POI : LOGTP_TRACK_POI;
  r.newTrack = newTrack ? 1 : 0;
  if (!Check(r)) return false;
  if (count == capacity) {
    // The result is held apart from items because a failed realloc leaves the old block valid, and
    // the list keeps its records. Capacity runs 0, 8192, 16384 and so on.
    void* grown = realloc(items, sizeof(LogTrackPoint_S) * static_cast<size_t>(capacity + kGrowBy));
    if (!grown) return false;
    items = static_cast<LogTrackPoint_S*>(grown);
    capacity += kGrowBy;
  }
  items[count++] = r;
  return true;
}

DeviceResult ImportLogTrackPoints(qelProj_C* proj, qelType_C* lineType, const LogTrackPointList& list,
                                  kyPtrList_C* created)
{
  // Declared before the builder, which keeps a reference to the list it is given, so it outlives
  // the builder.
  kyPtrList_C localList;
  if (!proj || list.GetCount() <= 0) return DEVRES_NO_DATA;
  LogImportTarget_S target;
  target.proj = proj;
  target.lineType = lineType;
  LogTrackBuilder builder(target, created ? *created : localList);
  for (int i = 0; i < list.GetCount(); ++i) {
    const LogTrackPoint_S& r = list.GetAt(i);
    if (r.time == 0 || r.speed < 0 || r.speed > 1000) continue;
    builder.CountImported();
    LogImportPoint_S point;
    point.time.Set(r.time, r.milliseconds);
    point.pos = kyGeoPoint_S(r.longitude, r.latitude, static_cast<double>(r.height));
    // Only POIs and marked points have a name: most points need none.
    auto poiName = [&r] { return LogPoiName(r.latitude, r.longitude, static_cast<double>(r.height)); };
    // A POI-only record never opens a track, but it has been counted, so a list of nothing but
    // POIs is not reported as empty.
    if (r.kind == LOGTP_POI) {
      builder.AddPoi(poiName().GetBuffer(), nullptr, point.pos, &point.time);
      continue;
    }
    if (!builder.Track() || r.newTrack) {
      const kyWStr_C name = r.trackName && *r.trackName ? kyWStr_C(r.trackName)
                                                        : LogTrackName(kyAStr_C(), point.time, false);
      // Leaving the loop is enough here: the builder has kept the failure, and Finish takes back
      // the tracks and returns it.
      if (!builder.StartTrack(name, point.time, 0)) break;
    }
    point.speed = r.speed;
    point.temperature = r.temperature;
    point.pressure = r.pressure;
    point.heartRate = r.heartRate;
    point.cadence = r.cadence;
    qelWayPoint_C* wp = builder.AddPoint(point);
    if (r.kind == LOGTP_TRACK_POI) builder.AddPoi(poiName().GetBuffer(), wp, point.pos, &point.time);
  }
  return builder.Finish();
}
