// PLT track writer.
#include "PltWriter.h"

#include <cmath>

#include "kyFileTime.h"

void PltWriter_C::WriteHeader()
{
  Append(u"Vantoria Track Point File Version 1.1.8\r\n"
         u"WGS 84\r\n"
         u"Altitude is in Feet\r\n"
         u"Reserved 3\r\n"
         u"0,2,255,My Track,0,0,2,8421376\r\n");
}

void PltWriter_C::Begin(int pointCount)
{
  WriteHeader();
  kyWStr_C text;
  text.Format(u"%d\r\n", pointCount);
  Append(text.GetBuffer());
}

void PltWriter_C::AddPoint(double lat, double lon, double alt, uint32_t timeHigh, uint32_t timeLow)
{
  kyFileTime_S ft(timeHigh, timeLow);
  int64_t seconds = 0;
  ft.ToTime64(&seconds);
  // A time outside the calendar's range leaves the date and time fields 0.
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  ft.ToUtc(&y, &mo, &d, &h, &mi, &s);
  const double dayNumber = static_cast<double>(seconds) / 86400.0 + 25569.0;
  const double ft0 = std::trunc(alt * 3.2808398950131235);
  // Out-of-range altitudes (never logged) are written as 0 rather than cast.
  const int feet = (ft0 > -2147483648.0 && ft0 < 2147483647.0) ? static_cast<int>(ft0) : 0;
  kyWStr_C text;
  text.Format(u"%f,%f,0,%d,%f,%d/%02d/%02d,%02d:%02d:%02d\r\n", lat, lon, feet, dayNumber, y, mo, d, h, mi, s);
  Append(text.GetBuffer(), text.GetLength());
}

bool PltWriter_C::Save(const kyWChar* path) { return SaveToFile(path, kyTextEncUtf8); }
