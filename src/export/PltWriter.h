// PltWriter_C: timed track points in the PLT track file layout (a fixed head
// of six lines, then one line per point with latitude, longitude, altitude in
// feet and the UTC time as a day number and as date and time text). CR LF
// line ends, plain ASCII, saved once.
#pragma once

#include <cstdint>

#include "kyTextBuf.h"
#include "kyWStr.h"

class PltWriter_C : public kyTextBuf_C {
public:
  PltWriter_C() = default;
  PltWriter_C(const PltWriter_C&) = delete;
  PltWriter_C& operator=(const PltWriter_C&) = delete;

  // The head and the line with the point count.
  void Begin(int pointCount);
  // alt in metres; the fix time as its FILETIME halves.
  void AddPoint(double lat, double lon, double alt, uint32_t timeHigh, uint32_t timeLow);
  // UTF-8 without mark; true when the file was written.
  bool Save(const kyWChar* path);

private:
  void WriteHeader();
};
