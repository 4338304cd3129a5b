// NMEA 0183 writer.
#include "NmeaWriter.h"

#include <cmath>

#include "kyFileTime.h"

// Turns each fix into sentences with a checksum. AddFix first fills timeText, latText and lonText,
// then calls the Write methods, which combine these shared strings into body; i_Frame adds the
// dollar sign, checksum and line end and appends the result to buf. WriteGSA alone appends a
// constant. The order matters: a sentence built before the strings are refreshed would repeat the
// previous fix's values. Checksum computes the same XOR for separate use.
bool NmeaWriter_C::Checksum(const kyWChar* text, kyWStr_C* out)
{
  if (!text || !*text) {
    out->Empty();
    return false;
  }
  unsigned x = 0;
  for (const kyWChar* p = text; *p; ++p)
    x ^= static_cast<unsigned>(*p) & 0xFF;
  out->Format(u"%02X", x);
  return true;
}

// The sign goes into the hemisphere letter, and 0 counts as N or E. Latitude 47.5125 gives 47 and
// "30.7500", so "4730.7500,N"; longitude -8.05 gives 8 and "3.0000", which the pad widens to
// "00803.0000,W".
void NmeaWriter_C::i_Format(kyWStr_C* out, double degrees, bool lat)
{
  kyWChar hemi = lat ? u'N' : u'E';
  if (degrees < 0) {
    hemi = lat ? u'S' : u'W';
    degrees = -degrees;
  }
  int whole = static_cast<int>(degrees);
  kyWStr_C& minutes = minutesText;
  minutes.Format(u"%.4f", (degrees - whole) * 60.0);
  // Minutes that round up to 60 belong to the next degree.
  if (minutes.GetLength() >= 2 && minutes.GetAt(0) == u'6' && minutes.GetAt(1) == u'0') {
    // 47.9999999 gives "60.0000" here and becomes 48 and "0.0000". A text such as "6.0000" does
    // not match, as its second character is the point.
    ++whole;
    minutes.Assign(u"0.0000");
  }
  const kyWChar* pad = minutes.GetLength() < 7 ? u"0" : u"";
  if (lat)
    out->Format(u"%02d%s%s,%c", whole, pad, minutes, hemi);
  else
    out->Format(u"%03d%s%s,%c", whole, pad, minutes, hemi);
}

const kyWChar* NmeaWriter_C::FormatLat(double degrees)
{
  i_Format(&latText, degrees, true);
  return latText.GetBuffer();
}

const kyWChar* NmeaWriter_C::FormatLon(double degrees)
{
  i_Format(&lonText, degrees, false);
  return lonText.GetBuffer();
}

void NmeaWriter_C::i_Frame()
{
  // Put together piece by piece: a million fixes make four million sentences.
  static const kyWChar kHex[] = u"0123456789ABCDEF";
  const kyWChar* text = body.GetBuffer();
  const int n = body.GetLength();
  unsigned x = 0;
  for (int i = 0; i < n; ++i)
    x ^= static_cast<unsigned>(text[i]) & 0xFF;
  buf.Append(u"$", 1);
  if (n > 0) {
    buf.Append(text, n);
    // x is at most 0xFF, so both indexes stay within the sixteen digits: 0x4A gives 4 and A.
    const kyWChar tail[] = {u'*', kHex[x >> 4], kHex[x & 0xF], u'\r', u'\n'};
    buf.Append(tail, 5);
  } else {
    // As Checksum answers for an empty body: no digits.
    buf.Append(u"*\r\n", 3);
  }
}

void NmeaWriter_C::WriteRMC(const Clock_S& t, double speed, double course)
{
  // Speed goes out in knots: 18.52 km/h becomes 10.000000.
  body.Format(u"GPRMC,%s,A,%s,%s,%f,%f,%02d%02d%02d,,", timeText, latText, lonText, speed / 1.852, course, t.day,
              t.month, t.year % 100);
  i_Frame();
}

void NmeaWriter_C::WriteGGA(const Clock_S&, double alt)
{
  body.Format(u"GPGGA,%s,%s,%s,1,00,0.0,%f,M,0.0,M,,", timeText, latText, lonText, alt);
  i_Frame();
}

void NmeaWriter_C::WriteGLL(const Clock_S&)
{
  body.Format(u"GPGLL,%s,%s,%s,A,", latText, lonText, timeText);
  i_Frame();
}

// The digits 32 are the XOR of this fixed text, so any edit to it needs new ones.
void NmeaWriter_C::WriteGSA() { buf.Append(u"$GPGSA,A,3,,,,,,,,,,,,,0.0,0.0,0.0*32\r\n"); }

void NmeaWriter_C::AddFix(double lat, double lon, double alt, double speed, double course, uint32_t timeHigh,
                          uint32_t timeLow)
{
  kyFileTime_S ft(timeHigh, timeLow);
  Clock_S t;
  int ms = 0;
  // A time outside the calendar's range leaves every field 0.
  ft.ToUtc(&t.year, &t.month, &t.day, &t.hour, &t.minute, &t.second, 0, &ms);
  // Hundredths are cut, not rounded: 59.995 s must stay in its minute.
  t.centis = ms / 10;
  timeText.Format(u"%02d%02d%02d.%02d", t.hour, t.minute, t.second, t.centis);
  FormatLat(lat);
  FormatLon(lon);
  WriteRMC(t, speed, course);
  WriteGGA(t, alt);
  WriteGLL(t);
  WriteGSA();
}

bool NmeaWriter_C::Save(const kyWChar* path) { return buf.Save(path, kyTextEncUtf8); }
