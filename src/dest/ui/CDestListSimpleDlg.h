// Destination list panel (dialog 575): every destination of the open
// project with its position, and a tool row (write to device, read from
// device, remove). It follows the application through the event hub, and
// refills on every reload of the manager's items, whose pointers the grid
// holds. No window hosts it.
#pragma once

#include <QWidget>

#include "qelObj.h"

class CDestGridListWnd;
class QToolButton;
class qelPOI_C;

class CDestListSimpleDlg : public QWidget {
public:
  explicit CDestListSimpleDlg(QWidget* parent = nullptr);
  ~CDestListSimpleDlg() override;

  void Refresh();
  void SelectPOI(const qelObjKey_S& poi);
  void UpdateButtons();
  void OnWriteToDevice();
  void OnReadFromDevice() {}
  void OnRemove();

  CDestGridListWnd* Grid() const { return m_grid; }
  int32_t ListenerId() const { return m_listenerId; }

private:
  static void OnEvent(int32_t sender, int32_t event, void* data, void* user);
  void i_OnEvent(int32_t sender, int32_t event, void* data);

  CDestGridListWnd* m_grid;
  QToolButton* m_write;
  QToolButton* m_read;
  QToolButton* m_remove;
  qelObjKey_S m_current;
  bool m_inRefresh = false;
  int32_t m_listenerId = 0;
};
