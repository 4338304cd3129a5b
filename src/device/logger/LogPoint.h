// Log content mask, decoded log points and the list a download fills.
// A logger writes its track log as binary records whose fields are chosen by
// a 32-bit content mask; bit 31 selects the low-precision layout.
#pragma once

#include <cstdint>

// The fields of the content mask, by bit.
enum LogField : int {
  LOGF_UTC = 0,
  LOGF_VALID = 1,
  LOGF_LAT = 2,
  LOGF_LON = 3,
  LOGF_HEIGHT = 4,
  LOGF_SPEED = 5,
  LOGF_HEADING = 6,
  LOGF_DSTA = 7,
  LOGF_DAGE = 8,
  LOGF_PDOP = 9,
  LOGF_HDOP = 10,
  LOGF_VDOP = 11,
  LOGF_NSAT = 12,
  LOGF_SID = 13,
  LOGF_ELE = 14,
  LOGF_AZI = 15,
  LOGF_SNR = 16,
  LOGF_RCR = 17,
  LOGF_MILLISECOND = 18,
  LOGF_DISTANCE = 19,
  LOGF_COUNT = 20,
};

constexpr uint32_t kLogMaskLowPrecision = 0x80000000u;
// The mask an erased sector's header reads as.
constexpr uint32_t kLogMaskErased = 0xFFFFFFFFu;

// Bytes of a field in a log record; lowPrecision for the layout that bit 31
// selects. 0 for a bit outside 0..19.
int LogFieldSize(int bit, bool lowPrecision);

// The content mask as twenty flag bytes (0 or 1). The byte order is not the
// bit order: MILLISECOND is the second byte although its bit is 18.
struct LogFormatMask_S {
  uint8_t UTC, MILLISECOND, VALID, LAT, LON, HEIGHT, SPEED, HEADING, DSTA, DAGE, PDOP, HDOP, VDOP,
      NSAT, SID, ELE, AZI, SNR, RCR, DISTANCE;

  explicit LogFormatMask_S(int preset = 0) { SetPreset(preset); }

  // 1: UTC VALID LAT LON HEIGHT SPEED RCR (0x2003F); 2: all but DISTANCE
  // (0x7FFFF); any other: all clear.
  void SetPreset(int type);
  // Bits 20..31 are ignored.
  void SetFromMask(uint32_t mask);
  uint32_t GetMask() const;
  int CountFields() const;

  // The flag byte of a mask bit (0..19).
  uint8_t& Flag(int bit);
  uint8_t Flag(int bit) const { return const_cast<LogFormatMask_S*>(this)->Flag(bit); }
};

struct LogPoint_S {
  int64_t time = 0;      // seconds since 1970-01-01 UTC
  int32_t valid = 0;     // the VALID word; 0 without one or when it said "no fix"
  double latitude = 0;
  double longitude = 0;
  float height = 0;      // metres
  float speed = 0;       // km/h
  int32_t pdop = 0, hdop = 0, vdop = 0; // hundredths
  int32_t button = 0;    // 1 when the record was made by the user's button
  uint16_t milliseconds = 0;
  int16_t gsensorX = 0, gsensorY = 0, gsensorZ = 0;
  uint8_t poiOnly = 0;
  uint8_t marked = 0;

  void Clear() { *this = LogPoint_S(); }
  // The plausibility test: a fix, a time strictly inside (earliest, latest)
  // and not 0xFFFFFFFF, milliseconds below 1000, coordinates in range.
  bool IsAcceptable(int64_t earliest, int64_t latest) const;
  // Time, milliseconds, position, height, speed and button.
  bool operator==(const LogPoint_S& o) const;
  bool operator!=(const LogPoint_S& o) const { return !(*this == o); }
};

// Growable list of plausible log points; owns its array.
class LogPointBuffer {
public:
  // The first block; the capacity doubles from there.
  static constexpr int kGrowBy = 8192;
  static constexpr int64_t kFutureSpan = 157680000; // 1825 days

  // Earliest acceptable time 2000-01-01 00:00:00 local time; latest the
  // current time (at least the earliest) plus 1825 days.
  LogPointBuffer();
  // The same with the current time given.
  explicit LogPointBuffer(int64_t now);
  ~LogPointBuffer();
  LogPointBuffer(const LogPointBuffer&) = delete;
  LogPointBuffer& operator=(const LogPointBuffer&) = delete;

  // A copy of the point when it is plausible and room can be made; the flags
  // set poiOnly and marked (never clear them). A refused point leaves no trace.
  void Append(const LogPoint_S& point, bool poiOnly, bool marked);
  // An index outside 0..count-1 gives the first point (a cleared point when
  // the buffer is empty).
  const LogPoint_S& GetAt(int index) const;
  int GetCount() const { return count; }
  int GetCapacity() const { return capacity; }
  int64_t GetEarliest() const { return earliest; }
  int64_t GetLatest() const { return latest; }

private:
  void i_Init(int64_t now);

  int32_t count = 0;
  int32_t capacity = 0;
  int64_t earliest = 0;
  int64_t latest = 0;
  LogPoint_S* points = nullptr;
};
