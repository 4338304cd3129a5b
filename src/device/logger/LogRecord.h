// Full log records: every field a logger's record holds (heading, differential
// data, DOPs, satellite counts and the per-satellite list, reason of the
// record, distance), decoded from a log memory dump, and their text exports: a
// comma-separated table with one column group per content flag, and a compact
// "$"-marked trip text of the stretches of movement.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "LogDecoder.h"
#include "LogPoint.h"
#include "LogStream.h"
#include "kyMem.h"

struct LogSatellite_S {
  uint32_t sid = 0;      // the SID word: low byte the number, bit 8 "used in the fix"
  int16_t elevation = 0;
  uint16_t azimuth = 0;
  uint16_t snr = 0;
};

struct LogRecord_S {
  int32_t time = 0;      // seconds since 1970-01-01 UTC
  uint16_t valid = 0;    // the VALID word (fix kind bits; 0x1 no fix)
  double latitude = 0;
  double longitude = 0;
  float height = 0;      // metres
  float speed = 0;       // km/h
  float heading = 0;
  int16_t dsta = 0;
  float dage = 0;
  uint16_t pdop = 0, hdop = 0, vdop = 0; // hundredths
  uint16_t nsat = 0;     // high byte satellites used, low byte in view
  std::vector<LogSatellite_S> satellites;
  uint16_t rcr = 0;      // reason bits; after trip classification 1 stationary, 2 moving
  int16_t milliseconds = 0;
  double distance = 0;
  int16_t gsensorX = 0, gsensorY = 0, gsensorZ = 0;
  uint8_t hidden = 0;    // left out of the text table when asked

  int GetSatCount() const { return static_cast<int>(satellites.size()); }
  // Sets entry index, growing the list to index + 1 entries when it is shorter.
  void SetSatellite(int index, const LogSatellite_S& sat);
  // Sets NSAT; a non-zero "in view" byte grows a shorter list to that many entries.
  void SetNsat(uint16_t value);
};

class LogRecordList {
public:
  static constexpr int kGrowBy = 8192;

  LogRecordList();
  LogRecordList(const LogRecordList&) = delete;
  LogRecordList& operator=(const LogRecordList&) = delete;

  // A copy of the record, without any plausibility test; a record that no room
  // can be made for is dropped.
  void Add(const LogRecord_S& record);
  // Record 0 for an index out of range (a cleared record when the list is empty).
  const LogRecord_S& GetAt(int index) const;
  LogRecord_S& At(int index) { return records[static_cast<size_t>(index)]; }
  int GetCount() const { return static_cast<int>(records.size()); }
  int GetCapacity() const { return static_cast<int>(records.capacity()); }
  void Clear() { records.clear(); }

  // Decodes a whole dump into the list; 0 for an empty file, else the count.
  int DecodeLogRecords(LogStream& file);

  // The table: a header line and a line per record (CRLF), the column groups
  // of the mask's flags; local date and time are UTC shifted by tzMinutes.
  // False for an empty list.
  bool ExportLogText(LogStream& out, const LogFormatMask_S& mask, int tzMinutes, bool hideMarked) const;
  // Classifies the records into trips (changing rcr and marking the
  // implausibly fast ones with the no-fix bit) and writes the trip text.
  // False for an empty list.
  bool ExportTripText(LogStream& out);

  // The classification alone: motion class in rcr, no-fix bit for records
  // faster than 200 km/h.
  void ClassifyTrips();
  // The segmentation of classified records: calls row(trip, index) for every
  // record that belongs to a trip, trip numbers from 1.
  template <typename Fn>
  void ForEachTripRow(Fn row) const;

private:
  std::vector<LogRecord_S> records;
};

// The records of a dump, through a decoder bound to it; every record is kept
// and motion-sensor values go to the record decoded last in this call.
// Returns the list's count.
int DecodeBinaryLogToRecords(LogDecoder& decoder, LogRecordList& list);

// One record from the bytes the scan found, laid out by the decoder's format.
void DecodeLogRecord(const LogDecoder& decoder, const uint8_t* record, int length, LogRecord_S& out);

// Field formatters of the table, narrow and wide.
std::string LogFmtUtcDate(int64_t time);   // "%4d/%02d/%02d" or "----/--/--"
std::string LogFmtUtcTime(int64_t time);   // "%02d:%02d:%02d" or "--:--:--"
std::string LogFmtRcr(uint16_t rcr);       // "T", "S", "D", "B" for 0x1..0x8
std::string LogFmtValid(uint16_t valid);   // the lowest fix bit's text
std::string LogFmtLat(double latitude);    // "%.8f, N" / "S"
std::string LogFmtLon(double longitude);   // "%.8f, E" / "W"
std::string LogFmtNsat(uint16_t nsat);     // "%2d/%2d"
std::string LogFmtSatellites(const LogRecord_S& record, const LogFormatMask_S& mask);
std::u16string LogFmtWide(const std::string& text);

template <typename Fn>
void LogRecordList::ForEachTripRow(Fn row) const
{
  int trip = 0;
  int64_t lastMoving = 0;
  int stretchLast = -1, stretchCount = 0;
  for (int i = 0; i < GetCount(); ++i) {
    const LogRecord_S& r = records[static_cast<size_t>(i)];
    if (r.valid & 1)
      continue;
    if (r.rcr != 2) {
      stretchLast = i;
      ++stretchCount;
      continue;
    }
    if (trip == 0 || static_cast<int64_t>(r.time) - lastMoving > 900) {
      ++trip;
      if (stretchCount >= 2) {
        int64_t gap = static_cast<int64_t>(r.time) - records[static_cast<size_t>(stretchLast)].time;
        if (gap >= 0 && gap <= 60)
          row(trip, stretchLast);
      }
    }
    row(trip, i);
    lastMoving = r.time;
    stretchLast = -1;
    stretchCount = 0;
  }
}

class qelProj_C;
class qelType_C;
class kyPtrList_C;

// One track per trip of movement (classifying the records first), named
// "Track%d/%02d/%02d_%02d:%02d" from the UTC time of its first point; each
// track created is appended to `created`. False for an empty list, or when a
// track cannot be made (the tracks made so far are then deleted).
bool ImportTrips(LogRecordList& list, qelProj_C* proj, qelType_C* lineType, kyPtrList_C& created);
// Tracks split where the time goes back or, with splitGapMinutes 1 or more,
// steps further than the gap; records without a fix are left out. False for
// an empty list, or when a track cannot be made (the tracks made so far are
// then deleted).
bool ImportLogRecords(const LogRecordList& list, qelProj_C* proj, qelType_C* lineType, kyPtrList_C& created,
                      int splitGapMinutes);
