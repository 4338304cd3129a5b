/*
 * Renames one destination and shows its position, leaving the checks, the position box and the
 * announcement to destPropDlg_C. The constructor fills the fields from the base's record and item,
 * and accept writes the name back.
 */
#include "CPendraxDestinationProgDlg.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "CDestMgr.h"
#include "destDlgParts.h"
#include "destUiResource.h"
#include "qelRecords.h"
#include "uiCtl.h"
#include "uiStrings.h"

CPendraxDestinationProgDlg::CPendraxDestinationProgDlg(qelPOI_C* poi, bool isNew, QWidget* parent)
    : destPropDlg_C(poi, isNew, IDD_DEVICE_DEST_PROP, parent)
{
  auto* nameRow = new QHBoxLayout;
  nameRow->addWidget(uiMakeLabel(this, IDC_DEST_NAME_LABEL, IDS_NAME_LABEL));
  nameRow->addWidget(m_name, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(nameRow);
  layout->addWidget(i_MakePositionBox());
  layout->addLayout(destMakeOkCancel(this));

  if (qelPOI_C* p = i_POI()) {
    if (CDestItem* item = i_Item())
      m_name->setText(uiQStr(item->GetName()));
    i_ShowPosition(*p);
  }
  m_name->selectAll();
  m_name->setFocus();
}

void CPendraxDestinationProgDlg::accept()
{
  const kyWStr_C name = uiKyStr(m_name->text());
  // A refused name keeps the dialog open with nothing written.
  if (!i_CheckName(name, kMaxNameLength))
    return;
  qelPOI_C* poi = i_POI();
  CDestItem* item = i_Item();
  bool changed = false;
  // An unchanged name is not written again.
  if (item && !(name == poi->GetName())) {
    item->SetName(name.GetBuffer());
    changed = true;
  }
  // Called without a rename as well, with changed false.
  i_Announce(poi, changed);
  QDialog::accept();
}
