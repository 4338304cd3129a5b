/*
 * Builds and takes apart the two wire formats of the simulated logger, text sentences and binary
 * packets. The builders return a whole frame at once, while the two readers take one byte a call
 * and keep their progress in members, so a frame may arrive in pieces of whatever size. Both
 * readers report a complete frame even when its checksum is wrong and leave the verdict to
 * checksumOk. Input that breaks the framing is dropped without a report.
 */
#include "loggerSimWire.h"

namespace loggersim {

namespace {

int HexDigit(uint8_t c)
{
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return -1;
}

const char kDigits[] = "0123456789ABCDEF";

} // namespace

uint8_t BodyChecksum(const std::string& body)
{
  uint8_t sum = 0;
  for (unsigned char c : body)
    sum ^= c;
  return sum;
}

std::string FrameSentence(const std::string& body, bool corrupt)
{
  uint8_t sum = BodyChecksum(body);
  if (corrupt)
    sum ^= 0xFF; // both digits differ from the right ones
  std::string s;
  // The 6 extra bytes are "$", "*", two digits, CR and LF.
  s.reserve(body.size() + 6);
  s += '$';
  s += body;
  s += '*';
  s += kDigits[sum >> 4];
  s += kDigits[sum & 0xF];
  s += "\r\n";
  return s;
}

std::vector<std::string> SplitFields(const std::string& body)
{
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    size_t comma = body.find(',', start);
    if (comma == std::string::npos) {
      // What follows the last comma is a field even when empty: "A,,B," gives four fields, and an
      // empty body gives one.
      fields.push_back(body.substr(start));
      return fields;
    }
    fields.push_back(body.substr(start, comma - start));
    start = comma + 1;
  }
}

std::string ToHex(const uint8_t* data, size_t size)
{
  std::string s(size * 2, '0');
  for (size_t i = 0; i < size; ++i) {
    s[2 * i] = kDigits[data[i] >> 4];
    s[2 * i + 1] = kDigits[data[i] & 0xF];
  }
  return s;
}

bool ParseHex(const std::string& text, uint32_t& value)
{
  // Eight digits fill 32 bits, so this limit keeps v from overflowing. On failure the caller's
  // value stays as it was.
  if (text.empty() || text.size() > 8)
    return false;
  uint32_t v = 0;
  for (unsigned char c : text) {
    int d = HexDigit(c);
    if (d < 0)
      return false;
    v = v * 16 + uint32_t(d);
  }
  value = v;
  return true;
}

bool ParseInt(const std::string& text, long long& value)
{
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+'))
    negative = text[i++] == '-';
  // Empty text or a lone sign has no digits. At most 18 digits fit a long long, so neither the sum
  // nor the negation can overflow.
  if (i == text.size() || text.size() - i > 18)
    return false;
  long long v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9')
      return false;
    v = v * 10 + (text[i] - '0');
  }
  value = negative ? -v : v;
  return true;
}

bool SentenceReader::Feed(uint8_t byte, WireSentence& out)
{
  if (byte == '$') {
    m_state = Body;
    m_body.clear();
    return false;
  }
  switch (m_state) {
  case Idle:
    return false;
  case Body:
    if (byte == '*') {
      m_state = Digit1;
    } else if (byte == '\r' || byte == '\n' || m_body.size() >= kMaxBody) {
      Reset();
    } else {
      m_body += char(byte);
    }
    return false;
  case Digit1:
  case Digit2: {
    int d = HexDigit(byte);
    if (d < 0) {
      Reset();
      return false;
    }
    if (m_state == Digit1) {
      // The first digit is the high half: "4" and then "7" give 0x40 | 0x07 = 0x47.
      m_checksum = d << 4;
      m_state = Digit2;
    } else {
      m_checksum |= d;
      m_state = End;
    }
    return false;
  }
  case End:
    // Either CR or LF completes the sentence; the LF after a CR then arrives in Idle and is
    // ignored.
    if (byte != '\r' && byte != '\n') {
      Reset();
      return false;
    }
    out.body = m_body;
    out.checksumOk = BodyChecksum(m_body) == m_checksum;
    Reset();
    return true;
  }
  return false;
}

void SentenceReader::Reset()
{
  m_state = Idle;
  m_body.clear();
  m_checksum = 0;
}

std::vector<uint8_t> BuildBinaryPacket(uint16_t commandId, const std::vector<uint8_t>& data)
{
  // With 3 data bytes the length is 12, sent low byte first as 0C 00.
  size_t length = 2 + 2 + 2 + data.size() + 1 + 2;
  std::vector<uint8_t> p;
  p.reserve(length);
  p.push_back(0x04);
  p.push_back(0x24);
  p.push_back(uint8_t(length & 0xFF));
  p.push_back(uint8_t(length >> 8));
  p.push_back(uint8_t(commandId & 0xFF));
  p.push_back(uint8_t(commandId >> 8));
  p.insert(p.end(), data.begin(), data.end());
  uint8_t sum = 0;
  for (size_t i = 2; i < p.size(); ++i)
    sum ^= p[i];
  p.push_back(sum);
  p.push_back(0x0D);
  p.push_back(0x0A);
  return p;
}

bool BinaryPacketReader::Feed(uint8_t byte, WirePacket& out)
{
  size_t n = m_bytes.size();
  if (n == 0) {
    if (byte == 0x04)
      m_bytes.push_back(byte);
    return false;
  }
  if (n == 1) {
    if (byte == 0x24)
      m_bytes.push_back(byte);
    else
      Reset();
    return false;
  }
  m_bytes.push_back(byte);
  if (n + 1 == 4) {
    m_length = uint16_t(m_bytes[2] | (m_bytes[3] << 8));
    // Nine bytes make a packet without data. A length out of range means this was no usable start,
    // so the search for 0x04 begins again with the next byte.
    if (m_length < 9 || m_length > kMaxPacket)
      Reset();
    return false;
  }
  if (n + 1 < 4 || m_bytes.size() < m_length)
    return false;
  bool framed = m_bytes[m_length - 2] == 0x0D && m_bytes[m_length - 1] == 0x0A;
  if (framed) {
    uint8_t sum = 0;
    // Stops short of the checksum and CR LF: in a 9-byte packet it covers bytes 2 to 5.
    for (size_t i = 2; i + 3 < m_length; ++i)
      sum ^= m_bytes[i];
    out.bytes = m_bytes;
    out.commandId = uint16_t(m_bytes[4] | (m_bytes[5] << 8));
    out.checksumOk = sum == m_bytes[m_length - 3];
  }
  Reset();
  return framed;
}

void BinaryPacketReader::Reset()
{
  m_bytes.clear();
  m_length = 0;
}

} // namespace loggersim
