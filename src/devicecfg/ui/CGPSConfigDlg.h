// The generic logger configuration dialog (dialog 297, "Configure GPS
// module"): the logger's memory use, current criteria, name and switches,
// the four log modes with their stored criteria, and the buttons that hand
// the request to the logger command object, read the logger again or reset
// it. Controls are named by their ids ("ctl_1185").
#pragma once

#include <QDialog>

#include <vector>

#include "DeviceResult.h"
#include "devCfgGroups.h"
#include "devCfgLogic.h"
#include "kyWStr.h"
#include "optStore.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CGPSConfigDlg : public QDialog {
public:
  CGPSConfigDlg(LoggerSnapshot_S* snapshot, DeviceResult lastResult, bool passwordOn, bool passwordCommands,
                const kyWStr_C& user, const kyWStr_C& password, QWidget* parent);

  // OnInitDialog, then the modal run (scripts answer it by its id).
  int DoModal();
  void OnInitDialog();

  // The caller sets it before the run: the connection controls are hidden
  // and the port search is used.
  bool m_fixedConnection = false;
  // Reset Device ran; the caller reads the logger and opens the dialog again.
  bool m_resetDone = false;

  void LoadFromDevice(bool reconnect);
  void ShowModeCriteria();
  void SaveModeCriteria();
  void ShowSmartControls(bool smart);
  void UpdateSmartTexts();
  void UpdateControlStates();
  void OnMode(int mode);
  void OnOverwrite();
  void OnStopLog();
  void OnFiveHz();
  void OnOK();
  void OnApply();
  void OnReconnect();
  void OnResetDevice();
  void OnCheckPassword();

  // The request OK and Apply hand over (after the name check); false when
  // the name is refused.
  bool BuildRequest(LoggerConfig_S& request);
  const kyWStr_C& GetUser() const { return m_user; }

private:
  QWidget* Ctl(int id) const;
  void i_Show(std::initializer_list<int> ids, bool show);
  void i_Enable(std::initializer_list<int> ids, bool on);
  static int i_SwitchState(QCheckBox* box);
  bool i_Submit();

  LoggerSnapshot_S* m_snapshot;
  DeviceResult m_lastResult;
  bool m_passwordOn;
  bool m_passwordCommands;
  kyWStr_C m_user, m_password;
  int m_logMode = 0;
  int m_logFullMode = 1;
  // One entry per log mode, the options store's own.
  std::vector<DataLogOption_S>& m_logOptions;
  bool m_autoScan = false;
  bool m_settingsLoaded = false;
  bool m_nameEditable = false;
  bool m_smartAvailable = false;
  bool m_autoHotStart = false;

  QRadioButton* m_autoScanRadio;
  QRadioButton* m_manualRadio;
  QComboBox* m_port;
  QLineEdit* m_name;
  QRadioButton* m_modeRadios[4];
  CCriteriaRows m_criteria;
  CSpeedBand m_band;
  QCheckBox* m_fiveHz;
  CMemoryGroup m_memoryGroup;
  QCheckBox* m_checkPassword;
  QCheckBox* m_vibration;
  QCheckBox* m_buzzer;
  QCheckBox* m_hotStart;
};
