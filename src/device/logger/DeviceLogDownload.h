// The "Read Device Log" operation: the whole log memory of the logger is read
// into a raw copy in the project folder, decoded into log points, and handed
// to the import step that turns the points into tracks and POIs of the
// project.
//
// The raw copy is named from the prefix (the project folder with its
// trailing "/") and the local time, "yyyymmdd_hhmmss.bin"; an existing copy is
// never replaced: the new one gets "_1", "_2" ... before the extension. When no
// copy can be made the bytes go to memory. The copy is made before the logger
// is searched and keeps the bytes read whatever happens afterwards; only a
// read that finished is decoded and imported.
#pragma once

#include <cstdint>
#include <functional>

#include "CDeviceSession.h"
#include "DeviceResult.h"
#include "DeviceSettings.h"
#include "LogPoint.h"
#include "LogStream.h"
#include "kyAStr.h"
#include "kyWStr.h"

// The import step: builds the project's tracks and POIs from the decoded
// points. deviceName is the logger's name (the prefix of the track names),
// empty when it has none; progress stands at 90 with maximum 100 and the step
// leaves it at 100. Returns 0, 10 (the project could not be written), 12
// (cancelled) or 13 (nothing imported).
using LogImportFn =
    std::function<DeviceResult(LogPointBuffer& points, const kyAStr_C& deviceName, DeviceProgress_S& progress)>;

// Reads, keeps, decodes and imports the log. rawCopyPrefix may be null or
// empty (no copy is kept); settings (may be null) receives the settings read
// during the download, also when it failed; rawCopyPath (may be null) the
// name of the copy made, empty when none. Without an import step the points
// are decoded and dropped. Results: the search's, 18 for a model no reader
// serves, the reader's (2, 3 when the memory could not be read, 12, ...), 19 when the log holds no point and its
// records are in the low-precision layout, 13 when it holds no point, else the
// import step's.
DeviceResult DownloadLog(CDeviceSession& session, const kyWChar* rawCopyPrefix, DeviceSettings_S* settings,
                         const LogImportFn& import, kyWStr_C* rawCopyPath = nullptr);

// Creates a new raw copy for the local time of `now` (seconds since 1970):
// opened for reading and writing, never over an existing file. False when no
// name could be created.
bool CreateRawCopy(const kyWChar* prefix, int64_t now, LogFileStream& file, kyWStr_C& path);
