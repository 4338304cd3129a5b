/*
 * Turns a track's points into plain samples, and those into plotted points and statistics, then
 * does the integer arithmetic for scales, grid, zoom and playback position. trackChartSamples
 * walks the track once; trackBuildSeries needs only its samples, not the track. Track times are
 * 64-bit counts of 100 ns, while chart offsets are milliseconds and metres. The functions share no
 * mutable state: the view and the slider keep theirs in GraphView_S and SliderSpan_S, and SetTrack
 * must run before the slider's conversions mean anything.
 */
#include "trackChart.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "UnitConv.h"
#include "kyGeo.h"
#include "kyPtrList.h"
#include "qelLineSeg.h"
#include "qelRecords.h"
#include "resStrings.h"
#include "resource.h"

namespace {

uint64_t Join(uint32_t high, uint32_t low)
{
  return (uint64_t(high) << 32) | low;
}

}  // namespace

std::vector<GraphSample_S> trackChartSamples(qelLine_C* line)
{
  std::vector<GraphSample_S> out;
  if (!line)
    return out;
  // A negative count cast to size_t would ask for an enormous reservation.
  out.reserve(static_cast<size_t>(std::max(0, line->GetPointCount())));
  double km = 0;
  const qelWayPoint_C* prev = nullptr;
  for (qelWayPoint_C* p = line->GetFirstPoint(); p; p = p->GetNext(-1)) {
    // Distance accumulates over untimed points too, so the timed points that trackBuildSeries
    // keeps still carry the full length travelled.
    if (prev)
      km += kyGeoPointDistanceKm(prev->GetCoord(), p->GetCoord());
    prev = p;
    GraphSample_S s;
    uint32_t hi = 0, lo = 0;
    double speed = 0;
    s.hasTime = p->GetLogTime(&hi, &lo, &speed);
    s.time = Join(hi, lo);
    s.speed = speed;
    s.altitude = p->GetAltitude();
    s.distKm = km;
    s.point = p->GetKey();
    out.push_back(s);
  }
  return out;
}

int64_t trackChartOffsetMs(uint64_t t, uint64_t start)
{
  // Signed: a point before the start stays at 0 instead of wrapping far
  // to the right.
  const int64_t d = static_cast<int64_t>(t - start) / 10000;
  return t < start ? 0 : std::max<int64_t>(d, 0);
}

double trackSeriesValue(int kind, const GraphSample_S& s, int unitFlag)
{
  switch (kind) {
    case SeriesSpeed: {
      double v = s.hasTime ? s.speed : 0;
      // Written as a negated test so that NaN, which fails every comparison, becomes 0 along with
      // the negatives.
      if (!(v >= 0))
        v = 0;
      if (unitFlag == UnitImperial) {
        UnitConv_C conv;
        conv.SetUnitSystem(UnitImperial);
        v = conv.ConvSpeed(v);
      }
      return v;
    }
    case SeriesAltitude: {
      double a = std::isfinite(s.altitude) ? s.altitude : 0;
      if (unitFlag == UnitImperial) {
        UnitConv_C conv;
        conv.SetUnitSystem(UnitImperial);
        a = conv.ConvAltitude(a);
      }
      return a;
    }
    default: return 0;
  }
}

// One pass over the timed samples fills the points, the longest-lived values being two small state
// machines: one for stops, one for climbs and descents. Both hold an unfinished stretch when the
// samples run out, so each is closed after the loop.
void trackBuildSeries(const std::vector<GraphSample_S>& samples, uint64_t start, const int kind[2], int unitFlag,
                      std::vector<GraphPoint_S>& points, GraphStats_S& stats)
{
  points.clear();
  stats = GraphStats_S();
  points.reserve(samples.size());
  // Height change, 9 metres in the series' own unit, that must be exceeded before a climb or
  // descent counts; smaller wobbles add nothing to the totals.
  double h = 9.0;
  if (unitFlag == UnitImperial) {
    UnitConv_C conv;
    conv.SetUnitSystem(UnitImperial);
    h = conv.ConvAltitude(9.0);
  }
  // Index of the altitude series among the two, or -1, in which case ascent and descent stay 0.
  const int alt = kind[0] == SeriesAltitude ? 0 : kind[1] == SeriesAltitude ? 1 : -1;
  int stopState = 0;
  uint64_t stopStart = 0, stopEnd = 0;
  int hyst = 0;
  size_t turn = 0, extreme = 0;
  for (const GraphSample_S& s : samples) {
    if (!s.hasTime)
      continue;
    double v = s.speed;
    if (!(v >= 0) || v > 3000)
      v = 0;
    stats.maxSpeed = std::max(stats.maxSpeed, v);
    // State 1 is a single slow sample, state 2 a run of them. Slow samples at 10, 20 and 30 s
    // followed by a fast one at 40 s add 20 s: the time runs from the first slow sample to the
    // last, and a lone slow sample adds nothing.
    if (v <= 1.0) {
      if (stopState == 0) {
        stopState = 1;
        stopStart = s.time;
      } else {
        stopState = 2;
        stopEnd = s.time;
      }
    } else {
      if (stopState == 2 && stopEnd > stopStart)
        stats.stoppedTime += static_cast<int64_t>(stopEnd - stopStart);
      stopState = 0;
    }
    GraphPoint_S p;
    p.timeMs = trackChartOffsetMs(s.time, start);
    p.distM = static_cast<int64_t>(s.distKm * 1000);
    p.point = s.point;
    const size_t i = points.size();
    for (int k = 0; k < 2; ++k) {
      p.value[k] = trackSeriesValue(kind[k], s, unitFlag);
      // The limits are whole numbers, truncated toward zero: 12.7 is recorded as 12.
      const int t = static_cast<int>(p.value[k]);
      if (i == 0) {
        stats.yMin[k] = stats.yMax[k] = t;
      } else {
        if (p.value[k] > stats.yMax[k])
          stats.yMax[k] = t;
        if (p.value[k] < stats.yMin[k])
          stats.yMin[k] = t;
      }
    }
    points.push_back(p);
    // Must follow the push_back, since a(i) reads the new point back. For altitudes 100, 105, 120,
    // 115, 108 in metres, 120 starts a climb, 108 lies more than 9 below it and books 20 of
    // ascent, and the remaining 12 of descent is booked after the loop.
    if (alt >= 0 && i > 0) {
      auto a = [&](size_t k) { return points[k].value[alt]; };
      if (hyst == 0) {
        const double d = a(i) - a(turn);
        if (std::fabs(d) > h) {
          hyst = d > 0 ? 1 : 2;
          extreme = i;
        }
      } else if (hyst == 1) {
        const double d = a(i) - a(extreme);
        if (d > 0) {
          // While climbing, extreme follows the highest point; turn stays at the low where the
          // climb began until a reversal is confirmed.
          extreme = i;
        } else if (std::fabs(d) > h) {
          stats.totalAscent += a(extreme) - a(turn);
          turn = extreme;
          extreme = i;
          hyst = 2;
        }
      } else {
        const double d = a(i) - a(extreme);
        if (d < 0) {
          extreme = i;
        } else if (std::fabs(d) > h) {
          stats.totalDescent += a(turn) - a(extreme);
          turn = extreme;
          extreme = i;
          hyst = 1;
        }
      }
    }
  }
  // A track that ends standing still has no fast sample to close its last stop.
  if (stopState == 2 && stopEnd > stopStart)
    stats.stoppedTime += static_cast<int64_t>(stopEnd - stopStart);
  if (alt >= 0 && !points.empty()) {
    if (hyst == 1)
      stats.totalAscent += points[extreme].value[alt] - points[turn].value[alt];
    else if (hyst == 2)
      stats.totalDescent += points[turn].value[alt] - points[extreme].value[alt];
  }
}

// Tries steps from small to large, with the base at the nearest multiple of the step at or below
// min, and stops once five steps reach max. Speeds 12 to 47: step 5 gives base 10 and reaches 35,
// step 10 gives base 10 and reaches 60, so 10 is taken. If none reaches max, the largest step
// stays; an unknown kind keeps step 10 and base 0.
void trackChooseScale(int kind, int min, int max, int* step, int* base)
{
  static const int kSpeed[] = {1, 2, 3, 4, 5, 10, 15, 20, 25, 30, 35, 40, 50, 100, 200, 500, 1000, 2000};
  static const int kAlt[] = {10,  50,  100, 200,  250,  300,  350,  500,   600,   700,
                             800, 900, 1000, 1500, 2000, 2500, 5000, 10000, 20000, 50000};
  *step = 10;
  *base = 0;
  const int* table = kind == SeriesSpeed ? kSpeed : kind == SeriesAltitude ? kAlt : nullptr;
  // These counts must match the table lengths.
  const int n = kind == SeriesSpeed ? 18 : kind == SeriesAltitude ? 20 : 0;
  for (int k = 0; k < n; ++k) {
    int64_t b = 0;
    const int64_t r = table[k];
    if (min >= 0) {
      while (min >= b + r)
        b += r;
    } else {
      while (b > min)
        b -= r;
    }
    *step = static_cast<int>(r);
    *base = static_cast<int>(b);
    if (b + 5 * r >= max)
      break;
  }
}

// Expects x in ascending order. A column with y values 5, 9, 2, 6 becomes 5, 2, 9, 6: the low is
// written before the high whatever their order, as all share one x.
void trackDecimate(std::vector<GraphVertex_S>& v)
{
  const size_t n = v.size();
  if (n < 100)
    return;
  // Writing in place works because a column never yields more vertices than it had, so out cannot
  // overtake the reading index.
  size_t out = 0;
  GraphVertex_S first = v[0], last = v[0], low = v[0], high = v[0];
  auto put = [&](const GraphVertex_S& g) { v[out++] = g; };
  auto flush = [&] {
    put(first);
    if (low.y < first.y && low.y < last.y)
      put(low);
    if (high.y > first.y && high.y > last.y)
      put(high);
    if (last.y != v[out - 1].y)
      put(last);
  };
  for (size_t k = 1; k < n; ++k) {
    const GraphVertex_S g = v[k];
    const bool isLast = k == n - 1;
    if (g.x == first.x) {
      last = g;
      if (g.y < low.y)
        low = g;
      if (g.y > high.y)
        high = g;
      if (isLast)
        flush();
    } else if (g.x > first.x || isLast) {
      flush();
      first = last = low = high = g;
    }
  }
  // The series always ends on its last vertex.
  if (v[out - 1].index != v[n - 1].index || v[out - 1].x != v[n - 1].x)
    v[out++] = v[n - 1];
  v.resize(out);
}

void trackVisibleRange(const std::vector<GraphVertex_S>& v, int64_t left, int64_t right, int* first, int* last)
{
  const int n = static_cast<int>(v.size());
  *first = 0;
  *last = n - 1;
  for (int k = 0; k < n; ++k) {
    if (v[k].x == left) {
      *first = k;
      break;
    }
    if (v[k].x > left) {
      *first = k > 0 ? k - 1 : 0;
      break;
    }
  }
  // With x at 0, 10, 20, 30 and a right edge of 25 the last index is 3, so the line crossing the
  // edge is included; with an edge of exactly 20 it is 2.
  for (int k = 0; k < n; ++k)
    if (v[k].x > right) {
      *last = k > 0 && v[k - 1].x == right ? k - 1 : k;
      break;
    }
}

int64_t trackGridStep(bool byTime, int64_t viewSpan, int w, int64_t current)
{
  static const int64_t kTime[] = {60, 120, 300, 600, 1200, 1800, 3600, 7200, 21600, 43200};
  static const int64_t kDist[] = {100,    500,    1000,   1500,    2000,    2500,    3000,    4000,
                                  5000,   10000,  20000,  30000,   40000,   50000,   100000,  200000,
                                  500000, 1000000, 2000000, 5000000, 10000000, 20000000};
  if (w <= 0)
    return current;
  // Span covered by 100 pixels; the first larger table entry wins, so grid lines lie more than 100
  // pixels apart. One hour over 600 pixels gives 600 s, hence a step of 1200 s. The time table is
  // in seconds, the result in milliseconds.
  int64_t a = viewSpan * 100 / w;
  if (byTime) {
    a /= 1000;
    for (int64_t e : kTime)
      if (e > a)
        return e * 1000;
  } else {
    for (int64_t e : kDist)
      if (e > a)
        return e;
  }
  return current;
}

void GraphView_S::ZoomIn()
{
  // Moving by a quarter of the old span keeps the middle in place: start 1000, span 400 becomes
  // 1100 and 200.
  start += span / 4;
  span /= 2;
  if (span < 5)
    span = 5;
}

void GraphView_S::ZoomOut()
{
  start -= span / 2;
  if (start < 0)
    start = 0;
  span *= 2;
  // At the far end the span is cut and the start stays: extent 1000, start 800, span 200 gives 700
  // and 300.
  if (start + span > extent)
    span = extent - start;
}

bool GraphView_S::ScrollTo(int value, int* pos)
{
  if (extent <= 0)
    return false;
  const int d = Page();
  if (value < 0)
    value = 0;
  // Page is in thousandths of the extent. With extent 10000 and span 2500 it is 250, so a value of
  // 900 is limited to 749 and the start becomes 7490.
  if (value + d >= 1000)
    value = 999 - d;
  const int64_t s = static_cast<int64_t>(value) * extent / 1000;
  if (s == start)
    return false;
  start = s;
  if (pos)
    *pos = value;
  return true;
}

bool GraphView_S::ZoomToDrag(int x0, int x1, int w)
{
  if (std::abs(x1 - x0) <= 2)
    return false;
  if (x0 > x1)
    std::swap(x0, x1);
  x0 = std::max(x0, 0);
  x1 = std::clamp(x1, 0, std::max(w, 0));
  if (w > 0) {
    const int64_t old = span;
    // Both results scale from the old span: 8000 over 800 pixels, dragged from 200 to 400, moves
    // the start by 2000 and leaves a span of 2000.
    start += old * x0 / w;
    span = std::max<int64_t>(old * (x1 - x0) / w, 5);
  }
  return true;
}

kyWStr_C trackFormatHoursMinutes(int64_t span)
{
  if (span < 0)
    span = 0;
  const int64_t h = span / 36000000000LL;
  const int64_t m = (span - h * 36000000000LL) / 600000000LL;
  kyWStr_C out;
  if (h != 0)
    out.Format(LoadResText(IDS_SPAN_HOURS_MINUTES).GetBuffer(), static_cast<int>(h), static_cast<int>(m));
  else
    out.Format(LoadResText(IDS_SPAN_MINUTES).GetBuffer(), static_cast<int>(m));
  return out;
}

kyWStr_C trackFormatHoverTime(int64_t ms)
{
  if (ms < 0)
    ms = 0;
  const int h = static_cast<int>(ms / 3600000);
  const int m = static_cast<int>(ms / 60000 % 60);
  const int s = static_cast<int>(ms / 1000 % 60);
  const int rest = static_cast<int>(ms % 1000);
  kyWStr_C out;
  if (rest == 0) {
    if (h)
      out.Format(LoadResText(IDS_HOVER_HMS).GetBuffer(), h, m, s);
    else if (m)
      out.Format(LoadResText(IDS_HOVER_MS).GetBuffer(), m, s);
    else
      out.Format(LoadResText(IDS_HOVER_S).GetBuffer(), s);
  } else {
    // Seconds and milliseconds are joined first: 65250 ms shows 1 minute and 5.25 s, rounded by
    // the format.
    const double sec = (rest + s * 1000) / 1000.0;
    if (h)
      out.Format(LoadResText(IDS_HOVER_HMS_TENTHS).GetBuffer(), h, m, sec);
    else if (m)
      out.Format(LoadResText(IDS_HOVER_MS_TENTHS).GetBuffer(), m, sec);
    else
      out.Format(LoadResText(IDS_HOVER_S_TENTHS).GetBuffer(), sec);
  }
  return out;
}

void SliderSpan_S::SetTrack(qelLine_C* line)
{
  // A null track only clears this flag and leaves the old times in place, so both conversions test
  // it first.
  hasTrack = line != nullptr;
  if (!line)
    return;
  uint32_t hi = 0, lo = 0;
  if (line->GetTime(&hi, &lo))
    start = Join(hi, lo);
  if (line->GetEndTime(&hi, &lo))
    end = Join(hi, lo);
  duration = static_cast<int64_t>(end - start);
}

int64_t SliderSpan_S::OffsetAt(int pos) const
{
  // Dividing first keeps the product small; the loss stays under 1000 units, a tenth of a
  // millisecond.
  return hasTrack ? duration / 1000 * pos : 0;
}

int64_t SliderSpan_S::TimeToPos(uint64_t t) const
{
  // The duration test also prevents a division by zero below.
  if (!hasTrack || t < start || duration <= 0)
    return 0;
  // A time far past the track (a photo of another year) stays far past its
  // end rather than overflowing into some place on it.
  const __int128 pos = static_cast<__int128>(t - start) * 1000 / duration;
  return pos > INT64_MAX ? INT64_MAX : static_cast<int64_t>(pos);
}

qelObjKey_S trackPointAtTime(qelLine_C* line, uint64_t t)
{
  if (!line)
    return qelObjKey_S();
  for (qelLineSeg_C* seg = line->GetFirstSegment(); seg; seg = seg->next) {
    uint32_t hi = 0, lo = 0;
    double speed = 0;
    if (!seg->firstPoint || !seg->lastPoint || !seg->firstPoint->GetLogTime(&hi, &lo, &speed))
      continue;
    const uint64_t t0 = Join(hi, lo);
    if (!seg->lastPoint->GetLogTime(&hi, &lo, &speed))
      continue;
    const uint64_t t1 = Join(hi, lo);
    // Points are collected only for a segment that brackets t. With segments 10:00 to 10:10 and
    // 10:30 to 10:40, a time of 10:20 matches neither and yields an empty key.
    if (t0 > t || t1 < t)
      continue;
    kyPtrList_C pts;
    seg->QueryPoints(&pts, -1);
    for (kyPtrNode_S* pos = pts.GetHeadPosition(); pos;) {
      qelWayPoint_C* p = static_cast<qelWayPoint_C*>(pts.GetNext(pos));
      if (p->GetLogTime(&hi, &lo, &speed) && Join(hi, lo) >= t)
        return p->GetKey();
    }
    return qelObjKey_S();
  }
  return qelObjKey_S();
}
