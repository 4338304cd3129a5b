// Builds the log memory image of a logger, byte for byte as the device writes
// it, for the simulated logger to serve and for decoders to read from a file.
//
// Layout: sectors of 64 KiB. Each sector starts with a 512-byte header (record
// count, content mask, log mode, the three criteria, failed-sector bits, then
// "*", a check byte and 0xBB x 4 at its end); from byte 512 on come log
// records (the fields of the content mask in bit order with the satellite part
// after NSAT, then "*" and the XOR of the record bytes), 16-byte separators
// (0xAA x 7, kind, 32-bit value, 0xBB x 4) and 16-byte device-firm records
// ("ZEV", kind, three numbers of four characters). Erased memory is 0xFF. A
// record never crosses a sector: when it does not fit, the rest stays erased
// and the next sector is started. The sector being written keeps the record
// count 0xFFFF, as on the device; a closed sector gets its count.
//
// All multi-byte values are little-endian.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace loggersim {

// Content mask bits.
enum : uint32_t {
  kLogUtc = 0x00001,
  kLogValid = 0x00002,
  kLogLat = 0x00004,
  kLogLon = 0x00008,
  kLogHeight = 0x00010,
  kLogSpeed = 0x00020,
  kLogHeading = 0x00040,
  kLogDsta = 0x00080,
  kLogDage = 0x00100,
  kLogPdop = 0x00200,
  kLogHdop = 0x00400,
  kLogVdop = 0x00800,
  kLogNsat = 0x01000,
  kLogSid = 0x02000,
  kLogEle = 0x04000,
  kLogAzi = 0x08000,
  kLogSnr = 0x10000,
  kLogRcr = 0x20000,
  kLogMillisecond = 0x40000,
  kLogDistance = 0x80000,
  // What a logger writes out of the box: time, fix, position, height, speed, reason.
  kLogDefaultFormat = 0x2003F,
};

struct LogMemSat {
  uint8_t id = 0;
  bool inUse = false;
  int16_t elevation = 0;
  uint16_t azimuth = 0;
  uint16_t snr = 0;
};

// One log record's values; only the fields of the content mask are written.
struct LogMemPoint {
  uint32_t utc = 0;
  uint16_t valid = 0x0002; // SPS fix
  double latitude = 0;
  double longitude = 0;
  float height = 0;
  float speed = 0;
  float heading = 0;
  uint16_t dsta = 0;
  float dage = 0;
  uint16_t pdop = 0, hdop = 0, vdop = 0; // hundredths
  uint8_t satsInView = 0, satsInUse = 0;
  std::vector<LogMemSat> sats;
  uint16_t rcr = 0x0001; // time criterion; 0x0008 is the button
  uint16_t millisecond = 0;
  double distance = 0;
};

class LogMemoryBuilder {
public:
  enum : uint32_t { kSectorSize = 0x10000, kHeaderSize = 0x200 };

  // memorySize is rounded down to whole sectors (at least one). The first
  // sector is started at once with the given content mask.
  explicit LogMemoryBuilder(uint32_t memorySize = 0x400000, uint32_t format = kLogDefaultFormat);

  // The criteria and mode the sector headers carry (tenths of a second, of a
  // metre, of km/h); overwrite: start again at sector 0 when the memory is
  // full (the header's mode then lacks the stop-when-full bit).
  void SetCriteria(uint32_t period, uint32_t distance, uint32_t speed);
  void SetOverwrite(bool overwrite);

  // Appends a log record; false (nothing written) when the memory is full and
  // overwriting is off.
  bool AddPoint(const LogMemPoint& point);
  // Switches the content mask as the device does: a kind-2 separator carrying
  // the new mask; later sector headers carry it too.
  bool ChangeFormat(uint32_t format);
  bool AddSeparator(uint8_t kind, uint32_t value);
  // A device-firm record: "ZEV", the kind, then the three texts, each padded
  // or cut to four characters ("+012", "-003", "0064").
  bool AddFirmRecord(char kind, const std::string& x, const std::string& y, const std::string& z);
  // Raw bytes at the write position (damage, stray data); may not cross a sector.
  bool AddBytes(const std::vector<uint8_t>& bytes);
  // Flips the check byte of the last record written.
  void CorruptLastRecord();
  // Leaves the rest of the current sector erased and starts the next one.
  bool NextSector();

  // The whole memory, memorySize bytes.
  const std::vector<uint8_t>& Image() const { return m_image; }
  // The memory up to the end of the sector being written (what a download of
  // the used part reads); the whole memory once it has wrapped.
  std::vector<uint8_t> UsedImage() const;
  // The device's next write address (the "memory used" it reports).
  uint32_t NextWriteAddress() const { return m_pos; }
  // Log records written (separators and firm records not counted).
  uint32_t RecordCount() const { return m_recordCount; }
  uint32_t Format() const { return m_format; }
  uint32_t MemorySize() const { return uint32_t(m_image.size()); }
  bool Wrapped() const { return m_wrapped; }
  // The records' points in the order written (after a wrap, overwritten ones included).
  const std::vector<LogMemPoint>& Points() const { return m_points; }

  // Writes Image() (or UsedImage()) to a file; false on failure.
  bool SaveFile(const std::string& path, bool usedOnly = true) const;

  // The bytes of one record for a mask: fields, "*", XOR.
  static std::vector<uint8_t> EncodeRecord(uint32_t format, const LogMemPoint& point);
  // Sets the point's distance so that its record holds a false end: a "*" and
  // the XOR of the bytes before it 4 bytes before the real "*" (inside the
  // DISTANCE field, which must be the record's last field). False when the
  // format lacks DISTANCE.
  static bool PlantFalseEnd(uint32_t format, LogMemPoint& point);

private:
  bool i_Reserve(uint32_t size);
  // Erases the sector when fresh, then (re)writes its header.
  void i_StartSector(uint32_t sector, bool fresh);
  void i_CloseSector();
  void i_Put(const std::vector<uint8_t>& bytes);

  std::vector<uint8_t> m_image;
  uint32_t m_format;
  uint32_t m_period = 50, m_distance = 0, m_speed = 0;
  bool m_overwrite = false;
  bool m_wrapped = false;
  bool m_full = false;
  uint32_t m_sector = 0;
  uint32_t m_pos = 0;
  uint32_t m_sectorRecords = 0;
  uint32_t m_recordCount = 0;
  uint32_t m_lastRecordEnd = 0; // 0: none
  std::vector<LogMemPoint> m_points;
};

} // namespace loggersim
