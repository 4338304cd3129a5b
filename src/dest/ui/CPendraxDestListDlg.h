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

#include "destListPane.h"

class CDestRoute;
class QGroupBox;
class QListWidget;
class QToolButton;

class CPendraxDestListDlg : public destListPane_C {
public:
  static constexpr int kMargin = 3;
  static constexpr int kButtonSize = 20;
  static constexpr int kRoutePartHeight = 150;

  explicit CPendraxDestListDlg(QWidget* parent = nullptr);

  // Refills the grid and the route list; the route, when given and listed,
  // is selected.
  void Refresh(const CDestRoute* select = nullptr);

  void OnImport() { i_ImportFiles(); }
  void OnExport();
  void OnWriteToDevice();
  void OnReadFromDevice();
  void OnProperties();
  void OnAddRoute();
  void OnRouteProperties();
  void OnRemoveRoute();
  void OnRouteSelChange();

  QListWidget* RouteList() const { return m_routes; }
  // The route of the selected entry, or null.
  CDestRoute* SelectedRoute() const;

protected:
  void resizeEvent(QResizeEvent* event) override;
  // The route list and the route text follow every refill of the grid.
  void i_AfterFill(const std::vector<CDestItem*>& all) override;

private:
  void i_Layout();
  // Runs one transfer under the progress window; its result.
  template <typename Transfer>
  int i_RunDeviceOperation(Transfer transfer);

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
  // The route Refresh was asked to select, while it runs.
  const CDestRoute* m_routeToSelect = nullptr;
  bool m_deviceBusy = false;
};
