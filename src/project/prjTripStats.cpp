/*
 * Turns a line's points into trip figures by way of two separate arrays. One is cut into segments
 * whose grade decides where their distance and moving time are added; the other is the altitude
 * profile, which gives the altitude range and the top speed. Averages and rates are quotients of
 * these sums, so they come last. The profile is thinned by marking points as kept, never by
 * removing them, and grades are then spread over the stretches between kept points. Both arrays
 * hold pointers to the points, not copies.
 */
#include "prjTripStats.h"

#include <cmath>
#include <utility>
#include <vector>

#include "kyGeo.h"
#include "kyMem.h"
#include "kyPtrList.h"
#include "kyWStr.h"
#include "prjDrift.h"
#include "prjPointArray.h"
#include "qelRecords.h"

namespace {

constexpr int64_t kUnitsPerSecond = 10000000;
constexpr int64_t kOneHour = 3600 * kUnitsPerSecond;
// A step longer than this is a stop, whatever the speed.
constexpr int64_t kMaxMovingStep = 120 * kUnitsPerSecond;
constexpr double kMinMovingSpeed = 1.0;
constexpr double kSlopeGrade = 3.5;
constexpr double kMaxGrade = 20.0;
constexpr double kProfileTolerance = 16.0;

// x per hour (km/h from km) or x per minute, over a span in whole seconds.
double PerHour(double x, int64_t span)
{
  // The division drops the fraction: 5 km in 1800.9 s counts as 1800 s and gives 10 km/h, and a
  // span under one second gives 0.
  int64_t s = span / kUnitsPerSecond;
  return s > 0 ? x * 3600 / double(s) : 0;
}

double PerMinute(double x, int64_t span)
{
  int64_t s = span / kUnitsPerSecond;
  return s > 0 ? x * 60 / double(s) : 0;
}

int64_t TimeValue(uint32_t high, uint32_t low)
{
  // The high half must be widened before the shift, because shifting a 32-bit value by 32 is
  // undefined.
  return static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
}

double PlainSpeed(const qelWayPoint_C* p)
{
  double speed = 0;
  // A point without a log time has speed 0 and therefore counts as standing still in the segment
  // loop.
  return p->GetLogTime(nullptr, nullptr, &speed) ? speed : 0;
}

}  // namespace

void CalcTrackSummary(qelLine_C* line, TrackSummary_S& sum)
{
  int n = 0;
  TrackPointStat_S* a = BuildTrackPointArray(line, n);
  if (!a) return;

  sum.distance = line->GetLength();
  uint32_t h = 0, l = 0;
  if (line->GetTime(&h, &l)) sum.startTime = kyFileTime_S(h, l);
  if (line->GetEndTime(&h, &l)) sum.endTime = kyFileTime_S(h, l);
  int64_t start = TimeValue(sum.startTime.high, sum.startTime.low);
  int64_t end = TimeValue(sum.endTime.high, sum.endTime.low);
  // A line with a start but no end time leaves the end at the cleared record's 0, so it also gets
  // the one hour.
  sum.totalTime = start > end ? kOneHour : end - start;

  sum.uphillDistance = sum.downhillDistance = sum.levelDistance = 0;
  sum.uphillTime = sum.downhillTime = sum.levelTime = 0;
  sum.stoppedTime = 0;
  sum.maxClimbRate = sum.maxDescentRate = 0;

  int m = 0;
  AltProfilePoint_S* profile = BuildAltitudeProfile(line, m);
  if (profile && m > 0) {
    double first = profile[0].point->GetAltitude();
    double last = profile[m - 1].point->GetAltitude();
    sum.startAltitude = first < -200 ? 0 : first;
    sum.endAltitude = last < -200 ? 0 : last;
    sum.maxAltitude = -100000;
    sum.minAltitude = 100000;
    sum.maxSpeed = 0;
    for (int i = 0; i < m; ++i) {
      const qelWayPoint_C* p = profile[i].point;
      double alt = p->GetAltitude();
      if (alt > sum.maxAltitude) sum.maxAltitude = alt;
      if (alt < sum.minAltitude && alt > -200) sum.minAltitude = alt;
      double speed = 0;
      if (p->GetLogTime(nullptr, nullptr, &speed)) {
        if (speed < 0 || speed > 3000) speed = 0;
        if (speed > sum.maxSpeed) sum.maxSpeed = speed;
      }
    }
  }
  sum.steepestUphillGrade = sum.steepestDownhillGrade = 0;
  sum.totalAscent = a[n - 1].ascent;
  sum.totalDescent = a[n - 1].descent;

  // These lengths take in every rising or falling segment, even one of 1 %, while the uphill and
  // downhill distances need more than 3.5 %.
  double risingLength = 0, fallingLength = 0;
  // The steps below look back to the entry before, so counting starts at 1; with a single point
  // the loop does not run and entry 1 is not read.
  int last = 1;
  for (int pos = 1; pos < n; ++pos) {
    if (!a[pos].segmentEnd) continue;
    double dAlt = a[pos].smoothedAltitude - a[last].smoothedAltitude;
    double dDist = a[pos].distance - a[last].distance;
    int64_t moving = 0, stopped = 0;
    for (int k = last; k < pos; ++k) {
      int64_t step = a[k].timeOffset - a[k - 1].timeOffset;
      bool isStop = step > kMaxMovingStep || step < 0 || PlainSpeed(a[k].point) <= kMinMovingSpeed;
      (isStop ? stopped : moving) += step;
    }
    // A segment without length has no grade: it counts as level.
    double grade = dDist > 0 ? dAlt / (dDist * 1000) * 100 : 0;
    if (grade > kSlopeGrade) {
      sum.uphillDistance += dDist;
      sum.uphillTime += moving;
    } else if (grade < -kSlopeGrade) {
      sum.downhillDistance += dDist;
      sum.downhillTime += moving;
    } else {
      sum.levelDistance += dDist;
      sum.levelTime += moving;
    }
    sum.stoppedTime += stopped;
    // A grade of 20 % or more is ignored here, not cut down to 20, but its segment has still been
    // added to the uphill sums.
    if (grade < kMaxGrade && grade > sum.steepestUphillGrade) sum.steepestUphillGrade = grade;
    if (grade > -kMaxGrade && grade < sum.steepestDownhillGrade) sum.steepestDownhillGrade = grade;
    // A segment without a whole second of moving time has no rate.
    if (dAlt > 0) {
      risingLength += dDist;
      double rate = PerMinute(dAlt, moving);
      if (rate > sum.maxClimbRate) sum.maxClimbRate = rate;
    } else if (dAlt < 0) {
      fallingLength += dDist;
      double rate = PerMinute(-dAlt, moving);
      if (rate > sum.maxDescentRate) sum.maxDescentRate = rate;
    }
    last = pos;
  }

  // Stops adding up to more than the total, which can happen with the one-hour substitute, are
  // dropped, so the moving time cannot become negative.
  if (sum.stoppedTime > sum.totalTime) sum.stoppedTime = 0;
  sum.movingTime = sum.totalTime - sum.stoppedTime;
  sum.avgSpeed = PerHour(sum.distance, sum.totalTime);
  sum.avgMovingSpeed = PerHour(sum.distance, sum.movingTime);
  sum.uphillSpeed = PerHour(sum.uphillDistance, sum.uphillTime);
  sum.downhillSpeed = PerHour(sum.downhillDistance, sum.downhillTime);
  sum.levelSpeed = PerHour(sum.levelDistance, sum.levelTime);
  sum.ascentRate = PerMinute(sum.totalAscent, sum.uphillTime);
  sum.descentRate = PerMinute(sum.totalDescent, sum.downhillTime);
  sum.avgUphillGrade = risingLength > 0 ? sum.totalAscent * 100 / (risingLength * 1000) : 0;
  sum.avgDownhillGrade = fallingLength > 0 ? -sum.totalDescent * 100 / (fallingLength * 1000) : 0;
  // Climb and descent add up instead of cancelling: 50 m up and 50 m down over 2 km give 5 %, not
  // 0.
  sum.avgGrade = sum.distance > 0 ? (sum.totalAscent + sum.totalDescent) * 100 / (sum.distance * 1000) : 0;

  kyFree(profile);
  kyFree(a);
}

void FormatDuration(int64_t span, kyWStr_C& text)
{
  uint64_t rest = static_cast<uint64_t>(span);
  // Hours are not carried into days. A span of 3723.5 s leaves 1 hour, 2 minutes, 3 seconds and
  // 500 ms, shown as "1hr 02min 3.5sec".
  uint64_t hours = rest / uint64_t(kOneHour);
  rest %= uint64_t(kOneHour);
  uint64_t minutes = rest / (60 * uint64_t(kUnitsPerSecond));
  rest %= 60 * uint64_t(kUnitsPerSecond);
  uint64_t seconds = rest / uint64_t(kUnitsPerSecond);
  rest %= uint64_t(kUnitsPerSecond);
  uint64_t ms = rest / 10000;
  if (ms == 0)
    text.Format(u"%dhr %.2dmin %.2dsec", int(hours), int(minutes), int(seconds));
  else
    text.Format(u"%dhr %.2dmin %.1fsec", int(hours), int(minutes), double(ms + 1000 * seconds) / 1000.0);
}

AltProfilePoint_S* BuildAltitudeProfile(qelLine_C* line, int& count)
{
  count = 0;
  int n = 0;
  auto fill = [](AltProfilePoint_S& s, qelWayPoint_C* p, double km, int64_t offset) {
    s.point = p;
    s.altitude = p->GetAltitude() < -500 ? 0 : p->GetAltitude();
    s.gradeClass = 2;
    s.distanceKm = km;
    s.distance = 1000 * s.distanceKm;
    s.timeOffset = offset;
  };
  auto* a = prjPointArray<AltProfilePoint_S>(line, n, fill);
  if (!a) return nullptr;
  SimplifyPolyline(a, n, kProfileTolerance);

  double ascent = 0;
  int last = 0;
  for (int b = 1; b < n; ++b) {
    if (a[b].kept) {
      double dd = a[b].distance - a[last].distance;
      double diff = a[b].altitude - a[last].altitude;
      if (diff > 0) ascent += diff;
      if (dd > 0) {
        double grade = diff * 100 / dd;
        // Short steep stretches are noise of the altitude readings.
        if (std::fabs(grade) > 10 && dd < 200) grade = 0;
        // The class follows the corrected grade: 15 m over 100 m is 15 %, is set to 0 and becomes
        // level. Exactly 2 % is level too.
        int32_t cls = grade > 2 ? 0 : grade < -2 ? 1 : 2;
        // Both ends are included, so a point shared by two stretches ends up with the grade of the
        // later one.
        for (int k = last; k <= b; ++k) {
          a[k].grade = grade;
          a[k].gradeClass = cls;
        }
        last = b;
      }
    }
    // Points between kept ones carry the climb reached at the last kept point; entry 0 keeps the 0
    // of the zero-filled block.
    a[b].ascent = ascent;
  }
  count = n;
  return a;
}

void SimplifyPolyline(AltProfilePoint_S* pts, int count, double tolerance)
{
  if (!pts || count <= 0) return;
  if (count <= 2) {
    for (int i = 0; i < count; ++i) pts[i].kept = 1;
    return;
  }
  pts[0].kept = 1;
  pts[count - 1].kept = 1;
  // Points at the end that coincide with the first are passed over so that the first chord has a
  // length; if all coincide, no step is queued.
  int end = count - 1;
  while (end > 0 && pts[end].altitude == pts[0].altitude && pts[end].distance == pts[0].distance) --end;

  // An explicit stack: a long track would nest the steps too deep for the
  // call stack. Each step only sets flags, so the order does not matter.
  std::vector<std::pair<int, int>> steps;
  if (end > 0) steps.emplace_back(0, end);
  while (!steps.empty()) {
    auto [s, e] = steps.back();
    steps.pop_back();
    double x0 = pts[s].distance, y0 = pts[s].altitude;
    double dx = pts[e].distance - x0, dy = pts[e].altitude - y0;
    double chord = std::sqrt(dx * dx + dy * dy);
    double best = 0;
    int at = -1;
    for (int i = s; i < e; ++i) {
      double px = pts[i].distance - x0, py = pts[i].altitude - y0;
      double d = chord > 0 ? std::fabs(dx * py - dy * px) / chord : std::sqrt(px * px + py * py);
      // The start point is at distance 0 and the comparison is strict, so the split never falls on
      // either end; both parts are shorter and the loop must end.
      if (d > best) {
        best = d;
        at = i;
      }
    }
    // For a chord from (0, 0) to (400, 0), a point at (200, 20) lies 20 m off and is kept at a
    // tolerance of 16; one exactly 16 m off is not.
    if (at < 0 || best <= tolerance) continue;
    pts[at].kept = 1;
    steps.emplace_back(at, e);
    steps.emplace_back(s, at);
  }
}
