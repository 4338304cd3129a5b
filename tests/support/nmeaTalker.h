// A simple NMEA talker for receiver tests: a GPS receiver on the master end
// of a pseudo-terminal that sends sentences when told to.
#pragma once

#include <string>

#include "ptyPair.h"

namespace nmeasim {

// "$" + body + "*" + the XOR of the body in two upper-case hex digits + CR LF.
std::string Sentence(const std::string& body);
// The same with a checksum that does not match.
std::string BadSentence(const std::string& body);

class NmeaTalker {
public:
  NmeaTalker();

  bool ok() const { return pty_.ok(); }
  // "N=/dev/pts/M|description" for MIRELTA_PORTS.
  std::string PortEntry(int number, const std::string& description = std::string()) const;
  // Sends bytes at once.
  bool Send(const std::string& bytes) { return pty_.Write(bytes); }
  bool SendSentence(const std::string& body) { return Send(Sentence(body)); }
  // Sends bytes one by one at the pace of a 4800-baud line (10 bits a byte).
  bool SendPaced(const std::string& bytes);
  // What the receiver sent, read until it contains `until` or realMs pass.
  std::string ReadUntil(const std::string& until, int realMs) { return pty_.ReadUntil(until, realMs); }
  // Reads at the receiver's end of the line what is still waiting there.
  std::string ReadUnreadUntil(const std::string& until) { return pty_.ReadSlaveUntil(until); }
  // Hangs up the line.
  void HangUp() { pty_.CloseMaster(); }

private:
  testenv::PtyPair pty_;
};

}  // namespace nmeasim
