/*
 * Narrows the platform's serial ports, or the installed modems, to port numbers and appends them
 * to a vector the caller owns. Numbers already in that vector are skipped, so several searches can
 * fill one list without duplicates, and each search returns just what it added itself.
 */
#include "PortDiscovery.h"

#include <algorithm>

#include "CModemInfo.h"
#include "kyUnicode.h"
#include "platPortMap.h"

namespace {

bool Holds(const std::vector<uint32_t>& ports, uint32_t number)
{
  return std::find(ports.begin(), ports.end(), number) != ports.end();
}

}  // namespace

void EnumPortsByDevice(std::vector<uint32_t>& numbers, std::vector<kyWStr_C>& descriptions)
{
  numbers.clear();
  descriptions.clear();
  for (const plat::ComPort& port : plat::ComPorts()) {
    numbers.push_back(static_cast<uint32_t>(port.number));
    descriptions.emplace_back(kyUtf8ToWcs(port.description.c_str()).c_str());
  }
}

int FindPortsByDeviceName(const kyWChar* description, std::vector<uint32_t>& ports)
{
  std::vector<uint32_t> numbers;
  std::vector<kyWStr_C> descriptions;
  EnumPortsByDevice(numbers, descriptions);
  int appended = 0;
  // Only appended ports count towards the limit; a port that doesn't match or is already held uses
  // none of it.
  for (size_t i = 0; i < numbers.size() && appended < kMaxPortsPerSearch; ++i) {
    if (description && !kyWcsStr(descriptions[i].GetBuffer(), description))
      continue;
    if (Holds(ports, numbers[i]))
      continue;
    ports.push_back(numbers[i]);
    ++appended;
  }
  return appended;
}

int FindModemPorts(const kyWChar* text, std::vector<uint32_t>& ports)
{
  CModemInfo modems;
  int appended = 0;
  for (int slot = 0; slot < CModemInfo::kSlots; ++slot) {
    kyWStr_C name = modems.GetModemName(slot);
    if (name.IsEmpty() || (text && !kyWcsStr(name.GetBuffer(), text)))
      continue;
    int port = modems.GetPortByIndex(slot);
    // The sign is tested before the cast, since a negative port would become a large unsigned
    // number.
    if (port <= 0 || Holds(ports, static_cast<uint32_t>(port)))
      continue;
    ports.push_back(static_cast<uint32_t>(port));
    ++appended;
  }
  return appended;
}
