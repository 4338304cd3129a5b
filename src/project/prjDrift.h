// Drift correction: a logger that loses its fix now and then records a few
// positions far off the real path, a jump the recorded speed cannot explain,
// often followed by more wrong positions until the fix is back. The points
// of one track that look like that are found and deleted.
//
// The per-point working array built here also feeds the trip statistics.
#pragma once

#include <cstdint>

class qelLine_C;
class qelWayPoint_C;

struct TrackPointStat_S {
  qelWayPoint_C* point;
  double distance;          // km along the line from the first point
  uint8_t segmentEnd;       // 1 when the point ends an altitude segment
  double altitude;          // m; a negative altitude counts as 0
  double smoothedAltitude;  // m; the mean altitude of the point's segment
  double grade;             // % of the segment; 0 in the first one
  double ascent;            // m of smoothed climb from the first point
  double descent;           // m of smoothed descent, positive
  int64_t timeOffset;       // 100-ns units after the first point's log time
  int32_t driftMark;        // 0 none, 1 reached too fast, 2 between two marked points
};

// The array of the line's points (every level of detail), one heap block the
// caller frees with kyFree; null (count 0) for a line without points. A point
// without a motion sample takes the time offset of the point before it.
TrackPointStat_S* BuildTrackPointArray(qelLine_C* line, int& count);
// Deletes the drift points of the line; returns how many.
int RemoveDriftPoints(qelLine_C* line);
// RemoveDriftPoints, then the line's level of detail is rebuilt.
int CorrectDriftPoints(qelLine_C* line);

// The recorded speed (km/h) of the point's motion sample; a point without one
// takes the last recorded speed before it in the array (0 when there is none).
double prjRecordedSpeed(const TrackPointStat_S* points, int i);
