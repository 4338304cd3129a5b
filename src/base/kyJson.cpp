// JSON value: construction, setters, containers, conversions and the fixed
// text layout.
#include "kyJson.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "kyFormat.h"
#include "kyUnicode.h"

namespace {

// Builds, copies, converts and prints a JSON value that owns its text or its children. Setters
// free the old content through Reset before storing the new type and payload; copies are built
// apart and moved in by i_Take. Arrays and objects hold pointers to child values and delete them,
// so a pointer accepted by a container belongs to it from then on. Narrow text is widened from
// code page 1252 on the way in, as this helper does, with null read as empty text.
std::u16string WidenA(const char* s)
{
  std::u16string w;
  if (s) {
    for (; *s; ++s) w += kyCp1252ToWChar((unsigned char)*s);
  }
  return w;
}

std::u16string_view View(const kyWChar* s)
{
  return s ? std::u16string_view(s) : std::u16string_view();
}

// Names are NUL-terminated copies: anything after an embedded NUL is not part
// of the name.
std::u16string NameOf(const std::u16string& s)
{
  size_t nul = s.find(u'\0');
  return nul == std::u16string::npos ? s : s.substr(0, nul);
}

}  // namespace

kyWChar kyCp1252ToWChar(unsigned char b)
{
  // Only 0x80 to 0x9F need the table; any other byte equals its code unit. 0x85 reads entry 5,
  // 0x41 stays 0x41.
  return (b >= 0x80 && b < 0xA0) ? kyCp1252High[b - 0x80] : (kyWChar)b;
}

int kyStrToWcsN(kyWChar* dst, const char* src, int cap)
{
  if (!dst || cap <= 0) return 0;
  int n = 0;
  if (src) {
    // cap counts the terminator: with cap 4, "hello" is stored as "hel" and 3 is returned.
    for (; n < cap - 1 && src[n]; ++n) dst[n] = kyCp1252ToWChar((unsigned char)src[n]);
  }
  dst[n] = 0;
  return n;
}

void kyJsonQuote(std::u16string& out, std::u16string_view text)
{
  out += u'"';
  for (kyWChar c : text) {
    switch (c) {
      case u'\\': out += u"\\\\"; break;
      case u'"': out += u"\\\""; break;
      case u'\n': out += u"\\n"; break;
      case u'\r': out += u"\\r"; break;
      default: out += c; break;
    }
  }
  out += u'"';
}

// ---- Construction ----------------------------------------------------------

kyJson_C::kyJson_C() : m_nVal(0) {}
kyJson_C::kyJson_C(const kyWChar* s) : m_nVal(0) { SetString(s); }
kyJson_C::kyJson_C(int v) : m_nVal(0) { SetInt(v); }
kyJson_C::kyJson_C(long v) : m_nVal(0) { SetInt64(v); }
kyJson_C::kyJson_C(long long v) : m_nVal(0) { SetInt64(v); }
kyJson_C::kyJson_C(double v) : m_nVal(0) { SetDouble(v); }
kyJson_C::kyJson_C(float v) : m_nVal(0) { SetDouble(v); }
kyJson_C::kyJson_C(const char* s) : m_nVal(0) { SetStringA(s); }
kyJson_C::kyJson_C(const std::u16string& s) : m_nVal(0) { SetStdString(s); }

kyJson_C::kyJson_C(kyJsonType type) : m_nVal(0)
{
  switch (type) {
    // SetString stores kyJT_String, so asking for kyJT_String2 also yields a kyJT_String value; an
    // unlisted type leaves the value empty.
    case kyJT_String:
    case kyJT_String2: SetString(u""); break;
    case kyJT_Literal: SetLiteral(kyJL_Null); break;
    case kyJT_Double: SetDouble(0.0); break;
    case kyJT_Int64: SetInt64(0); break;
    case kyJT_Array: SetArray(); break;
    case kyJT_Object: SetObject(); break;
    default: break;
  }
}

kyJson_C::kyJson_C(const kyJson_C& other) : m_nVal(0) { CopyFrom(other); }

kyJson_C::kyJson_C(kyJson_C&& other) noexcept : m_nVal(0) { i_Take(other); }

kyJson_C::~kyJson_C() { Reset(); }

// The receiver must own nothing, because its payload is overwritten without being freed. m_nVal
// shares its storage with the pointers and the double, so copying its bytes moves whichever is in
// use.
void kyJson_C::i_Take(kyJson_C& other)
{
  m_eType = other.m_eType;
  std::memcpy((void*)&m_nVal, (const void*)&other.m_nVal, sizeof(m_nVal));
  // Emptying the source leaves a single owner; otherwise both destructors would free the same
  // content.
  other.m_eType = kyJT_None;
  other.m_nVal = 0;
}

kyJson_C& kyJson_C::operator=(const kyJson_C& other)
{
  if (this != &other) {
    // CopyFrom refuses an empty source and leaves the target alone, so assigning an empty value
    // needs its own branch.
    if (other.m_eType == kyJT_None)
      Reset();
    else
      CopyFrom(other);
  }
  return *this;
}

kyJson_C& kyJson_C::operator=(kyJson_C&& other) noexcept
{
  if (this != &other) {
    // The source may live inside this tree: detach it before freeing.
    kyJson_C tmp;
    tmp.i_Take(other);
    Reset();
    i_Take(tmp);
  }
  return *this;
}

kyJson_C& kyJson_C::operator=(int v) { SetInt(v); return *this; }
kyJson_C& kyJson_C::operator=(long v) { SetInt64(v); return *this; }
kyJson_C& kyJson_C::operator=(long long v) { SetInt64(v); return *this; }
kyJson_C& kyJson_C::operator=(double v) { SetDouble(v); return *this; }
kyJson_C& kyJson_C::operator=(float v) { SetDouble(v); return *this; }
kyJson_C& kyJson_C::operator=(const char* s) { SetStringA(s); return *this; }
kyJson_C& kyJson_C::operator=(const kyWChar* s) { SetString(s); return *this; }
kyJson_C& kyJson_C::operator=(const std::u16string& s) { SetStdString(s); return *this; }

// ---- Setters ---------------------------------------------------------------

bool kyJson_C::SetString(const kyWChar* s)
{
  // Copy first: the text may belong to this value.
  return SetStdString(std::u16string(View(s)));
}

bool kyJson_C::SetStdString(const std::u16string& s) { return SetStdString(std::u16string(s)); }

bool kyJson_C::SetStdString(std::u16string&& s)
{
  // The new string is made before Reset, since s may be the very string this value holds.
  std::u16string* p = new std::u16string(std::move(s));
  Reset();
  m_eType = kyJT_String;
  m_pStr = p;
  return true;
}

bool kyJson_C::SetStringA(const char* s) { return SetStdString(WidenA(s)); }

bool kyJson_C::SetInt(int v) { return SetInt64((int64_t)v); }

bool kyJson_C::SetInt64(int64_t v)
{
  Reset();
  m_eType = kyJT_Int64;
  m_nVal = v;
  return true;
}

bool kyJson_C::SetDouble(double v)
{
  Reset();
  m_eType = kyJT_Double;
  m_dVal = v;
  return true;
}

bool kyJson_C::SetLiteral(kyJsonLiteral lit)
{
  Reset();
  m_eType = kyJT_Literal;
  m_nLit = lit;
  return true;
}

bool kyJson_C::SetBool(unsigned char b)
{
  // Any byte other than 0 and 1 becomes null, so 2 is not taken as true.
  return SetLiteral(b == 1 ? kyJL_True : b == 0 ? kyJL_False : kyJL_Null);
}

bool kyJson_C::SetArray()
{
  Reset();
  m_eType = kyJT_Array;
  m_pArr = new kyJsonArray_T;
  return true;
}

bool kyJson_C::SetObject()
{
  Reset();
  m_eType = kyJT_Object;
  m_pObj = new kyJsonMap_T;
  return true;
}

// ---- Containers ------------------------------------------------------------

bool kyJson_C::Append(kyJson_C* element)
{
  // On false the caller still owns the element; on true the array deletes it later.
  if (m_eType != kyJT_Array || !element) return false;
  m_pArr->push_back(element);
  return true;
}

bool kyJson_C::AppendCopy(const kyJson_C& value)
{
  if (m_eType != kyJT_Array) return false;
  kyJson_C* e = new kyJson_C;
  // The copy is finished before the array changes, so value may be this array itself or one of its
  // elements. An empty value is appended as an empty element.
  e->CopyFrom(value);
  m_pArr->push_back(e);
  return true;
}

bool kyJson_C::SetMember(const kyWChar* name, kyJson_C* value)
{
  return InsertMember(std::u16string(View(name)), value);
}

bool kyJson_C::SetMemberCopy(const kyWChar* name, const kyJson_C& value)
{
  return SetMemberCopy(std::u16string(View(name)), value);
}

bool kyJson_C::SetMemberCopy(const std::u16string& name, const kyJson_C& value)
{
  // A taken name is refused before copying: InsertMember would not accept it and the new value
  // would have no owner.
  if (m_eType != kyJT_Object || m_pObj->count(NameOf(name))) return false;
  kyJson_C* v = new kyJson_C;
  v->CopyFrom(value);
  InsertMember(name, v);
  return true;
}

bool kyJson_C::InsertMember(const std::u16string& name, kyJson_C* value)
{
  if (m_eType != kyJT_Object || !value) return false;
  // For a duplicate name emplace keeps the existing value and yields false; the caller then still
  // owns value.
  return m_pObj->emplace(NameOf(name), value).second;
}

kyJson_C* kyJson_C::GetMember(const kyWChar* name)
{
  if (m_eType != kyJT_Object) return nullptr;
  std::u16string_view key = View(name);
  auto it = m_pObj->find(key);
  // A missing name is added with an empty value, so even a lookup can enlarge the object. The
  // returned value belongs to the object.
  if (it == m_pObj->end()) it = m_pObj->emplace(std::u16string(key), new kyJson_C).first;
  return it->second;
}

kyJson_C* kyJson_C::GetMemberA(const char* name)
{
  if (m_eType != kyJT_Object) return nullptr;
  std::u16string w = WidenA(name);
  return GetMember(w.c_str());
}

bool kyJson_C::RemoveMember(const kyWChar* name)
{
  if (m_eType != kyJT_Object) return false;
  auto it = m_pObj->find(View(name));
  if (it == m_pObj->end()) return false;
  kyJson_C* v = it->second;
  m_pObj->erase(it);
  delete v;
  return true;
}

// These accessors hand out the live container or string, which is freed by the next setter or
// Reset on this value.
kyJsonArray_T* kyJson_C::GetArray() { return m_eType == kyJT_Array ? m_pArr : nullptr; }
const kyJsonArray_T* kyJson_C::GetArray() const { return m_eType == kyJT_Array ? m_pArr : nullptr; }
kyJsonMap_T* kyJson_C::GetObjectMap() { return m_eType == kyJT_Object ? m_pObj : nullptr; }
const kyJsonMap_T* kyJson_C::GetObjectMap() const { return m_eType == kyJT_Object ? m_pObj : nullptr; }
std::u16string* kyJson_C::GetStdString() { return m_eType == kyJT_String ? m_pStr : nullptr; }
const std::u16string* kyJson_C::GetStdString() const
{
  return m_eType == kyJT_String ? m_pStr : nullptr;
}

// ---- Views -----------------------------------------------------------------

int64_t kyJson_C::ToInt64(int64_t def) const
{
  // Text, arrays and objects are not converted and give def.
  switch (m_eType) {
    case kyJT_Literal:
      if (m_nLit == kyJL_True) return 1;
      if (m_nLit == kyJL_False || m_nLit == kyJL_Null) return 0;
      return def;
    case kyJT_Double:
      // A plain cast is undefined outside the 64-bit range: hold to the limits.
      if (std::isnan(m_dVal)) return 0;
      // This is 2^63, exact as a double, whereas INT64_MAX is not and would round up to it.
      if (m_dVal >= 9223372036854775808.0) return INT64_MAX;
      if (m_dVal <= -9223372036854775808.0) return INT64_MIN;
      return (int64_t)m_dVal;
    case kyJT_Int64: return m_nVal;
    default: return def;
  }
}

double kyJson_C::ToDouble(double def) const
{
  // Literals give def here, unlike in ToInt64, where true is 1.
  if (m_eType == kyJT_Double) return m_dVal;
  if (m_eType == kyJT_Int64) return (double)m_nVal;
  return def;
}

// Writes the tree depth first. defText serves only the outermost value: children are called with
// an empty default, so a child without a type adds no text.
void kyJson_C::AppendText(std::u16string& out, const kyWChar* defText, bool quote) const
{
  switch (m_eType) {
    case kyJT_String:
    case kyJT_String2:
      if (quote)
        kyJsonQuote(out, *m_pStr);
      else
        out += *m_pStr;
      return;
    case kyJT_Literal:
      if (m_nLit == kyJL_True)
        out += u"true";
      else if (m_nLit == kyJL_False)
        out += u"false";
      else if (m_nLit == kyJL_Null)
        out += u"null";
      else
        out += View(defText);
      return;
    case kyJT_Double: {
      const kyFmtArg a = kyFmtMake(m_dVal);
      kyFormatAppendW(out, u"%lG", &a, 1);
      return;
    }
    case kyJT_Int64: {
      const kyFmtArg a = kyFmtMake((long long)m_nVal);
      kyFormatAppendW(out, u"%.1lld", &a, 1);
      return;
    }
    case kyJT_Array: {
      out += u" [ ";
      bool first = true;
      // The separators carry their own spaces: 1 and 2 come out as " [ 1 , 2 ] ". Each container
      // obeys its own m_bLineBreaks, not its parent's.
      for (const kyJson_C* e : *m_pArr) {
        if (!first) {
          out += u" , ";
          if (m_bLineBreaks) out += u'\n';
        }
        first = false;
        e->AppendText(out, u"", quote);
      }
      out += u" ] ";
      return;
    }
    case kyJT_Object: {
      out += u" { ";
      bool first = true;
      for (const auto& [name, value] : *m_pObj) {
        if (!first) {
          out += u" , ";
          if (m_bLineBreaks) out += u'\n';
        }
        first = false;
        // Names are quoted even when quote is false.
        kyJsonQuote(out, name);
        out += u" : ";
        value->AppendText(out, u"", quote);
      }
      out += u" } ";
      return;
    }
    default: out += View(defText); return;
  }
}

kyWChar* kyJson_C::ToString(const kyWChar* defText, bool quote) const
{
  std::u16string s;
  AppendText(s, defText, quote);
  // One extra unit holds the terminator. The block comes from kyAlloc and passes to the caller;
  // null means the allocation failed.
  kyWChar* r = (kyWChar*)kyAlloc((s.size() + 1) * sizeof(kyWChar));
  if (!r) return nullptr;
  if (!s.empty()) std::memcpy(r, s.data(), s.size() * sizeof(kyWChar));
  r[s.size()] = 0;
  return r;
}

// ---- Upkeep ----------------------------------------------------------------

bool kyJson_C::ClearValue()
{
  // Unlike Reset this keeps the type: an array stays an array with no elements.
  switch (m_eType) {
    case kyJT_String:
    case kyJT_String2: m_pStr->clear(); return true;
    case kyJT_Literal: m_nLit = kyJL_Null; return true;
    case kyJT_Double: m_dVal = 0.0; return true;
    case kyJT_Int64: m_nVal = 0; return true;
    case kyJT_Array: {
      kyJsonArray_T old;
      // Swapped out first so that the value never points to deleted children while they are being
      // freed.
      old.swap(*m_pArr);
      for (kyJson_C* e : old) delete e;
      return true;
    }
    case kyJT_Object: {
      kyJsonMap_T old;
      old.swap(*m_pObj);
      for (auto& kv : old) delete kv.second;
      return true;
    }
    default: return false;
  }
}

bool kyJson_C::Reset()
{
  switch (m_eType) {
    case kyJT_String:
    case kyJT_String2: delete m_pStr; break;
    case kyJT_Array:
      for (kyJson_C* e : *m_pArr) delete e;
      delete m_pArr;
      break;
    case kyJT_Object:
      for (auto& kv : *m_pObj) delete kv.second;
      delete m_pObj;
      break;
    default: break;
  }
  // Without this a second Reset, such as the destructor's, would free the payload again.
  m_eType = kyJT_None;
  m_nVal = 0;
  return true;
}

bool kyJson_C::CopyFrom(const kyJson_C& src)
{
  if (src.m_eType == kyJT_None) return false;
  if (&src == this) return true;
  // Build the copy apart: the source may lie inside this value's own tree.
  kyJson_C copy;
  switch (src.m_eType) {
    case kyJT_String:
    case kyJT_String2: copy.SetStdString(*src.m_pStr); break;
    case kyJT_Literal: copy.SetLiteral((kyJsonLiteral)src.m_nLit); break;
    case kyJT_Double: copy.SetDouble(src.m_dVal); break;
    case kyJT_Int64: copy.SetInt64(src.m_nVal); break;
    case kyJT_Array:
      copy.SetArray();
      copy.m_pArr->reserve(src.m_pArr->size());
      for (const kyJson_C* e : *src.m_pArr) copy.AppendCopy(*e);
      break;
    case kyJT_Object:
      copy.SetObject();
      for (const auto& [name, value] : *src.m_pObj) {
        kyJson_C* v = new kyJson_C;
        v->CopyFrom(*value);
        copy.m_pObj->emplace_hint(copy.m_pObj->end(), name, v);
      }
      break;
    default: return false;
  }
  // This may destroy src, so it must not be read afterwards; it also leaves the value owning
  // nothing, as i_Take requires.
  Reset();
  i_Take(copy);
  return true;
}
