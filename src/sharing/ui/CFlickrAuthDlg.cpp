/*
 * Signs the user in through a button whose action depends on how far the dialog has got. OnOK
 * reads m_bStep1 and m_bStep2, runs the first step not yet done, then sets its flag and changes
 * the texts for the next press. The frob from the first step is kept in m_strFrob, because the
 * second step needs it to ask for the token. A request that returns non-zero goes to i_Fail, which
 * closes the dialog, so a new attempt starts with a new dialog and a new frob.
 */
#include "CFlickrAuthDlg.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "FlickrApi.h"
#include "appUi.h"
#include "optStore.h"
#include "sharingUiResource.h"
#include "sharingUiUtil.h"
#include "shellHelpers.h"
#include "uiStrings.h"
#include "uiUtil.h"

CFlickrAuthDlg::CFlickrAuthDlg(QWidget* parent) : QDialog(parent)
{
  uiSetDlgId(this, IDD_FLICKR_AUTH);
  m_text1 = new QLabel(this);
  m_text2 = new QLabel(this);
  // Texts of the service's or the user's are never taken for markup.
  m_text1->setTextFormat(Qt::PlainText);
  m_text2->setTextFormat(Qt::PlainText);
  m_text1->setWordWrap(true);
  m_text2->setWordWrap(true);
  QFont bold = m_text1->font();
  bold.setBold(true);
  m_text1->setFont(bold);
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  m_btnOk = new QPushButton(this);
  m_btnCancel = new QPushButton(this);
  uiSetCtlId(m_text1, IDC_FLICKR_AUTH_TEXT1);
  uiSetCtlId(m_text2, IDC_FLICKR_AUTH_TEXT2);
  uiSetCtlId(line, IDC_FLICKR_AUTH_LINE);
  uiSetCtlId(m_btnOk, IDOK);
  uiSetCtlId(m_btnCancel, IDCANCEL);
  m_btnOk->setDefault(true);
  connect(m_btnOk, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(m_btnCancel, &QPushButton::clicked, this, [this] { done(IDCANCEL); });

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(m_btnOk);
  buttons->addWidget(m_btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_text1);
  layout->addWidget(m_text2);
  layout->addStretch(1);
  layout->addWidget(line);
  layout->addLayout(buttons);
  resize(420, 180);

  // The map view is repainted before the dialog covers it.
  RedrawMapView();
  setWindowTitle(uiLoadString(IDS_FLICKR_AUTH_CAPTION));
  m_text1->setText(uiSubst(uiLoadString(IDS_FLICKR_AUTH_PROMPT), {uiProductName()}));
  m_text2->setText(QStringLiteral(" "));
  m_btnOk->setText(uiLoadString(IDS_CONTINUE));
  m_btnCancel->setText(uiLoadString(IDS_BUTTON_CANCEL));
}

// Code 1 shows the sign-in error, with the service's own words after a blank line when there are
// any; code 2 reports that no answer came. Any other code closes without a message. The result -1
// lets the caller tell a failure from IDOK and IDCANCEL.
void CFlickrAuthDlg::i_Fail(int code, const kyWStr_C& said)
{
  if (code == 1) {
    QString text = uiLoadString(IDS_ERR_FLICKR_AUTH);
    if (!said.IsEmpty())
      text += QStringLiteral("\n\n") + QString::fromUtf16(said.GetBuffer(), said.GetLength());
    uiMessage(text, MB_OK | MB_ICONERROR);
  } else if (code == 2) {
    uiMessage(uiLoadString(IDS_ERR_SERVER_NO_RESPONSE), MB_OK | MB_ICONERROR);
  }
  done(-1);
}

void CFlickrAuthDlg::OnOK()
{
  // The requests pump events: a second press meanwhile is not a new step.
  if (m_bBusy)
    return;
  if (!m_bStep1) {
    m_strFrob.Empty();
    m_bBusy = true;
    // Disabling the dialog keeps its buttons from being pressed while the request pumps events. It
    // is enabled again before the result is looked at, so both outcomes leave it usable.
    setEnabled(false);
    kyWStr_C said;
    const int rc = FlickrApi_C::GetFrob(m_strFrob, &said);
    setEnabled(true);
    m_bBusy = false;
    if (rc != 0) {
      i_Fail(rc, said);
      return;
    }
    kyWStr_C url;
    FlickrApi_C::GetAuthUrl(m_strFrob.GetBuffer(), url);
    ShellOpen(url.GetBuffer());
    // Set only after the request succeeded, so the next press goes on to the token.
    m_bStep1 = true;
    m_text1->setText(uiLoadString(IDS_FLICKR_AUTH_MAP));
    m_text2->setText(QString());
    m_btnOk->setText(uiLoadString(IDS_CONTINUE));
    return;
  }
  if (!m_bStep2) {
    CFlickrAuth_C account;
    m_bBusy = true;
    setEnabled(false);
    kyWStr_C said;
    const int rc = FlickrApi_C::GetToken(m_strFrob.GetBuffer(), account, &said);
    setEnabled(true);
    m_bBusy = false;
    if (rc != 0) {
      i_Fail(rc, said);
      return;
    }
    kyWStr_C active;
    std::vector<CFlickrAuth_C> accounts = optGetFlickrAccounts(active);
    // A user name already stored is not added twice, but still becomes the active one. With "ann"
    // and "bob" stored, signing in as "bob" leaves two entries, and signing in as "cid" makes
    // three.
    bool known = false;
    for (const CFlickrAuth_C& a : accounts)
      if (a.username == account.username) {
        known = true;  // the stored account and its token stay as they are
        break;
      }
    if (!known)
      accounts.push_back(account);
    optSetFlickrAccounts(accounts, account.username.GetBuffer());
    FlickrApi_C api(account);
    kyWStr_C mapUrl;
    // The account is already stored here, so a missing map address only means that no page opens;
    // the step still counts as done.
    if (api.GetMapUrl(mapUrl))
      ShellOpen(mapUrl.GetBuffer());
    m_bStep2 = true;
    m_text1->setText(uiLoadString(IDS_FLICKR_AUTH_RETURN));
    m_text2->setText(uiLoadString(IDS_FLICKR_AUTH_DONE));
    m_btnOk->setText(uiLoadString(IDS_COMPLETE));
    return;
  }
  done(IDOK);
}
