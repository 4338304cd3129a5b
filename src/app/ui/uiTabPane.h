// Panes docked as pages of a tab container (the frame's docks).
//
// TabPaneLink_C: a pane is in front only while its page is the current one,
// and it hears when its page comes to the front, so a pane behind another
// page can put off its work.
//
// DeferredPane_C: the put-off work itself. A pane marks itself dirty on each
// change it hears; the refresh then runs once, on the next turn of the event
// loop while the pane is in front, or else when its page comes to the front.
// A burst of changes (an undo of a large removal) thus refreshes once, and a
// hidden pane costs nothing until it is looked at.
#pragma once

#include <QPointer>
#include <QTabWidget>

#include <functional>
#include <memory>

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

class DeferredPane_C {
public:
  // pane: the widget whose page counts (the owner keeps this object as a
  // member); refresh: the pane's rebuild. A new pane starts dirty.
  DeferredPane_C(QWidget* pane, std::function<void()> refresh);
  DeferredPane_C(const DeferredPane_C&) = delete;
  DeferredPane_C& operator=(const DeferredPane_C&) = delete;

  // Docks the pane in the container (null: not docked, always in front).
  // When its page comes to the front a put-off refresh runs at once, then
  // onFront (the pane's own catching up beyond the refresh).
  void SetTabContainer(QTabWidget* tabs, std::function<void()> onFront = {});
  bool IsFront() const { return m_tab.IsFront(); }
  bool IsDocked() const { return m_tab.IsDocked(); }
  bool IsDirty() const { return m_dirty; }

  // Marks the pane dirty: one refresh on the next event-loop turn if it is in
  // front then, else when its page comes to the front.
  void MarkDirty();
  // Refreshes at once when the pane is in front (or force), for a caller
  // whose next step reads the result; else marks it dirty. True when the
  // refresh ran.
  bool Update(bool force);
  // Runs a put-off refresh now (the pane got the focus or was shown).
  void Flush();

  // A pane that shows one current item (a photo, a clip) puts that off too
  // while hidden: true when the caller is to show the item now (in front, or
  // force), else the showing waits (IsShowPending) until the pane gets the
  // focus. The pane calls Shown() once it has shown the item.
  bool ShowNow(bool force);
  void Shown() { m_showPending = false; }
  bool IsShowPending() const { return m_showPending; }

private:
  void i_Run();

  QWidget* m_pane;
  std::function<void()> m_refresh;
  TabPaneLink_C m_tab;
  bool m_dirty = true;
  bool m_queued = false;
  bool m_showPending = true;
  // A turn queued by MarkDirty finds this gone when the pane went first.
  std::shared_ptr<DeferredPane_C*> m_alive;
};
