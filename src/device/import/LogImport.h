// Turning decoded log points into objects of a project: tracks split at time
// gaps, their track points with motion samples, and POIs for the points the
// user marked on the logger. The three Add functions are the project work of
// LogTrackBuilder, which every device line imports through.
#pragma once

#include <cstdint>

#include "DeviceLogDownload.h"
#include "DeviceResult.h"
#include "LogPoint.h"
#include "LogTrackBuilder.h"
#include "kyAStr.h"
#include "kyFileTime.h"
#include "kyGeo.h"
#include "kyPtrList.h"
#include "kyWStr.h"

class qelProj_C;
class qelType_C;
class qelLine_C;
class qelPOI_C;
class qelWayPoint_C;

// The time of a log point as a FILETIME (100 ns units since 1601 UTC).
kyFileTime_S LogPointFileTime(const LogPoint_S& point);

// A new track named `name` with a style of its own (the default palette's
// colour at colorCounter, width 5, pattern 0) and `start` as its time; the
// counter then grows by 1. Null when an argument is missing or the line
// cannot be made.
qelLine_C* AddLogTrack(qelProj_C* proj, qelType_C* lineType, const kyWChar* name, const kyFileTime_S& start,
                       int& colorCounter);

// Appends a track point with its motion sample (speed in km/h; the raw
// motion-sensor values are stored divided by 64) at the end of the track.
// Null when project or track is missing or the point cannot be made.
qelWayPoint_C* AddLogTrackPoint(qelProj_C* proj, qelLine_C* track, const LogImportPoint_S& point);
// The same with the values one by one.
qelWayPoint_C* AddLogTrackPoint(qelProj_C* proj, qelLine_C* track, const kyGeoPoint_S& pos,
                                const kyFileTime_S& time, double speed, double temperature, double pressure,
                                double heartRate, double cadence, int32_t order, int gx, int gy, int gz);

// A POI of the target's POI type (the project's "Place Mark" type when none
// is named) with the icon "push_to_log.png", its time when one is given, and,
// with a track point, a via point tying it to that point on the point's line.
// Null on failure.
qelPOI_C* AddLogPoi(LogImportTarget_S& target, const kyWChar* name, qelWayPoint_C* point, const kyGeoPoint_S& pos,
                    const kyFileTime_S* time);
// The same into the project's own "Place Mark" type.
qelPOI_C* AddLogPoi(qelProj_C* proj, const kyWChar* name, qelWayPoint_C* point, const kyGeoPoint_S& pos,
                    const kyFileTime_S* time);

// Empties the list, deleting each line with its points, motion samples, via
// points and the POIs of those via points.
void DeleteLogTracks(kyPtrList_C& tracks);
// Empties the list, deleting each POI.
void DeleteLogPois(kyPtrList_C& pois);

// A new, private scratch folder in the system's temporary folder (TMPDIR,
// else /tmp), without a trailing separator; empty when none could be made.
kyWStr_C MakeTempFolder();

// Builds tracks and POIs from the points (CDeviceSession::BuildTracks does
// the work; this name is kept for its callers). Each created track is appended to
// `created` (may be null: then a local list is used). gapSeconds above 0
// starts a new track after a longer gap. Progress is reported inside
// [progress.pos, progress.max] with code 104 and left at the maximum.
// Results: 0, 10 a track could not be made, 12 cancelled, 13 nothing
// imported. After 10 or 12 no track of this import remains.
DeviceResult BuildTracks(qelProj_C* proj, qelType_C* lineType, const LogPointBuffer& points,
                         const kyAStr_C& namePrefix, kyPtrList_C* created, int gapSeconds,
                         DeviceProgress_S& progress);

// The import step of the log download bound to a project: the downloaded
// points become tracks of `lineType` (the logger's name as the track-name
// prefix), collected in `created`. The project, type and list must outlive
// the download.
LogImportFn MakeLogImport(qelProj_C* proj, qelType_C* lineType, kyPtrList_C* created, int gapSeconds);
