/*
 * Turns typed text into bounded numbers and checked names, and converts logger settings between
 * the snapshot and the logger's mode records. AdjustSnapshotForModel goes from records to snapshot
 * after a read; ApplyRequestToSnapshot goes the other way before a write. Both work on the first
 * two mode records only, and the tenths helpers do the scaling in each direction.
 */
#include "devCfgLogic.h"

#include <climits>

#include "DeviceModel.h"
#include "devMessages.h"
#include "optStore.h"

namespace {

bool IsModeRecordModel(int id)
{
  return id == 13 || id == 14 || id == 15 || id == 19;
}

// The first two mode records, when the list holds both.
bool FirstTwo(LogModeList_S& list, LogModeRecord_S*& first, LogModeRecord_S*& second)
{
  first = list.head;
  second = first ? first->next : nullptr;
  return list.valid == 1 && first && second;
}

int Clamp(int64_t v)
{
  return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

}  // namespace

bool IsValidDeviceName(const kyWChar* name)
{
  if (!name)
    return true;
  int n = 0;
  for (const kyWChar* p = name; *p; ++p, ++n) {
    const kyWChar c = *p;
    if (c < 0x20 || c > 0x7E || c == u',' || c == u'*' || c == u'$')
      return false;
  }
  if (n > kDeviceNameMax)
    return false;
  // Three characters are needed before name[0] to name[2] may be read. The match is on the prefix
  // alone, so "Comet" is refused like "com1".
  if (n >= 3) {
    static const char* const kReserved[] = {"CON", "PRN", "AUX", "COM", "LPT", "NUL"};
    for (const char* r : kReserved) {
      bool same = true;
      for (int i = 0; i < 3 && same; ++i)
        same = devLoginUpper(name[i]) == static_cast<kyWChar>(r[i]);
      if (same)
        return false;
    }
  }
  return true;
}

kyWChar devLoginUpper(kyWChar c)
{
  if (c >= u'a' && c <= u'z')
    return static_cast<kyWChar>(c - 0x20);
  // Maps 0xE0..0xFE to 0xC0..0xDE. 0xF7 is the division sign, not a letter, and 0xFF is left alone
  // because its upper case lies outside Latin-1.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
    return static_cast<kyWChar>(c - 0x20);
  return c;
}

kyWStr_C devLoginUpper(const kyWChar* text)
{
  kyWStr_C out;
  for (const kyWChar* p = text; p && *p; ++p)
    out.AppendChar(devLoginUpper(*p));
  return out;
}

int devParseCriterion(const kyWChar* text)
{
  if (!text)
    return 0;
  const kyWChar* p = text;
  bool neg = false;
  if (*p == u'+' || *p == u'-')
    neg = *p++ == u'-';
  int64_t v = 0;
  for (; *p >= u'0' && *p <= u'9'; ++p) {
    v = v * 10 + (*p - u'0');
    // Stops at INT_MAX + 1 so a long digit run cannot overflow, while "-2147483648" still gives
    // INT_MIN. Without a minus sign Clamp brings the value down to 2147483647.
    if (v > static_cast<int64_t>(INT_MAX) + 1)
      v = static_cast<int64_t>(INT_MAX) + 1;
  }
  return Clamp(neg ? -v : v);
}

int devFromTenths(int tenths)
{
  // Drops the fraction toward zero: 15 gives 1, so a value read and written back can lose its
  // tenths.
  return tenths / 10;
}

int devToTenths(int units)
{
  return Clamp(static_cast<int64_t>(units) * 10);
}

void AdjustSnapshotForModel(LoggerSnapshot_S& snap, int& logMode)
{
  DeviceSettings_S& s = snap.settings;
  const DeviceModel_S* row = FindDeviceModel(VENDOR_ZEV, s.modelId);
  if (!row || !row->hasModeRecords || !IsModeRecordModel(s.modelId))
    return;
  // Set before the record check, so a list with fewer than two records still leaves a definite
  // state.
  snap.speedAdaptive = s.modelId == 15 ? DeviceSettings_S::kUnknown : 0;
  LogModeRecord_S* first = nullptr;
  LogModeRecord_S* second = nullptr;
  if (!FirstTwo(s.modeRecords, first, second))
    return;
  // On model 19 fast logging excludes the smart state, so the flag is cleared in the record before
  // it is tested below.
  if (s.modelId == 19 && s.fastLogging == 1 && second->autoGear)
    second->autoGear = 0;
  // The switches come from the record in effect: the second one in the smart state, else the
  // first.
  const LogModeRecord_S* switches = first;
  if (second->autoGear) {
    snap.speedAdaptive = 1;
    logMode = 0;
    switches = second;
  } else if (logMode == 0) {
    logMode = 1;
  }
  snap.lowSpeed = devFromTenths(second->lowSpeed);
  snap.highSpeed = devFromTenths(second->highSpeed);
  s.logInterval = devFromTenths(first->timeInterval);
  s.logDistance = devFromTenths(first->distanceInterval);
  s.logSpeed = devFromTenths(first->speedThreshold);
  if (s.modelId != 19)
    s.fastLogging = DeviceSettings_S::kUnknown;
  else if (s.logInterval < 1)
    s.logInterval = 1;
  s.buzzerOn = row->hasBuzzer ? (switches->buzzer ? 1 : 0) : DeviceSettings_S::kUnknown;
  s.vibrationOn = row->hasVibration ? (switches->vibration ? 1 : 0) : DeviceSettings_S::kUnknown;
}

void ApplyRequestToSnapshot(const LoggerConfig_S& req, LoggerSnapshot_S& snap)
{
  DeviceSettings_S& s = snap.settings;
  DataLogOption_S opt;
  if (req.logOptions && req.logMode >= 0 && req.logMode < static_cast<int>(req.logOptions->size()))
    opt = (*req.logOptions)[static_cast<size_t>(req.logMode)];
  s.logInterval = opt.periodChecked ? opt.period : 0;
  // This model keeps its period in tenths of a second.
  if (s.modelId == 21)
    s.logInterval = devToTenths(s.logInterval);
  s.logDistance = opt.distanceChecked ? opt.distance : 0;
  s.logSpeed = opt.speedChecked ? opt.speed : 0;
  s.overwriteWhenFull = req.logFullMode == 0 ? 1 : 0;
  if (req.supportDeviceName) {
    s.deviceName = kyAStr_C(req.deviceName.GetBuffer());
    s.deviceNameRead = 1;
  }
  if (!req.speedAdaptiveOffered) {
    snap.speedAdaptive = DeviceSettings_S::kUnknown;
  } else if (req.logMode == 0) {
    snap.speedAdaptive = 1;
    snap.lowSpeed = req.lowSpeed;
    snap.highSpeed = req.highSpeed;
  } else {
    snap.speedAdaptive = 0;
  }
  snap.deviceLogMode = LogModeToDevice(req.logMode);
  // The mask turns -1 into 255, the not-offered value, which the record loop below skips for
  // buzzer and vibration.
  s.fastLogging = static_cast<uint8_t>(req.fiveHz & 0xFF);
  s.vibrationOn = static_cast<uint8_t>(req.vibrationDetector & 0xFF);
  s.buzzerOn = static_cast<uint8_t>(req.buzzer & 0xFF);

  const DeviceModel_S* row = FindDeviceModel(VENDOR_ZEV, s.modelId);
  LogModeRecord_S* first = nullptr;
  LogModeRecord_S* second = nullptr;
  if (!row || !FirstTwo(s.modeRecords, first, second))
    return;
  const bool smart = snap.speedAdaptive == 1;
  // Puts the criteria into the first record in tenths (5 becomes 50) and ends the smart state.
  const auto takeCriteria = [&] {
    second->autoGear = 0;
    first->timeInterval = devToTenths(s.logInterval);
    first->distanceInterval = devToTenths(s.logDistance);
    first->speedThreshold = devToTenths(s.logSpeed);
  };
  const auto raiseTime = [&] {
    second->autoGear = 0;
    // Only a value below 10 tenths is raised; a longer interval and the other criteria stay as the
    // logger had them.
    if (first->timeInterval < 10)
      first->timeInterval = 10;
  };
  if (s.modelId == 1) {
    if (smart)
      second->autoGear = 1;
    else if (s.fastLogging == 1)
      raiseTime();
    else
      takeCriteria();
    // Model 1 takes the speeds in every state; a negative one, such as the default -1, leaves the
    // record alone.
    if (snap.lowSpeed >= 0)
      second->lowSpeed = devToTenths(snap.lowSpeed);
    if (snap.highSpeed >= 0)
      second->highSpeed = devToTenths(snap.highSpeed);
  } else if (IsModeRecordModel(s.modelId)) {
    if (smart) {
      second->autoGear = 1;
      second->lowSpeed = devToTenths(snap.lowSpeed);
      second->highSpeed = devToTenths(snap.highSpeed);
      if (first->timeInterval < 10)
        first->timeInterval = 10;
    } else if (s.modelId == 19 && s.fastLogging == 1) {
      raiseTime();
    } else {
      takeCriteria();
    }
    // Both records get the switches because AdjustSnapshotForModel reads them from either one.
    for (LogModeRecord_S* r : {first, second}) {
      // A switch left unchanged (not offered) keeps the records' flags.
      if (row->hasBuzzer && s.buzzerOn != DeviceSettings_S::kUnknown)
        r->buzzer = s.buzzerOn == 1 ? 1 : 0;
      if (row->hasVibration && s.vibrationOn != DeviceSettings_S::kUnknown)
        r->vibration = s.vibrationOn == 1 ? 1 : 0;
    }
  }
}
