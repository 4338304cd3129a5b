// A pseudo-terminal pair for serial tests: the test (or a simulated device)
// holds the master end, the code under test opens the slave path as its
// serial port.
//
// The slave's line is put in raw mode at once, so nothing written before the
// code under test opens the port is echoed or edited. A slave descriptor is
// kept open for the pair's life (unless asked not to), so the master does not
// read a hang-up while the port is closed between operations.
#pragma once

#include <cstddef>
#include <string>

#include "testWait.h"

namespace testenv {

class PtyPair {
public:
  explicit PtyPair(bool holdSlave = true);
  ~PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  bool ok() const { return master_ >= 0; }
  int master() const { return master_; }
  // "/dev/pts/N".
  const std::string& slavePath() const { return slavePath_; }
  // "N=/dev/pts/M", an entry for MIRELTA_PORTS.
  std::string PortEntry(int number) const;

  // Writes all bytes to the master end; false on an error.
  bool Write(const void* data, size_t size);
  bool Write(const std::string& bytes) { return Write(bytes.data(), bytes.size()); }
  // Reads what arrives at the master within realMs milliseconds of silence
  // after the last byte (or of the call when nothing comes).
  std::string ReadFor(int realMs);
  // Reads until the bytes read contain `until` or realMs milliseconds pass.
  std::string ReadUntil(const std::string& until, int realMs);
  // The same at the slave end, through a descriptor of its own: shows that
  // bytes written to the master are still waiting unread in the line.
  std::string ReadSlaveUntil(const std::string& until, int realMs = kWaitMs);
  // Bytes written at either end that the other has not read yet (those
  // towards the slave only while the pair holds its slave descriptor).
  int Unread() const;
  // Closes the master end: the port sees a hang-up.
  void CloseMaster();
  // Drops the slave descriptor held since construction.
  void ReleaseSlave();

private:
  int master_ = -1;
  int slave_ = -1;
  std::string slavePath_;
};

// A framed logger sentence: "$", body, "*", the XOR of the body in two
// upper-case hexadecimal digits, CR LF.
std::string FrameSentence(const std::string& body);

}  // namespace testenv
