// Device destination and route list page (dialog 343): every destination of
// the open project with its position, every route with its points, ".dst"
// import and export, the reduced destination and route editors, and writing
// both lists into the VOSKARIN device or reading them back. A child page
// without a caption; no window hosts it.
//
// Route edits reach the project on every refresh: the page stores the
// manager's route text in every destination then. The grid and the route
// list hold the manager's item and route pointers, so the page refills on
// every reload of the manager's items.
#pragma once

#include <QWidget>

#include "qelObj.h"

class CDestGridListWnd;
class CDestRoute;
class QGroupBox;
class QListWidget;
class QToolButton;

class CPendraxDestListDlg : public QWidget {
public:
  static constexpr int kMargin = 3;
  static constexpr int kButtonSize = 20;
  static constexpr int kRoutePartHeight = 150;

  explicit CPendraxDestListDlg(QWidget* parent = nullptr);
  ~CPendraxDestListDlg() override;

  // Refills the grid and the route list; the route, when given and listed,
  // is selected.
  void Refresh(const CDestRoute* select = nullptr);
  void UpdateButtons();
  void SelectPOI(const qelObjKey_S& poi);

  void OnImport();
  void OnExport();
  void OnWriteToDevice();
  void OnReadFromDevice();
  void OnProperties();
  void OnRemove();
  void OnAddRoute();
  void OnRouteProperties();
  void OnRemoveRoute();
  void OnRouteSelChange();

  CDestGridListWnd* Grid() const { return m_grid; }
  QListWidget* RouteList() const { return m_routes; }
  // The route of the selected entry, or null.
  CDestRoute* SelectedRoute() const;
  int32_t ListenerId() const { return m_listenerId; }

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  static void OnProjectEvent(int32_t sender, int32_t event, void* data, void* user);
  void i_OnProjectEvent(int32_t sender, int32_t event, void* data);
  void i_Layout();
  // Runs one transfer under the progress window; its result.
  template <typename Transfer>
  int i_RunDeviceOperation(Transfer transfer);

  CDestGridListWnd* m_grid;
  QListWidget* m_routes;
  QGroupBox* m_waypointBox;
  QGroupBox* m_routeBox;
  QToolButton* m_import;
  QToolButton* m_export;
  QToolButton* m_write;
  QToolButton* m_read;
  QToolButton* m_properties;
  QToolButton* m_remove;
  QToolButton* m_addRoute;
  QToolButton* m_routeProperties;
  QToolButton* m_removeRoute;
  qelObjKey_S m_selectedPOI;
  bool m_inRefresh = false;
  bool m_deviceBusy = false;
  int32_t m_listenerId = 0;
};
