#include "CPendraxDestinationProgDlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "CDestMgr.h"
#include "CDestinationProgDlg.h"
#include "CEventTrigger.h"
#include "CGeoCoord.h"
#include "appUi.h"
#include "qelRecords.h"
#include "resource.h"
#include "uiCtl.h"
#include "uiResource.h"
#include "uiStrings.h"
#include "uiUtil.h"

namespace {

constexpr int kDialogId = 345;

void OnEvent(int32_t, int32_t, void*, void*) {}

}  // namespace

CPendraxDestinationProgDlg::CPendraxDestinationProgDlg(qelPOI_C* poi, bool isNew, QWidget* parent)
    : QDialog(parent), m_poi(poi ? poi->GetKey() : qelObjKey_S()), m_isNew(isNew)
{
  m_listenerId = CEventTrigger::g_EventTrigger().Subscribe(OnEvent, this);
  uiSetDlgId(this, kDialogId);
  setWindowTitle(uiLoadString(IDS_DESTPROP_CAPTION));
  m_name = uiMakeCtl<QLineEdit>(this, 1194);
  m_latitude = uiMakeCtl<QLabel>(this, 1198);
  m_longitude = uiMakeCtl<QLabel>(this, 1199);
  auto* nameRow = new QHBoxLayout;
  nameRow->addWidget(uiMakeLabel(this, 1193, IDS_NAME_LABEL));
  nameRow->addWidget(m_name, 1);
  auto* gps = new QGroupBox(uiLoadString(IDS_PM_GPS_INFO), this);
  uiSetCtlId(gps, 1220);
  auto* grid = new QGridLayout(gps);
  grid->addWidget(uiMakeLabel(gps, 1098, IDS_LATITUDE_LABEL), 0, 0);
  grid->addWidget(m_latitude, 0, 1);
  grid->addWidget(uiMakeLabel(gps, 1097, IDS_LONGITUDE_LABEL), 1, 0);
  grid->addWidget(m_longitude, 1, 1);
  grid->setColumnStretch(1, 1);
  auto* ok = new QPushButton(uiLoadString(IDS_BUTTON_OK), this);
  uiSetCtlId(ok, IDC_BUTTON_OK);
  ok->setDefault(true);
  auto* cancel = new QPushButton(uiLoadString(IDS_BUTTON_CANCEL), this);
  uiSetCtlId(cancel, IDC_BUTTON_CANCEL);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(nameRow);
  layout->addWidget(gps);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  if (qelPOI_C* p = qelResolveAs<qelPOI_C>(m_poi, qelUT_POI)) {
    if (CDestItem* item = CDestMgr::g_DestMgr().FindByPOI(p))
      m_name->setText(uiQStr(item->GetName()));
    const kyGeoPoint_S at = p->GetCoord();
    m_latitude->setText(CDestinationProgDlg::FormatCoord(at.lat, GeoCoordLatitude));
    m_longitude->setText(CDestinationProgDlg::FormatCoord(at.lon, GeoCoordLongitude));
  }
  m_name->selectAll();
  m_name->setFocus();
}

CPendraxDestinationProgDlg::~CPendraxDestinationProgDlg()
{
  CEventTrigger::g_EventTrigger().Unsubscribe(m_listenerId);
}

void CPendraxDestinationProgDlg::accept()
{
  const kyWStr_C name = uiKyStr(m_name->text());
  if (name.IsEmpty() || name.GetLength() > kMaxNameLength || !CDestMgr::IsValidText(name.GetBuffer()) ||
      !CDestRoute::IsBalanced(name.GetBuffer())) {
    AppMessageBox(uiLoadKyString(IDS_DEST_INVALID_NAME).GetBuffer(), MB_OK);
    m_name->selectAll();
    m_name->setFocus();
    return;
  }
  qelPOI_C* poi = qelResolveAs<qelPOI_C>(m_poi, qelUT_POI);
  CDestItem* item = poi ? CDestMgr::g_DestMgr().FindByPOI(poi) : nullptr;
  bool changed = false;
  if (item && !(name == poi->GetName())) {
    item->SetName(name.GetBuffer());
    changed = true;
  }
  if (poi && (changed || m_isNew)) {
    evDBModified_S ev{DBModRecord, poi->GetKey(), 0};
    CEventTrigger::g_EventTrigger().Fire<DBModified>(m_listenerId, ev);
  }
  QDialog::accept();
}
