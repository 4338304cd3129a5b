/*
 * Keeps the option sources in a function-local static built on first use, whatever the static
 * initialisation order.
 */
#include "DeviceOptions.h"

DeviceOptionHooks_S& deviceOptionHooks()
{
  static DeviceOptionHooks_S hooks;
  return hooks;
}

void SetDeviceOptions(const DeviceOptions_I* options) { deviceOptionHooks().device = options; }

const DeviceOptions_I& GetDeviceOptions() { return *deviceOptionHooks().device.Get(); }
