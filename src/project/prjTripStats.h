// Trip statistics of one track: distances, times, speeds, climbs and grades,
// split into uphill, downhill and level stretches, and the simplified
// altitude profile (height over distance) they are taken along.
//
// Every quotient whose divisor is a time is 0 when that time has no whole
// second, and every grade whose divisor is a length is 0 when that length is
// 0: no output is ever infinite or NaN.
#pragma once

#include <cstdint>

#include "kyFileTime.h"

class kyWStr_C;
class qelLine_C;
class qelWayPoint_C;

struct TrackSummary_S {
  double distance;             // km
  kyFileTime_S startTime;      // UTC
  kyFileTime_S endTime;        // UTC
  int64_t totalTime;           // 100-ns units; one hour when the start lies after the end
  double avgSpeed;             // km/h
  double avgMovingSpeed;       // km/h
  double maxSpeed;             // km/h; recorded speeds below 0 or above 3000 count as 0
  double totalAscent;          // m
  double totalDescent;         // m, positive
  int64_t movingTime;
  int64_t stoppedTime;
  double uphillDistance;       // km of segments above 3.5 %
  double downhillDistance;     // km of segments below -3.5 %
  double levelDistance;        // km
  int64_t uphillTime;          // moving time within those segments
  int64_t downhillTime;
  int64_t levelTime;
  double uphillSpeed;          // km/h
  double downhillSpeed;
  double levelSpeed;
  double ascentRate;           // m/min of uphill time
  double descentRate;          // m/min of downhill time
  double maxClimbRate;         // m/min of one rising segment's moving time
  double maxDescentRate;       // m/min, positive
  double avgGrade;             // %
  double avgUphillGrade;       // %
  double avgDownhillGrade;     // %, negative
  double startAltitude;        // m; 0 below -200
  double endAltitude;          // m; 0 below -200
  double maxAltitude;          // m
  double minAltitude;          // m; of the altitudes above -200
  double steepestUphillGrade;  // % below 20
  double steepestDownhillGrade;  // % above -20
};

struct AltProfilePoint_S {
  double altitude;    // m; 0 below -500
  double distance;    // m along the line
  double grade;       // % of the kept stretch the point lies in
  uint8_t kept;       // 1 when the simplification keeps the point
  qelWayPoint_C* point;
  int32_t gradeClass; // 0 uphill (above 2 %), 1 downhill (below -2 %), 2 level
  double distanceKm;
  int64_t timeOffset; // 100-ns units after the first point's log time
  double ascent;      // m of climb of the kept points up to this one
};

// Fills the summary; nothing for a null line or one without points (the
// caller clears the record first).
void CalcTrackSummary(qelLine_C* line, TrackSummary_S& summary);
// "%dhr %.2dmin %.2dsec", or "%dhr %.2dmin %.1fsec" when there are milliseconds.
void FormatDuration(int64_t span, kyWStr_C& text);
// The profile of the line's points (one heap block the caller frees with
// kyFree); null with count 0 for a line without points. Points that no kept
// stretch covers have grade 0 and the level class.
AltProfilePoint_S* BuildAltitudeProfile(qelLine_C* line, int& count);
// Douglas-Peucker in the plane of distance and altitude (metres): sets the
// kept flags. Where a stretch has no chord (its ends coincide) the plain
// distance to its first point is measured.
void SimplifyPolyline(AltProfilePoint_S* points, int count, double tolerance);
