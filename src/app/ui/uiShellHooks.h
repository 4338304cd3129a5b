// What the application's windows ask of subsystems that sit beside or above
// them (the project manager, the photo manager's display bias, the project
// commands) beyond what the command layer's services give (appServices.h).
// The program shell fills every entry and checks at start-up that none is
// left empty.
#pragma once

#include <functional>

#include "kyHook.h"
#include "kyWStr.h"

// isProjectOpen: whether a project is open (the project manager's active project).
// setDisplayTimeZoneBias: the photo manager's display time-zone bias (minutes,
// UTC = local + bias).
// initProjectManager: the workspace set-up of the project manager: workspace
// folder, program folder and trace callback.
// The project commands: the first project of the run ("newProject" with the
// name), opening an archive ("openProject"; true when it opened) and the
// shut-down command ("exitProg", which ends by calling the application's
// ShutdownApp and returns its exit code).
// canCloseFrame: the document's consent to close the main window (it asks to
// save a modified project); false keeps the window open.
// saveProjectAs: true when the project was saved under the name.
#define SHELL_HOOKS_ENTRIES(X)                                                        \
  X(isProjectOpen, bool())                                                            \
  X(setDisplayTimeZoneBias, void(int))                                                \
  X(initProjectManager, void(const kyWChar* workspace, const kyWChar* programFolder)) \
  X(newProject, bool(const kyWChar* name))                                            \
  X(openProject, bool(const kyWChar* archive))                                        \
  X(canCloseFrame, bool())                                                            \
  X(saveProjectAs, bool(const kyWChar* name))                                         \
  X(exitProg, int())
struct ShellHooks_S {
  KY_HOOKS("ShellHooks_S", SHELL_HOOKS_ENTRIES)
};

ShellHooks_S& uiShellHooks();
