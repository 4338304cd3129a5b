// The locr account dialog (dialog 340): name and password, checked with the
// service; an accepted account is appended to the stored ones and made the
// active one, and the dialog closes with IDOK. Empty fields and refused or
// failed checks are reported and keep the dialog open with its entries.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class CLocrAuthDlg : public QDialog {
public:
  explicit CLocrAuthDlg(QWidget* parent = nullptr);

  // Button 1.
  void OnOK();

  QLineEdit* NameEdit() const { return m_editName; }
  QLineEdit* PasswordEdit() const { return m_editPassword; }

private:
  QLineEdit* m_editName;
  QLineEdit* m_editPassword;
  QPushButton* m_btnOk;
  bool m_bBusy = false;
};
