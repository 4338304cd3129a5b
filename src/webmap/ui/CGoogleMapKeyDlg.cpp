/*
 * Asks the user for a map key and keeps the typed text in m_strKey. The constructor builds the
 * controls and connects them: the link button opens the sign-up page in a browser and leaves the
 * dialog open, while OK goes through OnOK, which stores the text and closes.
 */
#include "CGoogleMapKeyDlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "shellHelpers.h"
#include "uiCtl.h"
#include "uiResource.h"
#include "webmapUiResource.h"

const char* CGoogleMapKeyDlg::SignUpUrl()
{
  return "https://developers.google.com/maps/documentation/javascript/get-api-key";
}

CGoogleMapKeyDlg::CGoogleMapKeyDlg(QWidget* parent) : QDialog(parent)
{
  uiSetDlgId(this, IDD_GMAP_KEY);
  setWindowTitle(uiLoadString(IDS_GMAP_KEY_CAPTION));
  m_prompt = uiMakeLabel(this, IDC_GMAP_KEY_PROMPT, IDS_GMAP_KEY_PROMPT);
  m_edit = uiMakeCtl<QLineEdit>(this, IDC_GMAP_KEY_EDIT);
  m_edit->setMinimumWidth(320);
  m_link = uiMakeCtl<QPushButton>(this, IDC_GMAP_KEY_LINK, uiLoadString(IDS_GMAP_KEY_GET));
  m_link->setFlat(true);
  m_link->setCursor(Qt::PointingHandCursor);
  m_link->setStyleSheet(QStringLiteral("text-align: left; color: #2a6ad8; text-decoration: underline;"));
  m_ok = uiMakeCtl<QPushButton>(this, IDC_BUTTON_OK, uiLoadString(IDS_BUTTON_OK));
  m_ok->setDefault(true);
  auto* grid = new QGridLayout(this);
  grid->addWidget(m_prompt, 0, 0, 1, 2);
  grid->addWidget(m_edit, 1, 0, 1, 2);
  grid->addWidget(m_link, 2, 0);
  grid->addWidget(m_ok, 2, 1);
  connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
  // The converted string is a temporary that lasts until the full expression ends, so the buffer
  // stays valid during the call.
  connect(m_link, &QPushButton::clicked, this, [] { ShellOpen(uiKyStr(QString::fromLatin1(SignUpUrl())).GetBuffer()); });
}

void CGoogleMapKeyDlg::OnOK()
{
  // The text is copied before accept, so m_strKey is ready once the dialog reports success. It is
  // taken unchecked and may be empty.
  m_strKey = m_edit->text();
  accept();
}
