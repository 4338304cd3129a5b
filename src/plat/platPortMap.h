// The port map: COM port numbers to device paths.
//
// The program names serial ports by number, as Windows does. Ports found in
// sysfs get stable numbers from their kernel names: ttyS<n> is COM<n+1>,
// ttyUSB<n> COM<17+n>, ttyACM<n> COM<49+n>, ttyAMA<n> COM<81+n>, rfcomm<n>
// COM<97+n> (each kind with room for 16 or 32 ports; others get no number).
// Entries from the options and from MIRELTA_PORTS come on top, MIRELTA_PORTS
// last; tests use it to point a number at a pseudo-terminal. Their form is
// "3=/dev/pts/7;5=/dev/ttyUSB0" (or "COM3=/dev/pts/7"), and an entry may give
// a description after a "|" ("4=/dev/pts/9|Silicon Labs CP210x USB to UART
// Bridge"). An entry takes
// its path away from the number sysfs gave it, and keeps sysfs's description
// when it names none.
#pragma once

#include <string>
#include <vector>

namespace plat {

struct ComPort {
  int number = 0;            // 1 to 255
  std::string path;          // "/dev/ttyUSB0"
  std::string description;   // what discovery matches; may be empty
};

// The number sysfs numbering gives a kernel name; 0 for none.
int TtyComNumber(const std::string& kernelName);

// The entries of a map text; malformed entries (no "=", an empty path, a
// name that is not a number 1-255 or COM with one) are skipped.
std::vector<ComPort> ParsePortMap(const std::string& text);

// The map text from the options (empty for none).
void SetPortMapSetting(const std::string& text);

// Every known port in ascending number order: sysfs (under SysfsRoot()) with
// the entries applied.
std::vector<ComPort> ComPorts();

// The device path of a port number; empty when the number is not mapped.
std::string ComPortPath(int number);

}  // namespace plat
