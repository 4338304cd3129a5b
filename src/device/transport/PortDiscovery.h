// Port discovery: the COM port numbers whose driver has a given description.
//
// The ports come from the port map (plat/platPortMap.h): serial devices found
// in sysfs, described as their Windows drivers are ("Silicon Labs CP210x USB
// to UART Bridge", "STM Virtual COM Port", ...), and entries from the options
// or MIRELTA_PORTS. Nothing is raised; a port that cannot be enumerated is
// simply not found.
#pragma once

#include <cstdint>
#include <vector>

#include "kyMem.h"
#include "kyWStr.h"

// Most ports one call appends.
constexpr int kMaxPortsPerSearch = 256;

// Appends to ports, in enumeration order, every port whose description
// contains the text (case-sensitive; a null text matches every port) and that
// ports does not hold yet, at most 256 per call. Returns how many it appended.
int FindPortsByDeviceName(const kyWChar* description, std::vector<uint32_t>& ports);

// The enumeration: port numbers and their device descriptions, in step, in
// ascending number order. Both arrays are cleared first.
void EnumPortsByDevice(std::vector<uint32_t>& numbers, std::vector<kyWStr_C>& descriptions);

// Appends the port of every installed modem whose name contains the text
// (null: any name), once per port number. Returns how many it appended.
int FindModemPorts(const kyWChar* text, std::vector<uint32_t>& ports);
