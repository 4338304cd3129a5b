/*
 * Puts off a pane's refresh while its tab page is hidden. MarkDirty queues a zero timer, Update
 * refreshes at once or only marks the pane, and Flush catches up when the page comes to the front;
 * all refreshes end in i_Run. The dirty flag carries the debt between them, and the queued flag
 * keeps a burst of marks to one timer.
 */
#include "uiTabPane.h"

#include <QTimer>

void TabPaneLink_C::Attach(QWidget* pane, QTabWidget* tabs, std::function<void()> onFront)
{
  // Without this, a second Attach would leave the old container still calling the old onFront.
  QObject::disconnect(m_connection);
  m_pane = pane;
  m_tabs = tabs;
  if (tabs && onFront)
    m_connection = QObject::connect(tabs, &QTabWidget::currentChanged, pane, [this, onFront = std::move(onFront)] {
      if (IsFront())
        onFront();
    });
}

DeferredPane_C::DeferredPane_C(QWidget* pane, std::function<void()> refresh)
    : m_pane(pane), m_refresh(std::move(refresh)), m_alive(std::make_shared<DeferredPane_C*>(this))
{
}

void DeferredPane_C::SetTabContainer(QTabWidget* tabs, std::function<void()> onFront)
{
  m_tab.Attach(m_pane, tabs, [this, onFront = std::move(onFront)] {
    Flush();
    if (onFront)
      onFront();
  });
}

void DeferredPane_C::MarkDirty()
{
  m_dirty = true;
  if (m_queued || !IsFront())
    return;
  m_queued = true;
  std::weak_ptr<DeferredPane_C*> alive = m_alive;
  QTimer::singleShot(0, m_pane, [alive] {
    const auto self = alive.lock();
    if (!self)
      return;
    DeferredPane_C* pane = *self;
    pane->m_queued = false;
    // Put behind another page meanwhile: the page's coming back refreshes.
    if (pane->m_dirty && pane->IsFront())
      pane->i_Run();
  });
}

bool DeferredPane_C::Update(bool force)
{
  if (!force && !IsFront()) {
    m_dirty = true;
    return false;
  }
  i_Run();
  return true;
}

bool DeferredPane_C::ShowNow(bool force)
{
  if (force || IsFront())
    return true;
  m_showPending = true;
  return false;
}

void DeferredPane_C::Flush()
{
  // A MarkDirty timer still queued then finds the pane clean and does nothing.
  if (m_dirty)
    i_Run();
}

void DeferredPane_C::i_Run()
{
  // Cleared first: the refresh may mark the pane again.
  m_dirty = false;
  m_refresh();
}
