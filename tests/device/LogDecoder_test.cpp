// Log memory decoder: records of every layout found and decoded, format
// switches by sector header and separator, motion-sensor records, damaged and
// erased memory, short reads, and the star-first scan against the direct one.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "LogDecoder.h"
#include "LogStream.h"
#include "logMemoryBuilder.h"
#include "testEnv.h"

using loggersim::LogMemoryBuilder;
using loggersim::LogMemPoint;
using loggersim::LogMemSat;

namespace {

constexpr int64_t kNow = 1750000000; // the buffer's "now": 2025-06-15
constexpr uint32_t kDefault = 0x2003F;
constexpr uint32_t kAllButDistance = 0x7FFFF;
constexpr uint32_t kEverything = 0xFFFFF;
constexpr uint32_t kSmallSats = 0x02003; // UTC, VALID and a bare SID field per satellite

LogMemPoint MakePoint(int i, int sats = 0)
{
  LogMemPoint p;
  p.utc = 1700000000u + 5u * uint32_t(i);
  p.valid = (i % 3 == 0) ? 0x0004 : 0x0002;
  p.latitude = 48.1 + 0.0001 * i;
  p.longitude = -11.5 - 0.0002 * i;
  p.height = 500.25f + float(i % 40);
  p.speed = 3.5f + float(i % 7);
  p.heading = float(i % 360);
  p.pdop = uint16_t(150 + i % 50);
  p.hdop = uint16_t(120 + i % 30);
  p.vdop = uint16_t(90 + i % 20);
  p.satsInView = uint8_t(sats + 2);
  p.satsInUse = uint8_t(sats);
  for (int s = 0; s < sats; ++s) {
    LogMemSat sat;
    sat.id = uint8_t(1 + s);
    sat.inUse = s % 2 == 0;
    sat.elevation = int16_t(10 + s);
    sat.azimuth = uint16_t(7 * s);
    sat.snr = uint16_t(30 + s);
    p.sats.push_back(sat);
  }
  p.rcr = (i % 11 == 5) ? 0x0008 : 0x0001;
  p.millisecond = uint16_t((i * 37) % 1000);
  p.distance = 12.5 * i;
  return p;
}

std::vector<LogPoint_S> DecodeInto(LogPointBuffer& buffer, const std::vector<uint8_t>& image,
                                   bool direct = false)
{
  LogMemoryStream stream;
  stream.Write(image.data(), image.size());
  LogDecoder decoder(&stream, false);
  decoder.SetDirectScan(direct);
  int count = decoder.DecodeBinaryLog(buffer);
  EXPECT_EQ(count, buffer.GetCount());
  std::vector<LogPoint_S> out;
  for (int i = 0; i < buffer.GetCount(); ++i)
    out.push_back(buffer.GetAt(i));
  return out;
}

std::vector<LogPoint_S> Decode(const std::vector<uint8_t>& image, bool direct = false)
{
  LogPointBuffer buffer(kNow);
  return DecodeInto(buffer, image, direct);
}

// Compares what the decoder keeps of a record with what was written.
void ExpectPoint(const LogPoint_S& got, const LogMemPoint& want, uint32_t format)
{
  SCOPED_TRACE("utc " + std::to_string(want.utc));
  EXPECT_EQ(got.time, int64_t(want.utc));
  EXPECT_EQ(got.valid, (format & 0x2) ? int32_t(want.valid) : 0);
  EXPECT_EQ(got.latitude, (format & 0x4) ? want.latitude : 0.0);
  EXPECT_EQ(got.longitude, (format & 0x8) ? want.longitude : 0.0);
  EXPECT_EQ(got.height, (format & 0x10) ? want.height : 0.0f);
  EXPECT_EQ(got.speed, (format & 0x20) ? want.speed : 0.0f);
  EXPECT_EQ(got.pdop, (format & 0x200) ? int32_t(want.pdop) : 0);
  EXPECT_EQ(got.hdop, (format & 0x400) ? int32_t(want.hdop) : 0);
  EXPECT_EQ(got.vdop, (format & 0x800) ? int32_t(want.vdop) : 0);
  EXPECT_EQ(got.button, (format & 0x20000) && (want.rcr & 0x8) ? 1 : 0);
  EXPECT_EQ(got.milliseconds, (format & 0x40000) ? want.millisecond : 0);
  EXPECT_EQ(got.poiOnly, 0);
  EXPECT_EQ(got.marked, 0);
}

std::vector<uint8_t> Erased(size_t sectors)
{
  return std::vector<uint8_t>(sectors * LogDecoder::kSectorSize, 0xFF);
}

// Records everything the scan reports, to compare two scans byte for byte.
struct RecordingSink : LogRecordSink {
  std::vector<std::vector<uint8_t>> records;
  std::vector<uint32_t> formats;
  std::vector<int> firm;
  void OnLogRecord(const LogDecoder& d, const uint8_t* record, int length) override
  {
    records.emplace_back(record, record + length);
    formats.push_back(d.GetFormat());
  }
  void OnFirmValues(int16_t x, int16_t y, int16_t z) override
  {
    firm.insert(firm.end(), {x, y, z, int(records.size())});
  }
};

} // namespace

// ---- sizes -----------------------------------------------------------------

TEST(LogDecoderFormat, SizesFollowTheMaskAndLeaveRoomForThirtyTwoSatellites)
{
  struct Case {
    uint32_t mask;
    int min, sat, max, sidOffset;
  } cases[] = {
      {kDefault, 32, 0, 32, 30},
      {kSmallSats, 10, 4, 10 + 32 * 4, 6},
      {kAllButDistance, 56, 10, 56 + 32 * 10, 48},
      {0, 0, 0, 0, 0},
  };
  LogDecoder d(nullptr, false);
  for (const Case& c : cases) {
    d.SetFormat(c.mask);
    EXPECT_EQ(d.GetMinRecordSize(), c.min) << std::hex << c.mask;
    EXPECT_EQ(d.GetSatEntrySize(), c.sat) << std::hex << c.mask;
    EXPECT_EQ(d.GetMaxRecordSize(), c.max) << std::hex << c.mask;
    EXPECT_EQ(d.GetSidOffset(), c.sidOffset) << std::hex << c.mask;
  }
  EXPECT_FALSE(d.IsLowPrecision());
  d.SetFormat(0x80000000u | kDefault);
  EXPECT_TRUE(d.IsLowPrecision());
  EXPECT_EQ(d.GetMinRecordSize(), 32); // read with the standard sizes all the same
}

// ---- whole logs ------------------------------------------------------------

TEST(LogDecoder, DecodesEveryRecordOfEachLayoutAcrossSectorsAndChunks)
{
  struct Case {
    uint32_t format;
    int points;
  } cases[] = {
      {kDefault, 4000},       // small records: three sectors, many chunks
      {kAllButDistance, 900}, // satellites 0..12: records of 56 to 164 bytes
      {kEverything, 900},
      {kSmallSats, 700},      // a bare SID field per satellite
      {0x00001 | 0x00002 | 0x00004 | 0x00008 | 0x40000, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.format);
    LogMemoryBuilder b(0x40000, c.format);
    for (int i = 0; i < c.points; ++i)
      ASSERT_TRUE(b.AddPoint(MakePoint(i, i % 13)));
    std::vector<LogPoint_S> got = Decode(b.UsedImage());
    ASSERT_EQ(got.size(), size_t(c.points));
    for (int i = 0; i < c.points; ++i)
      ExpectPoint(got[i], b.Points()[i], c.format);
    EXPECT_EQ(Decode(b.UsedImage(), true).size(), size_t(c.points));
  }
}

TEST(LogDecoder, SatelliteCountsFromNoneToThirtyTwoAreFound)
{
  // With satellites the first end tried lies 4 bytes before the real end; a
  // full record of 32 entries must still fit the window.
  for (uint32_t format : {kAllButDistance, kEverything, kSmallSats}) {
    LogMemoryBuilder b(0x10000, format);
    for (int sats : {0, 1, 5, 12, 31, 32, 32, 3})
      ASSERT_TRUE(b.AddPoint(MakePoint(sats, sats)));
    std::vector<LogPoint_S> got = Decode(b.UsedImage());
    ASSERT_EQ(got.size(), 8u) << std::hex << format;
    for (size_t i = 0; i < got.size(); ++i)
      ExpectPoint(got[i], b.Points()[i], format);
  }
}

// A record whose DISTANCE bytes hold "*" and the XOR of the bytes before them,
// 4 bytes before its counted end: the counted end must win, or the trailing
// fields come from the last satellite (its azimuth 0x108 would read as a
// button press, its SNR as the milliseconds).
namespace {

constexpr uint32_t kFalseEndFormat = 0x01000 | 0x0003F | 0x02000 | 0x04000 | 0x08000 | 0x10000 | 0x20000 |
                                     0x40000 | 0x80000;

LogMemPoint FalseEndPoint(int i)
{
  LogMemPoint p = MakePoint(i, 11);
  p.sats.back().azimuth = 0x108;
  p.sats.back().snr = 41;
  p.rcr = 0x0001;
  p.millisecond = 500;
  EXPECT_TRUE(LogMemoryBuilder::PlantFalseEnd(kFalseEndFormat, p));
  return p;
}

} // namespace

TEST(LogDecoder, CountedEndWinsOverAFalseEndInsideTheRecord)
{
  LogMemoryBuilder b(0x10000, kFalseEndFormat);
  b.AddPoint(MakePoint(0, 4));
  b.AddPoint(FalseEndPoint(1));
  b.AddPoint(MakePoint(2, 7));
  // The false end is really there: "*" and the check byte 4 bytes early.
  const std::vector<uint8_t> record = LogMemoryBuilder::EncodeRecord(kFalseEndFormat, b.Points()[1]);
  const size_t falseStar = record.size() - 2 - 4;
  uint8_t sum = 0;
  for (size_t i = 0; i < falseStar; ++i)
    sum ^= record[i];
  ASSERT_EQ(record[falseStar], '*');
  ASSERT_EQ(record[falseStar + 1], sum);

  for (bool direct : {false, true}) {
    std::vector<LogPoint_S> got = Decode(b.UsedImage(), direct);
    ASSERT_EQ(got.size(), 3u) << direct;
    for (size_t i = 0; i < got.size(); ++i)
      ExpectPoint(got[i], b.Points()[i], kFalseEndFormat);
  }
}

TEST(LogDecoder, AddsToPointsAlreadyInTheBuffer)
{
  LogMemoryBuilder b(0x10000, kDefault);
  for (int i = 0; i < 3; ++i)
    b.AddPoint(MakePoint(i));
  LogPointBuffer buffer(kNow);
  DecodeInto(buffer, b.UsedImage());
  std::vector<LogPoint_S> got = DecodeInto(buffer, b.UsedImage());
  EXPECT_EQ(got.size(), 6u);
}

// ---- nothing to find ---------------------------------------------------------

TEST(LogDecoder, ErasedShortOrFormatlessMemoryYieldsNoPoint)
{
  LogMemoryBuilder withRecords(0x10000, kDefault);
  for (int i = 0; i < 10; ++i)
    withRecords.AddPoint(MakePoint(i));
  std::vector<uint8_t> noMask = withRecords.UsedImage();
  std::memset(&noMask[2], 0, 4); // records but no content mask: they carry no fields

  const std::vector<uint8_t> image = withRecords.UsedImage();
  std::vector<uint8_t> header(image.begin(), image.begin() + 19);
  // Without a mask a "*" and a zero byte look like a record of no bytes.
  std::vector<uint8_t> noMaskStars(image.begin(), image.begin() + 512);
  std::memset(&noMaskStars[2], 0, 4);
  for (int i = 0; i < 40; ++i)
    noMaskStars.insert(noMaskStars.end(), {0x2A, 0x00, 0x2A, 0x00, 0xFF});
  struct Case {
    const char* name;
    std::vector<uint8_t> image;
  } cases[] = {
      {"empty", {}},
      {"19 header bytes", header},
      {"header only", std::vector<uint8_t>(image.begin(), image.begin() + 512)},
      {"erased", Erased(4)},
      {"erased, odd length", std::vector<uint8_t>(3 * 65536 + 700, 0xFF)},
      {"no mask", noMask},
      {"no mask, stars and zeros", noMaskStars},
  };
  for (const Case& c : cases) {
    LogMemoryStream stream;
    stream.Write(c.image.data(), c.image.size());
    LogDecoder decoder(&stream, false);
    RecordingSink sink;
    EXPECT_TRUE(decoder.Scan(sink)) << c.name; // ran to the end of the file
    EXPECT_EQ(sink.records.size(), 0u) << c.name;
    EXPECT_EQ(Decode(c.image).size(), 0u) << c.name;
  }
}

// ---- format switches -----------------------------------------------------------

TEST(LogDecoder, SectorHeaderSwitchesTheLayoutForItsSector)
{
  LogMemoryBuilder first(0x10000, kAllButDistance), second(0x10000, kDefault);
  for (int i = 0; i < 20; ++i)
    first.AddPoint(MakePoint(i, 4));
  for (int i = 20; i < 50; ++i)
    second.AddPoint(MakePoint(i));
  std::vector<uint8_t> image = first.Image();
  image.insert(image.end(), second.Image().begin(), second.Image().end());

  std::vector<LogPoint_S> got = Decode(image);
  ASSERT_EQ(got.size(), 50u);
  ExpectPoint(got[19], first.Points()[19], kAllButDistance);
  ExpectPoint(got[20], second.Points()[0], kDefault);
  ExpectPoint(got[49], second.Points()[29], kDefault);
}

TEST(LogDecoder, KindTwoSeparatorSwitchesMidSectorOtherKindsDoNot)
{
  LogMemoryBuilder b(0x10000, kDefault);
  b.AddPoint(MakePoint(0));
  ASSERT_TRUE(b.AddSeparator(4, kEverything)); // another kind: the value is no mask
  b.AddPoint(MakePoint(1));
  ASSERT_TRUE(b.ChangeFormat(kAllButDistance));
  b.AddPoint(MakePoint(2, 6));
  ASSERT_TRUE(b.AddSeparator(7, 0));
  ASSERT_TRUE(b.ChangeFormat(kDefault));
  b.AddPoint(MakePoint(3));

  std::vector<LogPoint_S> got = Decode(b.UsedImage());
  ASSERT_EQ(got.size(), 4u);
  ExpectPoint(got[0], b.Points()[0], kDefault);
  ExpectPoint(got[1], b.Points()[1], kDefault);
  ExpectPoint(got[2], b.Points()[2], kAllButDistance);
  ExpectPoint(got[3], b.Points()[3], kDefault);
}

TEST(LogDecoder, LowPrecisionRecordsAreNotRead)
{
  // Records under a mask with bit 31 are passed over; a switch back to the
  // standard layout is read again, and the scan tells that it met the layout.
  struct Scan {
    int points;
    bool sawLowPrecision;
  };
  auto scan = [](const std::vector<uint8_t>& image) {
    LogMemoryStream stream;
    stream.Write(image.data(), image.size());
    LogDecoder decoder(&stream, false);
    LogPointBuffer buffer(kNow);
    return Scan{decoder.DecodeBinaryLog(buffer), decoder.SawLowPrecisionLayout()};
  };
  LogMemoryBuilder b(0x10000, 0x80000000u | kDefault);
  for (int i = 0; i < 5; ++i)
    b.AddPoint(MakePoint(i));
  Scan got = scan(b.UsedImage());
  EXPECT_EQ(got.points, 0);
  EXPECT_TRUE(got.sawLowPrecision);

  b.ChangeFormat(kDefault);
  for (int i = 5; i < 8; ++i)
    b.AddPoint(MakePoint(i));
  got = scan(b.UsedImage());
  EXPECT_EQ(got.points, 3);
  EXPECT_TRUE(got.sawLowPrecision);

  LogMemoryBuilder standard(0x10000, kDefault);
  standard.AddPoint(MakePoint(0));
  got = scan(standard.UsedImage());
  EXPECT_EQ(got.points, 1);
  EXPECT_FALSE(got.sawLowPrecision);

  // An erased sector's header reads as an all-ones mask: no layout at all,
  // whether alone or after a sector of records, and not the unread one.
  got = scan(Erased(2));
  EXPECT_EQ(got.points, 0);
  EXPECT_FALSE(got.sawLowPrecision);
  std::vector<uint8_t> then = standard.Image();
  const std::vector<uint8_t> erased = Erased(1);
  then.insert(then.end(), erased.begin(), erased.end());
  got = scan(then);
  EXPECT_EQ(got.points, 1);
  EXPECT_FALSE(got.sawLowPrecision);
}

// ---- device-firm records -------------------------------------------------------

TEST(LogDecoder, FirmRecordGivesSensorValuesToThePointJustBefore)
{
  LogMemoryBuilder b(0x10000, kDefault);
  b.AddFirmRecord('G', "+001", "+002", "+003"); // before any point: changes nothing
  b.AddPoint(MakePoint(0));
  b.AddFirmRecord('G', "+012", "-003", "0064");
  b.AddFirmRecord('P', "+100", "+100", "+100"); // "P" and "U" carry no values
  b.AddFirmRecord('U', "+100", "+100", "+100");
  b.AddPoint(MakePoint(1));
  LogMemPoint noFix = MakePoint(2);
  noFix.valid = 0x0001;
  b.AddPoint(noFix);                            // refused by the buffer...
  b.AddFirmRecord('G', "-999", "-999", "-999"); // ...so its values go nowhere
  b.AddPoint(MakePoint(3));
  b.AddFirmRecord('A', "x-1+", " 2 7", "9999");

  LogPointBuffer buffer(kNow);
  LogPoint_S earlier;
  earlier.time = 1600000000;
  earlier.valid = 2;
  buffer.Append(earlier, false, false);
  std::vector<LogPoint_S> got = DecodeInto(buffer, b.UsedImage());
  ASSERT_EQ(got.size(), 4u);
  struct {
    int16_t x, y, z;
  } want[] = {{0, 0, 0}, {12, -3, 64}, {0, 0, 0}, {-1, 27, 9999}};
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].gsensorX, want[i].x) << i;
    EXPECT_EQ(got[i].gsensorY, want[i].y) << i;
    EXPECT_EQ(got[i].gsensorZ, want[i].z) << i;
  }
}

// ---- damage --------------------------------------------------------------------

TEST(LogDecoder, DamageCostsExactlyTheDamagedRecord)
{
  // Record 3 of 8 is damaged; every other record must come through.
  struct Case {
    const char* name;
    uint32_t format;
    void (*damage)(std::vector<uint8_t>& image, size_t start, size_t end); // end: after the check byte
  } cases[] = {
      {"check byte", kDefault, [](auto& m, size_t, size_t e) { m[e - 1] ^= 0x5A; }},
      // Then the check byte and the next record XOR to the next check byte: a
      // slide onto the check byte must not take them for one record.
      {"check byte zeroed", kDefault, [](auto& m, size_t, size_t e) { m[e - 1] = 0; }},
      {"check byte, satellites", kAllButDistance, [](auto& m, size_t, size_t e) { m[e - 1] ^= 0x01; }},
      {"latitude byte", kDefault, [](auto& m, size_t s, size_t) { m[s + 9] ^= 0x40; }},
      {"star", kDefault, [](auto& m, size_t, size_t e) { m[e - 2] = '#'; }},
      {"satellite count", kAllButDistance, [](auto& m, size_t s, size_t) { m[s + 48 + 2] = 0xEE; }},
  };
  for (const Case& c : cases) {
    LogMemoryBuilder b(0x10000, c.format);
    std::vector<size_t> ends;
    for (int i = 0; i < 8; ++i) {
      b.AddPoint(MakePoint(i, 6));
      ends.push_back(b.NextWriteAddress());
    }
    std::vector<uint8_t> image = b.UsedImage();
    c.damage(image, ends[2], ends[3]);
    std::vector<LogPoint_S> got = Decode(image);
    ASSERT_EQ(got.size(), 7u) << c.name;
    for (size_t i = 0, k = 0; i < 8; ++i) {
      if (i != 3) {
        EXPECT_EQ(got[k++].time, int64_t(b.Points()[i].utc)) << c.name;
      }
    }
  }
}

TEST(LogDecoder, RecordsAfterGarbageAreFound)
{
  // Stray bytes full of stars, then whole chunks of junk, then records again.
  LogMemoryBuilder b(0x10000, kAllButDistance);
  std::mt19937 rng(7);
  b.AddPoint(MakePoint(0, 3));
  std::vector<uint8_t> junk(5000);
  for (uint8_t& v : junk)
    v = (rng() % 4 == 0) ? '*' : uint8_t(rng());
  ASSERT_TRUE(b.AddBytes(junk));
  for (int i = 1; i < 40; ++i)
    b.AddPoint(MakePoint(i, i % 9));
  std::vector<LogPoint_S> got = Decode(b.UsedImage());
  // A false match in the junk may add a point; every real one must be there.
  size_t k = 0;
  for (const LogPoint_S& p : got)
    if (k < b.Points().size() && p.time == int64_t(b.Points()[k].utc))
      ++k;
  EXPECT_EQ(k, b.Points().size());
}

TEST(LogDecoder, ShortReadEndsDecodingKeepingThePointsFound)
{
  // A memory stream that stops delivering after a number of bytes.
  struct FailingStream : LogMemoryStream {
    int64_t budget = 0;
    size_t Read(void* buffer, size_t n) override
    {
      size_t take = budget < int64_t(n) ? size_t(budget < 0 ? 0 : budget) : n;
      budget -= int64_t(take);
      return LogMemoryStream::Read(buffer, take);
    }
  };
  LogMemoryBuilder b(0x20000, kDefault);
  for (int i = 0; i < 3000; ++i)
    b.AddPoint(MakePoint(i));
  const std::vector<uint8_t> image = b.UsedImage();
  FailingStream stream;
  stream.Write(image.data(), image.size());
  stream.budget = 20 + 2048 * 3;
  LogDecoder decoder(&stream, false);
  LogPointBuffer buffer(kNow);
  int count = decoder.DecodeBinaryLog(buffer);
  EXPECT_GT(count, 100);
  EXPECT_LT(count, 3000);
  for (int i = 0; i < count; ++i)
    EXPECT_EQ(buffer.GetAt(i).time, int64_t(b.Points()[i].utc));
}

// ---- the fast scan finds what the direct one finds -------------------------------

TEST(LogDecoder, StarFirstScanMatchesDirectScanOnDamagedMemory)
{
  // Records of several layouts under random damage drawn from bytes that make
  // false matches likely ("*", 0x00, 0xFF, separator and firm-record heads).
  std::mt19937 rng(12345);
  const uint32_t formats[] = {kDefault, kAllButDistance, kEverything, kSmallSats, 0};
  for (int round = 0; round < 40; ++round) {
    LogMemoryBuilder b(0x30000, formats[round % 5]);
    for (int i = 0; i < 600; ++i) {
      uint32_t r = rng();
      if (r % 23 == 0)
        b.ChangeFormat(formats[rng() % 5] | ((rng() % 4 == 0) ? 0x80000000u : 0u));
      if (r % 31 == 0)
        b.AddFirmRecord('G', "+1", "-2", "3");
      if (r % 17 == 0) {
        std::vector<uint8_t> junk(1 + rng() % 700);
        for (uint8_t& v : junk) {
          const uint8_t pick[] = {'*', 0x00, 0xFF, 0xAA, 0xBB, 'Z', uint8_t(rng())};
          v = pick[rng() % 7];
        }
        b.AddBytes(junk);
      }
      b.AddPoint(MakePoint(i, int(rng() % 33)));
      if (r % 97 == 0)
        b.CorruptLastRecord();
    }
    std::vector<uint8_t> image = b.UsedImage();
    // Flip random bytes all over, headers included.
    for (int k = 0; k < 200; ++k)
      image[rng() % image.size()] = uint8_t(rng());

    LogMemoryStream stream;
    stream.Write(image.data(), image.size());
    RecordingSink fast, direct;
    LogDecoder decoder(&stream, false);
    decoder.Scan(fast);
    decoder.SetDirectScan(true);
    decoder.Scan(direct);
    ASSERT_GT(fast.records.size(), 100u) << round;
    EXPECT_EQ(fast.records, direct.records) << round;
    EXPECT_EQ(fast.formats, direct.formats) << round;
    EXPECT_EQ(fast.firm, direct.firm) << round;
  }
}
