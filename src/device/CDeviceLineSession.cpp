/*
 * Turns UTC calendar fields into a kyFileTime_S, rejecting impossible dates first so that the
 * month indexes the day table within bounds and only real dates reach the day count.
 */
#include "CDeviceLineSession.h"


namespace {

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int y, int m, int d)
{
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Years start in March here, so a leap day falls last: 1 March gives doy 0, 29 February 365.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

} // namespace

bool DeviceLineTime(int year, int month, int day, int hour, int minute, int second, kyFileTime_S& time)
{
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
    return false;
  int dim = kDays[month - 1];
  if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0))
    dim = 29;
  if (day < 1 || day > dim)
    return false;
  time.Set(DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second, 0);
  return true;
}
