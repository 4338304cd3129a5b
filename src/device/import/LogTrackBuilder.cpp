/*
 * Builds a project's tracks from a stream of log points, one open track at a time, and takes the
 * tracks back if the import fails or is cancelled. The caller opens a track with StartTrack,
 * usually after asking NeedsTrack, and then adds points, which gather in m_run and reach the
 * project in batches. The run does not record its track, so it must be written before the track
 * changes. StartTrack and Advance return false to stop the import and leave the reason in
 * m_result. Finish comes last: it writes what is pending or undoes the tracks, and gives the
 * result.
 */
#include "LogTrackBuilder.h"

#include <string>

#include "LogImport.h"
#include "kyPtrList.h"
#include "prjRootTypes.h"
#include "qelProj.h"
#include "qelRecords.h"

LogImportTarget_S LogImportTarget_S::Of(qelProj_C* proj)
{
  LogImportTarget_S target;
  target.proj = proj;
  target.lineType = prjRouteType(proj);
  return target;
}

qelType_C* LogImportTarget_S::ResolvePoiType()
{
  // A type set by the caller is kept; the place mark type is looked up only when there is none.
  if (!poiType) poiType = prjPlaceMarkType(proj);
  return poiType;
}

kyWStr_C LogTrackName(const kyAStr_C& prefix, const kyFileTime_S& start, bool localTime)
{
  int year = 0, month = 0, day = 0, hour = -1, minute = -1, second = 0;
  const bool ok = localTime ? start.ToLocal(&year, &month, &day, &hour, &minute, &second)
                            : start.ToUtc(&year, &month, &day, &hour, &minute, &second);
  if (!ok) {
    // Resets whatever the failed conversion may have left, so the name ends in 0/00/00_-1:-1 and
    // shows that the time was unusable.
    year = month = day = 0;
    hour = minute = -1;
  }
  kyWStr_C name;
  if (prefix.IsEmpty()) {
    name.Format(u"Track%d/%02d/%02d_%02d:%02d", year, month, day, hour, minute);
  } else {
    // The device name is plain bytes: each widened to one character.
    std::u16string wide;
    // The cast to unsigned char keeps byte 0xE9 as 0x00E9; a signed char would widen to 0xFFE9.
    for (const char* p = prefix.GetBuffer(); *p; ++p) wide += static_cast<char16_t>(static_cast<unsigned char>(*p));
    name.Format(u"%s%d/%02d/%02d_%02d:%02d", wide.c_str(), year, month, day, hour, minute);
  }
  return name;
}

kyWStr_C LogPoiName(double latitude, double longitude, double height)
{
  kyWStr_C name;
  name.Format(u"Lat:%f, Lon:%f, Ele:%f", latitude, longitude, height);
  return name;
}

// The list's length at this moment marks where this import's tracks begin, so others must not add
// to or remove from the list before Finish.
LogTrackBuilder::LogTrackBuilder(const LogImportTarget_S& target, kyPtrList_C& created)
    : m_target(target), m_created(created), m_createdBefore(created.GetCount())
{
  if (m_target.proj) {
    kyPtrList_C existing;
    m_colorCounter = m_target.proj->QueryLines(&existing, nullptr, true);
  }
}

void LogTrackBuilder::ReportProgress(DeviceProgress_S& progress, int count, bool stepReports)
{
  m_progress = &progress;
  m_stepReports = stepReports;
  m_base = progress.pos;
  m_lastReport = progress.pos;
  // Kept as a fraction: 200 points over a range of 100 advance 0.5 each, which whole numbers would
  // round to nothing.
  m_step = count > 0 ? static_cast<double>(progress.max - progress.pos) / count : 0.0;
}

int LogTrackBuilder::Position(int index) const
{
  if (!m_progress) return 0;
  const int value = m_base + static_cast<int>((index + 1) * m_step);
  // The maximum itself is left for Finish. With base 10, maximum 60 and 100 points, index 0 gives
  // 10 and index 99 would give 60 but is held at 59.
  return value > m_progress->max - 1 ? m_progress->max - 1 : value;
}

bool LogTrackBuilder::NeedsTrack(const kyFileTime_S& time, int64_t gapUnits, bool backwardsSplits) const
{
  if (!m_track) return true;
  const int64_t step = static_cast<int64_t>(time.GetValue()) - m_lastTime;
  // A step exactly as long as the gap stays in the track.
  return (backwardsSplits && step < 0) || (gapUnits > 0 && step > gapUnits);
}

bool LogTrackBuilder::StartTrack(const kyWStr_C& name, const kyFileTime_S& start, int position)
{
  i_WriteRun();
  // The finished track gets its zoom levels only now, after its last points have been written.
  if (m_track) m_track->BuildZoomLevels();
  m_track = AddLogTrack(m_target.proj, m_target.lineType, name.GetBuffer(), start, m_colorCounter);
  if (!m_track) {
    m_result = DEVRES_PROJECT_WRITE;
    return false;
  }
  // Listed before the report, so that a cancel answered there still lets Finish find and delete
  // this track.
  m_created.AddTail(m_track);
  return i_Report(position);
}

bool LogTrackBuilder::Advance(int position)
{
  // Measured from the last report, not the last point: small steps would
  // otherwise never add up to a report, and a long import could not be
  // cancelled.
  if (!m_stepReports || position < m_lastReport + 5) return true;
  return i_Report(position);
}

bool LogTrackBuilder::i_Report(int position)
{
  // Without a progress record nothing can cancel the import.
  if (!m_progress) return true;
  m_lastReport = position;
  if (m_progress->ReportPosition(position, DEVPROG_LINE, m_colorCounter)) return true;
  m_result = DEVRES_CANCELLED;
  return false;
}

namespace {

constexpr size_t kRunPoints = 4096;  // track points written per run

}  // namespace

qelWayPoint_C* LogTrackBuilder::AddPoint(const LogImportPoint_S& point)
{
  QueuePoint(point);
  return i_WriteRun();
}

void LogTrackBuilder::QueuePoint(const LogImportPoint_S& point)
{
  // The time is noted even when there is no track to take the point.
  m_lastTime = static_cast<int64_t>(point.time.GetValue());
  if (!m_target.proj || !m_track) return;
  qelLoggedFix_S fix;
  fix.pos = kyIntPoint_S(-1, -1);
  fix.coord = point.pos;
  fix.timeHigh = point.time.high;
  fix.timeLow = point.time.low;
  fix.speed = point.speed;
  fix.temperature = point.temperature;
  fix.mbar = point.pressure;
  fix.bpm = point.heartRate;
  fix.rpm = point.cadence;
  fix.order = point.order;
  // The logger's motion sensor counts 64 steps per unit.
  fix.gx = point.gx / 64.0;
  fix.gy = point.gy / 64.0;
  fix.gz = point.gz / 64.0;
  m_run.push_back(fix);
  // Limits how many points wait in memory during a long track.
  if (m_run.size() >= kRunPoints) i_WriteRun();
}

qelWayPoint_C* LogTrackBuilder::i_WriteRun()
{
  if (m_run.empty()) return nullptr;
  // Slots that the append leaves unfilled stay null, so a point that was not made is returned as
  // null.
  m_runPoints.assign(m_run.size(), nullptr);
  qelLine_C::AppendLoggedPoints(m_target.proj, m_track, m_run.data(), static_cast<int>(m_run.size()),
                                m_runPoints.data());
  m_run.clear();
  return m_runPoints.back();
}

qelPOI_C* LogTrackBuilder::AddPoi(const kyWChar* name, qelWayPoint_C* at, const kyGeoPoint_S& pos,
                                  const kyFileTime_S* time)
{
  return AddLogPoi(m_target, name, at, pos, time);
}

DeviceResult LogTrackBuilder::Finish()
{
  // After a failure the pending points are dropped, since their track is about to be deleted.
  if (m_result == DEVRES_OK) i_WriteRun();
  m_run.clear();
  if (m_imported == 0 && m_result == DEVRES_OK) m_result = DEVRES_NO_DATA;
  if (m_result == DEVRES_PROJECT_WRITE || m_result == DEVRES_CANCELLED) {
    // Only this import's tracks: the list may hold those of earlier imports.
    kyPtrList_C mine;
    while (m_created.GetCount() > m_createdBefore) mine.AddHead(m_created.RemoveTail());
    // If the list held 3 tracks at the start and 5 now, the last 2 are deleted, in the order they
    // were made.
    DeleteLogTracks(mine);
    m_track = nullptr;
  } else if (m_track) {
    // StartTrack does this only for a track it replaces, so the last one is left to do here.
    m_track->BuildZoomLevels();
  }
  if (m_progress) m_progress->pos = m_progress->max;
  return m_result;
}
