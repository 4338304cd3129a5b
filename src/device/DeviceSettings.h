// DeviceSettings_S: the settings and status snapshot of one logger. A read
// fills one, the configuration dialogs copy and change it, a write sends what
// differs from the logger's current state. Every member has an "unknown"
// value (set by Reset): -1 for numbers, 0xFF for one-byte switches, empty for
// texts and lists; unknown members are never sent.
#pragma once

#include <cstdint>

#include "AgpsInfo.h"
#include "kyAStr.h"
#include "kyWStr.h"

// One logging mode of a logger that keeps per-mode records. Numbers are -1
// when not given; the switches are 0 or 1.
struct LogModeRecord_S {
  int32_t timeInterval = -1;      // T: seconds
  int32_t speedThreshold = -1;    // S: km/h
  int32_t distanceInterval = -1;  // D: metres
  int32_t lowSpeed = -1;          // L: tenths of km/h
  int32_t highSpeed = -1;         // H: tenths of km/h
  int32_t lowSpeedInterval = -1;  // LT: seconds
  int32_t midSpeedInterval = -1;  // MT: seconds
  int32_t highSpeedInterval = -1; // HT: seconds
  uint8_t autoGear = 0;           // A
  uint8_t buzzer = 0;             // B
  uint8_t vibration = 0;          // V
  LogModeRecord_S* next = nullptr;

  int GetTimeInterval() const { return timeInterval; }
  void SetTimeInterval(int v) { timeInterval = v; }
  int GetSpeedThreshold() const { return speedThreshold; }
  void SetSpeedThreshold(int v) { speedThreshold = v; }
  int GetDistanceInterval() const { return distanceInterval; }
  void SetDistanceInterval(int v) { distanceInterval = v; }
  int GetLowSpeed() const { return lowSpeed; }
  void SetLowSpeed(int v) { lowSpeed = v; }
  int GetHighSpeed() const { return highSpeed; }
  void SetHighSpeed(int v) { highSpeed = v; }
  int GetLowSpeedInterval() const { return lowSpeedInterval; }
  void SetLowSpeedInterval(int v) { lowSpeedInterval = v; }
  int GetMidSpeedInterval() const { return midSpeedInterval; }
  void SetMidSpeedInterval(int v) { midSpeedInterval = v; }
  int GetHighSpeedInterval() const { return highSpeedInterval; }
  void SetHighSpeedInterval(int v) { highSpeedInterval = v; }
  uint8_t GetAutoGear() const { return autoGear; }
  void SetAutoGear(uint8_t v) { autoGear = v; }
  uint8_t GetBuzzer() const { return buzzer; }
  void SetBuzzer(uint8_t v) { buzzer = v; }
  uint8_t GetVibration() const { return vibration; }
  void SetVibration(uint8_t v) { vibration = v; }
  LogModeRecord_S* GetNext() const { return next; }
};

// The per-mode records in logger order; owns its records.
struct LogModeList_S {
  uint8_t valid = 0;    // 1 when the list was read from the logger
  uint8_t reserved = 0; // always 0
  int32_t count = 0;
  LogModeRecord_S* head = nullptr;

  LogModeList_S() = default;
  LogModeList_S(const LogModeList_S& other) { CopyFrom(other); }
  LogModeList_S& operator=(const LogModeList_S& other)
  {
    CopyFrom(other);
    return *this;
  }
  ~LogModeList_S() { Clear(); }

  // Deletes every record; clears valid and count.
  void Clear();
  // valid and a copy of every record, in order.
  void CopyFrom(const LogModeList_S& other);
  // Appends at the tail; false only when memory is exhausted.
  bool Append(int time, int speed, int distance, int low, int high, int lowTime, int midTime,
              int highTime, uint8_t autoGear, uint8_t buzzer, uint8_t vibration);
  // Parses one record text as the logger sends it (e.g. T5D0S0A1L10H20LT30MT15HT5B1V0)
  // and appends it.
  bool AppendFromText(const char* text);
  const LogModeRecord_S* GetAt(int index) const;
  int GetCount() const { return count; }
};

struct LogScheduleDate_S {
  int64_t instant = 0; // seconds since 1970-01-01 UTC
  int32_t value = 0;
  LogScheduleDate_S* next = nullptr;
};

struct LogScheduleWeek_S {
  uint8_t days = 0; // bit d: weekday digit d (0..6)
  uint8_t hour = 0;
  uint8_t minute = 0;
  int32_t value = 0;
  LogScheduleWeek_S* next = nullptr;
};

// Dated (at most 3) and weekly (at most 21) schedule entries, in logger order.
struct LogSchedule_S {
  static constexpr int kMaxDates = 3;
  static constexpr int kMaxWeeks = 21;

  uint8_t present = 0; // 1 when the logger has schedule lists
  int32_t dateCount = 0;
  int32_t weekCount = 0;
  LogScheduleDate_S* dateHead = nullptr;
  LogScheduleWeek_S* weekHead = nullptr;

  LogSchedule_S() = default;
  LogSchedule_S(const LogSchedule_S& other) { CopyFrom(other); }
  LogSchedule_S& operator=(const LogSchedule_S& other)
  {
    CopyFrom(other);
    return *this;
  }
  ~LogSchedule_S() { Clear(); }

  // Deletes both lists and clears their counts (present is kept).
  void Clear();
  // present and every entry, through the add operations and their limits.
  void CopyFrom(const LogSchedule_S& other);
  bool AddDate(int64_t instant, int value);
  bool AddWeek(uint8_t days, uint8_t hour, uint8_t minute, int value);
  const LogScheduleDate_S* GetDate(int index) const;
  const LogScheduleWeek_S* GetWeek(int index) const;
  int GetDateCount() const { return dateCount; }
  int GetWeekCount() const { return weekCount; }
};

struct DeviceSettings_S {
  static constexpr uint8_t kUnknown = 0xFF;
  static constexpr int kMaxDeviceName = 31;

  int32_t modelId;
  kyAStr_C firmware;
  kyWStr_C modelName;
  int32_t infoWord;
  kyAStr_C deviceName;
  int32_t portNumber;
  int32_t memoryUsedPercent;
  int32_t waypointCount;
  int32_t routeCount;
  int32_t memoryUsed;
  int32_t memoryBase, memorySpan, readPointer, writePointer;
  int32_t logInterval; // seconds; tenths of a second for model id 21
  int32_t logDistance; // metres
  int32_t logSpeed;    // km/h
  int32_t item011A, item011B;
  uint8_t overwriteWhenFull;
  uint8_t logsHeight, logsSpeed, logsRcr;
  uint8_t deviceNameRead;
  uint8_t item011On;
  uint8_t buzzerOn;
  uint8_t vibrationOn;
  uint8_t wexlanItem8Second;
  uint8_t item005On;
  uint8_t fastLogging;
  uint8_t altVibrationOn;
  uint8_t modeFlag;
  uint8_t item020On;
  uint8_t wexlanItem3On;
  uint8_t wexlanItem4On, wexlanItem5On, wexlanItem6On, wexlanItem7On;
  int32_t item020A, item020B;
  double wexlanItem4Value;
  int32_t wexlanItem4Number;
  double wexlanItem5Value;
  int32_t wexlanItem5Number;
  double wexlanItem6Value;
  int32_t wexlanItem6Number;
  double wexlanItem7Value;
  int32_t wexlanItem7Number;
  LogModeList_S modeRecords;
  LogSchedule_S schedule;
  int32_t logFormat;
  int32_t logRecordCount;
  AgpsInfo_S agps;

  DeviceSettings_S() { Reset(); }
  // Member-wise deep copies (texts, mode records, schedule lists).
  DeviceSettings_S(const DeviceSettings_S& other) = default;
  DeviceSettings_S& operator=(const DeviceSettings_S& other) = default;
  ~DeviceSettings_S() = default;

  // Every member to its unknown value; the lists emptied, agps cleared.
  void Reset();
  void CopyFrom(const DeviceSettings_S& other)
  {
    if (this != &other)
      *this = other;
  }
};
