// Fuzzes the log memory decoder with the input as a whole memory dump in a
// memory stream, through the point decoder and the full-record table.
//
// Checked beyond "no crash":
// - every record the scan hands out is bytes of the input followed there by
//   "*" and the XOR of those bytes;
// - the points DecodeBinaryLog keeps are those of the scan's records that
//   the buffer accepts, in order, and a second decode gives the same points;
// - the full-record table keeps one record per scanned record, the same
//   ones twice over, and its text exports end.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "LogDecoder.h"
#include "LogRecord.h"
#include "LogStream.h"
#include "fuzz_check.h"

namespace {

// A fixed "now" keeps the buffer's plausibility window the same every run.
constexpr int64_t kNow = 1700000000;

struct Found {
  std::vector<uint8_t> bytes;
  LogPoint_S point;
  LogRecord_S record;
};

class Recorder : public LogRecordSink {
public:
  void OnLogRecord(const LogDecoder& decoder, const uint8_t* record, int length) override
  {
    Check(length > 0 && length <= decoder.GetMaxRecordSize() + 2);
    Found f;
    f.bytes.assign(record, record + length);
    decoder.DecodePoint(record, length, f.point);
    DecodeLogRecord(decoder, record, length, f.record);
    found.push_back(std::move(f));
  }
  void OnFirmValues(int16_t, int16_t, int16_t) override {}

  std::vector<Found> found;
};

// The record's bytes, "*" and their XOR stand somewhere in the input.
bool FromInput(const std::vector<uint8_t>& record, const uint8_t* data, size_t size)
{
  std::string needle(record.begin(), record.end());
  uint8_t sum = 0;
  for (uint8_t b : record) sum ^= b;
  needle += '*';
  needle += static_cast<char>(sum);
  return std::string(reinterpret_cast<const char*>(data), size).find(needle) != std::string::npos;
}

// Bit for bit: heights and speeds may be any float, NaN too.
bool SamePoint(const LogPoint_S& a, const LogPoint_S& b)
{
  return a.time == b.time && a.milliseconds == b.milliseconds && a.button == b.button && a.valid == b.valid &&
         std::memcmp(&a.latitude, &b.latitude, sizeof(double)) == 0 &&
         std::memcmp(&a.longitude, &b.longitude, sizeof(double)) == 0 &&
         std::memcmp(&a.height, &b.height, sizeof(float)) == 0 && std::memcmp(&a.speed, &b.speed, sizeof(float)) == 0;
}

bool SameRecord(const LogRecord_S& a, const LogRecord_S& b)
{
  return a.time == b.time && a.valid == b.valid && std::memcmp(&a.latitude, &b.latitude, sizeof(double)) == 0 &&
         std::memcmp(&a.longitude, &b.longitude, sizeof(double)) == 0 && a.nsat == b.nsat &&
         a.satellites.size() == b.satellites.size() && a.rcr == b.rcr && a.milliseconds == b.milliseconds;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size > (1u << 18)) return 0;
  LogMemoryStream stream;
  if (size) Check(stream.Write(data, size));

  // The scan alone, and what the buffer makes of its points.
  Recorder recorder;
  {
    LogDecoder decoder(&stream, false);
    Check(decoder.Scan(recorder));
  }
  LogPointBuffer expected(kNow);
  for (const Found& f : recorder.found) {
    Check(FromInput(f.bytes, data, size));
    expected.Append(f.point, false, false);
  }

  // The point decoder, twice.
  LogPointBuffer first(kNow), second(kNow);
  {
    LogDecoder decoder(&stream, false);
    decoder.DecodeBinaryLog(first);
    decoder.DecodeBinaryLog(second);
  }
  Check(first.GetCount() == expected.GetCount() && second.GetCount() == first.GetCount());
  for (int i = 0; i < first.GetCount(); ++i) {
    Check(SamePoint(first.GetAt(i), expected.GetAt(i)));
    Check(SamePoint(second.GetAt(i), first.GetAt(i)));
    Check(first.GetAt(i).milliseconds < 1000);
  }

  // The full-record table, twice, and its exports.
  LogRecordList list, again;
  list.DecodeLogRecords(stream);
  again.DecodeLogRecords(stream);
  Check(list.GetCount() == static_cast<int>(recorder.found.size()) || (size == 0 && list.GetCount() == 0));
  Check(again.GetCount() == list.GetCount());
  for (int i = 0; i < list.GetCount(); ++i) {
    Check(SameRecord(list.GetAt(i), recorder.found[static_cast<size_t>(i)].record));
    Check(SameRecord(again.GetAt(i), list.GetAt(i)));
  }
  LogMemoryStream table, trips;
  list.ExportLogText(table, LogFormatMask_S(2), 60, true);
  list.ExportTripText(trips);
  return 0;
}
