/*
 * Frames NMEA sentences and sends them through a pseudo-terminal, either at once or at line speed.
 * Good and bad sentences share one framing function and differ only in the value XORed into the
 * checksum.
 */
#include "nmeaTalker.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace nmeasim {

namespace {

std::string Frame(const std::string& body, unsigned char delta)
{
  unsigned char sum = 0;
  for (unsigned char c : body)
    sum ^= c;
  // Zero leaves the checksum as it is; any other delta changes it, so a bad sentence cannot match
  // by chance.
  sum ^= delta;
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02X", sum);
  return "$" + body + "*" + hex + "\r\n";
}

}  // namespace

std::string Sentence(const std::string& body)
{
  return Frame(body, 0);
}

std::string BadSentence(const std::string& body)
{
  return Frame(body, 0x5A);
}

NmeaTalker::NmeaTalker() : pty_(true) {}

std::string NmeaTalker::PortEntry(int number, const std::string& description) const
{
  std::string entry = pty_.PortEntry(number);
  if (!description.empty())
    entry += "|" + description;
  return entry;
}

bool NmeaTalker::SendPaced(const std::string& bytes)
{
  // 4800 baud, 8N1: about 2083 microseconds a byte.
  for (char c : bytes) {
    if (!pty_.Write(&c, 1))
      return false;
    std::this_thread::sleep_for(std::chrono::microseconds(2083));
  }
  return true;
}

}  // namespace nmeasim
