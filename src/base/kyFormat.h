// The printf-style formatting engine behind kyWStr_C::Format and
// kyAStr_C::Format, for char16_t and char templates alike.
//
// Arguments are type-checked: each one is turned into a tagged value at the
// call site, so a conversion that does not match its argument cannot read
// garbage; the value is printed as sensibly as it allows (an integer given to
// %f is converted, a string given to %d is printed as text). Strings carry their
// own kind, so %s and %S print a wide or narrow argument correctly whichever
// letter is used; the Windows meaning of the letters (in a wide template %s is
// wide and %S narrow, the reverse in a narrow one) is what callers write.
//
// Conversions: d i u x X o c C s S f F e E g G a A p %%, flags "-+ #0", width
// and precision as digits or '*', length modifiers h hh l ll L I I32 I64 j z t w q.
// Numbers are printed exactly as the C locale's printf prints them, whatever
// the process locale: a decimal point always.
//
// A wide argument in a narrow template is written as UTF-8; a narrow argument
// in a wide template is read as UTF-8 where it is valid and byte by byte
// (Latin-1) where it is not. %n writes nothing.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>

#include "kyMem.h"

// 0-15 for a hex digit (narrow or wide), -1 for anything else.
constexpr int kyHexDigitValue(char32_t c)
{
  if (c >= U'0' && c <= U'9')
    return static_cast<int>(c - U'0');
  if (c >= U'a' && c <= U'f')
    return static_cast<int>(c - U'a') + 10;
  if (c >= U'A' && c <= U'F')
    return static_cast<int>(c - U'A') + 10;
  return -1;
}

// One formatting argument, tagged with its kind.
struct kyFmtArg {
  enum Kind : unsigned char { None, Int, UInt, Double, WStr, AStr, Ptr };
  Kind kind = None;
  unsigned char size = 0;  // bytes of an integer after the usual promotions (4 or 8)
  int len = -1;            // length of a string argument; -1: NUL-terminated
  union {
    long long i = 0;
    unsigned long long u;
    double d;
    const kyWChar* ws;
    const char* as;
    const void* p;
  };
};

// Appends the formatting of the template to out; returns the number of code
// units appended. A NULL template appends nothing.
int kyFormatAppendW(std::u16string& out, const kyWChar* fmt, const kyFmtArg* args, int nArgs);
int kyFormatAppendA(std::string& out, const char* fmt, const kyFmtArg* args, int nArgs);

namespace kyfmt {

template <typename T>
struct AlwaysFalse : std::false_type {};

// UTF-16 to UTF-8 (a lone surrogate becomes U+FFFD); n -1: up to the NUL.
void AppendUtf8(std::string& out, const kyWChar* s, int n = -1);
// UTF-8 to UTF-16; a byte that does not start a valid sequence stands for itself.
void AppendUtf16(std::u16string& out, const char* s, int n = -1);

}  // namespace kyfmt

template <typename T>
kyFmtArg kyFmtMake(const T& v)
{
  using D = std::remove_cv_t<std::decay_t<T>>;
  kyFmtArg a;
  if constexpr (std::is_array_v<T>) {
    using P = const std::remove_extent_t<T>*;
    return kyFmtMake<P>(static_cast<P>(v));
  } else if constexpr (std::is_same_v<D, std::nullptr_t>) {
    a.kind = kyFmtArg::Ptr;
    a.p = nullptr;
  } else if constexpr (std::is_same_v<D, char*> || std::is_same_v<D, const char*>) {
    a.kind = kyFmtArg::AStr;
    a.as = v;
  } else if constexpr (std::is_same_v<D, kyWChar*> || std::is_same_v<D, const kyWChar*>) {
    a.kind = kyFmtArg::WStr;
    a.ws = v;
  } else if constexpr (std::is_pointer_v<D>) {
    a.kind = kyFmtArg::Ptr;
    a.p = (const void*)v;
  } else if constexpr (std::is_same_v<D, bool>) {
    a.kind = kyFmtArg::Int;
    a.size = 4;
    a.i = v ? 1 : 0;
  } else if constexpr (std::is_enum_v<D>) {
    return kyFmtMake(static_cast<std::underlying_type_t<D>>(v));
  } else if constexpr (std::is_integral_v<D>) {
    // The usual promotions: anything narrower than int arrives as a signed int.
    if constexpr (sizeof(D) < sizeof(int) || (std::is_signed_v<D> && sizeof(D) == sizeof(int))) {
      a.kind = kyFmtArg::Int;
      a.size = 4;
      a.i = (int)v;
    } else if constexpr (std::is_signed_v<D>) {
      a.kind = kyFmtArg::Int;
      a.size = (unsigned char)sizeof(D);
      a.i = (long long)v;
    } else {
      a.kind = kyFmtArg::UInt;
      a.size = (unsigned char)sizeof(D);
      a.u = (unsigned long long)v;
    }
  } else if constexpr (std::is_floating_point_v<D>) {
    a.kind = kyFmtArg::Double;
    a.d = (double)v;
  } else if constexpr (requires { v.GetBuffer(); v.GetLength(); }) {
    // kyWStr_C, kyPath_C, kyAStr_C
    using B = std::remove_cv_t<std::remove_pointer_t<decltype(v.GetBuffer())>>;
    if constexpr (std::is_same_v<B, kyWChar>) {
      a.kind = kyFmtArg::WStr;
      a.ws = v.GetBuffer();
    } else if constexpr (std::is_same_v<B, char>) {
      a.kind = kyFmtArg::AStr;
      a.as = v.GetBuffer();
    } else {
      static_assert(kyfmt::AlwaysFalse<T>::value, "unsupported string type for formatting");
    }
    a.len = (int)v.GetLength();
  } else if constexpr (std::is_convertible_v<const T&, std::u16string_view>) {
    std::u16string_view sv(v);
    a.kind = kyFmtArg::WStr;
    a.ws = sv.data();
    a.len = (int)sv.size();
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    std::string_view sv(v);
    a.kind = kyFmtArg::AStr;
    a.as = sv.data();
    a.len = (int)sv.size();
  } else {
    static_assert(kyfmt::AlwaysFalse<T>::value, "unsupported argument type for formatting");
  }
  return a;
}

// Formatting into new standard strings.
template <typename... A>
std::u16string kyFmtW(const kyWChar* fmt, const A&... a)
{
  const kyFmtArg args[] = {kyFmtMake(a)..., kyFmtArg()};
  std::u16string s;
  kyFormatAppendW(s, fmt, args, (int)sizeof...(A));
  return s;
}

template <typename... A>
std::string kyFmtA(const char* fmt, const A&... a)
{
  const kyFmtArg args[] = {kyFmtMake(a)..., kyFmtArg()};
  std::string s;
  kyFormatAppendA(s, fmt, args, (int)sizeof...(A));
  return s;
}

// Copy into a fixed buffer of cap elements: at most cap - 1 and a NUL are
// written; returns the full formatted length (as snprintf does), so a result
// at or above cap shows that the text was cut.
int kyFormatToBufW(kyWChar* buf, int cap, const kyWChar* fmt, const kyFmtArg* args, int nArgs);
int kyFormatToBufA(char* buf, int cap, const char* fmt, const kyFmtArg* args, int nArgs);

template <typename... A>
int kySPrintfW(kyWChar* buf, int cap, const kyWChar* fmt, const A&... a)
{
  const kyFmtArg args[] = {kyFmtMake(a)..., kyFmtArg()};
  return kyFormatToBufW(buf, cap, fmt, args, (int)sizeof...(A));
}

template <typename... A>
int kySPrintfA(char* buf, int cap, const char* fmt, const A&... a)
{
  const kyFmtArg args[] = {kyFmtMake(a)..., kyFmtArg()};
  return kyFormatToBufA(buf, cap, fmt, args, (int)sizeof...(A));
}
