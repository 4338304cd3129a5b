// Import of NMEA 0183 text logs (".nma" files a logger writes to its own
// drive) into the open project as tracks.
//
// Each file is read in blocks and cut into lines (CR LF as LF, a Ctrl-Z ends
// the data, a last line without LF is taken whole, a line over 4,096
// characters is skipped to its end); every line goes through
// the device code's NMEA framing, which drops sentences with a bad checksum.
// The fixes of valid RMC sentences become track points, one fix late: a fix
// stays pending while the GGA and GLL sentences after its RMC refine its
// position and bring the altitude. Tracks split where two fixes are further
// apart than the gap. A line holding "LOG NOW" turns the next stored fix into
// a placemark. Per file a new track starts and GGA and GLL wait for the
// file's first valid RMC.
//
// The state between files and imports (last fix time, speed, altitude, track
// colour counter) is one process-wide object; tests reset it.
#pragma once

#include <cstdint>
#include <vector>

#include "DeviceResult.h"
#include "kyFileTime.h"
#include "kyWStr.h"

class kyPtrList_C;
class qelLine_C;

struct NmeaImportState_S {
  qelLine_C* track = nullptr;
  // The pending fix; an all-zero position means none.
  double pendingLat = 0, pendingLon = 0, pendingSpeed = 0, pendingAlt = 0;
  kyFileTime_S pendingTime;
  kyFileTime_S lastFixTime;
  bool haveLastFix = false;
  // Date of the last valid RMC of the file (year 0: none yet).
  int day = 0, month = 0, year = 0;
  double speedKmh = 0;
  double altitude = 0;
  int64_t gapSeconds = 0;
  bool logNow = false;
  int trackCounter = 0;
  kyPtrList_C* result = nullptr;
};

NmeaImportState_S& NmeaImportState();
void ResetNmeaImportState();

class NmeaLogImporter_C {
public:
  NmeaLogImporter_C(DeviceProgressFn progress = nullptr, void* userData = nullptr)
      : m_progress(progress), m_userData(userData)
  {
  }

  // Imports the files in order into the open project; every finished track
  // is appended to result. gapValue: minutes, or seconds when the option
  // SeparateTrackTimeUnit is set. 13 when no path is given, else 0.
  DeviceResult ImportPaths(const std::vector<kyWStr_C>& paths, kyPtrList_C& result, int gapValue);

private:
  DeviceProgressFn m_progress;
  void* m_userData;
};

// One file; messages "Open file %s fail" for a file that cannot be read.
void ImportNmeaLogFile(const kyWChar* path, kyPtrList_C& result, DeviceProgressFn progress, void* userData,
                       int index, int count);
