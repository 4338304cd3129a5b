// The options the device code reads. They live in the command layer's options
// store; until an application installs its own source, the defaults apply.
#pragma once

class DeviceOptions_I {
public:
  virtual ~DeviceOptions_I() = default;
  // Find the logger's port by scanning the USB-serial ports.
  virtual bool GetGPSAutoScan() const { return true; }
  // COM port number used when not scanning.
  virtual int GetGPSComPort() const { return 2; }
};

// The installed source (null restores the defaults); not owned.
void SetDeviceOptions(const DeviceOptions_I* options);
const DeviceOptions_I& GetDeviceOptions();
