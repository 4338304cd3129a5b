/*
 * Builds two name prompts out of numbered controls and decides what their OK button lets through.
 * Each constructor lays out its controls first and fills in their texts afterwards; OK then
 * reaches the class's own accept(), which refuses an empty or untouched entry through
 * uiIsGivenName and leaves the window open. The rename side only hands the name back and leaves
 * the renaming to its caller, while the save side runs the save itself and closes only when that
 * succeeds.
 */
#include "CRenameDlg.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "appUi.h"
#include "resStrings.h"
#include "shellHelpers.h"
#include "uiCtl.h"
#include "uiResource.h"
#include "uiShellHooks.h"
#include "uiStrings.h"
#include "uiUtil.h"

namespace {

// The row has no parent until the caller adds it to a layout. The leading stretch takes up the
// spare width and keeps both buttons together at the end.
QHBoxLayout* Buttons(QPushButton* ok, QPushButton* cancel)
{
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(ok);
  row->addWidget(cancel);
  return row;
}

QFrame* Line(QWidget* parent)
{
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  return line;
}

// The rename dialog's message comes in the system's language, the way the
// framework's own string loader picks it; Save As uses the chosen one.
void MustGiveName(bool systemLanguage)
{
  kyWStr_C text;
  if (systemLanguage)
    LoadSystemLangString(IDS_YOU_MUST_GIVE_NAME, text);
  else
    text = uiLoadKyString(IDS_YOU_MUST_GIVE_NAME);
  AppMessageBox(text.GetBuffer(), MB_OK);
}

}  // namespace

// The prompt is looked up in the interface language at each call, so it matches what CSaveAsDlg
// put in its box as long as the language has not changed in between.
bool uiIsGivenName(const QString& text)
{
  return !text.isEmpty() && text != uiLoadString(IDS_ENTER_NAME);
}

// ---- CRenameDlg -------------------------------------------------------------

CRenameDlg::CRenameDlg(const kyWChar* oldName, QWidget* parent) : QDialog(parent), m_oldName(oldName)
{
  uiSetDlgId(this, IDD_RENAME);
  m_oldLabel = uiMakeCtl<QLabel>(this, IDC_RENAME_OLD_LABEL);
  m_oldValue = uiMakeCtl<QLabel>(this, IDC_RENAME_OLD_NAME);
  m_newLabel = uiMakeCtl<QLabel>(this, IDC_RENAME_NEW_LABEL);
  m_edit = uiMakeCtl<QLineEdit>(this, IDC_RENAME_NEW_NAME);
  m_edit->setMinimumWidth(190);
  m_ok = uiMakeCtl<QPushButton>(this, IDC_BUTTON_OK);
  m_ok->setDefault(true);
  m_cancel = uiMakeCtl<QPushButton>(this, IDC_BUTTON_CANCEL);
  auto* grid = new QGridLayout;
  grid->addWidget(m_oldLabel, 0, 0);
  grid->addWidget(m_oldValue, 0, 1);
  grid->addWidget(m_newLabel, 1, 0);
  grid->addWidget(m_edit, 1, 1);
  grid->setColumnStretch(1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(Line(this));
  layout->addLayout(Buttons(m_ok, m_cancel));
  // QDialog::accept is virtual, so this connection runs the override below with its check of the
  // name.
  connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

  RedrawMapView();
  m_oldValue->setText(uiQStr(m_oldName));
  m_edit->setText(uiQStr(m_oldName));
  // With the old name selected, typing replaces it. OK without typing gives the old name back as
  // the new one, which the caller has to expect.
  m_edit->selectAll();
  m_edit->setFocus();
  m_newName.Empty();
  setWindowTitle(uiLoadString(IDS_RENAME));
  m_oldLabel->setText(uiLoadString(IDS_OLD_NAME));
  m_newLabel->setText(uiLoadString(IDS_NEW_NAME));
  m_ok->setText(uiLoadString(IDS_BUTTON_OK));
  m_cancel->setText(uiLoadString(IDS_BUTTON_CANCEL));
}

void CRenameDlg::accept()
{
  const QString text = m_edit->text();
  if (!uiIsGivenName(text)) {
    MustGiveName(true);
    return;
  }
  m_newName = uiKyStr(text);
  QDialog::accept();
}

// ---- CSaveAsDlg --------------------------------------------------------------

CSaveAsDlg::CSaveAsDlg(QWidget* parent) : QDialog(parent)
{
  uiSetDlgId(this, IDD_SAVE_AS);
  // The dialog can take the keyboard focus itself, which is what lets focusInEvent pass it on to
  // the name box.
  setFocusPolicy(Qt::StrongFocus);
  m_label = uiMakeCtl<QLabel>(this, IDC_SAVE_AS_LABEL);
  m_edit = uiMakeCtl<QLineEdit>(this, IDC_SAVE_AS_NAME);
  m_edit->setMinimumWidth(175);
  m_ok = uiMakeCtl<QPushButton>(this, IDC_BUTTON_OK);
  m_ok->setDefault(true);
  m_cancel = uiMakeCtl<QPushButton>(this, IDC_BUTTON_CANCEL);
  auto* row = new QHBoxLayout;
  row->addWidget(m_label);
  row->addWidget(m_edit, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addWidget(Line(this));
  layout->addLayout(Buttons(m_ok, m_cancel));
  connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

  RedrawMapView();
  setWindowTitle(uiLoadString(IDS_SAVEAS_CAPTION));
  m_label->setText(uiLoadString(IDS_SAVEAS_PROJECT_NAME));
  m_ok->setText(uiLoadString(IDS_BUTTON_OK));
  m_cancel->setText(uiLoadString(IDS_BUTTON_CANCEL));
  m_edit->setText(uiLoadString(IDS_ENTER_NAME));
  m_edit->selectAll();
  m_edit->setFocus();
}

void CSaveAsDlg::focusInEvent(QFocusEvent* event)
{
  QDialog::focusInEvent(event);
  m_edit->setFocus();
}

void CSaveAsDlg::accept()
{
  const QString text = m_edit->text();
  if (!uiIsGivenName(text)) {
    MustGiveName(false);
    return;
  }
  // Stored before the save is tried, so after a failed save and then Cancel it still holds that
  // name; it counts only when the dialog was accepted.
  m_projectName = uiKyStr(text);
  // A failed save keeps the dialog open; the project commands said why.
  if (uiShellHooks().saveProjectAs(m_projectName.GetBuffer()))
    QDialog::accept();
}
