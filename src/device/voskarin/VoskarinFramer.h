// The receiving half of the VOSKARIN packet format, apart from any port,
// thread or clock: bytes in, packets out.
//
// A packet is A0 A2, a little-endian payload length, the payload, two
// checksum bytes and B0 B3. Each packet comes out as its payload followed by
// the two checksum bytes, unchecked (the link decides what a bad checksum
// means). A packet that does not end in B0 B3, or whose payload would outgrow
// the buffer, is dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class VoskarinFramer {
public:
  static constexpr int kBufferSize = 4352;

  // The packets these bytes complete, in order.
  std::vector<std::vector<uint8_t>> Feed(const uint8_t* bytes, size_t n);
  // Forgets any partial packet.
  void Reset();

private:
  int m_state = 0;
  int m_index = 0;
  uint16_t m_length = 0;
  uint8_t m_buffer[kBufferSize] = {};
};
