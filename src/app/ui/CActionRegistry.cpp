/*
 * Connects Qt actions with the handlers on the command route. A triggered action reaches Route
 * through the event queue, Route hands the call to the command registry, and after the handler has
 * run the actions are refreshed through Query. The route holds plain pointers it does not own, so
 * a target must be taken out of its slot with SetTarget before it is destroyed.
 */
#include "CActionRegistry.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include "kyCmdRegistry.h"
#include "uiStrings.h"

// The pointer leads into the map: it holds until the id is removed, and registering the id again
// replaces the function behind it.
const CCmdTarget::Handler_T* CCmdTarget::FindHandler(unsigned id) const
{
  auto it = m_handlers.find(id);
  return it == m_handlers.end() ? nullptr : &it->second;
}

const CCmdTarget::Updater_T* CCmdTarget::FindUpdater(unsigned id) const
{
  auto it = m_updaters.find(id);
  return it == m_updaters.end() ? nullptr : &it->second;
}

unsigned uiActionId(const QAction* action)
{
  return action ? action->data().toUInt() : 0;
}

CActionRegistry::CActionRegistry(QWidget* owner) : QObject(owner), m_owner(owner) {}

QAction* CActionRegistry::FindAction(unsigned id) const
{
  auto it = m_actions.find(id);
  return it == m_actions.end() ? nullptr : it->second;
}

QAction* CActionRegistry::Action(unsigned id)
{
  if (QAction* a = FindAction(id))
    return a;
  auto* a = new QAction(m_owner);
  a->setObjectName(QStringLiteral("cmd_%1").arg(id));
  // Must precede UpdateAction, which reads the id back from here and skips an action whose id is
  // 0.
  a->setData(id);
  a->setStatusTip(uiLoadString(id));
  const QString tip = uiLoadTip(id);
  if (!tip.isEmpty())
    a->setToolTip(tip);
  // Queued: a handler that opens a modal dialog must not run inside the
  // menu's own event handling.
  connect(a, &QAction::triggered, this, [this, id] { Route(id); }, Qt::QueuedConnection);
  m_owner->addAction(a);
  m_actions[id] = a;
  UpdateAction(a);
  return a;
}

const CCmdTarget::Handler_T* CActionRegistry::i_FindHandler(unsigned id) const
{
  for (CCmdTarget* target : m_route)
    if (target)
      if (const CCmdTarget::Handler_T* h = target->FindHandler(id))
        return h;
  return nullptr;
}

bool CActionRegistry::Route(unsigned id)
{
  // This first lookup only answers the caller. True means the command was accepted; it may still
  // be waiting when Route returns.
  if (!i_FindHandler(id))
    return false;
  // An item reached while a command waits runs after that command, with
  // the handler the route has then; the registry may outlive its window.
  QPointer<CActionRegistry> self(this);
  g_CmdRegistry()->RunOrQueue([self, id] {
    if (!self)
      return;
    if (const CCmdTarget::Handler_T* h = self->i_FindHandler(id)) {
      // A copy: the handler may replace itself or its target's table.
      CCmdTarget::Handler_T run = *h;
      run();
      // The handler may have closed the window and destroyed the registry with it.
      if (self)
        self->UpdateAll();
    }
  });
  return true;
}

CCmdUI CActionRegistry::Query(unsigned id) const
{
  CCmdUI ui(id);
  // The first updater decides alone, even if the handler sits in another slot; it starts from an
  // enabled, uncheckable state.
  for (CCmdTarget* target : m_route) {
    if (!target)
      continue;
    if (const CCmdTarget::Updater_T* u = target->FindUpdater(id)) {
      (*u)(ui);
      return ui;
    }
  }
  bool handled = false;
  for (CCmdTarget* target : m_route)
    if (target && target->FindHandler(id))
      handled = true;
  ui.Enable(handled);
  return ui;
}

void CActionRegistry::UpdateAction(QAction* action)
{
  const unsigned id = uiActionId(action);
  if (id == 0 || action->isSeparator() || action->menu())
    return;
  const CCmdUI ui = Query(id);
  action->setEnabled(ui.m_enabled);
  // Checkable is switched on here but not off, so an updater that uses SetCheck has to call it at
  // each query or the last mark stays.
  if (ui.m_checkable) {
    action->setCheckable(true);
    action->setChecked(ui.m_checked);
  }
}

void CActionRegistry::UpdateMenu(QMenu* menu)
{
  for (QAction* a : menu->actions()) {
    if (a->menu())
      UpdateMenu(a->menu());
    else
      UpdateAction(a);
  }
}

void CActionRegistry::UpdateAll()
{
  for (auto& [id, action] : m_actions)
    UpdateAction(action);
}

void CActionRegistry::WatchMenu(QMenu* menu)
{
  // Qt drops the connection when the menu or the registry is destroyed, so the captured pointers
  // do not outlive them.
  connect(menu, &QMenu::aboutToShow, this, [this, menu] { UpdateMenu(menu); });
}
