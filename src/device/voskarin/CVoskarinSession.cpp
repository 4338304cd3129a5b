/*
 * Turns 32-byte little-endian track records into tracks of a project, whether they come from the
 * receiver's memory, a capture file or a track file. Each source first fills one byte vector:
 * memory and track files already hold that layout, while capture packets are decoded and written
 * again in it. ImportTrack then walks the vector and drives a LogTrackBuilder. Device operations
 * run as callbacks given to i_Operation, which hands them the link, and the stages share the
 * progress member, whose range is set before a stage starts.
 */
#include "CVoskarinSession.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "LogImport.h"
#include "LogTrackBuilder.h"
#include "kyEndian.h"
#include "kyGeo.h"
#include "qelProj.h"
#include "qelRecords.h"

namespace {

constexpr int64_t kUnitsPerMinute = 600000000;  // 100 ns units

bool ReadWholeFile(const kyWChar* path, std::vector<uint8_t>& out)
{
  if (!path)
    return false;
  std::ifstream in(std::filesystem::path(std::u16string(path)), std::ios::binary);
  if (!in)
    return false;
  // An empty file counts as read and leaves out empty, so callers have to check the size
  // themselves.
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

// Reads bytes 4 to 7 and 12 to 25 only, so b must hold at least 26 bytes. The casts to int32_t
// keep the sign of southern and western positions and of negative altitudes.
void VoskarinReadRecord(const uint8_t* b, VoskarinTrackRecord_S& rec)
{
  rec.packedTime = Le32(b + 4);
  rec.latitude = int32_t(Le32(b + 12));
  rec.longitude = int32_t(Le32(b + 16));
  rec.altitude = int32_t(Le32(b + 20));
  rec.speed = Le16(b + 24);
}

void VoskarinWriteRecord(const VoskarinTrackRecord_S& rec, uint8_t* b)
{
  // Four zero bytes and then the fields in this order put each value at the offset
  // VoskarinReadRecord expects: time at 4, a zero word at 8, latitude at 12, speed at 24. The
  // resize pads 26 bytes to 32, so b needs room for 32.
  VoskarinBytes out(4, 0);
  VoskarinPutU32(out, rec.packedTime);
  VoskarinPutU32(out, 0);
  VoskarinPutU32(out, uint32_t(rec.latitude));
  VoskarinPutU32(out, uint32_t(rec.longitude));
  VoskarinPutU32(out, uint32_t(rec.altitude));
  VoskarinPutU16(out, rec.speed);
  out.resize(32, 0);
  std::copy(out.begin(), out.end(), b);
}

uint32_t VoskarinPackTime(int year, int month, int day, int hour, int minute, int second)
{
  // The month stays 1 to 12 in the sum, so March 2024 gives 24 * 12 + 3 = 291. Ten bits remain
  // above bit 22, so the largest sum that fits is 1023, March 2085.
  uint32_t v = uint32_t((year - 2000) * 12 + month);
  return (v << 22) | (uint32_t(day & 31) << 17) | (uint32_t(hour & 31) << 12) | (uint32_t(minute & 63) << 6) |
         uint32_t(second & 63);
}

bool VoskarinUnpackTime(uint32_t packed, kyFileTime_S& time)
{
  if (packed == 0)
    return false;
  const int v = int(packed >> 22);
  const int day = int((packed >> 17) & 31), hour = int((packed >> 12) & 31);
  const int minute = int((packed >> 6) & 63), second = int(packed & 63);
  if (v < 1)
    return false;
  // Taking 1 off before dividing keeps December in its own year: 288 gives 287 / 12 = 23 and 287 %
  // 12 + 1 = 12, which is December 2023.
  return DeviceLineTime(2000 + (v - 1) / 12, (v - 1) % 12 + 1, day, hour, minute, second, time);
}

// ---- operations

DeviceResult CVoskarinSession::ReadSettings(DeviceSettings_S& settings)
{
  return i_Operation(DEVPROG_READ_STATUS, [&](CVoskarinLink& link) { return link.ReadStatus(settings, progress); });
}

DeviceResult CVoskarinSession::WriteSettings(DeviceSettings_S& wanted)
{
  // The default is written into the caller's own struct, as wanted is a reference.
  if (wanted.logInterval <= 0)
    wanted.logInterval = 5;
  return i_Operation(DEVPROG_CONFIGURE, [&](CVoskarinLink& link) { return link.SetDeviceName(wanted, progress); });
}

DeviceResult CVoskarinSession::ClearLog()
{
  return i_Operation(DEVPROG_CLEAR_LOG, [&](CVoskarinLink& link) { return link.EraseTrackMemory(progress); });
}

DeviceResult CVoskarinSession::DownloadLog(qelProj_C* proj, kyPtrList_C& created, int gapMinutes,
                                           DeviceSettings_S* out)
{
  VoskarinBytes file;
  DeviceSettings_S status;
  return i_Operation(
      90, DEVPROG_READ_LOG,
      [&](CVoskarinLink& link) {
        DeviceResult result = link.ReadTrackMemory(file, status, progress);
        // Copied before the result is looked at, so the caller gets whatever status was filled in
        // even when the memory read fails.
        if (out)
          out->CopyFrom(status);
        return result;
      },
      [&](DeviceResult result) {
        if (result != DEVRES_OK)
          return result;
        progress.SetRange(90, 100);
        kyAStr_C prefix;
        if (status.deviceNameRead == 1)
          prefix = status.deviceName;
        return ImportTrack(proj, file, prefix, created, gapMinutes);
      });
}

// ---- track import

DeviceResult CVoskarinSession::ImportTrack(qelProj_C* proj, const VoskarinBytes& records, const kyAStr_C& prefix,
                                           kyPtrList_C& created, int gapMinutes)
{
  return ImportTrack(LogImportTarget_S::Of(proj), records, prefix, created, gapMinutes);
}

DeviceResult CVoskarinSession::ImportTrack(const LogImportTarget_S& target, const VoskarinBytes& records,
                                           const kyAStr_C& prefix, kyPtrList_C& created, int gapMinutes)
{
  // Integer division ignores a trailing partial record: 70 bytes give 2 records.
  const int n = int(records.size() / 32);
  if (!target.proj || n == 0) {
    progress.pos = progress.max;
    return DEVRES_NO_DATA;
  }
  LogTrackBuilder builder(target, created);
  builder.ReportProgress(progress, n, true);
  // A gap below one minute is passed on as 0; 30 minutes become 18,000,000,000 units.
  const int64_t gapUnits = gapMinutes >= 1 ? int64_t(gapMinutes) * kUnitsPerMinute : 0;

  for (int k = 0; k < n; ++k) {
    VoskarinTrackRecord_S rec;
    VoskarinReadRecord(&records[size_t(k) * 32], rec);
    LogImportPoint_S point;
    const double lat = rec.latitude / 1e7, lon = rec.longitude / 1e7;
    point.speed = rec.speed * 3600.0 / 100000.0;
    // A record with no usable time or position is skipped before it is counted, and so is one
    // faster than 1000 km/h. The raw speed is in cm/s, so 1000 becomes 36 km/h and values from
    // 27778 up are refused.
    if (!VoskarinUnpackTime(rec.packedTime, point.time) || !IsValidLonLat(lon, lat) || point.speed < 0 ||
        point.speed > 1000)
      continue;
    builder.CountImported();
    const int position = builder.Position(k);
    // The track has to exist before AddPoint, so the first usable record or a time gap opens one
    // here, named from the prefix and this point's time.
    if (builder.NeedsTrack(point.time, gapUnits, false) &&
        !builder.StartTrack(LogTrackName(prefix, point.time, true), point.time, position))
      break;
    if (!builder.Advance(position))
      break;
    point.pos = kyGeoPoint_S(lon, lat, rec.altitude / 100.0);
    if (!builder.AddPoint(point)) {
      builder.Fail();
      break;
    }
  }
  return builder.Finish();
}

DeviceResult CVoskarinSession::ImportLogFile(qelProj_C* proj, kyPtrList_C& created, const kyWChar* path,
                                             int gapMinutes, int kind)
{
  if (kind == 0)
    return ImportCaptureFile(proj, created, path, gapMinutes);
  if (kind == 1)
    return ImportTrackFile(proj, created, path, gapMinutes);
  return kind;
}

DeviceResult CVoskarinSession::ImportCaptureFile(qelProj_C* proj, kyPtrList_C& created, const kyWChar* path,
                                                 int gapMinutes)
{
  progress.Finish();
  std::vector<uint8_t> data;
  if (!ReadWholeFile(path, data))
    return DEVRES_NO_CONNECTION;
  progress.ReportPosition(100, DEVPROG_READ_LOG);
  progress.SetRange(10, 100);

  VoskarinBytes records;
  kyAStr_C prefix;
  // Position in the packet: 0 waits for A0, 1 for A2, 3 and 4 take the length, 5 the payload,
  // checksum and B0, and 7 the closing B3.
  int state = 0;
  size_t length = 0;
  std::vector<uint8_t> packet;
  for (uint8_t b : data) {
    switch (state) {
    case 0:
      if (b == 0xA0)
        state = 1;
      break;
    case 1:
      state = b == 0xA2 ? 3 : 0;
      packet.clear();
      break;
    case 3:
      length = size_t(b) << 8;  // capture files carry the length high byte first
      state = 4;
      break;
    case 4:
      length |= b;
      state = 5;
      break;
    case 5:
      // Bytes are counted, not searched for an end mark, so B0 B3 inside a payload does not end
      // the packet. A length of 95 collects 97 bytes, and the next one must be B0.
      if (packet.size() < length + 2)
        packet.push_back(b);
      else
        state = b == 0xB0 ? 7 : 0;
      break;
    case 7:
      state = 0;
      // Three bytes are the least that leave an id byte once the two checksum bytes are cut off,
      // which packet[0] below relies on.
      if (b != 0xB3 || packet.size() < 3)
        break;
      packet.resize(packet.size() - 2);
      // One position fix. The exact size keeps the reads below in bounds, and a nonzero first word
      // rejects the fix. The fields are big-endian, and the seconds field is in thousandths, so
      // 45500 becomes 45.
      if (packet[0] == 0x29 && packet.size() == 95) {
        const uint8_t* a = packet.data() + 1;
        if (Be16(a) != 0)
          break;
        VoskarinTrackRecord_S rec;
        rec.packedTime = VoskarinPackTime(Be16(a + 10), a[12], a[13], a[14], a[15], Be16(a + 16) / 1000);
        rec.latitude = int32_t(Be32(a + 22));
        rec.longitude = int32_t(Be32(a + 26));
        rec.altitude = int32_t(Be32(a + 34));
        rec.speed = Be16(a + 39);
        uint8_t bytes[32];
        VoskarinWriteRecord(rec, bytes);
        records.insert(records.end(), bytes, bytes + 32);
      } else if (packet[0] == 0xFD && packet.size() >= 2) {
        // The text up to the first comma or zero byte becomes the prefix. The last non-empty one
        // in the file names all tracks, because the import runs after the loop.
        std::string text(packet.begin() + 1, packet.end());
        text = text.substr(0, text.find(','));
        text = text.substr(0, text.find('\0'));
        if (!text.empty())
          prefix = text.c_str();
      }
      break;
    }
    if (packet.size() > 4095)
      state = 0;
  }
  return i_ImportFileRecords(proj, records, prefix, created, gapMinutes);
}

DeviceResult CVoskarinSession::ImportTrackFile(qelProj_C* proj, kyPtrList_C& created, const kyWChar* path,
                                               int gapMinutes)
{
  progress.Finish();
  std::vector<uint8_t> data;
  if (!ReadWholeFile(path, data))
    return DEVRES_NO_CONNECTION;
  progress.ReportPosition(10, DEVPROG_READ_LOG);
  progress.SetRange(10, 50);
  // The first 64 bytes are a header, so the smallest file accepted is 96 bytes: the header and one
  // record.
  if (data.size() < 65 || data.size() % 32 != 0)
    return DEVRES_NO_CONNECTION;
  int start = -1, end = -1;
  // Stops at 62 because each test also reads the next byte, and the pair must lie inside the
  // 64-byte header.
  for (int i = 0; i <= 62; ++i)
    if (data[size_t(i)] == 0xA0 && data[size_t(i) + 1] == 0xA2) {
      start = i;
      break;
    }
  if (start < 0)
    return DEVRES_NO_CONNECTION;
  // Skips A0 A2, the two length bytes and the id byte; with start at 0 the text begins at byte 5.
  const int text = start + 5;
  for (int i = start; i <= 62; ++i)
    if (data[size_t(i)] == 0xB0 && data[size_t(i) + 1] == 0xB3) {
      end = i;
      break;
    }
  if (end < 0 || text >= end)
    return DEVRES_NO_CONNECTION;
  kyAStr_C prefix;
  // Without a comma before the end mark the prefix stays empty and the import still goes on.
  for (int i = text; i < end; ++i)
    if (data[size_t(i)] == ',') {
      prefix = kyAStr_C(reinterpret_cast<const char*>(data.data()), text, i - text, true);
      break;
    }
  VoskarinBytes records(data.begin() + 64, data.end());
  return i_ImportFileRecords(proj, records, prefix, created, gapMinutes);
}

DeviceResult CVoskarinSession::i_ImportFileRecords(qelProj_C* proj, const VoskarinBytes& records,
                                                   const kyAStr_C& prefix, kyPtrList_C& created, int gapMinutes)
{
  progress.ReportPosition(50, DEVPROG_READ_LOG);
  progress.SetRange(50, 100);
  DeviceResult result = ImportTrack(proj, records, prefix, created, gapMinutes);
  i_FinalReport(DEVPROG_READ_LOG);
  return result;
}
