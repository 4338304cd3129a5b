/*
 * Decodes a binary log into full records, one field at a time, and writes them as a
 * comma-separated table or as trip text. A scan of the decoder calls a sink for each record, which
 * decodes it and adds it to the list; the formatters then turn single fields into text for the
 * table. The trip export first classifies the records by speed, and this rewrites their rcr and
 * valid values in place, so a table exported afterwards shows the changed values.
 */
#include "LogRecord.h"

#include "kyEndian.h"

#include <cmath>
#include <cstring>
#include <ctime>

#include "kyFormat.h"

namespace {

// Breaks the time down as UTC. Callers wanting local time add the offset before calling; false
// means the time has no calendar form.
bool BreakDown(int64_t time, std::tm& out)
{
  time_t t = static_cast<time_t>(time);
  return gmtime_r(&t, &out) != nullptr;
}

// Keeps every record; sensor values go to the last record of this call.
class RecordSink : public LogRecordSink {
public:
  explicit RecordSink(LogRecordList& target) : list(target), startCount(target.GetCount()) {}

  void OnLogRecord(const LogDecoder& decoder, const uint8_t* record, int length) override
  {
    // A fresh record each time, so fields the mask leaves out keep their defaults instead of the
    // previous record's values.
    LogRecord_S r;
    DecodeLogRecord(decoder, record, length, r);
    list.Add(r);
  }

  void OnFirmValues(int16_t x, int16_t y, int16_t z) override
  {
    // Nothing has been added by this call yet, so the values must not land on a record that was in
    // the list before it.
    if (list.GetCount() <= startCount)
      return;
    LogRecord_S& last = list.At(list.GetCount() - 1);
    last.gsensorX = x;
    last.gsensorY = y;
    last.gsensorZ = z;
  }

private:
  LogRecordList& list;
  int startCount;
};

bool WriteText(LogStream& out, const std::string& text)
{
  return out.Write(text.data(), text.size());
}

} // namespace

// ---- LogRecord_S -------------------------------------------------------------

void LogRecord_S::SetSatellite(int index, const LogSatellite_S& sat)
{
  if (index < 0)
    return;
  // Grows to index + 1 entries; those skipped over are default ones. Index 4 on an empty record
  // gives five entries, of which only the last is filled.
  if (static_cast<size_t>(index) >= satellites.size())
    satellites.resize(static_cast<size_t>(index) + 1);
  satellites[static_cast<size_t>(index)] = sat;
}

void LogRecord_S::SetNsat(uint16_t value)
{
  nsat = value;
  // The low byte is the number in view, the high byte the number used: 0x050A means 5 used of 10.
  // The satellite list grows to the number in view but never shrinks, so entries already set
  // survive.
  size_t inView = value & 0xFF;
  if (inView > satellites.size())
    satellites.resize(inView);
}

// ---- LogRecordList -----------------------------------------------------------

LogRecordList::LogRecordList()
{
  records.reserve(kGrowBy);
}

void LogRecordList::Add(const LogRecord_S& record)
{
  try {
    // The vector's own doubling: a fixed step would copy every record again
    // at each step.
    records.push_back(record);
  } catch (const std::bad_alloc&) {
    // The record is dropped; the list stays as it was.
  }
}

const LogRecord_S& LogRecordList::GetAt(int index) const
{
  static const LogRecord_S empty;
  if (records.empty())
    return empty;
  if (index < 0 || index >= GetCount())
    return records[0];
  // The reference is into the vector and does not outlive an Add that makes it reallocate.
  return records[static_cast<size_t>(index)];
}

int LogRecordList::DecodeLogRecords(LogStream& file)
{
  if (file.GetLength() <= 0)
    return 0;
  LogDecoder decoder(&file, false);
  file.Seek(0);
  // New records are appended to those already in the list, and the result is the list's total
  // count, not the number just decoded.
  return DecodeBinaryLogToRecords(decoder, *this);
}

int DecodeBinaryLogToRecords(LogDecoder& decoder, LogRecordList& list)
{
  RecordSink sink(list);
  decoder.Scan(sink);
  return list.GetCount();
}

void DecodeLogRecord(const LogDecoder& decoder, const uint8_t* record, int length, LogRecord_S& r)
{
  if (!record || length <= 0)
    return;
  // Fields are asked for in ascending bit order up to NSAT, so that the reader's position
  // afterwards is the start of the satellite part. A null from Next leaves the member of r as it
  // was.
  LogFieldReader fields(decoder, record, length);
  if (const uint8_t* p = fields.Next(LOGF_UTC))
    r.time = static_cast<int32_t>(Le32(p));
  if (const uint8_t* p = fields.Next(LOGF_VALID))
    r.valid = Le16(p);
  if (const uint8_t* p = fields.Next(LOGF_LAT))
    r.latitude = LeDouble(p);
  if (const uint8_t* p = fields.Next(LOGF_LON))
    r.longitude = LeDouble(p);
  if (const uint8_t* p = fields.Next(LOGF_HEIGHT))
    r.height = LeFloat(p);
  if (const uint8_t* p = fields.Next(LOGF_SPEED))
    r.speed = LeFloat(p);
  if (const uint8_t* p = fields.Next(LOGF_HEADING))
    r.heading = LeFloat(p);
  if (const uint8_t* p = fields.Next(LOGF_DSTA))
    r.dsta = static_cast<int16_t>(Le16(p));
  if (const uint8_t* p = fields.Next(LOGF_DAGE))
    r.dage = LeFloat(p);
  if (const uint8_t* p = fields.Next(LOGF_PDOP))
    r.pdop = Le16(p);
  if (const uint8_t* p = fields.Next(LOGF_HDOP))
    r.hdop = Le16(p);
  if (const uint8_t* p = fields.Next(LOGF_VDOP))
    r.vdop = Le16(p);
  // Stored directly, not through SetNsat: the satellite list is sized below from the entries the
  // record really holds.
  if (const uint8_t* p = fields.Next(LOGF_NSAT))
    r.nsat = Le16(p);

  const int at = fields.Position();
  const int trailStart = fields.TrailStart();
  // The first entry's four SID bytes must fit before the trailing fields, since the count is read
  // from them.
  if (fields.Has(LOGF_SID) && at + 4 <= trailStart) {
    // Bytes 2-3 of the first SID field count the entries that follow; the
    // count never reaches past the record's satellite part.
    int count = Le16(record + at + 2);
    const int entry = decoder.GetSatEntrySize();
    if (count > 0 && entry > 0) {
      if (count > LogDecoder::kMaxSatellites)
        count = LogDecoder::kMaxSatellites;
      // Keeps every entry read below inside the satellite part. With 35 bytes before the trailing
      // fields and 10-byte entries, a count of 5 is cut to 3.
      if (count > (trailStart - at) / entry)
        count = (trailStart - at) / entry;
      r.satellites.resize(static_cast<size_t>(count));
      for (int i = 0; i < count; ++i) {
        const uint8_t* e = record + at + i * entry;
        LogSatellite_S& s = r.satellites[static_cast<size_t>(i)];
        // All four bytes are kept, so the upper half still carries the count in the first entry;
        // LogFmtSatellites looks only at the low nine bits.
        s.sid = Le32(e);
        // The offset moves on only for fields the mask has: with ELE and SNR but no AZI, elevation
        // is at 4 and the signal value at 6.
        int off = 4;
        if (fields.Has(LOGF_ELE)) {
          s.elevation = static_cast<int16_t>(Le16(e + off));
          off += 2;
        }
        if (fields.Has(LOGF_AZI)) {
          s.azimuth = Le16(e + off);
          off += 2;
        }
        if (fields.Has(LOGF_SNR))
          s.snr = Le16(e + off);
      }
    }
  }

  // RCR, MILLISECOND and DISTANCE stand after the satellite entries, so the reader has to move
  // past those first. When it cannot, the three keep their earlier values.
  if (!fields.ToTrailing())
    return;
  if (const uint8_t* p = fields.Next(LOGF_RCR))
    r.rcr = Le16(p);
  if (const uint8_t* p = fields.Next(LOGF_MILLISECOND))
    r.milliseconds = static_cast<int16_t>(Le16(p));
  if (const uint8_t* p = fields.Next(LOGF_DISTANCE))
    r.distance = LeDouble(p);
}

// ---- formatters ------------------------------------------------------------

std::string LogFmtUtcDate(int64_t time)
{
  std::tm tm;
  if (!BreakDown(time, tm))
    return "----/--/--";
  return kyFmtA("%4d/%02d/%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

std::string LogFmtUtcTime(int64_t time)
{
  std::tm tm;
  if (!BreakDown(time, tm))
    return "--:--:--";
  return kyFmtA("%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
}

std::string LogFmtRcr(uint16_t rcr)
{
  std::string s;
  static const char kLetters[] = "TSDB";
  // Bit 0 is the first letter and several may show: 5 gives "TD". Bits above 3 add nothing, and 0
  // gives an empty string.
  for (int i = 0; i < 4; ++i)
    if (rcr & (1u << i))
      s += kLetters[i];
  return s;
}

std::string LogFmtValid(uint16_t valid)
{
  static const char* const kText[] = {"NO FIX", "SPS", "DGPS", "PPS", "RTK", "FRTK",
                                      "Estimated (dead reckoning)", "Manual Input Mode", "Simulator"};
  // The lowest set bit wins, so 0x0006 reads "SPS" and any value with bit 0 set reads "NO FIX". No
  // known bit gives an empty string.
  for (int i = 0; i < 9; ++i)
    if (valid & (1u << i))
      return kText[i];
  return std::string();
}

std::string LogFmtLat(double latitude)
{
  // The sign moves into the letter, and the comma makes two table columns: -33.5 gives
  // "33.50000000, S".
  return kyFmtA("%.8f, %s", std::fabs(latitude), latitude < 0 ? "S" : "N");
}

std::string LogFmtLon(double longitude)
{
  return kyFmtA("%.8f, %s", std::fabs(longitude), longitude < 0 ? "W" : "E");
}

std::string LogFmtNsat(uint16_t nsat)
{
  return kyFmtA("%2d/%2d", nsat >> 8, nsat & 0xFF);
}

std::string LogFmtSatellites(const LogRecord_S& record, const LogFormatMask_S& mask)
{
  std::string s;
  // Entries are joined by semicolons, and the mask decides which parts appear. A sid of 0x105 with
  // elevation 45 and SNR 38, without AZI, gives "#05-45-38".
  for (size_t i = 0; i < record.satellites.size(); ++i) {
    const LogSatellite_S& sat = record.satellites[i];
    if (i)
      s += ';';
    if (sat.sid & 0x100)
      s += '#';
    s += kyFmtA("%02d", static_cast<int>(sat.sid & 0xFF));
    if (mask.ELE)
      s += kyFmtA("-%02d", static_cast<int>(sat.elevation));
    if (mask.AZI)
      s += kyFmtA("-%02d", static_cast<int>(sat.azimuth));
    if (mask.SNR)
      s += kyFmtA("-%02d", static_cast<int>(sat.snr));
  }
  return s;
}

std::u16string LogFmtWide(const std::string& text)
{
  std::u16string w;
  kyfmt::AppendUtf16(w, text.c_str(), static_cast<int>(text.size()));
  return w;
}

// ---- the table -------------------------------------------------------------

bool LogRecordList::ExportLogText(LogStream& out, const LogFormatMask_S& m, int tzMinutes,
                                  bool hideMarked) const
{
  // False is returned only for an empty list; a failed write ends the table early and still
  // returns true.
  if (records.empty())
    return false;
  std::string line = "INDEX";
  // The columns here must keep the same order and conditions as the row code below, where RCR also
  // comes first although its bit is 17.
  if (m.RCR) line += ", RCR";
  if (m.UTC) line += ", UTC DATE, UTC TIME, LOCAL DATE, LOCAL TIME";
  if (m.MILLISECOND) line += ", MS";
  if (m.VALID) line += ", VALID";
  if (m.LAT) line += ", LATITUDE, N/S";
  if (m.LON) line += ", LONGITUDE, E/W";
  if (m.HEIGHT) line += ", HEIGHT";
  if (m.SPEED) line += ", SPEED";
  if (m.HEADING) line += ", HEADING";
  if (m.DSTA) line += ", DSTA";
  if (m.DAGE) line += ", DAGE";
  if (m.PDOP) line += ", PDOP";
  if (m.HDOP) line += ", HDOP";
  if (m.VDOP) line += ", VDOP";
  if (m.NSAT) line += ", NSAT(USED/VIEW)";
  if (m.SID) {
    line += ", SAT INFO (SID";
    if (m.ELE) line += "-ELE";
    if (m.AZI) line += "-AZI";
    if (m.SNR) line += "-SNR";
    line += ")";
  }
  if (m.DISTANCE) line += ", DISTANCE";
  line += "\r\n";
  if (!WriteText(out, line))
    return true;

  for (size_t i = 0; i < records.size(); ++i) {
    const LogRecord_S& r = records[i];
    if (hideMarked && r.hidden)
      continue;
    // The index is the position in the whole list, so hidden records leave gaps in the numbering
    // instead of shifting it.
    line = kyFmtA("%d", static_cast<int>(i + 1));
    if (m.RCR)
      line += ", " + LogFmtRcr(r.rcr);
    if (m.UTC) {
      if (r.time == 0) {
        // Four empty columns, matching the two dates and two times of the header.
        line += ", , , , ";
      } else {
        // Widened before the sum, so a time near the 32-bit limit does not overflow. An offset of
        // 540 minutes adds 32400 seconds, and the UTC formatters then print local time.
        int64_t local = static_cast<int64_t>(r.time) + static_cast<int64_t>(tzMinutes) * 60;
        line += ", " + LogFmtUtcDate(r.time) + ", " + LogFmtUtcTime(r.time) + ", " +
                LogFmtUtcDate(local) + ", " + LogFmtUtcTime(local);
      }
    }
    if (m.MILLISECOND) line += kyFmtA(", %d", static_cast<int>(r.milliseconds));
    if (m.VALID) line += ", " + LogFmtValid(r.valid);
    if (m.LAT) line += ", " + LogFmtLat(r.latitude);
    if (m.LON) line += ", " + LogFmtLon(r.longitude);
    if (m.HEIGHT) line += kyFmtA(", %.3f M", static_cast<double>(r.height));
    if (m.SPEED) line += kyFmtA(", %.3f km/h", static_cast<double>(r.speed));
    if (m.HEADING) line += kyFmtA(", %.6f", static_cast<double>(r.heading));
    if (m.DSTA) line += kyFmtA(", %d", static_cast<int>(r.dsta));
    if (m.DAGE) line += kyFmtA(", %.3f", static_cast<double>(r.dage));
    // The stored value is in hundredths: 125 prints as 1.25.
    if (m.PDOP) line += kyFmtA(", %.2f", r.pdop / 100.0);
    if (m.HDOP) line += kyFmtA(", %.2f", r.hdop / 100.0);
    if (m.VDOP) line += kyFmtA(", %.2f", r.vdop / 100.0);
    if (m.NSAT) line += ", " + LogFmtNsat(r.nsat);
    if (m.SID) line += ", " + LogFmtSatellites(r, m);
    if (m.DISTANCE) line += kyFmtA(", %.2f M", r.distance);
    line += "\r\n";
    if (!WriteText(out, line))
      break;
  }
  return true;
}

// ---- trips -----------------------------------------------------------------

void LogRecordList::ClassifyTrips()
{
  // A run is a stretch of records faster than 8 km/h; runFirst is -1 while none is open. Records
  // with bit 0 of valid set are passed over and neither extend nor close a run.
  int runFirst = -1, runLast = -1;
  float runMax = 0;
  auto closeRun = [&] {
    // A short or slow run was no trip after all. Times come from the logger
    // and may lie anywhere in 32 bits: their difference is taken wide.
    const int64_t length = int64_t(records[static_cast<size_t>(runLast)].time) -
                           records[static_cast<size_t>(runFirst)].time;
    // A run keeps its class 2 only when it lasts at least 15 seconds and reaches 25 km/h. Ten
    // seconds at 60 km/h is turned back to class 1, and so is a minute that peaks at 24.
    if (length < 15 || runMax < 25) {
      for (int j = runFirst; j <= runLast; ++j) {
        LogRecord_S& r = records[static_cast<size_t>(j)];
        // Records passed over inside the run keep their own rcr.
        if (!(r.valid & 1))
          r.rcr = 1;
      }
    }
    runFirst = runLast = -1;
    runMax = 0;
  };
  for (int i = 0; i < GetCount(); ++i) {
    LogRecord_S& r = records[static_cast<size_t>(i)];
    if (r.valid & 1)
      continue;
    if (r.speed > 200) {
      // An implausible speed marks the record for good: a later call skips it at the test above,
      // and a valid of 2 becomes 3, which LogFmtValid shows as "NO FIX".
      r.valid |= 1;
      continue;
    }
    // Exactly 8 km/h counts as slow and closes an open run.
    if (r.speed > 8) {
      r.rcr = 2;
      if (runFirst < 0)
        runFirst = i;
      runLast = i;
      if (r.speed > runMax)
        runMax = r.speed;
    } else {
      r.rcr = 1;
      if (runFirst >= 0)
        closeRun();
    }
  }
}

bool LogRecordList::ExportTripText(LogStream& out)
{
  if (records.empty())
    return false;
  // Must come before the rows are walked, because their last column prints the rcr set here.
  ClassifyTrips();
  std::string text;
  // 0 stands for no trip yet, so the first trip gets its "$1|" style heading without a line break
  // in front.
  int lastTrip = 0;
  ForEachTripRow([&](int trip, int index) {
    if (trip != lastTrip) {
      if (lastTrip)
        text += "\r\n";
      text += kyFmtA("$%01d|", trip);
      lastTrip = trip;
    }
    const LogRecord_S& r = records[static_cast<size_t>(index)];
    // Zeroed first, so that a time that cannot be broken down still prints defined values.
    std::tm tm{};
    BreakDown(r.time, tm);
    int hour = tm.tm_hour;
    const char* half = hour < 12 ? "AM" : "PM";
    // Only hours above 12 are reduced: 15 becomes 03 PM, 12 stays 12 PM, and midnight prints as 00
    // AM.
    if (hour > 12)
      hour -= 12;
    // The rcr value as four binary digits: class 1 prints 0001 and class 2 prints 0010. Values
    // above 15 would run past the table and print 0000 instead.
    static const char* const kClass[] = {"0000", "0001", "0010", "0011", "0100", "0101", "0110", "0111",
                                         "1000", "1001", "1010", "1011", "1100", "1101", "1110", "1111"};
    text += kyFmtA("%02d/%02d/%02d|%02d:%02d:%02d %s|%f|%f|%f|%f|%s#", tm.tm_mon + 1, tm.tm_mday,
                   tm.tm_year + 1900, hour, tm.tm_min, tm.tm_sec, half, r.latitude, r.longitude,
                   static_cast<double>(r.height), static_cast<double>(r.speed),
                   r.rcr <= 15 ? kClass[r.rcr] : "0000");
  });
  // The text is built whole in memory and goes out in a single write.
  WriteText(out, text);
  return true;
}
