// CsvWriter_C: track points as comma-separated rows, in one of three column
// layouts: 0, a logger's CSV log (index, line, record reason, validity, UTC
// and local date and time, position with hemisphere letters, altitude,
// speed, heading, G-sensor); 1, a short fix list in UTC; 2, a vehicle data
// list (elapsed time, lateral and longitudinal G, mph, distance and altitude
// in feet). Local time is UTC + tzMinutes. Held in memory or streamed
// (StreamTo), saved once as UTF-8 without mark; numbers locale-free.
#pragma once

#include <cstdint>

#include "expTextOut.h"
#include "kyWStr.h"

class CsvWriter_C {
public:
  CsvWriter_C(int tzMinutes, int layout = 0);
  ~CsvWriter_C() = default;
  CsvWriter_C(const CsvWriter_C&) = delete;
  CsvWriter_C& operator=(const CsvWriter_C&) = delete;

  // The header line(s) of the layout; the row count starts again at 0.
  void WriteHeader();
  // One row. viaPoint 1 writes "B" as the record reason; validity is the
  // track point's order field (0 or more: "FIXED"; negative: fix flags).
  void AddRow(int lineIndex, double lat, double lon, double alt, uint32_t timeHigh, uint32_t timeLow, double speed,
              double heading, int viaPoint, int validity, double gX, double gY, double gZ, bool withMs);
  bool Save(const kyWChar* path);

  // The VALID column's text for a validity value.
  static const kyWChar* ValidText(int validity);

  int GetRowCount() const { return rowCount; }
  // Streams the text to a temporary file beside path from now on; Save
  // then renames it over the path. False (all kept in memory) when no
  // temporary file could be made.
  bool StreamTo(const kyWChar* path) { return buf.StreamTo(path, kyTextEncUtf8); }
  // While streaming only the text not yet written out.
  const kyTextBuf_C& GetBuffer() const { return buf; }

private:
  void WriteHeaderLine();

  int layout;
  int rowCount = 0;
  int tzMinutes;
  // Running values of layout 2.
  double prevLat = 0;
  double prevLon = 0;
  double distanceKm = 0;
  uint64_t prevTime = 0;
  double elapsed = 0;
  expTextOut_C buf;
  kyWStr_C line;
};
