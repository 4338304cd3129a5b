// The registry store: stands in for the Windows registry.
//
// One SQLite file per root key ("HKEY_CURRENT_USER.db", ...) in the config
// folder (ConfigDir(): MIRELTA_CONFIG_DIR, else $XDG_CONFIG_HOME/mirelta). The
// whole file is held in memory once it is first used, so reads cost no SQL (the
// options are read on display paths); every change is written to the file at
// once and then to the memory copy. A change committed by another process is
// noticed (SQLite's data version) and the memory copy reloaded before the next
// operation.
//
// Key paths use '\' between names, as the program writes them
// ("Software\Vantoria Applications\Mirelta\OptionsSetting"); names of keys and
// values are kept in the letter case they were created with and matched without
// regard to case. Values are typed and hold the bytes the Windows registry would
// hold (a string is UTF-16LE with its terminating NUL, a dword 4 bytes little
// endian, a multi-string UTF-16LE strings each with its NUL plus a final NUL).
//
// Differences from the Windows registry: no length limits on names or data, no
// security, no volatile keys or notifications. Empty names between backslashes
// are skipped. All operations are safe to call from several threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// The predefined root keys; None stands for a null root handle.
enum class RegRoot : int { None = 0, ClassesRoot, CurrentUser, LocalMachine, Users };

// Value types, numbered as the Windows registry numbers them.
enum RegType : uint32_t {
  kRegNone = 0,
  kRegSz = 1,
  kRegBinary = 3,
  kRegDword = 4,
  kRegMultiSz = 7,
};

struct RegValue {
  std::u16string name;  // as it was first written
  uint32_t type = kRegNone;
  std::vector<uint8_t> data;
};

class RegistryStore {
public:
  // Opens (creating when missing) the store file. A file that cannot be opened
  // or is not a store leaves it in memory only: nothing persists, but the
  // program keeps working; persistent() tells which.
  explicit RegistryStore(const std::string& file);
  ~RegistryStore();
  RegistryStore(const RegistryStore&) = delete;
  RegistryStore& operator=(const RegistryStore&) = delete;

  bool persistent() const;
  const std::string& file() const;

  // The empty path is the root key itself, which always exists.
  bool KeyExists(std::u16string_view path);
  // Creates the key and any missing parents; true when the key exists afterwards.
  bool CreateKey(std::u16string_view path);
  // Deletes the key with all its sub keys and values; false when it is missing,
  // when the path is the root, or when the file could not be changed (then
  // nothing is deleted).
  bool DeleteKey(std::u16string_view path);
  // Names of the direct sub keys in order of creation; false when the key is missing.
  bool SubKeys(std::u16string_view path, std::vector<std::u16string>& names);

  // Every value of the key in order of creation; false when the key is missing.
  bool GetValues(std::u16string_view path, std::vector<RegValue>& values);
  // false when the key or the value is missing.
  bool GetValue(std::u16string_view path, std::u16string_view name, RegValue& value);
  // Creates or replaces the value (an existing value keeps its name's spelling
  // and its place). false when the key is missing or the file could not be
  // changed; the memory copy then stays as it was.
  bool SetValue(std::u16string_view path, std::u16string_view name, uint32_t type,
                const void* data, size_t size);
  // false when the key or the value is missing or the file could not be changed.
  bool DeleteValue(std::u16string_view path, std::u16string_view name);

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The process's store of a root key, opened on first use; nullptr for None.
RegistryStore* Registry(RegRoot root);

// The file name of a root's store inside the config folder, e.g. "HKEY_CURRENT_USER.db".
const char* RegistryFileName(RegRoot root);

// Closes the process's stores; the next Registry() call opens them again,
// under the config folder as it is then. Nothing may use a store pointer
// across this call.
void CloseRegistryStores();

}  // namespace plat
