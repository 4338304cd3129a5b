// The arithmetic of the speed and altitude chart, apart from its widget: the
// series and statistics of a track, the vertical scales, the decimation of a
// series to a few vertices per pixel column, the visible part of a series,
// the grid step, zoom and scroll of the x axis, and the playback slider's
// mapping between time and position. Pure functions over plain values, so
// the chart and the slider only draw and dispatch.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kyWStr.h"
#include "qelObj.h"

class qelLine_C;

enum SeriesKind { SeriesNone = 0, SeriesSpeed = 1, SeriesAltitude = 2 };

// One track point as the chart reads it.
struct GraphSample_S {
  bool hasTime = false;
  uint64_t time = 0;   // UTC FILETIME
  double speed = 0;    // km/h
  double altitude = 0; // metres
  double distKm = 0;   // along the track from its first point
  qelObjKey_S point;
};

// One plotted point (a sample with a time).
struct GraphPoint_S {
  int64_t timeMs = 0;  // since the track start, never negative
  int64_t distM = 0;
  qelObjKey_S point;
  double value[2] = {0, 0};
};

struct GraphStats_S {
  double maxSpeed = 0;         // km/h
  int64_t stoppedTime = 0;     // 100 ns units
  double totalAscent = 0;      // in the altitude unit of the series
  double totalDescent = 0;
  int yMin[2] = {0, 0};
  int yMax[2] = {0, 0};
};

struct GraphVertex_S {
  int64_t x = 0;
  int y = 0;
  int index = 0;
};

// The samples of every point of the track, first to last, with the running
// distance.
std::vector<GraphSample_S> trackChartSamples(qelLine_C* line);

// Milliseconds from start to t: signed, never below 0.
int64_t trackChartOffsetMs(uint64_t t, uint64_t start);

// A series value: speed (negatives 0) or altitude, converted only under unit
// flag 1 (imperial).
double trackSeriesValue(int kind, const GraphSample_S& s, int unitFlag);

// The plotted points and the statistics of the samples (see the chart).
void trackBuildSeries(const std::vector<GraphSample_S>& samples, uint64_t start, const int kind[2], int unitFlag,
                      std::vector<GraphPoint_S>& points, GraphStats_S& stats);

// Step and base of the vertical scale: five steps from the base cover max.
void trackChooseScale(int kind, int min, int max, int* step, int* base);

// Keeps the first, lowest, highest and last vertex of each pixel column
// (series of 100 vertices and more); in place.
void trackDecimate(std::vector<GraphVertex_S>& v);

// The index range [first, last] of the vertices that reach the view [L, R]
// (pixels from the x origin), one past each edge; {0, -1} for no vertices.
void trackVisibleRange(const std::vector<GraphVertex_S>& v, int64_t left, int64_t right, int* first, int* last);

// The grid step (ms by time, metres by distance) for the span over w pixels;
// current when no table entry fits.
int64_t trackGridStep(bool byTime, int64_t viewSpan, int w, int64_t current);

// The view of the x axis.
struct GraphView_S {
  int64_t extent = 0;
  int64_t start = 0;
  int64_t span = 1;
  void ZoomIn();
  void ZoomOut();
  // A scroll bar value (0..999) to a start; false when nothing changed. The
  // value is limited by the page; the limited value goes to *pos.
  bool ScrollTo(int value, int* pos);
  int Page() const { return extent > 0 ? static_cast<int>(span * 1000 / extent) : 0; }
  int Pos() const { return extent > 0 ? static_cast<int>(start * 1000 / extent) : 0; }
  // A drag from x0 to x1 over a plot w wide; false for a click.
  bool ZoomToDrag(int x0, int x1, int w);
};

// "%dhr %dmin" or "%dmin" of a span in 100 ns units (seconds dropped), in
// the interface language's form.
kyWStr_C trackFormatHoursMinutes(int64_t span);
// "%dhr:%dmin:%dsec" and shorter forms of a millisecond offset, with one
// decimal of the seconds when it has milliseconds.
kyWStr_C trackFormatHoverTime(int64_t ms);

// ---- Playback slider (positions 0..1000 over the track's time) -----------
struct SliderSpan_S {
  uint64_t start = 0;
  uint64_t end = 0;
  int64_t duration = 0;
  bool hasTrack = false;

  // Takes the track's start and end times where it has them.
  void SetTrack(qelLine_C* line);
  int64_t OffsetAt(int pos) const;
  // The position of a time; 0 before the start or for no duration; above
  // 1000 after the end.
  int64_t TimeToPos(uint64_t t) const;
};

// The first point at or after start + offset, in the first segment node
// whose first and last points bracket that time; null in a time gap.
qelObjKey_S trackPointAtTime(qelLine_C* line, uint64_t t);
