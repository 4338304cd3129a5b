// What the application's windows ask of subsystems that sit beside or above
// them (the project manager, the photo manager's display bias, the project
// commands) beyond what the command layer's services give (appServices.h).
// The program shell fills every entry and checks at start-up that none is
// left empty.
#pragma once

#include <functional>

#include "kyWStr.h"

struct ShellHooks_S {
  // Whether a project is open (the project manager's active project).
  std::function<bool()> isProjectOpen;
  // The photo manager's display time-zone bias (minutes, UTC = local + bias).
  std::function<void(int)> setDisplayTimeZoneBias;
  // The workspace set-up of the project manager: workspace folder, program
  // folder and trace callback.
  std::function<void(const kyWChar* workspace, const kyWChar* programFolder)> initProjectManager;
  // The project commands: the first project of the run ("newProject" with the
  // name), opening an archive ("openProject"; true when it opened) and the
  // shut-down command ("exitProg", which ends by calling the application's
  // ShutdownApp and returns its exit code).
  std::function<bool(const kyWChar* name)> newProject;
  std::function<bool(const kyWChar* archive)> openProject;
  // The document's consent to close the main window (it asks to save a
  // modified project); false keeps the window open.
  std::function<bool()> canCloseFrame;
  // "saveProjectAs": true when the project was saved under the name.
  std::function<bool(const kyWChar* name)> saveProjectAs;
  std::function<int()> exitProg;
  // The device and web code's idle hook that pumps events while they wait:
  // in at start-up, out at shut-down.
  std::function<void()> installIdleHook;
  std::function<void()> removeIdleHook;
};

ShellHooks_S& uiShellHooks();
