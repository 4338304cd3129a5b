// The logging-mode pages of the per-model configuration dialogs: one page
// shows one of the logger's mode records (criteria or speed-band "smart"
// logging) and writes the user's values back into it on OK. Which controls a
// page has, which record it edits and which fields it fills and returns come
// from a row of kLogModePages; the General page of model 21 edits the
// settings' own criteria and switches instead.
#pragma once

#include <QWidget>

#include "DeviceSettings.h"
#include "devCfgGroups.h"

class QCheckBox;

// The fields of a mode record a page fills or returns.
enum LogModeField : unsigned {
  // The three criteria, in the order of the criteria rows.
  kLmPeriod = 1u << 0, kLmDistance = 1u << 1, kLmSpeed = 1u << 2,
  // The speed band.
  kLmLow = 1u << 3, kLmHigh = 1u << 4,
  // The switches.
  kLmAutoGear = 1u << 5, kLmVibration = 1u << 6, kLmBuzzer = 1u << 7,
  kLmAll = 0xFFu,
};

enum LogModeLayout {
  kLayoutFull,          // criteria and speed band, buzzer and vibration boxes
  kLayoutFullNoBuzzer,  // the same without the buzzer box
  kLayoutSpeedBand,     // speed band, Auto Gear and vibration boxes
  kLayoutSpeedBandOnly, // speed band alone
  kLayoutPeriod,        // the period row alone, always on
};

enum LogModePageKind {
  kPageZorindProSmart,
  kPageZorindProCar,
  kPageSuvanoNormal,
  kPageSuvanoSmart,
  kPageSuvanoCar,
  kPageVardelCSmart,
  kPageVardelC1Hz,
  kPageHarlexLite1Hz,
  kPageHarlexLiteSmart,
  kLogModePageKinds
};

struct LogModePageRow_S {
  const char* className;
  int dialogId;
  LogModeLayout layout;
  int record;           // position in the mode list, from 0 (the period page takes its mode)
  unsigned filled;
  unsigned returned;
  bool gear, buzzer, vibration, smart;  // creation state
  bool gearDisabled;       // Auto Gear checked and disabled at creation
  bool vibrationDisabled;  // vibration box disabled for good
  bool hideGearBuzzer;     // Auto Gear and buzzer hidden once filled
  bool savesAutoGearOn;    // returning sets Auto Gear
};

extern const LogModePageRow_S kLogModePages[kLogModePageKinds];

class CLogModePage : public QWidget {
public:
  // mode: the record position of a period page (1 to 4); others use their row's.
  CLogModePage(LogModePageKind kind, int mode, QWidget* parent);

  void OnInitDialog();
  void LoadFromSettings(const DeviceSettings_S* settings);
  void SaveToSettings(DeviceSettings_S* settings);
  void OnAutoGear();
  void i_ShowSmartControls(bool smart);
  void i_UpdateSpeedTexts();

  const LogModePageRow_S& Row() const { return m_row; }

private:
  LogModeRecord_S* i_Record(const DeviceSettings_S* settings) const;
  // Criteria and speed band in one place, switched by Auto Gear.
  bool i_IsFull() const;

  const LogModePageRow_S& m_row;
  int m_record;
  QCheckBox* m_gear = nullptr;
  QCheckBox* m_vibration = nullptr;
  QCheckBox* m_buzzer = nullptr;
  CCriteriaRows m_criteria;
  CSpeedBand m_band;
  bool m_hasBand = false;
};

// The General page of model 21 (dialog 593).
class GPSConfigDlgJomiraNormal : public QWidget {
public:
  explicit GPSConfigDlgJomiraNormal(QWidget* parent);

  void OnInitDialog();
  void LoadFromSettings(const DeviceSettings_S* settings);
  void SaveToSettings(DeviceSettings_S* settings);
  void On5Hz();
  void OnLogPeriodCheck();

private:
  CCriteriaRows m_criteria;
  QCheckBox* m_vibration;
  QCheckBox* m_buzzer;
  QCheckBox* m_fiveHz;
};

// A decimal number of seconds (leading blanks, sign, fraction, exponent; 0
// for no number) in tenths, truncated toward zero and held to the int range.
int devSecondsTextToTenths(const kyWChar* text);
