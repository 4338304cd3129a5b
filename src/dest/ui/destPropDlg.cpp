/*
 * Gives the destination editors their name box, position labels and closing announcement. The
 * dialog keeps the POI's key and resolves it, and the item behind it, on each use, so it holds no
 * pointer that a rebuild of the items could leave dangling. i_MakePositionBox has to run before
 * i_ShowPosition, whose labels are null until then.
 */
#include "destPropDlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "CDestMgr.h"
#include "CGeoCoord.h"
#include "appUi.h"
#include "destUiResource.h"
#include "optStore.h"
#include "qelRecords.h"
#include "uiCtl.h"
#include "uiStrings.h"
#include "uiUtil.h"

destPropDlg_C::destPropDlg_C(qelPOI_C* poi, bool isNew, int dialogId, QWidget* parent)
    : QDialog(parent), m_poi(poi ? poi->GetKey() : qelObjKey_S()), m_isNew(isNew)
{
  // The editors hear no event; the subscription gives them their sender id.
  m_events.Subscribe([](int32_t, void*) {});
  uiSetDlgId(this, dialogId);
  setWindowTitle(uiLoadString(IDS_DESTPROP_CAPTION));
  m_name = uiMakeCtl<QLineEdit>(this, IDC_DEST_NAME);
}

QString destPropDlg_C::FormatCoord(double value, int kind)
{
  return QString::fromUtf8(CGeoCoord::DisplayText(value, GeoCoordKind(kind), optGetLatLongUnit() == 0).GetBuffer());
}

qelPOI_C* destPropDlg_C::i_POI() const
{
  return qelResolveAs<qelPOI_C>(m_poi, qelUT_POI);
}

CDestItem* destPropDlg_C::i_Item() const
{
  qelPOI_C* poi = i_POI();
  return poi ? CDestMgr::g_DestMgr().FindByPOI(poi) : nullptr;
}

QGroupBox* destPropDlg_C::i_MakePositionBox()
{
  // The labels start as children of the dialog; adding them to the grid layout moves them under
  // the group.
  m_latitude = uiMakeCtl<QLabel>(this, IDC_DEST_LATITUDE);
  m_longitude = uiMakeCtl<QLabel>(this, IDC_DEST_LONGITUDE);
  auto* gps = new QGroupBox(uiLoadString(IDS_PM_GPS_INFO), this);
  uiSetCtlId(gps, IDC_DEST_GPS_GROUP);
  auto* grid = new QGridLayout(gps);
  grid->addWidget(uiMakeLabel(gps, IDC_DEST_LATITUDE_LABEL, IDS_LATITUDE_LABEL), 0, 0);
  grid->addWidget(m_latitude, 0, 1);
  grid->addWidget(uiMakeLabel(gps, IDC_DEST_LONGITUDE_LABEL, IDS_LONGITUDE_LABEL), 1, 0);
  grid->addWidget(m_longitude, 1, 1);
  grid->setColumnStretch(1, 1);
  return gps;
}

void destPropDlg_C::i_ShowPosition(const qelPOI_C& poi)
{
  const kyGeoPoint_S at = poi.GetCoord();
  m_latitude->setText(FormatCoord(at.lat, GeoCoordLatitude));
  m_longitude->setText(FormatCoord(at.lon, GeoCoordLongitude));
}

bool destPropDlg_C::i_CheckName(const kyWStr_C& name, int maxLength)
{
  // With maxLength 10, ten characters pass and eleven are refused; the length is tested before the
  // characters are looked at.
  if (name.IsEmpty() || name.GetLength() > maxLength || !CDestMgr::IsValidText(name.GetBuffer()) ||
      !CDestRoute::IsBalanced(name.GetBuffer())) {
    i_Refuse(m_name);
    return false;
  }
  return true;
}

void destPropDlg_C::i_Refuse(QLineEdit* edit)
{
  // The message comes first, so the focus set afterwards is not lost to its window.
  AppMessageBox(uiLoadKyString(IDS_DEST_INVALID_NAME).GetBuffer(), MB_OK);
  edit->selectAll();
  edit->setFocus();
}

void destPropDlg_C::i_Announce(qelPOI_C* poi, bool changed)
{
  // A new destination is announced even when no field changed, an existing one only after a
  // change, and a null POI never.
  if (poi && (changed || m_isNew))
    m_events.Fire<DBModified>(evDBModified_S{DBModRecord, poi->GetKey(), 0});
}
