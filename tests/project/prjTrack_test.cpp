#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kyFileTime.h"
#include "kyGeo.h"
#include "kyMem.h"
#include "kyPtrList.h"
#include "kyUnicode.h"
#include "prjDrift.h"
#include "prjTripStats.h"
#include "qelPOIProj.h"
#include "qelProj.h"
#include "qelRecords.h"
#include "testEnv.h"

namespace {

constexpr double kKmPerDegree = 60 * 1.1515 * 1.609344;
constexpr int64_t kSecond = 10000000;

// A track of logged points along the equator in a fresh project.
struct Track {
  Track()
  {
    proj = poi.Create(kyUtf8ToWcs(dir.path().c_str()).c_str(), 0);
    EXPECT_NE(proj, nullptr);
    qelType_C* type = proj->CreateType(u"Route", u"DefaultRouteIcon", nullptr, nullptr, qelUT_Line, true);
    line = proj->CreateLine(u"Track", type, nullptr, nullptr);
    EXPECT_NE(line, nullptr);
  }
  // A point km east of the start, at the altitude, seconds after the start
  // (negative: no motion sample), with the recorded speed.
  void Add(double km, double alt, double seconds, double speed)
  {
    kyGeoPoint_S coord(km / kKmPerDegree, 0, alt);
    if (seconds < 0) {
      qelLine_C::InsertPointAfter(proj, line, kyIntPoint_S(0, 0), coord, nullptr, nullptr, 0, 0, 0, 0, 0);
      return;
    }
    kyFileTime_S t;
    t.Set(1577836800 + int64_t(seconds), uint32_t(std::lround((seconds - std::floor(seconds)) * 1000)));
    qelLine_C::AddLoggedPoint(proj, line, kyIntPoint_S(0, 0), coord, nullptr, t.high, t.low, speed, nullptr, 0, 0,
                              0, 0, 0, 0, 0, 0);
    if (line->GetPointCount() == 1) line->SetTime(t.high, t.low);
  }
  int Points() const
  {
    kyPtrList_C list;
    return line->QueryPoints(&list, -1);
  }
  TrackSummary_S Summary()
  {
    TrackSummary_S s{};
    CalcTrackSummary(line, s);
    return s;
  }

  testenv::TempDir dir;
  qelPOIProj_C poi;
  qelProj_C* proj = nullptr;
  qelLine_C* line = nullptr;
};

void ExpectFinite(const TrackSummary_S& s)
{
  const double v[] = {s.distance, s.avgSpeed, s.avgMovingSpeed, s.maxSpeed, s.totalAscent, s.totalDescent,
                      s.uphillDistance, s.downhillDistance, s.levelDistance, s.uphillSpeed, s.downhillSpeed,
                      s.levelSpeed, s.ascentRate, s.descentRate, s.maxClimbRate, s.maxDescentRate, s.avgGrade,
                      s.avgUphillGrade, s.avgDownhillGrade, s.startAltitude, s.endAltitude, s.maxAltitude,
                      s.minAltitude, s.steepestUphillGrade, s.steepestDownhillGrade};
  for (double d : v) EXPECT_TRUE(std::isfinite(d));
}

}  // namespace

// ---- Drift correction --------------------------------------------------------------------

TEST(prjDrift, JumpsTheRecordedSpeedCannotExplain)
{
  struct Case {
    const char* what;
    double jumpKm;
    double speed;     // recorded speed of every point
    double interval;  // seconds between points
    int deleted;
  } cases[] = {
      {"0.35 km in 1 s at 40 km/h", 0.35, 40, 1, 1},
      {"0.35 km in 1 s at 200 km/h", 0.35, 200, 1, 0},
      {"0.25 km in 1 s, whatever the speed", 0.25, 0.5, 1, 0},
      {"0.35 km in 60 s at 0 km/h, taken as 2", 0.35, 0, 60, 1},
      {"0.35 km in 60 s at 2.2 km/h", 0.35, 2.2, 60, 0},
      {"0.7 km in 60 s at 5 km/h (8 times)", 0.7, 5, 60, 1},
  };
  for (const Case& c : cases) {
    Track t;
    // 150 points more than two minutes long, then the jump, then on from there.
    double km = 0, sec = 0;
    double step = c.speed * c.interval / 3600.0;
    for (int i = 0; i < 150; ++i, km += step, sec += c.interval) t.Add(km, 100, sec, c.speed);
    km += c.jumpKm - step;
    for (int i = 0; i < 5; ++i, km += step, sec += c.interval) t.Add(km, 100, sec, c.speed);
    EXPECT_EQ(CorrectDriftPoints(t.line), c.deleted) << c.what;
    EXPECT_EQ(t.Points(), 155 - c.deleted) << c.what;
  }

  Track one;
  one.Add(0, 0, 0, 10);
  EXPECT_EQ(RemoveDriftPoints(one.line), 0);
  EXPECT_EQ(RemoveDriftPoints(nullptr), 0);
}

TEST(prjDrift, MarkedPointsCloseInTimeTakeThePointsBetween)
{
  for (int apart : {60, 130}) {
    Track t;
    double km = 0;
    int sec = 0;
    for (int i = 0; i < 200; ++i, km += 0.001, sec += 1) t.Add(km, 0, sec, 3.6);
    km += 0.5;  // first jump at 200 s
    for (int i = 0; i < apart; ++i, km += 0.001, sec += 1) t.Add(km, 0, sec, 3.6);
    km += 0.5;  // second jump `apart` seconds later
    for (int i = 0; i < 20; ++i, km += 0.001, sec += 1) t.Add(km, 0, sec, 3.6);
    int expected = apart == 60 ? apart + 1 : 2;
    EXPECT_EQ(RemoveDriftPoints(t.line), expected) << apart;
  }

  // A first marked point within two minutes of the start takes the start along.
  Track early;
  for (int i = 0; i < 10; ++i) early.Add(i * 0.001, 0, i, 3.6);
  early.Add(0.5, 0, 10, 3.6);
  for (int i = 0; i < 10; ++i) early.Add(0.5 + i * 0.001, 0, 11 + i, 3.6);
  EXPECT_EQ(RemoveDriftPoints(early.line), 11);
}

TEST(prjDrift, PointArray)
{
  Track t;
  t.Add(0, -5, 0, 10);
  t.Add(0.1, 10, 10, 10);
  t.Add(0.3, 30, -1, 0);  // no motion sample: the previous offset
  t.Add(0.6, 40, 30, 10);
  int n = 0;
  TrackPointStat_S* a = BuildTrackPointArray(t.line, n);
  ASSERT_EQ(n, 4);
  EXPECT_EQ(a[0].altitude, 0);  // negative altitudes count as 0
  EXPECT_NEAR(a[3].distance, 0.6, 1e-6);
  EXPECT_EQ(a[2].timeOffset, 10 * kSecond);
  EXPECT_EQ(a[3].timeOffset, 30 * kSecond);
  // Segments end at point 2 (0.3 km from point 0) and at the last point.
  EXPECT_EQ(a[1].segmentEnd, 0);
  EXPECT_EQ(a[2].segmentEnd, 1);
  EXPECT_EQ(a[3].segmentEnd, 1);
  EXPECT_DOUBLE_EQ(a[0].smoothedAltitude, 5);   // mean of 0 and 10
  EXPECT_DOUBLE_EQ(a[2].smoothedAltitude, 30); // the next segment's mean
  EXPECT_DOUBLE_EQ(a[3].smoothedAltitude, 30);
  EXPECT_NEAR(a[3].grade, 25.0 / 3, 1e-6);     // (30 - 5) m over 0.3 km
  EXPECT_DOUBLE_EQ(a[3].ascent, 25);
  EXPECT_DOUBLE_EQ(a[3].descent, 0);
  kyFree(a);
  Track empty;
  EXPECT_EQ(BuildTrackPointArray(empty.line, n), nullptr);
  EXPECT_EQ(n, 0);
}

// ---- Trip statistics ---------------------------------------------------------------------

TEST(prjTripStats, TimesAndSpeeds)
{
  {
    // The end before the start: one hour.
    Track t;
    t.Add(0, 0, 100, 10);
    t.Add(1, 0, 50, 10);
    EXPECT_EQ(t.Summary().totalTime, 3600 * kSecond);
  }
  {
    // 10 s apart at 0.5 km/h: every step but the last is stopped time.
    Track t;
    for (int i = 0; i < 5; ++i) t.Add(i * 0.15, 0, i * 10, 0.5);
    TrackSummary_S s = t.Summary();
    EXPECT_EQ(s.totalTime, 40 * kSecond);
    EXPECT_EQ(s.stoppedTime, 30 * kSecond);
    EXPECT_EQ(s.movingTime, 10 * kSecond);
    EXPECT_NEAR(s.avgMovingSpeed, 0.6 * 360, 1e-3);
  }
  {
    // 121 s is a stop even at 50 km/h; 120 s at 1.5 km/h is moving.
    Track t;
    t.Add(0, 0, 0, 50);
    t.Add(0.3, 0, 121, 50);
    t.Add(0.6, 0, 241, 1.5);
    t.Add(0.9, 0, 250, 1.5);
    TrackSummary_S s = t.Summary();
    EXPECT_EQ(s.stoppedTime, 121 * kSecond);
    EXPECT_EQ(s.movingTime, 129 * kSecond);
  }
  {
    // Impossible recorded speeds do not count.
    Track t;
    t.Add(0, 0, 0, 35);
    t.Add(0.3, 0, 10, 3500);
    t.Add(0.6, 0, 20, -4);
    EXPECT_DOUBLE_EQ(t.Summary().maxSpeed, 35);
  }
  {
    // No whole second of moving time: rates are 0, never infinite.
    Track t;
    for (int i = 0; i < 4; ++i) t.Add(i * 0.3, i * 50.0, 0.2 * i, 30);
    TrackSummary_S s = t.Summary();
    EXPECT_EQ(s.avgMovingSpeed, 0);
    EXPECT_EQ(s.avgSpeed, 0);
    EXPECT_EQ(s.maxClimbRate, 0);
    EXPECT_EQ(s.ascentRate, 0);
    ExpectFinite(s);
  }
}

TEST(prjTripStats, ClimbsAndGrades)
{
  // Points 2 km apart: each segment's climb is that of one step, and the
  // last segment (into the last point) is level.
  struct Case {
    const char* what;
    std::vector<double> alts;
    double uphillKm, levelKm, downhillKm;
    double steepestUp, steepestDown;
  } cases[] = {
      {"grade 5 is uphill, 3.4 level", {0, 0, 100, 168, 168}, 2, 4, 0, 5, 0},
      {"grade 3.6 is uphill", {0, 0, 72, 72}, 2, 2, 0, 3.6, 0},
      {"grade 25 is uphill but not the steepest", {0, 0, 40, 540, 540}, 2, 4, 0, 2, 0},
      {"all falling: no uphill grade", {500, 500, 400, 300, 300}, 0, 2, 4, 0, -5},
  };
  for (const Case& c : cases) {
    Track t;
    for (size_t i = 0; i < c.alts.size(); ++i) t.Add(2.0 * double(i), c.alts[i], 100.0 * double(i), 72);
    TrackSummary_S s = t.Summary();
    EXPECT_NEAR(s.uphillDistance, c.uphillKm, 1e-6) << c.what;
    EXPECT_NEAR(s.levelDistance, c.levelKm, 1e-6) << c.what;
    EXPECT_NEAR(s.downhillDistance, c.downhillKm, 1e-6) << c.what;
    EXPECT_NEAR(s.steepestUphillGrade, c.steepestUp, 1e-6) << c.what;
    EXPECT_NEAR(s.steepestDownhillGrade, c.steepestDown, 1e-6) << c.what;
    ExpectFinite(s);
  }

  // A segment's moving time is that of the steps into its points but its
  // last: the uphill segment from point 1 to 2 takes the step 0 -> 1.
  Track t;
  t.Add(0, 0, 0, 72);
  t.Add(2, 0, 100, 72);
  t.Add(4, 100, 200, 72);
  t.Add(6, 100, 300, 72);
  TrackSummary_S s = t.Summary();
  EXPECT_DOUBLE_EQ(s.totalAscent, 100);
  EXPECT_EQ(s.uphillTime, 100 * kSecond);
  EXPECT_EQ(s.levelTime, 100 * kSecond);
  EXPECT_NEAR(s.uphillSpeed, 72, 1e-6);
  EXPECT_NEAR(s.ascentRate, 60, 1e-9);  // 100 m in 100 s
  EXPECT_NEAR(s.maxClimbRate, 60, 1e-9);
  EXPECT_NEAR(s.avgUphillGrade, 5, 1e-6);
  EXPECT_NEAR(s.avgGrade, 100.0 * 100 / 6000, 1e-6);
  EXPECT_NEAR(s.distance, 6, 1e-6);
}

TEST(prjTripStats, Altitudes)
{
  Track t;
  t.Add(0, -250, 0, 5);
  t.Add(0.3, 120, 60, 5);
  t.Add(0.6, -300, 120, 5);
  t.Add(0.9, 80, 180, 5);
  TrackSummary_S s = t.Summary();
  EXPECT_EQ(s.startAltitude, 0);
  EXPECT_EQ(s.endAltitude, 80);
  EXPECT_EQ(s.maxAltitude, 120);
  EXPECT_EQ(s.minAltitude, 80);

  TrackSummary_S untouched{};
  untouched.distance = 7;
  Track empty;
  CalcTrackSummary(empty.line, untouched);
  CalcTrackSummary(nullptr, untouched);
  EXPECT_EQ(untouched.distance, 7);
}

TEST(prjTripStats, AltitudeProfile)
{
  // A kept stretch of 150 m with 20 m of climb is noise; over 250 m it stays.
  for (double spacing : {0.15, 0.25}) {
    Track t;
    t.Add(0, 0, 0, 5);
    t.Add(spacing, 20, 60, 5);
    t.Add(2 * spacing, 0, 120, 5);
    int n = 0;
    AltProfilePoint_S* p = BuildAltitudeProfile(t.line, n);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(p[1].kept, 1);
    // A stretch's grade goes to both its ends; the next stretch overwrites
    // the shared one.
    double expected = spacing < 0.2 ? 0 : 8;
    EXPECT_NEAR(p[0].grade, expected, 1e-5) << spacing;
    EXPECT_EQ(p[0].gradeClass, spacing < 0.2 ? 2 : 0);
    EXPECT_NEAR(p[1].grade, -expected, 1e-5);
    EXPECT_EQ(p[2].gradeClass, spacing < 0.2 ? 2 : 1);
    EXPECT_DOUBLE_EQ(p[2].ascent, 20);
    EXPECT_EQ(p[2].timeOffset, 120 * kSecond);
    kyFree(p);
  }
}

TEST(prjTripStats, SimplifyPolyline)
{
  auto make = [](std::vector<std::pair<double, double>> xy) {
    std::vector<AltProfilePoint_S> v(xy.size());
    for (size_t i = 0; i < xy.size(); ++i) {
      v[i] = AltProfilePoint_S{};
      v[i].distance = xy[i].first;
      v[i].altitude = xy[i].second;
    }
    return v;
  };
  auto kept = [](const std::vector<AltProfilePoint_S>& v) {
    std::vector<int> k;
    for (const auto& p : v) k.push_back(p.kept);
    return k;
  };
  auto two = make({{0, 0}, {0, 0}});
  SimplifyPolyline(two.data(), 2, 16);
  EXPECT_EQ(kept(two), (std::vector<int>{1, 1}));
  auto straight = make({{0, 0}, {100, 10}, {200, 20}, {300, 30}, {400, 40}});
  SimplifyPolyline(straight.data(), 5, 16);
  EXPECT_EQ(kept(straight), (std::vector<int>{1, 0, 0, 0, 1}));
  auto peak = make({{0, 0}, {100, 50}, {200, 100}, {300, 50}, {400, 0}});
  SimplifyPolyline(peak.data(), 5, 16);
  EXPECT_EQ(kept(peak), (std::vector<int>{1, 0, 1, 0, 1}));
  // An end that repeats the start is left out of the search (no chord).
  auto back = make({{0, 0}, {0, 50}, {0, 0}});
  SimplifyPolyline(back.data(), 3, 16);
  EXPECT_EQ(kept(back), (std::vector<int>{1, 0, 1}));
}

TEST(prjTripStats, FormatDuration)
{
  struct Case {
    int64_t span;
    const char* text;
  } cases[] = {
      {90 * 60 * kSecond, "1hr 30min 00sec"},
      {15 * kSecond / 10, "0hr 00min 1.5sec"},
      {0, "0hr 00min 00sec"},
      {(25 * 3600 + 61) * kSecond, "25hr 01min 01sec"},
  };
  for (const Case& c : cases) {
    kyWStr_C text;
    FormatDuration(c.span, text);
    EXPECT_EQ(kyWcsToUtf8(text.GetBuffer()), c.text);
  }
}
