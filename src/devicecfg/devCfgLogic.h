// The rules of the logger configuration that need no window: the logger-name
// check, the letter case of logins, the criteria numbers typed by the user,
// the model adjustment of a settings snapshot and the step that turns a
// configuration request into the settings written to the logger.
#pragma once

#include <cstdint>
#include <vector>

#include "DeviceSettings.h"
#include "kyWStr.h"

struct DataLogOption_S;

// Longest logger name.
constexpr int kDeviceNameMax = 32;

// What the configuration keeps beside the logger's settings snapshot: the
// speed-adaptive ("smart") log state (0xFF not offered, 0 off, 1 on), its
// low and high speeds in km/h, and the logger's log-mode value.
struct LoggerSnapshot_S {
  DeviceSettings_S settings;
  uint8_t speedAdaptive = DeviceSettings_S::kUnknown;
  int32_t lowSpeed = -1;
  int32_t highSpeed = -1;
  int32_t deviceLogMode = -1;

  // The snapshot holds a state read from the logger.
  bool IsRead() const { return settings.modelId >= 0; }
};

// At most 32 characters; not starting with CON, PRN, AUX, COM, LPT or NUL
// (any case); only printable ASCII without ",", "*" and "$", which the
// logger's sentences cannot carry.
bool IsValidDeviceName(const kyWChar* name);

// Upper case of one login character: a-z, then the Latin-1 letters.
kyWChar devLoginUpper(kyWChar c);
kyWStr_C devLoginUpper(const kyWChar* text);

// A criteria edit's number: optional sign and decimal digits up to the first
// other character; empty or non-numeric text gives 0; held to the int range.
int devParseCriterion(const kyWChar* text);

// The logger keeps mode-record values in tenths.
int devFromTenths(int tenths);
int devToTenths(int units);

// The model adjustment of a snapshot read from the logger (models 13, 14, 15
// and 19 with mode records): the smart state, criteria, speeds and switches
// from the first two mode records; logMode follows the smart state. A mode
// list of fewer than two records is treated as none.
void AdjustSnapshotForModel(LoggerSnapshot_S& snapshot, int& logMode);

// The configuration request of ConfigGPS.
struct LoggerConfig_S {
  bool autoScan = true;
  int comPort = 0;
  int logMode = 0;
  int logFullMode = 0;
  std::vector<DataLogOption_S>* logOptions = nullptr;
  bool writeToDevice = false;
  bool autoHotStart = false;
  bool supportDeviceName = false;
  kyWStr_C deviceName;
  bool speedAdaptiveOffered = false;
  int lowSpeed = 0;
  int highSpeed = 0;
  int fiveHz = -1;             // -1 leave unchanged, 0 off, 1 on
  int vibrationDetector = -1;
  int buzzer = -1;
};

// Fills the snapshot's settings from the request (criteria of the selected
// mode, memory-full behaviour, name, smart state, log mode, switches and the
// mode records of the models that keep them).
void ApplyRequestToSnapshot(const LoggerConfig_S& request, LoggerSnapshot_S& snapshot);
