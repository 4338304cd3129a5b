/*
 * Converts zone records to and from their byte form, and answers lookups by standard name on a
 * list that the caller owns. The zones come from whichever provider is set, with the Qt one as the
 * fallback, and that pointer is the only state kept here. A caller loads a list first, then finds
 * a zone in it and works out its bias.
 */
#include "timeZoneList.h"

#include "kyEndian.h"
#include "platCaseFold.h"

namespace {

TimeZoneProvider_V* g_provider = nullptr;

// Always ends dst with a zero, so capacity must be at least 1; a null src gives an empty text.
void CopyCut(kyWChar* dst, int capacity, const kyWChar* src)
{
  int i = 0;
  for (; src && src[i] && i < capacity - 1; ++i)
    dst[i] = src[i];
  dst[i] = 0;
}

// The pointer is taken by reference and moved on, so successive calls write adjacent fields.
void PutU16(uint8_t*& p, uint16_t v)
{
  PutLe16(p, v);
  p += 2;
}

void PutI32(uint8_t*& p, int32_t v)
{
  PutLe32(p, static_cast<uint32_t>(v));
  p += 4;
}

uint16_t GetU16(const uint8_t*& p)
{
  const uint16_t v = Le16(p);
  p += 2;
  return v;
}

int32_t GetI32(const uint8_t*& p)
{
  const uint32_t u = Le32(p);
  p += 4;
  return static_cast<int32_t>(u);
}

void PutTime(uint8_t*& p, const SYSTEMTIME_S& t)
{
  for (uint16_t v : {t.wYear, t.wMonth, t.wDayOfWeek, t.wDay, t.wHour, t.wMinute, t.wSecond,
                     t.wMilliseconds})
    PutU16(p, v);
}

SYSTEMTIME_S GetTime(const uint8_t*& p)
{
  SYSTEMTIME_S t;
  for (uint16_t* f : {&t.wYear, &t.wMonth, &t.wDayOfWeek, &t.wDay, &t.wHour, &t.wMinute,
                      &t.wSecond, &t.wMilliseconds})
    *f = GetU16(p);
  return t;
}

}  // namespace

TimeZoneProvider_V* QtTimeZoneProvider();

// Three biases of 4 bytes and two dates of 16 fill the 44 bytes; TziFromBytes must read in the
// same order.
void TziToBytes(const TZI_S& tzi, uint8_t out[kTziBytes])
{
  uint8_t* p = out;
  PutI32(p, tzi.Bias);
  PutI32(p, tzi.StandardBias);
  PutI32(p, tzi.DaylightBias);
  PutTime(p, tzi.StandardDate);
  PutTime(p, tzi.DaylightDate);
}

TZI_S TziFromBytes(const uint8_t in[kTziBytes])
{
  const uint8_t* p = in;
  TZI_S tzi;
  tzi.Bias = GetI32(p);
  tzi.StandardBias = GetI32(p);
  tzi.DaylightBias = GetI32(p);
  tzi.StandardDate = GetTime(p);
  tzi.DaylightDate = GetTime(p);
  return tzi;
}

void SetTimeZoneRec(TimeZoneRec_S& rec, const kyWChar* display, const kyWChar* key,
                    const kyWChar* stdName, const TZI_S& tzi)
{
  CopyCut(rec.displayName, 256, display);
  CopyCut(rec.keyName, 256, key);
  CopyCut(rec.stdName, 257, stdName);
  rec.tzi = tzi;
}

void SetTimeZoneProvider(TimeZoneProvider_V* provider)
{
  g_provider = provider;
}

TimeZoneProvider_V* GetTimeZoneProvider()
{
  return g_provider ? g_provider : QtTimeZoneProvider();
}

bool LoadTimeZoneList(TimeZoneList_T& list)
{
  list.clear();
  if (GetTimeZoneProvider()->LoadZones(list))
    return true;
  // Drops whatever the provider appended before it failed.
  list.clear();
  return false;
}

bool FindTimeZoneByStdName(const TimeZoneList_T& list, const kyWChar* name, const TZI_S*& out)
{
  out = nullptr;
  if (!name || !*name)
    return false;
  // The whole list is tried for an exact match first, so a later exact name wins over an earlier
  // one differing in case.
  for (const TimeZoneRec_S& rec : list)
    if (kyWcsEqual(rec.stdName, name)) {
      // Points into the list, so it is valid only while the list is unchanged.
      out = &rec.tzi;
      return true;
    }
  // Zone names are keys of a case-blind store: a name stored in another
  // case still names its zone, as Options shows it.
  for (const TimeZoneRec_S& rec : list)
    if (plat::EqualNoCase16(rec.stdName, name)) {
      out = &rec.tzi;
      return true;
    }
  return false;
}

kyWStr_C GetCurrentTimeZoneStdName()
{
  return kyWStr_C(GetTimeZoneProvider()->CurrentStdName().c_str());
}

int TimeZoneBias(const TZI_S& tzi, bool daylightSaving)
{
  // StandardBias is not used. Bias -60 with DaylightBias -60 gives -120 in daylight time.
  return tzi.Bias + (daylightSaving ? tzi.DaylightBias : 0);
}

int TimeZoneBiasByStdName(const TimeZoneList_T& list, const kyWChar* name, bool daylightSaving)
{
  const TZI_S* tzi = nullptr;
  return FindTimeZoneByStdName(list, name, tzi) ? TimeZoneBias(*tzi, daylightSaving) : 0;
}
