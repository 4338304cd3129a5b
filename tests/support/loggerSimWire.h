// The simulated logger's own sentence framing, kept apart from the program's
// transport so that each checks the other: "$", the body, "*", two upper-case
// hexadecimal digits of the XOR of the body, CR LF. Also the binary packets of
// the logger's AGPS mode (0x04 0x24, a 16-bit length of the whole packet, the
// command id and data, an XOR checksum, CR LF).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace loggersim {

// XOR of every byte of the body.
uint8_t BodyChecksum(const std::string& body);
// "$" body "*" checksum CR LF; with corrupt set the checksum is deliberately wrong.
std::string FrameSentence(const std::string& body, bool corrupt = false);
// The body's fields split at ","; the first field is the address with its number.
std::vector<std::string> SplitFields(const std::string& body);
// Upper-case hexadecimal text of the bytes, two digits a byte.
std::string ToHex(const uint8_t* data, size_t size);
// Value of hexadecimal text (either case); false for empty or other characters.
bool ParseHex(const std::string& text, uint32_t& value);
// Value of decimal text with an optional sign; false for anything else.
bool ParseInt(const std::string& text, long long& value);

// One sentence taken off the line.
struct WireSentence {
  std::string body;
  bool checksumOk = false;
};

// Takes sentences apart byte by byte. A "$" always starts a new sentence, a
// line without "*" and two digits is dropped, and so is a body longer than
// the limit (garbage without line ends cannot grow it without bound).
class SentenceReader {
public:
  enum { kMaxBody = 8192 };
  // Feeds one byte; true when it completed a sentence (then in `out`).
  bool Feed(uint8_t byte, WireSentence& out);
  void Reset();

private:
  enum State { Idle, Body, Digit1, Digit2, End };
  State m_state = Idle;
  std::string m_body;
  int m_checksum = 0;
};

// A binary packet of the AGPS mode: 0x04 0x24, length (LE, whole packet),
// command id (LE), data, checksum = XOR of bytes 2 .. length-4, CR LF.
std::vector<uint8_t> BuildBinaryPacket(uint16_t commandId, const std::vector<uint8_t>& data);

struct WirePacket {
  std::vector<uint8_t> bytes; // the whole packet
  uint16_t commandId = 0;
  bool checksumOk = false;
};

class BinaryPacketReader {
public:
  enum { kMaxPacket = 4096 };
  bool Feed(uint8_t byte, WirePacket& out);
  void Reset();

private:
  std::vector<uint8_t> m_bytes;
  uint16_t m_length = 0;
};

} // namespace loggersim
