/*
 * Reads a logger's settings into one record and writes a wanted record back, with a pair of
 * sequences for each protocol family. The model row picks the exchanges; small helpers handle one
 * item or group each, and the sequences chain them, passing a DeviceResult that holds back the
 * steps that test it once a required exchange has failed. A write fills a fresh record through the
 * matching read and compares the wanted one with it, so a failed read ends the write before
 * anything is set. Order counts: the mode flag is read before the criteria that depend on it, and
 * the device name goes out last. The schedule helpers turn lists into comma-separated text and
 * back.
 */
#include "LoggerSettingsSeq.h"

#include <ctime>
#include <string>
#include <vector>

#include "DeviceModel.h"
#include "LogPoint.h"
#include "devClock.h"

namespace {

// Marks a field whose item could not be read. The writes test for it first, so an unknown wanted
// value is not taken for "off" and sent.
constexpr uint8_t kUnknown = DeviceSettings_S::kUnknown;
// The pause before a device name is written (the logger needs it after the
// items before), polled so that the idle hook keeps running.
constexpr int kNamePauseMs = 1000;
constexpr int kPausePollMs = 50;

// A model the table does not know has no capabilities at all.
const DeviceModel_S& RowOf(const CLoggerProtocol& e) { return DeviceModelCaps(e.VendorType(), e.ModelId()); }

// Criteria as text items (PZEV000,YaltorEX, PZEV182,SEC/DIS/SPD).
bool HasTextCriteria(const CLoggerProtocol& e) { return RowOf(e).textCriteria != 0; }

// Halfway between the caller's start and the maximum, not half of the maximum: with start 20 and
// max 100 it reports 60.
void ReportMidpoint(DeviceProgress_S& p, int code, int start)
{
  p.ReportAt(start + (p.max - start) / 2, code);
}

// Moves the progress to its end on failure as well as on success, and hands the result through so
// that a sequence can leave with a single return.
DeviceResult Finish(DeviceProgress_S& p, int code, DeviceResult result)
{
  p.pos = p.max;
  p.Report(code);
  return result;
}

// The end is a clock time rather than a number of polls, so a poll that takes longer than asked
// does not stretch the whole pause by its own excess each time.
void Pause(int ms)
{
  const int64_t until = devNowMs() + ms;
  while (devNowMs() < until)
    devPollWait(kPausePollMs);
}

// Used bytes as a share of the memory that holds records: 65024 of every
// 64 KiB sector (the rest is the sector header).
int UsedPercent(int used, uint32_t memorySize)
{
  // The integer division drops a partial sector. 4 MiB gives 64 sectors and 4161536 usable bytes,
  // so 2080768 used bytes are 50 percent.
  const double capacity = static_cast<double>(memorySize / 65536) * 65024.0;
  // Less than one whole sector, which includes a size of 0, counts as full; this also keeps the
  // division below from dividing by zero.
  if (capacity <= 0)
    return 100;
  // Computed in double because used * 100 would overflow a 32-bit int from about 21 MB on.
  // Anything above 99 percent shows as 100, while 98.7 is cut to 98.
  const double percent = static_cast<double>(used) * 100.0 / capacity;
  return percent > 99.0 ? 100 : static_cast<int>(percent);
}

// The device name, read early by both reads whatever happened before.
void ReadDeviceName(CLoggerProtocol& e, const DeviceModel_S& row, DeviceSettings_S& s)
{
  if (!row.hasDeviceName)
    return;
  kyAStr_C name;
  // A failure only marks the name as unknown; it is not passed to the caller, so the rest of the
  // read goes on.
  if (e.QueryDeviceName(name) == DEVRES_OK) {
    s.deviceName = name;
    s.deviceNameRead = 1;
  } else {
    s.deviceNameRead = kUnknown;
  }
}

// Buzzer and vibration of the loggers without mode records.
void ReadSwitches(CLoggerProtocol& e, const DeviceModel_S& row, DeviceSettings_S& s)
{
  if (row.hasModeRecords)
    return;
  // The capability is tested first, so a logger without the item is never asked and its field
  // keeps the value it came with; only a failed query makes it unknown.
  if (row.hasBuzzer && e.QueryBuzzer(s.buzzerOn) != DEVRES_OK)
    s.buzzerOn = kUnknown;
  if (row.hasVibration && e.QueryVibration(s.vibrationOn) != DEVRES_OK)
    s.vibrationOn = kUnknown;
}

void ReadItem020(CLoggerProtocol& e, DeviceSettings_S& s)
{
  int a = 0, b = 0;
  if (e.QueryItem020(a, b) == DEVRES_OK) {
    s.item020A = a;
    s.item020B = b;
    // The logger sends no separate switch: the item counts as on only when both numbers are
    // non-zero, so 5 and 0 read as off. WriteItem020 relies on the same rule when it sends zeros
    // for "off".
    s.item020On = (a != 0 && b != 0) ? 1 : 0;
  } else {
    s.item020On = kUnknown;
  }
}

void ReadModeFlag(CLoggerProtocol& e, const DeviceModel_S& row, DeviceSettings_S& s)
{
  if (row.hasModeQuery && e.QueryModeFlag(s.modeFlag) != DEVRES_OK)
    s.modeFlag = kUnknown;
}

void ReadItem005(CLoggerProtocol& e, const DeviceModel_S& row, DeviceSettings_S& s)
{
  if (row.hasItem005 && e.QueryItem005(s.item005On) != DEVRES_OK)
    s.item005On = kUnknown;
}

// Memory used (with its share) and record count; false when one failed.
bool ReadMemoryState(CLoggerProtocol& e, DeviceSettings_S& s)
{
  int used = 0;
  if (e.QueryMemoryUsed(used) != DEVRES_OK)
    return false;
  // Stored before the record count is asked for, so a failure of the second query still leaves the
  // memory figures in the record.
  s.memoryUsed = used;
  s.memoryUsedPercent = UsedPercent(used, e.MemorySize());
  int records = 0;
  if (e.QueryLogRecordCount(records) != DEVRES_OK)
    return false;
  s.logRecordCount = records;
  return true;
}

// Criteria of the loggers without mode records, read after the log format.
DeviceResult ReadCriteria(CLoggerProtocol& e, const DeviceModel_S& row, DeviceSettings_S& s)
{
  // Runs ahead of the criteria, and unlike the optional items its failure ends the read.
  if (row.hasItem011 && e.QueryItem011(s.item011On, s.item011A, s.item011B) != DEVRES_OK)
    return DEVRES_NO_ANSWER;
  int t = 0, d = 0, v = 0;
  // Both ways of asking deliver the same three numbers in tenths, so the code below does not need
  // to know which one was used.
  if (HasTextCriteria(e)) {
    if (e.QueryTextCriteria(t, d, v) != DEVRES_OK)
      return DEVRES_NO_ANSWER;
  } else if (e.QueryLogTimeInterval(t) != DEVRES_OK || e.QueryLogDistance(d) != DEVRES_OK ||
             e.QueryLogSpeed(v) != DEVRES_OK) {
    return DEVRES_NO_ANSWER;
  }
  // An interval of 1 to 9 tenths means fast logging.
  const uint32_t ut = static_cast<uint32_t>(t);
  // Compared as unsigned, so a negative interval counts as above 9 and not as fast. Mode flag 1
  // leads to the fast branch whatever the interval is, which is why ReadModeFlag has to run before
  // this.
  if ((ut == 0 || ut > 9) && s.modeFlag != 1) {
    if (row.hasFastLog) {
      if (row.fastSwitch) {
        e.QueryFastSwitch(s.fastLogging); // left as it was on failure
        s.logInterval = t;                // kept in tenths of a second
      } else {
        s.fastLogging = 0;
      }
    } else {
      s.fastLogging = kUnknown;
      // Tenths to whole seconds: 50 becomes 5. WriteCriteria multiplies by 10 again.
      s.logInterval = t / 10;
    }
  } else {
    s.fastLogging = 1;
    // The unit of logInterval depends on the model: tenths where there is a fast switch, as
    // WriteFastLogging expects, and whole seconds elsewhere. A fast interval of 2 tenths would be
    // 0 in seconds, so the other models store 0 outright.
    s.logInterval = row.fastSwitch ? t : 0;
  }
  // The record holds whole units and the logger tenths: 255 becomes 25, and the fraction does not
  // survive a later write.
  s.logDistance = static_cast<int32_t>(static_cast<uint32_t>(d) / 10);
  s.logSpeed = static_cast<int32_t>(static_cast<uint32_t>(v) / 10);
  return DEVRES_OK;
}

// Returns at least one field even for null or empty text, so callers may read element 0 unchecked.
// Empty fields are kept to hold the positions: "2,,7" gives "2", "" and "7", and a trailing comma
// adds an empty last field.
std::vector<std::string> SettingsSplitFields(const char* text)
{
  std::vector<std::string> out;
  std::string field;
  for (const char* p = text ? text : ""; *p; ++p) {
    if (*p == ',') {
      out.push_back(field);
      field.clear();
    } else {
      field += *p;
    }
  }
  out.push_back(field);
  return out;
}

int64_t LocalInstant(int year, int month, int day, int hour, int minute)
{
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  // Leaves it to mktime to decide whether daylight saving applies on that date; a fixed 0 would
  // shift summer entries by an hour in zones that have it.
  tm.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&tm));
}

// The items the loggers answering to "PZEVWexlanB" write, after the logging settings.
void WriteWexlanItems(CLoggerProtocol& e, const DeviceModel_S& row, const DeviceSettings_S& n,
                      const DeviceSettings_S& c)
{
  const uint8_t wanted[3] = {n.altVibrationOn, n.buzzerOn, n.wexlanItem3On};
  const uint8_t current[3] = {c.altVibrationOn, c.buzzerOn, c.wexlanItem3On};
  // The switches are numbered from 1 and sent only when known and changed; the items after them
  // are sent even when unchanged. None of these results is looked at.
  for (int i = 0; i < 3; ++i)
    if (wanted[i] != kUnknown && wanted[i] != current[i])
      e.SetWexlanSwitch(i + 1, wanted[i] == 1);
  const struct {
    uint8_t on;
    double value;
    int number;
  } items[4] = {{n.wexlanItem4On, n.wexlanItem4Value, n.wexlanItem4Number},
                {n.wexlanItem5On, n.wexlanItem5Value, n.wexlanItem5Number},
                {n.wexlanItem6On, n.wexlanItem6Value, n.wexlanItem6Number},
                {n.wexlanItem7On, n.wexlanItem7Value, n.wexlanItem7Number}};
  // Items 4 to 7, hence the offset. Switching one off means sending the value 0.0, while its
  // number still goes along.
  for (int i = 0; i < 4; ++i)
    if (items[i].on != kUnknown)
      e.SetWexlanValue(i + 4, items[i].on == 1 ? items[i].value : 0.0, items[i].number);
  // One command carries both flags, so it is sent when either is known, and the one that is
  // unknown goes out as off.
  if (row.hasVibration && (n.vibrationOn != kUnknown || n.wexlanItem8Second != kUnknown))
    e.SetWexlanItem8(n.vibrationOn == 1, n.wexlanItem8Second == 1);
}

// Buzzer and vibration when they changed (loggers without mode records).
void WriteSwitches(CLoggerProtocol& e, const DeviceModel_S& row, const DeviceSettings_S& n, const DeviceSettings_S& c)
{
  if (row.hasModeRecords)
    return;
  if (row.hasBuzzer && n.buzzerOn != kUnknown && n.buzzerOn != c.buzzerOn)
    e.SetBuzzer(n.buzzerOn == 1);
  if (row.hasVibration && n.vibrationOn != kUnknown && n.vibrationOn != c.vibrationOn)
    e.SetVibration(n.vibrationOn == 1);
}

// Item 020: both numbers when it is on, else zeros.
DeviceResult WriteItem020(CLoggerProtocol& e, const DeviceSettings_S& n, bool wrapped)
{
  const int a = n.item020On == 1 ? n.item020A : 0;
  const int b = n.item020On == 1 ? n.item020B : 0;
  return wrapped ? e.SetItem020Wrapped(a, b) : e.SetItem020(a, b);
}

// The device name when it differs: at most 31 characters (the wanted record
// is cut too), an empty name as a single space.
void WriteDeviceName(CLoggerProtocol& e, DeviceSettings_S& n, const DeviceSettings_S& c, bool pause)
{
  // An unchanged name costs neither an exchange nor the pause.
  if (n.deviceName == c.deviceName)
    return;
  if (n.deviceName.GetLength() > DeviceSettings_S::kMaxDeviceName)
    n.deviceName = n.deviceName.Mid(0, DeviceSettings_S::kMaxDeviceName);
  // Only the text that is sent becomes a space; the wanted record keeps its empty name.
  const kyAStr_C name = n.deviceName.IsEmpty() ? kyAStr_C(" ") : n.deviceName;
  if (pause)
    Pause(kNamePauseMs);
  e.SetDeviceName(name.GetBuffer());
}

// The items whose failure a write ignores (switches, schedules, the name)
// are ignored for a logger that keeps quiet, which may not know them; a line
// that has gone lost them, and everything after them: the write failed.
DeviceResult ItemsLost(const CLoggerProtocol& e, DeviceResult result)
{
  return result == DEVRES_OK && e.LineGone() ? DEVRES_NO_ANSWER : result;
}

// The time, distance and speed criteria of loggers without fast logging; the
// first failure ends them with 2.
DeviceResult WriteCriteria(CLoggerProtocol& e, DeviceSettings_S& n, const DeviceSettings_S& c)
{
  const bool text = HasTextCriteria(e);
  // The lambdas hide which command set is in use. All three take tenths in both cases, so the
  // scaling and the limits below are shared.
  auto setTime = [&](int v) { return text ? e.SetTextTime(v) : e.SetLogTimeInterval(v); };
  auto setDistance = [&](int v) { return text ? e.SetTextDistance(v) : e.SetLogDistance(v); };
  auto setSpeed = [&](int v) { return text ? e.SetTextSpeed(v) : e.SetLogSpeed(v); };

  int t = n.logInterval;
  if (t < 1 && n.logSpeed < 1 && n.logDistance < 1) {
    // Nothing would make the logger record: log every second.
    t = 1;
    n.logInterval = 1;
  }
  // Zero is sent even when the logger already has it. A negative interval matches neither branch
  // and leaves the logger's own value alone.
  if (t == 0) {
    if (setTime(0) != DEVRES_OK)
      return DEVRES_NO_ANSWER;
  } else if (t >= 1 && t != c.logInterval) {
    // Limited to 999 seconds before the change to tenths: 5 is sent as 50, and 2000 as 9990.
    if (setTime((t < 999 ? t : 999) * 10) != DEVRES_OK)
      return DEVRES_NO_ANSWER;
  }
  // A distance of -1 means "not given" and is skipped. Others are limited to 9999, so 12000 goes
  // out as 99990 tenths.
  if (n.logDistance != c.logDistance && n.logDistance != -1) {
    const int d = n.logDistance < 9999 ? n.logDistance : 9999;
    if (setDistance(d * 10) != DEVRES_OK)
      return DEVRES_NO_ANSWER;
  }
  if (n.logSpeed != c.logSpeed && n.logSpeed != -1) {
    const int v = n.logSpeed < 999 ? n.logSpeed : 999;
    if (setSpeed(v * 10) != DEVRES_OK)
      return DEVRES_NO_ANSWER;
  }
  return DEVRES_OK;
}

// Fast logging as the models with the flag switch it, in place of the criteria.
DeviceResult WriteFastLogging(CLoggerProtocol& e, const DeviceSettings_S& n)
{
  const DeviceModel_S& row = RowOf(e);
  if (n.fastLogging == 1) {
    if (row.textCriteria) {
      // Two tenths of a second make five records a second. A model that keeps its time in mode 1
      // skips this while the mode flag is 1, but still gets its distance and speed cleared below.
      if (!row.textTimeKeptInMode1 || n.modeFlag != 1)
        if (e.SetTextTime(2) != DEVRES_OK)
          return DEVRES_NO_ANSWER;
      DeviceResult r = e.SetTextDistance(0);
      if (r == DEVRES_OK)
        r = e.SetTextSpeed(0);
      return r;
    }
    if (row.fastSwitch) {
      // The switch goes first, then the other two criteria are zeroed. Each step runs only if the
      // one before succeeded, so the first failure is what the caller gets.
      DeviceResult r = e.SetFastSwitch(true);
      if (r == DEVRES_OK)
        r = e.SetLogDistance(0);
      if (r == DEVRES_OK)
        r = e.SetLogSpeed(0);
      return r;
    }
    // Five records a second need a fix every 200 ms.
    int fixMs = 0;
    // A fix interval of 200 ms or less is left alone. If the query itself fails, the log interval
    // is still set; only a failed change of the fix interval ends the write.
    if (e.QueryFixInterval(fixMs) == DEVRES_OK && fixMs >= 201 && e.SetFixInterval() != DEVRES_OK)
      return DEVRES_NO_ANSWER;
    return e.SetLogTimeInterval(2);
  }
  // Without a fast switch there is nothing to turn off here, and the criteria are not written for
  // these models either.
  if (!row.fastSwitch)
    return DEVRES_OK;
  DeviceResult r = e.SetFastSwitch(false);
  // An interval of 0 is replaced by 50 tenths, which is 5 seconds. Distance and speed are whole
  // units in the record and need the factor 10, so a distance of 25 goes out as 250.
  if (r == DEVRES_OK)
    r = e.SetLogTimeInterval(n.logInterval == 0 ? 50 : n.logInterval); // tenths already
  if (r == DEVRES_OK)
    r = e.SetLogDistance(n.logDistance * 10);
  if (r == DEVRES_OK)
    r = e.SetLogSpeed(n.logSpeed * 10);
  return r;
}

// Log format, then the mode records or the criteria: the first writes after
// the overwrite switch.
DeviceResult WriteLogging(CLoggerProtocol& e, const DeviceModel_S& row, DeviceSettings_S& n, const DeviceSettings_S& c)
{
  DeviceResult result = DEVRES_OK;
  LogFormatMask_S format;
  format.SetFromMask(static_cast<uint32_t>(n.logFormat)); // unknown (-1): every field
  // These fields are switched on whatever the wanted record says, so a caller cannot drop them
  // from the log by clearing their bits.
  for (int bit : {LOGF_UTC, LOGF_VALID, LOGF_LAT, LOGF_LON, LOGF_HEIGHT, LOGF_SPEED, LOGF_RCR})
    format.Flag(bit) = 1;
  if (row.hasFastLog)
    format.Flag(LOGF_MILLISECOND) = 1;
  uint32_t mask = format.GetMask();
  if (mask != static_cast<uint32_t>(c.logFormat)) {
    // Elevation, azimuth and signal belong to the satellite entries.
    if (!(mask & (1u << LOGF_SID)))
      mask &= ~((1u << LOGF_ELE) | (1u << LOGF_AZI) | (1u << LOGF_SNR));
    result = e.SetLogFormat(mask);
  }
  if (result != DEVRES_OK)
    return result;

  if (row.hasModeRecords) {
    // Written only when the logger's records were read and the wanted ones are valid too;
    // otherwise the step is passed over and still counts as successful.
    if (c.modeRecords.valid == 1 && n.modeRecords.valid == 1)
      result = e.WriteModeRecords(n.modeRecords, !row.plainModeRecords, row.hasBuzzer,
                                  row.plainModeRecords || row.hasVibration);
    if (row.modeFastLogging && result == DEVRES_OK && n.fastLogging != kUnknown && n.fastLogging != c.fastLogging)
      result = e.SetFastLogging(n.fastLogging == 1);
    return result;
  }
  if (row.hasItem011) {
    // The command carries no target state, so it may go out only when the wanted state differs
    // from the one just read.
    if (n.item011On != c.item011On && e.ToggleItem011() != DEVRES_OK)
      return DEVRES_NO_ANSWER;
    // Item 011 with values of its own replaces the criteria.
    if (n.item011On == 1 && (n.item011A != c.item011A || n.item011B != c.item011B))
      return e.SetItem011Values(n.item011A, n.item011B);
  }
  return row.hasFastLog ? WriteFastLogging(e, n) : WriteCriteria(e, n, c);
}

}  // namespace

bool IsWexlanLogger(int vendorType, int modelId) { return DeviceModelCaps(vendorType, modelId).wexlanItems != 0; }

// ---- schedule texts ---------------------------------------------------------

kyAStr_C FormatDatedSchedule(const LogSchedule_S& schedule)
{
  // The entry of 5 March 2024, 08:30:00 with value 1 gives "1,20240305,083000,1".
  kyAStr_C text, part;
  text.Format("%d", schedule.GetDateCount());
  for (const LogScheduleDate_S* d = schedule.dateHead; d; d = d->next) {
    const time_t t = static_cast<time_t>(d->instant);
    std::tm tm{};
    // localtime_r, unlike localtime, is not required to pick up the time zone setting by itself.
    tzset();
    if (!localtime_r(&t, &tm))
      tm = std::tm{};
    part.Format(",%4d%02d%02d,%02d%02d%02d,%d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                tm.tm_sec, d->value);
    text.AppendStr(part);
  }
  return text;
}

void ParseDatedSchedule(const char* text, LogSchedule_S& schedule)
{
  const std::vector<std::string> f = SettingsSplitFields(text);
  const int n = kyAtoI(f[0].c_str());
  tzset();
  // Bounded by the announced count and by the fields present, so a text cut off in the middle of
  // an entry loses that entry and nothing is read past the end.
  for (int i = 0; i < n && static_cast<size_t>(3 * i + 3) < f.size(); ++i) {
    const int date = kyAtoI(f[static_cast<size_t>(3 * i + 1)].c_str());
    const int time = kyAtoI(f[static_cast<size_t>(3 * i + 2)].c_str());
    const int value = kyAtoI(f[static_cast<size_t>(3 * i + 3)].c_str());
    const int year = date / 10000;
    if (year <= 2000)
      continue;
    // The fields are taken apart as decimal numbers: 20240305 gives 2024, 3 and 5, and 083000
    // gives hour 8 and minute 30.
    schedule.AddDate(LocalInstant(year, (date / 100) % 100, date % 100, time / 10000, (time / 100) % 100), value);
  }
}

kyAStr_C FormatWeeklySchedule(const LogSchedule_S& schedule)
{
  // The number in front counts weekdays and not entries, so the list is walked once for the total
  // before any entry is written.
  int days = 0;
  for (const LogScheduleWeek_S* w = schedule.weekHead; w; w = w->next)
    for (int d = 0; d < 7; ++d)
      days += (w->days >> d) & 1;
  kyAStr_C text, part;
  text.Format("%d", days);
  for (const LogScheduleWeek_S* w = schedule.weekHead; w; w = w->next) {
    // Seven digits and the terminating zero. Days 0, 2 and 4 at 07:05 with value 2 give the entry
    // ",024,0705,2" and add 3 to the number in front.
    char digits[8] = {};
    int k = 0;
    for (int d = 0; d < 7; ++d)
      if ((w->days >> d) & 1)
        digits[k++] = static_cast<char>('0' + d);
    if (k == 0)
      continue;
    part.Format(",%s,%02d%02d,%d", digits, w->hour, w->minute, w->value);
    text.AppendStr(part);
  }
  return text;
}

void ParseWeeklySchedule(const char* text, LogSchedule_S& schedule)
{
  const std::vector<std::string> f = SettingsSplitFields(text);
  // Requires all three fields of an entry, so an incomplete one at the end is ignored.
  for (size_t i = 1; i + 2 < f.size(); i += 3) {
    uint8_t days = 0;
    // Other characters are skipped and a repeated digit has no further effect, so "0224" selects
    // the same days as "024".
    for (char c : f[i])
      if (c >= '0' && c <= '6')
        days |= static_cast<uint8_t>(1u << (c - '0'));
    const int hhmm = kyAtoI(f[i + 1].c_str());
    if (days != 0)
      schedule.AddWeek(days, static_cast<uint8_t>(hhmm / 100), static_cast<uint8_t>(hhmm % 100),
                       kyAtoI(f[i + 2].c_str()));
  }
}

// ---- main family -----------------------------------------------------------

DeviceResult ReadSettingsSeq(CLoggerProtocol& e, DeviceSettings_S& s, DeviceProgress_S& progress)
{
  const int start = progress.pos;
  progress.Report(DEVPROG_READ_STATUS);
  if (!e.IsAttached())
    return DEVRES_NO_CONNECTION;
  s.portNumber = e.PortNumber();
  const DeviceModel_S& row = RowOf(e);
  DeviceResult result = DEVRES_OK;

  // Goes ahead of the steps that can end the read, so the name is there even when a later one
  // fails.
  ReadDeviceName(e, row, s);
  if (row.wexlanItems) {
    if (e.QueryWexlanItems(s) != DEVRES_OK)
      s.altVibrationOn = s.buzzerOn = s.wexlanItem3On = s.wexlanItem4On = s.wexlanItem5On = s.wexlanItem6On = kUnknown;
    if (row.hasVibration)
      e.QueryWexlanItem8(s.vibrationOn, s.wexlanItem8Second);
  } else {
    ReadSwitches(e, row, s);
    if (row.altVibration && e.QueryAltVibration(s.altVibrationOn) != DEVRES_OK) {
      s.altVibrationOn = 0;
      result = DEVRES_NO_ANSWER;
    }
    if (result == DEVRES_OK && row.hasItem020)
      ReadItem020(e, s);
    if (result == DEVRES_OK)
      ReadModeFlag(e, row, s);
  }
  if (result == DEVRES_OK)
    ReadItem005(e, row, s);
  if (result == DEVRES_OK && row.hasSchedule) {
    // Set before either query. A logger that answers neither still has a present schedule, with
    // nothing added to it.
    s.schedule.present = 1;
    kyAStr_C text;
    if (e.QueryDatedSchedule(text) == DEVRES_OK)
      ParseDatedSchedule(text.GetBuffer(), s.schedule);
    if (e.QueryWeeklySchedule(text) == DEVRES_OK)
      ParseWeeklySchedule(text.GetBuffer(), s.schedule);
  }
  // Reported before the result is tested, so a read that failed in the first half passes the
  // midpoint too.
  ReportMidpoint(progress, DEVPROG_READ_STATUS, start);
  if (result != DEVRES_OK)
    return Finish(progress, DEVPROG_READ_STATUS, result);

  int mask = 0;
  if (e.QueryFlashSize() != DEVRES_OK || e.QueryLogFormat(mask) != DEVRES_OK)
    return Finish(progress, DEVPROG_READ_STATUS, DEVRES_NO_ANSWER);
  s.logFormat = mask;
  s.logsHeight = (mask >> LOGF_HEIGHT) & 1;
  s.logsSpeed = (mask >> LOGF_SPEED) & 1;
  s.logsRcr = (mask >> LOGF_RCR) & 1;
  if (e.QueryFirmware(s.firmware) != DEVRES_OK)
    return Finish(progress, DEVPROG_READ_STATUS, DEVRES_NO_ANSWER);

  if (row.hasModeRecords) {
    if (e.QueryModeRecords(s.modeRecords) != DEVRES_OK)
      return Finish(progress, DEVPROG_READ_STATUS, DEVRES_NO_ANSWER);
    if (row.modeFastLogging && e.QueryFastLogging(s.fastLogging) != DEVRES_OK)
      s.fastLogging = kUnknown;
  } else if (ReadCriteria(e, row, s) != DEVRES_OK) {
    return Finish(progress, DEVPROG_READ_STATUS, DEVRES_NO_ANSWER);
  }

  if (!ReadMemoryState(e, s))
    return Finish(progress, DEVPROG_READ_STATUS, DEVRES_NO_ANSWER);
  if (e.QueryOverwriteWhenFull(s.overwriteWhenFull) != DEVRES_OK)
    result = DEVRES_NO_ANSWER;
  return Finish(progress, DEVPROG_READ_STATUS, result);
}

DeviceResult WriteSettingsSeq(CLoggerProtocol& e, DeviceSettings_S& n, DeviceProgress_S& progress)
{
  progress.Report(DEVPROG_CONFIGURE);
  DeviceSettings_S c;
  DeviceProgress_S silent;
  DeviceResult result = ReadSettingsSeq(e, c, silent);
  if (result != DEVRES_OK)
    return result;
  // Looked up after the read has succeeded, which also means that a port is attached.
  const DeviceModel_S& row = RowOf(e);

  bool skipLogging = false;
  if (n.overwriteWhenFull != kUnknown && n.overwriteWhenFull != c.overwriteWhenFull &&
      e.SetOverwriteWhenFull(n.overwriteWhenFull == 1) != DEVRES_OK) {
    result = DEVRES_NO_ANSWER;
    // A logger that refuses the overwrite switch gets no log format or criteria, and the error in
    // result holds back the items that test it.
    skipLogging = true;
  }
  if (!skipLogging)
    result = WriteLogging(e, row, n, c);

  if (row.wexlanItems) {
    if (result == DEVRES_OK)
      WriteWexlanItems(e, row, n, c);
  } else {
    if (result == DEVRES_OK)
      WriteSwitches(e, row, n, c);
    if (row.hasItem020 && result == DEVRES_OK && n.item020On != kUnknown)
      result = WriteItem020(e, n, false);
    if (row.altVibration)
      e.SetAltVibration(n.altVibrationOn == 1);
  }
  if (row.hasItem005 && result == DEVRES_OK && n.item005On != kUnknown)
    e.SetItem005(n.item005On == 1);
  if (row.hasSchedule && result == DEVRES_OK && n.schedule.present == 1) {
    e.WriteDatedSchedule(FormatDatedSchedule(n.schedule).GetBuffer());
    e.WriteWeeklySchedule(FormatWeeklySchedule(n.schedule).GetBuffer());
  }
  // The long pause belongs to this family only; WriteSettingsWrapped passes false.
  if (row.hasDeviceName && result == DEVRES_OK)
    WriteDeviceName(e, n, c, true);
  return Finish(progress, DEVPROG_CONFIGURE, ItemsLost(e, result));
}

// ---- wrapped family ----------------------------------------------------------

DeviceResult ReadSettingsWrapped(CLoggerProtocol& e, DeviceSettings_S& s, DeviceProgress_S& progress)
{
  const int start = progress.pos;
  progress.Report(DEVPROG_READ_STATUS);
  if (!e.IsAttached())
    return DEVRES_NO_CONNECTION;
  s.portNumber = e.PortNumber();
  const DeviceModel_S& row = RowOf(e);

  ReadDeviceName(e, row, s);
  ReadSwitches(e, row, s);
  if (row.hasItem020)
    ReadItem020(e, s);
  ReadModeFlag(e, row, s);
  ReadItem005(e, row, s);
  ReportMidpoint(progress, DEVPROG_READ_STATUS, start);

  if (e.QueryFlashSize() != DEVRES_OK)
    return Finish(progress, DEVPROG_READ_STATUS, DEVRES_NO_ANSWER);
  // This family reads no log format, criteria or schedules here, so those fields of the record
  // stay as the caller passed them.
  if (row.hasModeRecords && e.QueryModeRecords(s.modeRecords) != DEVRES_OK)
    return Finish(progress, DEVPROG_READ_STATUS, DEVRES_NO_ANSWER);
  if (!ReadMemoryState(e, s))
    return Finish(progress, DEVPROG_READ_STATUS, DEVRES_NO_ANSWER);
  return Finish(progress, DEVPROG_READ_STATUS, DEVRES_OK);
}

DeviceResult WriteSettingsWrapped(CLoggerProtocol& e, DeviceSettings_S& n, DeviceProgress_S& progress)
{
  progress.Report(DEVPROG_CONFIGURE);
  DeviceSettings_S c;
  DeviceProgress_S silent;
  DeviceResult result = ReadSettingsWrapped(e, c, silent);
  if (result != DEVRES_OK)
    return result;
  const DeviceModel_S& row = RowOf(e);

  // Mode records go out whole without a comparison, and their failure holds back the items below.
  // The plain switches are compared first and cannot fail the write by themselves.
  if (row.hasModeRecords)
    result = e.WriteModeRecordsWrapped(n.modeRecords, row.hasBuzzer, row.hasVibration);
  else
    WriteSwitches(e, row, n, c);
  if (row.hasItem020 && result == DEVRES_OK && n.item020On != kUnknown)
    result = WriteItem020(e, n, true);
  if (row.hasItem005 && result == DEVRES_OK && n.item005On != kUnknown)
    e.SetItem005(n.item005On == 1);
  if (row.hasDeviceName && result == DEVRES_OK)
    WriteDeviceName(e, n, c, false);
  return Finish(progress, DEVPROG_CONFIGURE, ItemsLost(e, result));
}
