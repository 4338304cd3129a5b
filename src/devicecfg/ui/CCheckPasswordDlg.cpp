/*
 * Asks for the logger's user name and password and closes with success once the logger has
 * accepted them. OnOK checks and converts the input, then runs a login or a protection change
 * under the progress display; a failure leaves the dialog open for another try. The accepted pair
 * is kept apart from the typed one and handed out by GetCredentials. devRunCheckPassword first
 * queries the logger, then runs the dialog in its protection mode.
 */
#include "CCheckPasswordDlg.h"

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

CCheckPasswordDlg::CCheckPasswordDlg(const CDeviceSession& session, int mode, bool enable, QWidget* parent)
    : QDialog(parent), m_session(session), m_nMode(mode), m_bEnable(enable)
{
  uiSetDialogId(this, IDD_CHECK_PASSWORD);
  setWindowTitle(uiLoadString(IDS_PASSWORD));
  auto* grid = new QGridLayout(this);
  auto* userLabel = new QLabel(uiLoadString(IDS_DEV_NAME_LABEL), this);
  auto* passwordLabel = new QLabel(uiLoadString(IDS_KQ_PASSWORD), this);
  uiSetCtlId(userLabel, IDC_LOGIN_USER_LABEL);
  uiSetCtlId(passwordLabel, IDC_LOGIN_PASSWORD_LABEL);
  m_user = new QLineEdit(this);
  m_password = new QLineEdit(this);
  m_password->setEchoMode(QLineEdit::Password);
  uiSetCtlId(m_user, IDC_LOGIN_USER);
  uiSetCtlId(m_password, IDC_LOGIN_PASSWORD);
  auto* ok = new QPushButton(uiLoadString(IDS_BUTTON_OK), this);
  auto* cancel = new QPushButton(uiLoadString(IDS_BUTTON_CANCEL), this);
  uiSetCtlId(ok, 1);
  uiSetCtlId(cancel, 2);
  ok->setDefault(true);
  grid->addWidget(userLabel, 0, 0);
  grid->addWidget(m_user, 0, 1);
  grid->addWidget(passwordLabel, 1, 0);
  grid->addWidget(m_password, 1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  grid->addLayout(buttons, 2, 0, 1, 2);
  // OK goes to OnOK and not straight to accept, so the dialog cannot close with success before the
  // logger has answered.
  connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

int CCheckPasswordDlg::DoModal()
{
  devKeysToDefault(*this);
  return uiExecDialog(*this);
}

void CCheckPasswordDlg::GetCredentials(kyWStr_C& user, kyWStr_C& password) const
{
  user = m_strUser;
  password = m_strPassword;
}

void CCheckPasswordDlg::OnOK()
{
  m_strTypedUser = uiKyStr(m_user->text());
  m_strTypedPassword = uiKyStr(m_password->text());
  // Both fields must be filled; otherwise nothing is sent and the dialog stays open.
  if (m_strTypedUser.IsEmpty() || m_strTypedPassword.IsEmpty()) {
    AppMessageBox(uiLoadKyString(IDS_LOGIN_EMPTY).GetBuffer(), MB_OK);
    return;
  }
  m_strTypedUser = devLoginUpper(m_strTypedUser.GetBuffer());
  m_strTypedPassword = devLoginUpper(m_strTypedPassword.GetBuffer());
  // A mode other than CheckPwdLogin takes the protection branch, and m_bEnable matters there
  // alone: 1 turns protection on, 0 off.
  const DeviceResult res = devRunUnderProgress(m_session, [this] {
    return m_nMode == CheckPwdLogin
               ? Login(m_session, m_strTypedUser.GetBuffer(), m_strTypedPassword.GetBuffer())
               : SetPasswordProtection(m_session, m_strTypedUser.GetBuffer(), m_strTypedPassword.GetBuffer(),
                                       m_bEnable ? 1 : 0);
  });
  // Cancelled: the dialog stays, without a word.
  if (res == DEVRES_CANCELLED)
    return;
  if (res != DEVRES_OK) {
    ShowLoginError(res);
    return;
  }
  // Set just before accepting, so a failed or cancelled attempt leaves nothing for GetCredentials
  // to return. The stored values are the converted ones that were sent, not the raw field texts.
  m_strUser = m_strTypedUser;
  m_strPassword = m_strTypedPassword;
  accept();
}

bool devRunCheckPassword(bool want, kyWStr_C& user, kyWStr_C& password)
{
  // A progress target that is never shown, as the password controls want.
  DevSilentProgress_C holder;
  // The session gets a raw pointer to holder, and the dialog below copies that session. holder is
  // declared first so that it outlives both.
  CDeviceSession session;
  devInitSession(session, OnDeviceProgress, &holder);
  bool on = false;
  const DeviceResult res = devRunUnderProgress(session, [&] { return QueryPasswordProtection(session, on); });
  if (res == DEVRES_CANCELLED)
    return false;
  // A logger that does not answer is not a cancellation: the caller gets true, with user and
  // password left as they were passed in.
  if (res != DEVRES_OK)
    return true;
  CCheckPasswordDlg dlg(session, CheckPwdSetProtection, want, nullptr);
  if (dlg.DoModal() != QDialog::Accepted)
    return false;
  dlg.GetCredentials(user, password);
  return true;
}
