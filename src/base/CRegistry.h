// CRegistry and CRegEntry: a cached, name-indexed view of one registry key.
//
// Opening a key reads all its values into entries at once; reads are answered
// from the entries, and every store through an entry goes to the registry
// store at once (plat/platRegistry.h) and to the entry. Value names match
// without regard to letter case. Texts, multi-strings and binary values have
// no length limit. Registry errors on writes are not reported: a store on a
// closed key, or one opened without KEY_SET_VALUE, reaches the entry only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kyWStr.h"
#include "platRegistry.h"

// The registry's own names for root keys, access rights and value types.
typedef plat::RegRoot HKEY;
constexpr HKEY HKEY_CLASSES_ROOT = plat::RegRoot::ClassesRoot;
constexpr HKEY HKEY_CURRENT_USER = plat::RegRoot::CurrentUser;
constexpr HKEY HKEY_LOCAL_MACHINE = plat::RegRoot::LocalMachine;
constexpr HKEY HKEY_USERS = plat::RegRoot::Users;

constexpr uint32_t KEY_QUERY_VALUE = 0x0001;
constexpr uint32_t KEY_SET_VALUE = 0x0002;
constexpr uint32_t KEY_CREATE_SUB_KEY = 0x0004;
constexpr uint32_t KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr uint32_t KEY_NOTIFY = 0x0010;
constexpr uint32_t KEY_READ = 0x20019;
constexpr uint32_t KEY_WRITE = 0x20006;
constexpr uint32_t KEY_ALL_ACCESS = 0xF003F;

constexpr uint32_t REG_NONE = plat::kRegNone;
constexpr uint32_t REG_SZ = plat::kRegSz;
constexpr uint32_t REG_BINARY = plat::kRegBinary;
constexpr uint32_t REG_DWORD = plat::kRegDword;
constexpr uint32_t REG_MULTI_SZ = plat::kRegMultiSz;

// Flags of CRegistry: 1 creates a missing key on open, 0 opens existing keys only.
enum CRegistryFlags { CREG_OPENONLY = 0, CREG_CREATE = 1 };

class CRegistry;

class CRegEntry {
public:
  CRegEntry(CRegistry* owner, const kyWChar* name);
  virtual ~CRegEntry();
  CRegEntry(const CRegEntry&) = delete;

  // Stores a text as REG_SZ (NULL counts as "").
  CRegEntry& operator=(const kyWChar* text);
  CRegEntry& operator=(const kyWStr_C& text) { return *this = text.GetBuffer(); }
  // Stores a number as REG_DWORD.
  CRegEntry& operator=(uint32_t number);
  CRegEntry& operator=(int number) { return *this = static_cast<uint32_t>(number); }
  // Stores the other entry's value through this entry's own setters, so it is
  // written under this entry's name; an entry without a value writes REG_DWORD 0.
  CRegEntry& operator=(const CRegEntry& other);

  // The text form: REG_SZ the text; REG_DWORD the number in decimal;
  // REG_MULTI_SZ the strings each with its NUL and a final NUL; REG_BINARY the
  // bytes read as UTF-16LE text; no value: "". Valid until the entry changes.
  operator const kyWChar*();
  // REG_SZ and REG_BINARY: the text form as a decimal number (leading blanks
  // and a sign allowed, stops at the first other character, 0 without digits);
  // REG_DWORD: the number; otherwise 0.
  operator int();
  // operator int tested for non-zero.
  operator bool();
  // REG_SZ and REG_BINARY: the text form as an unsigned number in decimal, hex
  // (0x) or octal (leading 0); otherwise the stored number.
  operator uint32_t();

  // Replaces the list by a double-NUL list of n characters (the final NUL
  // included) and writes those n characters; keepList writes without rebuilding.
  void SetMulti(const kyWChar* list, int n, bool keepList = false);
  // index == count appends, a smaller index replaces; the whole list is written.
  void MultiSetAt(int index, const kyWChar* text);
  // Removes the string at the index (below the count) and writes the list.
  void MultiRemoveAt(int index);
  // The string at the index; "" outside 0 .. count - 1.
  const kyWChar* MultiGetAt(int index) const;
  int MultiCount() const { return static_cast<int>(m_strings.size()); }
  // Sum of (length + 1) over the strings, plus 1; 0 when there are none.
  int MultiLength() const;
  // The strings each with its NUL as far as they fit in n characters (room
  // for the final NUL kept), then the final NUL; "" when not a multi-string.
  void GetMulti(kyWChar* buffer, int n) const;
  bool IsMultiString() const { return m_type == REG_MULTI_SZ; }

  // n == 0 does nothing.
  void SetBinary(const void* bytes, int n);
  // Copies at most n bytes; returns how many were copied.
  int GetBinary(void* buffer, int n) const;
  int GetBinaryLength() const { return static_cast<int>(m_bytes.size()); }

  // Deletes the value from the open key; exists becomes false. false when the
  // entry has no name or the key is not open. The cached value stays.
  bool Delete();

  const kyWChar* GetName() const { return m_name.GetBuffer(); }
  uint32_t GetType() const { return m_type; }

  // True once the value was found in the key or stored through the entry.
  bool exists = false;

private:
  void i_Write(uint32_t type, const void* data, size_t size);
  void i_WriteMulti(int n);
  void i_JoinMulti(std::u16string& out) const;

  kyWStr_C m_name;
  uint32_t m_type = REG_NONE;
  CRegistry* m_owner;
  uint32_t m_number = 0;
  kyWStr_C m_text;
  std::u16string m_multiText;
  std::vector<uint8_t> m_bytes;
  std::vector<kyWStr_C> m_strings;
};

class CRegistry {
public:
  explicit CRegistry(int flags = CREG_OPENONLY);
  virtual ~CRegistry();
  CRegistry(const CRegistry&) = delete;
  CRegistry& operator=(const CRegistry&) = delete;

  // Opens (with CREG_CREATE creates) the key and reads every value into the
  // entries. Another path than the last one (compared without regard to case)
  // drops the entries first. quick: opens the given key without storing its
  // path, dropping or reading entries. false when the key cannot be opened.
  bool Open(const kyWChar* path, HKEY root, uint32_t access = KEY_READ | KEY_WRITE,
            bool quick = false);
  // The cached entries stay.
  void Close();
  bool IsOpen() const { return m_open; }
  // Reads every value of the open key into the entries; false when no key is open.
  bool Refresh();

  // The entry of that name (matched without regard to case), created empty
  // when absent; the registry itself is not asked.
  CRegEntry& operator[](const kyWChar* name);

  // Deletes the last opened path with all its sub keys, then closes. Empty
  // path or no root: nothing. true when the key was deleted.
  bool DeleteKey();
  // True when the key exists; creates, stores and reads nothing.
  static bool KeyExists(const kyWChar* path, HKEY root);
  // True when the open key has this sub key.
  bool SubKeyExists(const kyWChar* name);

  int GetEntryCount() const { return static_cast<int>(m_entries.size()); }
  const kyWChar* GetPath() const { return m_path.GetBuffer(); }

private:
  friend class CRegEntry;
  // The store and path of the open key when an entry may write to it.
  plat::RegistryStore* i_WritableStore() const;

  bool m_open = false;
  uint32_t m_access = 0;
  HKEY m_openRoot = plat::RegRoot::None;  // the key the handle stands for
  std::u16string m_openPath;
  int m_flags;
  bool m_loading = false;
  HKEY m_root = plat::RegRoot::None;
  kyWStr_C m_path;
  bool m_hasPath = false;
  std::vector<std::unique_ptr<CRegEntry>> m_entries;
};
