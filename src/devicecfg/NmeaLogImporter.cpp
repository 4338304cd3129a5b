#include "NmeaLogImporter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "CProjectMgr.h"
#include "HsCOM.h"
#include "LogImport.h"
#include "appUi.h"
#include "kyPtrList.h"
#include "kyUnicode.h"
#include "optStore.h"
#include "prjDrift.h"
#include "qelRecords.h"

namespace {

constexpr size_t kBlockSize = 64 * 1024;
// A sentence holds at most 82 characters; a line far longer is no log line,
// and is skipped rather than held whole (a file without line breaks).
constexpr size_t kMaxLineLength = 4096;
constexpr uint64_t kTicksPerSecond = 10000000;

bool IsLeap(int y)
{
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m)
{
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// Days since 1970-01-01 of a civil date.
int64_t DaysFromCivil(int y, int m, int d)
{
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The fix time of the state's date and the sentence's time; false for a
// date or time that cannot be (year 0 among them).
bool MakeFixTime(const NmeaImportState_S& s, const NmeaTime_S& t, kyFileTime_S& out)
{
  const int year = s.year + 2000;
  if (s.year == 0 || s.month < 1 || s.month > 12 || s.day < 1 || s.day > DaysInMonth(year, s.month) ||
      t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59 || t.second < 0 || t.second > 60)
    return false;
  const int64_t seconds = DaysFromCivil(year, s.month, s.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
  // The fraction digits as milliseconds, as the logger's own reader takes them.
  const uint32_t ms = t.fraction >= 0 && t.fraction < 1000 ? static_cast<uint32_t>(t.fraction) : 0;
  out.Set(seconds, ms);
  return true;
}

void CommitPending(NmeaImportState_S& s)
{
  if (!s.track || (s.pendingLat == 0 && s.pendingLon == 0))
    return;
  qelProj_C* proj = CProjectMgr::g_PrjMgr().GetActiveProj();
  const kyGeoPoint_S pos(s.pendingLon, s.pendingLat, s.pendingAlt);
  qelWayPoint_C* point =
      AddLogTrackPoint(proj, s.track, pos, s.pendingTime, s.pendingSpeed, 0, 0, 0, 0, 0, 0, 0, 0);
  if (point && s.logNow) {
    kyWStr_C name;
    name.Format(u"Lat:%f, Lon:%f", s.pendingLat, s.pendingLon);
    AddLogPoi(proj, name.GetBuffer(), point, pos, &s.pendingTime);
  }
  s.pendingLat = s.pendingLon = s.pendingSpeed = s.pendingAlt = 0;
  s.logNow = false;
}

void FinishTrack(NmeaImportState_S& s)
{
  if (!s.track)
    return;
  CommitPending(s);
  if (!s.track->GetFirstPoint()) {
    // Its only fixes were at 0, 0, which are never stored: no empty track
    // is left in the project.
    kyPtrList_C empty;
    empty.AddTail(s.track);
    DeleteLogTracks(empty);
    s.track = nullptr;
    return;
  }
  s.track->BuildZoomLevels();
  if (s.result)
    s.result->AddTail(s.track);
  s.track = nullptr;
}

void SetPending(NmeaImportState_S& s, double lat, double lon)
{
  s.pendingLat = lat;
  s.pendingLon = lon;
  s.pendingSpeed = s.speedKmh;
  s.pendingAlt = s.altitude;
}

bool AddFix(NmeaImportState_S& s, double lat, double lon, const NmeaTime_S& t)
{
  kyFileTime_S time;
  if (!MakeFixTime(s, t, time))
    return false;
  CProjectMgr& mgr = CProjectMgr::g_PrjMgr();
  qelProj_C* proj = mgr.GetActiveProj();
  qelType_C* lineType = proj ? mgr.GetRouteType() : nullptr;
  if (!proj || !lineType)
    return false;
  if (s.track && s.haveLastFix) {
    if (time.GetValue() < s.lastFixTime.GetValue())
      return false;
    const uint64_t d = time.GetValue() - s.lastFixTime.GetValue();
    if (s.gapSeconds > 0 && d > static_cast<uint64_t>(s.gapSeconds) * kTicksPerSecond)
      FinishTrack(s);
  }
  if (!s.track) {
    // A position set before this track's first fix (a GGA after an RMC whose
    // date could not be used) belongs to no fix of it: storing it would put
    // a point with another fix's time in front.
    s.pendingLat = s.pendingLon = s.pendingSpeed = s.pendingAlt = 0;
    kyWStr_C name;
    name.Format(u"Track%.2d%.2d_%.2d%.2d", s.month, s.day, t.hour, t.minute);
    s.track = AddLogTrack(proj, lineType, name.GetBuffer(), time, s.trackCounter);
    if (!s.track)
      return false;
  }
  CommitPending(s);
  s.lastFixTime = time;
  s.haveLastFix = true;
  s.pendingLat = lat;
  s.pendingLon = lon;
  s.pendingSpeed = s.speedKmh;
  s.pendingAlt = s.altitude;
  s.pendingTime = time;
  return true;
}

void OnSentence(NmeaFraming_S*, int kind, const void* record, void* user)
{
  NmeaImportState_S& s = *static_cast<NmeaImportState_S*>(user);
  switch (kind) {
    case NMEA_GGA: {
      const auto& g = *static_cast<const NmeaGGA_S*>(record);
      if (g.fixQuality == 0 || s.year < 1)
        return;
      s.altitude = g.altitude;
      SetPending(s, g.lat.Degrees(), g.lon.Degrees());
      return;
    }
    case NMEA_RMC: {
      const auto& r = *static_cast<const NmeaRMC_S*>(record);
      if (r.status != 'A')
        return;
      s.day = r.day;
      s.month = r.month;
      s.year = r.year;
      s.speedKmh = r.speedKnots * 1.852;
      AddFix(s, r.lat.Degrees(), r.lon.Degrees(), r.time);
      return;
    }
    case NMEA_GLL: {
      const auto& g = *static_cast<const NmeaGLL_S*>(record);
      // Before the file's first valid RMC there is no fix for it to refine.
      if (g.status != 'A' || s.year < 1)
        return;
      SetPending(s, g.lat.Degrees(), g.lon.Degrees());
      return;
    }
    default:
      return;
  }
}

bool HasLogNow(const std::string& line)
{
  static const char kMarker[] = "LOG NOW";
  return std::search(line.begin(), line.end(), kMarker, kMarker + 7) != line.end();
}

void OpenFailed(const kyWChar* path)
{
  kyWStr_C text;
  text.Format(u"Open file %s fail", path);
  AppMessageBox(text.GetBuffer(), MB_OK);
}

}  // namespace

NmeaImportState_S& NmeaImportState()
{
  static NmeaImportState_S state;
  return state;
}

void ResetNmeaImportState()
{
  NmeaImportState() = NmeaImportState_S();
}

void ImportNmeaLogFile(const kyWChar* path, kyPtrList_C& result, DeviceProgressFn progress, void* userData,
                       int index, int count)
{
  NmeaImportState_S& s = NmeaImportState();
  s.result = &result;
  const std::string file = kyWcsToUtf8(path);
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(file, ec);
  FILE* in = (!ec && std::filesystem::is_regular_file(file, ec)) ? std::fopen(file.c_str(), "rb") : nullptr;
  if (!in) {
    OpenFailed(path);
    return;
  }
  NmeaFraming_S framing;
  framing.Reset(OnSentence, &s);
  framing.enabled.store(true);
  const int lo = count > 0 ? index * 100 / count : 0;
  int hi = count > 0 ? (index * 100 + 100) / count : 100;
  if (hi > 100)
    hi = 100;
  int lastShare = 0;
  uint64_t position = 0;
  std::string line;
  std::vector<char> block(kBlockSize);
  bool ended = false;
  bool pendingCr = false;
  bool overLong = false;
  const auto feedLine = [&] {
    if (HasLogNow(line))
      s.logNow = true;
    framing.Bytes(reinterpret_cast<const uint8_t*>(line.data()), line.size());
    line.clear();
    if (size > 0 && progress) {
      const int share = static_cast<int>(position * 100 / size);
      if (share > lastShare) {
        if (lo < hi)
          progress(lo + share * (hi - lo) / 100, userData, DEVPROG_LINE, index + 1);
        lastShare = share;
      }
    }
  };
  while (!ended) {
    const size_t n = std::fread(block.data(), 1, block.size(), in);
    if (n == 0)
      break;
    for (size_t i = 0; i < n; ++i) {
      const char c = block[i];
      ++position;
      if (c == 0x1A) {  // Ctrl-Z ends a text file's data
        ended = true;
        break;
      }
      if (pendingCr) {
        pendingCr = false;
        if (c != '\n')
          line.push_back('\r');
      }
      if (c == '\r') {
        pendingCr = true;
        continue;
      }
      if (overLong) {
        overLong = c != '\n';
        continue;
      }
      line.push_back(c);
      if (c == '\n') {
        feedLine();
      } else if (line.size() > kMaxLineLength) {
        line.clear();
        overLong = true;
      }
    }
  }
  if (pendingCr && !overLong)
    line.push_back('\r');
  if (std::ferror(in)) {
    // A read that fails half-way (a vanished drive) keeps what was read.
    std::clearerr(in);
  }
  std::fclose(in);
  if (!line.empty()) {
    // The last line without a line feed is taken whole.
    line.push_back('\n');
    feedLine();
  }
  FinishTrack(s);
  s.day = s.month = s.year = 0;
  s.pendingLat = s.pendingLon = 0;
}

DeviceResult NmeaLogImporter_C::ImportPaths(const std::vector<kyWStr_C>& paths, kyPtrList_C& result, int gapValue)
{
  NmeaImportState_S& s = NmeaImportState();
  s.gapSeconds = optGetSeparateTrackTimeUnit() != 0 ? gapValue : static_cast<int64_t>(gapValue) * 60;
  if (paths.empty())
    return DEVRES_NO_DATA;
  const int n = static_cast<int>(paths.size());
  for (int i = 0; i < n; ++i) {
    if (m_progress)
      m_progress(i * 100 / n, m_userData, DEVPROG_LINE, i + 1);
    ImportNmeaLogFile(paths[static_cast<size_t>(i)].GetBuffer(), result, m_progress, m_userData, i, n);
  }
  // Drift correction may take every point of a short track: such a track
  // goes as well.
  kyPtrList_C emptied;
  for (kyPtrNode_S* pos = result.GetHeadPosition(); pos;) {
    kyPtrNode_S* at = pos;
    auto* line = static_cast<qelLine_C*>(result.GetNext(pos));
    CorrectDriftPoints(line);
    if (!line->GetFirstPoint()) {
      result.RemoveAt(at);
      emptied.AddTail(line);
    }
  }
  DeleteLogTracks(emptied);
  s.result = nullptr;
  return DEVRES_OK;
}
