// The AGPS operations of a logger connection: how long the logger's
// assisted-GPS data is valid, clearing it, and loading fresh data fetched from
// the AGPS server. Each is a whole operation on a CDeviceSession: it finds and
// identifies the logger, works, and closes the port before it returns. Models
// without AGPS give 18.
#pragma once

#include <string>

#include "AgpsInfo.h"
#include "CDeviceSession.h"
#include "DeviceResult.h"

// Reads the validity the logger reports (range 10 to 100, code 106; final
// report 108); 3 when the logger does not answer the query.
DeviceResult QueryAgpsStatus(CDeviceSession& session, AgpsInfo_S& info);
// Clears the logger's AGPS data (range 10 to 100, code 108).
DeviceResult ClearAgps(CDeviceSession& session);
// Fetches the data file into a scratch folder of its own, loads it into the
// logger (range 40 to 100, code 113) and fills info with the file's days and
// validity. 15 when no scratch folder could be made, the file could not be
// fetched or opened, or it is not EPO data; the logger is then left in
// sentence mode. The file and its folder are removed afterwards.
DeviceResult UpdateAgps(CDeviceSession& session, AgpsInfo_S& info);

// A new private scratch folder (mode 0700) under the system's temporary
// folder; empty when none could be made.
std::string MakeAgpsScratchFolder();
