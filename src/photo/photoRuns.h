// The runs over the library's photos (geotag, stamp, time shift, KMZ) ask
// the windows for two things: the desktop's opener of a file, and a pause
// that keeps the windows alive while a message stays readable. The photo
// user interface fills them.
#pragma once

#include <cstdint>
#include <functional>

#include "kyHook.h"
#include "kyWStr.h"

// openFile: opens the file with the program registered for it; false when none
// could be started.
// pause: keeps the windows alive for the time (ms).
#define PHOTO_RUN_HOOKS_ENTRIES(X)       \
  X(openFile, bool(const kyWChar* path)) \
  X(pause, void(int ms))
struct PhotoRunHooks_S {
  KY_HOOKS("PhotoRunHooks_S", PHOTO_RUN_HOOKS_ENTRIES)
};

PhotoRunHooks_S& photoRunHooks();

// The span of a time shift in 100-ns ticks: days x 864000000000 + hours x
// 36000000000 + minutes x 600000000 + seconds x 10000000, negated for minus.
// False when it does not fit in 64 bits (the span is then left alone).
bool photoMakeSpan(bool plus, int32_t days, int32_t hours, int32_t minutes, int32_t seconds, int64_t* span);
// t + span, false when the result leaves the range of the counts.
bool photoAddSpan(uint64_t t, int64_t span, uint64_t* out);
