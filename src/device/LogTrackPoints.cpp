// The record-list form of the log import.
#include "LogTrackPoints.h"

#include <cstdlib>
#include <ctime>
#include <new>

#include "LogImport.h"
#include "kyStrPool.h"
#include "kyWStr.h"
#include "qelProj.h"
#include "qelRecords.h"

namespace {

// The pool is never deleted, so the returned pointers stay usable until the process ends and
// records can be copied without owning their strings. Null stays null.
const kyWChar* Pooled(const kyWChar* text)
{
  if (!text) return nullptr;
  // Shared by every record for the life of the process.
  static kyStrPool_C* pool = new kyStrPool_C(4096);
  return pool->Intern(text);
}

// tm_year counts from 1900, and a tm_isdst of -1 lets mktime work out daylight saving itself. The
// result moves with the time zone: 946684800 at UTC, 946677600 two hours east of it.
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

// Speed is not set here, yet ImportLogTrackPoints filters on it before it looks at kind, so a
// reused record must not carry an out-of-range speed.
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

// A flag of 0 is stored as 1, because the import starts a track on any nonzero newTrack.
void LogTrackPoint_S::SetTrackStart(uint32_t flag, const kyWChar* n)
{
  newTrack = flag ? flag : 1;
  trackName = Pooled(n);
}

// The upper time limit is ten days (864000 seconds) past now; 0 means there is no upper limit.
LogTrackPointList::LogTrackPointList(bool checkIn, bool withLatest, int64_t now)
    : check(checkIn), earliest(LocalMidnight2000()), latest(withLatest ? now + 864000 : 0)
{
}

// Frees the array alone; strings set through the Set methods belong to the pool.
LogTrackPointList::~LogTrackPointList() { free(items); }

// With checking off, every record passes. Otherwise both time limits are exclusive, and
// 4294967295, a 32-bit field with all bits set, is refused even when there is no upper limit.
bool LogTrackPointList::Check(const LogTrackPoint_S& r) const
{
  if (!check) return true;
  if (r.valid == 0) return false;
  if (r.latitude < -90 || r.latitude > 90 || r.longitude < -180 || r.longitude > 180) return false;
  if (r.time <= earliest || r.time == 4294967295ll) return false;
  return latest <= 0 || r.time < latest;
}

// The arguments decide kind and newTrack, whatever rec held. False means that Check refused the
// record or memory ran out; the list is then unchanged.
bool LogTrackPointList::Add(const LogTrackPoint_S& rec, bool poi, bool newTrack)
{
  LogTrackPoint_S r = rec;
  r.kind = poi ? LOGTP_POI : LOGTP_TRACK_POI;
  r.newTrack = newTrack ? 1 : 0;
  if (!Check(r)) return false;
  if (count == capacity) {
    // The result goes to a separate pointer because a failed realloc leaves the old block valid,
    // and items must still point to it.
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
  kyPtrList_C localList;
  kyPtrList_C& tracks = created ? *created : localList;
  if (!proj || list.GetCount() <= 0) return DEVRES_NO_DATA;
  kyPtrList_C existing;
  int colorCounter = proj->QueryLines(&existing, nullptr, true);
  qelLine_C* track = nullptr;
  int imported = 0;
  DeviceResult result = DEVRES_OK;
  for (int i = 0; i < list.GetCount(); ++i) {
    const LogTrackPoint_S& r = list.GetAt(i);
    // Skipped records do not count as imported, so a list in which every record fails this test
    // ends as DEVRES_NO_DATA.
    if (r.time == 0 || r.speed < 0 || r.speed > 1000) continue;
    ++imported;
    kyFileTime_S t;
    t.Set(r.time, r.milliseconds);
    const kyGeoPoint_S pos(r.longitude, r.latitude, static_cast<double>(r.height));
    kyWStr_C poiName;
    poiName.Format(u"Lat:%f, Lon:%f, Ele:%f", r.latitude, r.longitude, static_cast<double>(r.height));
    if (r.kind == LOGTP_POI) {
      AddLogPoi(proj, poiName.GetBuffer(), nullptr, pos, &t);
      continue;
    }
    if (!track || r.newTrack) {
      if (track) track->BuildZoomLevels();
      kyWStr_C name;
      if (r.trackName && *r.trackName) {
        name = r.trackName;
      } else {
        // These defaults are put back when ToUtc fails, in case it wrote some of them; the name is
        // then "Track0/00/00_-1:-1".
        int y = 0, mo = 0, d = 0, h = -1, mi = -1, s = 0;
        if (!t.ToUtc(&y, &mo, &d, &h, &mi, &s)) {
          y = mo = d = 0;
          h = mi = -1;
        }
        name.Format(u"Track%d/%02d/%02d_%02d:%02d", y, mo, d, h, mi);
      }
      track = AddLogTrack(proj, lineType, name.GetBuffer(), t, colorCounter);
      if (!track) {
        result = DEVRES_PROJECT_WRITE;
        break;
      }
      tracks.AddTail(track);
    }
    qelWayPoint_C* wp = AddLogTrackPoint(proj, track, pos, t, r.speed, r.temperature, r.pressure, r.heartRate,
                                         r.cadence, 0, 0, 0, 0);
    // The POI is given the track's waypoint, whereas a LOGTP_POI record passes null and needs no
    // track.
    if (r.kind == LOGTP_TRACK_POI) AddLogPoi(proj, poiName.GetBuffer(), wp, pos, &t);
  }
  if (imported == 0) {
    result = DEVRES_NO_DATA;
  } else if (result == DEVRES_PROJECT_WRITE) {
    DeleteLogTracks(tracks);
  } else if (track) {
    track->BuildZoomLevels();
  }
  return result;
}
