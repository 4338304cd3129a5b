// The byte pipe under the logger protocol engine: the engine writes its
// sentences to it and is handed every byte the line receives. The serial port
// with its reader thread is one (LoggerSerialTransport); tests put an
// in-memory logger in its place, so the engine's waits, resends and reply
// handling run without a pseudo-terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

class LoggerTransport_I {
public:
  // Takes received bytes in the order the line delivered them; never called
  // twice at once.
  using Receiver = std::function<void(const uint8_t* bytes, size_t count)>;

  virtual ~LoggerTransport_I() = default;
  // The bytes written; -1 on an error. Received bytes may reach the receiver
  // before this returns.
  virtual int Write(const void* bytes, uint32_t count) = 0;
  // Hands every byte received from now on to receiver, until Stop.
  virtual void Start(Receiver receiver) = 0;
  // When this returns, the receiver is not running and will not be called.
  virtual void Stop() = 0;
  // Whether the line has gone for good (its device was pulled out): nothing
  // written will ever be answered, so waiting for an answer is pointless.
  // Any thread may ask; once true it stays true.
  virtual bool Gone() const { return false; }
};
