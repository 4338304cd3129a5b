// CSV writer in three column layouts.
#include "CsvWriter.h"

#include <cmath>

#include "kyFileTime.h"
#include "kyGeo.h"

namespace {
// Truncated toward zero; values no int can hold give 0.
int TruncToInt(double v)
{
  // Both limits are exclusive, and NaN fails the comparisons, so it gives 0 as well. -0.9 becomes
  // 0 too.
  const double t = std::trunc(v);
  return (t > -2147483648.0 && t < 2147483647.0) ? static_cast<int>(t) : 0;
}
}  // namespace

// Layouts 1 and 2 have their own columns; any other number selects the full layout.
CsvWriter_C::CsvWriter_C(int tz, int lay) : layout(lay), tzMinutes(tz) {}

void CsvWriter_C::WriteHeader()
{
  WriteHeaderLine();
  // Makes the next row number 1, which also restarts distance and elapsed time in layout 2. Text
  // already in buf stays.
  rowCount = 0;
}

void CsvWriter_C::WriteHeaderLine()
{
  if (layout == 1) {
    buf.Append(u"INDEX,RCR,DATE,TIME,LATITUDE,N/S,LONGITUDE,E/W,ALTITUDE,COURSE,SPEED,VALID\r\n");
  } else if (layout == 2) {
    // This layout has two heading lines, names and then units; the columns of both must match the
    // Format call in AddRow.
    buf.Append(u"Time,GPS LatG,GPS LongG,GPS Vehicle speed,GPS Seconds past midnight UTC,GPS Distance,"
               u"GPS Altitude,GPS Longitude,GPS Latitude\r\n");
    buf.Append(u"s,g,g,MPH,s,ft,ft,d,d\r\n");
  } else {
    buf.Append(u"INDEX,LINE ID,RCR,VALID,UTC DATE,UTC TIME,LOCAL DATE,LOCAL TIME,LATITUDE,N/S,LONGITUDE,E/W,"
               u"ALTITUDE,SPEED,HEADING,G-X,G-Y,G-Z\r\n");
  }
}

const kyWChar* CsvWriter_C::ValidText(int validity)
{
  if (validity >= 0)
    return u"FIXED";
  // Negated in 64 bits so that the most negative value cannot overflow.
  const int64_t flags = -static_cast<int64_t>(validity);
  // Tested from the lowest bit up, and the first hit wins: -6 gives flags 6, bits 2 and 4, and so
  // "SPS". Flags outside the table, such as 512, end as "FIXED".
  static const struct {
    int bit;
    const kyWChar* text;
  } kFlags[] = {{1, u"NO FIX"}, {2, u"SPS"},  {4, u"DGPS"},
                {8, u"PPS"},    {16, u"RTK"}, {32, u"FRTK"},
                {64, u"Estimated (dead reckoning)"}, {128, u"Manual Input Mode"}, {256, u"Simulator"}};
  for (const auto& f : kFlags)
    if (flags & f.bit)
      return f.text;
  return u"FIXED";
}

void CsvWriter_C::AddRow(int lineIndex, double lat, double lon, double alt, uint32_t timeHigh, uint32_t timeLow,
                         double speed, double heading, int viaPoint, int validity, double gX, double gY, double gZ,
                         bool withMs)
{
  // Counted before use: the first row is 1, which layout 2 relies on below.
  ++rowCount;
  const kyWChar* valid = ValidText(validity);
  kyFileTime_S ft(timeHigh, timeLow);
  // A time outside the calendar's range leaves the date and time fields 0.
  int uy = 0, umo = 0, ud = 0, uh = 0, umi = 0, us = 0, ums = 0;
  int ly = 0, lmo = 0, ld = 0, lh = 0, lmi = 0, ls = 0;
  ft.ToUtc(&uy, &umo, &ud, &uh, &umi, &us, 0, &ums);
  // The offset is passed in seconds, so 120 minutes become 7200. Milliseconds are not asked for
  // again, as whole minutes cannot change them; the local time column reuses ums.
  ft.ToUtc(&ly, &lmo, &ld, &lh, &lmi, &ls, tzMinutes * 60);
  const kyWChar* ns = lat < 0 ? u"S" : u"N";
  const kyWChar* ew = lon < 0 ? u"W" : u"E";
  // The sign moves to the letter column: -33.5 is written as 33.5 with S. Zero counts as N and E.
  const double absLat = lat < 0 ? -lat : lat;
  const double absLon = lon < 0 ? -lon : lon;
  const kyWChar* rcr = viaPoint == 1 ? u"B" : u"T";

  if (layout == 1) {
    line.Format(u"%d,%s,%d/%d/%d,%d:%d:%d,%f,%s,%f,%s,%f,0,%f,3D Fix\r\n", rowCount, rcr, uy, umo, ud, uh, umi, us,
                absLat, ns, absLon, ew, alt, speed);
  } else if (layout == 2) {
    const uint64_t now = ft.GetValue();
    double rowAlt = alt, rowGX = gX, rowGY = gY;
    // The first row has no predecessor to measure from, so the sums start at 0.
    if (rowCount == 1) {
      distanceKm = 0;
      elapsed = 0;
      rowAlt = rowGX = rowGY = 0;
    } else {
      distanceKm += kyGeoDistanceKm(prevLon, prevLat, lon, lat);
      // Time counts in units of 100 ns: 15000000 units are 1500 ms, or 1.5 s. The signed cast
      // turns a step back in time into a negative one.
      const int64_t ms = static_cast<int64_t>(now - prevTime) / 10000;
      elapsed += static_cast<double>(ms) / 1000.0;
    }
    // 01:02:03.5 UTC gives 3600 + 120 + 3.5 = 3723.5.
    const double sinceMidnight = uh * 3600.0 + umi * 60.0 + us + ums / 1000.0;
    // Converted to miles and feet: 100 km/h gives 62.1371, and 1.5 km gives 4921.5, cut to 4921.
    line.Format(u"%.1f,%f,%f,%f,%.1f,%d,%f,%f,%f\r\n", elapsed, rowGX, -rowGY, speed * 0.621371, sinceMidnight,
                TruncToInt(distanceKm * 3281), rowAlt * 3.2808, lon, lat);
    // Stored only after the distance and time steps have used the old values.
    prevLat = lat;
    prevLon = lon;
    prevTime = now;
  } else if (withMs) {
    line.Format(u"%d,%d,%s,%s,%d/%d/%d,%d:%d:%d.%03d,%d/%d/%d,%d:%d:%d.%03d,%f,%s,%f,%s,%f,%f,%f,%f,%f,%f\r\n",
                rowCount, lineIndex, rcr, valid, uy, umo, ud, uh, umi, us, ums, ly, lmo, ld, lh, lmi, ls, ums, absLat,
                ns, absLon, ew, alt, speed, heading, gX, gY, gZ);
  } else {
    line.Format(u"%d,%d,%s,%s,%d/%d/%d,%d:%d:%d,%d/%d/%d,%d:%d:%d,%f,%s,%f,%s,%f,%f,%f,%f,%f,%f\r\n", rowCount,
                lineIndex, rcr, valid, uy, umo, ud, uh, umi, us, ly, lmo, ld, lh, lmi, ls, absLat, ns, absLon, ew, alt,
                speed, heading, gX, gY, gZ);
  }
  buf.Append(line.GetBuffer(), line.GetLength());
}

// Until this call the rows exist only in buf.
bool CsvWriter_C::Save(const kyWChar* path) { return buf.Save(path, kyTextEncUtf8); }
