// Serial devices found in sysfs: the stand-in for the setup API's device
// enumeration.
//
// Every entry of <root>/class/tty with a "device" link is a port with
// hardware behind it (virtual consoles and pseudo-terminals have none). The
// legacy 8250 ports that the kernel lists whether or not a UART is fitted hang
// off the platform bus and are left out. For each port the driver name and,
// for USB devices, the vendor and product ids and strings are read, and turned
// into the device description Windows would show for that driver, which the
// discovery code matches texts against.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

struct TtyInfo {
  std::string name;         // kernel name, "ttyUSB0"
  std::string devicePath;   // "/dev/ttyUSB0"
  std::string driver;       // "cp210x", "cdc_acm", "serial"...; empty when unknown
  bool usb = false;         // a USB device was found above the port
  uint16_t vendorId = 0;    // USB ids, 0 when not USB
  uint16_t productId = 0;
  std::string manufacturer;  // USB strings, empty when absent
  std::string product;
  std::string description;  // see TtyDescription
};

// The ports under <sysRoot>/class/tty, in natural order of their kernel names
// (ttyS2 before ttyS10). An unreadable tree gives none.
std::vector<TtyInfo> EnumerateTtys(const std::string& sysRoot);

// The description of a port: the Windows driver's text for the drivers and
// USB ids the table knows ("Silicon Labs CP210x USB to UART Bridge", "STM
// Virtual COM Port", ...), else the USB product string, else the driver name.
std::string TtyDescription(const TtyInfo& tty);

// The folder sysfs is read from: the one set here, else MIRELTA_SYSFS_ROOT,
// else "/sys". Tests point it at a fake tree; an empty text restores the default.
void SetSysfsRoot(const std::string& root);
std::string SysfsRoot();

}  // namespace plat
