// Fuzzes the AGPS data file checks and the packet reader with the input as
// an EPO file, taken through the steps an upload takes: size and plausibility
// checks, days, first and last record times, then every packet.
//
// Checked beyond "no crash": a file that passes the checks gives exactly the
// packet count it announces, each packet framed with its number and a
// matching XOR, carrying the file's next three records (zeros past the end);
// times of the first and last record read back as a week and a second within
// the week.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "AgpsEpoFile.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size == 0 || size > size_t(EPO_MAX_SIZE) + 120) return 0;
  FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!file) return 0;

  Check(EpoFileSize(file) == int(size));
  const bool sized = EpoIsValidSize(file);
  Check(sized == (size % EPO_RECORD_SIZE == 0 && size <= size_t(EPO_MAX_SIZE)));
  const bool plausible = EpoRecordHoursPlausible(file);
  Check(std::ftell(file) == 0);
  if (!sized || !plausible) {
    std::fclose(file);
    return 0;
  }
  Check(EpoDayCount(file) == int(size / EPO_DAY_SIZE));
  int firstWeek = 0, firstSecond = 0, lastWeek = 0, lastSecond = 0;
  Check(EpoFirstRecordTime(file, firstWeek, firstSecond) && EpoLastRecordTime(file, lastWeek, lastSecond));
  for (int s : {firstSecond, lastSecond}) Check(s >= 0 && s < 604800);
  Check(EpoTimeValue(firstWeek, firstSecond) <= EpoTimeValue(lastWeek, lastSecond) + 3600);

  const int count = EpoPacketCount(file);
  Check(count == int((size + 179) / 180));
  std::fseek(file, 0, SEEK_SET);
  uint8_t packet[EPO_PACKET_SIZE];
  for (int i = 0; i < count; ++i) {
    Check(EpoNextPacket(i, file, packet));
    Check(packet[0] == 0x04 && packet[1] == 0x24 && packet[2] == EPO_PACKET_SIZE && packet[3] == 0);
    Check((packet[6] | (packet[7] << 8)) == (i & 0xFFFF));
    uint8_t sum = 0;
    for (int k = 2; k < EPO_PACKET_SIZE - 3; ++k) sum ^= packet[k];
    Check(packet[EPO_PACKET_SIZE - 3] == sum && packet[EPO_PACKET_SIZE - 2] == 0x0D &&
          packet[EPO_PACKET_SIZE - 1] == 0x0A);
    for (int k = 0; k < 180; ++k) {
      const size_t at = size_t(i) * 180 + size_t(k);
      Check(packet[8 + k] == (at < size ? data[at] : 0));
    }
  }
  Check(!EpoNextPacket(count, file, packet));
  std::fclose(file);
  return 0;
}
