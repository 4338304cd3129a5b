// CDeviceProbe: opens one candidate port, asks the logger for its model name
// ("PZEV000,ZEV", answered by PZEV001,<name>) and looks the name up in the
// model table of the vendor. Short-lived: it either identifies a model and
// hands its open port on (ReleasePort), or fails and closes the port.
//
// The probe reads through a protocol engine with handlers of its own, so the
// sentence parsing and the wait are those of every other command.
#pragma once

#include <atomic>
#include <functional>
#include <cstdint>

#include "CLoggerProtocol.h"
#include "DeviceResult.h"

class CDeviceProbe {
public:
  // Time-out per query and number of queries of the identification.
  static constexpr int kQueryTimeoutMs = 3000;
  static constexpr int kQuerySends = 3;
  // How long the probe gives a freshly opened logger to start talking.
  static constexpr int kWarmUpMs = 1000;

  CDeviceProbe(int vendorType, int portNumber, int baud);
  ~CDeviceProbe();
  CDeviceProbe(const CDeviceProbe&) = delete;
  CDeviceProbe& operator=(const CDeviceProbe&) = delete;

  // 0 identified, 1 the port did not open (or its line settings could not be
  // applied), 14 the port opened but no model was identified (the port is
  // closed again), 12 when the cancel check said so while the probe waited
  // (the port closed again). Reports code 105 with the port number at the
  // start and, at the range's maximum, at the end.
  DeviceResult Open(DeviceProgress_S& progress);
  // The same over a transport that is not a serial port (a logger in memory),
  // which stays the caller's: 1 when it is null.
  DeviceResult OpenOn(LoggerTransport_I* transport, DeviceProgress_S& progress);
  // Sends the identification query (up to three times, 3 s apart) and matches
  // the answer; the answer must have exactly two fields.
  bool Identify(int& modelId);
  // Stops the reader and hands the open port to the caller; null when none.
  CSerialPort* ReleasePort();
  // Stops the reader, closes and deletes the port.
  void Close();

  int GetVendorType() const { return m_vendorType; }
  int GetPortNumber() const { return m_portNumber; }
  int GetBaud() const { return m_baud; }
  int GetModelId() const { return m_modelId; }
  bool IsOpen() const { return m_engine.IsAttached(); }

  // Traffic trace of the identification (null: none).
  void SetTrace(LoggerTraceFn fn) { m_trace = std::move(fn); }
  // Asked on every poll of the probe's waits (the warm-up and each query);
  // once it says true they end at once. Null: the waits run out.
  void SetCancelCheck(std::function<bool()> check) { m_engine.SetCancelCheck(std::move(check)); }

private:
  // Attaches the engine (attach gives 0 on success) with the probe's trace,
  // lets the logger start talking and identifies it.
  DeviceResult i_AttachAndIdentify(const std::function<int()>& attach);

  int m_vendorType;
  int m_portNumber;
  int m_baud;
  int m_modelId = -1;
  // Device-clock time of the last sentence received, -1 before the first.
  std::atomic<int64_t> m_lastSentence{-1};
  LoggerTraceFn m_trace;
  CLoggerProtocol m_engine;
};
