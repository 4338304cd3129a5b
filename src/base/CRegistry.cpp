/*
 * Keeps the values of one registry key as typed entries in memory, backed by a
 * plat::RegistryStore. Opening a key in the full way loads its values through Refresh into the
 * entries; assigning to an entry then changes the cached copy and writes it through at once. Value
 * writes and deletions get their store from i_WritableStore, which yields none while the key is
 * closed, loading or opened without KEY_SET_VALUE, so an assignment then changes memory only.
 * Conversions read the cache, not the store. Strings cross to the store as UTF-16LE bytes,
 * whatever the host's byte order.
 */
#include "CRegistry.h"

#include <climits>
#include <string>

#include "kyEndian.h"
#include "platCaseFold.h"

namespace {

// A null pointer becomes an empty view, since building a string_view from null is undefined.
std::u16string_view RegView(const kyWChar* s)
{
  return s ? std::u16string_view(s) : std::u16string_view();
}

// Code units as UTF-16LE bytes.
std::vector<uint8_t> Utf16Le(const kyWChar* s, size_t n)
{
  std::vector<uint8_t> out;
  out.reserve(n * 2);
  for (size_t i = 0; i < n; ++i) {
    out.push_back(static_cast<uint8_t>(s[i] & 0xFF));
    out.push_back(static_cast<uint8_t>(s[i] >> 8));
  }
  return out;
}

// UTF-16LE bytes as code units (an odd last byte is dropped).
std::u16string FromUtf16Le(const std::vector<uint8_t>& b)
{
  std::u16string out;
  out.reserve(b.size() / 2);
  for (size_t i = 0; i + 1 < b.size(); i += 2)
    out.push_back(static_cast<char16_t>(Le16(&b[i])));
  return out;
}

bool IsSpace(kyWChar c)
{
  return c == u' ' || (c >= u'\t' && c <= u'\r');
}

int DigitValue(kyWChar c)
{
  if (c >= u'0' && c <= u'9')
    return c - u'0';
  if (c >= u'a' && c <= u'z')
    return c - u'a' + 10;
  if (c >= u'A' && c <= u'Z')
    return c - u'A' + 10;
  // Larger than any base in use, so the digit loops also stop at the closing NUL.
  return 99;
}

// Text-to-number in the manner of the C library's wcstol / wcstoul with a
// 32-bit long: blanks, a sign, then digits of the base (0: decided by a 0x or
// 0 prefix). Out of range: the limit.
int32_t ToLong(const kyWChar* s)
{
  while (IsSpace(*s))
    ++s;
  bool neg = *s == u'-';
  if (*s == u'-' || *s == u'+')
    ++s;
  int64_t v = 0;
  for (; DigitValue(*s) < 10; ++s) {
    v = v * 10 + DigitValue(*s);
    // Clamping to 2147483648, one above INT32_MAX, keeps the product within 64 bits however many
    // digits follow, and lets "-2147483648" come out exactly. Without a minus sign the last line
    // lowers it to 2147483647.
    if (v > int64_t(INT32_MAX) + 1)
      v = int64_t(INT32_MAX) + 1;
  }
  if (neg)
    return static_cast<int32_t>(-v);
  return v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v);
}

uint32_t ToULong(const kyWChar* s)
{
  while (IsSpace(*s))
    ++s;
  bool neg = *s == u'-';
  if (*s == u'-' || *s == u'+')
    ++s;
  int base = 10;
  // The prefix counts only when a hex digit follows: "0x1F" gives 1 * 16 + 15 = 31, while "0x"
  // alone is read as octal and stops at the x with 0.
  if (s[0] == u'0' && (s[1] == u'x' || s[1] == u'X') && DigitValue(s[2]) < 16) {
    base = 16;
    s += 2;
  } else if (s[0] == u'0') {
    base = 8;
  }
  uint64_t v = 0;
  bool overflow = false;
  for (; DigitValue(*s) < base; ++s) {
    v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(DigitValue(*s));
    if (v > UINT32_MAX) {
      overflow = true;
      v = UINT32_MAX;
    }
  }
  // Overflow wins over the sign. Otherwise a minus wraps modulo 2^32, so "-1" gives 4294967295.
  if (overflow)
    return UINT32_MAX;
  return neg ? static_cast<uint32_t>(0u - static_cast<uint32_t>(v)) : static_cast<uint32_t>(v);
}

}  // namespace

// ---- CRegEntry ----------------------------------------------------------------

CRegEntry::CRegEntry(CRegistry* owner, const kyWChar* name) : m_name(name), m_owner(owner) {}

CRegEntry::~CRegEntry() = default;

void CRegEntry::i_Write(uint32_t type, const void* data, size_t size)
{
  // The value goes under m_openPath, the key actually open, which after a quick open can differ
  // from m_path.
  if (plat::RegistryStore* store = m_owner ? m_owner->i_WritableStore() : nullptr)
    store->SetValue(m_owner->m_openPath, RegView(m_name.GetBuffer()), type, data, size);
}

CRegEntry& CRegEntry::operator=(const kyWChar* text)
{
  m_type = REG_SZ;
  m_text = text ? text : u"";
  // The whole text with its NUL.
  auto bytes = Utf16Le(m_text.GetBuffer(), static_cast<size_t>(m_text.GetLength()) + 1);
  i_Write(REG_SZ, bytes.data(), bytes.size());
  exists = true;
  return *this;
}

CRegEntry& CRegEntry::operator=(uint32_t number)
{
  m_type = REG_DWORD;
  m_number = number;
  // Least significant byte first: 0x01020304 is stored as 04 03 02 01.
  const uint8_t le[4] = {static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8),
                         static_cast<uint8_t>(number >> 16), static_cast<uint8_t>(number >> 24)};
  i_Write(REG_DWORD, le, 4);
  exists = true;
  return *this;
}

CRegEntry& CRegEntry::operator=(const CRegEntry& other)
{
  if (this == &other)
    return *this;
  // An entry that has a name keeps it, so the copied value is written under this entry's own name.
  // The typed assignments below do the writing.
  if (m_name.IsEmpty())
    m_name = other.m_name;
  switch (other.m_type) {
  case REG_SZ:
    *this = other.m_text.GetBuffer();
    break;
  case REG_BINARY:
    SetBinary(other.m_bytes.data(), static_cast<int>(other.m_bytes.size()));
    break;
  case REG_MULTI_SZ: {
    std::u16string joined;
    other.i_JoinMulti(joined);
    SetMulti(joined.data(), other.MultiLength(), false);
    break;
  }
  default:
    *this = other.m_number;
    break;
  }
  return *this;
}

// Apart from the empty literal, the pointer leads into a buffer of this entry; take it as good
// only until the entry is next changed or converted. Numbers and binary data are rendered into
// m_text.
CRegEntry::operator const kyWChar*()
{
  switch (m_type) {
  case REG_SZ:
    return m_text.GetBuffer();
  case REG_DWORD:
    m_text.Format(u"%lu", m_number);
    return m_text.GetBuffer();
  case REG_MULTI_SZ: {
    i_JoinMulti(m_multiText);  // holds NULs, which a kyWStr_C would not keep
    return m_multiText.c_str();
  }
  case REG_BINARY: {
    std::u16string t = FromUtf16Le(m_bytes);
    m_text.Assign(t.c_str());  // up to the first NUL
    return m_text.GetBuffer();
  }
  default:
    return u"";
  }
}

CRegEntry::operator int()
{
  if (m_type == REG_SZ || m_type == REG_BINARY)
    return ToLong(static_cast<const kyWChar*>(*this));
  if (m_type == REG_DWORD)
    return static_cast<int>(m_number);
  return 0;
}

// Text is true only if it starts with a non-zero decimal number: "1" is true, "yes" reads as 0 and
// is false.
CRegEntry::operator bool()
{
  return static_cast<int>(*this) != 0;
}

// Unlike the int conversion, text may be hex or octal here: "0x10" gives 16, where int stops at
// the x and gives 0.
CRegEntry::operator uint32_t()
{
  if (m_type == REG_SZ || m_type == REG_BINARY)
    return ToULong(static_cast<const kyWChar*>(*this));
  return m_number;
}

void CRegEntry::i_JoinMulti(std::u16string& out) const
{
  out.clear();
  for (const kyWStr_C& s : m_strings) {
    out.append(s.GetBuffer(), static_cast<size_t>(s.GetLength()));
    out.push_back(0);
  }
  if (!m_strings.empty())
    out.push_back(0);
}

// The strings are already up to date, so keepList makes SetMulti write them without parsing them
// again.
void CRegEntry::i_WriteMulti(int n)
{
  std::u16string joined;
  i_JoinMulti(joined);
  SetMulti(joined.data(), n, true);
}

// Unless keepList is set, list must not point into m_strings, which is cleared before list is
// read.
void CRegEntry::SetMulti(const kyWChar* list, int n, bool keepList)
{
  if (!list || n < 0)
    n = 0;
  if (!keepList) {
    m_type = REG_MULTI_SZ;
    m_strings.clear();
    if (n > 2) {
      // Leaving out the final NUL avoids an extra empty string at the end. For "a", NUL, "bc",
      // NUL, NUL, n is 6 and count 5, which gives "a" and "bc".
      int count = list[n - 1] == 0 ? n - 1 : n;
      int pos = 0;
      while (pos < count) {
        int end = pos;
        while (end < count && list[end] != 0)
          ++end;
        kyWStr_C s;
        if (end > pos)
          s.AssignN(list + pos, end - pos);
        m_strings.push_back(std::move(s));
        pos = end + 1;
      }
    }
  }
  auto bytes = Utf16Le(list, static_cast<size_t>(n));
  i_Write(REG_MULTI_SZ, bytes.data(), bytes.size());
  exists = true;
}

void CRegEntry::MultiSetAt(int index, const kyWChar* text)
{
  m_type = REG_MULTI_SZ;
  // An index equal to the count appends; a larger one would leave a gap and is refused.
  if (index < 0 || index > MultiCount())
    return;
  if (index == MultiCount())
    m_strings.emplace_back(text);
  else
    m_strings[static_cast<size_t>(index)] = text;
  i_WriteMulti(MultiLength());
}

void CRegEntry::MultiRemoveAt(int index)
{
  if (index < 0 || index >= MultiCount())
    return;
  m_strings.erase(m_strings.begin() + index);
  i_WriteMulti(MultiLength());
}

const kyWChar* CRegEntry::MultiGetAt(int index) const
{
  if (index < 0 || index >= MultiCount())
    return u"";
  return m_strings[static_cast<size_t>(index)].GetBuffer();
}

// Must match what i_JoinMulti builds, since the two are passed together as length and data: "a"
// and "bc" give 1 + 2 + 3 = 6 units, an empty list 0.
int CRegEntry::MultiLength() const
{
  if (m_strings.empty())
    return 0;
  int n = 1;
  for (const kyWStr_C& s : m_strings)
    n += s.GetLength() + 1;
  return n;
}

void CRegEntry::GetMulti(kyWChar* buffer, int n) const
{
  if (!buffer || n <= 0)
    return;
  int pos = 0;
  if (m_type == REG_MULTI_SZ) {
    for (const kyWStr_C& s : m_strings) {
      int len = s.GetLength();
      // Only whole strings are copied, up to the first that doesn't fit. With n = 5, "a" takes 2
      // units; "bc" would need 2 + 2 + 2 = 6, so the list ends after "a".
      if (pos + len + 2 > n)  // the string, its NUL and the final NUL
        break;
      for (int i = 0; i < len; ++i)
        buffer[pos + i] = s.GetBuffer()[i];
      pos += len;
      buffer[pos++] = 0;
    }
  }
  buffer[pos] = 0;
}

void CRegEntry::SetBinary(const void* bytes, int n)
{
  // Empty input leaves the entry as it was, type included.
  if (n <= 0 || !bytes)
    return;
  m_type = REG_BINARY;
  const auto* p = static_cast<const uint8_t*>(bytes);
  std::vector<uint8_t> copy(p, p + n);  // bytes may be our own
  i_Write(REG_BINARY, copy.data(), copy.size());
  m_bytes = std::move(copy);
  exists = true;
}

int CRegEntry::GetBinary(void* buffer, int n) const
{
  if (!buffer || n <= 0)
    return 0;
  int count = n < GetBinaryLength() ? n : GetBinaryLength();
  for (int i = 0; i < count; ++i)
    static_cast<uint8_t*>(buffer)[i] = m_bytes[static_cast<size_t>(i)];
  return count;
}

// Removes the value from the store only. The entry stays in its owner's list with its cached
// content, so references to it remain valid.
bool CRegEntry::Delete()
{
  exists = false;
  if (m_name.IsEmpty() || !m_owner || !m_owner->m_open)
    return false;
  plat::RegistryStore* store = m_owner->i_WritableStore();
  return store && store->DeleteValue(m_owner->m_openPath, RegView(m_name.GetBuffer()));
}

// ---- CRegistry ----------------------------------------------------------------

CRegistry::CRegistry(int flags) : m_flags(flags) {}

CRegistry::~CRegistry()
{
  Close();
}

plat::RegistryStore* CRegistry::i_WritableStore() const
{
  // m_loading keeps Refresh from writing back each value it has just read.
  if (!m_open || m_loading || !(m_access & KEY_SET_VALUE))
    return nullptr;
  return plat::Registry(m_openRoot);
}

bool CRegistry::Open(const kyWChar* path, HKEY root, uint32_t access, bool quick)
{
  if (!quick) {
    // Reopening the same path, letter case aside, keeps the entries and references to them;
    // another path destroys them. A quick open leaves entries, m_path and m_root alone.
    bool differs = !m_hasPath || !plat::EqualNoCase16(RegView(m_path.GetBuffer()), RegView(path));
    if (m_hasPath && differs) {
      m_entries.clear();
      m_path.Empty();
      m_hasPath = false;
    }
    if (!m_hasPath) {
      m_path = path ? path : u"";
      m_hasPath = true;
    }
    m_root = root;
  }
  Close();
  plat::RegistryStore* store = plat::Registry(root);
  if (!store)
    return false;
  std::u16string_view p = RegView(path);
  bool ok = (m_flags & CREG_CREATE) ? store->CreateKey(p) : store->KeyExists(p);
  if (!ok)
    return false;
  m_open = true;
  m_access = (m_flags & CREG_CREATE) ? (access | KEY_CREATE_SUB_KEY) : access;
  m_openRoot = root;
  m_openPath = std::u16string(p);
  if (quick)
    return true;
  return Refresh();
}

void CRegistry::Close()
{
  m_open = false;
  m_openRoot = plat::RegRoot::None;
  m_openPath.clear();
}

bool CRegistry::Refresh()
{
  if (!m_open)
    return false;
  plat::RegistryStore* store = plat::Registry(m_openRoot);
  std::vector<plat::RegValue> values;
  if (!store || !store->GetValues(m_openPath, values))
    return false;
  m_loading = true;
  // Entries are updated in place or added, not removed, so one whose value has left the store
  // keeps its old content.
  for (const plat::RegValue& v : values) {
    CRegEntry& e = (*this)[v.name.c_str()];
    switch (v.type) {
    case REG_SZ: {
      std::u16string t = FromUtf16Le(v.data);
      e = t.c_str();  // up to the first NUL
      break;
    }
    case REG_BINARY:
      e.SetBinary(v.data.data(), static_cast<int>(v.data.size()));
      break;
    case REG_DWORD: {
      uint32_t n = 0;
      // Data shorter than four bytes is filled up with zeros: 05 01 gives 0x0105 = 261.
      for (size_t i = 0; i < 4 && i < v.data.size(); ++i)
        n |= static_cast<uint32_t>(v.data[i]) << (8 * i);
      e = n;
      break;
    }
    case REG_MULTI_SZ: {
      std::u16string t = FromUtf16Le(v.data);
      e.SetMulti(t.data(), static_cast<int>(t.size()), false);
      break;
    }
    default:
      break;
    }
  }
  m_loading = false;
  return true;
}

// An unknown name adds an entry in memory; the store sees nothing until a value is assigned.
// Entries are held by pointer, so a returned reference survives growth of the list.
CRegEntry& CRegistry::operator[](const kyWChar* name)
{
  std::u16string_view n = RegView(name);
  for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it)
    if (plat::EqualNoCase16(RegView((*it)->GetName()), n))
      return **it;
  m_entries.push_back(std::make_unique<CRegEntry>(this, name));
  return *m_entries.back();
}

bool CRegistry::DeleteKey()
{
  bool deleted = false;
  plat::RegistryStore* store = plat::Registry(m_root);
  // Works on the path and root of the last full Open, even after Close. An empty path is refused,
  // so the root itself is not passed for deletion.
  if (store && m_hasPath && !m_path.IsEmpty())
    deleted = store->DeleteKey(RegView(m_path.GetBuffer()));
  Close();
  return deleted;
}

bool CRegistry::KeyExists(const kyWChar* path, HKEY root)
{
  CRegistry probe(CREG_OPENONLY);
  // The quick open tests the key without loading its values.
  bool ok = probe.Open(path, root, KEY_QUERY_VALUE, true);
  probe.Close();
  return ok;
}

bool CRegistry::SubKeyExists(const kyWChar* name)
{
  plat::RegistryStore* store = m_open ? plat::Registry(m_openRoot) : nullptr;
  if (!store)
    return false;
  std::u16string sub = m_openPath;
  sub += u'\\';
  sub += RegView(name);
  return store->KeyExists(sub);
}
