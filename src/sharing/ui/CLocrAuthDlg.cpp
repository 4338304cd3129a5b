/*
 * Collects a name and password, has the service check them and stores the account only when the
 * check returns 0. OnOK does all of this in one press: it builds a local account from the fields,
 * passes it to the service and then adds that same object to the stored list. Until the account is
 * accepted nothing is written, so the user can correct the fields and press OK again.
 */
#include "CLocrAuthDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "LocrApi.h"
#include "appUi.h"
#include "optStore.h"
#include "sharingUiResource.h"
#include "sharingUiUtil.h"
#include "uiStrings.h"
#include "uiUtil.h"

CLocrAuthDlg::CLocrAuthDlg(QWidget* parent) : QDialog(parent)
{
  uiSetDlgId(this, IDD_LOCR_AUTH);
  auto* lblName = new QLabel(uiLoadString(IDS_NAME), this);
  auto* lblPassword = new QLabel(uiLoadString(IDS_PASSWORD), this);
  m_editName = new QLineEdit(this);
  m_editPassword = new QLineEdit(this);
  m_editPassword->setEchoMode(QLineEdit::Password);
  m_btnOk = new QPushButton(uiLoadString(IDS_BUTTON_OK), this);
  auto* btnCancel = new QPushButton(uiLoadString(IDS_BUTTON_CANCEL), this);
  uiSetCtlId(lblName, IDC_LOCR_AUTH_NAME_LABEL);
  uiSetCtlId(lblPassword, IDC_LOCR_AUTH_PASSWORD_LABEL);
  uiSetCtlId(m_editName, IDC_LOCR_AUTH_NAME);
  uiSetCtlId(m_editPassword, IDC_LOCR_AUTH_PASSWORD);
  uiSetCtlId(m_btnOk, IDOK);
  uiSetCtlId(btnCancel, IDCANCEL);
  // As the default button, OK is also pressed by Enter in either field.
  m_btnOk->setDefault(true);
  connect(m_btnOk, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { done(IDCANCEL); });

  auto* grid = new QGridLayout;
  grid->addWidget(lblName, 0, 0);
  grid->addWidget(m_editName, 0, 1);
  grid->addWidget(lblPassword, 1, 0);
  grid->addWidget(m_editPassword, 1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(m_btnOk);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);
  setWindowTitle(uiLoadString(IDS_LOCR_AUTH_CAPTION));
}

void CLocrAuthDlg::OnOK()
{
  // A press that arrives while GetAccount is still running is dropped, so one check cannot start
  // inside another.
  if (m_bBusy)
    return;
  CLocrAuth_C account;
  account.username = uiKyStr(m_editName->text());
  account.password = uiKyStr(m_editPassword->text());
  // Both fields are needed; an empty one is reported before any request is made.
  if (account.username.IsEmpty() || account.password.IsEmpty()) {
    uiMessage(uiLoadString(IDS_ERR_EMPTY_ACCOUNT), MB_OK);
    return;
  }
  LocrApi_C api(&account);
  m_bBusy = true;
  setEnabled(false);
  const int rc = api.GetAccount();
  setEnabled(true);
  m_bBusy = false;
  // Codes 1, 2 and 7 have their own messages, 7 being the one for an invalid account. Every
  // non-zero code returns here, before the stored list is touched.
  if (rc != 0) {
    if (rc == 1)
      uiMessage(uiLoadString(IDS_LOCR_ERROR), MB_OK | MB_ICONERROR);
    else if (rc == 2)
      uiMessage(uiLoadString(IDS_LOCR_NO_RESPONSE), MB_OK | MB_ICONERROR);
    else if (rc == 7)
      uiMessage(uiLoadString(IDS_INVALID_ACCOUNT), MB_OK | MB_ICONERROR);
    return;
  }
  // Receives the name that was active until now; it is not used, since the new account takes its
  // place.
  kyWStr_C active;
  std::vector<CLocrAuth_C> accounts = optGetLocrAccounts(active);
  accounts.push_back(account);
  optSetLocrAccounts(accounts, account.username.GetBuffer());
  done(IDOK);
}
