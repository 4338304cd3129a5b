// A second form of the log import: flat track-point records that carry their
// own track starts, names and POI kinds, as some decoders deliver them.
#pragma once

#include <cstdint>

#include "DeviceResult.h"
#include "kyPtrList.h"
#include "kyWStr.h"

class qelProj_C;
class qelType_C;

enum LogTrackPointKind : uint32_t {
  LOGTP_TRACK = 0,      // a track point
  LOGTP_TRACK_POI = 1,  // a track point with a POI at it
  LOGTP_POI = 2,        // a POI only
};

struct LogTrackPoint_S {
  uint32_t kind = LOGTP_TRACK;
  uint32_t newTrack = 0;
  uint32_t valid = 0;
  int64_t time = 0;  // seconds since 1970 UTC
  double latitude = 0, longitude = 0;
  float height = 0, speed = 0;  // metres, km/h
  float heartRate = 0, cadence = 0, temperature = 0, pressure = 0;
  uint16_t milliseconds = 0;
  int16_t gx = 0, gy = 0, gz = 0;
  int16_t number = 0;
  // Interned in one pool that every record shares; null when not set.
  const kyWChar* name = nullptr;
  const kyWChar* trackName = nullptr;
  const kyWChar* text = nullptr;

  void SetPoi(int64_t t, double lat, double lon, float h, int16_t num, const kyWChar* poiName,
              const kyWChar* second);
  void SetTrackPoint(bool mark, int64_t t, double lat, double lon, float h, float spd, const kyWChar* pointName,
                     const kyWChar* second);
  // Marks the record as a track start (a flag of 0 counts as 1).
  void SetTrackStart(uint32_t flag, const kyWChar* name);
};

class LogTrackPointList {
public:
  static constexpr int kGrowBy = 8192;
  // With check set, only plausible records are added; withLatest bounds
  // their times to ten days after now (seconds since 1970).
  LogTrackPointList(bool check, bool withLatest, int64_t now);
  ~LogTrackPointList();
  LogTrackPointList(const LogTrackPointList&) = delete;
  LogTrackPointList& operator=(const LogTrackPointList&) = delete;

  // Sets kind 1 (poi false) or 2 and the new-track flag, then appends the
  // record when it passes the check. False when refused or out of memory.
  bool Add(const LogTrackPoint_S& rec, bool poi, bool newTrack);
  int GetCount() const { return count; }
  const LogTrackPoint_S& GetAt(int i) const { return items[i]; }
  bool Check(const LogTrackPoint_S& rec) const;

private:
  int count = 0;
  int capacity = 0;
  bool check = false;
  int64_t earliest = 0;
  int64_t latest = 0;
  LogTrackPoint_S* items = nullptr;
};

// Tracks and POIs from the records; each created track is appended to
// `created`. 0, 10 a track could not be made (no track remains), 13 nothing
// imported.
DeviceResult ImportLogTrackPoints(qelProj_C* proj, qelType_C* lineType, const LogTrackPointList& list,
                                  kyPtrList_C* created);
