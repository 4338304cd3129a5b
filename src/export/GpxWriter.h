// GpxWriter_C: a GPX 1.1 file of waypoints and tracks (one trkseg per track),
// held in memory or streamed (StreamTo), and saved in one piece. No
// indentation: every element starts its own line, and every line but the
// last ends with CR LF. Times are written in UTC whole seconds, numbers
// locale-free with "%f". Latitude comes before longitude in every operation.
#pragma once

#include <cstdint>

#include "expTextOut.h"
#include "kyWStr.h"

class GpxWriter_C {
public:
  // Variant 4 selects the older head (version "v1.0.0", creator naming the
  // tracking service, no namespace, no metadata) and drops the descriptions
  // of timed track points; any other value the GPX 1.1 form.
  explicit GpxWriter_C(int variant);
  ~GpxWriter_C() = default;
  GpxWriter_C(const GpxWriter_C&) = delete;
  GpxWriter_C& operator=(const GpxWriter_C&) = delete;

  // No time element when both halves are 0.
  void AddWaypoint(const kyWChar* name, double lat, double lon, double alt, uint32_t timeHigh, uint32_t timeLow);
  void BeginTrack(const kyWChar* name);
  // speed: km/h as stored.
  void AddTimedTrackPoint(double lat, double lon, double alt, double speed, uint32_t timeHigh, uint32_t timeLow);
  void AddTrackPoint(double lat, double lon, double alt);
  void EndTrack();
  // Appends "</gpx>" and saves as UTF-8 with byte-order mark; true when the
  // file was written.
  bool Save(const kyWChar* path);

  // Streams the text to a temporary file beside path from now on; Save
  // then renames it over the path. False (all kept in memory) when no
  // temporary file could be made.
  bool StreamTo(const kyWChar* path) { return buf.StreamTo(path, kyTextEncUtf8Bom); }
  // While streaming only the text not yet written out.
  const kyTextBuf_C& GetBuffer() const { return buf; }

private:
  void WriteHeader();
  void WriteFooter();
  // The time element line of a FILETIME; false (nothing appended) when the
  // time cannot be broken down into a calendar date.
  bool i_AppendTime(uint32_t timeHigh, uint32_t timeLow);
  void i_AppendLine();

  int variant;
  expTextOut_C buf;
  kyWStr_C line;
  kyWStr_C esc;
};
