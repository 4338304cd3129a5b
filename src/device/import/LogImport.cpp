// Log import: decoded points into tracks, track points and POIs.
#include "LogImport.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "CDeviceSession.h"
#include "kyUnicode.h"
#include "qelProj.h"
#include "qelRecords.h"

namespace {

// LogPoint_S times are whole seconds, so intervals in seconds are multiplied by this before they
// meet a FILETIME value.
constexpr int64_t kUnitsPerSecond = 10000000;     // FILETIME units
constexpr int64_t kPoiRunSeconds = 10;            // button presses closer than this are one POI
constexpr int32_t kTrackLineWidth = 5;
constexpr const kyWChar* kPoiIcon = u"push_to_log.png";

}  // namespace

kyFileTime_S LogPointFileTime(const LogPoint_S& point)
{
  kyFileTime_S t;
  t.Set(point.time, point.milliseconds);
  return t;
}

qelLine_C* AddLogTrack(qelProj_C* proj, qelType_C* lineType, const kyWChar* name, const kyFileTime_S& start,
                       int& colorCounter)
{
  if (!proj || !lineType || !name) return nullptr;
  qelLine_C* line = proj->CreateLine(name, lineType, nullptr, nullptr);
  if (!line) return nullptr;
  // A track whose style cannot be made is kept, only without the colour, width and pattern set
  // here.
  if (qelVStyle_C* style = proj->CreateObjStyle(line)) {
    uint8_t r = 0, g = 0, b = 0, a = 255;
    qelGetDefaultLineColor(colorCounter, &r, &g, &b, &a);
    style->SetFColorRGBA(r, g, b, a);
    style->SetWidth(kTrackLineWidth);
    style->SetPattern(0);
  }
  line->SetTime(start.high, start.low);
  // The early returns above leave the counter alone, so a line that could not be made uses up no
  // palette colour.
  ++colorCounter;
  return line;
}

qelWayPoint_C* AddLogTrackPoint(qelProj_C* proj, qelLine_C* track, const LogImportPoint_S& p)
{
  if (!proj || !track) return nullptr;
  // The logger's motion sensor counts 64 steps per unit.
  return qelLine_C::AddLoggedPoint(proj, track, kyIntPoint_S(-1, -1), p.pos, nullptr, p.time.high, p.time.low,
                                   p.speed, nullptr, p.temperature, p.pressure, p.heartRate, p.cadence, p.order,
                                   p.gx / 64.0, p.gy / 64.0, p.gz / 64.0);
}

qelWayPoint_C* AddLogTrackPoint(qelProj_C* proj, qelLine_C* track, const kyGeoPoint_S& pos,
                                const kyFileTime_S& time, double speed, double temperature, double pressure,
                                double heartRate, double cadence, int32_t order, int gx, int gy, int gz)
{
  LogImportPoint_S p;
  p.pos = pos;
  p.time = time;
  p.speed = speed;
  p.temperature = temperature;
  p.pressure = pressure;
  p.heartRate = heartRate;
  p.cadence = cadence;
  p.order = order;
  p.gx = gx;
  p.gy = gy;
  p.gz = gz;
  return AddLogTrackPoint(proj, track, p);
}

qelPOI_C* AddLogPoi(LogImportTarget_S& target, const kyWChar* name, qelWayPoint_C* point, const kyGeoPoint_S& pos,
                    const kyFileTime_S* time)
{
  qelProj_C* proj = target.proj;
  if (!proj || !name) return nullptr;
  // The type is stored in the target once found, so an import that passes the same target for
  // every POI looks it up once.
  qelType_C* type = target.ResolvePoiType();
  if (!type) return nullptr;
  qelPOI_C* poi = proj->CreatePOI(name, type, kyIntPoint_S(-1, -1), pos, nullptr, 0);
  if (!poi) return nullptr;
  if (qelVStyle_C* style = proj->CreateObjStyle(poi)) style->SetIconName(kPoiIcon);
  if (time) poi->SetTime(time->high, time->low);
  if (point) {
    // The via point goes on the point's own line. A point without a line leaves the POI in place
    // but untied.
    if (qelLine_C* line = point->GetLine()) proj->CreateVP(nullptr, nullptr, line, poi, point, nullptr);
  }
  return poi;
}

qelPOI_C* AddLogPoi(qelProj_C* proj, const kyWChar* name, qelWayPoint_C* point, const kyGeoPoint_S& pos,
                    const kyFileTime_S* time)
{
  // The type must come from this project's own store, never another's.
  LogImportTarget_S target;
  // The type found is kept in this local target only, so each call through this overload looks it
  // up again.
  target.proj = proj;
  return AddLogPoi(target, name, point, pos, time);
}

void DeleteLogTracks(kyPtrList_C& tracks)
{
  while (tracks.GetCount() > 0) {
    // The entry leaves the list before its line is deleted, so the list never holds a pointer to a
    // deleted line.
    qelLine_C* line = static_cast<qelLine_C*>(tracks.RemoveHead());
    if (line) qelLine_C::Delete(line, true);
  }
}

void DeleteLogPois(kyPtrList_C& pois)
{
  while (pois.GetCount() > 0) {
    qelPOI_C* poi = static_cast<qelPOI_C*>(pois.RemoveHead());
    if (poi) poi->Delete();
  }
}

kyWStr_C MakeTempFolder()
{
  std::string base;
  const char* env = getenv("TMPDIR");
  // A TMPDIR that is set but empty counts as not set.
  base = (env && *env) ? env : "/tmp";
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  // Leaves room for the suffix added below: "/TMPXXXXXX" and its terminator take 11 of the 16
  // bytes. A base of 4080 bytes still passes, one of 4081 gives an empty result.
  if (base.size() + 16 > 4096) return kyWStr_C();
  // mkdtemp makes a fresh folder only the user can enter, never one an
  // earlier run or another user prepared.
  std::string templ = base + "/TMPXXXXXX";
  // mkdtemp replaces the X characters in place, so it needs the string's own writable buffer, and
  // templ then holds the real folder name.
  if (!mkdtemp(templ.data())) return kyWStr_C();
  return kyWStr_C(kyUtf8ToWcs(templ.c_str()).c_str());
}

// Walks the points once in log order: decide whether the point is a marked press, drop unusable
// points, open a track where needed, then hand the point to the builder as a POI, a track point or
// both. A break leaves the reason in the builder, and Finish then removes this import's tracks and
// returns that result.
DeviceResult CDeviceSession::BuildTracks(qelProj_C* proj, qelType_C* lineType, const LogPointBuffer& points,
                                         const kyAStr_C& namePrefix, kyPtrList_C* created, int gapSeconds,
                                         DeviceProgress_S& progress)
{
  // Declared before the builder, which goes on using the list it is given until Finish.
  kyPtrList_C localList;
  const int count = points.GetCount();
  if (!proj || count <= 0) return DEVRES_NO_DATA;

  LogImportTarget_S target;
  target.proj = proj;
  target.lineType = lineType;
  LogTrackBuilder builder(target, created ? *created : localList);
  builder.ReportProgress(progress, count, true);
  // A gap of 60 seconds becomes 600,000,000 units. Zero or less gives 0, which NeedsTrack takes as
  // no splitting by gap.
  const int64_t gapUnits = gapSeconds > 0 ? static_cast<int64_t>(gapSeconds) * kUnitsPerSecond : 0;

  for (int j = 0; j < count; ++j) {
    const LogPoint_S& p = points.GetAt(j);
    bool marked = false;
    if (p.button > 0) {
      if (j == 0) {
        marked = true;
      } else {
        const LogPoint_S& prev = points.GetAt(j - 1);
        // The comparison is with the point just before in the buffer, even one the loop dropped.
        // With presses at seconds 100, 104, 109 and 119 after an unpressed point, 100 is marked,
        // 104 and 109 continue its run, and 119 is marked again because it is exactly 10 seconds
        // after 109.
        marked = prev.button == 0 || p.time >= prev.time + kPoiRunSeconds;
      }
    }
    const kyFileTime_S t = LogPointFileTime(p);
    // Dropped before CountImported, so a log with nothing but such points ends as DEVRES_NO_DATA.
    // This applies to POI-only points too.
    if (p.time == 0 || p.speed < 0) continue;
    // A point less than a second before the last one is a logger hiccup;
    // further back it is a new recording.
    const int64_t back = builder.LastTime() - static_cast<int64_t>(t.GetValue());
    // A step back of 0.4 s (4,000,000 units) drops the point. One of 1 s or more passes, and
    // NeedsTrack then starts a new track for it.
    if (back > 0 && back < kUnitsPerSecond) continue;

    builder.CountImported();
    const int value = builder.Position(j);
    // A POI-only point opens no track, and as it does not go through QueuePoint it does not shift
    // the time that the next gap is measured from.
    if (!p.poiOnly && builder.NeedsTrack(t, gapUnits, true)) {
      if (!builder.StartTrack(LogTrackName(namePrefix, t, true), t, value)) break;
    }
    // After a new track this does not report twice: StartTrack has just made the same position the
    // last reported one.
    if (!builder.Advance(value)) break;

    LogImportPoint_S point;
    point.pos = kyGeoPoint_S(p.longitude, p.latitude, static_cast<double>(p.height));
    point.time = t;
    // Only POIs and marked points have a name: most fixes need none.
    auto poiName = [&p] { return LogPoiName(p.latitude, p.longitude, static_cast<double>(p.height)); };
    if (p.poiOnly) {
      // The name is a temporary that lives until the end of the statement, so its buffer is valid
      // for the whole call but must not be kept in a variable.
      builder.AddPoi(poiName().GetBuffer(), nullptr, point.pos, &t);
    } else {
      point.speed = p.speed;
      // Values from 2 up are stored negated, so 2 gives -2, while 0 and 1 both give order 0.
      point.order = p.valid >= 2 ? -p.valid : 0;
      point.gx = p.gsensorX;
      point.gy = p.gsensorY;
      point.gz = p.gsensorZ;
      // A marked point's POI is tied to the point, which must exist first;
      // the others are written in runs.
      if (marked)
        builder.AddPoi(poiName().GetBuffer(), builder.AddPoint(point), point.pos, &t);
      else
        builder.QueuePoint(point);
    }
  }
  return builder.Finish();
}

DeviceResult BuildTracks(qelProj_C* proj, qelType_C* lineType, const LogPointBuffer& points,
                         const kyAStr_C& namePrefix, kyPtrList_C* created, int gapSeconds,
                         DeviceProgress_S& progress)
{
  return CDeviceSession::BuildTracks(proj, lineType, points, namePrefix, created, gapSeconds, progress);
}

LogImportFn MakeLogImport(qelProj_C* proj, qelType_C* lineType, kyPtrList_C* created, int gapSeconds)
{
  // Captures pointers and the gap by value; the tracks still land in the caller's own list.
  return [=](LogPointBuffer& points, const kyAStr_C& deviceName, DeviceProgress_S& progress) {
    return CDeviceSession::BuildTracks(proj, lineType, points, deviceName, created, gapSeconds, progress);
  };
}
