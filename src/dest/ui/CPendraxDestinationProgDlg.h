// Reduced destination editor (dialog 345): renames one destination (at most
// 7 characters, as the device shows them) and shows its position.
#pragma once

#include <QDialog>

#include "qelObj.h"

class QLabel;
class QLineEdit;
class qelPOI_C;

class CPendraxDestinationProgDlg : public QDialog {
public:
  static constexpr int kMaxNameLength = 7;

  CPendraxDestinationProgDlg(qelPOI_C* poi, bool isNew, QWidget* parent = nullptr);
  ~CPendraxDestinationProgDlg() override;

  void accept() override;

private:
  qelObjKey_S m_poi;
  bool m_isNew;
  int32_t m_listenerId = 0;
  QLineEdit* m_name;
  QLabel* m_latitude;
  QLabel* m_longitude;
};
