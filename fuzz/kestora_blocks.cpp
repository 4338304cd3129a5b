// Fuzzes the KESTORA receiver (answer lines and 132-byte memory blocks) with
// the input as a script of commands and the bytes that answer them: each
// step is a command byte (its value modulo 5: memory query, transfer start,
// erase, block request, or none), a length byte and that many bytes fed as
// one read. The commands run on a link without a port, so they only set up
// the wait state as they do before sending.
//
// Checked beyond "no crash": lines never outgrow the receive buffer, only
// complete answers are handed out (4 bytes, 10 bytes starting with EOT, or
// a 132-byte block), and a block is the first 132 bytes fed after its
// request.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "CKestoraLink.h"

namespace {

void CheckAt(bool ok, int line)
{
  if (ok) return;
  std::fprintf(stderr, "check failed at line %d\n", line);
  std::abort();
}
#define Check(ok) CheckAt((ok), __LINE__)

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size > (1u << 16)) return 0;
  CKestoraLink link(0, 0, 115200, false);
  DeviceProgress_S progress;
  std::vector<uint8_t> file;
  std::vector<uint8_t> sinceBlock;
  bool blockAsked = false;
  size_t at = 0;
  while (at + 2 <= size) {
    const int command = data[at] % 5;
    const size_t n = data[at + 1] < size - at - 2 ? data[at + 1] : size - at - 2;
    at += 2;
    int count = 0;
    switch (command) {
      case 0: link.QueryMemory(); break;
      case 1: link.StartTransfer(); break;
      case 2: link.EraseMemory(&progress); break;
      case 3: link.RequestBlock(false, file, count); break;
      default: break;
    }
    if (command != 4) {
      blockAsked = command == 3;
      sinceBlock.clear();
    }
    link.FeedForTest(data + at, int(n));
    link.ParseInput();
    sinceBlock.insert(sinceBlock.end(), data + at, data + at + n);
    at += n;

    for (const std::string& line : link.Lines()) Check(line.size() <= size_t(CKestoraLink::kBufferSize));
    const std::vector<uint8_t> reply = link.Reply();
    if (!reply.empty()) {
      Check(reply.size() == 4 || reply.size() == 132 || (reply.size() == 10 && reply[0] == 0x04));
      if (blockAsked && link.WaitState() == 0) {
        Check(sinceBlock.size() >= reply.size());
        Check(std::equal(reply.begin(), reply.end(), sinceBlock.begin()));
      }
    }
  }
  Check(file.empty());
  return 0;
}
