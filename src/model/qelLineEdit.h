// Ordering of tracks by start time, for the sorts of the exporters and of the
// track merge.
#pragma once

class qelLine_C;

// -1 when a sorts before b, 1 after, 0 when equal: timed tracks first, the
// earliest first; two untimed tracks are equal. A track's start time is
// qelLine_C::GetTime.
int qelCompareLineTime(qelLine_C* a, qelLine_C* b);

// The strict ordering of qelCompareLineTime, for std::stable_sort.
inline bool qelLineTimeLess(qelLine_C* a, qelLine_C* b) { return qelCompareLineTime(a, b) < 0; }
