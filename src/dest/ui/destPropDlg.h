// What the two destination editors (property dialog 311 and the reduced
// editor 345) share: the destination they edit, kept by its POI's key; the
// name box and its check; the position in the "GPS Info" group; the OK and
// Cancel row; and the DBModified that announces what OK wrote. Each editor
// has a bus subscription of its own that hears nothing: its id is the
// sender of that announcement.
#pragma once

#include <QDialog>

#include "evSubscription.h"
#include "qelObj.h"

class CDestItem;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class kyWStr_C;
class qelPOI_C;

class destPropDlg_C : public QDialog {
public:
  // Latitude (kind 2) or longitude (kind 1) as the "LatLongUnit" option shows it.
  static QString FormatCoord(double value, int kind);
  int32_t GetListenerId() const { return m_events.Id(); }

protected:
  destPropDlg_C(qelPOI_C* poi, bool isNew, int dialogId, QWidget* parent);

  // The POI while it lives, and its destination item (null when it is none).
  qelPOI_C* i_POI() const;
  CDestItem* i_Item() const;
  // The "GPS Info" group with the latitude and longitude labels.
  QGroupBox* i_MakePositionBox();
  // The POI's position into the two labels.
  void i_ShowPosition(const qelPOI_C& poi);
  // A name the device can take: not empty, at most maxLength characters,
  // each below 256, brackets balanced. Otherwise message 301 and the name
  // box selected for another try.
  bool i_CheckName(const kyWStr_C& name, int maxLength);
  // Message 301; the refused box is selected and gets the focus.
  void i_Refuse(QLineEdit* edit);
  // DBModified {0, POI} when something was written or the destination is new.
  void i_Announce(qelPOI_C* poi, bool changed);

  qelObjKey_S m_poi;
  bool m_isNew;
  QLineEdit* m_name;
  QLabel* m_latitude = nullptr;
  QLabel* m_longitude = nullptr;

private:
  evSubscription_C m_events;
};
