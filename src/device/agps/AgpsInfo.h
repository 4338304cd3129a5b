// AgpsInfo_S: for how many days a logger holds assisted-GPS (EPO) data and
// from when to when that data is valid. Filled by the AGPS status query and
// upload, shown by the AGPS dialog.
#pragma once

#include <cstdint>

#include "kyFileTime.h"

struct AgpsInfo_S {
  int32_t days = 0;   // 0: no valid data, start and end mean nothing
  int64_t start = 0;  // seconds since 1970
  int64_t end = 0;

  void Set(int d, int64_t s, int64_t e) { days = d; start = s; end = e; }
  void CopyFrom(const AgpsInfo_S& other) { *this = other; }
  void Clear() { days = 0; }

  bool GetStart(int64_t* t) const;
  bool GetEnd(int64_t* t) const;
  // The time as the computer's local calendar time, packed into a FILETIME
  // as it stands (not converted back to UTC): what the dialog shows.
  bool GetStartFileTime(kyFileTime_S* ft) const;
  bool GetEndFileTime(kyFileTime_S* ft) const;
};
