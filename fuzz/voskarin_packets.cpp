// Fuzzes the VOSKARIN packet reader with the input as the bytes the receiver
// sends: the framer is fed reads whose size byte 0 picks, and each packet it
// completes goes to the link's receiver as the reader thread hands it on.
//
// Checked beyond "no crash": the data a reply hands out is the payload of a
// whole, well-framed packet with a matching checksum that stands in the input
// as it is; bad packets are counted no more often than packets start.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "CVoskarinLink.h"
#include "VoskarinFramer.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size == 0 || size > (1u << 16)) return 0;
  const int piece = 1 + data[0] * 17;  // 1 to 4336 bytes a read
  const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);

  CVoskarinLink link(0, 0, 115200, false);
  VoskarinFramer framer;
  int starts = 0;
  for (size_t i = 0; i + 1 < input.size(); ++i) starts += uint8_t(input[i]) == 0xA0 && uint8_t(input[i + 1]) == 0xA2;

  for (size_t at = 0; at < input.size(); at += size_t(piece)) {
    const size_t n = input.size() - at < size_t(piece) ? input.size() - at : size_t(piece);
    for (const VoskarinBytes& packet : framer.Feed(reinterpret_cast<const uint8_t*>(input.data() + at), n)) {
      // Every packet stands in the input with its start, length and end.
      Check(packet.size() >= 2);
      std::string framed = "\xA0\xA2";
      framed += char((packet.size() - 2) & 0xFF);
      framed += char(((packet.size() - 2) >> 8) & 0xFF);
      framed.append(packet.begin(), packet.end());
      framed += "\xB0\xB3";
      Check(input.find(framed) != std::string::npos);
      link.Receive(packet);
      VoskarinBytes reply;
      if (link.TakeReply(reply)) {
        VoskarinBytes payload{0x03};
        payload.insert(payload.end(), reply.begin(), reply.end());
        const VoskarinBytes frame = VoskarinFrame(payload);
        Check(input.find(std::string(frame.begin(), frame.end())) != std::string::npos);
      }
    }
  }
  Check(link.BadPackets() <= starts);
  return 0;
}
