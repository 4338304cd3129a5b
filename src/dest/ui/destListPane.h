// What the three destination lists (dialog 310, panel 575 and the device
// page 343) share: the destination grid, which holds the manager's item
// pointers and so is refilled on every reload of the items; the bus
// subscription through which a list follows the project, the destination
// picked elsewhere and the records added, changed or removed elsewhere; the
// destination last selected; the buttons its grid's state enables; and the
// removal and import commands. Each list adds its own controls and work
// around the refill through the hooks below.
#pragma once

#include <QWidget>

#include <vector>

#include "evSubscription.h"
#include "kyWStr.h"
#include "qelObj.h"

class CDestGridListWnd;
class CDestItem;
class qelPOI_C;

class destListPane_C : public QWidget {
public:
  // Refills the grid with every destination and selects the remembered
  // destination again.
  void Refresh();
  // Remembers the destination and focuses its row.
  void SelectPOI(const qelObjKey_S& poi);
  // Enables the buttons by the grid's rows and selection.
  void UpdateButtons();
  // Asks string 308 and deletes the selected destinations, announcing each
  // deletion; then refreshes.
  void OnRemove();

  CDestGridListWnd* Grid() const { return m_grid; }
  int32_t GetListenerId() const { return m_events.Id(); }

protected:
  // The debug trace lines written when the project changes and when the
  // manager reloads its items (null: none).
  destListPane_C(QWidget* parent, int dialogId, const kyWChar* projectChangeTrace,
                 const kyWChar* reloadTrace);

  // The grid: with the Category and Rating columns, or with the coordinate
  // columns. The list builds it where it belongs among its controls.
  CDestGridListWnd* i_MakeGrid(bool ratingAndCategory);
  // The controls the grid's state enables: while it has rows, while at
  // least one row is selected, while exactly one is.
  void i_EnableWithRows(std::vector<QWidget*> controls) { m_withRows = std::move(controls); }
  void i_EnableWithSelection(std::vector<QWidget*> controls) { m_withSelection = std::move(controls); }
  void i_EnableWithOne(std::vector<QWidget*> controls) { m_withOne = std::move(controls); }
  bool i_IsRefreshing() const { return m_inRefresh; }
  // The focused destination's POI, or null.
  qelPOI_C* i_FocusedPOI() const;
  // Asks for destination files, imports them, refreshes and announces it.
  void i_ImportFiles();
  // The manager's destinations changed by this list: refresh and announce.
  void i_AnnounceImport();

  // Hooks of the refill: before the grid is filled, and after it with the
  // destinations it shows.
  virtual void i_BeforeFill() {}
  virtual void i_AfterFill(const std::vector<CDestItem*>&) {}
  // A destination was selected (before the buttons follow).
  virtual void i_Selected(const qelObjKey_S&) {}
  // The number of selected rows, before the buttons follow it.
  virtual void i_SelectionCount(int) {}

  const evSubscription_C& i_Events() const { return m_events; }

  CDestGridListWnd* m_grid = nullptr;
  qelObjKey_S m_currentPOI;

private:
  void i_OnEvent(int32_t event, void* data);

  const kyWChar* m_projectChangeTrace;
  const kyWChar* m_reloadTrace;
  std::vector<QWidget*> m_withRows, m_withSelection, m_withOne;
  bool m_inRefresh = false;
  evSubscription_C m_events;
};
