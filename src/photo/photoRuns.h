// The runs over the library's photos (geotag, stamp, time shift, KMZ) ask
// the windows for three things: an error box shown over the progress dialog,
// the desktop's opener of a file, and a pause that keeps the windows alive
// while a message stays readable. The photo user interface fills them; empty
// entries show nothing, open nothing and do not pause.
#pragma once

#include <cstdint>
#include <functional>

#include "kyWStr.h"

struct PhotoRunHooks_S {
  // A modal message box with the error icon and an OK button.
  std::function<void(const kyWChar* text)> errorBox;
  // Opens the file with the program registered for it; false when none could be started.
  std::function<bool(const kyWChar* path)> openFile;
  std::function<void(int ms)> pause;
};

PhotoRunHooks_S& photoRunHooks();

// The span of a time shift in 100-ns ticks: days x 864000000000 + hours x
// 36000000000 + minutes x 600000000 + seconds x 10000000, negated for minus.
// False when it does not fit in 64 bits (the span is then left alone).
bool photoMakeSpan(bool plus, int32_t days, int32_t hours, int32_t minutes, int32_t seconds, int64_t* span);
// t + span, false when the result leaves the range of the counts.
bool photoAddSpan(uint64_t t, int64_t span, uint64_t* out);
