// The windows of the device configuration and log commands in the program:
// the installer that puts them in place, and the seams through which they
// reach windows of other parts (the track selection dialog, the speed and
// compass gauges).
#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "devCfgHooks.h"
#include "kyHook.h"

class qelLine_C;

class QDialog;

// Before a device dialog opens: Return presses its default button (the
// button named by `defaultId`) wherever the keyboard is, and the keyboard
// starts on the first setting shown (the default button without one).
void devKeysToDefault(QDialog& dialog, int defaultId = 1);

// The configuration windows' memory line ("??" in place of an unknown figure).
QString devMemoryUsedText(int percent, bool unknown);

// Once per process, before the main frame is made: the logger command object
// in its command slot, the hooks of the commands (progress dialog, login
// dialog, track selection, track list page) and the File menu's device
// commands (32995, 32998, 32996, 32997, 33045, 33034). Later calls change
// nothing.
void InstallDeviceCfgUi();

// The live tracking panel's two gauges.
struct DevGauges_S {
  QWidget* speed = nullptr;    // takes the speed gauge's place (control 1227)
  QWidget* compass = nullptr;  // takes the compass gauge's place (control 1228)
  std::function<void(double kmh)> setSpeed;
  std::function<void(double degrees)> setHeading;
};
// makeGauges: the track part's speed and compass gauges (the installer sets
// them).
#define DEV_CFG_UI_HOOKS_ENTRIES(X) X(makeGauges, DevGauges_S(QWidget* parent))
struct DevCfgUiHooks_S {
  KY_HOOKS("DevCfgUiHooks_S", DEV_CFG_UI_HOOKS_ENTRIES)
};
DevCfgUiHooks_S& devCfgUiHooks();
// The gauges made by the hook; where they lack a widget or a setter, plain
// ones (two labels showing the values).
DevGauges_S devMakeGauges(QWidget* parent);

// The progress dialog of the device commands on CPDlgRunner.
std::unique_ptr<DevProgress_V> devMakeRunnerProgress();

// The main frame's "Config GPS..." command: login when asked, read the
// logger, run the configuration dialog; again after its Reset Device.
void devRunConfigCommand();
