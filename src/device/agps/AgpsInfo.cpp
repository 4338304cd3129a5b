/*
 * Gives out the validity times while days is not 0; a null output pointer turns a getter into a
 * plain test.
 */
#include "AgpsInfo.h"

#include <ctime>

namespace {

bool LocalFileTime(int64_t t, kyFileTime_S* ft)
{
  time_t tt = static_cast<time_t>(t);
  struct tm local {};
  if (!localtime_r(&tt, &local))
    return false;
  // timegm reads the local fields as UTC, so two hours east, 10:00 UTC is stored as 12:00.
  if (ft)
    ft->Set(static_cast<int64_t>(timegm(&local)), 0);
  return true;
}

} // namespace

bool AgpsInfo_S::GetStart(int64_t* t) const
{
  if (days == 0)
    return false;
  if (t)
    *t = start;
  return true;
}

bool AgpsInfo_S::GetEnd(int64_t* t) const
{
  if (days == 0)
    return false;
  if (t)
    *t = end;
  return true;
}

bool AgpsInfo_S::GetStartFileTime(kyFileTime_S* ft) const
{
  return days != 0 && LocalFileTime(start, ft);
}

bool AgpsInfo_S::GetEndFileTime(kyFileTime_S* ft) const
{
  return days != 0 && LocalFileTime(end, ft);
}
