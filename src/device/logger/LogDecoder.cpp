#include "LogDecoder.h"

#include "kyEndian.h"

#include <cstring>

namespace {

constexpr uint8_t kStar = 0x2A;
constexpr uint32_t kSidBit = 1u << LOGF_SID;

bool IsSeparator(const uint8_t* p)
{
  for (int i = 0; i < 7; ++i)
    if (p[i] != 0xAA)
      return false;
  return p[12] == 0xBB && p[13] == 0xBB && p[14] == 0xBB && p[15] == 0xBB;
}

bool IsFirmRecord(const uint8_t* p)
{
  return p[0] == 'Z' && p[1] == 'E' && p[2] == 'V';
}

// Four characters read left to right: digits accumulate, "-" negates, anything
// else (the "+" among it) is passed over.
int16_t FirmNumber(const uint8_t* p)
{
  int value = 0;
  bool negative = false;
  for (int i = 0; i < 4; ++i) {
    if (p[i] == '-')
      negative = true;
    else if (p[i] >= '0' && p[i] <= '9')
      value = value * 10 + (p[i] - '0');
  }
  return static_cast<int16_t>(negative ? -value : value);
}

// Appends the points of the records to a buffer and attaches sensor values to
// the point decoded just before them.
class PointSink : public LogRecordSink {
public:
  explicit PointSink(LogPointBuffer& target) : buffer(target), startCount(target.GetCount()) {}

  void OnLogRecord(const LogDecoder& decoder, const uint8_t* record, int length) override
  {
    LogPoint_S point;
    decoder.DecodePoint(record, length, point);
    int before = buffer.GetCount();
    buffer.Append(point, false, false);
    lastKept = buffer.GetCount() > before;
  }

  void OnFirmValues(int16_t x, int16_t y, int16_t z) override
  {
    // Values that belong to a point the buffer refused must not land on an
    // earlier one; points from before this call are never touched.
    if (!lastKept || buffer.GetCount() <= startCount)
      return;
    // The buffer hands out const points only; its array itself is not const.
    auto& last = const_cast<LogPoint_S&>(buffer.GetAt(buffer.GetCount() - 1));
    last.gsensorX = x;
    last.gsensorY = y;
    last.gsensorZ = z;
  }

private:
  LogPointBuffer& buffer;
  int startCount;
  bool lastKept = false;
};

} // namespace

LogDecoder::LogDecoder(LogStream* stream, bool lowPrecisionLayout)
    : file(stream), lowPrecision(lowPrecisionLayout)
{
}

void LogDecoder::i_Reset()
{
  format = 0;
  lowPrecisionSeen = false;
  minRecordSize = maxRecordSize = satEntrySize = sidOffset = trailSize = 0;
}

void LogDecoder::SetFormat(uint32_t mask)
{
  // Erased flash reads all ones: such a header carries no layout (bit 31 of
  // it is no low-precision flag), so the sector has no records.
  if (mask == kLogMaskErased)
    mask = 0;
  format = mask;
  if (mask & kLogMaskLowPrecision)
    lowPrecision = lowPrecisionSeen = true;
  minRecordSize = satEntrySize = sidOffset = trailSize = 0;
  for (int bit = 0; bit < LOGF_COUNT; ++bit) {
    if (!(mask & (1u << bit)))
      continue;
    int size = LogFieldSize(bit, false);
    if (bit == LOGF_SID || bit == LOGF_ELE || bit == LOGF_AZI || bit == LOGF_SNR)
      satEntrySize += LogFieldSize(bit, lowPrecision);
    if (bit == LOGF_ELE || bit == LOGF_AZI || bit == LOGF_SNR)
      continue;
    minRecordSize += size;
    if (bit <= LOGF_NSAT)
      sidOffset += size;
    if (bit >= LOGF_RCR)
      trailSize += size;
  }
  // Room for a full record: the SID field counted in the minimum size carries
  // the count, and up to 32 whole entries may follow in its place.
  maxRecordSize = minRecordSize + ((mask & kSidBit) ? kMaxSatellites * satEntrySize : 0);
}

int LogDecoder::DecodeBinaryLog(LogPointBuffer& target)
{
  PointSink sink(target);
  Scan(sink);
  return target.GetCount();
}

bool LogDecoder::Scan(LogRecordSink& sink)
{
  i_Reset();
  if (!file || !file->Seek(0))
    return false;
  const int64_t length = file->GetLength();
  if (length < 0)
    return false;
  int64_t pos = 0;
  bool inStep = true; // the chunk starts where a record may begin
  while (pos < length) {
    const int64_t sectorStart = pos - pos % kSectorSize;
    if (pos - sectorStart < kHeaderSize)
      pos = sectorStart;
    int64_t avail = sectorStart + kSectorSize - pos;
    if (avail > kChunkSize)
      avail = kChunkSize;
    if (avail > length - pos)
      avail = length - pos;
    const int chunkLength = static_cast<int>(avail);
    if (!file->Seek(pos))
      return false;

    if (pos == sectorStart) {
      if (chunkLength >= 20) {
        uint8_t header[20];
        if (file->Read(header, sizeof header) != sizeof header)
          return false;
        uint32_t mask = Le32(header + 2);
        if (mask != format)
          SetFormat(mask);
      }
      pos += kHeaderSize;
      inStep = true;
      continue;
    }

    if (file->Read(chunk, static_cast<size_t>(chunkLength)) != static_cast<size_t>(chunkLength))
      return false;
    int lastEnd = i_ScanChunk(chunkLength, inStep, sink);
    // The next chunk starts right after the last record found, so a record cut
    // by the chunk's end is read whole next time.
    pos += lastEnd >= 0 ? lastEnd : chunkLength;
    inStep = lastEnd >= 0;
  }
  return true;
}

int LogDecoder::i_ScanChunk(int length, bool inStep, LogRecordSink& sink)
{
  int at = 0;
  int lastEnd = -1;
  for (;;) {
    // Separators and device-firm records, possibly several in a row.
    while (at < length - 16) {
      const uint8_t* p = chunk + at;
      if (IsSeparator(p)) {
        uint32_t value = Le32(p + 8);
        if (p[7] == 2 && value != format)
          SetFormat(value);
      } else if (IsFirmRecord(p)) {
        if (p[3] != 'P' && p[3] != 'U')
          sink.OnFirmValues(FirmNumber(p + 4), FirmNumber(p + 8), FirmNumber(p + 12));
      } else {
        break;
      }
      at += 16;
      inStep = true;
    }

    bool found = false;
    for (;;) {
      int star = i_MatchRecord(length, at, !inStep);
      if (star < 0)
        break;
      sink.OnLogRecord(*this, chunk + at, star - at);
      at = lastEnd = star + 2;
      found = inStep = true;
    }
    // Special items may follow a record; otherwise slide on by one byte while
    // a whole record could still fit.
    if (found)
      continue;
    if (length > at + maxRecordSize + 2) {
      ++at;
      inStep = false;
      continue;
    }
    return lastEnd;
  }
}

int LogDecoder::i_MatchRecord(int length, int start, bool exact) const
{
  // A layout without fields has no records: every "*" and zero byte would
  // otherwise pass for an empty one.
  if (minRecordSize == 0 || length <= start + minRecordSize + 2)
    return -1;
  // Records of the low-precision layout are not read: sized by the standard
  // table they would only match by chance and give wrong points.
  if (format & kLogMaskLowPrecision)
    return -1;
  int sats = 0;
  bool capped = false;
  if (format & kSidBit) {
    sats = Le16(chunk + start + sidOffset + 2);
    if (sats > kMaxSatellites) {
      if (exact)
        return -1;
      sats = kMaxSatellites;
      capped = true;
    }
  }
  // Where the satellite count says the record ends.
  const int countedEnd = start + minRecordSize + (sats >= 1 ? sats * satEntrySize - 4 : 0);
  if (exact) {
    // Sliding over damage, a span from inside a broken record to the end of a
    // sound one further on can pass the XOR test by chance and swallow it;
    // there only a record of exactly its counted length is taken.
    if (countedEnd > length - 2)
      return -1;
    return directScan ? i_MatchDirect(start, countedEnd, countedEnd + 1)
                      : i_MatchStars(start, countedEnd, countedEnd + 1);
  }
  // The counted end wins when it holds the record's "*" and check byte: the
  // last bytes of a sound record (DISTANCE, say) can by chance hold "*" and
  // the XOR of the bytes before them, and an earlier end would read the
  // trailing fields from satellite bytes.
  if (sats >= 1 && !capped && countedEnd <= length - 2 && chunk[countedEnd] == kStar) {
    uint8_t sum = 0;
    for (int at = start; at < countedEnd; ++at)
      sum ^= chunk[at];
    if (chunk[countedEnd + 1] == sum)
      return countedEnd;
  }
  // Otherwise every end from 4 bytes before the counted one up to the
  // largest record size is tried.
  int firstEnd = sats >= 1 ? countedEnd - 4 : countedEnd;
  if (firstEnd > length - 2)
    firstEnd = length - 2;
  if (firstEnd < start)
    firstEnd = start;
  int limit = start + maxRecordSize + 2;
  if (limit > length - 2)
    limit = length - 2;
  return directScan ? i_MatchDirect(start, firstEnd, limit) : i_MatchStars(start, firstEnd, limit);
}

int LogDecoder::i_MatchDirect(int start, int firstEnd, int limit) const
{
  uint8_t sum = 0;
  int at = start;
  for (; at < firstEnd; ++at)
    sum ^= chunk[at];
  for (;;) {
    if (chunk[at] == kStar && chunk[at + 1] == sum)
      return at;
    sum ^= chunk[at];
    if (++at >= limit)
      return -1;
  }
}

// Only a "*" can end a record: the window is searched for stars first (one
// vectorised memchr) and bytes are added up only as far as the last star
// tried. Over erased or damaged memory most positions are settled without
// adding up anything; the ends tested and the result are those of the direct
// scan.
int LogDecoder::i_MatchStars(int start, int firstEnd, int limit) const
{
  const int last = limit - 1 > firstEnd ? limit - 1 : firstEnd;
  if (last == firstEnd && chunk[firstEnd] != kStar)
    return -1; // a single end, the common case while sliding
  uint8_t sum = 0;
  int at = start;
  int from = firstEnd;
  while (from <= last) {
    const void* hit = std::memchr(chunk + from, kStar, static_cast<size_t>(last - from + 1));
    if (!hit)
      return -1;
    const int star = static_cast<int>(static_cast<const uint8_t*>(hit) - chunk);
    for (; at < star; ++at)
      sum ^= chunk[at];
    if (chunk[star + 1] == sum)
      return star;
    from = star + 1;
  }
  return -1;
}

void LogDecoder::DecodePoint(const uint8_t* record, int length, LogPoint_S& point) const
{
  if (!record || length <= 0)
    return;
  LogFieldReader fields(*this, record, length);
  if (const uint8_t* p = fields.Next(LOGF_UTC))
    point.time = static_cast<int64_t>(Le32(p));
  if (const uint8_t* p = fields.Next(LOGF_VALID)) {
    uint16_t valid = Le16(p);
    point.valid = (valid & 1) ? 0 : valid;
  }
  if (const uint8_t* p = fields.Next(LOGF_LAT))
    point.latitude = LeDouble(p);
  if (const uint8_t* p = fields.Next(LOGF_LON))
    point.longitude = LeDouble(p);
  if (const uint8_t* p = fields.Next(LOGF_HEIGHT))
    point.height = LeFloat(p);
  if (const uint8_t* p = fields.Next(LOGF_SPEED))
    point.speed = LeFloat(p);
  fields.Next(LOGF_HEADING);
  fields.Next(LOGF_DSTA);
  fields.Next(LOGF_DAGE);
  if (const uint8_t* p = fields.Next(LOGF_PDOP))
    point.pdop = Le16(p);
  if (const uint8_t* p = fields.Next(LOGF_HDOP))
    point.hdop = Le16(p);
  if (const uint8_t* p = fields.Next(LOGF_VDOP))
    point.vdop = Le16(p);

  if (!fields.ToTrailing())
    return;
  if (const uint8_t* p = fields.Next(LOGF_RCR))
    point.button = (Le16(p) & 0x8) ? 1 : 0;
  if (const uint8_t* p = fields.Next(LOGF_MILLISECOND))
    point.milliseconds = Le16(p);
}

// ---- LogFieldReader ----------------------------------------------------------

const uint8_t* LogFieldReader::Next(int bit)
{
  if (!Has(bit))
    return nullptr;
  const int size = LogFieldSize(bit, false);
  const uint8_t* p = at + size <= length ? record + at : nullptr;
  at += size;
  return p;
}

bool LogFieldReader::ToTrailing()
{
  at = trailStart;
  return at >= sidOffset;
}
