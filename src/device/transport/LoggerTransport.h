// The byte pipe under the logger protocol engine: what the engine's reader
// thread reads from and its commands write to. The serial port is one; tests
// put an in-memory logger in its place, so the engine's waits, resends and
// reply handling run without a pseudo-terminal.
#pragma once

#include <cstdint>

class LoggerTransport_I {
public:
  virtual ~LoggerTransport_I() = default;
  // The bytes written; -1 on an error.
  virtual int Write(const void* bytes, uint32_t count) = 0;
  // Received bytes waiting to be read; -1 on an error.
  virtual int BytesWaiting() = 0;
  // Up to count waiting bytes: the number read, 0 when none, -1 on an error.
  virtual int Read(void* bytes, uint32_t count) = 0;
};
