/*
 * Builds a logger's memory image in one vector, sector by sector. Each append is encoded to bytes
 * first, then i_Reserve finds room, moving to the next sector if needed, and i_Put copies the
 * bytes to the write position. Headers are written when a sector starts and get their record count
 * when it is left. Once the last sector is passed without overwriting, the builder is full and
 * refuses further data.
 */
#include "logMemoryBuilder.h"

#include <cstdio>
#include <cstring>

namespace loggersim {

namespace {

void PutU16(std::vector<uint8_t>& out, uint16_t v)
{
  out.push_back(uint8_t(v & 0xFF));
  out.push_back(uint8_t(v >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
  for (int i = 0; i < 4; ++i)
    out.push_back(uint8_t(v >> (8 * i)));
}

void PutF32(std::vector<uint8_t>& out, float f)
{
  uint32_t v;
  // Copies the bit pattern, not the numeric value: 1.0f goes out as 00 00 80 3F.
  std::memcpy(&v, &f, 4);
  PutU32(out, v);
}

void PutF64(std::vector<uint8_t>& out, double d)
{
  uint64_t v;
  std::memcpy(&v, &d, 8);
  for (int i = 0; i < 8; ++i)
    out.push_back(uint8_t(v >> (8 * i)));
}

void SetU16(std::vector<uint8_t>& image, size_t at, uint16_t v)
{
  image[at] = uint8_t(v & 0xFF);
  image[at + 1] = uint8_t(v >> 8);
}

void SetU32(std::vector<uint8_t>& image, size_t at, uint32_t v)
{
  for (int i = 0; i < 4; ++i)
    image[at + i] = uint8_t(v >> (8 * i));
}

// Header offsets of what the device keeps there.
enum : size_t {
  kHdrCount = 0,
  kHdrFormat = 2,
  kHdrMode = 6,
  kHdrPeriod = 8,
  kHdrDistance = 12,
  kHdrSpeed = 16,
  kHdrFailedSectors = 20, // 32 bytes, 0xFF: no failed sector
  kHdrStar = 0x1FA,
  kHdrCheck = 0x1FB,
  kHdrTail = 0x1FC,
};

enum : uint16_t { kModeAutoLog = 0x0002, kModeStopWhenFull = 0x0004, kModeEnabled = 0x0100 };

} // namespace

LogMemoryBuilder::LogMemoryBuilder(uint32_t memorySize, uint32_t format) : m_format(format)
{
  uint32_t sectors = memorySize / kSectorSize;
  if (sectors == 0)
    sectors = 1;
  m_image.assign(size_t(sectors) * kSectorSize, 0xFF);
  i_StartSector(0, true);
}

void LogMemoryBuilder::SetCriteria(uint32_t period, uint32_t distance, uint32_t speed)
{
  m_period = period;
  m_distance = distance;
  m_speed = speed;
  i_StartSector(m_sector, false);
}

void LogMemoryBuilder::SetOverwrite(bool overwrite)
{
  m_overwrite = overwrite;
  i_StartSector(m_sector, false);
}

// With fresh false only header bytes change, so records already in the sector, the write position
// and the sector's count survive a change of settings.
void LogMemoryBuilder::i_StartSector(uint32_t sector, bool fresh)
{
  size_t base = size_t(sector) * kSectorSize;
  m_sector = sector;
  if (fresh) {
    std::memset(&m_image[base], 0xFF, kSectorSize);
    m_pos = uint32_t(base + kHeaderSize);
    m_sectorRecords = 0;
  }
  SetU16(m_image, base + kHdrCount, 0xFFFF); // still being written
  SetU32(m_image, base + kHdrFormat, m_format);
  // Gives 0x0106 when the memory stops at its end and 0x0102 when it overwrites.
  uint16_t mode = kModeAutoLog | kModeEnabled | (m_overwrite ? 0 : kModeStopWhenFull);
  SetU16(m_image, base + kHdrMode, mode);
  SetU32(m_image, base + kHdrPeriod, m_period);
  SetU32(m_image, base + kHdrDistance, m_distance);
  SetU32(m_image, base + kHdrSpeed, m_speed);
  std::memset(&m_image[base + kHdrFailedSectors], 0xFF, 32);
  m_image[base + kHdrStar] = '*';
  // The check byte is the XOR of header bytes 0 to 0x1F9, so it has to follow every field write
  // above.
  uint8_t check = 0;
  for (size_t i = 0; i < kHdrStar; ++i)
    check ^= m_image[base + i];
  m_image[base + kHdrCheck] = check;
  std::memset(&m_image[base + kHdrTail], 0xBB, 4);
}

void LogMemoryBuilder::i_CloseSector()
{
  size_t base = size_t(m_sector) * kSectorSize;
  SetU16(m_image, base + kHdrCount, uint16_t(m_sectorRecords));
  // The count lies inside the checked range, so the check byte must be made anew. The open mark
  // 0xFFFF adds nothing to the XOR, while a count of 300 (0x012C) changes it by 0x2C ^ 0x01 =
  // 0x2D.
  uint8_t check = 0;
  for (size_t i = 0; i < kHdrStar; ++i)
    check ^= m_image[base + i];
  m_image[base + kHdrCheck] = check;
}

bool LogMemoryBuilder::NextSector()
{
  if (m_full)
    return false;
  uint32_t next = m_sector + 1;
  if (size_t(next) * kSectorSize >= m_image.size()) {
    if (!m_overwrite) {
      // The last sector is not closed here, so its header keeps the count 0xFFFF.
      m_full = true;
      return false;
    }
    next = 0;
    m_wrapped = true;
  }
  // Must come before the count below is read: in a one-sector memory the sector being left is also
  // the one about to be erased, and its count would still be 0xFFFF.
  i_CloseSector();
  // Records of the sector about to be erased leave the memory.
  size_t base = size_t(next) * kSectorSize;
  uint16_t gone = uint16_t(m_image[base + kHdrCount] | (m_image[base + kHdrCount + 1] << 8));
  if (m_wrapped && gone != 0xFFFF && gone <= m_recordCount)
    m_recordCount -= gone;
  i_StartSector(next, true);
  // CorruptLastRecord does nothing from here until a record is added to the new sector.
  m_lastRecordEnd = 0;
  return true;
}

bool LogMemoryBuilder::i_Reserve(uint32_t size)
{
  // Data larger than the 65024 bytes after a header could not fit in any sector, so it is refused
  // before a new one is started.
  if (m_full || size > kSectorSize - kHeaderSize)
    return false;
  uint32_t sectorEnd = (m_sector + 1) * kSectorSize;
  // An exact fit is accepted. With the default mask a record is 34 bytes, so 1912 of them take
  // 65008 bytes and one 16-byte separator still fills the sector to its end.
  if (m_pos + size <= sectorEnd)
    return true;
  return NextSector();
}

// Does no bounds check; callers need a successful i_Reserve for the same size first.
void LogMemoryBuilder::i_Put(const std::vector<uint8_t>& bytes)
{
  std::memcpy(&m_image[m_pos], bytes.data(), bytes.size());
  m_pos += uint32_t(bytes.size());
}

std::vector<uint8_t> LogMemoryBuilder::EncodeRecord(uint32_t f, const LogMemPoint& p)
{
  std::vector<uint8_t> r;
  if (f & kLogUtc)
    PutU32(r, p.utc);
  if (f & kLogValid)
    PutU16(r, p.valid);
  if (f & kLogLat)
    PutF64(r, p.latitude);
  if (f & kLogLon)
    PutF64(r, p.longitude);
  if (f & kLogHeight)
    PutF32(r, p.height);
  if (f & kLogSpeed)
    PutF32(r, p.speed);
  if (f & kLogHeading)
    PutF32(r, p.heading);
  if (f & kLogDsta)
    PutU16(r, p.dsta);
  if (f & kLogDage)
    PutF32(r, p.dage);
  if (f & kLogPdop)
    PutU16(r, p.pdop);
  if (f & kLogHdop)
    PutU16(r, p.hdop);
  if (f & kLogVdop)
    PutU16(r, p.vdop);
  if (f & kLogNsat) {
    r.push_back(p.satsInView);
    r.push_back(p.satsInUse);
  }
  if (f & kLogSid) {
    uint16_t n = uint16_t(p.sats.size());
    if (n == 0) {
      PutU32(r, 0); // one SID field saying "no satellites"
    } else {
      // The satellite total is repeated in every entry. Elevation, azimuth and SNR exist only
      // inside these entries, so their mask bits add nothing without the SID bit or with an empty
      // list.
      for (const LogMemSat& s : p.sats) {
        r.push_back(s.id);
        r.push_back(s.inUse ? 1 : 0);
        PutU16(r, n);
        if (f & kLogEle)
          PutU16(r, uint16_t(s.elevation));
        if (f & kLogAzi)
          PutU16(r, s.azimuth);
        if (f & kLogSnr)
          PutU16(r, s.snr);
      }
    }
  }
  if (f & kLogRcr)
    PutU16(r, p.rcr);
  if (f & kLogMillisecond)
    PutU16(r, p.millisecond);
  if (f & kLogDistance)
    PutF64(r, p.distance);
  uint8_t sum = 0;
  for (uint8_t b : r)
    sum ^= b;
  r.push_back('*');
  r.push_back(sum);
  return r;
}

bool LogMemoryBuilder::PlantFalseEnd(uint32_t format, LogMemPoint& point)
{
  if (!(format & kLogDistance))
    return false;
  point.distance = 0;
  const std::vector<uint8_t> plain = EncodeRecord(format, point);
  // Steps back over the "*", the check byte and the 8-byte distance.
  const size_t distanceAt = plain.size() - 2 - 8;
  uint8_t sum = 0;
  for (size_t i = 0; i < distanceAt; ++i)
    sum ^= plain[i];
  // Low bytes 0, then "*" and the check byte of everything before it; the
  // top bytes make a plain positive number (about 2 m).
  const uint8_t bytes[8] = {0, 0, 0, 0, '*', sum, 0x00, 0x40};
  std::memcpy(&point.distance, bytes, sizeof bytes);
  return true;
}

bool LogMemoryBuilder::AddPoint(const LogMemPoint& point)
{
  std::vector<uint8_t> record = EncodeRecord(m_format, point);
  if (!i_Reserve(uint32_t(record.size())))
    return false;
  i_Put(record);
  // Separators, firm records and raw bytes leave this alone, so CorruptLastRecord still hits the
  // last log record after them.
  m_lastRecordEnd = m_pos;
  ++m_sectorRecords;
  ++m_recordCount;
  m_points.push_back(point);
  return true;
}

bool LogMemoryBuilder::AddSeparator(uint8_t kind, uint32_t value)
{
  std::vector<uint8_t> sep(7, 0xAA);
  sep.push_back(kind);
  PutU32(sep, value);
  // 7 + 1 + 4 + 4 makes the 16 bytes reserved below.
  sep.insert(sep.end(), 4, 0xBB);
  if (!i_Reserve(16))
    return false;
  i_Put(sep);
  return true;
}

bool LogMemoryBuilder::ChangeFormat(uint32_t format)
{
  // The separator goes first, while the old mask is still set: if it opens a new sector, that
  // header carries the old mask and the separator then announces the new one. On failure the mask
  // stays as it was.
  if (!AddSeparator(2, format))
    return false;
  m_format = format;
  return true;
}

bool LogMemoryBuilder::AddFirmRecord(char kind, const std::string& x, const std::string& y, const std::string& z)
{
  std::vector<uint8_t> rec = {'Z', 'E', 'V', uint8_t(kind)};
  for (const std::string* s : {&x, &y, &z}) {
    std::string four = s->substr(0, 4);
    // "64" becomes "64" and two spaces, "+0123" becomes "+012", so the record is 4 + 3 * 4 = 16
    // bytes.
    four.resize(4, ' ');
    rec.insert(rec.end(), four.begin(), four.end());
  }
  if (!i_Reserve(16))
    return false;
  i_Put(rec);
  return true;
}

bool LogMemoryBuilder::AddBytes(const std::vector<uint8_t>& bytes)
{
  // Nothing to write counts as success even when the memory is full, and no sector is started.
  if (bytes.empty())
    return true;
  if (!i_Reserve(uint32_t(bytes.size())))
    return false;
  i_Put(bytes);
  return true;
}

void LogMemoryBuilder::CorruptLastRecord()
{
  if (m_lastRecordEnd != 0)
    m_image[m_lastRecordEnd - 1] ^= 0x5A;
}

std::vector<uint8_t> LogMemoryBuilder::UsedImage() const
{
  if (m_wrapped)
    return m_image;
  // Whole sectors are returned, including the erased rest of the current one.
  size_t end = size_t(m_sector + 1) * kSectorSize;
  return std::vector<uint8_t>(m_image.begin(), m_image.begin() + end);
}

bool LogMemoryBuilder::SaveFile(const std::string& path, bool usedOnly) const
{
  std::vector<uint8_t> bytes = usedOnly ? UsedImage() : m_image;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f)
    return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first in the condition so that the file is closed even after a short write; it
  // can itself fail while flushing buffered bytes.
  return std::fclose(f) == 0 && ok;
}

} // namespace loggersim
