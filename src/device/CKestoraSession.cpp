/*
 * Runs the operations of a Kestora device and turns its downloaded track memory into waypoints and
 * tracks of a project. Each device operation calls FindDevice, which leaves the connected link in
 * m_link, does its work and calls ReleaseLink before it returns. The search takes the progress up
 * to 10 and the operation the rest. A download releases the link before ImportTrack decodes the
 * image with KestoraDecodeRecord.
 */
#include "CKestoraSession.h"

#include <cstring>
#include <string>

#include "CProjectMgr.h"
#include "LogImport.h"
#include "PortDiscovery.h"
#include "kyGeo.h"
#include "qelProj.h"
#include "qelRecords.h"

namespace {

constexpr int kScanEnd = 10;
// Image layout: the track table fills bytes 0 to 4095, points of interest 4096 to 8191, and track
// records follow. At 16 bytes each, the table and the point area hold 256 entries apiece.
constexpr size_t kTableSize = 4096, kPoiEnd = 8192, kRecord = 16;

int64_t DaysFromCivil(int y, int m, int d)
{
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// Assembling the bytes by shifts makes the value independent of the host's byte order, and memcpy
// reads the bits as a float without breaking aliasing rules.
float LeFloat(const uint8_t* p)
{
  const uint32_t bits = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

}  // namespace

// Reads b[0] to b[14]. The time and the speed/altitude group are big-endian, the two floats
// little-endian. On false rec is untouched, as it is written only after the date checks.
bool KestoraDecodeRecord(const uint8_t* b, KestoraRecord_S& rec)
{
  // In the packed time this byte would mean 2069 with month 12 or above, so the test costs no
  // usable date but December 2069.
  if (b[0] == 0xFF)
    return false;
  // From the top bit: 6 bits of years since 2006, 4 month, 5 day, 5 hour, 6 minute, 6 second.
  // 0x10DEC7AD is 2010-03-15 12:30:45.
  const uint32_t t = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
  const int year = 2006 + int(t >> 26), month = int((t >> 22) & 15), day = int((t >> 17) & 31);
  const int hour = int((t >> 12) & 31), minute = int((t >> 6) & 63), second = int(t & 63);
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || hour > 23 || minute > 59 || second > 59)
    return false;
  int dim = kDays[month - 1];
  if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0))
    dim = 29;
  if (day < 1 || day > dim)
    return false;
  rec.time.Set(DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second, 0);
  rec.lon = LeFloat(b + 4);
  rec.lat = LeFloat(b + 8);
  // Nine bits of speed, a sign bit, then 14 bits of altitude as a magnitude, not two's complement:
  // 0x0F4064 gives speed 30 and altitude -100.
  const uint32_t v = (uint32_t(b[12]) << 16) | (uint32_t(b[13]) << 8) | b[14];
  rec.speed = int(v >> 15);
  const int magnitude = int(v & 0x3FFF);
  rec.alt = (v & 0x4000) ? -magnitude : magnitude;
  return true;
}

// Clears m_link without disconnecting it, so no link may be held at this call.
void CKestoraSession::Init(int vendor, bool autoScanFlag, int port, DeviceProgressFn callback, void* userData)
{
  progress.Init(callback, userData, 0, 100);
  vendorType = vendor;
  autoScan = autoScanFlag;
  comPort = port;
  baud = 115200;
  m_link = nullptr;
}

void CKestoraSession::SetPort(bool autoScanFlag, int port)
{
  autoScan = autoScanFlag;
  comPort = port;
}

// A successful search stores its port in comPort, so the port handed back is the one just found.
// Without auto-scan or rescan nothing is opened and the result is true.
bool CKestoraSession::GetConnection(int& port, int& baudRate, bool rescan)
{
  bool ok = true;
  if (autoScan && rescan) {
    DeviceResult result;
    ok = FindDevice(result) != nullptr;
    ReleaseLink();
  }
  port = comPort;
  baudRate = baud;
  return ok;
}

void CKestoraSession::ReleaseLink()
{
  if (m_link) {
    m_link->Disconnect();
    delete m_link;
    m_link = nullptr;
  }
}

// The returned link stays owned by the session: callers end with ReleaseLink and must not delete
// it.
CKestoraLink* CKestoraSession::FindDevice(DeviceResult& result)
{
  ReleaseLink();
  progress.ReportPosition(1, DEVPROG_SCAN_PORT, int(comPort));
  result = DEVRES_OK;
  // Connect reports into this separate object, so the session's own progress moves only by the
  // reports made here.
  DeviceProgress_S scratch;
  if (!autoScan) {
    result = DEVRES_NO_CONNECTION;
    if (comPort >= 1 && comPort <= 254) {
      progress.ReportPosition(5, DEVPROG_SCAN_PORT, int(comPort));
      CKestoraLink* link = new CKestoraLink(vendorType, comPort, baud, false);
      result = link->Connect(scratch);
      if (result == DEVRES_OK)
        m_link = link;
      else
        delete link;
    }
  } else {
    std::vector<uint32_t> ports;
    for (const kyWChar* name : {u"CP210x USB to UART Bridge", u"Cycle Computer", u"STM Virtual COM",
                                u"STMicroelectronics Virtual COM"})
      FindPortsByDeviceName(name, ports);
    const int n = int(ports.size());
    // Two ports give a step of 4 and positions 4 and 8, both below kScanEnd. The test on n avoids
    // dividing by zero.
    const int step = n > 0 ? kScanEnd / n - 1 : 0;
    bool found = false;
    for (int i = 0; i < n && !found; ++i) {
      const int port = int(ports[size_t(i)]);
      if (!progress.ReportPosition((i + 1) * step, DEVPROG_SCAN_PORT, port))
        break;
      if (port <= 0)
        continue;
      CKestoraLink* link = new CKestoraLink(vendorType, port, baud, false);
      result = link->Connect(scratch);
      if (result == DEVRES_OK) {
        m_link = link;
        comPort = port;
        found = true;
      } else {
        delete link;
        // This result ends the search, while other failures move on to the next port.
        if (result == DEVRES_UNKNOWN_DEVICE)
          break;
      }
    }
    // The result is still DEVRES_OK when no port was tried, which must not pass for success.
    if (!found && result == DEVRES_OK)
      result = DEVRES_NO_CONNECTION;
  }
  progress.ReportPosition(kScanEnd, DEVPROG_SCAN_PORT, int(comPort));
  return m_link;
}

void CKestoraSession::i_FinalReport(int code)
{
  if (progress.pos != 100 && progress.callback)
    progress.ReportAt(100, code);
}

DeviceResult CKestoraSession::ReadSettings(DeviceSettings_S& settings)
{
  progress.Finish();
  DeviceResult result;
  if (!FindDevice(result))
    return result;
  progress.SetRange(10, 100);
  result = m_link->ReadStatus(settings, progress);
  ReleaseLink();
  i_FinalReport(DEVPROG_READ_STATUS);
  return result;
}

DeviceResult CKestoraSession::WriteSettings(const DeviceSettings_S&) { return DEVRES_UNSUPPORTED; }

DeviceResult CKestoraSession::ClearLog()
{
  progress.Finish();
  DeviceResult result;
  if (!FindDevice(result))
    return result;
  progress.SetRange(10, 100);
  result = m_link->EraseTrackMemory(progress);
  ReleaseLink();
  i_FinalReport(DEVPROG_CLEAR_LOG);
  return result;
}

DeviceResult CKestoraSession::DownloadLog(qelProj_C* proj, kyPtrList_C& created, int, DeviceSettings_S* out)
{
  std::vector<uint8_t> image;
  progress.Finish();
  DeviceResult result;
  if (!FindDevice(result))
    return result;
  progress.SetRange(10, 90);
  result = m_link->ReadTrackMemory(image, progress);
  // The settings are only reset, even after a failed read; a download fills in none.
  if (out)
    out->Reset();
  ReleaseLink();
  if (result == DEVRES_OK) {
    progress.SetRange(90, 100);
    result = ImportTrack(proj, image, created);
  }
  i_FinalReport(DEVPROG_READ_LOG);
  return result;
}

// Expects progress to hold the range set aside for the import. Tracks made here are appended to
// created, which is also the list used to remove them on failure.
DeviceResult CKestoraSession::ImportTrack(qelProj_C* proj, const std::vector<uint8_t>& image, kyPtrList_C& created)
{
  if (!proj || image.size() < kPoiEnd)
    return DEVRES_NO_DATA;
  std::vector<uint32_t> table;
  for (size_t at = 0; at + kRecord <= kTableSize; at += kRecord) {
    const uint8_t* e = &image[at];
    // Three 0xFF bytes end the table; otherwise they form a little-endian image offset at which a
    // track ends.
    if (e[0] == 0xFF && e[1] == 0xFF && e[2] == 0xFF)
      break;
    table.push_back(uint32_t(e[0]) | (uint32_t(e[1]) << 8) | (uint32_t(e[2]) << 16));
  }
  kyPtrList_C existing;
  int colorCounter = proj->QueryLines(&existing, nullptr, true);
  qelType_C* routeType = CProjectMgr::g_PrjMgr().GetRouteType();
  const size_t n = (image.size() - kPoiEnd) / kRecord;
  const double step = n ? double(progress.max - progress.pos) / double(n) : 0.0;
  const int p0 = progress.pos;
  int counted = 0;
  size_t started = 0;
  qelLine_C* track = nullptr;
  DeviceResult result = DEVRES_OK;

  for (size_t at = kTableSize; at + kRecord <= image.size(); at += kRecord) {
    // Offset just past this record; both the area test and the track split compare against it.
    const size_t o = at + kRecord;
    KestoraRecord_S rec;
    if (!KestoraDecodeRecord(&image[at], rec))
      continue;
    ++counted;
    int position = p0 + int((counted + 1) * step);
    // n leaves out the point area but counted includes its records, so the estimate can overshoot
    // and is capped.
    if (position > progress.max - 1)
      position = progress.max - 1;
    const kyGeoPoint_S pos(rec.lon, rec.lat, rec.alt);
    if (o <= kPoiEnd) {
      kyWStr_C name;
      name.Format(u"Lat:%f, Lon:%f, Ele:%f", rec.lat, rec.lon, rec.alt);
      AddLogPoi(proj, name.GetBuffer(), nullptr, pos, &rec.time);
      continue;
    }
    // Entry started - 1 is the end of the current track. With 8352 there, the record at 8336 (o =
    // 8352) still belongs to it and the one at 8352 (o = 8368) opens the next. The size test keeps
    // the index in bounds; once the table is used up, the remaining records join the last track.
    if (!track || (table.size() >= started && table[started - 1] < o)) {
      if (track) {
        track->BuildZoomLevels();
      }
      int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
      rec.time.ToUtc(&year, &month, &day, &hour, &minute, &second);
      kyWStr_C name;
      name.Format(u"Track%d/%02d/%02d_%02d:%02d", year, month, day, hour, minute);
      track = AddLogTrack(proj, routeType, name.GetBuffer(), rec.time, colorCounter);
      if (!track) {
        result = DEVRES_PROJECT_WRITE;
        break;
      }
      ++started;
      created.AddTail(track);
      if (!progress.ReportPosition(position, DEVPROG_LINE, colorCounter)) {
        result = DEVRES_CANCELLED;
        break;
      }
    }
    // Sets the position without a callback, so cancelling is noticed only where a track starts.
    progress.pos = position;
    if (!AddLogTrackPoint(proj, track, pos, rec.time, rec.speed, 0, 0, 0, 0, 0, 0, 0, 0)) {
      result = DEVRES_PROJECT_WRITE;
      break;
    }
  }
  if (result == DEVRES_OK && counted == 0)
    result = DEVRES_NO_DATA;
  if (result == DEVRES_PROJECT_WRITE || result == DEVRES_CANCELLED)
    DeleteLogTracks(created);
  else if (track)
    track->BuildZoomLevels();
  progress.pos = progress.max;
  return result;
}
