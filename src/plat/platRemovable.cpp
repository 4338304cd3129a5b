/*
 * Finds the mount points of removable drives by checking the devices in the mount table against
 * sysfs, and looks up names in folders without regard to ASCII letter case. The exported functions
 * share no state and can be called in any order. File system errors are not reported; they only
 * leave less in the result.
 */
#include "platRemovable.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace plat {

namespace {

namespace fs = std::filesystem;

std::string Lower(std::string s)
{
  for (char& c : s)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The mount table escapes blanks, tabs, new lines and backslashes as octal.
std::string Unescape(const std::string& field)
{
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    // A backslash and three octal digits make one byte: \040 gives 0 * 64 + 4 * 8 + 0 = 32, a
    // blank. A first digit of at most 3 keeps the value within 255.
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' &&
        field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
      const int v = (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
      out.push_back(static_cast<char>(v));
      i += 3;
    } else {
      out.push_back(field[i]);
    }
  }
  return out;
}

std::string ReadFirstLine(const fs::path& p)
{
  std::ifstream in(p);
  std::string line;
  std::getline(in, line);
  return line;
}

// The sysfs block entry of a device node ("/dev/sdb1" -> <sys>/class/block/sdb1).
bool IsRemovableDevice(const std::string& device, const std::string& sysRoot)
{
  if (device.rfind("/dev/", 0) != 0)
    return false;
  const std::string name = device.substr(5);
  if (name.empty() || name.find('/') != std::string::npos)
    return false;
  std::error_code ec;
  const fs::path entry = fs::path(sysRoot) / "class" / "block" / name;
  // Resolves the link to the device's real folder, such as one ending in block/sdb/sdb1, so that
  // the walk below can reach the disk from a partition.
  const fs::path real = fs::canonical(entry, ec);
  if (ec)
    return false;
  // A partition's own folder has no "removable"; its disk is the parent.
  for (fs::path p = real; !p.empty() && p != p.root_path(); p = p.parent_path()) {
    if (fs::exists(p / "removable", ec) && ReadFirstLine(p / "removable") == "1")
      return true;
    if (p.filename() == "block")
      break;
  }
  // USB hard disks commonly report 0 in removable, so a USB bus in the device's path counts as
  // well.
  return real.string().find("/usb") != std::string::npos;
}

}  // namespace

std::vector<std::string> RemovableRoots(const std::string& procMounts, const std::string& sysRoot)
{
  std::vector<std::string> roots;
  const auto add = [&roots](const std::string& r) {
    if (!r.empty() && std::find(roots.begin(), roots.end(), r) == roots.end())
      roots.push_back(r);
  };
  // When set, the variable replaces the mount table altogether; a:b:a gives a and b.
  if (const char* env = std::getenv("MIRELTA_REMOVABLE_ROOTS")) {
    std::stringstream list(env);
    std::string root;
    while (std::getline(list, root, ':'))
      add(root);
    return roots;
  }
  std::ifstream in(procMounts);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string device, mountPoint;
    if (!(fields >> device >> mountPoint))
      continue;
    // Unescaped only after the split, as an escaped blank must not end a field.
    if (IsRemovableDevice(Unescape(device), sysRoot))
      add(Unescape(mountPoint));
  }
  return roots;
}

std::vector<std::string> FindFilesWithExtension(const std::string& folder, const std::string& extension)
{
  std::vector<std::string> names;
  const std::string ext = Lower(extension);
  std::error_code ec;
  fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // A plain suffix match: the dot counts only if the caller passes it, and a name that is
    // nothing but the extension is left out.
    if (name.size() > ext.size() && Lower(name.substr(name.size() - ext.size())) == ext)
      names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string ResolveNoCase(const std::string& root, const std::string& relative)
{
  fs::path path(root);
  std::stringstream parts(relative);
  std::string part;
  while (std::getline(parts, part, '/')) {
    if (part.empty())
      continue;
    fs::path next = path / part;
    std::error_code ec;
    // An exact spelling wins over a match in another letter case. A part with no match is kept as
    // given, so the path returned may not exist.
    if (!fs::exists(next, ec)) {
      const std::string want = Lower(part);
      for (fs::directory_iterator it(path, fs::directory_options::skip_permission_denied, ec);
           !ec && it != fs::directory_iterator(); it.increment(ec))
        if (Lower(it->path().filename().string()) == want) {
          next = it->path();
          break;
        }
    }
    path = next;
  }
  return path.string();
}

}  // namespace plat
