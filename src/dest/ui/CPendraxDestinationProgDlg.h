// Reduced destination editor (dialog 345): renames one destination (at most
// 7 characters, as the device shows them) and shows its position.
#pragma once

#include "destPropDlg.h"

class CPendraxDestinationProgDlg : public destPropDlg_C {
public:
  static constexpr int kMaxNameLength = 7;

  CPendraxDestinationProgDlg(qelPOI_C* poi, bool isNew, QWidget* parent = nullptr);

  void accept() override;
};
