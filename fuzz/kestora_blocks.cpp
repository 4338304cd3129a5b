// Fuzzes the KESTORA receiver (answer lines, 4-byte answers and 132-byte
// memory blocks) with the input as a script of what the waiting command
// expects and the bytes that answer it: each step is a wait byte (its value
// modulo 6: nothing, one line, two lines, a line and 4 bytes, a block, or
// keep the wait the bytes before left), a length byte and that many bytes
// fed as one read. A new block wait forgets collected bytes, as the link
// does before it asks for a block.
//
// Checked beyond "no crash": lines never outgrow the receive buffer, only complete answers are handed out (4 bytes, 10
// bytes starting with EOT, or a 132-byte block), a block is the first 132
// bytes fed after its request, and the wait only ever moves towards 0.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "KestoraFramer.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size > (1u << 16)) return 0;
  static const int kWaits[] = {0, 1, 3, 4, 5};
  KestoraFramer framer;
  std::vector<uint8_t> sinceBlock;
  bool blockAsked = false;
  int wait = 0;
  size_t at = 0;
  while (at + 2 <= size) {
    const int pick = data[at] % 6;
    const size_t n = data[at + 1] < size - at - 2 ? data[at + 1] : size - at - 2;
    at += 2;
    if (pick < 5) {
      wait = kWaits[pick];
      blockAsked = wait == 5;
      if (blockAsked) framer.ClearCollected();
      sinceBlock.clear();
    }
    KestoraFramer::Output out;
    const int before = wait;
    wait = framer.Feed(data + at, n, wait, out);
    Check(wait <= before);
    sinceBlock.insert(sinceBlock.end(), data + at, data + at + n);
    at += n;

    for (const std::string& line : out.lines) Check(line.size() <= size_t(KestoraFramer::kBufferSize));
    if (out.replied) {
      const std::vector<uint8_t>& reply = out.reply;
      Check(reply.size() == 4 || reply.size() == 132 || (reply.size() == 10 && reply[0] == 0x04));
      if (blockAsked && reply.size() == 132) {
        Check(sinceBlock.size() >= reply.size());
        Check(std::equal(reply.begin(), reply.end(), sinceBlock.begin()));
      }
    }
  }
  return 0;
}
