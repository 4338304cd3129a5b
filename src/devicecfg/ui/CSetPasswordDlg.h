// The set-password dialog (dialog 396, "Password"): changes the user name
// and password a protected logger asks for. The change goes to the logger at
// once, in upper case, through a copy of the opener's connection.
#pragma once

#include <QDialog>

#include "CDeviceSession.h"
#include "kyWStr.h"

class QLineEdit;

class CSetPasswordDlg : public QDialog {
public:
  CSetPasswordDlg(const CDeviceSession& session, QWidget* parent);

  // Runs modally (scripts answer it by its id); QDialog::Accepted once the
  // logger took the change.
  int DoModal();
  void OnClickedOK();
  // The checks, then the change on the logger; false keeps the dialog open.
  bool CheckAndChange();

  // The new login in upper case after a successful OK.
  kyWStr_C m_strNewUser, m_strNewPassword;

private:
  CDeviceSession m_Session;
  QLineEdit* m_oldUser;
  QLineEdit* m_oldPassword;
  QLineEdit* m_newUser;
  QLineEdit* m_newPassword;
  QLineEdit* m_confirm;
};

// The opener's side of "Set Password...": a silent progress target, a
// connection on the stored options, the dialog; on OK the new login goes into
// user and password. True when the login changed.
bool devRunSetPassword(kyWStr_C& user, kyWStr_C& password);
