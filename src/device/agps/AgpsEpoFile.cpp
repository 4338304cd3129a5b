/*
 * Turns an open EPO file into times and ready-to-send packets. EpoFirstRecordTime and
 * EpoNextPacket read from the current position and advance it, while the size, count and
 * plausibility functions go back to the start. Calling one of those between two EpoNextPacket
 * calls therefore restarts the data. EpoLastRecordTime leaves the file at its end. The caller
 * keeps ownership of the file throughout.
 */
#include "AgpsEpoFile.h"

#include <cstring>
#include <initializer_list>

#include "kyEndian.h"

namespace {

constexpr int64_t kEpoGpsEpoch = 315964800;  // 1980-01-06 00:00:00 UTC, as the status query counts
constexpr uint32_t kEpoSecondsPerWeek = 604800;
// GPS hours at 2000-01-01 and 2100-01-01.
constexpr uint32_t kMinPlausibleHours = 175200;
// This is 43825 days of 24 hours after the GPS epoch; the lower bound is 7300 days.
constexpr uint32_t kMaxPlausibleHours = 1051800;

bool ReadRecord(FILE* file, uint8_t* record)
{
  return file && std::fread(record, 1, EPO_RECORD_SIZE, file) == size_t(EPO_RECORD_SIZE);
}

// The seek fails on a file shorter than one record. The bytes read are a whole record just when
// the size is a multiple of 60.
bool ReadLastRecord(FILE* file, uint8_t* record)
{
  return file && std::fseek(file, -EPO_RECORD_SIZE, SEEK_END) == 0 && ReadRecord(file, record);
}

}  // namespace

int EpoFileSize(FILE* file)
{
  if (!file || std::fseek(file, 0, SEEK_END) != 0)
    return 0;
  const long size = std::ftell(file);
  std::fseek(file, 0, SEEK_SET);
  return size < 0 || size > 0x7FFFFFFF ? 0 : int(size);
}

// Whole days are not required: 180 bytes pass, although EpoDayCount gives 0 for them.
bool EpoIsValidSizeValue(int size) { return size > 0 && size % EPO_RECORD_SIZE == 0 && size <= EPO_MAX_SIZE; }

bool EpoIsValidSize(FILE* file) { return EpoIsValidSizeValue(EpoFileSize(file)); }

int EpoDayCount(FILE* file) { return EpoFileSize(file) / EPO_DAY_SIZE; }

// One day of 7680 bytes needs 43 packets: 42 take 7560 bytes, and the last carries the remaining
// two records and one of zeros.
int EpoPacketCount(FILE* file)
{
  const int bytes = EPO_RECORD_SIZE * EPO_PACKET_RECORDS;
  return (EpoFileSize(file) + bytes - 1) / bytes;
}

uint32_t EpoRecordHours(const uint8_t* record) { return Le32(record) & 0x00FFFFFF; }

// The second term is folded to less than an hour: 386400 hours with an upper value of 1 give
// 1391040000 + 496, which is week 2300, second 496. At 1051800 hours the sum still fits in 32
// bits; far larger values wrap.
uint32_t EpoRecordTime(const uint8_t* record)
{
  const uint32_t upper = Le16(record + 10);
  return EpoRecordHours(record) * 3600u + (upper * 4096u) % 3600u;
}

void EpoRecordWeekSecond(const uint8_t* record, int& week, int& second)
{
  const uint32_t t = EpoRecordTime(record);
  week = int(uint16_t(t / kEpoSecondsPerWeek));
  second = int(t % kEpoSecondsPerWeek);
}

// Widening week first keeps the product from overflowing an int. No leap seconds are applied: week
// 2300, second 0 gives 1707004800.
int64_t EpoTimeValue(int week, int second) { return kEpoGpsEpoch + int64_t(week) * kEpoSecondsPerWeek + second; }

bool EpoFirstRecordTime(FILE* file, int& week, int& second)
{
  uint8_t record[EPO_RECORD_SIZE];
  if (!ReadRecord(file, record))
    return false;
  EpoRecordWeekSecond(record, week, second);
  return true;
}

bool EpoLastRecordTime(FILE* file, int& week, int& second)
{
  uint8_t record[EPO_RECORD_SIZE];
  if (!ReadLastRecord(file, record))
    return false;
  EpoRecordWeekSecond(record, week, second);
  return true;
}

bool EpoRecordHoursPlausible(FILE* file)
{
  uint8_t first[EPO_RECORD_SIZE], last[EPO_RECORD_SIZE];
  bool ok = file && std::fseek(file, 0, SEEK_SET) == 0 && ReadRecord(file, first) && ReadLastRecord(file, last);
  if (file)
    std::fseek(file, 0, SEEK_SET);
  if (!ok)
    return false;
  const uint32_t a = EpoRecordHours(first), b = EpoRecordHours(last);
  // The three tests together put both records within the limits. Equal hours pass, as in a file of
  // one record.
  return a >= kMinPlausibleHours && b <= kMaxPlausibleHours && a <= b;
}

// The index is written as given and not compared with the file position, so the caller must raise
// it by one for each call.
bool EpoNextPacket(int index, FILE* file, uint8_t packet[EPO_PACKET_SIZE])
{
  uint8_t records[EPO_PACKET_RECORDS][EPO_RECORD_SIZE];
  if (!ReadRecord(file, records[0]))
    return false;
  for (int i = 1; i < EPO_PACKET_RECORDS; ++i)
    if (!ReadRecord(file, records[i]))
      std::memset(records[i], 0, EPO_RECORD_SIZE);
  return BuildEpoPacket(index, records[0], records[1], records[2], packet);
}

bool BuildEpoPacket(int sequence, const uint8_t* record1, const uint8_t* record2, const uint8_t* record3,
                    uint8_t packet[EPO_PACKET_SIZE])
{
  packet[0] = 0x04;
  packet[1] = 0x24;
  PutLe16(packet + 2, EPO_PACKET_SIZE);
  PutLe16(packet + 4, EPO_DATA_COMMAND);
  PutLe16(packet + 6, uint32_t(sequence));
  const uint8_t* records[EPO_PACKET_RECORDS] = {record1, record2, record3};
  for (int i = 0; i < EPO_PACKET_RECORDS; ++i) {
    uint8_t* at = packet + 8 + i * EPO_RECORD_SIZE;
    if (records[i])
      std::memcpy(at, records[i], EPO_RECORD_SIZE);
    else
      std::memset(at, 0, EPO_RECORD_SIZE);
  }
  uint8_t sum = 0;
  // The sum covers bytes 2 to 187, so the length, command, sequence and records must be in place
  // first.
  for (int i = 2; i < EPO_PACKET_SIZE - 3; ++i)
    sum ^= packet[i];
  packet[EPO_PACKET_SIZE - 3] = sum;
  packet[EPO_PACKET_SIZE - 2] = 0x0D;
  packet[EPO_PACKET_SIZE - 1] = 0x0A;
  return true;
}

void BuildEpoReturnPacket(int baud, uint8_t packet[EPO_RETURN_PACKET_SIZE])
{
  uint32_t speed = 0;
  for (int known : {4800, 9600, 14400, 19200, 38400, 57600, 115200})
    if (baud == known)
      speed = uint32_t(baud);
  packet[0] = 0x04;
  packet[1] = 0x24;
  PutLe16(packet + 2, EPO_RETURN_PACKET_SIZE);
  PutLe16(packet + 4, EPO_RETURN_COMMAND);
  packet[6] = 0;  // sentence output
  // The speed goes out low byte first: 115200 becomes 00 C2 01 00.
  for (int i = 0; i < 4; ++i)
    packet[7 + i] = uint8_t((speed >> (8 * i)) & 0xFF);
  uint8_t sum = 0;
  for (int i = 2; i <= 10; ++i)
    sum ^= packet[i];
  packet[11] = sum;
  packet[12] = 0x0D;
  packet[13] = 0x0A;
}
