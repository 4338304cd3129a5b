/*
 * Turns a downloaded memory image into POIs and tracks. DownloadLog reads the image through the
 * link and, only if that succeeded, hands it to ImportTrack. The image has three parts: an index
 * table up to byte 4096, POI records up to 8192, and track points after that. Each record is
 * decoded and passed to a LogTrackBuilder, with the index table deciding where a new track begins.
 */
#include "CKestoraSession.h"

#include <cstring>
#include <string>

#include "LogImport.h"
#include "LogTrackBuilder.h"
#include "kyEndian.h"
#include "kyGeo.h"
#include "qelProj.h"
#include "qelRecords.h"

namespace {

constexpr size_t kTableSize = 4096, kPoiEnd = 8192, kRecord = 16;

}  // namespace

bool KestoraDecodeRecord(const uint8_t* b, KestoraRecord_S& rec)
{
  if (b[0] == 0xFF)
    return false;
  // The time is packed from the top as 6 bits year since 2006, 4 month, 5 day, 5 hour, 6 minute
  // and 6 second. 0x18CA7209 gives 2012-03-05 07:08:09.
  const uint32_t t = Be32(b);
  const int year = 2006 + int(t >> 26), month = int((t >> 22) & 15), day = int((t >> 17) & 31);
  const int hour = int((t >> 12) & 31), minute = int((t >> 6) & 63), second = int(t & 63);
  if (!DeviceLineTime(year, month, day, hour, minute, second, rec.time))
    return false;
  rec.lon = LeFloat(b + 4);
  rec.lat = LeFloat(b + 8);
  // The top 9 bits are the speed, bit 14 is the sign of the height and the low 14 bits its size.
  // 0x0CC064 gives speed 25 and height -100. These bytes and the time are big-endian, the two
  // floats little-endian.
  const uint32_t v = Be24(b + 12);
  rec.speed = int(v >> 15);
  const int magnitude = int(v & 0x3FFF);
  rec.alt = (v & 0x4000) ? -magnitude : magnitude;
  return true;
}

DeviceResult CKestoraSession::ReadSettings(DeviceSettings_S& settings)
{
  return i_Operation(DEVPROG_READ_STATUS, [&](CKestoraLink& link) { return link.ReadStatus(settings, progress); });
}

DeviceResult CKestoraSession::WriteSettings(const DeviceSettings_S&) { return DEVRES_UNSUPPORTED; }

DeviceResult CKestoraSession::ClearLog()
{
  return i_Operation(DEVPROG_CLEAR_LOG, [&](CKestoraLink& link) { return link.EraseTrackMemory(progress); });
}

DeviceResult CKestoraSession::DownloadLog(qelProj_C* proj, kyPtrList_C& created, int, DeviceSettings_S* out)
{
  std::vector<uint8_t> image;
  return i_Operation(
      90, DEVPROG_READ_LOG,
      [&](CKestoraLink& link) {
        DeviceResult result = link.ReadTrackMemory(image, progress);
        if (out)
          out->Reset();
        return result;
      },
      [&](DeviceResult result) {
        if (result != DEVRES_OK)
          return result;
        progress.SetRange(90, 100);
        return ImportTrack(proj, image, created);
      });
}

DeviceResult CKestoraSession::ImportTrack(qelProj_C* proj, const std::vector<uint8_t>& image, kyPtrList_C& created)
{
  return ImportTrack(LogImportTarget_S::Of(proj), image, created);
}

DeviceResult CKestoraSession::ImportTrack(const LogImportTarget_S& target, const std::vector<uint8_t>& image,
                                          kyPtrList_C& created)
{
  if (!target.proj || image.size() < kPoiEnd)
    return DEVRES_NO_DATA;
  std::vector<uint32_t> table;
  for (size_t at = 0; at + kRecord <= kTableSize; at += kRecord) {
    const uint8_t* e = &image[at];
    // Three 0xFF bytes mark the first unused entry and end the table.
    if (e[0] == 0xFF && e[1] == 0xFF && e[2] == 0xFF)
      break;
    table.push_back(Le24(e));
  }
  LogTrackBuilder builder(target, created);
  // No step reports: only each new track is reported.
  builder.ReportProgress(progress, int((image.size() - kPoiEnd) / kRecord), false);
  size_t started = 0;

  for (size_t at = kTableSize; at + kRecord <= image.size(); at += kRecord) {
    const size_t o = at + kRecord;
    KestoraRecord_S rec;
    if (!KestoraDecodeRecord(&image[at], rec))
      continue;
    builder.CountImported();
    const int position = builder.Position(builder.Imported());
    LogImportPoint_S point;
    point.pos = kyGeoPoint_S(rec.lon, rec.lat, rec.alt);
    point.time = rec.time;
    // o is the end of the record, so the last POI record, at 8176, still has o equal to 8192.
    if (o <= kPoiEnd) {
      builder.AddPoi(LogPoiName(rec.lat, rec.lon, rec.alt).GetBuffer(), nullptr, point.pos, &rec.time);
      continue;
    }
    // The index table holds the end of each track.
    if (!builder.Track() || (table.size() >= started && table[started - 1] < o)) {
      // With a table entry of 12288, the record at 12272 ends exactly there and stays in the
      // track, while the one at 12288 opens the next. Once the entries run out, the remaining
      // points stay in the last track.
      if (!builder.StartTrack(LogTrackName(kyAStr_C(), rec.time, false), rec.time, position))
        break;
      ++started;
    }
    point.speed = rec.speed;
    if (!builder.AddPoint(point)) {
      builder.Fail();
      break;
    }
  }
  return builder.Finish();
}
