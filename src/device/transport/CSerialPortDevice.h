// The termios device behind a CSerialPort, kept out of the port's header so
// that the device code sees no platform types; only the port's own sources
// include this.
#pragma once

#include "platSerial.h"

struct CSerialPortDevice {
  plat::SerialDevice dev;
};
