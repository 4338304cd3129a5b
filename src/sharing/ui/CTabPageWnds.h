// The tab page container of the sharing dialogs: a browser window goes in
// as its only page, and the page it activates gets the keyboard focus.
#pragma once

#include <QTabWidget>

class CTabPageWnds : public QTabWidget {
public:
  explicit CTabPageWnds(QWidget* parent = nullptr);

  // Puts the window in at the end as a page with that title (no icon).
  int InsertPage(QWidget* page, const QString& title);
};
