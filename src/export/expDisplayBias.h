// The display time zone for the CSV exports' local-time columns.
//
// The photo manager keeps the display time-zone bias (minutes, with UTC =
// local time + bias) and sits above this library, so it registers itself
// here as the source; callers of the CSV exports pass the negation as the
// local-time offset.
#pragma once

class expDisplayBiasSource_I {
public:
  virtual int GetDisplayTimeZoneBias() const = 0;

protected:
  ~expDisplayBiasSource_I() = default;
};

// Not owned; null removes the source.
void expSetDisplayBiasSource(const expDisplayBiasSource_I* source);
// Minus the source's bias (local = UTC + result); 0 without a source.
int expGetDisplayTzMinutes();
