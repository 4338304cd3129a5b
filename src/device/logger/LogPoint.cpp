/*
 * Turns a 32-bit content mask into per-field flags and record field sizes, and collects decoded
 * points that pass a plausibility test. Mask conversions in both directions go through one
 * bit-to-flag switch, so the numbering lives in a single place. A point buffer fixes its accepted
 * time window when it is built; each append tests the point against that window first and only
 * then makes room for it.
 */
#include "LogPoint.h"

#include <cmath>
#include <cstdint>
#include <ctime>
#include <new>

#include "kyMem.h"

int LogFieldSize(int bit, bool lowPrecision)
{
  // Indexed by mask bit, so the order must follow LogField. Mask 0x2003F gives 4+2+8+8+4+4+2 = 32
  // bytes; in the low-precision layout, with 4-byte coordinates and a 3-byte height, 23.
  static const int8_t kSize[LOGF_COUNT] = {4, 2, 8, 8, 4, 4, 4, 2, 4, 2,
                                           2, 2, 2, 4, 2, 2, 2, 2, 2, 8};
  if (bit < 0 || bit >= LOGF_COUNT)
    return 0;
  if (lowPrecision) {
    if (bit == LOGF_LAT || bit == LOGF_LON)
      return 4;
    if (bit == LOGF_HEIGHT)
      return 3;
  }
  return kSize[bit];
}

// ---- LogFormatMask_S -------------------------------------------------------

uint8_t& LogFormatMask_S::Flag(int bit)
{
  // Any bit not listed ends at DISTANCE, so callers keep the bit below LOGF_COUNT, as the loops
  // below do.
  switch (bit) {
  case LOGF_UTC: return UTC;
  case LOGF_VALID: return VALID;
  case LOGF_LAT: return LAT;
  case LOGF_LON: return LON;
  case LOGF_HEIGHT: return HEIGHT;
  case LOGF_SPEED: return SPEED;
  case LOGF_HEADING: return HEADING;
  case LOGF_DSTA: return DSTA;
  case LOGF_DAGE: return DAGE;
  case LOGF_PDOP: return PDOP;
  case LOGF_HDOP: return HDOP;
  case LOGF_VDOP: return VDOP;
  case LOGF_NSAT: return NSAT;
  case LOGF_SID: return SID;
  case LOGF_ELE: return ELE;
  case LOGF_AZI: return AZI;
  case LOGF_SNR: return SNR;
  case LOGF_RCR: return RCR;
  case LOGF_MILLISECOND: return MILLISECOND;
  default: return DISTANCE;
  }
}

void LogFormatMask_S::SetPreset(int type)
{
  SetFromMask(type == 1 ? 0x2003Fu : (type == 2 ? 0x7FFFFu : 0u));
}

void LogFormatMask_S::SetFromMask(uint32_t mask)
{
  for (int bit = 0; bit < LOGF_COUNT; ++bit)
    Flag(bit) = (mask >> bit) & 1u;
}

uint32_t LogFormatMask_S::GetMask() const
{
  uint32_t mask = 0;
  // Only a flag of exactly 1 counts. Bits 20..31 have no flag and are lost on a round trip:
  // 0x8002003F comes back as 0x2003F, so the low-precision bit has to be kept elsewhere.
  for (int bit = 0; bit < LOGF_COUNT; ++bit)
    if (Flag(bit) == 1)
      mask |= 1u << bit;
  return mask;
}

int LogFormatMask_S::CountFields() const
{
  int n = 0;
  for (int bit = 0; bit < LOGF_COUNT; ++bit)
    n += Flag(bit) == 1;
  return n;
}

// ---- LogPoint_S ------------------------------------------------------------

bool LogPoint_S::IsAcceptable(int64_t earliestTime, int64_t latestTime) const
{
  if (valid <= 0)
    return false;
  if (time <= earliestTime || time >= latestTime)
    return false;
  if (time == 4294967295LL)
    return false;
  if (milliseconds >= 1000)
    return false;
  // Written so that a NaN fails.
  return latitude >= -90.0 && latitude <= 90.0 && longitude >= -180.0 && longitude <= 180.0;
}

bool LogPoint_S::operator==(const LogPoint_S& o) const
{
  // The comparison is exact, without tolerance, and a point holding a NaN here differs even from
  // itself.
  return time == o.time && milliseconds == o.milliseconds && latitude == o.latitude &&
         longitude == o.longitude && height == o.height && speed == o.speed && button == o.button;
}

// ---- LogPointBuffer --------------------------------------------------------

LogPointBuffer::LogPointBuffer()
{
  i_Init(static_cast<int64_t>(::time(nullptr)));
}

LogPointBuffer::LogPointBuffer(int64_t now)
{
  i_Init(now);
}

void LogPointBuffer::i_Init(int64_t now)
{
  struct tm y2k {};
  y2k.tm_year = 100;
  y2k.tm_mon = 0;
  y2k.tm_mday = 1;
  // Lets mktime work out whether daylight saving applies; the result is local midnight as UTC
  // seconds.
  y2k.tm_isdst = -1;
  earliest = static_cast<int64_t>(mktime(&y2k));
  // A clock set before 2000 still gives a window that is not empty.
  latest = (now < earliest ? earliest : now) + kFutureSpan;
  // When even the first block cannot be had the buffer starts empty and the
  // first Append tries again.
  points = static_cast<LogPoint_S*>(kyArrayAlloc(sizeof(LogPoint_S) * kGrowBy));
  capacity = points ? kGrowBy : 0;
}

LogPointBuffer::~LogPointBuffer()
{
  kyArrayFree(points, sizeof(LogPoint_S) * (size_t)capacity);
}

void LogPointBuffer::Append(const LogPoint_S& point, bool poiOnly, bool marked)
{
  if (!point.IsAcceptable(earliest, latest))
    return;
  if (count >= capacity) {
    // Doubling keeps a long log's appends linear: growing by a fixed step
    // copied every point again at each step. A long log's array grows in
    // huge pages, which it fills front to back.
    if (capacity >= INT32_MAX / 2)
      return;
    // Covers a failed first block too: capacity 0 goes to 8192, then 16384, 32768 and so on.
    const int32_t grownCapacity = capacity < kGrowBy ? kGrowBy : capacity * 2;
    auto* grown = static_cast<LogPoint_S*>(
        kyArrayGrow(points, sizeof(LogPoint_S) * (size_t)capacity, sizeof(LogPoint_S) * (size_t)grownCapacity));
    if (!grown)
      return;
    // Pointer and capacity change together, and only once the grown block exists; the destructor
    // relies on them matching.
    points = grown;
    capacity = grownCapacity;
  }
  LogPoint_S& p = points[count++];
  p = point;
  if (poiOnly)
    p.poiOnly = 1;
  if (marked)
    p.marked = 1;
}

const LogPoint_S& LogPointBuffer::GetAt(int index) const
{
  static const LogPoint_S kEmpty;
  if (!points || count == 0)
    return kEmpty;
  if (index < 0 || index >= count)
    index = 0;
  // The reference points into the array, so an Append that grows it leaves the reference dangling.
  return points[index];
}
