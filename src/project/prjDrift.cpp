/*
 * Builds a per-point array of a track and uses it to delete positions the logger cannot really
 * have reached. BuildTrackPointArray makes two passes over the array: altitudes are averaged per
 * segment first, then climb and descent are summed from those averages. RemoveDriftPoints works on
 * the distances, times and recorded speeds, marks suspects in driftMark and deletes the marked
 * points at the end. CorrectDriftPoints adds the zoom level rebuild.
 */
#include "prjDrift.h"

#include <limits>

#include "kyGeo.h"
#include "kyMem.h"
#include "kyPtrList.h"
#include "prjPointArray.h"
#include "qelRecords.h"

namespace {

// Segments end once a point lies more than this far from the segment's first one.
constexpr double kSegmentKm = 0.2;
constexpr double kMaxSegmentGrade = 20.0;
constexpr int64_t kDriftUnitsPerSecond = 10000000;
// Two marked points closer than this in time take the points between them along.
constexpr int64_t kDriftWindow = 120 * kDriftUnitsPerSecond;

}  // namespace

double prjRecordedSpeed(const TrackPointStat_S* points, int i)
{
  for (; i >= 0; --i) {
    double speed = 0;
    if (points[i].point->GetLogTime(nullptr, nullptr, &speed)) return speed;
  }
  return 0;
}

TrackPointStat_S* BuildTrackPointArray(qelLine_C* line, int& count)
{
  count = 0;
  int n = 0;
  auto fill = [](TrackPointStat_S& s, qelWayPoint_C* p, double km, int64_t offset) {
    s.point = p;
    s.altitude = p->GetAltitude() < 0 ? 0 : p->GetAltitude();
    s.timeOffset = offset;
    s.distance = km;
  };
  auto* a = prjPointArray<TrackPointStat_S>(line, n, fill);
  if (!a) return nullptr;

  // Altitude segments.
  int start = 0;
  for (int r = 1; r < n; ++r) {
    if (kyGeoPointDistanceKm(a[start].point->GetCoord(), a[r].point->GetCoord()) <= kSegmentKm && r != n - 1)
      continue;
    // Point r closes the segment but stays out of its mean; its altitude counts in the next one.
    double sum = 0;
    for (int k = start; k < r; ++k) sum += a[k].altitude;
    double mean = sum / (r - start);
    double grade = 0;
    double run = (a[r].distance - a[start].distance) * 1000;
    // A segment without length (the last one may have none) has no grade.
    if (start != 0 && run > 0) {
      // a[start] still holds the previous segment's mean here. A mean going from 100 to 110 m over
      // a run of 250 m gives 4 %.
      grade = (mean - a[start].smoothedAltitude) * 100 / run;
      if (grade > kMaxSegmentGrade || grade < -kMaxSegmentGrade) grade = 0;
    }
    // Includes r so that the next segment finds this mean at its start, before overwriting it with
    // its own.
    for (int k = start; k <= r; ++k) {
      a[k].smoothedAltitude = mean;
      a[k].grade = grade;
    }
    a[r].segmentEnd = 1;
    start = r;
  }

  for (int r = 1; r < n; ++r) {
    double diff = a[r].smoothedAltitude - a[r - 1].smoothedAltitude;
    a[r].ascent = a[r - 1].ascent + (diff > 0 ? diff : 0);
    a[r].descent = a[r - 1].descent - (diff < 0 ? diff : 0);
  }
  count = n;
  return a;
}

int RemoveDriftPoints(qelLine_C* line)
{
  int n = 0;
  TrackPointStat_S* a = BuildTrackPointArray(line, n);
  if (!a) return 0;
  for (int i = 0; i + 1 < n; ++i) {
    int64_t seconds = (a[i + 1].timeOffset - a[i].timeOffset) / kDriftUnitsPerSecond;
    double dd = a[i + 1].distance - a[i].distance;
    double v = prjRecordedSpeed(a, i + 1);
    // Without a usable speed the limits below become 20 and 16 km/h.
    if (v <= 0) v = 2;
    // A step of no whole second is infinitely fast.
    double rate = seconds == 0 ? std::numeric_limits<double>::infinity() : dd / (double(seconds) / 3600.0);
    // With v = 15, a step of 0.5 km in 10 s runs at 180 km/h, above 150, and is marked.
    if ((dd > 0.3 && rate > 10 * v) || (dd > 0.6 && rate > 8 * v)) a[i + 1].driftMark = 1;
  }
  int last = 0;
  for (int i = 1; i < n; ++i) {
    if (!a[i].driftMark) continue;
    int64_t gap = a[i].timeOffset - a[last].timeOffset;
    if (gap >= 0 && gap < kDriftWindow)
      for (int k = last; k < i; ++k) a[k].driftMark = 2;
    last = i;
  }
  int deleted = 0;
  // Deleting waits until all marks are set, because the speed lookup reaches back to earlier
  // points.
  for (int i = 0; i < n; ++i) {
    if (!a[i].driftMark) continue;
    a[i].point->Delete();
    ++deleted;
  }
  kyFree(a);
  return deleted;
}

int CorrectDriftPoints(qelLine_C* line)
{
  int n = RemoveDriftPoints(line);
  if (line) line->BuildZoomLevels();
  return n;
}
