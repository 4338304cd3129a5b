#include "VoskarinFramer.h"

namespace {

enum State { kIdle = 0, kStart2 = 1, kLength1 = 3, kLength2 = 4, kPayload = 5, kEnd2 = 7 };

}  // namespace

void VoskarinFramer::Reset()
{
  m_state = kIdle;
  m_index = 0;
  m_length = 0;
}

std::vector<std::vector<uint8_t>> VoskarinFramer::Feed(const uint8_t* bytes, size_t n)
{
  std::vector<std::vector<uint8_t>> out;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t b = bytes[i];
    switch (m_state) {
      case kIdle:
        if (b == 0xA0)
          m_state = kStart2;
        break;
      case kStart2:
        if (b == 0xA2) {
          m_state = kLength1;
          m_length = 0;
        } else {
          m_state = kIdle;
        }
        break;
      case kLength1:
        m_length = b;
        m_state = kLength2;
        break;
      case kLength2:
        m_length = uint16_t(m_length | (b << 8));
        m_state = kPayload;
        m_index = 0;
        break;
      case kPayload:
        // The payload and its two checksum bytes, then the first end byte.
        if (m_index < m_length + 2) {
          if (m_index < kBufferSize)
            m_buffer[m_index] = b;
          ++m_index;
        } else {
          m_state = (b == 0xB0) ? kEnd2 : kIdle;
        }
        break;
      case kEnd2:
        if (b == 0xB3)
          out.emplace_back(m_buffer, m_buffer + m_index);
        m_state = kIdle;
        break;
      default:
        m_state = kIdle;
        break;
    }
    if (m_index > kBufferSize - 1) {
      // Too long for any answer: dropped, and the count starts afresh so the
      // next packet is not refused as well.
      m_state = kIdle;
      m_index = 0;
    }
  }
  return out;
}
