#include "platTtyEnum.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace plat {

namespace fs = std::filesystem;

namespace {

std::mutex g_rootLock;
std::string g_root;

// First line of a small sysfs attribute, without trailing white space.
std::string ReadAttr(const fs::path& file)
{
  std::ifstream in(file, std::ios::binary);
  if (!in)
    return std::string();
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
    line.pop_back();
  return line;
}

// The last path element a symbolic link points to; empty when it is no link.
std::string LinkName(const fs::path& link)
{
  std::error_code ec;
  fs::path target = fs::read_symlink(link, ec);
  if (ec)
    return std::string();
  return target.filename().string();
}

bool ParseHex16(const std::string& text, uint16_t& value)
{
  if (text.empty() || text.size() > 4)
    return false;
  unsigned v = 0;
  for (char c : text) {
    int d = (c >= '0' && c <= '9') ? c - '0'
          : (c >= 'a' && c <= 'f') ? c - 'a' + 10
          : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                   : -1;
    if (d < 0)
      return false;
    v = v * 16 + static_cast<unsigned>(d);
  }
  value = static_cast<uint16_t>(v);
  return true;
}

// Natural order: runs of digits compare by value.
bool NaturalLess(const std::string& a, const std::string& b)
{
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    bool da = a[i] >= '0' && a[i] <= '9';
    bool db = b[j] >= '0' && b[j] <= '9';
    if (da && db) {
      size_t ei = i, ej = j;
      while (ei < a.size() && a[ei] >= '0' && a[ei] <= '9')
        ++ei;
      while (ej < b.size() && b[ej] >= '0' && b[ej] <= '9')
        ++ej;
      std::string na = a.substr(i, ei - i), nb = b.substr(j, ej - j);
      na.erase(0, std::min(na.find_first_not_of('0'), na.size()));
      nb.erase(0, std::min(nb.find_first_not_of('0'), nb.size()));
      if (na.size() != nb.size())
        return na.size() < nb.size();
      if (na != nb)
        return na < nb;
      i = ei;
      j = ej;
      continue;
    }
    if (a[i] != b[j])
      return a[i] < b[j];
    ++i;
    ++j;
  }
  return a.size() - i < b.size() - j;
}

struct KnownDriver {
  const char* driver;   // null: any driver
  uint16_t vendorId;    // 0: any vendor
  const char* description;
};

// Windows device descriptions of the drivers loggers and cables come with.
const KnownDriver kKnown[] = {
    {"cdc_acm", 0x0483, "STM Virtual COM Port"},            // STMicroelectronics virtual COM
    {"cdc_acm", 0x0E8D, "GPS USB Serial Interface Driver"},  // MediaTek GPS chip sets
    {"cp210x", 0, "Silicon Labs CP210x USB to UART Bridge"},
    {"pl2303", 0, "Prolific USB-to-Serial Comm Port"},
    {"ftdi_sio", 0, "USB Serial Port"},
    {"ch341", 0, "USB-SERIAL CH340"},
    {"ch341-uart", 0, "USB-SERIAL CH340"},
    {"serial", 0, "Communications Port"},
    {"serial8250", 0, "Communications Port"},
    {"cdc_acm", 0, "USB Serial Device"},
};

}  // namespace

std::string TtyDescription(const TtyInfo& tty)
{
  for (const KnownDriver& k : kKnown) {
    if (tty.driver != k.driver)
      continue;
    if (k.vendorId != 0 && (!tty.usb || tty.vendorId != k.vendorId))
      continue;
    // A device that names itself is better described by its own product string
    // than by the generic class driver's text.
    if (k.vendorId == 0 && tty.driver == "cdc_acm" && !tty.product.empty())
      return tty.product;
    return k.description;
  }
  if (!tty.product.empty())
    return tty.product;
  return tty.driver;
}

std::vector<TtyInfo> EnumerateTtys(const std::string& sysRoot)
{
  std::vector<TtyInfo> result;
  std::error_code ec;
  fs::path classDir = fs::path(sysRoot) / "class" / "tty";
  fs::directory_iterator it(classDir, ec), end;
  if (ec)
    return result;
  const fs::path root = fs::canonical(sysRoot, ec);
  for (; it != end; it.increment(ec)) {
    if (ec)
      break;
    const fs::path entry = it->path();
    const fs::path deviceLink = entry / "device";
    if (!fs::exists(deviceLink, ec))
      continue;
    fs::path device = fs::canonical(deviceLink, ec);
    if (ec)
      continue;
    if (LinkName(device / "subsystem") == "platform")
      continue;  // a legacy port slot, present whether a UART is fitted or not
    TtyInfo tty;
    tty.name = entry.filename().string();
    tty.devicePath = "/dev/" + tty.name;
    tty.driver = LinkName(device / "driver");
    // The USB device is the nearest folder above with vendor and product ids
    // (the interface for ACM ports, the interface's parent for usb-serial ones).
    for (fs::path dir = device; !dir.empty() && dir != dir.root_path(); dir = dir.parent_path()) {
      if (!root.empty() && dir == root)
        break;
      uint16_t vid = 0, pid = 0;
      if (ParseHex16(ReadAttr(dir / "idVendor"), vid) && ParseHex16(ReadAttr(dir / "idProduct"), pid)) {
        tty.usb = true;
        tty.vendorId = vid;
        tty.productId = pid;
        tty.manufacturer = ReadAttr(dir / "manufacturer");
        tty.product = ReadAttr(dir / "product");
        break;
      }
    }
    tty.description = TtyDescription(tty);
    result.push_back(std::move(tty));
  }
  std::sort(result.begin(), result.end(),
            [](const TtyInfo& a, const TtyInfo& b) { return NaturalLess(a.name, b.name); });
  return result;
}

void SetSysfsRoot(const std::string& root)
{
  std::lock_guard<std::mutex> lock(g_rootLock);
  g_root = root;
}

std::string SysfsRoot()
{
  {
    std::lock_guard<std::mutex> lock(g_rootLock);
    if (!g_root.empty())
      return g_root;
  }
  const char* env = std::getenv("MIRELTA_SYSFS_ROOT");
  if (env && *env)
    return env;
  return "/sys";
}

}  // namespace plat
