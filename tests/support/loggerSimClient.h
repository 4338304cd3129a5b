// A bare client of the simulated logger for tests that talk to it directly,
// without the program's serial and protocol code: opens the slave path raw,
// sends framed sentences and binary packets, and reads what comes back.
#pragma once

#include <string>
#include <vector>

#include "loggerSimWire.h"
#include "testWait.h"

namespace loggersim {

class LoggerSimClient {
public:
  explicit LoggerSimClient(const std::string& path);
  ~LoggerSimClient();
  LoggerSimClient(const LoggerSimClient&) = delete;
  LoggerSimClient& operator=(const LoggerSimClient&) = delete;

  bool IsOpen() const { return m_fd >= 0; }
  void Close();

  bool Send(const std::string& body);
  bool SendRaw(const std::string& bytes);

  // The next sentence within realTimeoutMs (false on time-out or hang-up);
  // sentences with a wrong checksum are returned too, marked.
  bool Next(WireSentence& out, int realTimeoutMs);
  // The next sentence whose body starts with prefix; others are skipped.
  bool WaitFor(const std::string& prefix, WireSentence& out, int realTimeoutMs);
  // Sends body and returns the body of the first reply starting with
  // replyPrefix, or "" when none came in time.
  std::string Ask(const std::string& body, const std::string& replyPrefix, int realTimeoutMs = testenv::kWaitMs);
  // The next binary packet (AGPS mode).
  bool NextPacket(WirePacket& out, int realTimeoutMs);
  // Whatever arrives within realTimeoutMs, raw.
  std::string Drain(int realTimeoutMs);
  // The raw bytes up to and including the first `until`; all bytes read
  // when it did not come in time. Bytes after it stay for the next read.
  std::string ReadUntil(const std::string& until, int realTimeoutMs = testenv::kWaitMs);

  // A read failed because the other side went away.
  bool HungUp() const { return m_hungUp; }

private:
  // Appends what arrives within realTimeoutMs to m_in; false on time-out or error.
  bool i_Fill(int realTimeoutMs);

  int m_fd = -1;
  bool m_hungUp = false;
  std::string m_in;
  SentenceReader m_reader;
  BinaryPacketReader m_packets;
};

} // namespace loggersim
