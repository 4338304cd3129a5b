// The two connection-only "Configure GPS module" dialogs: how the logger is
// found (port search or one fixed COM port), handed to the logger command
// object's ConfigGPS. CKestoraGPSConfigDlg (dialog 347) also connects to a
// KESTORA device and shows its memory use; CSimpleGPSConfigDlg (dialog 351)
// only chooses the port. Nothing in the program opens them.
#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QProgressBar;
class QRadioButton;

class CConnectionConfigDlg : public QDialog {
public:
  int DoModal();
  virtual void OnInitDialog();
  void UpdateControls();
  void OnAutoScan();
  void OnManual();
  void OnOK();

  bool m_bAutoScan = false;
  bool m_bConnected = false;

protected:
  CConnectionConfigDlg(bool kestora, QWidget* parent);
  // The request of OK and Apply.
  void i_Submit();

  bool m_kestora;
  QRadioButton* m_autoScan;
  QRadioButton* m_manual;
  QComboBox* m_port;
  QLabel* m_memText = nullptr;
  QProgressBar* m_memory = nullptr;
};

class CKestoraGPSConfigDlg : public CConnectionConfigDlg {
public:
  explicit CKestoraGPSConfigDlg(QWidget* parent);
  void OnInitDialog() override;
  void ConnectDevice();
  void OnConnect();
  void OnApply();
};

class CSimpleGPSConfigDlg : public CConnectionConfigDlg {
public:
  explicit CSimpleGPSConfigDlg(QWidget* parent) : CConnectionConfigDlg(false, parent) {}
};
