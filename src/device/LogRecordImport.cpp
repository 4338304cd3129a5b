// Full log records into the project: trips of movement, or tracks split at
// time gaps.
#include <ctime>

#include "LogImport.h"
#include "LogRecord.h"
#include "kyGeo.h"
#include "kyPtrList.h"
#include "kyWStr.h"
#include "qelProj.h"
#include "qelRecords.h"

namespace {

// Milliseconds outside 0 to 999 become 0 rather than carrying into the seconds, so a value of 1000
// keeps the record's own second.
kyFileTime_S RecordTime(const LogRecord_S& r)
{
  kyFileTime_S t;
  int ms = r.milliseconds;
  t.Set(r.time, ms >= 0 && ms < 1000 ? static_cast<uint32_t>(ms) : 0u);
  return t;
}

// The name does not depend on the computer's time zone: 1700000000 gives "Track2023/11/14_22:13".
// Seconds are dropped, so two tracks begun within the same minute get the same name.
kyWStr_C UtcTrackName(int32_t time)
{
  std::tm tm{};
  time_t t = time;
  gmtime_r(&t, &tm);
  kyWStr_C name;
  name.Format(u"Track%d/%02d/%02d_%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
              tm.tm_min);
  return name;
}

kyGeoPoint_S RecordPos(const LogRecord_S& r)
{
  return kyGeoPoint_S(r.longitude, r.latitude, static_cast<double>(r.height));
}

} // namespace

// Tracks gather in a local list and reach created after the whole walk has succeeded. When a track
// cannot be added, those made so far are deleted and created stays as it was.
bool ImportTrips(LogRecordList& list, qelProj_C* proj, qelType_C* lineType, kyPtrList_C& created)
{
  if (list.GetCount() == 0 || !proj)
    return false;
  list.ClassifyTrips();
  kyPtrList_C existing;
  int colorCounter = proj->QueryLines(&existing, nullptr, true);
  kyPtrList_C mine;
  qelLine_C* track = nullptr;
  int lastTrip = 0;
  bool failed = false;
  list.ForEachTripRow([&](int trip, int index) {
    // The callback has no way to stop the walk, so after a failure the remaining rows must be
    // skipped here; track is null by then.
    if (failed)
      return;
    const LogRecord_S& r = list.GetAt(index);
    const kyFileTime_S t = RecordTime(r);
    if (trip != lastTrip) {
      lastTrip = trip;
      if (track)
        track->BuildZoomLevels();
      track = AddLogTrack(proj, lineType, UtcTrackName(r.time).GetBuffer(), t, colorCounter);
      if (!track) {
        failed = true;
        return;
      }
      mine.AddTail(track);
    }
    AddLogTrackPoint(proj, track, RecordPos(r), t, r.speed, 0, 0, 0, 0, 0, 0, 0, 0);
  });
  if (failed) {
    DeleteLogTracks(mine);
    return false;
  }
  // A track is finished when the next one starts, which leaves the last one to finish here.
  if (track)
    track->BuildZoomLevels();
  for (kyPtrNode_S* pos = mine.GetHeadPosition(); pos;)
    created.AddTail(mine.GetNext(pos));
  return true;
}

bool ImportLogRecords(const LogRecordList& list, qelProj_C* proj, qelType_C* lineType, kyPtrList_C& created,
                      int splitGapMinutes)
{
  if (list.GetCount() == 0 || !proj)
    return false;
  kyPtrList_C existing;
  int colorCounter = proj->QueryLines(&existing, nullptr, true);
  kyPtrList_C mine;
  qelLine_C* track = nullptr;
  int64_t prevTime = 0;
  for (int i = 0; i < list.GetCount(); ++i) {
    const LogRecord_S& r = list.GetAt(i);
    // A skipped record does not move prevTime, so gaps are measured between imported records.
    if (r.valid & 1)
      continue;
    const int64_t step = static_cast<int64_t>(r.time) - prevTime;
    // A step back in time splits even when splitGapMinutes is below 1, which turns off gap
    // splitting. With 5 minutes, a step of 300 seconds stays in the track and 301 starts a new
    // one.
    if (!track || step < 0 || (splitGapMinutes >= 1 && step > static_cast<int64_t>(splitGapMinutes) * 60)) {
      if (track)
        track->BuildZoomLevels();
      track = AddLogTrack(proj, lineType, UtcTrackName(r.time).GetBuffer(), RecordTime(r), colorCounter);
      if (!track) {
        DeleteLogTracks(mine);
        return false;
      }
      mine.AddTail(track);
    }
    // Odd values were skipped above, so valid 0 gives 0 and valid 2 gives -2.
    const int32_t order = r.valid >= 2 ? -static_cast<int32_t>(r.valid) : 0;
    AddLogTrackPoint(proj, track, RecordPos(r), RecordTime(r), r.speed, 0, 0, 0, 0, order, r.gsensorX,
                     r.gsensorY, r.gsensorZ);
    prevTime = r.time;
  }
  if (track)
    track->BuildZoomLevels();
  for (kyPtrNode_S* pos = mine.GetHeadPosition(); pos;)
    created.AddTail(mine.GetNext(pos));
  return true;
}
