// The log memory builder: record bytes, sector headers, sector boundaries,
// full memory and wrap-around, separators and device-firm records.
#include <gtest/gtest.h>

#include <cstring>

#include "logMemoryBuilder.h"

using namespace loggersim;

namespace {

// Checks the simulated log memory byte by byte at fixed offsets, using little-endian readers on
// the raw image. The first two tests encode single records without a builder; the others append to
// a builder and inspect its image, write address and counts. Memory is divided into 0x10000-byte
// sectors, each with a 0x200-byte header followed by records. Order matters in the builder tests,
// because every append moves the write address on which later expected offsets depend.
uint16_t U16(const std::vector<uint8_t>& m, size_t at)
{
  return uint16_t(m[at] | (m[at + 1] << 8));
}

// Each byte is widened before its shift, since a promoted int would overflow when a byte of 0x80
// or more, as in 0xBBBBBBBB, moves up 24 bits.
uint32_t U32(const std::vector<uint8_t>& m, size_t at)
{
  return uint32_t(m[at]) | uint32_t(m[at + 1]) << 8 | uint32_t(m[at + 2]) << 16 | uint32_t(m[at + 3]) << 24;
}

// Leaves valid, rcr and the satellite list at their LogMemPoint defaults; the first test relies on
// this when it expects VALID 2 and RCR 1.
LogMemPoint Point(uint32_t utc, double lat, double lon)
{
  LogMemPoint p;
  p.utc = utc;
  p.latitude = lat;
  p.longitude = lon;
  p.height = 512.5f;
  p.speed = 3.25f;
  return p;
}

} // namespace

TEST(LogMemoryBuilder, RecordHoldsTheMaskFieldsThenStarAndXor)
{
  LogMemPoint p = Point(0x65920000, 48.1173, 11.5167);
  std::vector<uint8_t> r = LogMemoryBuilder::EncodeRecord(kLogDefaultFormat, p);
  // UTC 4, VALID 2, LAT 8, LON 8, HEIGHT 4, SPEED 4, RCR 2, "*", XOR.
  ASSERT_EQ(r.size(), 34u);
  EXPECT_EQ(U32(r, 0), 0x65920000u);
  EXPECT_EQ(U16(r, 4), 0x0002);
  double lat;
  std::memcpy(&lat, &r[6], 8); // the test host is little-endian like the device
  EXPECT_EQ(lat, 48.1173);
  float speed;
  std::memcpy(&speed, &r[26], 4);
  EXPECT_EQ(speed, 3.25f);
  EXPECT_EQ(U16(r, 30), 0x0001);
  EXPECT_EQ(r[32], '*');
  // The check byte covers the 32 field bytes only, not the star.
  uint8_t x = 0;
  for (size_t i = 0; i < 32; ++i)
    x ^= r[i];
  EXPECT_EQ(r[33], x);

  // Only the UTC field: 4 bytes, "*", XOR.
  EXPECT_EQ(LogMemoryBuilder::EncodeRecord(kLogUtc, p).size(), 6u);
}

TEST(LogMemoryBuilder, SatellitePartSitsBetweenNsatAndRcr)
{
  const uint32_t mask = kLogUtc | kLogNsat | kLogSid | kLogEle | kLogAzi | kLogSnr | kLogRcr | kLogMillisecond;
  LogMemPoint p = Point(1000, 0, 0);
  p.satsInView = 9;
  p.satsInUse = 7;
  p.rcr = 0x0008;
  p.millisecond = 250;

  // No satellite: one SID field that says so.
  std::vector<uint8_t> none = LogMemoryBuilder::EncodeRecord(mask, p);
  // ELE, AZI and SNR are left out entirely without satellites, so RCR follows the 4-byte SID at
  // offset 10.
  ASSERT_EQ(none.size(), 4u + 2 + 4 + 2 + 2 + 2);
  EXPECT_EQ(none[4], 9);
  EXPECT_EQ(none[5], 7);
  EXPECT_EQ(U32(none, 6), 0u);
  EXPECT_EQ(U16(none, 10), 0x0008);

  // Three satellites: SID (id, in use, count), ELE, AZI, SNR each.
  p.sats = {{12, true, 45, 270, 38}, {5, false, -2, 90, 0}, {31, true, 10, 5, 20}};
  std::vector<uint8_t> three = LogMemoryBuilder::EncodeRecord(mask, p);
  // Each satellite takes 4 + 2 + 2 + 2 = 10 bytes from offset 6, which puts the second one's
  // elevation at 6 + 10 + 4 = 20 and RCR at 36.
  ASSERT_EQ(three.size(), 4u + 2 + 3 * 10 + 2 + 2 + 2);
  EXPECT_EQ(three[6], 12);
  EXPECT_EQ(three[7], 1);
  EXPECT_EQ(U16(three, 8), 3);
  EXPECT_EQ(U16(three, 10), 45);
  EXPECT_EQ(U16(three, 12), 270);
  EXPECT_EQ(U16(three, 14), 38);
  EXPECT_EQ(int16_t(U16(three, 20)), -2);
  EXPECT_EQ(U16(three, 36), 0x0008);
  EXPECT_EQ(U16(three, 38), 250);
}

TEST(LogMemoryBuilder, SectorHeadersCountRecordsOfClosedSectorsOnly)
{
  LogMemoryBuilder b(0x40000);
  b.SetCriteria(10, 20, 30);
  ASSERT_TRUE(b.AddPoint(Point(1, 1, 1)));
  ASSERT_TRUE(b.AddPoint(Point(2, 1, 1)));
  const std::vector<uint8_t>& m = b.Image();
  EXPECT_EQ(U16(m, 0), 0xFFFF); // being written
  EXPECT_EQ(U32(m, 2), kLogDefaultFormat);
  EXPECT_EQ(U32(m, 8), 10u);
  EXPECT_EQ(U32(m, 12), 20u);
  EXPECT_EQ(U32(m, 16), 30u);
  EXPECT_EQ(m[0x1FA], '*');
  EXPECT_EQ(U32(m, 0x1FC), 0xBBBBBBBBu);
  EXPECT_EQ(b.NextWriteAddress(), 0x200u + 2 * 34);

  // Closing the sector replaces the 0xFFFF marker with the real count and opens the next one,
  // whose header counts as used even without records.
  ASSERT_TRUE(b.NextSector());
  EXPECT_EQ(U16(b.Image(), 0), 2);
  EXPECT_EQ(U16(b.Image(), 0x10000), 0xFFFF);
  EXPECT_EQ(b.NextWriteAddress(), 0x10200u);
  EXPECT_EQ(b.UsedImage().size(), 0x20000u);
  EXPECT_EQ(b.RecordCount(), 2u);
}

TEST(LogMemoryBuilder, RecordsNeverCrossASectorAndFullMemoryStopsOrWraps)
{
  // (0x10000 - 0x200) / 34 = 1912 records fit a sector, leaving 16 bytes erased.
  LogMemoryBuilder stop(0x20000);
  for (int i = 0; i < 1912; ++i)
    ASSERT_TRUE(stop.AddPoint(Point(100 + i, 1, 1)));
  EXPECT_EQ(stop.NextWriteAddress(), 0x10000u - 16);
  ASSERT_TRUE(stop.AddPoint(Point(5000, 1, 1)));
  EXPECT_EQ(stop.NextWriteAddress(), 0x10200u + 34);
  EXPECT_EQ(stop.Image()[0x10000 - 16], 0xFF);
  EXPECT_EQ(U16(stop.Image(), 0), 1912);
  // Starts at 1 because the record stamped 5000 already took the second sector's first slot.
  for (int i = 1; i < 1912; ++i)
    ASSERT_TRUE(stop.AddPoint(Point(6000 + i, 1, 1)));
  EXPECT_FALSE(stop.AddPoint(Point(9999, 1, 1))); // stop when full
  EXPECT_EQ(stop.RecordCount(), 2u * 1912);
  EXPECT_EQ(U16(stop.Image(), 6) & 0x0004, 0x0004);

  LogMemoryBuilder wrap(0x20000);
  wrap.SetOverwrite(true);
  // SetOverwrite also updates the header already in the image: bit 0x0004 is set for stop and
  // clear for overwrite.
  EXPECT_EQ(U16(wrap.Image(), 6) & 0x0004, 0);
  for (int i = 0; i < 2 * 1912; ++i)
    ASSERT_TRUE(wrap.AddPoint(Point(100 + i, 1, 1)));
  // Both sectors are full, so this point reuses the first one and drops its 1912 records.
  ASSERT_TRUE(wrap.AddPoint(Point(9999, 1, 1)));
  EXPECT_TRUE(wrap.Wrapped());
  EXPECT_EQ(wrap.NextWriteAddress(), 0x200u + 34);
  EXPECT_EQ(wrap.RecordCount(), 1912u + 1); // the first sector's records were overwritten
  EXPECT_EQ(U32(wrap.Image(), 0x200), 9999u);
  EXPECT_EQ(wrap.UsedImage().size(), 0x20000u);
}

TEST(LogMemoryBuilder, SeparatorsFirmRecordsAndDamage)
{
  LogMemoryBuilder b(0x20000);
  ASSERT_TRUE(b.AddPoint(Point(1, 1, 1)));
  ASSERT_TRUE(b.AddFirmRecord('G', "+012", "-3", "0064"));
  ASSERT_TRUE(b.ChangeFormat(kLogUtc | kLogValid | kLogLat | kLogLon));
  ASSERT_TRUE(b.AddPoint(Point(2, 1, 1)));
  b.CorruptLastRecord();
  const std::vector<uint8_t>& m = b.Image();

  size_t at = 0x200 + 34;
  // The values are padded with spaces to four characters: 3 + 1 + 4 + 4 + 4 = 16 bytes.
  EXPECT_EQ(std::string(m.begin() + at, m.begin() + at + 16), std::string("ZEVG+012-3  0064"));
  at += 16;
  // A format change writes a 16-byte separator: seven 0xAA, a type byte, the new mask and four
  // 0xBB.
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(m[at + i], 0xAA);
  EXPECT_EQ(m[at + 7], 2);
  EXPECT_EQ(U32(m, at + 8), kLogUtc | kLogValid | kLogLat | kLogLon);
  EXPECT_EQ(U32(m, at + 12), 0xBBBBBBBBu);
  at += 16;
  // The new layout: 22 bytes, "*", a check byte that no longer matches.
  EXPECT_EQ(m[at + 22], '*');
  uint8_t x = 0;
  for (size_t i = 0; i < 22; ++i)
    x ^= m[at + i];
  EXPECT_NE(m[at + 23], x);
  EXPECT_EQ(b.Format(), kLogUtc | kLogValid | kLogLat | kLogLon);

  ASSERT_TRUE(b.NextSector());
  // A sector opened after the change carries the new mask in its header.
  EXPECT_EQ(U32(b.Image(), 0x10002), kLogUtc | kLogValid | kLogLat | kLogLon);
}
