// Decoder of a logger's raw log memory (a fresh download or a saved ".bin"
// copy) into log points.
//
// The memory is a series of 64 KiB sectors. A sector's first 512 bytes are a
// header whose bytes 2-5 hold the content mask of the records that follow;
// from byte 512 on come variable-length records (the mask's fields, "*" and an
// XOR check byte) mixed with 16-byte separators (0xAA x 7, kind, value,
// 0xBB x 4; kind 2 switches the mask) and 16-byte device-firm records ("ZEV",
// kind, three four-character numbers: motion-sensor values of the point
// before). The layout is never trusted: records are found by their check
// byte and the scan slides byte by byte over erased or damaged memory. Right
// after a record (or a sector header, separator or firm record) the end that
// the record's satellite count gives is taken when its "*" and check byte
// match, else a range of ends up to the largest record size is tried (the
// last bytes of a sound record can hold a false end); while sliding over
// damage only the end that the satellite count gives, so that a span from inside
// a broken record cannot pass the XOR test by chance and swallow sound
// records after it.
//
// The memory is read in chunks of at most 2048 bytes that never cross a
// sector; the next chunk starts right after the last record found, so a
// record is never split between reads.
#pragma once

#include <cstdint>

#include "LogPoint.h"
#include "LogStream.h"

class LogDecoder;

// What a decoder keeps of the scan: every record found and every device-firm
// record with sensor values, in memory order.
class LogRecordSink {
public:
  virtual ~LogRecordSink() = default;
  // A record of `length` bytes (without "*" and the check byte), laid out by
  // the decoder's current format.
  virtual void OnLogRecord(const LogDecoder& decoder, const uint8_t* record, int length) = 0;
  // Motion-sensor values of a device-firm record (kinds other than "P", "U").
  virtual void OnFirmValues(int16_t x, int16_t y, int16_t z) = 0;
};

class LogDecoder {
public:
  static constexpr int kSectorSize = 0x10000;
  static constexpr int kHeaderSize = 512;
  static constexpr int kChunkSize = 2048;
  // A record holds at most this many satellite entries.
  static constexpr int kMaxSatellites = 32;

  // Reads from `file` (not owned; it must outlive the decoder).
  LogDecoder(LogStream* file, bool lowPrecision);

  // Takes a content mask and derives the record sizes from it. Bit 31 marks
  // the low-precision layout and sets the flag; sizes still come from the
  // standard table, and the scan reads no record while the mask has the bit.
  void SetFormat(uint32_t mask);

  // Decodes the whole file into `target` (which may already hold points) and
  // returns the buffer's point count. A short read ends decoding, keeping the
  // points found so far.
  int DecodeBinaryLog(LogPointBuffer& target);

  // The scan that every decoder shares; false when it ended on a failed seek
  // or short read, true when it reached the end of the file.
  bool Scan(LogRecordSink& sink);

  // Fills the point's time, fix, position, height, speed, DOP values, button
  // and milliseconds from a record found by the scan (other members untouched).
  void DecodePoint(const uint8_t* record, int length, LogPoint_S& point) const;

  // Testing every candidate end byte by byte, as the record format allows,
  // instead of looking only where a "*" stands. Same results, far slower over
  // erased or damaged memory; kept as the reference for tests and benchmarks.
  void SetDirectScan(bool direct) { directScan = direct; }

  uint32_t GetFormat() const { return format; }
  bool IsLowPrecision() const { return lowPrecision; }
  // The last scan met a mask of the low-precision layout: records under it
  // were passed over unread.
  bool SawLowPrecisionLayout() const { return lowPrecisionSeen; }
  // Record sizes without "*" and the check byte.
  int GetMinRecordSize() const { return minRecordSize; }
  int GetMaxRecordSize() const { return maxRecordSize; }
  int GetSatEntrySize() const { return satEntrySize; }
  int GetSidOffset() const { return sidOffset; }
  // Bytes of the fields after the satellite part (RCR, MILLISECOND, DISTANCE).
  int GetTrailSize() const { return trailSize; }

private:
  void i_Reset();
  // Scans one chunk; the offset just after the last record found, or -1.
  // inStep: the chunk starts where a record may begin (a sector's first
  // record or right after a record), not somewhere inside damage.
  int i_ScanChunk(int length, bool inStep, LogRecordSink& sink);
  // The "*" position that ends a record starting at `start`, or -1; exact:
  // only the end that the satellite count gives is tried.
  int i_MatchRecord(int length, int start, bool exact) const;
  // The first end in [firstEnd, max(firstEnd, limit - 1)] with "*" and the
  // XOR of the bytes from start before it; -1 when none.
  int i_MatchDirect(int start, int firstEnd, int limit) const;
  int i_MatchStars(int start, int firstEnd, int limit) const;

  LogStream* file;
  bool lowPrecision;
  bool directScan = false;
  bool lowPrecisionSeen = false;
  uint32_t format = 0;
  int minRecordSize = 0;
  int maxRecordSize = 0;
  int satEntrySize = 0;
  int sidOffset = 0;
  int trailSize = 0; // RCR, MILLISECOND and DISTANCE, read back from the end

  uint8_t chunk[kChunkSize];
};

// Walks the fields of one record found by the scan, in the decoder's layout.
// The leading fields (bits 0 to 12) are taken in bit order from the start;
// the fields after the satellite part are read back from the record's end.
class LogFieldReader {
public:
  LogFieldReader(const LogDecoder& decoder, const uint8_t* record, int length)
      : format(decoder.GetFormat()), record(record), length(length),
        trailStart(length - decoder.GetTrailSize()), sidOffset(decoder.GetSidOffset())
  {
  }

  bool Has(int bit) const { return (format & (1u << bit)) != 0; }
  // The field's bytes, or null when the layout lacks it or the record is too
  // short for it; a field of the layout is passed over either way.
  const uint8_t* Next(int bit);
  // Where the next leading field starts, and where the trailing fields do.
  int Position() const { return at; }
  int TrailStart() const { return trailStart; }
  // Moves to the trailing fields; false when the record is too short to hold
  // them after its leading fields.
  bool ToTrailing();

private:
  uint32_t format;
  const uint8_t* record;
  int length;
  int trailStart;
  int sidOffset;
  int at = 0;
};
