// The EPO file rules and the binary packets of the AGPS upload.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "AgpsEpoFile.h"
#include "agpsEpoData.h"

namespace {

// Owns f from construction to fclose, which also removes the file. The rewind puts the reader at
// the first byte, and C asks for such a repositioning between writing and reading.
struct TmpFile {
  explicit TmpFile(const std::vector<uint8_t>& bytes) : f(std::tmpfile())
  {
    if (!bytes.empty())
      std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::rewind(f);
  }
  ~TmpFile() { std::fclose(f); }
  FILE* f;
};

// Both ends are included: 2 to 187 folds 186 bytes.
uint8_t Xor(const uint8_t* p, int from, int to)
{
  uint8_t s = 0;
  for (int i = from; i <= to; ++i)
    s ^= p[i];
  return s;
}

TEST(EpoFile, SizeRule)
{
  // A valid size is a whole number of 60-byte records, at least one and at most 35 days of 7680
  // bytes. 59 and 100 break the record rule, 268860 the limit.
  struct Case {
    int size;
    bool valid;
  } cases[] = {{0, false}, {59, false}, {60, true}, {100, false}, {35 * 7680, true}, {35 * 7680 + 60, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    EXPECT_EQ(EpoIsValidSizeValue(c.size), c.valid);
    TmpFile file(std::vector<uint8_t>(size_t(c.size), 0x11));
    EXPECT_EQ(EpoIsValidSize(file.f), c.valid);
    EXPECT_EQ(EpoFileSize(file.f), c.size);
    EXPECT_EQ(std::ftell(file.f), 0) << "the size is taken without moving the reader";
  }
  EXPECT_EQ(EpoFileSize(nullptr), 0);
}

TEST(EpoFile, SevenDaysMakeTwoHundredNinetyNinePacketsTheLastPaddedWithZeros)
{
  const std::vector<uint8_t> data = agpstest::EpoData(7 * 128);
  TmpFile file(data);
  EXPECT_EQ(EpoDayCount(file.f), 7);
  // 7 * 128 records are 896; three to a packet gives 298 full packets and a last one with two.
  ASSERT_EQ(EpoPacketCount(file.f), 299);
  uint8_t packet[EPO_PACKET_SIZE];
  for (int i = 0; i < 299; ++i) {
    ASSERT_TRUE(EpoNextPacket(i, file.f, packet)) << i;
    ASSERT_EQ(packet[0], 0x04);
    ASSERT_EQ(packet[1], 0x24);
    ASSERT_EQ(packet[2] | (packet[3] << 8), 191);
    ASSERT_EQ(packet[4] | (packet[5] << 8), 722);
    ASSERT_EQ(packet[6] | (packet[7] << 8), i);
    ASSERT_EQ(packet[188], Xor(packet, 2, 187));
    ASSERT_EQ(packet[189], 0x0D);
    ASSERT_EQ(packet[190], 0x0A);
    const size_t records = i < 298 ? 3 : 2;
    ASSERT_TRUE(std::equal(packet + 8, packet + 8 + 60 * records, data.begin() + i * 180)) << i;
  }
  // packet still holds the last one. Its two records end at 8 + 120 = 128, so the third slot, up
  // to the checksum at 188, has to be zeros.
  EXPECT_EQ(std::vector<uint8_t>(packet + 128, packet + 188), std::vector<uint8_t>(60, 0));
  EXPECT_FALSE(EpoNextPacket(299, file.f, packet)) << "no record left";
}

TEST(EpoFile, RecordTimeFromHoursAndSecondTerm)
{
  std::vector<uint8_t> record(60, 0);
  // Hours 0x0A1B2C in the low 24 bits; the top byte belongs to something else.
  record[0] = 0x2C, record[1] = 0x1B, record[2] = 0x0A, record[3] = 0xEE;
  record[10] = 0x01, record[11] = 0x02;  // upper half 0x0201
  EXPECT_EQ(EpoRecordHours(record.data()), 0x0A1B2Cu);
  // 0x0A1B2C is 662316 hours. The second term is 513 * 4096 = 2101248, of which 2448 remain after
  // whole hours. Together they make 2384340048 seconds, still within 32 bits: week 3942, second
  // 218448.
  const uint32_t expected = 0x0A1B2Cu * 3600u + (0x0201u * 4096u) % 3600u;
  EXPECT_EQ(EpoRecordTime(record.data()), expected);
  int week = 0, second = 0;
  EpoRecordWeekSecond(record.data(), week, second);
  EXPECT_EQ(week, int(uint16_t(expected / 604800)));
  EXPECT_EQ(second, int(expected % 604800));
  EXPECT_EQ(EpoTimeValue(2000, 3600), 315964800LL + 2000LL * 604800 + 3600);

  // First and last record of a file; a short file has neither.
  std::vector<uint8_t> data = agpstest::EpoData(64);
  TmpFile file(data);
  int w1, s1, w2, s2;
  ASSERT_TRUE(EpoFirstRecordTime(file.f, w1, s1));
  ASSERT_TRUE(EpoLastRecordTime(file.f, w2, s2));
  // 64 records are two sets of 32, six hours apart.
  EXPECT_EQ(int64_t(w2) * 604800 + s2 - (int64_t(w1) * 604800 + s1), 6 * 3600);
  TmpFile shortFile(std::vector<uint8_t>(30, 1));
  EXPECT_FALSE(EpoFirstRecordTime(shortFile.f, w1, s1));
  EXPECT_FALSE(EpoLastRecordTime(shortFile.f, w1, s1));
}

TEST(EpoFile, RecordHoursMustBePlausibleAndInOrder)
{
  struct Case {
    const char* name;
    uint32_t firstHours, lastHours;
    bool ok;
  } cases[] = {
      {"a week of 2024", agpstest::kHours2024, agpstest::kHours2024 + 162, true},
      {"one set", agpstest::kHours2024, agpstest::kHours2024, true},
      {"last before first", agpstest::kHours2024 + 162, agpstest::kHours2024, false},
      {"zero hours", 0, 0, false},
      {"before 2000", 100000, agpstest::kHours2024, false},
      {"after 2100", agpstest::kHours2024, 0xFFFFFF, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> data = agpstest::EpoData(32 * 2);
    // Records 0 and 63 are the first and last of the file, the two whose hours the cases vary.
    // Equal hours pass, since a single set has one time.
    agpstest::SetHours(data, 0, c.firstHours);
    agpstest::SetHours(data, 63, c.lastHours);
    TmpFile file(data);
    EXPECT_EQ(EpoRecordHoursPlausible(file.f), c.ok);
    EXPECT_EQ(std::ftell(file.f), 0);
  }
}

TEST(EpoFile, ReturnToSentencesPacket)
{
  uint8_t p[EPO_RETURN_PACKET_SIZE];
  BuildEpoReturnPacket(115200, p);
  const uint8_t expected[] = {0x04, 0x24, 14, 0, 0xFD, 0x00, 0, 0x00, 0xC2, 0x01, 0x00, 0, 0x0D, 0x0A};
  for (int i = 0; i < 14; ++i) {
    // Byte 11 is the checksum, left as 0 in the table and computed below. The speed stands low
    // byte first: 115200 is 0x0001C200, so 00 C2 01 00.
    if (i != 11) {
      EXPECT_EQ(p[i], expected[i]) << i;
    }
  }
  EXPECT_EQ(p[11], Xor(p, 2, 10));
  BuildEpoReturnPacket(1234, p);  // not a speed the logger knows
  EXPECT_EQ(p[7] | p[8] | p[9] | p[10], 0);
  // With the speed zero, bytes 2 and 4 alone decide the checksum: 14 ^ 0xFD = 0xF3.
  EXPECT_EQ(p[11], 0xF3);
}

}  // namespace
