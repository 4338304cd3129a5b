#include "uiDeviceHooks.h"

#include <QCoreApplication>
#include <QEventLoop>

#include "devClock.h"
#include "kyCmdRegistry.h"
#include "platHttp.h"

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

// Web requests wait on the GUI thread too: the same pump keeps the progress
// dialog painting and its Cancel heard.
void PumpForHttp() { PumpEvents(nullptr); }

}  // namespace

void uiInstallDeviceIdleHook()
{
  devSetIdleHook(PumpEvents, nullptr);
  plat::SetHttpIdleHook(PumpForHttp);
}

void uiRemoveDeviceIdleHook()
{
  devSetIdleHook(nullptr, nullptr);
  plat::SetHttpIdleHook(nullptr);
}
