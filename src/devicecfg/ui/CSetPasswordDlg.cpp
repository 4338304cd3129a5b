/*
 * Changes the login stored in the logger: the user enters the old login and the new one, with the
 * new password twice. devRunSetPassword is the way in; it sets up a session, runs the dialog on it
 * and passes the new login back. On OK, CheckAndChange tests the entries and sends the change, and
 * only its success lets OnClickedOK keep the new login and close. After any failure the dialog
 * stays open with the entries in place.
 */
#include "CSetPasswordDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "DeviceSessionOps.h"
#include "appUi.h"
#include "devCfgHooks.h"
#include "devCfgLogic.h"
#include "devMessages.h"
#include "devCfgUi.h"
#include "devCfgUiResource.h"
#include "resource.h"
#include "uiAppUi.h"
#include "uiStrings.h"
#include "uiUtil.h"

CSetPasswordDlg::CSetPasswordDlg(const CDeviceSession& session, QWidget* parent)
    : QDialog(parent), m_Session(session)
{
  uiSetDialogId(this, IDD_SET_PASSWORD);
  setWindowTitle(uiLoadString(IDS_PASSWORD));
  auto* grid = new QGridLayout(this);
  // Each row ties a label and an edit to the member that will point to the edit. The loop sets
  // these members through the edit pointer, so a field left out of the table would leave its
  // member unset.
  struct Row {
    int labelId;
    unsigned label;
    int editId;
    bool secret;
    QLineEdit** edit;
  } rows[] = {{IDC_OLD_USER_LABEL, IDS_SET_PWD_OLD_USER, IDC_OLD_USER, false, &m_oldUser},
              {IDC_OLD_PASSWORD_LABEL, IDS_SET_PWD_OLD_PASSWORD, IDC_OLD_PASSWORD, true, &m_oldPassword},
              {IDC_NEW_USER_LABEL, IDS_SET_PWD_NEW_USER, IDC_NEW_USER, false, &m_newUser},
              {IDC_NEW_PASSWORD_LABEL, IDS_SET_PWD_NEW_PASSWORD, IDC_NEW_PASSWORD, true, &m_newPassword},
              {IDC_CONFIRM_PASSWORD_LABEL, IDS_SET_PWD_CONFIRM, IDC_CONFIRM_PASSWORD, true, &m_confirm}};
  int r = 0;
  for (const Row& row : rows) {
    auto* label = new QLabel(uiLoadString(row.label), this);
    uiSetCtlId(label, row.labelId);
    auto* edit = new QLineEdit(this);
    uiSetCtlId(edit, row.editId);
    if (row.secret)
      edit->setEchoMode(QLineEdit::Password);
    *row.edit = edit;
    grid->addWidget(label, r, 0);
    grid->addWidget(edit, r++, 1);
  }
  auto* ok = new QPushButton(uiLoadString(IDS_BUTTON_OK), this);
  auto* cancel = new QPushButton(uiLoadString(IDS_BUTTON_CANCEL), this);
  uiSetCtlId(ok, IDC_BUTTON_OK);
  uiSetCtlId(cancel, IDC_BUTTON_CANCEL);
  ok->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  // r has counted the five entry rows and is 5 here, the first free row.
  grid->addLayout(buttons, r, 0, 1, 2);
  connect(ok, &QPushButton::clicked, this, [this] { OnClickedOK(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

int CSetPasswordDlg::DoModal()
{
  devKeysToDefault(*this);
  return uiExecDialog(*this);
}

// Returns true only once the logger has accepted the change. The tests run from cheap to costly:
// empty fields, then differing passwords, and only then the exchange with the logger.
bool CSetPasswordDlg::CheckAndChange()
{
  kyWStr_C oldUser = uiKyStr(m_oldUser->text()), oldPassword = uiKyStr(m_oldPassword->text());
  kyWStr_C newUser = uiKyStr(m_newUser->text()), newPassword = uiKyStr(m_newPassword->text());
  kyWStr_C confirm = uiKyStr(m_confirm->text());
  if (oldUser.IsEmpty() || oldPassword.IsEmpty() || newUser.IsEmpty() || newPassword.IsEmpty() ||
      confirm.IsEmpty()) {
    AppMessageBox(uiLoadKyString(IDS_LOGIN_EMPTY).GetBuffer(), MB_OK);
    return false;
  }
  oldUser = devLoginUpper(oldUser.GetBuffer());
  oldPassword = devLoginUpper(oldPassword.GetBuffer());
  newUser = devLoginUpper(newUser.GetBuffer());
  newPassword = devLoginUpper(newPassword.GetBuffer());
  confirm = devLoginUpper(confirm.GetBuffer());
  // Both passwords are compared after devLoginUpper, in the form that is sent, so a difference
  // which that conversion removes does not count as a mismatch.
  if (!(newPassword == confirm)) {
    AppMessageBox(uiLoadKyString(IDS_DEV_PASSWORDS_DIFFER).GetBuffer(), MB_OK);
    return false;
  }
  // The device layer refuses characters the logger's sentences cannot carry
  // before anything is sent; that failure reads like any other.
  const DeviceResult res = devRunUnderProgress(m_Session, [&] {
    return ChangeLogin(m_Session, oldUser.GetBuffer(), oldPassword.GetBuffer(), newUser.GetBuffer(),
                       newPassword.GetBuffer());
  });
  // Cancelled: the dialog stays, without a word.
  if (res == DEVRES_CANCELLED)
    return false;
  if (res != DEVRES_OK) {
    ShowLoginError(res);
    return false;
  }
  return true;
}

void CSetPasswordDlg::OnClickedOK()
{
  if (!CheckAndChange())
    return;
  // The new login goes through the same conversion as in CheckAndChange, so the caller gets it in
  // the form that was sent to the logger.
  m_strNewUser = devLoginUpper(uiKyStr(m_newUser->text()).GetBuffer());
  m_strNewPassword = devLoginUpper(uiKyStr(m_newPassword->text()).GetBuffer());
  accept();
}

// user and password are written only after a successful change; on false they are untouched, so
// the caller can go on using the old login. The progress target is declared before the session
// that points to it, and the session before the dialog that uses it, so each outlives its user.
bool devRunSetPassword(kyWStr_C& user, kyWStr_C& password)
{
  // A progress target that is never shown.
  DevSilentProgress_C holder;
  CDeviceSession session;
  devInitSession(session, OnDeviceProgress, &holder);
  CSetPasswordDlg dlg(session, nullptr);
  if (dlg.DoModal() != QDialog::Accepted)
    return false;
  user = dlg.m_strNewUser;
  password = dlg.m_strNewPassword;
  return true;
}
