// Log import: decoded points into tracks, track points and POIs.
#include "LogImport.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "CDeviceSession.h"
#include "CProjectMgr.h"
#include "kyUnicode.h"
#include "qelProj.h"
#include "qelRecords.h"

namespace {

constexpr int64_t kUnitsPerSecond = 10000000;     // FILETIME units
constexpr int64_t kPoiRunSeconds = 10;            // button presses closer than this are one POI
constexpr int32_t kTrackLineWidth = 5;
constexpr const kyWChar* kPoiIcon = u"push_to_log.png";
constexpr size_t kRunPoints = 4096;               // track points written per run

int64_t FileTimeValue(const kyFileTime_S& t) { return static_cast<int64_t>(t.GetValue()); }

// "Track2024/03/02_00:30" (or the prefix in place of "Track") from the local
// time of the first point; fields that cannot be had print as 0 and -1.
kyWStr_C TrackName(const kyAStr_C& prefix, const kyFileTime_S& start)
{
  int year = 0, month = 0, day = 0, hour = -1, minute = -1, second = 0;
  if (!start.ToLocal(&year, &month, &day, &hour, &minute, &second)) {
    year = month = day = 0;
    hour = minute = -1;
  }
  kyWStr_C name;
  if (prefix.IsEmpty()) {
    name.Format(u"Track%d/%02d/%02d_%02d:%02d", year, month, day, hour, minute);
  } else {
    // The device name is plain bytes: each widened to one character.
    std::u16string wide;
    for (const char* p = prefix.GetBuffer(); *p; ++p) wide += static_cast<char16_t>(static_cast<unsigned char>(*p));
    name.Format(u"%s%d/%02d/%02d_%02d:%02d", wide.c_str(), year, month, day, hour, minute);
  }
  return name;
}

kyWStr_C PoiName(const LogPoint_S& p)
{
  kyWStr_C name;
  name.Format(u"Lat:%f, Lon:%f, Ele:%f", p.latitude, p.longitude, static_cast<double>(p.height));
  return name;
}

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
  if (qelVStyle_C* style = proj->CreateObjStyle(line)) {
    uint8_t r = 0, g = 0, b = 0, a = 255;
    qelGetDefaultLineColor(colorCounter, &r, &g, &b, &a);
    style->SetFColorRGBA(r, g, b, a);
    style->SetWidth(kTrackLineWidth);
    style->SetPattern(0);
  }
  line->SetTime(start.high, start.low);
  ++colorCounter;
  return line;
}

qelWayPoint_C* AddLogTrackPoint(qelProj_C* proj, qelLine_C* track, const kyGeoPoint_S& pos,
                                const kyFileTime_S& time, double speed, double temperature, double pressure,
                                double heartRate, double cadence, int32_t order, int gx, int gy, int gz)
{
  if (!proj || !track) return nullptr;
  // The logger's motion sensor counts 64 steps per unit.
  return qelLine_C::AddLoggedPoint(proj, track, kyIntPoint_S(-1, -1), pos, nullptr, time.high, time.low, speed,
                                   nullptr, temperature, pressure, heartRate, cadence, order, gx / 64.0,
                                   gy / 64.0, gz / 64.0);
}

namespace {

// What AddLogTrackPoint adds, for a run of points (no temperature, pressure,
// heart rate or cadence from a logger).
qelLoggedFix_S LogTrackFix(const kyGeoPoint_S& pos, const kyFileTime_S& time, double speed, int32_t order, int gx,
                           int gy, int gz)
{
  qelLoggedFix_S fix;
  fix.pos = kyIntPoint_S(-1, -1);
  fix.coord = pos;
  fix.timeHigh = time.high;
  fix.timeLow = time.low;
  fix.speed = speed;
  fix.order = order;
  fix.gx = gx / 64.0;
  fix.gy = gy / 64.0;
  fix.gz = gz / 64.0;
  return fix;
}

}  // namespace

qelPOI_C* AddLogPoi(qelProj_C* proj, const kyWChar* name, qelWayPoint_C* point, const kyGeoPoint_S& pos,
                    const kyFileTime_S* time)
{
  if (!proj || !name) return nullptr;
  // The place-mark type belongs to the manager's open project; a type of
  // another project's store must never be used here.
  CProjectMgr& mgr = CProjectMgr::g_PrjMgr();
  if (mgr.GetActiveProj() != proj) return nullptr;
  qelType_C* type = mgr.GetPlaceMarkType();
  if (!type) return nullptr;
  qelPOI_C* poi = proj->CreatePOI(name, type, kyIntPoint_S(-1, -1), pos, nullptr, 0);
  if (!poi) return nullptr;
  if (qelVStyle_C* style = proj->CreateObjStyle(poi)) style->SetIconName(kPoiIcon);
  if (time) poi->SetTime(time->high, time->low);
  if (point) {
    if (qelLine_C* line = point->GetLine()) proj->CreateVP(nullptr, nullptr, line, poi, point, nullptr);
  }
  return poi;
}

void DeleteLogTracks(kyPtrList_C& tracks)
{
  while (tracks.GetCount() > 0) {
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
  base = (env && *env) ? env : "/tmp";
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  if (base.size() + 16 > 4096) return kyWStr_C();
  // mkdtemp makes a fresh folder only the user can enter, never one an
  // earlier run or another user prepared.
  std::string templ = base + "/TMPXXXXXX";
  if (!mkdtemp(templ.data())) return kyWStr_C();
  return kyWStr_C(kyUtf8ToWcs(templ.c_str()).c_str());
}

DeviceResult CDeviceSession::BuildTracks(qelProj_C* proj, qelType_C* lineType, const LogPointBuffer& points,
                                         const kyAStr_C& namePrefix, kyPtrList_C* created, int gapSeconds,
                                         DeviceProgress_S& progress)
{
  kyPtrList_C localList;
  kyPtrList_C& tracks = created ? *created : localList;
  const int count = points.GetCount();
  if (!proj || count <= 0) return DEVRES_NO_DATA;

  kyPtrList_C existing;
  int colorCounter = proj->QueryLines(&existing, nullptr, true);

  const int base = progress.pos;
  const int maxPos = progress.max;
  const double step = static_cast<double>(maxPos - base) / count;
  int prevProgress = base;
  int64_t prevTrackTime = 0;
  bool firstTrack = true;
  int imported = 0;
  DeviceResult result = DEVRES_OK;
  qelLine_C* track = nullptr;
  const int64_t gapUnits = gapSeconds > 0 ? static_cast<int64_t>(gapSeconds) * kUnitsPerSecond : 0;
  // The track's points are added in runs, each row written once.
  std::vector<qelLoggedFix_S> run;
  std::vector<qelWayPoint_C*> runPoints;
  auto addRun = [&]() -> qelWayPoint_C* {
    if (run.empty() || !track) {
      run.clear();
      return nullptr;
    }
    runPoints.assign(run.size(), nullptr);
    qelLine_C::AppendLoggedPoints(proj, track, run.data(), static_cast<int>(run.size()), runPoints.data());
    run.clear();
    return runPoints.back();
  };

  for (int j = 0; j < count; ++j) {
    const LogPoint_S& p = points.GetAt(j);
    bool marked = false;
    if (p.button > 0) {
      if (j == 0) {
        marked = true;
      } else {
        const LogPoint_S& prev = points.GetAt(j - 1);
        marked = prev.button == 0 || p.time >= prev.time + kPoiRunSeconds;
      }
    }
    const kyFileTime_S t = LogPointFileTime(p);
    if (p.time == 0 || p.speed < 0) continue;
    const int64_t tv = FileTimeValue(t);
    const int64_t d = tv - prevTrackTime;
    // A point less than a second before the last one is a logger hiccup;
    // further back it is a new recording.
    if (d < 0 && prevTrackTime - tv < kUnitsPerSecond) continue;

    ++imported;
    int value = base + static_cast<int>((j + 1) * step);
    if (value > maxPos - 1) value = maxPos - 1;

    if (!p.poiOnly && (firstTrack || d < 0 || (gapUnits > 0 && d > gapUnits))) {
      firstTrack = false;
      addRun();
      if (track) track->BuildZoomLevels();
      const kyWStr_C name = TrackName(namePrefix, t);
      track = AddLogTrack(proj, lineType, name.GetBuffer(), t, colorCounter);
      if (!track) {
        result = DEVRES_PROJECT_WRITE;
        break;
      }
      tracks.AddTail(track);
      if (!progress.ReportPosition(value, DEVPROG_LINE, colorCounter)) {
        result = DEVRES_CANCELLED;
        break;
      }
      prevProgress = value;
    }
    // Measured from the last report, not the last point: small steps would
    // otherwise never add up to a report, and a long import could not be
    // cancelled.
    if (value >= prevProgress + 5) {
      if (!progress.ReportPosition(value, DEVPROG_LINE, colorCounter)) {
        result = DEVRES_CANCELLED;
        break;
      }
      prevProgress = value;
    }

    const kyGeoPoint_S pos(p.longitude, p.latitude, static_cast<double>(p.height));
    if (p.poiOnly) {
      AddLogPoi(proj, PoiName(p).GetBuffer(), nullptr, pos, &t);
    } else {
      const int32_t order = p.valid >= 2 ? -p.valid : 0;
      run.push_back(LogTrackFix(pos, t, p.speed, order, p.gsensorX, p.gsensorY, p.gsensorZ));
      // A marked point's POI is tied to the point, which must exist first.
      if (marked || run.size() >= kRunPoints) {
        qelWayPoint_C* wp = addRun();
        if (marked) AddLogPoi(proj, PoiName(p).GetBuffer(), wp, pos, &t);
      }
      prevTrackTime = tv;
    }
  }

  if (result == DEVRES_OK) addRun();
  if (imported == 0) {
    result = DEVRES_NO_DATA;
  } else if (result == DEVRES_PROJECT_WRITE || result == DEVRES_CANCELLED) {
    DeleteLogTracks(tracks);
  } else if (track) {
    track->BuildZoomLevels();
  }
  progress.pos = maxPos;
  return result;
}

DeviceResult BuildTracks(qelProj_C* proj, qelType_C* lineType, const LogPointBuffer& points,
                         const kyAStr_C& namePrefix, kyPtrList_C* created, int gapSeconds,
                         DeviceProgress_S& progress)
{
  return CDeviceSession::BuildTracks(proj, lineType, points, namePrefix, created, gapSeconds, progress);
}

LogImportFn MakeLogImport(qelProj_C* proj, qelType_C* lineType, kyPtrList_C* created, int gapSeconds)
{
  return [=](LogPointBuffer& points, const kyAStr_C& deviceName, DeviceProgress_S& progress) {
    return CDeviceSession::BuildTracks(proj, lineType, points, deviceName, created, gapSeconds, progress);
  };
}
