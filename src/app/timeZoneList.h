// The operating system's time zones, keyed by their Windows names.
//
// Time zones are stored and found by standard name (options
// "PresetPhotoTimeZone" and "PresetDispTimeZone"). Here the zones come from
// Qt's time-zone data: one record per Windows zone name that Qt knows, in the
// order a registry would list them (names compared without regard to case),
// the zone information computed for the current year. Biases are minutes with
// UTC = local time + bias. Each caller loads its own list; nothing is cached.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kyWStr.h"

// A Windows SYSTEMTIME. In a zone's dates wYear is 0 and wDay is the week of
// the month (1-4, 5 the last) of the day wDayOfWeek (0 Sunday).
struct SYSTEMTIME_S {
  uint16_t wYear = 0;
  uint16_t wMonth = 0;
  uint16_t wDayOfWeek = 0;
  uint16_t wDay = 0;
  uint16_t wHour = 0;
  uint16_t wMinute = 0;
  uint16_t wSecond = 0;
  uint16_t wMilliseconds = 0;
};

// A zone's "TZI" block: 44 bytes little-endian in this field order.
struct TZI_S {
  int32_t Bias = 0;          // UTC = local standard time + Bias
  int32_t StandardBias = 0;  // added to Bias in standard time
  int32_t DaylightBias = 0;  // added to Bias in daylight time
  SYSTEMTIME_S StandardDate; // change to standard time (local daylight time)
  SYSTEMTIME_S DaylightDate; // change to daylight time (local standard time)
};

constexpr int kTziBytes = 44;
void TziToBytes(const TZI_S& tzi, uint8_t out[kTziBytes]);
TZI_S TziFromBytes(const uint8_t in[kTziBytes]);

struct TimeZoneRec_S {
  kyWChar displayName[256] = {0};  // at most 255 characters
  kyWChar keyName[256] = {0};      // at most 255 characters
  kyWChar stdName[257] = {0};      // at most 256 characters; the key of a zone
  TZI_S tzi;
};

// Fills a record; texts longer than a field are cut to it.
void SetTimeZoneRec(TimeZoneRec_S& rec, const kyWChar* display, const kyWChar* key,
                    const kyWChar* stdName, const TZI_S& tzi);

typedef std::vector<TimeZoneRec_S> TimeZoneList_T;

// Where the zones come from; tests put in a fixed one.
class TimeZoneProvider_V {
public:
  virtual ~TimeZoneProvider_V() = default;
  // Appends the zones in list order; false when there is no zone data.
  virtual bool LoadZones(TimeZoneList_T& list) = 0;
  // Standard name of the computer's current zone; empty when unknown.
  virtual std::u16string CurrentStdName() = 0;
};

// nullptr goes back to Qt's data.
void SetTimeZoneProvider(TimeZoneProvider_V* provider);
TimeZoneProvider_V* GetTimeZoneProvider();

// Empties the list, then fills it; false when the zone data cannot be read.
bool LoadTimeZoneList(TimeZoneList_T& list);
// The zone information of the first record whose standard name equals the
// name exactly, else of the first that equals it ignoring case; false and a
// null out when there is none.
bool FindTimeZoneByStdName(const TimeZoneList_T& list, const kyWChar* name, const TZI_S*& out);
// The standard name of the computer's current time zone.
kyWStr_C GetCurrentTimeZoneStdName();

// The bias of a zone for photo times and the display: its bias, plus its
// daylight bias when daylight saving is chosen. Start-up and the options
// command use this one rule.
int TimeZoneBias(const TZI_S& tzi, bool daylightSaving);
// The same for a zone found by standard name; 0 when no zone has the name.
int TimeZoneBiasByStdName(const TimeZoneList_T& list, const kyWChar* name, bool daylightSaving);
