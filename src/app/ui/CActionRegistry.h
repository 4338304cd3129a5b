// Command routing of the windows.
//
// Every menu item, toolbar button and accelerator is a command id. A command
// goes along the route view, document, frame, application: the first link
// with a handler for the id runs it. Before a menu is shown (and after every
// command) each of its items asks the same route for its state: the first
// link with an update handler sets it; without one the item is enabled
// exactly when some link handles the command. So an item whose subsystem has
// not put a handler in the route is shown disabled.
#pragma once

#include <QObject>

#include <functional>
#include <map>

class QAction;
class QMenu;
class QWidget;

// The state an update handler sets for one command.
class CCmdUI {
public:
  explicit CCmdUI(unsigned id) : m_nID(id) {}
  void Enable(bool on = true) { m_enabled = on; }
  // 0 clear, 1 checked; makes the item a check item.
  void SetCheck(int check) { m_checkable = true; m_checked = check != 0; }

  unsigned m_nID;
  bool m_enabled = true;
  bool m_checkable = false;
  bool m_checked = false;
};

// One link of the route: command and update handlers by id.
class CCmdTarget {
public:
  typedef std::function<void()> Handler_T;
  typedef std::function<void(CCmdUI&)> Updater_T;

  void OnCommand(unsigned id, Handler_T handler) { m_handlers[id] = std::move(handler); }
  void OnUpdate(unsigned id, Updater_T updater) { m_updaters[id] = std::move(updater); }
  // Both at once, for the common case.
  void On(unsigned id, Handler_T handler, Updater_T updater)
  {
    OnCommand(id, std::move(handler));
    if (updater)
      OnUpdate(id, std::move(updater));
  }
  void Remove(unsigned id)
  {
    m_handlers.erase(id);
    m_updaters.erase(id);
  }

  const Handler_T* FindHandler(unsigned id) const;
  const Updater_T* FindUpdater(unsigned id) const;

private:
  std::map<unsigned, Handler_T> m_handlers;
  std::map<unsigned, Updater_T> m_updaters;
};

class CActionRegistry : public QObject {
public:
  enum RouteSlot { RouteView = 0, RouteDocument, RouteFrame, RouteApp, RouteCount };

  // Actions are created as children of the owner (the main window), so their
  // shortcuts work anywhere in it.
  explicit CActionRegistry(QWidget* owner);

  // nullptr empties the slot.
  void SetTarget(RouteSlot slot, CCmdTarget* target) { m_route[slot] = target; }
  CCmdTarget* GetTarget(RouteSlot slot) const { return m_route[slot]; }

  // The action of the id, made on first use; its object name is "cmd_<id>"
  // and its status tip and tooltip come from the id's string.
  QAction* Action(unsigned id);
  QAction* FindAction(unsigned id) const;

  // Runs the command along the route as one command of the registry (queued
  // while another command runs); false when no link handles it.
  bool Route(unsigned id);
  // The state of the command along the route.
  CCmdUI Query(unsigned id) const;
  void UpdateAction(QAction* action);
  // Every item of the menu and its sub-menus.
  void UpdateMenu(QMenu* menu);
  // Every action made so far.
  void UpdateAll();
  // Refreshes the menu's items whenever it is about to be shown.
  void WatchMenu(QMenu* menu);

private:
  const CCmdTarget::Handler_T* i_FindHandler(unsigned id) const;

  QWidget* m_owner;
  CCmdTarget* m_route[RouteCount] = {};
  std::map<unsigned, QAction*> m_actions;
};

// The command id an action stands for; 0 for none.
unsigned uiActionId(const QAction* action);
