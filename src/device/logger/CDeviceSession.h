// CDeviceSession: the one entry point through which the rest of the program
// talks to a GPS logger. A small value the caller fills with Init and then
// asks for one operation at a time; every operation finds and opens the
// device, identifies its model, works through the layer that model needs and
// closes the port before it returns. Nothing stays open between two calls.
//
// Operations run on the caller's thread and block it; progress goes to the
// caller's DeviceProgressFn on that thread.
#pragma once

#include <cstdint>
#include <functional>

#include "CDeviceProbe.h"
#include "CLoggerProtocol.h"
#include "DeviceModel.h"
#include "DeviceResult.h"

class kyAStr_C;
class kyPtrList_C;
class LogPointBuffer;
class qelProj_C;
class qelType_C;

class CDeviceSession {
public:
  static constexpr int kDefaultBaud = 115200;

  int32_t vendorType = VENDOR_ZEV;
  bool autoScan = false;
  DeviceProgress_S progress;
  int32_t comPort = 0;
  int32_t baud = kDefaultBaud;
  // A transport in place of the serial port (a logger in memory; null: the
  // port). While set, identification and operations go through it; the port
  // settings and the search stay as they are. It stays the setter's.
  LoggerTransport_I* transport = nullptr;

  // Stores the values; progress position 0, maximum 100; baud 115200.
  CDeviceSession& Init(int vendor, bool scan, int port, DeviceProgressFn fn, void* userData);
  // Init with vendor type 3 and the auto-scan switch and COM port of the options.
  CDeviceSession& InitFromOptions(DeviceProgressFn fn, void* userData);

  // With auto-scan and a rescan asked: searches again (the port found is
  // closed at once) and tells whether a logger was found; otherwise true.
  // Either way gives comPort and 115200.
  bool GetConnection(int& port, int& linkBaud, bool rescan);

  // Finds, opens and identifies the logger: on the configured port, or by
  // scanning the ports of the known USB-serial drivers. The probe returned is
  // the caller's; null with the result set when none was found (1, or 14 when
  // a scanned port answered but is no supported model). The probes' waits ask
  // the progress record's cancel query on every poll: once it says true the
  // search ends at once with 12, whatever it waited for.
  CDeviceProbe* FindDevice(DeviceResult& result);

  // The pattern of every logger operation: position 100 (no final report
  // owed), FindDevice, the operation's range (first < 0 leaves it), the model
  // row (missing, or `supported` false: 18), the engine of the model's family
  // attached to the probe's port, `run`, the engine and probe destroyed, and a
  // final report at 100 with finalCode when the position is not 100 by then.
  // The engine's waits ask the progress record's cancel query on every poll
  // while `run` runs; a run that fails once it said so gives 12.
  using Supported = std::function<bool(const DeviceModel_S& row)>;
  using Operation = std::function<DeviceResult(CLoggerProtocol& engine, const DeviceModel_S& row)>;
  DeviceResult RunOperation(int first, int max, int finalCode, const Supported& supported, const Operation& run);

  // The log import step of the download: the points become tracks of
  // lineType in the project, split at gaps longer than gapSeconds (0 or less:
  // never), with POIs for marked points; each track made is appended to
  // `created` (null: a list of its own). Progress goes from progress.pos to
  // progress.max with code 104. 0, 10 a track could not be made, 12
  // cancelled, 13 nothing imported; after 10 or 12 the tracks this import
  // made are deleted and taken off `created` (tracks listed there before the
  // call stay).
  static DeviceResult BuildTracks(qelProj_C* proj, qelType_C* lineType, const LogPointBuffer& points,
                                  const kyAStr_C& namePrefix, kyPtrList_C* created, int gapSeconds,
                                  DeviceProgress_S& progress);

  // A trace of the sentences every operation sends and receives (null: none).
  void SetTrace(LoggerTraceFn fn) { trace = std::move(fn); }
  const LoggerTraceFn& Trace() const { return trace; }

private:
  // One probe opened on the port with a silent progress record.
  CDeviceProbe* i_Probe(int port, DeviceResult& result);

  LoggerTraceFn trace;
};
