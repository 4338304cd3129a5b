// The one road from decoded log points into a project. Every device line
// (the main loggers' log memory, full log records, flat track-point records,
// the VOSKARIN and KESTORA track memories) turns its records into
// LogImportPoint_S values and hands them to a LogTrackBuilder, which makes
// the tracks, track points and POIs in the import target, reports progress,
// and takes its tracks back when the import fails or is cancelled.
#pragma once

#include <cstdint>
#include <vector>

#include "DeviceResult.h"
#include "kyAStr.h"
#include "kyFileTime.h"
#include "kyGeo.h"
#include "kyWStr.h"
#include "qelRecords.h"

class kyPtrList_C;
class qelProj_C;
class qelType_C;
class qelLine_C;
class qelPOI_C;
class qelWayPoint_C;

// Where an import writes: the project and the types of the tracks and POIs it
// makes, named by the caller. A POI type left null is the project's own
// "Place Mark" type, looked up when the first POI is made.
struct LogImportTarget_S {
  qelProj_C* proj = nullptr;
  qelType_C* lineType = nullptr;
  qelType_C* poiType = nullptr;

  // The project's route type for tracks and its "Place Mark" type for POIs.
  static LogImportTarget_S Of(qelProj_C* proj);
  // The "Place Mark" type when none was given (made in the project when missing).
  qelType_C* ResolvePoiType();
};

// One decoded point as the project stores it.
struct LogImportPoint_S {
  kyGeoPoint_S pos;     // longitude, latitude, height in metres
  kyFileTime_S time;    // UTC
  double speed = 0;     // km/h
  double temperature = 0, pressure = 0, heartRate = 0, cadence = 0;
  int32_t order = 0;
  int gx = 0, gy = 0, gz = 0;  // raw motion-sensor counts (64 to a unit)
};

// "Track2024/03/02_00:30" from the start time (local or UTC), with the prefix
// (plain bytes, each widened to one character) in place of "Track" when one
// is given. Fields that cannot be had print as 0 and -1.
kyWStr_C LogTrackName(const kyAStr_C& prefix, const kyFileTime_S& start, bool localTime);
// "Lat:%f, Lon:%f, Ele:%f", the name of a POI made from a log point.
kyWStr_C LogPoiName(double latitude, double longitude, double height);

class LogTrackBuilder {
public:
  // Each track made is appended to `created`; the line colours continue
  // after the lines the project already has.
  LogTrackBuilder(const LogImportTarget_S& target, kyPtrList_C& created);
  LogTrackBuilder(const LogTrackBuilder&) = delete;
  LogTrackBuilder& operator=(const LogTrackBuilder&) = delete;

  // Reports from progress.pos towards progress.max (code 104 with the colour
  // counter) over `count` source items: at each new track and, with
  // stepReports, whenever the position has moved 5 past the last report.
  // Without this call nothing is reported.
  void ReportProgress(DeviceProgress_S& progress, int count, bool stepReports);
  // The position after source item `index`: at most one below the maximum.
  int Position(int index) const;

  // True when the point at `time` must open a new track: no track yet, a
  // gap above gapUnits (100 ns units; 0: never) after the last track point,
  // or, with backwardsSplits, any step back in time.
  bool NeedsTrack(const kyFileTime_S& time, int64_t gapUnits, bool backwardsSplits) const;
  // Finishes the current track (zoom levels) and opens a new one; false when
  // it cannot be made (result 10) or the report of it is cancelled (12).
  bool StartTrack(const kyWStr_C& name, const kyFileTime_S& start, int position);
  // The step report; false when cancelled (result 12).
  bool Advance(int position);

  // Appends to the current track and makes the point the last track time.
  qelWayPoint_C* AddPoint(const LogImportPoint_S& point);
  // The same, written later with the points queued beside it: each row of a
  // run is written once. Starting a track, AddPoint and Finish write the run.
  void QueuePoint(const LogImportPoint_S& point);
  // A POI at the position, tied to the track point when one is given.
  qelPOI_C* AddPoi(const kyWChar* name, qelWayPoint_C* at, const kyGeoPoint_S& pos, const kyFileTime_S* time);

  void CountImported() { ++m_imported; }
  int Imported() const { return m_imported; }
  qelLine_C* Track() const { return m_track; }
  // The time of the last track point as a file-time value (0 before any).
  int64_t LastTime() const { return m_lastTime; }
  // Ends the import with result 10.
  void Fail() { m_result = DEVRES_PROJECT_WRITE; }

  // Nothing imported gives 13; after 10 or 12 the tracks this import made
  // are deleted and taken off the created list; otherwise the last track
  // gets its zoom levels. The progress is left at its maximum.
  DeviceResult Finish();

private:
  bool i_Report(int position);
  // Writes the queued points; the last one made, or null.
  qelWayPoint_C* i_WriteRun();

  LogImportTarget_S m_target;
  kyPtrList_C& m_created;
  int m_createdBefore = 0;
  int m_colorCounter = 0;
  qelLine_C* m_track = nullptr;
  std::vector<qelLoggedFix_S> m_run;
  std::vector<qelWayPoint_C*> m_runPoints;
  int64_t m_lastTime = 0;
  int m_imported = 0;
  DeviceResult m_result = DEVRES_OK;
  DeviceProgress_S* m_progress = nullptr;
  bool m_stepReports = false;
  int m_base = 0;
  double m_step = 0;
  int m_lastReport = 0;
};
