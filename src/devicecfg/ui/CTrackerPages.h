// The pages of the GSM tracker's settings dialog that hold plain fields:
// personal settings, phone numbers, reports and the service centre, each
// filling its controls from the settings record (SetConfig) and writing them
// back (GetConfig). Texts pass byte for byte (Latin-1), so bytes the tracker
// wrote come back unchanged; edits take at most a field's width less one. A
// list with no selection leaves its field as loaded. Also the tracker's
// password prompt.
#pragma once

#include <QDialog>
#include <QString>
#include <QWidget>

#include <vector>

#include "CKQTrackerCfgFile.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

// The tables under the data folder's tracker/.
struct KQTimeZone_S {
  int code, offset;
  QString text[3];  // English, Simplified and Traditional Chinese
};
struct KQMmsPreset_S {
  QString name, apn, ip, port, url, user, password;
};
struct KQImageSize_S {
  QString text;
  int width, height;
};
const std::vector<KQTimeZone_S>& KQTimeZoneTable();
const std::vector<KQMmsPreset_S>& KQMmsPresetTable();
const std::vector<KQImageSize_S>& KQImageSizeTable();

// A text field into an edit and back.
QString kqFieldText(const KQTrackerConfig_S& rec, int offset, int width);
void kqSetFieldText(KQTrackerConfig_S& rec, int offset, int width, const QString& text);

class CConfigDeviceKQ_PersonalDlg : public QWidget {
public:
  explicit CConfigDeviceKQ_PersonalDlg(QWidget* parent = nullptr);
  void OnInitDialog();
  void InitTexts();
  void SetConfig(const KQTrackerConfig_S& rec);
  void GetConfig(KQTrackerConfig_S& rec);
  void OnSelChangeMmsSetting();
};

class CConfigDeviceKQ_PhoneDlg : public QWidget {
public:
  explicit CConfigDeviceKQ_PhoneDlg(QWidget* parent = nullptr);
  void OnInitDialog();
  void InitTexts();
  void SetConfig(const KQTrackerConfig_S& rec);
  void GetConfig(KQTrackerConfig_S& rec);
  static const int kEditIds[20];
};

class CConfigDeviceKQ_ReportDlg : public QWidget {
public:
  explicit CConfigDeviceKQ_ReportDlg(QWidget* parent = nullptr);
  void OnInitDialog();
  void InitTexts();
  void SetConfig(const KQTrackerConfig_S& rec);
  void GetConfig(KQTrackerConfig_S& rec);
};

class CConfigDeviceKQ_ServiceCenterDlg : public QWidget {
public:
  explicit CConfigDeviceKQ_ServiceCenterDlg(QWidget* parent = nullptr);
  void OnInitDialog();
  void InitTexts();
  void SetConfig(const KQTrackerConfig_S& rec);
  void GetConfig(KQTrackerConfig_S& rec);
};

// The tracker's password prompt (dialog 363): OK only with the expected text.
class CConfigDeviceKQ_CheckPassword : public QDialog {
public:
  CConfigDeviceKQ_CheckPassword(const QString& expected, QWidget* parent);
  int DoModal();
  void OnOK();

private:
  QString m_expected;
  QLineEdit* m_edit;
};
