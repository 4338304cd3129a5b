#include "CDestListSimpleDlg.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "CDestGridListWnd.h"
#include "CDestMgr.h"
#include "CEventTrigger.h"
#include "CPDlg.h"
#include "appUi.h"
#include "debugLog.h"
#include "destListActions.h"
#include "qelRecords.h"
#include "resource.h"
#include "uiCtl.h"
#include "uiStrings.h"
#include "uiUtil.h"

CDestListSimpleDlg::CDestListSimpleDlg(QWidget* parent) : QWidget(parent)
{
  m_listenerId = CEventTrigger::g_EventTrigger().Subscribe(&CDestListSimpleDlg::OnEvent, this);
  uiSetDlgId(this, 575);
  m_grid = new CDestGridListWnd(false, false, false, true, this);
  m_write = uiMakeIconButton<QToolButton>(this, 1273, QStyle::SP_ArrowUp, IDS_DESTLIST_WRITE_DEVICE);
  m_read = uiMakeIconButton<QToolButton>(this, 1274, QStyle::SP_ArrowDown, IDS_DESTLIST_READ_DEVICE);
  m_remove = uiMakeIconButton<QToolButton>(this, 1306, QStyle::SP_TrashIcon, IDS_DESTLIST_REMOVE);
  auto* tools = new QHBoxLayout;
  tools->addWidget(m_write);
  tools->addWidget(m_read);
  tools->addStretch();
  tools->addWidget(m_remove);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(tools);
  layout->addWidget(m_grid, 1);
  connect(m_write, &QToolButton::clicked, this, [this] { OnWriteToDevice(); });
  connect(m_read, &QToolButton::clicked, this, [this] { OnReadFromDevice(); });
  connect(m_remove, &QToolButton::clicked, this, [this] { OnRemove(); });
  // The grid keeps its selection model across fills.
  connect(m_grid->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateButtons(); });
  Refresh();
  UpdateButtons();
}

CDestListSimpleDlg::~CDestListSimpleDlg()
{
  CEventTrigger::g_EventTrigger().Unsubscribe(m_listenerId);
}

void CDestListSimpleDlg::Refresh()
{
  // Loading may announce a reload, which would refresh again.
  if (m_inRefresh)
    return;
  m_inRefresh = true;
  std::vector<CDestItem*> all;
  CDestMgr::g_DestMgr().GetAllDests(all);
  m_grid->Fill(all);
  m_inRefresh = false;
  SelectPOI(m_current);
}

void CDestListSimpleDlg::SelectPOI(const qelObjKey_S& poi)
{
  m_current = poi;
  m_grid->SelectByPOI(qelResolveAs<qelPOI_C>(poi, qelUT_POI));
  UpdateButtons();
}

void CDestListSimpleDlg::UpdateButtons()
{
  std::vector<CDestItem*> selected;
  m_remove->setEnabled(m_grid->GetSelectedItems(selected) > 0);
}

void CDestListSimpleDlg::OnWriteToDevice()
{
  std::vector<CDestItem*> all;
  if (CDestMgr::g_DestMgr().GetAllDests(all) == 0)
    return;
  destShowConnectingProgress();
}

void CDestListSimpleDlg::OnRemove()
{
  if (destDeleteSelected(*m_grid, m_listenerId))
    Refresh();
}

void CDestListSimpleDlg::OnEvent(int32_t sender, int32_t event, void* data, void* user)
{
  static_cast<CDestListSimpleDlg*>(user)->i_OnEvent(sender, event, data);
}

void CDestListSimpleDlg::i_OnEvent(int32_t sender, int32_t event, void* data)
{
  if (sender == m_listenerId)
    return;
  switch (event) {
  case ProjectChange:
    WriteDebugLog(u">>CEventTrigger::ProjectChange => CDestListSimpleDlg\n");
    Refresh();
    break;
  case DestinationUpdate:
    // The manager rebuilt its items: the grid's rows point at freed ones.
    Refresh();
    break;
  default:
    destListFollowRecords(event, data, [this] { Refresh(); }, [this](const qelObjKey_S& poi) { SelectPOI(poi); });
    break;
  }
}
