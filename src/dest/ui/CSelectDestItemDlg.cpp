/*
 * Fills one checkable grid from the caller's item pointers and later reads the ticked ones back
 * from it.
 */
#include "CSelectDestItemDlg.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "CDestGridListWnd.h"
#include "destDlgParts.h"
#include "destUiResource.h"
#include "shellHelpers.h"
#include "uiCtl.h"

CSelectDestItemDlg::CSelectDestItemDlg(const std::vector<CDestItem*>& items, QWidget* parent) : QDialog(parent)
{
  uiSetDlgId(this, IDD_SELECT_DEST);
  setWindowTitle(uiLoadString(IDS_SELDEST_CAPTION));
  auto* prompt = uiMakeLabel(this, IDC_SELDEST_PROMPT, IDS_SELDEST_PROMPT);
  m_grid = new CDestGridListWnd(true, true, true, false, this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(prompt);
  layout->addWidget(m_grid, 1);
  layout->addWidget(destMakeSeparator(this));
  // Sets m_ok, which has no value until then, so this must come before the enable step.
  layout->addLayout(destMakeOkCancel(this, &m_ok));
  RedrawMapView();
  m_grid->Fill(items);
  // Decided once: ticking rows later does not change it.
  std::vector<CDestItem*> checked;
  // With nothing ticked after the fill, as for an empty item list, OK stays disabled.
  m_ok->setEnabled(m_grid->GetCheckedItems(checked) > 0);
}

int CSelectDestItemDlg::GetCheckedItems(std::vector<CDestItem*>& out) const
{
  return m_grid->GetCheckedItems(out);
}
