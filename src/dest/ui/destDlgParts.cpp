/*
 * Makes the shared button row and separator as children of the given dialog, which thereby owns
 * the widgets, while the caller places the returned pieces in its layout.
 */
#include "destDlgParts.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>

#include "destUiResource.h"
#include "uiCtl.h"

QHBoxLayout* destMakeOkCancel(QDialog* dlg, QPushButton** okOut)
{
  auto* ok = uiMakeCtl<QPushButton>(dlg, IDC_BUTTON_OK, uiLoadString(IDS_BUTTON_OK));
  // Enter presses OK unless another button has the focus.
  ok->setDefault(true);
  auto* cancel = uiMakeCtl<QPushButton>(dlg, IDC_BUTTON_CANCEL, uiLoadString(IDS_BUTTON_CANCEL));
  QObject::connect(ok, &QPushButton::clicked, dlg, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, dlg, &QDialog::reject);
  auto* row = new QHBoxLayout;
  // The stretch must come first to push both buttons right.
  row->addStretch();
  row->addWidget(ok);
  row->addWidget(cancel);
  if (okOut)
    *okOut = ok;
  return row;
}

QFrame* destMakeSeparator(QWidget* parent)
{
  auto* line = uiMakeCtl<QFrame>(parent, IDC_DEST_SEPARATOR);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  return line;
}
