// CRegistryEx: registry access by key path with typed reads and writes and a
// depth-first search, over the registry store (plat/platRegistry.h).
//
// Every call records the outcome in the result record: a status (0 success,
// else a Windows error number: 2 not found, 6 no open key, 234 the value does
// not fit the read, 13 the data is not of the kind asked for, 1021 the store
// could not be changed), the value type and the data size. "true" means
// status 0.
//
// Arrays and string lists are stored as REG_BINARY in this layout: a 32-bit
// little-endian element count, then the elements little-endian; a string is a
// 32-bit count of UTF-16 code units followed by the units.
#pragma once

#include <cstdint>
#include <vector>

#include "CRegistry.h"
#include "kyGeo.h"
#include "kyWStr.h"

struct RegResult_S {
  int32_t status = 0;
  uint32_t type = 0;
  uint32_t size = 0;
};

class CRegistryEx {
public:
  enum : int32_t {
    kOk = 0,
    kNotFound = 2,
    kInvalidHandle = 6,
    kInvalidData = 13,
    kMoreData = 234,
    kWriteFailed = 1021,
  };
  // Read limits of the kinds that have one.
  enum { kMaxText = 200, kMaxRaw = 256, kMaxObject = 8192, kMaxName = 200 };

  explicit CRegistryEx(HKEY root = HKEY_LOCAL_MACHINE);
  virtual ~CRegistryEx();
  CRegistryEx(const CRegistryEx&) = delete;
  CRegistryEx& operator=(const CRegistryEx&) = delete;

  // Opens an existing key (the empty path is the root itself).
  bool Open(HKEY root, const kyWChar* path);
  void Close();
  bool IsOpen() const { return m_open; }
  const kyWChar* GetPath() const { return m_path.GetBuffer(); }

  bool VerifyKey(HKEY root, const kyWChar* path);
  // A key below the open key.
  bool VerifyKey(const kyWChar* path);
  bool VerifyValue(const kyWChar* name);
  // Creates the key and its parents, and opens it. The store has no volatile
  // keys: the key persists.
  bool CreateKey(HKEY root, const kyWChar* path);
  bool DeleteValue(const kyWChar* name);
  // Deletes the key with all its sub keys.
  bool DeleteKey(HKEY root, const kyWChar* path);

  // Writes to the open key.
  bool Write(const kyWChar* name, int value);  // REG_DWORD
  // REG_DWORD; returns the status itself and leaves the record alone.
  int32_t Write(const kyWChar* name, uint32_t value);
  bool Write(const kyWChar* name, const kyWChar* text);  // REG_SZ
  bool Write(const kyWChar* name, const std::vector<kyWStr_C>& strings);
  bool Write(const kyWChar* name, const std::vector<uint32_t>& dwords);
  bool Write(const kyWChar* name, const std::vector<uint16_t>& words);
  bool Write(const kyWChar* name, const std::vector<uint8_t>& bytes);
  // As the DWORD array top, bottom, left, right, 0.
  bool Write(const kyWChar* name, const kyIntRect_S& rect);
  // As the DWORD array x, y, 0, 0, 0.
  bool Write(const kyWChar* name, const kyIntPoint_S& point);

  // Reads from the open key. Failed reads leave the output as it was.
  bool Read(const kyWChar* name, int& value);
  bool Read(const kyWChar* name, uint32_t& value);
  // At most min(size, 256) bytes; a larger value fails with 234.
  bool Read(const kyWChar* name, void* buffer, uint32_t size);
  // At most 200 bytes with the terminating zero; a longer text fails with 234.
  bool Read(const kyWChar* name, kyWStr_C& text);
  // REG_BINARY values of at most 8192 bytes in the array layout above.
  bool Read(const kyWChar* name, std::vector<kyWStr_C>& strings);
  bool Read(const kyWChar* name, std::vector<uint32_t>& dwords);
  bool Read(const kyWChar* name, std::vector<uint16_t>& words);
  bool Read(const kyWChar* name, std::vector<uint8_t>& bytes);
  bool Read(const kyWChar* name, kyIntRect_S& rect);
  bool Read(const kyWChar* name, kyIntPoint_S& point);

  // Names of the sub keys (or values) of a key below the open key (the empty
  // path: the open key itself); names longer than 200 characters are left out.
  bool EnumSubkeys(const kyWChar* path, std::vector<kyWStr_C>& names);
  bool EnumValues(const kyWChar* path, std::vector<kyWStr_C>& names);

  // The first key, depth first from HKEY_LOCAL_MACHINE\path, whose text value
  // `name` equals `wanted` without regard to case; empty when none.
  kyWStr_C FindKeyByValue(const kyWChar* path, const kyWChar* name, const kyWChar* wanted);

  const RegResult_S& GetResult() const { return m_result; }

private:
  bool i_Status(int32_t status, uint32_t type = 0, uint32_t size = 0);
  plat::RegistryStore* i_Store(HKEY root) const;
  std::u16string i_Below(const kyWChar* path) const;
  bool i_WriteValue(const kyWChar* name, uint32_t type, const std::vector<uint8_t>& data);
  bool i_ReadValue(const kyWChar* name, plat::RegValue& value);
  bool i_ReadObject(const kyWChar* name, std::vector<uint8_t>& data);
  bool i_FindKey(const std::u16string& path, const kyWChar* name, const kyWChar* wanted, kyWStr_C& found, int depth);

  RegResult_S m_result;
  HKEY m_root;
  bool m_open = false;
  kyWStr_C m_path;
};
