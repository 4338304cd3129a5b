// The device login dialog (dialog 365, "Password"): asks for the logger's
// user name and password and proves them on the logger before it closes:
// a login, or a change of the password protection. Both values go to the
// logger in upper case.
#pragma once

#include <QDialog>

#include "CDeviceSession.h"
#include "kyWStr.h"

class QLineEdit;

enum CheckPasswordMode { CheckPwdLogin = 0, CheckPwdSetProtection = 1 };

class CCheckPasswordDlg : public QDialog {
public:
  // A copy of the caller's connection, so the dialog talks to the same logger
  // with the caller's progress display.
  CCheckPasswordDlg(const CDeviceSession& session, int mode, bool enable, QWidget* parent);

  // Runs modally (scripts answer it by its id); QDialog::Accepted when the
  // logger accepted the values.
  int DoModal();
  // The accepted values; empty when the dialog was cancelled.
  void GetCredentials(kyWStr_C& user, kyWStr_C& password) const;

  void OnOK();

private:
  CDeviceSession m_session;
  int m_nMode;
  bool m_bEnable;
  QLineEdit* m_user;
  QLineEdit* m_password;
  kyWStr_C m_strTypedUser, m_strTypedPassword;
  kyWStr_C m_strUser, m_strPassword;
};

// The configuration windows' "password" check box: asks the logger whether
// it is protected and, when it answers, turns the protection on (want) or off
// through the dialog, whose accepted login lands in user and password. False
// when the user cancelled the dialog (the box goes back).
bool devRunCheckPassword(bool want, kyWStr_C& user, kyWStr_C& password);
