// The receiving half of the KESTORA line, apart from any port, thread or
// clock. What the bytes mean depends on what the waiting command expects,
// so the framer is fed with that wait state and gives back the one after the
// bytes:
//   1  one "$"-line, then 0        3  two "$"-lines (3 -> 1 -> 0)
//   4  one "$"-line, then 4 bytes (4 -> 2 -> 0)
//   5  a 132-byte block, or a 10-byte end reply starting with EOT, then 0
//   0  nothing expected: the bytes are lost
// A line is "$", its text and CR, then LF (or the next line's "$"); a CR
// inside a line of up to ten characters is part of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class KestoraFramer {
public:
  static constexpr int kBufferSize = 4352;
  // The first byte of the 10-byte end reply.
  static constexpr uint8_t kEot = 0x04;

  struct Output {
    std::vector<std::string> lines;
    // The last 4-byte answer, block or end reply the bytes completed.
    bool replied = false;
    std::vector<uint8_t> reply;
  };

  // Consumes the bytes under the wait state and returns the wait state after
  // them; completed lines and replies are added to out.
  int Feed(const uint8_t* bytes, size_t n, int wait, Output& out);
  // Forgets collected bytes before a new block is asked for.
  void ClearCollected() { m_collect = 0; }
  void Reset();

private:
  int m_lineState = 0;
  int m_collect = 0;
  uint8_t m_buffer[kBufferSize] = {};
};
