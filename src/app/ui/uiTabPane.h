// A pane docked as one page of a tab container (the frame's right dock): it is
// in front only while its page is the current one, and it hears when its page
// comes to the front, so a pane behind another page can put off its work.
#pragma once

#include <QPointer>
#include <QTabWidget>

#include <functional>

class TabPaneLink_C {
public:
  // Links the pane to the container (null: not docked, always in front).
  // onFront runs each time the pane's page becomes the current one.
  void Attach(QWidget* pane, QTabWidget* tabs, std::function<void()> onFront = {});
  bool IsFront() const { return !m_tabs || m_tabs->currentWidget() == m_pane; }
  bool IsDocked() const { return !m_tabs.isNull(); }

private:
  QWidget* m_pane = nullptr;
  QPointer<QTabWidget> m_tabs;
  QMetaObject::Connection m_connection;
};
