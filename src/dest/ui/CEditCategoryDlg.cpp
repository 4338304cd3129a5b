/*
 * Shows the first five category names in edit fields and writes them back through m_categories. OK
 * and the default button both go through i_StoreNames; the default button then also hands the
 * names to the option store and leaves the dialog open. Every way of closing ends in done, which
 * saves the window position that the constructor restores.
 */
#include "CEditCategoryDlg.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "appUi.h"
#include "destDlgParts.h"
#include "destDlgPosition.h"
#include "destUiResource.h"
#include "optStore.h"
#include "shellHelpers.h"
#include "uiCtl.h"
#include "uiStrings.h"
#include "uiUtil.h"

namespace {

// The restore in the constructor and the save in done must use the same entry.
constexpr const kyWChar* kPositionEntry = u"CEditCategoryDlg-Saved-Position";

}  // namespace

// The category source is held by reference, so it must outlive the dialog.
CEditCategoryDlg::CEditCategoryDlg(destCategorySource_V& categories, QWidget* parent)
    : QDialog(parent), m_categories(categories)
{
  uiSetDlgId(this, IDD_EDIT_CATEGORY);
  auto* grid = new QGridLayout;
  for (int i = 0; i < kNames; ++i) {
    // Labels count from 1 while category ids count from 0: the field labelled 1 edits category 0.
    m_labels[i] = new QLabel(QStringLiteral("%1.").arg(i + 1), this);
    uiSetCtlId(m_labels[i], IDC_EDITCAT_FIRST_LABEL + i);
    m_edits[i] = new QLineEdit(this);
    uiSetCtlId(m_edits[i], IDC_EDITCAT_FIRST_NAME + i);
    m_edits[i]->setMinimumWidth(240);
    grid->addWidget(m_labels[i], i, 0);
    grid->addWidget(m_edits[i], i, 1);
  }
  grid->setColumnStretch(1, 1);
  QFrame* line = destMakeSeparator(this);
  m_setDefault = uiMakeCtl<QPushButton>(this, IDC_EDITCAT_SET_DEFAULT);
  m_ok = uiMakeCtl<QPushButton>(this, IDC_BUTTON_OK);
  m_ok->setDefault(true);
  m_cancel = uiMakeCtl<QPushButton>(this, IDC_BUTTON_CANCEL);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(m_setDefault);
  buttons->addStretch();
  buttons->addWidget(m_ok);
  buttons->addWidget(m_cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addStretch();
  layout->addWidget(line);
  layout->addLayout(buttons);
  connect(m_setDefault, &QPushButton::clicked, this, [this] { OnSetAsDefault(); });
  // accept is virtual, so this connection reaches the override below and its name check.
  connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

  destRestorePosition(this, kPositionEntry);
  RedrawMapView();
  for (int i = 0; i < kNames; ++i)
    m_edits[i]->setText(uiQStr(m_categories.GetCategoryName(i)));
  setWindowTitle(uiLoadString(IDS_EDITCAT_CAPTION));
  m_setDefault->setText(uiLoadString(IDS_EDITCAT_SET_DEFAULT));
  m_ok->setText(uiLoadString(IDS_BUTTON_OK));
  m_cancel->setText(uiLoadString(IDS_BUTTON_CANCEL));
}

bool CEditCategoryDlg::IsValidName(const QString& name)
{
  if (name.isEmpty() || name.size() > kMaxNameLength)
    return false;
  for (QChar c : name) {
    // The limit is on the character code: é (233) passes, Ł (321) is refused.
    if (c.unicode() >= 256)
      return false;
  }
  return true;
}

bool CEditCategoryDlg::i_StoreNames()
{
  for (QLineEdit* edit : m_edits) {
    if (!IsValidName(edit->text())) {
      AppMessageBox(uiLoadKyString(IDS_DEST_INVALID_NAME).GetBuffer(), MB_OK);
      edit->selectAll();
      edit->setFocus();
      return false;
    }
  }
  for (int i = 0; i < kNames; ++i)
    m_categories.SetCategoryName(uiKyStr(m_edits[i]->text()).GetBuffer(), i);
  return true;
}

void CEditCategoryDlg::accept()
{
  // After a refused name the dialog stays open, with that field selected for correction.
  if (i_StoreNames())
    QDialog::accept();
}

void CEditCategoryDlg::OnSetAsDefault()
{
  // A refused name stores nothing, in the project nor as the defaults.
  if (!i_StoreNames())
    return;
  std::vector<kyWStr_C> names;
  // The defaults take all categories of the project, not just the five shown. They are read back
  // after i_StoreNames, so they include the new names.
  const int count = m_categories.GetCategoryCount();
  for (int id = 0; id < count; ++id)
    names.push_back(m_categories.GetCategoryName(id));
  optSetDefaultCategory(names);
  // The names are stored: there is nothing left to cancel.
  m_cancel->setEnabled(false);
}

void CEditCategoryDlg::done(int result)
{
  // QDialog's accept and reject both call done, so the position is also saved after Cancel.
  destSavePosition(this, kPositionEntry);
  QDialog::done(result);
}
