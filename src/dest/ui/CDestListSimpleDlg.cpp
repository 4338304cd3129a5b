/*
 * Shows a plain destination list with a small tool row and leaves filling, selection and removal
 * to its base class. The constructor builds the grid first, since the layout needs it, and fills
 * it last, once the buttons are wired.
 */
#include "CDestListSimpleDlg.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "CDestGridListWnd.h"
#include "CDestMgr.h"
#include "destListActions.h"
#include "destUiResource.h"
#include "uiCtl.h"

CDestListSimpleDlg::CDestListSimpleDlg(QWidget* parent)
    : destListPane_C(parent, IDD_DEST_LIST_PANEL, u">>CEventTrigger::ProjectChange => CDestListSimpleDlg\n", nullptr)
{
  i_MakeGrid(false);
  QToolButton* write = uiMakeIconButton<QToolButton>(this, IDC_DEST_WRITE_DEVICE, QStyle::SP_ArrowUp, IDS_DESTLIST_WRITE_DEVICE);
  QToolButton* read = uiMakeIconButton<QToolButton>(this, IDC_DEST_READ_DEVICE, QStyle::SP_ArrowDown, IDS_DESTLIST_READ_DEVICE);
  QToolButton* remove = uiMakeIconButton<QToolButton>(this, IDC_DEST_REMOVE, QStyle::SP_TrashIcon, IDS_DESTLIST_REMOVE);
  auto* tools = new QHBoxLayout;
  tools->addWidget(write);
  tools->addWidget(read);
  tools->addStretch();
  tools->addWidget(remove);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(tools);
  layout->addWidget(m_grid, 1);
  connect(write, &QToolButton::clicked, this, [this] { OnWriteToDevice(); });
  connect(read, &QToolButton::clicked, this, [this] { OnReadFromDevice(); });
  connect(remove, &QToolButton::clicked, this, [this] { OnRemove(); });
  i_EnableWithSelection({remove});
  Refresh();
  UpdateButtons();
}

// With no destinations in the manager the count is 0 and no progress is shown. The count comes
// from the manager, not from the grid, so the selection plays no part.
void CDestListSimpleDlg::OnWriteToDevice()
{
  std::vector<CDestItem*> all;
  if (CDestMgr::g_DestMgr().GetAllDests(all) == 0)
    return;
  destShowConnectingProgress();
}
