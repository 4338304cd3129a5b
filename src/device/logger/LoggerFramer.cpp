/*
 * A state machine fed one byte at a time: Push collects characters into a field buffer, moves each
 * finished field to the list and keeps a running XOR to compare with the checksum. Feed drives it
 * over a block and takes each sentence's fields at once, because the next byte clears them.
 */
#include "LoggerFramer.h"

#include "kyFormat.h"

namespace {

enum LineState {
  kLineIdle = 0,   // waiting for "$"
  kAfterLine = 1,  // after a complete sentence: anything but "$" or a line end is noise
  kBody = 2,
  kSum1 = 3,
  kSum2 = 4,
  kLineEnd = 6,
  kDrop = 7,
  kComplete = 8,
};

}  // namespace

const kyAStr_C& LoggerFramer::Field(int n) const
{
  static const kyAStr_C empty;
  return (n >= 1 && n <= FieldCount()) ? m_fields[static_cast<size_t>(n - 1)] : empty;
}

std::vector<kyAStr_C> LoggerFramer::TakeFields()
{
  std::vector<kyAStr_C> out;
  out.swap(m_fields);
  return out;
}

void LoggerFramer::Reset()
{
  m_state = kLineIdle;
  m_fieldLength = 0;
  m_checksum = 0;
  m_runningXor = 0;
  m_checksumRead = false;
  m_fields.clear();
}

void LoggerFramer::i_AddField()
{
  // An empty field is added too, so later fields keep their numbers.
  m_fields.emplace_back(m_fieldLength > 0 ? kyAStr_C(m_fieldBuffer, 0, m_fieldLength, true) : kyAStr_C());
  m_fieldLength = 0;
}

std::vector<std::vector<kyAStr_C>> LoggerFramer::Feed(const uint8_t* bytes, size_t n)
{
  std::vector<std::vector<kyAStr_C>> out;
  for (size_t i = 0; i < n; ++i)
    if (Push(bytes[i]))
      out.push_back(TakeFields());
  return out;
}

bool LoggerFramer::Push(uint8_t b)
{
  // The completed state lasts until this next byte, which is what keeps the fields readable in
  // between.
  if (m_state == kComplete)
    m_state = kAfterLine;
  switch (m_state) {
    case kLineIdle:
    case kAfterLine:
      m_fields.clear();
      if (b == '$') {
        m_state = kBody;
        m_fieldLength = 0;
        m_runningXor = 0;
        m_checksumRead = false;
      } else if (IsLineEnd(b)) {
      } else if (m_state == kAfterLine) {
        m_state = kDrop;
      }
      break;
    case kBody:
      // This line end only moves the state on; a second one, as the LF after CR, completes the
      // sentence.
      if (IsLineEnd(b)) {
        m_state = kLineEnd;
        m_fieldLength = 0;
      } else if (b == '*') {
        i_AddField();
        m_state = kSum1;
      } else if (b == ',') {
        // Commas belong to the checksum; "$" and "*" do not.
        m_runningXor ^= b;
        i_AddField();
      } else {
        m_fieldBuffer[m_fieldLength++] = static_cast<char>(b);
        m_runningXor ^= b;
      }
      break;
    case kSum1:
      if (kyHexDigitValue(b) >= 0) {
        // High digit first: "5A" gives 0x50 here and 0x5A after the next digit.
        m_checksum = static_cast<uint8_t>(kyHexDigitValue(b) << 4);
        m_state = kSum2;
      } else {
        m_state = kDrop;
      }
      break;
    case kSum2:
      if (kyHexDigitValue(b) >= 0) {
        m_checksum = static_cast<uint8_t>(m_checksum + kyHexDigitValue(b));
        m_checksumRead = true;
        m_state = kLineEnd;
      } else {
        m_state = kDrop;
      }
      break;
    case kLineEnd:
      if (!IsLineEnd(b)) {
        m_state = kDrop;
      } else if (m_checksumRead && m_checksum != m_runningXor) {
        // A damaged sentence must not pass for a reply: drop it and let the
        // command's resend or time-out recover.
        m_state = kDrop;
      } else {
        m_state = kComplete;
        return true;
      }
      break;
    default:
      m_state = kDrop;
      break;
  }
  // Tested after each byte, so a store never passes the buffer's end; the longest field kept is
  // 4351 characters.
  if (m_fieldLength >= kFieldBufferSize)
    m_state = kDrop;
  if (m_state == kDrop) {
    m_fields.clear();
    m_fieldLength = 0;
    // Back to idle in the same call, so the rest of a dropped line is skipped up to the next "$".
    m_state = kLineIdle;
  }
  return false;
}
