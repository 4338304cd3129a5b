// The printf-style formatting engine. Numbers go through std::to_chars, which
// never looks at the locale, and are laid out exactly as the C locale's printf
// lays them out.
#include "kyFormat.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

// Widths and precisions beyond this are clamped so that a bad template cannot
// ask for gigabytes.
constexpr int kMaxWidth = 1 << 20;

// One parsed conversion. FormatAppend makes a fresh Spec at each '%' so that no flag or width
// carries over, fills it from left to right, and the conversion functions then only read it.
struct Spec {
  bool left = false;
  bool plus = false;
  bool space = false;
  bool alt = false;
  bool zero = false;
  int width = 0;
  int prec = -1;  // -1: none given
  // H and HH narrow integers, and H, L and Wide choose the character kind for %c and %C. LL and
  // BigL are recorded without changing a value, since an argument's width comes from
  // kyFmtArg::size.
  enum Mod { None, HH, H, L, LL, BigL, Wide } mod = None;
  // Stays 0 when the template ends or the letter is not ASCII; FormatAppend then copies the text
  // as written.
  char conv = 0;
};

// Bounds from above only, so callers pass a value that is already non-negative. The result leaves
// ample room in int for the additions and the factor of 4 used on it later.
int Clamp(long long v)
{
  return v > kMaxWidth ? kMaxWidth : (int)v;
}

// The integer value of an argument, for '*' and for integer conversions.
long long ArgAsSigned(const kyFmtArg& a)
{
  // Strings and missing arguments fall to the default and count as 0, so a '*' without a usable
  // argument means width or precision 0.
  switch (a.kind) {
    case kyFmtArg::Int: return a.i;
    // A 4-byte unsigned value is reread as a signed int, as printf does for %d: 4294967295u prints
    // as -1. Without the inner cast it would widen to a large positive number.
    case kyFmtArg::UInt: return a.size <= 4 ? (long long)(int)(unsigned int)a.u : (long long)a.u;
    case kyFmtArg::Double: {
      double d = a.d;
      if (std::isnan(d)) return 0;
      // Converting a double outside the range of long long is undefined in C++, so NaN and both
      // ends are settled before the cast. The literal here rounds to 2^63, the first value that no
      // longer fits.
      if (d >= 9223372036854775807.0) return std::numeric_limits<long long>::max();
      if (d <= -9223372036854775808.0) return std::numeric_limits<long long>::min();
      return (long long)d;
    }
    case kyFmtArg::Ptr: return (long long)(uintptr_t)a.p;
    default: return 0;
  }
}

// The bits of an argument read as unsigned, at the argument's own width.
unsigned long long ArgAsUnsigned(const kyFmtArg& a)
{
  switch (a.kind) {
    // Passing through unsigned int keeps a 4-byte argument at its own width: an int of -1 gives
    // ffffffff for %x, while a plain widening would give sixteen f digits.
    case kyFmtArg::Int: return a.size <= 4 ? (unsigned long long)(unsigned int)(int)a.i : (unsigned long long)a.i;
    case kyFmtArg::UInt: return a.u;
    case kyFmtArg::Double: return (unsigned long long)ArgAsSigned(a);
    case kyFmtArg::Ptr: return (unsigned long long)(uintptr_t)a.p;
    default: return 0;
  }
}

double ArgAsDouble(const kyFmtArg& a)
{
  switch (a.kind) {
    case kyFmtArg::Double: return a.d;
    case kyFmtArg::Int: return (double)a.i;
    case kyFmtArg::UInt: return (double)a.u;
    case kyFmtArg::Ptr: return (double)(uintptr_t)a.p;
    default: return 0.0;
  }
}

// Output of one conversion into the result, with padding.
template <typename C>
class Writer {
public:
  // Holds a reference to the caller's string and appends to it, so the string must outlive the
  // Writer.
  explicit Writer(std::basic_string<C>& out) : out_(out) {}

  void Pad(int n, char c)
  {
    if (n > 0) out_.append((size_t)n, (C)c);
  }

  void Ascii(const char* s, size_t n)
  {
    // Widens byte by byte without decoding, which is right for the ASCII digits, signs and
    // prefixes that Number passes in.
    for (size_t i = 0; i < n; ++i) out_.push_back((C)(unsigned char)s[i]);
  }

  // A finished number: prefix (sign, "0x"), zero padding, digits.
  void Number(const Spec& sp, const char* prefix, size_t prefixLen, const char* body, size_t bodyLen, bool zeroPad)
  {
    int total = (int)(prefixLen + bodyLen);
    // Width is a minimum: a longer number is never cut. For -42 with width 6 the three layouts are
    // "-42   " with left, "-00042" with zeroPad and "   -42" otherwise. Zeros go after the prefix
    // so that the sign or "0x" stays in front.
    int pad = sp.width > total ? sp.width - total : 0;
    if (sp.left) {
      Ascii(prefix, prefixLen);
      Ascii(body, bodyLen);
      Pad(pad, ' ');
    } else if (zeroPad) {
      Ascii(prefix, prefixLen);
      Pad(pad, '0');
      Ascii(body, bodyLen);
    } else {
      Pad(pad, ' ');
      Ascii(prefix, prefixLen);
      Ascii(body, bodyLen);
    }
  }

  // Text already in the output's code units.
  void Text(const Spec& sp, const C* s, size_t n)
  {
    // Width counts code units of the output, not characters, so a two-byte UTF-8 letter uses two
    // columns of a narrow result.
    int pad = sp.width > (int)n ? sp.width - (int)n : 0;
    if (!sp.left) Pad(pad, ' ');
    out_.append(s, n);
    if (sp.left) Pad(pad, ' ');
  }

  std::basic_string<C>& out_;
};

// ---- Text arguments --------------------------------------------------------

template <typename S>
size_t BoundedLen(const S* s, int len, int limit)
{
  // A known length is taken as it is, so embedded NULs stay in the text. Otherwise the scan tests
  // the limit before it reads s[n], so an array without a terminator is read no further than the
  // limit.
  if (len >= 0) return (limit >= 0 && limit < len) ? (size_t)limit : (size_t)len;
  size_t n = 0;
  while ((limit < 0 || n < (size_t)limit) && s[n]) ++n;
  return n;
}

// Cuts a converted text to at most prec code units without splitting a
// character.
void CutConverted(std::u16string& s, int prec)
{
  if (prec < 0 || (size_t)prec >= s.size()) return;
  size_t n = (size_t)prec;
  // When the last unit kept is a high surrogate, its partner would be cut off, so it goes too. A
  // pair cut to precision 1 therefore leaves an empty text.
  if (n > 0 && s[n - 1] >= 0xD800 && s[n - 1] <= 0xDBFF) --n;
  s.resize(n);
}

void CutConverted(std::string& s, int prec)
{
  // Returning here when prec reaches the size also guarantees that s[n], which the loop below
  // inspects first, is a real byte of the text.
  if (prec < 0 || (size_t)prec >= s.size()) return;
  size_t n = (size_t)prec;
  // Back up to the start of a UTF-8 sequence when the cut falls inside one.
  size_t start = n;
  while (start > 0 && ((unsigned char)s[start] & 0xC0) == 0x80) --start;
  // For the bytes E2 82 AC and precision 2, start moves from 2 to 0 and nothing remains. If s[n]
  // begins a character, the cut stays at n.
  s.resize(start);
}

// Two overloads, chosen by the kind of the source text; each copies when source and output agree
// and otherwise transcodes. The constexpr test is needed because the branch not taken would not
// compile for that C.
template <typename C>
void Convert(std::basic_string<C>& out, const kyWChar* s, size_t n)
{
  if constexpr (std::is_same_v<C, kyWChar>)
    out.append(s, n);
  else
    kyfmt::AppendUtf8(out, s, (int)n);
}

template <typename C>
void Convert(std::basic_string<C>& out, const char* s, size_t n)
{
  if constexpr (std::is_same_v<C, char>)
    out.append(s, n);
  else
    kyfmt::AppendUtf16(out, s, (int)n);
}

template <typename C, typename S>
void StringArg(Writer<C>& w, const Spec& sp, const S* s, int len)
{
  // A null string prints as "(null)", still subject to precision and width: %.3s gives "(nu".
  if (!s) {
    static const char kNull[] = "(null)";
    std::basic_string<C> t;
    size_t n = sizeof kNull - 1;
    if (sp.prec >= 0 && (size_t)sp.prec < n) n = (size_t)sp.prec;
    for (size_t i = 0; i < n; ++i) t.push_back((C)kNull[i]);
    w.Text(sp, t.data(), t.size());
    return;
  }
  // Same kind on both sides: precision bounds the length directly and no copy is made. The cut is
  // by code units here, without the character check of CutConverted.
  if constexpr (std::is_same_v<C, S>) {
    w.Text(sp, s, BoundedLen(s, len, sp.prec));
  } else {
    // Read no further than the precision can use: a UTF-16 unit gives at
    // least one UTF-8 byte, and a UTF-16 unit takes at most three UTF-8 bytes
    // (four for a pair).
    int limit = sp.prec < 0 ? -1 : std::is_same_v<S, char> ? (sp.prec > kMaxWidth ? 4 * kMaxWidth : 4 * sp.prec) : sp.prec;
    // The limit is only a bound on reading. The converted text can still be longer than the
    // precision, as one UTF-16 unit may become three bytes, so CutConverted makes the exact cut
    // afterwards.
    size_t n = BoundedLen(s, len, limit);
    std::basic_string<C> t;
    Convert(t, s, n);
    CutConverted(t, sp.prec);
    w.Text(sp, t.data(), t.size());
  }
}

// ---- Integers ---------------------------------------------------------------

template <typename C>
void IntegerConv(Writer<C>& w, const Spec& sp, const kyFmtArg& a)
{
  // Works in stages: reduce the argument to a sign and an unsigned magnitude, produce the digits,
  // add the zeros that precision asks for, and leave sign, base prefix and width to
  // Writer::Number.
  bool isSigned = sp.conv == 'd' || sp.conv == 'i';
  bool neg = false;
  unsigned long long mag;
  if (isSigned) {
    long long v = ArgAsSigned(a);
    // h and hh keep the low bits only: 300 is 0x12C, so %hhd prints 0x2C, that is 44.
    if (sp.mod == Spec::HH)
      v = (signed char)v;
    else if (sp.mod == Spec::H)
      v = (short)v;
    neg = v < 0;
    // Subtracting in unsigned arithmetic also works for the smallest long long, whose negation
    // would overflow as a signed value.
    mag = neg ? 0ull - (unsigned long long)v : (unsigned long long)v;
  } else {
    mag = ArgAsUnsigned(a);
    if (sp.mod == Spec::HH)
      mag = (unsigned char)mag;
    else if (sp.mod == Spec::H)
      mag = (unsigned short)mag;
  }

  int base = 10;
  bool upper = false;
  if (sp.conv == 'x' || sp.conv == 'p') base = 16;
  if (sp.conv == 'X') base = 16, upper = true;
  if (sp.conv == 'o') base = 8;

  // Ample for any base used here: a 64-bit value needs at most 22 octal digits, so the to_chars
  // result is used without an error check.
  char digits[80];
  size_t nd = 0;
  // Zero with an explicit precision of 0 has no digits at all, as in C. For other values precision
  // 0 changes nothing.
  if (!(mag == 0 && sp.prec == 0)) {
    auto r = std::to_chars(digits, digits + sizeof digits, mag, base);
    nd = (size_t)(r.ptr - digits);
    if (upper)
      for (size_t i = 0; i < nd; ++i)
        if (digits[i] >= 'a' && digits[i] <= 'f') digits[i] = (char)(digits[i] - 32);
  }

  // Precision: the minimum number of digits.
  std::string body;
  size_t want = sp.prec > (int)nd ? (size_t)sp.prec : nd;
  // '#' with octal guarantees a leading 0, unless precision has already supplied one: 8 gives
  // "010". A plain 0 stays "0", and a 0 with precision 0, which has no digits, becomes "0".
  if (sp.alt && base == 8 && (want == nd) && (nd == 0 || digits[0] != '0')) ++want;
  body.assign(want - nd, '0');
  body.append(digits, nd);

  char prefix[3];
  size_t np = 0;
  if (neg)
    prefix[np++] = '-';
  else if (isSigned && sp.plus)
    prefix[np++] = '+';
  else if (isSigned && sp.space)
    prefix[np++] = ' ';
  // Zero gets no "0x" even with '#'. A sign and a base prefix never meet, because signs belong to
  // the decimal conversions d and i, so two characters are the most that prefix holds.
  if ((sp.alt || sp.conv == 'p') && base == 16 && mag != 0) {
    prefix[np++] = '0';
    prefix[np++] = upper ? 'X' : 'x';
  }
  // The zero flag is ignored when a precision is given or the text is left-aligned: 42 with %06.3d
  // prints as "   042".
  w.Number(sp, prefix, np, body.data(), body.size(), sp.zero && !sp.left && sp.prec < 0);
}

// ---- Floating point -----------------------------------------------------------

// Digits of |v| in the given style; returns false when the buffer is too small.
bool ToChars(std::string& buf, double v, std::chars_format f, int prec)
{
  // prec -1 asks to_chars for the shortest text that reads back as the same double. The starting
  // size covers the 309 integer digits of the largest double plus the requested fraction; a failed
  // attempt doubles the buffer until the cap passes four times kMaxWidth.
  for (size_t cap = 400 + (size_t)(prec > 0 ? prec : 0);; cap *= 2) {
    buf.resize(cap);
    std::to_chars_result r = prec >= 0 ? std::to_chars(buf.data(), buf.data() + cap, v, f, prec)
                                       : std::to_chars(buf.data(), buf.data() + cap, v, f);
    if (r.ec == std::errc()) {
      buf.resize((size_t)(r.ptr - buf.data()));
      return true;
    }
    if (cap > (size_t)kMaxWidth * 4) return false;
  }
}

// Removes trailing zeros of the fraction (and a bare point) before any exponent.
void StripZeros(std::string& s)
{
  // "1.500e+10" becomes "1.5e+10" and "2.000" becomes "2". Without a point nothing is removed,
  // since the zeros of "100" are significant.
  size_t dot = s.find('.');
  if (dot == std::string::npos) return;
  size_t e = s.find_first_of("eE");
  size_t end = e == std::string::npos ? s.size() : e;
  size_t cut = end;
  while (cut > dot + 1 && s[cut - 1] == '0') --cut;
  if (cut == dot + 1) cut = dot;
  s.erase(cut, end - cut);
}

// Makes sure the number shows a decimal point (the '#' flag).
void ForcePoint(std::string& s)
{
  if (s.find('.') != std::string::npos) return;
  size_t e = s.find_first_of("eEpP");
  // The point goes before an exponent, not at the end: "5e+10" becomes "5.e+10".
  s.insert(e == std::string::npos ? s.size() : e, 1, '.');
}

template <typename C>
void FloatConv(Writer<C>& w, const Spec& sp, double v)
{
  // Setting bit 0x20 turns an ASCII capital into its small letter, so each style is tested once
  // and upper is applied at the end.
  char lc = (char)(sp.conv | 0x20);
  bool upper = sp.conv >= 'A' && sp.conv <= 'Z';
  // signbit also sees the sign of -0.0, which a comparison with 0 would miss. The digits are then
  // made from the absolute value, so the sign appears only in prefix.
  bool neg = std::signbit(v);
  double m = std::fabs(v);

  char prefix[4];
  size_t np = 0;
  if (neg)
    prefix[np++] = '-';
  else if (sp.plus)
    prefix[np++] = '+';
  else if (sp.space)
    prefix[np++] = ' ';

  std::string body;
  // Precision and '#' do not apply to these words, and zero padding is turned off, so width fills
  // with spaces.
  if (std::isnan(v) || std::isinf(v)) {
    body = std::isnan(v) ? (upper ? "NAN" : "nan") : (upper ? "INF" : "inf");
    w.Number(sp, prefix, np, body.data(), body.size(), false);
    return;
  }

  int prec = sp.prec;
  if (lc == 'a') {
    ToChars(body, m, std::chars_format::hex, prec);
    if (sp.alt) ForcePoint(body);
    // "0x" goes into prefix rather than body, so that zero padding falls between it and the
    // digits.
    prefix[np++] = '0';
    prefix[np++] = 'x';
  } else if (lc == 'f') {
    ToChars(body, m, std::chars_format::fixed, prec < 0 ? 6 : prec);
    if (sp.alt) ForcePoint(body);
  } else if (lc == 'e') {
    ToChars(body, m, std::chars_format::scientific, prec < 0 ? 6 : prec);
    if (sp.alt) ForcePoint(body);
  } else {  // 'g'
    // For %g precision counts significant digits, and 0 counts as 1.
    int p = prec < 0 ? 6 : (prec == 0 ? 1 : prec);
    std::string sci;
    ToChars(sci, m, std::chars_format::scientific, p - 1);
    // The exponent is read from the rounded text, because rounding can raise it. With p = 6,
    // 1234.5 gives "1.23450e+03", so x = 3; fixed style with 6 - 1 - 3 = 2 decimals gives
    // "1234.50", and StripZeros leaves "1234.5". An exponent below -4, or of p and above, keeps
    // the scientific text.
    int x = std::atoi(sci.c_str() + sci.find('e') + 1);
    if (p > x && x >= -4)
      ToChars(body, m, std::chars_format::fixed, p - 1 - x);
    else
      body.swap(sci);
    if (sp.alt)
      ForcePoint(body);
    else
      StripZeros(body);
  }
  if (upper)
    for (char& c : body)
      if (c >= 'a' && c <= 'z') c = (char)(c - 32);
  if (upper && lc == 'a') prefix[np - 1] = 'X';
  w.Number(sp, prefix, np, body.data(), body.size(), sp.zero && !sp.left);
}

// ---- Characters -------------------------------------------------------------

template <typename C>
void CharConv(Writer<C>& w, const Spec& sp, const kyFmtArg& a, bool wideTemplate)
{
  // Windows meaning: %c is the template's own kind, %C the other; h forces
  // narrow, l and w force wide.
  bool wideChar = (sp.conv == 'c') == wideTemplate;
  // A single h, l or w overrides the default from the letter; hh and ll leave it alone.
  if (sp.mod == Spec::H) wideChar = false;
  if (sp.mod == Spec::L || sp.mod == Spec::Wide) wideChar = true;
  unsigned long long v = ArgAsUnsigned(a);
  unsigned int unit = wideChar ? (unsigned int)(v & 0xFFFF) : (unsigned int)(v & 0xFF);
  std::basic_string<C> t;
  // A NUL character would end the text early; it is written as nothing.
  if (unit != 0) {
    if constexpr (std::is_same_v<C, kyWChar>) {
      t.push_back((kyWChar)unit);  // a narrow byte widens as Latin-1
    } else if (wideChar) {
      // A single unit cannot hold a surrogate pair, so a surrogate value comes out of AppendUtf8
      // as U+FFFD.
      kyWChar one = (kyWChar)unit;
      kyfmt::AppendUtf8(t, &one, 1);
    } else {
      t.push_back((char)unit);
    }
  }
  // An empty text is still padded, so a NUL with %3c gives three spaces.
  w.Text(sp, t.data(), t.size());
}

// ---- Values given to a conversion of another kind ----------------------------

template <typename C>
void ArgAsText(Writer<C>& w, const Spec& sp, const kyFmtArg& a)
{
  // Serves %s and %S when the argument is not a string. The text built here is pure ASCII, which
  // is why it can be widened character by character below.
  std::string t;
  switch (a.kind) {
    case kyFmtArg::Int: t = std::to_string(a.i); break;
    case kyFmtArg::UInt: t = std::to_string(a.u); break;
    case kyFmtArg::Double: {
      if (std::isnan(a.d))
        t = std::signbit(a.d) ? "-nan" : "nan";
      else
        ToChars(t, a.d, std::chars_format::general, -1);
      break;
    }
    case kyFmtArg::Ptr: {
      if (!a.p) {
        t = "(null)";
      } else {
        char b[24];
        auto r = std::to_chars(b, b + sizeof b, (unsigned long long)(uintptr_t)a.p, 16);
        t = "0x" + std::string(b, r.ptr);
      }
      break;
    }
    default: break;
  }
  // Precision cuts as it does for a string: 12345 with %.2s prints "12".
  if (sp.prec >= 0 && (size_t)sp.prec < t.size()) t.resize((size_t)sp.prec);
  std::basic_string<C> o;
  for (char c : t) o.push_back((C)(unsigned char)c);
  w.Text(sp, o.data(), o.size());
}

template <typename C>
void TextArg(Writer<C>& w, const Spec& sp, const kyFmtArg& a)
{
  // The argument must be a WStr or AStr, as FormatAppend checks before each call; for another kind
  // the else branch would take the union's bits for a pointer.
  if (a.kind == kyFmtArg::WStr)
    StringArg(w, sp, a.ws, a.len);
  else
    StringArg(w, sp, a.as, a.len);
}

// ---- The template walk ------------------------------------------------------

template <typename C>
int FormatAppend(std::basic_string<C>& out, const C* fmt, const kyFmtArg* args, int nArgs)
{
  if (!fmt) return 0;
  const size_t before = out.size();
  constexpr bool wideTemplate = std::is_same_v<C, kyWChar>;
  Writer<C> w(out);
  int next = 0;
  static const kyFmtArg kMissing{};
  // Arguments are used strictly in order. Once they run out, kMissing of kind None is returned:
  // value conversions then print nothing, width included, and no memory beyond the array is read.
  auto take = [&]() -> const kyFmtArg& { return (args && next < nArgs) ? args[next++] : kMissing; };

  const C* p = fmt;
  while (*p) {
    if (*p != C('%')) {
      const C* q = p;
      while (*q && *q != C('%')) ++q;
      out.append(p, (size_t)(q - p));
      p = q;
      continue;
    }
    const C* specStart = p++;
    // Recognized only directly after the first '%'. Something like "%5%" goes through the parser
    // and ends in the default case, which copies it unchanged.
    if (*p == C('%')) {
      out.push_back(C('%'));
      ++p;
      continue;
    }
    Spec sp;
    for (;; ++p) {
      if (*p == C('-'))
        sp.left = true;
      else if (*p == C('+'))
        sp.plus = true;
      else if (*p == C(' '))
        sp.space = true;
      else if (*p == C('#'))
        sp.alt = true;
      else if (*p == C('0'))
        sp.zero = true;
      else
        break;
    }
    if (*p == C('*')) {
      ++p;
      // A '*' takes its argument before the value does, so "%*.*f" uses up width, precision and
      // number in that order.
      long long v = ArgAsSigned(take());
      if (v < 0) {
        sp.left = true;
        // The smallest long long has no positive counterpart, so it is replaced by the maximum
        // width instead of being negated.
        v = v == std::numeric_limits<long long>::min() ? kMaxWidth : -v;
      }
      sp.width = Clamp(v);
    } else {
      long long v = 0;
      // Once v reaches kMaxWidth it stops growing but the remaining digits are still consumed. A
      // very long number thus cannot overflow, nor leave digits behind to be taken for the
      // conversion letter.
      for (; *p >= C('0') && *p <= C('9'); ++p) v = v < kMaxWidth ? v * 10 + (*p - C('0')) : v;
      sp.width = Clamp(v);
    }
    if (*p == C('.')) {
      ++p;
      if (*p == C('*')) {
        ++p;
        long long v = ArgAsSigned(take());
        // A negative '*' precision counts as none given, whereas a '.' with no digits after it
        // means precision 0.
        sp.prec = v < 0 ? -1 : Clamp(v);
      } else {
        long long v = 0;
        for (; *p >= C('0') && *p <= C('9'); ++p) v = v < kMaxWidth ? v * 10 + (*p - C('0')) : v;
        sp.prec = Clamp(v);
      }
    }
    // Length modifiers: our arguments carry their own width, so these only
    // narrow (h, hh) or pick the character kind (h, l, w).
    for (bool more = true; more;) {
      switch (*p) {
        case C('h'): sp.mod = sp.mod == Spec::H ? Spec::HH : Spec::H; ++p; break;
        case C('l'): sp.mod = sp.mod == Spec::L ? Spec::LL : Spec::L; ++p; break;
        case C('L'): sp.mod = Spec::BigL; ++p; break;
        case C('w'): sp.mod = Spec::Wide; ++p; break;
        case C('q'): case C('j'): case C('z'): case C('t'): sp.mod = Spec::LL; ++p; break;
        case C('I'):
          ++p;
          if (p[0] == C('6') && p[1] == C('4')) p += 2, sp.mod = Spec::LL;
          else if (p[0] == C('3') && p[1] == C('2')) p += 2, sp.mod = Spec::None;
          else sp.mod = Spec::LL;
          break;
        default: more = false;
      }
    }
    C cc = *p;
    // The range check precedes the cast because narrowing could fake a letter: U+0164 cut to eight
    // bits is 0x64, which is 'd'.
    sp.conv = (cc > 0 && cc < 128) ? (char)cc : 0;
    switch (sp.conv) {
      case 'd': case 'i': case 'u': case 'x': case 'X': case 'o': {
        const kyFmtArg& a = take();
        if (a.kind == kyFmtArg::WStr || a.kind == kyFmtArg::AStr)
          TextArg(w, sp, a);
        else if (a.kind != kyFmtArg::None)
          IntegerConv(w, sp, a);
        break;
      }
      case 'p': {
        const kyFmtArg& a = take();
        if (a.kind == kyFmtArg::None) break;
        // For a string argument %p shows the address of its characters, not the text.
        unsigned long long v = a.kind == kyFmtArg::WStr ? (uintptr_t)a.ws
                             : a.kind == kyFmtArg::AStr ? (uintptr_t)a.as
                                                        : ArgAsUnsigned(a);
        if (v == 0) {
          Spec ns = sp;
          ns.prec = -1;
          const C nil[] = {C('('), C('n'), C('i'), C('l'), C(')')};
          w.Text(ns, nil, 5);
        } else {
          // The address is repacked as an 8-byte unsigned value so that IntegerConv prints all its
          // bits; conv is still 'p', which selects base 16 and the "0x" prefix.
          kyFmtArg pa;
          pa.kind = kyFmtArg::UInt;
          pa.size = 8;
          pa.u = v;
          IntegerConv(w, sp, pa);
        }
        break;
      }
      case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A': {
        const kyFmtArg& a = take();
        if (a.kind == kyFmtArg::WStr || a.kind == kyFmtArg::AStr)
          TextArg(w, sp, a);
        else if (a.kind != kyFmtArg::None)
          FloatConv(w, sp, ArgAsDouble(a));
        break;
      }
      case 'c': case 'C': {
        const kyFmtArg& a = take();
        if (a.kind == kyFmtArg::WStr || a.kind == kyFmtArg::AStr)
          TextArg(w, sp, a);
        else if (a.kind != kyFmtArg::None)
          CharConv(w, sp, a, wideTemplate);
        break;
      }
      case 's': case 'S': {
        const kyFmtArg& a = take();
        if (a.kind == kyFmtArg::WStr || a.kind == kyFmtArg::AStr)
          TextArg(w, sp, a);
        else if (a.kind != kyFmtArg::None)
          ArgAsText(w, sp, a);
        break;
      }
      case 'n':
        // Writing through an argument is never done; the argument is used up.
        take();
        break;
      default:
        // Not a conversion: the text stands as written. A '%' at the very end
        // of the template is kept too.
        if (cc == 0) {
          // p stays on the NUL and the loop condition ends the walk; going on to the ++p below
          // would step past the terminator.
          out.append(specStart, (size_t)(p - specStart));
          continue;
        }
        // The unknown letter is copied along with its flags and width. Arguments that a '*' took
        // on the way stay used up.
        out.append(specStart, (size_t)(p + 1 - specStart));
        break;
    }
    ++p;
  }
  return (int)(out.size() - before);
}

template <typename C>
int FormatToBuf(C* buf, int cap, const C* fmt, const kyFmtArg* args, int nArgs)
{
  // The result is built here and copied afterwards, so an argument may point into buf itself.
  // Being thread-local, the string is not shared between threads, and it can keep its capacity
  // from call to call.
  thread_local std::basic_string<C> s;
  s.clear();
  int n = FormatAppend(s, fmt, args, nArgs);
  if (buf && cap > 0) {
    // With cap 8 and a result of 10 units, 7 are copied, buf[7] becomes the NUL and 10 is
    // returned. A null buf or a cap of 0 only measures.
    int k = n < cap - 1 ? n : cap - 1;
    if (k > 0) std::memcpy(buf, s.data(), (size_t)k * sizeof(C));
    buf[k] = 0;
  }
  return n;
}

}  // namespace

int kyFormatAppendW(std::u16string& out, const kyWChar* fmt, const kyFmtArg* args, int nArgs)
{
  return FormatAppend(out, fmt, args, nArgs);
}

int kyFormatAppendA(std::string& out, const char* fmt, const kyFmtArg* args, int nArgs)
{
  return FormatAppend(out, fmt, args, nArgs);
}

int kyFormatToBufW(kyWChar* buf, int cap, const kyWChar* fmt, const kyFmtArg* args, int nArgs)
{
  return FormatToBuf(buf, cap, fmt, args, nArgs);
}

int kyFormatToBufA(char* buf, int cap, const char* fmt, const kyFmtArg* args, int nArgs)
{
  return FormatToBuf(buf, cap, fmt, args, nArgs);
}

// ---- UTF-8 and UTF-16 ---------------------------------------------------------

namespace kyfmt {

void AppendUtf8(std::string& out, const kyWChar* s, int n)
{
  if (!s) return;
  // With a length given, NULs inside the text are converted like other units; with n negative the
  // first NUL ends it.
  for (int i = 0; n < 0 ? s[i] != 0 : i < n; ++i) {
    uint32_t c = s[i];
    // The bound is tested before s[i + 1] is read. In NUL-terminated text that read is also in
    // range, since the current unit is not the NUL.
    if (c >= 0xD800 && c <= 0xDBFF && (n < 0 || i + 1 < n) && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600,
      // written below as F0 9F 98 80.
      c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t)(s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out.push_back((char)c);
    } else if (c < 0x800) {
      out.push_back((char)(0xC0 | (c >> 6)));
      out.push_back((char)(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back((char)(0xE0 | (c >> 12)));
      out.push_back((char)(0x80 | ((c >> 6) & 0x3F)));
      out.push_back((char)(0x80 | (c & 0x3F)));
    } else {
      out.push_back((char)(0xF0 | (c >> 18)));
      out.push_back((char)(0x80 | ((c >> 12) & 0x3F)));
      out.push_back((char)(0x80 | ((c >> 6) & 0x3F)));
      out.push_back((char)(0x80 | (c & 0x3F)));
    }
  }
}

void AppendUtf16(std::u16string& out, const char* s, int n)
{
  if (!s) return;
  size_t len = n < 0 ? std::strlen(s) : (size_t)n;
  const unsigned char* u = (const unsigned char*)s;
  size_t i = 0;
  while (i < len) {
    unsigned char b = u[i];
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    // Number of continuation bytes the lead byte calls for, or -1 when it cannot start a sequence:
    // 80 to BF are continuations, C0 and C1 could only begin overlong forms, and F5 and above lie
    // beyond U+10FFFF.
    int extra = (b >= 0xC2 && b <= 0xDF) ? 1 : (b >= 0xE0 && b <= 0xEF) ? 2 : (b >= 0xF0 && b <= 0xF4) ? 3 : -1;
    uint32_t c = extra == 1 ? (b & 0x1Fu) : extra == 2 ? (b & 0x0Fu) : (b & 0x07u);
    // The whole sequence must fit in the remaining length, so a character cut off at the end is
    // handled as single bytes and the loop below never reads past len.
    bool ok = extra > 0 && i + (size_t)extra < len;
    for (int k = 1; ok && k <= extra; ++k) {
      unsigned char t = u[i + (size_t)k];
      if ((t & 0xC0) != 0x80) ok = false;
      c = (c << 6) | (t & 0x3Fu);
    }
    // Reject overlong forms, surrogates and values beyond U+10FFFF.
    if (ok && ((extra == 2 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) || (extra == 3 && (c < 0x10000 || c > 0x10FFFF))))
      ok = false;
    if (!ok) {
      // Only one byte is consumed, and decoding resumes at the next one. A cut-off E2 82 therefore
      // yields U+00E2 and U+0082, and valid text after a bad byte is still recognized.
      out.push_back(b);  // not UTF-8: the byte stands for itself
      ++i;
      continue;
    }
    if (c >= 0x10000) {
      c -= 0x10000;
      // Splits the value into a surrogate pair, the reverse of the arithmetic in AppendUtf8:
      // 0x1F600 less 0x10000 is 0xF600, giving D83D and DE00.
      out.push_back((kyWChar)(0xD800 + (c >> 10)));
      out.push_back((kyWChar)(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back((kyWChar)c);
    }
    i += (size_t)extra + 1;
  }
}

}  // namespace kyfmt
