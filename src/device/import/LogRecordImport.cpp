// Full log records into the project: trips of movement, or tracks split at
// time gaps.
#include "LogImport.h"
#include "LogTrackBuilder.h"
#include "LogRecord.h"
#include "kyGeo.h"
#include "kyPtrList.h"
#include "kyWStr.h"
#include "qelProj.h"
#include "qelRecords.h"

namespace {

// Sets only position, time and speed. ImportLogRecords adds the order and motion values itself;
// ImportTrips leaves them at their defaults.
LogImportPoint_S RecordPoint(const LogRecord_S& r)
{
  LogImportPoint_S p;
  p.pos = kyGeoPoint_S(r.longitude, r.latitude, static_cast<double>(r.height));
  const int ms = r.milliseconds;
  // Milliseconds outside 0 to 999 are taken as 0, so a bad fraction such as 1000 or -1 cannot move
  // the point off its whole second.
  p.time.Set(r.time, ms >= 0 && ms < 1000 ? static_cast<uint32_t>(ms) : 0u);
  p.speed = r.speed;
  return p;
}

} // namespace

bool ImportTrips(LogRecordList& list, qelProj_C* proj, qelType_C* lineType, kyPtrList_C& created)
{
  if (list.GetCount() == 0 || !proj)
    return false;
  list.ClassifyTrips();
  LogImportTarget_S target;
  target.proj = proj;
  target.lineType = lineType;
  LogTrackBuilder builder(target, created);
  // The first row's trip number must differ from this 0 to open a track. Rows with trips 1, 1, 2
  // then make two tracks.
  int lastTrip = 0;
  bool failed = false;
  list.ForEachTripRow([&](int trip, int index) {
    // The callback has no way to stop the walk, so after a failure the remaining rows are passed
    // over here.
    if (failed)
      return;
    const LogImportPoint_S p = RecordPoint(list.GetAt(index));
    if (trip != lastTrip) {
      lastTrip = trip;
      if (!builder.StartTrack(LogTrackName(kyAStr_C(), p.time, false), p.time, 0)) {
        failed = true;
        return;
      }
    }
    builder.CountImported();
    builder.AddPoint(p);
  });
  const DeviceResult result = builder.Finish();
  // A list that yields no points still counts as success. With no progress record there is no
  // cancelling, so false here means a track could not be made.
  return result == DEVRES_OK || result == DEVRES_NO_DATA;
}

bool ImportLogRecords(const LogRecordList& list, qelProj_C* proj, qelType_C* lineType, kyPtrList_C& created,
                      int splitGapMinutes)
{
  if (list.GetCount() == 0 || !proj)
    return false;
  LogImportTarget_S target;
  target.proj = proj;
  target.lineType = lineType;
  LogTrackBuilder builder(target, created);
  int64_t prevTime = 0;
  for (int i = 0; i < list.GetCount(); ++i) {
    const LogRecord_S& r = list.GetAt(i);
    // An odd value, such as 1 or 3, skips the record, and prevTime stays at the last one imported,
    // so the gap is measured across the skipped records.
    if (r.valid & 1)
      continue;
    LogImportPoint_S p = RecordPoint(r);
    // Whole seconds: the gap is counted in minutes.
    const int64_t step = static_cast<int64_t>(r.time) - prevTime;
    // With a limit of 5 minutes, a step of 300 seconds stays in the track and 301 starts a new
    // one. A limit below 1 leaves only backward steps to split, and the first record opens a track
    // whatever its step.
    if (!builder.Track() || step < 0 || (splitGapMinutes >= 1 && step > static_cast<int64_t>(splitGapMinutes) * 60)) {
      if (!builder.StartTrack(LogTrackName(kyAStr_C(), p.time, false), p.time, 0))
        break;
    }
    builder.CountImported();
    p.order = r.valid >= 2 ? -static_cast<int32_t>(r.valid) : 0;
    p.gx = r.gsensorX;
    p.gy = r.gsensorY;
    p.gz = r.gsensorZ;
    builder.AddPoint(p);
    prevTime = r.time;
  }
  const DeviceResult result = builder.Finish();
  return result == DEVRES_OK || result == DEVRES_NO_DATA;
}
