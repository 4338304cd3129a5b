#include "uiDeviceHooks.h"

#include <QCoreApplication>
#include <QEventLoop>

#include "kyCmdRegistry.h"
#include "kyIdle.h"

namespace {

void PumpEvents()
{
  // An event handled here may start a device wait of its own, whose idle
  // calls would nest event loops without end: the inner wait just waits.
  static bool busy = false;
  if (busy || !QCoreApplication::instance())
    return;
  busy = true;
  // Commands that arrive here wait for the one that is waiting.
  kyCmdPumpScope_C pumping;
  QCoreApplication::processEvents(QEventLoop::AllEvents, kDeviceIdleMaxMs);
  busy = false;
}

void DoNothing() {}

}  // namespace

void uiInstallDeviceIdleHook() { idleHooks().pump = PumpEvents; }

void uiStopDeviceIdlePump() { idleHooks().pump = DoNothing; }
