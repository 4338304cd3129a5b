// The chart's and slider's arithmetic: statistics of the series, scales,
// decimation, the visible range, grid steps, zoom and scroll, time texts,
// and the slider's time mapping on a real track.
#include <gtest/gtest.h>

#include "resStrings.h"
#include "trackChart.h"
#include "trackTestUtil.h"

using namespace tracktest;

namespace {

// Builds timed samples a fixed interval apart from kT0, the first value of each pair being the
// speed and the second the altitude. At the default spacing, sample 2 lies 20 seconds after the
// start and 0.2 km along, so expected durations follow from the sample count alone.
std::vector<GraphSample_S> Samples(const std::vector<std::pair<double, double>>& speedAlt, int secondsApart = 10)
{
  std::vector<GraphSample_S> v;
  for (size_t i = 0; i < speedAlt.size(); ++i) {
    GraphSample_S s;
    s.hasTime = true;
    s.time = kT0 + i * secondsApart * kSecond;
    s.speed = speedAlt[i].first;
    s.altitude = speedAlt[i].second;
    s.distKm = i * 0.1;
    v.push_back(s);
  }
  return v;
}

// Each vertex carries its place in the input as its index, which lets the decimation test tell
// which input vertex survived, not just its coordinates.
std::vector<GraphVertex_S> Vertices(const std::vector<std::pair<int, int>>& xy)
{
  std::vector<GraphVertex_S> v;
  for (size_t i = 0; i < xy.size(); ++i)
    v.push_back({xy[i].first, xy[i].second, static_cast<int>(i)});
  return v;
}

// Puts speed in slot 0 and altitude in slot 1; the subscripts of value, yMin and yMax below follow
// this order.
const int kSpeedAlt[2] = {SeriesSpeed, SeriesAltitude};

}  // namespace

TEST(TrackChart, AscentAndDescentWithHysteresis)
{
  std::vector<GraphPoint_S> pts;
  GraphStats_S st;
  // The climb runs from 100 to 112 and the fall from 112 to 99, giving 12 and 13. The closing rise
  // from 99 to 101 is too small to count, otherwise the ascent would be 14.
  trackBuildSeries(Samples({{5, 100}, {5, 105}, {5, 112}, {5, 108}, {5, 99}, {5, 101}}), kT0, kSpeedAlt, 0, pts, st);
  EXPECT_DOUBLE_EQ(st.totalAscent, 12);
  EXPECT_DOUBLE_EQ(st.totalDescent, 13);
  EXPECT_EQ(st.yMin[1], 99);
  EXPECT_EQ(st.yMax[1], 112);
  // Altitude as series 0 and speed as series 1 give the same totals.
  const int altFirst[2] = {SeriesAltitude, SeriesNone};
  // Ascent follows the altitude series whichever slot holds it, and a slot set to SeriesNone
  // yields 0.
  trackBuildSeries(Samples({{5, 100}, {5, 105}, {5, 112}, {5, 108}, {5, 99}, {5, 101}}), kT0, altFirst, 0, pts, st);
  EXPECT_DOUBLE_EQ(st.totalAscent, 12);
  EXPECT_EQ(pts[0].value[1], 0);
}

TEST(TrackChart, StopsAndMaximumSpeed)
{
  std::vector<GraphPoint_S> pts;
  GraphStats_S st;
  // Three standing samples span two intervals of 10 seconds. The interval in which movement
  // resumes is not counted.
  trackBuildSeries(Samples({{0, 0}, {0, 0}, {0, 0}, {5, 0}}), kT0, kSpeedAlt, 0, pts, st);
  EXPECT_EQ(st.stoppedTime, 20 * int64_t(kSecond));
  // A lone standing sample between moving ones has no standing neighbour to form an interval with,
  // so it adds nothing.
  trackBuildSeries(Samples({{5, 0}, {0, 0}, {5, 0}}), kT0, kSpeedAlt, 0, pts, st);
  EXPECT_EQ(st.stoppedTime, 0);
  // -5 and 3500 count as 0 for stops and the maximum; the plot keeps 3500.
  trackBuildSeries(Samples({{-5, 0}, {3500, 0}, {20, 0}}), kT0, kSpeedAlt, 0, pts, st);
  EXPECT_EQ(st.maxSpeed, 20);
  EXPECT_EQ(pts[0].value[0], 0);
  EXPECT_EQ(pts[1].value[0], 3500);
  EXPECT_EQ(st.stoppedTime, 10 * int64_t(kSecond));
}

TEST(TrackChart, OffsetsAreSignedAndClamped)
{
  std::vector<GraphSample_S> s = Samples({{1, 0}, {1, 0}, {1, 0}});
  s[0].time = kT0 - 60 * kSecond;                 // before the start
  // Thirty days are 2,592,000,000 ms, more than a signed 32-bit integer holds (2,147,483,647), so
  // the offset must stay 64 bits wide throughout.
  s[2].time = kT0 + 30ULL * 86400 * kSecond;      // past 24.8 days
  GraphSample_S untimed;
  // Inserted after the times are set, because it shifts the later samples' indices. Four samples
  // go in and three points come out.
  s.insert(s.begin() + 1, untimed);               // takes no slot
  std::vector<GraphPoint_S> pts;
  GraphStats_S st;
  trackBuildSeries(s, kT0, kSpeedAlt, 0, pts, st);
  ASSERT_EQ(pts.size(), 3u);
  // A sample 60 seconds before the start is pulled up to 0 rather than getting a negative offset.
  EXPECT_EQ(pts[0].timeMs, 0);
  EXPECT_EQ(pts[2].timeMs, 30LL * 86400 * 1000);
}

TEST(TrackChart, Scales)
{
  // In each row the expected base is the minimum rounded down to a multiple of the step: 12 with
  // step 250 gives 0, 420 with step 10 stays 420, and -30 stays below zero.
  const struct {
    int kind, min, max, step, base;
  } cases[] = {
      {SeriesAltitude, 12, 1150, 250, 0}, {SeriesSpeed, 3, 47, 10, 0},     {SeriesNone, 5, 500, 10, 0},
      {SeriesAltitude, -30, 20, 10, -30}, {SeriesSpeed, 0, 100000, 2000, 0}, {SeriesAltitude, 420, 455, 10, 420},
  };
  for (const auto& c : cases) {
    int step = 0, base = 0;
    trackChooseScale(c.kind, c.min, c.max, &step, &base);
    EXPECT_EQ(step, c.step) << c.kind << " " << c.min << ".." << c.max;
    EXPECT_EQ(base, c.base) << c.kind << " " << c.min << ".." << c.max;
  }
}

TEST(TrackChart, Decimation)
{
  // A column 5, 9, 2, 7 keeps first, lowest, highest, last; 5, 5, 5 keeps one.
  std::vector<std::pair<int, int>> xy;
  // These 96 vertices each have a column of their own, so none can be merged. With the seven at
  // the head they make 103, enough for decimation to run at all.
  for (int i = 0; i < 96; ++i)
    xy.push_back({1000 + i, i});
  std::vector<std::pair<int, int>> head = {{0, 5}, {0, 9}, {0, 2}, {0, 7}, {1, 5}, {1, 5}, {1, 5}};
  head.insert(head.end(), xy.begin(), xy.end());
  std::vector<GraphVertex_S> v = Vertices(head);
  trackDecimate(v);
  ASSERT_GE(v.size(), 5u);
  // The lowest comes before the highest even though the input had 9 before 2. The fifth value is
  // the single vertex left of column 1.
  EXPECT_EQ((std::vector<int>{v[0].y, v[1].y, v[2].y, v[3].y, v[4].y}), (std::vector<int>{5, 2, 9, 7, 5}));
  EXPECT_EQ(v[5].x, 1000);
  EXPECT_EQ(v.back().index, static_cast<int>(head.size()) - 1);

  // 99 vertices stay as they are; 100 on one column shrink.
  std::vector<GraphVertex_S> few = Vertices(std::vector<std::pair<int, int>>(99, {3, 1}));
  trackDecimate(few);
  EXPECT_EQ(few.size(), 99u);
  std::vector<std::pair<int, int>> col;
  for (int i = 0; i < 100; ++i)
    col.push_back({3, i % 7});
  std::vector<GraphVertex_S> many = Vertices(col);
  trackDecimate(many);
  EXPECT_LE(many.size(), 4u);
  EXPECT_EQ(many.back().index, 99);
  // A step backwards is passed over (but for the last vertex, which always
  // ends the series).
  std::vector<std::pair<int, int>> back;
  // Every fiftieth vertex jumps back to x 0, including the last one at 199. The loop below
  // therefore leaves out the final pair, where a step back is allowed.
  for (int i = 0; i < 200; ++i)
    back.push_back({i % 50 == 49 ? 0 : i, i});
  std::vector<GraphVertex_S> b = Vertices(back);
  trackDecimate(b);
  for (size_t i = 1; i + 1 < b.size(); ++i)
    EXPECT_LE(b[i - 1].x, b[i].x);
  EXPECT_EQ(b.back().index, 199);
}

TEST(TrackChart, VisibleRangeReachesOnePastEachEdge)
{
  const std::vector<GraphVertex_S> v = Vertices({{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}});
  const struct {
    int64_t l, r;
    // A vertex exactly on an edge serves as the boundary itself: 10..30 gives 1 to 3, not 0 to 4.
    // For 15..25 the neighbours at 10 and 30 are taken in, so lines run on to the edges. A view
    // wholly past the data gets the full range.
    int first, last;
  } cases[] = {{10, 30, 1, 3}, {15, 25, 1, 3}, {0, 100, 0, 4}, {-5, 5, 0, 1}, {45, 60, 0, 4}};
  for (const auto& c : cases) {
    int f = -1, l = -1;
    trackVisibleRange(v, c.l, c.r, &f, &l);
    EXPECT_EQ(f, c.first) << c.l << ".." << c.r;
    EXPECT_EQ(l, c.last) << c.l << ".." << c.r;
  }
}

TEST(TrackChart, GridZoomAndScroll)
{
  // Ten minutes across 800 pixels give a line every two minutes, 160 pixels apart.
  EXPECT_EQ(trackGridStep(true, 10 * 60 * 1000, 800, 10000), 120000);
  EXPECT_EQ(trackGridStep(false, 1000, 800, 10000), 500);
  // A span of 2^40 ms is too long for the built-in steps, so the last argument comes back as the
  // fallback.
  EXPECT_EQ(trackGridStep(true, 1LL << 40, 800, 777), 777);

  // The fields are total, start and span. Zooming in moves the start by a quarter of the span and
  // halves the span, but not below 5: 8 would become 4 and is held at 5, then 5 / 4 moves the
  // start from 2 to 3.
  GraphView_S v{8, 0, 8};
  v.ZoomIn();
  EXPECT_EQ(v.start, 2);
  EXPECT_EQ(v.span, 5);
  v.ZoomIn();
  EXPECT_EQ(v.start, 3);
  EXPECT_EQ(v.span, 5);

  // The start moves back by half the span, 100 - 25 = 75. The doubled span of 100 would pass the
  // end, so it is cut to 160 - 75 = 85.
  GraphView_S o{160, 100, 50};
  o.ZoomOut();
  EXPECT_EQ(o.start, 75);
  EXPECT_EQ(o.span, 85);

  GraphView_S s{4000, 0, 1000};  // page 250
  int pos = -1;
  // Positions run on a scale of 1000; the request is clamped to 999 - 250 = 749, and the clamped
  // value is handed back through pos.
  EXPECT_TRUE(s.ScrollTo(999, &pos));
  EXPECT_EQ(pos, 749);
  EXPECT_EQ(s.start, 749 * 4000 / 1000);
  EXPECT_FALSE(s.ScrollTo(2000, &pos));  // the same start again

  GraphView_S d{1000, 0, 1000};
  EXPECT_FALSE(d.ZoomToDrag(100, 102, 500));  // two pixels: a click
  // Dragging right to left works as well. With 1000 units on 500 pixels each pixel is 2 units, so
  // pixels 100 to 300 become start 200 and span 400.
  EXPECT_TRUE(d.ZoomToDrag(300, 100, 500));
  EXPECT_EQ(d.start, 200);
  EXPECT_EQ(d.span, 400);
}

TEST(TrackChart, TimeTexts)
{
  // The hours-and-minutes text takes 100-nanosecond ticks, while the hover text takes
  // milliseconds.
  const int64_t kMin = 600000000LL;
  // The 59 seconds are dropped, not rounded up to another minute.
  EXPECT_EQ(A(trackFormatHoursMinutes(90 * kMin + 59 * 10000000LL)), "1hr 30min");
  EXPECT_EQ(A(trackFormatHoursMinutes(5 * kMin)), "5min");
  EXPECT_EQ(A(trackFormatHoverTime(3723000)), "1hr:2min:3sec");
  EXPECT_EQ(A(trackFormatHoverTime(123000)), "2min:3sec");
  EXPECT_EQ(A(trackFormatHoverTime(3500)), "3.5sec");
  // The summary's spans and the hover's offsets, whole and with tenths of a
  // second, in the interface language's form.
  const int64_t kHover[6] = {3723000, 123000, 45000, 3723500, 123500, 3500};
  struct Case {
    kyLangId lang;
    const char* hours;
    const char* minutes;
    const char* hover[6];
  } cases[] = {{0x0407, "2 Std. 9 Min.", "5 Min.",
                {"1 Std. 2 Min. 3 Sek.", "2 Min. 3 Sek.", "45 Sek.", "1 Std. 2 Min. 3.5 Sek.", "2 Min. 3.5 Sek.",
                 "3.5 Sek."}},
               {0x040C, "2 h 9 min", "5 min",
                {"1 h 2 min 3 s", "2 min 3 s", "45 s", "1 h 2 min 3.5 s", "2 min 3.5 s", "3.5 s"}},
               {0x0411, "2時間9分", "5分", {"1時間2分3秒", "2分3秒", "45秒", "1時間2分3.5秒", "2分3.5秒", "3.5秒"}},
               {0x0419, "2 ч 9 мин", "5 мин",
                {"1 ч 2 мин 3 с", "2 мин 3 с", "45 с", "1 ч 2 мин 3.5 с", "2 мин 3.5 с", "3.5 с"}}};
  for (const Case& c : cases) {
    SetResLanguage(c.lang);
    EXPECT_EQ(A(trackFormatHoursMinutes(129 * kMin)), c.hours) << c.lang;
    EXPECT_EQ(A(trackFormatHoursMinutes(5 * kMin)), c.minutes) << c.lang;
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(A(trackFormatHoverTime(kHover[i])), c.hover[i]) << c.lang << " " << kHover[i];
  }
  // The language outlives this test, so it is set back for tests that expect English texts.
  SetResLanguage(kLangEnglishUS);
}

TEST_F(TrackFixture, SliderMapsTimeToPositions)
{
  // An hour with a gap between 20 and 40 minutes.
  qelLine_C* line = p.proj->CreateLine(u"Hour", lineType, nullptr, nullptr);
  for (int min : {0, 10, 20, 40, 50, 60}) {
    const uint64_t t = kT0 + min * 60 * kSecond;
    qelLine_C::AddLoggedPoint(p.proj, line, kyIntPoint_S(0, 0), kyGeoPoint_S(121 + min * 0.01, 24, 0), nullptr,
                              uint32_t(t >> 32), uint32_t(t), 3, nullptr, 0, 0, 0, 0, 0, 0, 0, 0);
  }
  line->SetTime(uint32_t(kT0 >> 32), uint32_t(kT0));
  SliderSpan_S s;
  // With no track set, every time maps to position 0 instead of dividing by an empty span.
  EXPECT_EQ(s.TimeToPos(kT0), 0);
  s.SetTrack(line);
  // Positions are linear in time, not in points: 1000 cover the hour, 3.6 seconds each, so 500
  // falls in the middle of the gap.
  EXPECT_EQ(s.OffsetAt(500), 30 * 60 * int64_t(kSecond));
  // 3660 / 3.6 is 1016.67, cut to 1016. Times after the end are not clamped to 1000, unlike times
  // before the start, which give 0.
  EXPECT_EQ(s.TimeToPos(kT0 + 61 * 60 * kSecond), 1016);
  EXPECT_EQ(s.TimeToPos(kT0 - kSecond), 0);
  EXPECT_EQ(s.TimeToPos(kT0 + 30 * 60 * kSecond), 500);
  // A photo of another century stays past the end, with no overflow.
  EXPECT_GT(s.TimeToPos(~uint64_t(0)), 1000);
  EXPECT_GT(s.TimeToPos(kT0 + 400ull * 365 * 24 * 3600 * kSecond), 1000);

  // Five minutes lies midway between the points at 0 and 10 minutes, and the later one is
  // returned. Past the last point the key is null, so it must be checked before it is resolved.
  const qelObjKey_S at10 = trackPointAtTime(line, kT0 + 5 * 60 * kSecond);
  ASSERT_FALSE(at10.IsNull());
  EXPECT_NEAR(qelResolve(at10)->GetLongitude(), 121.1, 1e-9);
  EXPECT_TRUE(trackPointAtTime(line, kT0 + 61 * 60 * kSecond).IsNull());
}
