#include "timeZoneList.h"

namespace {

TimeZoneProvider_V* g_provider = nullptr;

void CopyCut(kyWChar* dst, int capacity, const kyWChar* src)
{
  int i = 0;
  for (; src && src[i] && i < capacity - 1; ++i)
    dst[i] = src[i];
  dst[i] = 0;
}

void PutU16(uint8_t*& p, uint16_t v)
{
  *p++ = static_cast<uint8_t>(v & 0xFF);
  *p++ = static_cast<uint8_t>(v >> 8);
}

void PutI32(uint8_t*& p, int32_t v)
{
  const uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i)
    *p++ = static_cast<uint8_t>(u >> (8 * i));
}

uint16_t GetU16(const uint8_t*& p)
{
  uint16_t v = static_cast<uint16_t>(p[0] | (p[1] << 8));
  p += 2;
  return v;
}

int32_t GetI32(const uint8_t*& p)
{
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i)
    u |= static_cast<uint32_t>(p[i]) << (8 * i);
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
  list.clear();
  return false;
}

bool FindTimeZoneByStdName(const TimeZoneList_T& list, const kyWChar* name, const TZI_S*& out)
{
  out = nullptr;
  if (!name || !*name)
    return false;
  for (const TimeZoneRec_S& rec : list)
    if (kyWcsEqual(rec.stdName, name)) {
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
  return tzi.Bias + (daylightSaving ? tzi.DaylightBias : 0);
}

int TimeZoneBiasByStdName(const TimeZoneList_T& list, const kyWChar* name, bool daylightSaving)
{
  const TZI_S* tzi = nullptr;
  return FindTimeZoneByStdName(list, name, tzi) ? TimeZoneBias(*tzi, daylightSaving) : 0;
}
