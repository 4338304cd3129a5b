// Times of photos and media: FILETIME counts (100 ns since 1601-01-01) held
// as 64-bit numbers, biases in minutes with UTC = local + bias, and the date
// and time texts the panes show, in the system locale.
#pragma once

#include <cstdint>

#include "kyWStr.h"

constexpr uint64_t kPhotoTicksPerMinute = 600000000ULL;
// Items earlier than one day after 1601-01-01 count as having no time.
constexpr uint64_t kPhotoTicksPerDay = 864000000000ULL;

// ft + minutes, in the wrapping arithmetic of the counts.
inline uint64_t photoAddMinutes(uint64_t ft, int64_t minutes)
{
  return ft + static_cast<uint64_t>(minutes) * kPhotoTicksPerMinute;
}

// The time of day and the long date of a count in the system locale (no user
// overrides); empty for a count beyond the calendar (years after 30827).
kyWStr_C FormatTimeOfDay(uint64_t ft);
kyWStr_C FormatLongDate(uint64_t ft);

// A photo's or media item's time changed: every library sorts its lists
// again before they are walked.
void photoNoteTimeChange();
uint64_t photoTimeGeneration();
