// The log source chooser (dialog 348): read the track log from the logger or
// from a log file; either way the logger command object's ReadLog does the
// rest. No command opens it yet.
#pragma once

#include <QDialog>

class QRadioButton;

class CDialogReadFrom : public QDialog {
public:
  explicit CDialogReadFrom(QWidget* parent);
  int DoModal();
  void OnInitDialog();
  void OnOK();

private:
  QRadioButton* m_device;
  QRadioButton* m_file;
};
