/*
 * Reads and writes typed values in the platform's registry store. An open key is just a root, a
 * path and the m_open flag, and each operation fetches the store for the root again. Writers turn
 * values into little-endian bytes for i_WriteValue; readers go through i_ReadValue, then check
 * type, size and layout before they touch the caller's variable. Lists are binary values that
 * begin with a 32-bit item count. Most calls leave their outcome in m_result through i_Status, so
 * it describes the latest such call.
 */
#include "CRegistryEx.h"

#include <cstring>

#include "kyEndian.h"

namespace {

// Bounds the recursion of i_FindKey: the start key is depth 0, and keys more than 64 levels below
// it are not searched.
constexpr int kMaxSearchDepth = 64;

// Lowest byte first, whatever the machine's byte order: 0x12345678 is stored as 78 56 34 12.
void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

bool GetU32(const std::vector<uint8_t>& in, size_t& pos, uint32_t& v)
{
  // The position is compared first because the unsigned subtraction would wrap if pos lay past the
  // end. On failure pos and v are unchanged.
  if (pos > in.size() || in.size() - pos < 4)
    return false;
  v = 0;
  for (int i = 0; i < 4; ++i)
    v |= static_cast<uint32_t>(in[pos + i]) << (8 * i);
  pos += 4;
  return true;
}

// The prefix counts items, not bytes: the 16-bit values 1 and 2 give 02 00 00 00 01 00 02 00.
template <typename T>
std::vector<uint8_t> PackNumbers(const std::vector<T>& items)
{
  std::vector<uint8_t> out;
  PutU32(out, static_cast<uint32_t>(items.size()));
  for (T item : items) {
    for (size_t i = 0; i < sizeof(T); ++i)
      out.push_back(static_cast<uint8_t>(static_cast<uint64_t>(item) >> (8 * i)));
  }
  return out;
}

template <typename T>
bool UnpackNumbers(const std::vector<uint8_t>& in, std::vector<T>& items)
{
  size_t pos = 0;
  uint32_t count = 0;
  // The length must match exactly: three 16-bit items need 4 + 6 bytes, and one byte more or less
  // fails.
  if (!GetU32(in, pos, count) || in.size() - pos != static_cast<size_t>(count) * sizeof(T))
    return false;
  std::vector<T> result;
  result.reserve(count);
  for (uint32_t n = 0; n < count; ++n) {
    uint64_t v = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
      v |= static_cast<uint64_t>(in[pos + i]) << (8 * i);
    pos += sizeof(T);
    result.push_back(static_cast<T>(v));
  }
  // Swapped in only at the end, so a failed unpack leaves the caller's list as it was.
  items.swap(result);
  return true;
}

// The terminating zero is part of the bytes: "A" gives 41 00 00 00. Null text is written like
// empty text, as two zero bytes.
std::vector<uint8_t> TextBytes(const kyWChar* text)
{
  std::vector<uint8_t> out;
  for (const kyWChar* p = text ? text : u""; ; ++p) {
    out.push_back(static_cast<uint8_t>(*p & 0xFF));
    out.push_back(static_cast<uint8_t>(*p >> 8));
    if (!*p)
      break;
  }
  return out;
}

}  // namespace

CRegistryEx::CRegistryEx(HKEY root) : m_root(root) {}

CRegistryEx::~CRegistryEx() { Close(); }

// Returns whether the status is kOk, so callers can record an outcome and return it in one
// statement.
bool CRegistryEx::i_Status(int32_t status, uint32_t type, uint32_t size)
{
  m_result.status = status;
  m_result.type = type;
  m_result.size = size;
  return status == kOk;
}

plat::RegistryStore* CRegistryEx::i_Store(HKEY root) const { return plat::Registry(root); }

// With "Software" open, "App" gives "Software\App", and a null or empty path gives the open key
// itself. No separator is added when the root itself is open, so the result does not start with a
// backslash.
std::u16string CRegistryEx::i_Below(const kyWChar* path) const
{
  std::u16string full(m_path.GetBuffer());
  if (path && *path) {
    if (!full.empty())
      full += u'\\';
    full += path;
  }
  return full;
}

// The previous key is closed first, so after a failed Open no key is open. Existence is checked
// only here; later calls go by the stored path and report their own failure.
bool CRegistryEx::Open(HKEY root, const kyWChar* path)
{
  Close();
  plat::RegistryStore* store = i_Store(root);
  if (!store || !store->KeyExists(path ? path : u""))
    return i_Status(kNotFound);
  m_root = root;
  m_path = path ? path : u"";
  m_open = true;
  return i_Status(kOk);
}

void CRegistryEx::Close()
{
  // m_result is not touched, so the last outcome can still be read after closing.
  m_open = false;
  m_path.Empty();
}

// Works without an open key and leaves one that is open alone.
bool CRegistryEx::VerifyKey(HKEY root, const kyWChar* path)
{
  plat::RegistryStore* store = i_Store(root);
  return i_Status(store && store->KeyExists(path ? path : u"") ? kOk : kNotFound);
}

bool CRegistryEx::VerifyKey(const kyWChar* path)
{
  if (!m_open)
    return i_Status(kInvalidHandle);
  // The store is used without a null check because Open and CreateKey set m_open only after
  // getting a store for that root.
  return i_Status(i_Store(m_root)->KeyExists(i_Below(path)) ? kOk : kNotFound);
}

bool CRegistryEx::VerifyValue(const kyWChar* name)
{
  // The value is really read, so on success m_result also holds its type and byte size.
  plat::RegValue value;
  return i_ReadValue(name, value);
}

// On success the created key is also the open key, ready for Write. As with Open, the previous key
// is closed even when this fails.
bool CRegistryEx::CreateKey(HKEY root, const kyWChar* path)
{
  Close();
  plat::RegistryStore* store = i_Store(root);
  if (!store || !store->CreateKey(path ? path : u""))
    return i_Status(kWriteFailed);
  m_root = root;
  m_path = path ? path : u"";
  m_open = true;
  return i_Status(kOk);
}

bool CRegistryEx::DeleteValue(const kyWChar* name)
{
  if (!m_open)
    return i_Status(kInvalidHandle);
  return i_Status(i_Store(m_root)->DeleteValue(m_path.GetBuffer(), name ? name : u"") ? kOk : kNotFound);
}

bool CRegistryEx::DeleteKey(HKEY root, const kyWChar* path)
{
  plat::RegistryStore* store = i_Store(root);
  // An empty path is refused, so this call cannot be used to delete a whole root.
  if (!store || !path || !*path)
    return i_Status(kNotFound);
  return i_Status(store->DeleteKey(path) ? kOk : kNotFound);
}

// All writers but the uint32_t one end here. The size recorded is that of the encoded bytes,
// including any count prefix or text terminator.
bool CRegistryEx::i_WriteValue(const kyWChar* name, uint32_t type, const std::vector<uint8_t>& data)
{
  if (!m_open)
    return i_Status(kInvalidHandle);
  if (!i_Store(m_root)->SetValue(m_path.GetBuffer(), name ? name : u"", type, data.data(), data.size()))
    return i_Status(kWriteFailed);
  return i_Status(kOk, type, static_cast<uint32_t>(data.size()));
}

bool CRegistryEx::i_ReadValue(const kyWChar* name, plat::RegValue& value)
{
  if (!m_open)
    return i_Status(kInvalidHandle);
  if (!i_Store(m_root)->GetValue(m_path.GetBuffer(), name ? name : u"", value))
    return i_Status(kNotFound);
  return i_Status(kOk, value.type, static_cast<uint32_t>(value.data.size()));
}

bool CRegistryEx::Write(const kyWChar* name, int value)
{
  std::vector<uint8_t> data;
  PutU32(data, static_cast<uint32_t>(value));
  return i_WriteValue(name, REG_DWORD, data);
}

// Returns the status code, not success as the other overloads do, and leaves m_result alone.
// Compare the result with kOk; an int argument picks the overload returning bool.
int32_t CRegistryEx::Write(const kyWChar* name, uint32_t value)
{
  if (!m_open)
    return kInvalidHandle;
  std::vector<uint8_t> data;
  PutU32(data, value);
  return i_Store(m_root)->SetValue(m_path.GetBuffer(), name ? name : u"", REG_DWORD, data.data(), data.size())
             ? kOk
             : kWriteFailed;
}

bool CRegistryEx::Write(const kyWChar* name, const kyWChar* text)
{
  return i_WriteValue(name, REG_SZ, TextBytes(text));
}

// A count, then for each string its length in 16-bit units and the units without a terminator. One
// string "AB" gives 01 00 00 00, 02 00 00 00, 41 00 42 00.
bool CRegistryEx::Write(const kyWChar* name, const std::vector<kyWStr_C>& strings)
{
  std::vector<uint8_t> data;
  PutU32(data, static_cast<uint32_t>(strings.size()));
  for (const kyWStr_C& s : strings) {
    PutU32(data, static_cast<uint32_t>(s.GetLength()));
    for (int i = 0; i < s.GetLength(); ++i) {
      data.push_back(static_cast<uint8_t>(s.GetAt(i) & 0xFF));
      data.push_back(static_cast<uint8_t>(s.GetAt(i) >> 8));
    }
  }
  return i_WriteValue(name, REG_BINARY, data);
}

bool CRegistryEx::Write(const kyWChar* name, const std::vector<uint32_t>& dwords)
{
  return i_WriteValue(name, REG_BINARY, PackNumbers(dwords));
}

bool CRegistryEx::Write(const kyWChar* name, const std::vector<uint16_t>& words)
{
  return i_WriteValue(name, REG_BINARY, PackNumbers(words));
}

bool CRegistryEx::Write(const kyWChar* name, const std::vector<uint8_t>& bytes)
{
  return i_WriteValue(name, REG_BINARY, PackNumbers(bytes));
}

bool CRegistryEx::Write(const kyWChar* name, const kyIntRect_S& rect)
{
  // The order is y before x and must match the rectangle Read: min (1, 2) and max (3, 4) are
  // stored as 2, 4, 1, 3, 0.
  std::vector<uint32_t> five = {static_cast<uint32_t>(rect.min.y), static_cast<uint32_t>(rect.max.y),
                                static_cast<uint32_t>(rect.min.x), static_cast<uint32_t>(rect.max.x), 0};
  if (!i_WriteValue(name, REG_BINARY, PackNumbers(five)))
    return false;
  m_result.type = 1;  // the record names the kind written: 1 rectangle, 2 point
  return true;
}

bool CRegistryEx::Write(const kyWChar* name, const kyIntPoint_S& point)
{
  // Padded to five numbers like a rectangle, so the stored bytes do not tell the two kinds apart.
  // Whoever reads must know which one was written.
  std::vector<uint32_t> five = {static_cast<uint32_t>(point.x), static_cast<uint32_t>(point.y), 0, 0, 0};
  if (!i_WriteValue(name, REG_BINARY, PackNumbers(five)))
    return false;
  m_result.type = 2;
  return true;
}

bool CRegistryEx::Read(const kyWChar* name, uint32_t& value)
{
  plat::RegValue v;
  if (!i_ReadValue(name, v))
    return false;
  // The registry type is not checked, only the size. Shorter data is zero-extended: 34 12 reads as
  // 0x1234, and an empty value reads as 0.
  if (v.data.size() > 4)
    return i_Status(kMoreData, v.type, static_cast<uint32_t>(v.data.size()));
  uint32_t result = 0;
  for (size_t i = 0; i < v.data.size(); ++i)
    result |= static_cast<uint32_t>(v.data[i]) << (8 * i);
  value = result;
  return true;
}

bool CRegistryEx::Read(const kyWChar* name, int& value)
{
  uint32_t v = 0;
  if (!Read(name, v))
    return false;
  value = static_cast<int>(v);
  return true;
}

bool CRegistryEx::Read(const kyWChar* name, void* buffer, uint32_t size)
{
  plat::RegValue v;
  if (!i_ReadValue(name, v))
    return false;
  const uint32_t maxRaw = kMaxRaw;
  uint32_t limit = size < maxRaw ? size : maxRaw;
  // On kMoreData the recorded size is the value's full length, so a null buffer can be used to ask
  // for it. kMaxRaw applies even when the caller's buffer is larger.
  if (!buffer || v.data.size() > limit)
    return i_Status(kMoreData, v.type, static_cast<uint32_t>(v.data.size()));
  if (!v.data.empty())
    std::memcpy(buffer, v.data.data(), v.data.size());
  return true;
}

bool CRegistryEx::Read(const kyWChar* name, kyWStr_C& text)
{
  plat::RegValue v;
  if (!i_ReadValue(name, v))
    return false;
  if (v.type != REG_SZ)
    return i_Status(kInvalidData, v.type, static_cast<uint32_t>(v.data.size()));
  if (v.data.size() > kMaxText)
    return i_Status(kMoreData, v.type, static_cast<uint32_t>(v.data.size()));
  std::u16string s;
  // Stops at the first zero unit or the end of the data, so a missing terminator is accepted. An
  // odd last byte is ignored.
  for (size_t i = 0; i + 1 < v.data.size(); i += 2) {
    char16_t c = static_cast<char16_t>(Le16(&v.data[i]));
    if (!c)
      break;
    s.push_back(c);
  }
  text = s.c_str();
  return true;
}

// The common gate for the list readers: only REG_BINARY up to kMaxObject bytes gets through, and
// the layout is left to the caller.
bool CRegistryEx::i_ReadObject(const kyWChar* name, std::vector<uint8_t>& data)
{
  plat::RegValue v;
  if (!i_ReadValue(name, v))
    return false;
  if (v.type != REG_BINARY)
    return i_Status(kInvalidData, v.type, static_cast<uint32_t>(v.data.size()));
  if (v.data.size() > kMaxObject)
    return i_Status(kMoreData, v.type, static_cast<uint32_t>(v.data.size()));
  data.swap(v.data);
  return true;
}

bool CRegistryEx::Read(const kyWChar* name, std::vector<kyWStr_C>& strings)
{
  std::vector<uint8_t> data;
  if (!i_ReadObject(name, data))
    return false;
  size_t pos = 0;
  uint32_t count = 0;
  std::vector<kyWStr_C> result;
  bool ok = GetU32(data, pos, count);
  for (uint32_t n = 0; ok && n < count; ++n) {
    uint32_t len = 0;
    // The remaining bytes are halved instead of doubling len, which could overflow. With 6 bytes
    // left, a length of 3 passes and 4 fails.
    ok = GetU32(data, pos, len) && (data.size() - pos) / 2 >= len;
    if (!ok)
      break;
    std::u16string s;
    for (uint32_t i = 0; i < len; ++i, pos += 2)
      s.push_back(static_cast<char16_t>(Le16(&data[pos])));
    kyWStr_C item;
    item.AssignN(s.data(), static_cast<int>(s.size()));
    result.push_back(std::move(item));
  }
  // Bytes left over after the last string also make the value invalid. The caller's list is
  // replaced only when everything fits.
  if (!ok || pos != data.size())
    return i_Status(kInvalidData, REG_BINARY, static_cast<uint32_t>(data.size()));
  strings.swap(result);
  return true;
}

bool CRegistryEx::Read(const kyWChar* name, std::vector<uint32_t>& dwords)
{
  std::vector<uint8_t> data;
  if (!i_ReadObject(name, data))
    return false;
  // i_ReadObject has already recorded kOk, so a bad layout must overwrite it with kInvalidData.
  return UnpackNumbers(data, dwords) ? true : i_Status(kInvalidData, REG_BINARY, static_cast<uint32_t>(data.size()));
}

bool CRegistryEx::Read(const kyWChar* name, std::vector<uint16_t>& words)
{
  std::vector<uint8_t> data;
  if (!i_ReadObject(name, data))
    return false;
  return UnpackNumbers(data, words) ? true : i_Status(kInvalidData, REG_BINARY, static_cast<uint32_t>(data.size()));
}

bool CRegistryEx::Read(const kyWChar* name, std::vector<uint8_t>& bytes)
{
  std::vector<uint8_t> data;
  if (!i_ReadObject(name, data))
    return false;
  return UnpackNumbers(data, bytes) ? true : i_Status(kInvalidData, REG_BINARY, static_cast<uint32_t>(data.size()));
}

bool CRegistryEx::Read(const kyWChar* name, kyIntRect_S& rect)
{
  std::vector<uint32_t> five;
  if (!Read(name, five))
    return false;
  // m_result.size still holds the byte size from the list read, so it is passed on. The fifth
  // number is not looked at.
  if (five.size() != 5)
    return i_Status(kInvalidData, REG_BINARY, m_result.size);
  rect.min.y = static_cast<int32_t>(five[0]);
  rect.max.y = static_cast<int32_t>(five[1]);
  rect.min.x = static_cast<int32_t>(five[2]);
  rect.max.x = static_cast<int32_t>(five[3]);
  return true;
}

bool CRegistryEx::Read(const kyWChar* name, kyIntPoint_S& point)
{
  std::vector<uint32_t> five;
  if (!Read(name, five))
    return false;
  if (five.size() != 5)
    return i_Status(kInvalidData, REG_BINARY, m_result.size);
  point.x = static_cast<int32_t>(five[0]);
  point.y = static_cast<int32_t>(five[1]);
  return true;
}

bool CRegistryEx::EnumSubkeys(const kyWChar* path, std::vector<kyWStr_C>& names)
{
  // Cleared before any check, so a failure leaves an empty list, not old names.
  names.clear();
  if (!m_open)
    return i_Status(kInvalidHandle);
  std::vector<std::u16string> keys;
  if (!i_Store(m_root)->SubKeys(i_Below(path), keys))
    return i_Status(kNotFound);
  for (const std::u16string& key : keys) {
    // Longer names are left out while the call still succeeds, so the list can be shorter than the
    // set of subkeys.
    if (key.size() <= kMaxName)
      names.emplace_back(key.c_str());
  }
  return i_Status(kOk);
}

// The path is relative to the open key, and names over kMaxName are skipped as in EnumSubkeys.
bool CRegistryEx::EnumValues(const kyWChar* path, std::vector<kyWStr_C>& names)
{
  names.clear();
  if (!m_open)
    return i_Status(kInvalidHandle);
  std::vector<plat::RegValue> values;
  if (!i_Store(m_root)->GetValues(i_Below(path), values))
    return i_Status(kNotFound);
  for (const plat::RegValue& value : values) {
    if (value.name.size() <= kMaxName)
      names.emplace_back(value.name.c_str());
  }
  return i_Status(kOk);
}

// Searches below HKEY_LOCAL_MACHINE whatever root this object has, and takes path from there, not
// from the open key. Returns the full path of the first match, or empty text when there is none.
kyWStr_C CRegistryEx::FindKeyByValue(const kyWChar* path, const kyWChar* name, const kyWChar* wanted)
{
  kyWStr_C found;
  i_FindKey(path ? path : u"", name, wanted, found, 0);
  return found;
}

// Depth first: a key's own value is tested before its subkeys, and these follow in the order the
// store lists them. A key that cannot be opened ends only its own branch.
bool CRegistryEx::i_FindKey(const std::u16string& path, const kyWChar* name, const kyWChar* wanted, kyWStr_C& found,
                            int depth)
{
  if (depth > kMaxSearchDepth)
    return false;
  // A separate object for each level keeps this object's open key and m_result out of the search.
  CRegistryEx key(HKEY_LOCAL_MACHINE);
  if (!key.Open(HKEY_LOCAL_MACHINE, path.c_str()))
    return false;
  kyWStr_C value;
  // This Read accepts only REG_SZ, so a value of another type under the same name does not match,
  // and the search goes on into the subkeys.
  if (key.Read(name, value) && kyWcsEqual(value.GetBuffer(), wanted ? wanted : u"", true)) {
    found = path.c_str();
    return true;
  }
  std::vector<kyWStr_C> subkeys;
  if (!key.EnumSubkeys(u"", subkeys))
    return false;
  key.Close();
  for (const kyWStr_C& sub : subkeys) {
    // Each child gets the full path from the root, since the recursive call opens it from there:
    // "A" and "B" give "A\B".
    std::u16string child = path;
    if (!child.empty())
      child += u'\\';
    child += sub.GetBuffer();
    if (i_FindKey(child, name, wanted, found, depth + 1))
      return true;
  }
  return false;
}
