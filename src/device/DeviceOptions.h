// The options the device code reads. They live in the command layer's options
// store; the application installs its source, and the program's start-up
// check sees that it did. The methods' own values are the built-in ones.
#pragma once

#include "kyHook.h"

class AgpsOptions_I;

class DeviceOptions_I {
public:
  virtual ~DeviceOptions_I() = default;
  // Find the logger's port by scanning the USB-serial ports.
  virtual bool GetGPSAutoScan() const { return true; }
  // COM port number used when not scanning.
  virtual int GetGPSComPort() const { return 2; }
};

// device: the logger connection's options; agps: the AGPS servers' (see
// AgpsDownload.h). Not owned.
#define DEVICE_OPTION_HOOKS_ENTRIES(X) \
  X(device, const DeviceOptions_I*)    \
  X(agps, const AgpsOptions_I*)
struct DeviceOptionHooks_S {
  KY_HOOKS("DeviceOptionHooks_S", DEVICE_OPTION_HOOKS_ENTRIES)
};
DeviceOptionHooks_S& deviceOptionHooks();

void SetDeviceOptions(const DeviceOptions_I* options);
// The installed source; the process stops when none is.
const DeviceOptions_I& GetDeviceOptions();
