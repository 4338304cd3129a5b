// The logger engine's transport over a serial port: owns the open port and
// the reader thread that hands received bytes to the engine.
//
// The reader asks the port for queued bytes only, so a read never blocks; it
// naps 50 device milliseconds when nothing is queued. Serial errors never
// escape: a failed write is reported to the writer (whose command then runs
// into its time-out), a failed read leaves the reader polling. A port whose
// device has gone (hung up) is asked about by Gone() itself, so a waiting
// command learns it on its next poll; the reader ends when it meets one.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "CSerialPort.h"
#include "LoggerTransport.h"

class LoggerSerialTransport : public LoggerTransport_I {
public:
  enum { kReadBufferSize = 4352 };

  // Takes over an open port (owned from here until ReleasePort or the end)
  // and sets the engine's time-outs and queue sizes on it.
  explicit LoggerSerialTransport(CSerialPort* port);
  ~LoggerSerialTransport() override;
  LoggerSerialTransport(const LoggerSerialTransport&) = delete;
  LoggerSerialTransport& operator=(const LoggerSerialTransport&) = delete;

  int Write(const void* bytes, uint32_t count) override;
  void Start(Receiver receiver) override;
  void Stop() override;
  bool Gone() const override;

  // Changes the local line speed (921600 with hardware flow control, others
  // with XON/XOFF); only while stopped. 0 on success, 1 on a serial error.
  int SetLineSpeed(int baud);
  CSerialPort* Port() const { return m_port; }
  // Stops the reader and hands the open port over; null afterwards.
  CSerialPort* ReleasePort();

private:
  void i_Run();

  CSerialPort* m_port;
  Receiver m_receiver;
  std::atomic<bool> m_stop{false};
  // Sticky: a hung-up line never comes back.
  mutable std::atomic<bool> m_gone{false};
  std::thread m_reader;
  uint8_t m_buffer[kReadBufferSize] = {};
};
