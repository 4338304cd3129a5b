// The formats the track export writes, in one table: the name the save
// dialog shows, the extension that picks the format (compared exactly and
// case-sensitively) and the writer. The "exportTrack" command and the Export
// Tracks dialog both read it, so a format is added in one place.
#pragma once

#include <span>

#include "kyWStr.h"

class kyPtrList_C;
class qelProj_C;

struct TrackExportFormat_S {
  unsigned nameId;      // string of its name in the save dialog's filter, "GPX File"
  const kyWChar* ext;   // without the dot, "gpx"
  // Writes the lines of the project to the file; true when it was written.
  // A writer may ask the user first (KML asks whether to simplify).
  bool (*write)(qelProj_C* proj, const kyWChar* file, kyPtrList_C* lines);
};

// The formats in the save dialog's order.
std::span<const TrackExportFormat_S> TrackExportFormats();
// The format of an extension; null for one the table does not hold.
const TrackExportFormat_S* FindTrackExportFormat(const kyWChar* ext);
// The save dialog's filter ("GPX File (*.gpx)|*.gpx|...||", the names in the
// interface language) and its
// default-extension text ("gpx nmea kml csv").
kyWStr_C TrackExportFilter();
kyWStr_C TrackExportDefaultExt();
