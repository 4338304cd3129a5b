/*
 * Builds a table of numbered serial ports by layering three sources: the enumerated ttys, the
 * stored setting text, then an environment variable. Kernel names become numbers through a fixed
 * table of ranges; both texts pass through one parser and are laid over the result in turn, so the
 * later source wins. Nothing is cached: each lookup enumerates and parses again, and a new setting
 * shows on the next call.
 */
#include "platPortMap.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platTtyEnum.h"

namespace plat {

namespace {

std::mutex g_settingLock;
std::string g_setting;

struct Range {
  const char* prefix;
  int first;
  int count;
};

// The ranges adjoin without overlap (1-16, 17-48, 49-80, 81-96, 97-112), so two kinds never claim
// one number.
const Range kRanges[] = {
    {"ttyS", 1, 16}, {"ttyUSB", 17, 32}, {"ttyACM", 49, 32}, {"ttyAMA", 81, 16}, {"rfcomm", 97, 16},
};

std::string Trim(const std::string& s)
{
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos)
    return std::string();
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// Entries act in order: with ttyUSB0 at 17, "5=/dev/ttyUSB0" drops 17 and fills 5, replacing
// whatever 5 held.
void Apply(std::map<int, ComPort>& ports, const std::vector<ComPort>& entries)
{
  for (const ComPort& entry : entries) {
    ComPort port = entry;
    // The path leaves the number it had, lending its description.
    for (auto it = ports.begin(); it != ports.end();) {
      if (it->second.path == port.path && it->first != port.number) {
        if (port.description.empty())
          port.description = it->second.description;
        it = ports.erase(it);
      } else {
        ++it;
      }
    }
    ports[port.number] = port;
  }
}

}  // namespace

int TtyComNumber(const std::string& kernelName)
{
  for (const Range& r : kRanges) {
    std::string prefix = r.prefix;
    if (kernelName.size() <= prefix.size() || kernelName.compare(0, prefix.size(), prefix) != 0)
      continue;
    std::string digits = kernelName.substr(prefix.size());
    // Three digits at most keeps atoi within int; a name such as ttySAC0 fails here on its
    // letters.
    if (digits.size() > 3 || digits.find_first_not_of("0123456789") != std::string::npos)
      return 0;
    int n = std::atoi(digits.c_str());
    // ttyUSB3 gives 17 + 3 = 20, while ttyS16 is past its 16 places and gives 0.
    return n < r.count ? r.first + n : 0;
  }
  return 0;
}

std::vector<ComPort> ParsePortMap(const std::string& text)
{
  std::vector<ComPort> entries;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find(';', pos);
    if (end == std::string::npos)
      end = text.size();
    std::string item = text.substr(pos, end - pos);
    // When no ";" is left this steps past the end of the text, which ends the loop.
    pos = end + 1;
    size_t eq = item.find('=');
    if (eq == std::string::npos)
      continue;
    std::string number = Trim(item.substr(0, eq));
    // A port name as Windows writes it: COM and digits, in any letter case.
    if (number.size() > 3 && (number[0] == 'C' || number[0] == 'c') && (number[1] == 'O' || number[1] == 'o') &&
        (number[2] == 'M' || number[2] == 'm'))
      number.erase(0, 3);
    std::string rest = item.substr(eq + 1);
    std::string description;
    size_t bar = rest.find('|');
    if (bar != std::string::npos) {
      description = Trim(rest.substr(bar + 1));
      rest = rest.substr(0, bar);
    }
    std::string path = Trim(rest);
    // A bare "COM" kept its letters above and is dropped here; "COM007" arrives as "007" and
    // becomes 7.
    if (number.empty() || number.size() > 3 || number.find_first_not_of("0123456789") != std::string::npos ||
        path.empty())
      continue;
    int n = std::atoi(number.c_str());
    if (n < 1 || n > 255)
      continue;
    entries.push_back(ComPort{n, path, description});
  }
  return entries;
}

void SetPortMapSetting(const std::string& text)
{
  std::lock_guard<std::mutex> lock(g_settingLock);
  g_setting = text;
}

std::vector<ComPort> ComPorts()
{
  // Keyed by number, so the result comes out ascending without a sort.
  std::map<int, ComPort> ports;
  for (const TtyInfo& tty : EnumerateTtys(SysfsRoot())) {
    int n = TtyComNumber(tty.name);
    if (n > 0)
      ports[n] = ComPort{n, tty.devicePath, tty.description};
  }
  std::string setting;
  {
    // Copied under the lock, so parsing runs without holding it.
    std::lock_guard<std::mutex> lock(g_settingLock);
    setting = g_setting;
  }
  Apply(ports, ParsePortMap(setting));
  if (const char* env = std::getenv("MIRELTA_PORTS"))
    Apply(ports, ParsePortMap(env));
  std::vector<ComPort> result;
  result.reserve(ports.size());
  for (auto& kv : ports)
    result.push_back(std::move(kv.second));
  return result;
}

std::string ComPortPath(int number)
{
  for (const ComPort& port : ComPorts()) {
    if (port.number == number)
      return port.path;
  }
  return std::string();
}

}  // namespace plat
