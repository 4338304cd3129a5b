// The configuration dialogs of the five loggers that have one of their own:
// the device name, the memory use and the full-memory behaviour, the
// password buttons and the logging-mode pages on tabs, written back to the
// logger on OK. One class serves all five; a row of kModelDialogs says which
// pages, buttons and checks a model has.
#pragma once

#include <QDialog>

#include <vector>

#include "DeviceResult.h"
#include "DeviceSettings.h"
#include "devCfgGroups.h"
#include "kyWStr.h"

class CLogModePage;
class GPSConfigDlgJomiraNormal;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

enum ModelDialogKind {
  kDlgZorindPro,
  kDlgSuvano,
  kDlgJomira,
  kDlgVardelC,
  kDlgHarlexLite,
  kModelDialogKinds
};

struct ModelDialogTab_S {
  unsigned caption;  // string id of the tab's name
  int page;          // LogModePageKind, or -1 for the General page of model 21
  int mode;          // record position of a period page
};

struct ModelDialogRow_S {
  const char* className;
  int modelId;
  int dialogId;
  ModelDialogTab_S tabs[5];
  int tabCount;
  int loadOrder[5];     // tab indexes in the order the pages are filled and read back
  bool nameTest;        // the name is tested before the write
  bool nameRejectsSpace;
  bool memoryFullCheck; // over 99 % used: message 510 and OK disabled
  bool agps, reset, vibrationBox;
  bool alwaysPages;     // pages filled and read back without mode records
};

extern const ModelDialogRow_S kModelDialogs[kModelDialogKinds];

// The dialog of a model read from a vendor-3 logger, -1 for the generic one.
int devModelDialogFor(int modelId);

class CPerModelConfigDlg : public QDialog {
public:
  CPerModelConfigDlg(ModelDialogKind kind, DeviceSettings_S* settings, int readResult, bool passwordProtected,
                     const kyWStr_C& user, const kyWStr_C& password, QWidget* parent);
  ~CPerModelConfigDlg() override;

  // OnInitDialog, then the modal run (scripts answer it by its dialog id).
  int DoModal();
  // Creates the pages, tests the memory, fills the dialog; false when a
  // page could not be made (the dialog then stays unfilled).
  bool OnInitDialog();

  void i_FillFromSettings();
  void i_SetTexts();
  // Controls and pages into the settings, then the write; false when the
  // name was refused (the dialog stays open).
  bool i_ApplyToDevice();
  // The member's name test (the characters the logger's sentences cannot
  // carry are refused by every member).
  bool IsValidDeviceName(const kyWChar* name) const;

  void OnClickedOK();
  void OnOverwrite();
  void OnStopLog();
  void OnCheckPassword();
  void OnSetPassword();
  void OnDownloadAgps();
  void OnResetDevice();

  const ModelDialogRow_S& Row() const { return m_row; }
  const kyWStr_C& GetUser() const { return m_strUser; }
  const kyWStr_C& GetPassword() const { return m_strPassword; }
  CLogModePage* Page(int tab) const;
  GPSConfigDlgJomiraNormal* JomiraPage() const { return m_jomira; }

private:
  void i_ForEachPage(bool save);

  const ModelDialogRow_S& m_row;
  DeviceSettings_S* m_pSettings;
  int m_nReadResult;
  bool m_bPasswordProtected;
  kyWStr_C m_strUser, m_strPassword;
  bool m_bNameShown = false;
  int m_nFullMode = 1;

  QTabWidget* m_tabs;
  QWidget* m_nameLabel;
  QLineEdit* m_name;
  CMemoryGroup m_memoryGroup;
  QCheckBox* m_checkPassword;
  QCheckBox* m_vibration = nullptr;
  QPushButton* m_ok;
  QPushButton* m_reset = nullptr;
  std::vector<CLogModePage*> m_pages;  // by tab; null for the General page of model 21
  GPSConfigDlgJomiraNormal* m_jomira = nullptr;
};
