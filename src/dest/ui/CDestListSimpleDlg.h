// Destination list panel (dialog 575): every destination of the open
// project with its position, and a tool row (write to device, read from
// device, remove). It follows the application through the event hub, and
// refills on every reload of the manager's items, whose pointers the grid
// holds. No window hosts it.
#pragma once

#include "destListPane.h"

class CDestListSimpleDlg : public destListPane_C {
public:
  explicit CDestListSimpleDlg(QWidget* parent = nullptr);

  void OnWriteToDevice();
  void OnReadFromDevice() {}
};
