/*
 * Holds one logger's settings in memory, with its mode records and schedule entries in singly
 * linked lists that own their nodes. Entries go in at the tail, so list order is logger order, and
 * copying clears the target and then appends the source's entries one by one, so no nodes are
 * shared. Record texts from the logger are parsed into a mode record that goes through the same
 * append. The snapshot's constructor runs the reset, which can also be called again to reuse an
 * object.
 */
#include "DeviceSettings.h"

#include <new>

// ---- LogModeList_S ---------------------------------------------------------

void LogModeList_S::Clear()
{
  // The next pointer is saved before the delete, and head ends null, so the list can be cleared
  // again or refilled.
  while (head) {
    LogModeRecord_S* next = head->next;
    delete head;
    head = next;
  }
  valid = 0;
  count = 0;
}

void LogModeList_S::CopyFrom(const LogModeList_S& other)
{
  // Copying onto itself must stop here, as Clear would delete the very records about to be read.
  if (this == &other)
    return;
  Clear();
  for (const LogModeRecord_S* r = other.head; r; r = r->next)
    Append(r->timeInterval, r->speedThreshold, r->distanceInterval, r->lowSpeed, r->highSpeed,
           r->lowSpeedInterval, r->midSpeedInterval, r->highSpeedInterval, r->autoGear, r->buzzer,
           r->vibration);
  // Set last because Clear zeroed it and Append leaves it alone.
  valid = other.valid;
}

bool LogModeList_S::Append(int time, int speed, int distance, int low, int high, int lowTime,
                           int midTime, int highTime, uint8_t autoGear, uint8_t buzzer,
                           uint8_t vibration)
{
  LogModeRecord_S* r = new (std::nothrow) LogModeRecord_S;
  if (!r)
    return false;
  r->timeInterval = time;
  r->speedThreshold = speed;
  r->distanceInterval = distance;
  r->lowSpeed = low;
  r->highSpeed = high;
  r->lowSpeedInterval = lowTime;
  r->midSpeedInterval = midTime;
  r->highSpeedInterval = highTime;
  r->autoGear = autoGear;
  r->buzzer = buzzer;
  r->vibration = vibration;
  // Walking the links themselves, not the records, lets an empty list take the same path: the link
  // found is then head.
  LogModeRecord_S** tail = &head;
  while (*tail)
    tail = &(*tail)->next;
  *tail = r;
  ++count;
  return true;
}

// Single pass: a field letter picks the number that following digits build up. T5L10LT30B1 gives
// time 5, low speed 100 (tenths), low-speed interval 30 and buzzer 1; fields not named stay -1.
// Null or empty text still appends a record, with all numbers -1 and switches 0.
bool LogModeList_S::AppendFromText(const char* text)
{
  int32_t v[8] = {-1, -1, -1, -1, -1, -1, -1, -1}; // T S D L H LT MT HT
  enum { kT, kS, kD, kL, kH, kLT, kMT, kHT };
  uint8_t sw[3] = {0, 0, 0}; // A B V
  int32_t* target = nullptr;
  const char* p = text ? text : "";
  while (*p) {
    char c = *p++;
    int start = -1;
    switch (c) {
    case 'T': start = kT; break;
    case 'S': start = kS; break;
    case 'D': start = kD; break;
    case 'L':
    case 'H':
      // The T must be consumed here, or LT30 would overwrite the time interval with 30.
      if (*p == 'T') {
        ++p;
        start = c == 'L' ? kLT : kHT;
      } else {
        start = c == 'L' ? kL : kH;
      }
      break;
    case 'M':
      if (*p == 'T') {
        ++p;
        start = kMT;
      }
      break;
    case 'A':
    case 'B':
    case 'V':
      // The switch letter owns the character after it, whatever it is.
      if (*p) {
        if (*p == '1')
          sw[c == 'A' ? 0 : (c == 'B' ? 1 : 2)] = 1;
        ++p;
      }
      // Ends the number in progress: in T5A12 the 1 sets the switch, the 2 is dropped and the time
      // stays 5.
      target = nullptr;
      break;
    default:
      if (c >= '0' && c <= '9' && target) {
        // Widened to 64 bits so a long digit run stops at INT32_MAX instead of overflowing.
        int64_t n = static_cast<int64_t>(*target) * 10 + (c - '0');
        *target = n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
      }
      break;
    }
    if (start >= 0) {
      // Starting from 0 makes a letter without digits mean 0, not -1, and lets a repeated field
      // replace its earlier value.
      target = &v[start];
      *target = 0;
    }
  }
  // Speeds arrive in km/h and are kept in tenths, so L10 becomes 100; the -1 of an absent field
  // must not be scaled to -10.
  if (v[kL] != -1)
    v[kL] = static_cast<int32_t>(static_cast<int64_t>(v[kL]) * 10 > INT32_MAX ? INT32_MAX : v[kL] * 10);
  if (v[kH] != -1)
    v[kH] = static_cast<int32_t>(static_cast<int64_t>(v[kH]) * 10 > INT32_MAX ? INT32_MAX : v[kH] * 10);
  return Append(v[kT], v[kS], v[kD], v[kL], v[kH], v[kLT], v[kMT], v[kHT], sw[0], sw[1], sw[2]);
}

const LogModeRecord_S* LogModeList_S::GetAt(int index) const
{
  // A negative index, or one past the end, gives null.
  const LogModeRecord_S* r = index >= 0 ? head : nullptr;
  for (; r && index > 0; --index)
    r = r->next;
  return r;
}

// ---- LogSchedule_S ---------------------------------------------------------

void LogSchedule_S::Clear()
{
  while (dateHead) {
    LogScheduleDate_S* next = dateHead->next;
    delete dateHead;
    dateHead = next;
  }
  while (weekHead) {
    LogScheduleWeek_S* next = weekHead->next;
    delete weekHead;
    weekHead = next;
  }
  dateCount = 0;
  weekCount = 0;
}

void LogSchedule_S::CopyFrom(const LogSchedule_S& other)
{
  // Without this test Clear would empty the source too.
  if (this == &other)
    return;
  Clear();
  present = other.present;
  for (const LogScheduleDate_S* d = other.dateHead; d; d = d->next)
    AddDate(d->instant, d->value);
  for (const LogScheduleWeek_S* w = other.weekHead; w; w = w->next)
    AddWeek(w->days, w->hour, w->minute, w->value);
}

bool LogSchedule_S::AddDate(int64_t instant, int value)
{
  // Checked before allocating, so a fourth date is refused with the list unchanged.
  if (dateCount >= kMaxDates)
    return false;
  LogScheduleDate_S* e = new (std::nothrow) LogScheduleDate_S;
  if (!e)
    return false;
  e->instant = instant;
  e->value = value;
  LogScheduleDate_S** tail = &dateHead;
  while (*tail)
    tail = &(*tail)->next;
  *tail = e;
  ++dateCount;
  return true;
}

bool LogSchedule_S::AddWeek(uint8_t days, uint8_t hour, uint8_t minute, int value)
{
  if (weekCount >= kMaxWeeks)
    return false;
  LogScheduleWeek_S* e = new (std::nothrow) LogScheduleWeek_S;
  if (!e)
    return false;
  e->days = days;
  e->hour = hour;
  e->minute = minute;
  e->value = value;
  // Same tail walk as for dates; the count rises only once the entry is linked.
  LogScheduleWeek_S** tail = &weekHead;
  while (*tail)
    tail = &(*tail)->next;
  *tail = e;
  ++weekCount;
  return true;
}

const LogScheduleDate_S* LogSchedule_S::GetDate(int index) const
{
  const LogScheduleDate_S* e = index >= 0 ? dateHead : nullptr;
  for (; e && index > 0; --index)
    e = e->next;
  return e;
}

const LogScheduleWeek_S* LogSchedule_S::GetWeek(int index) const
{
  const LogScheduleWeek_S* e = index >= 0 ? weekHead : nullptr;
  for (; e && index > 0; --index)
    e = e->next;
  return e;
}

// ---- DeviceSettings_S ------------------------------------------------------

void DeviceSettings_S::Reset()
{
  modelId = -1;
  firmware.Empty();
  modelName.Empty();
  infoWord = 0;
  deviceName.Empty();
  portNumber = -1;
  memoryUsedPercent = -1;
  waypointCount = -1;
  routeCount = -1;
  memoryUsed = -1;
  memoryBase = memorySpan = readPointer = writePointer = -1;
  logInterval = logDistance = logSpeed = -1;
  item011A = item011B = -1;
  overwriteWhenFull = kUnknown;
  logsHeight = logsSpeed = logsRcr = kUnknown;
  deviceNameRead = kUnknown;
  item011On = kUnknown;
  buzzerOn = kUnknown;
  vibrationOn = kUnknown;
  wexlanItem8Second = kUnknown;
  item005On = kUnknown;
  fastLogging = kUnknown;
  altVibrationOn = kUnknown;
  modeFlag = kUnknown;
  item020On = kUnknown;
  wexlanItem3On = kUnknown;
  wexlanItem4On = wexlanItem5On = wexlanItem6On = wexlanItem7On = kUnknown;
  // These restart at 0 rather than -1, so a 0 alone does not show that a value was read; the
  // matching On bytes, set to kUnknown above, tell that.
  item020A = item020B = 0;
  wexlanItem4Value = wexlanItem5Value = wexlanItem6Value = wexlanItem7Value = 0.0;
  wexlanItem4Number = wexlanItem5Number = wexlanItem6Number = wexlanItem7Number = 0;
  modeRecords.Clear();
  schedule.Clear();
  logFormat = -1;
  logRecordCount = -1;
  agps.Clear();
}
