#include "uiDeviceHooks.h"

#include <QCoreApplication>
#include <QEventLoop>

#include "devClock.h"
#include "kyCmdRegistry.h"

namespace {

void PumpEvents(void*)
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

}  // namespace

void uiInstallDeviceIdleHook() { devSetIdleHook(PumpEvents, nullptr); }

void uiRemoveDeviceIdleHook() { devSetIdleHook(nullptr, nullptr); }
