// A headless user interface installed for a scope. The program installs its
// windows' interface at start-up and an empty entry stops the process, so a
// test whose code shows a message, asks, chooses a file or shows the wait
// cursor installs this one (as a fixture member or a local) and scripts it.
#pragma once

#include "appUi.h"

namespace testui {

class ScriptedUiScope {
public:
  ScriptedUiScope() : m_previous(appUiHooks().ui ? appUiHooks().ui.Get() : nullptr) { SetAppUi(&m_ui); }
  // Puts back what was installed before (nothing, mostly).
  ~ScriptedUiScope() { SetAppUi(m_previous); }
  ScriptedUiScope(const ScriptedUiScope&) = delete;
  ScriptedUiScope& operator=(const ScriptedUiScope&) = delete;

  ScriptedUi_C& Ui() { return m_ui; }
  ScriptedUi_C* operator->() { return &m_ui; }

private:
  ScriptedUi_C m_ui;
  AppUi_V* m_previous;
};

}  // namespace testui
