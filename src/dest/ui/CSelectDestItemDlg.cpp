#include "CSelectDestItemDlg.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "CDestGridListWnd.h"
#include "appUi.h"
#include "resource.h"
#include "shellHelpers.h"
#include "uiCtl.h"
#include "uiResource.h"
#include "uiStrings.h"
#include "uiUtil.h"

CSelectDestItemDlg::CSelectDestItemDlg(const std::vector<CDestItem*>& items, QWidget* parent) : QDialog(parent)
{
  uiSetDlgId(this, 313);
  setWindowTitle(uiLoadString(IDS_SELDEST_CAPTION));
  auto* prompt = new QLabel(uiLoadString(IDS_SELDEST_PROMPT), this);
  uiSetCtlId(prompt, 1321);
  m_grid = new CDestGridListWnd(true, true, true, false, this);
  auto* line = uiMakeCtl<QFrame>(this, 1079);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  m_ok = new QPushButton(uiLoadString(IDS_BUTTON_OK), this);
  uiSetCtlId(m_ok, IDC_BUTTON_OK);
  m_ok->setDefault(true);
  auto* cancel = new QPushButton(uiLoadString(IDS_BUTTON_CANCEL), this);
  uiSetCtlId(cancel, IDC_BUTTON_CANCEL);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(m_ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(prompt);
  layout->addWidget(m_grid, 1);
  layout->addWidget(line);
  layout->addLayout(buttons);
  connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  RedrawMapView();
  m_grid->Fill(items);
  // Decided once: ticking rows later does not change it.
  std::vector<CDestItem*> checked;
  m_ok->setEnabled(m_grid->GetCheckedItems(checked) > 0);
}

int CSelectDestItemDlg::GetCheckedItems(std::vector<CDestItem*>& out) const
{
  return m_grid->GetCheckedItems(out);
}
