// The narrow string.
#include "kyAStr.h"

#include <cstring>
#include <string>
#include <vector>

// ---- Construction and assignment ------------------------------------------

kyAStr_C::kyAStr_C(const char* s)
{
  int n = kyStrLen(s);
  if (n > 0) i_Set(s, n);
}

kyAStr_C::kyAStr_C(const kyWChar* s)
{
  if (kyWcsLen(s) == 0) return;
  const char* n = kyWcsToStr(s);
  i_Set(n, kyStrLen(n));
}

kyAStr_C::kyAStr_C(const char* source, int start, int count, bool raw)
{
  if (!source || start < 0 || count <= 0) return;
  if (raw) {
    // No length is measured here, so NUL bytes are taken along and the caller must guarantee start
    // + count readable bytes.
    i_Set(source + start, count);
    return;
  }
  int n = kyStrLen(source);
  if (start >= n) return;
  // From "abcdef" with start 4 and count 5 only "ef" is left to take. Comparing with n - start
  // also avoids the overflow that start + count could have.
  if (count > n - start) count = n - start;
  i_Set(source + start, count);
}

kyAStr_C::kyAStr_C(const kyAStr_C& other) : kyStrBuf_T()
{
  if (other.len > 0) i_Set(other.buf, other.len);
}

kyAStr_C& kyAStr_C::operator=(const kyAStr_C& other)
{
  AssignStr(other);
  return *this;
}

kyAStr_C& kyAStr_C::operator=(const char* s)
{
  Assign(s);
  return *this;
}

void kyAStr_C::Assign(const char* s)
{
  i_Set(s, kyStrLen(s));
}

void kyAStr_C::AssignStr(const kyAStr_C& other)
{
  if (this == &other) return;
  // GetBuffer supplies "" for an empty source, so i_Set gets a valid pointer with length 0.
  i_Set(other.GetBuffer(), other.len);
}

kyAStr_C kyAStr_C::Mid(int start, int count) const
{
  if (start < 0) start = 0;
  if (start >= len) return kyAStr_C();
  // A count below 1 means the rest: Mid(2, 0) of "abcdef" is "cdef". A negative start is raised to
  // 0 without shortening the count, so Mid(-3, 2) is "ab".
  if (count < 1 || count > len - start) count = len - start;
  return kyAStr_C(buf, start, count, true);
}

int kyAStr_C::Find(const char* part, int start) const
{
  return i_Find(part, start);
}

// ---- Changing operations --------------------------------------------------

void kyAStr_C::Append(const char* s)
{
  i_Append(s, kyStrLen(s));
}

void kyAStr_C::AppendStr(const kyAStr_C& other)
{
  if (other.len <= 0) return;
  Append(other.buf);
}

void kyAStr_C::AppendChar(char c)
{
  if (c == 0) return;
  // Append measures its text, so the character needs a terminator behind it; a NUL would add
  // nothing and is turned away above.
  const char one[2] = {c, 0};
  Append(one);
}

int kyAStr_C::FormatArgs(const char* fmt, const kyFmtArg* args, int nArgs)
{
  i_Format([&](std::string& s) { kyFormatAppendA(s, fmt, args, nArgs); });
  return len;
}

void kyAStr_C::Trim()
{
  if (len <= 0) return;
  // The cast gives the same result whether plain char is signed or not: byte 0xE9 becomes -23 and
  // counts as blank.
  auto blank = [](char c) { return (signed char)c <= 32; };
  int end = len;
  while (end > 0 && blank(buf[end - 1])) --end;
  // Once this case is gone a non-blank byte exists, so the leading scan below ends before len.
  if (end == 0) {
    Empty();
    return;
  }
  // Trailing bytes go in place; leading ones by copying the rest.
  buf[end] = 0;
  len = end;
  int start = 0;
  while (start < len && blank(buf[start])) ++start;
  // The source lies inside the string's own buffer, so i_Set must copy the bytes before it
  // releases that buffer.
  if (start > 0) i_Set(buf + start, len - start);
}

int kyAStr_C::ToInt() const
{
  return len > 0 ? kyAtoI(buf) : 0;
}

int kyAStr_C::Split(char**& tokens, char separator) const
{
  if (len <= 0 || separator == 0) return 0;
  int i = 0;
  while (i < len && buf[i] == separator) ++i;
  if (i >= len) return 0;
  // Every separator after the first token ends a token, so an empty field
  // stays in its place.
  Spans spans;
  // With ',' as separator ",,a,,b," gives four tokens: "a", "", "b" and "". The two leading commas
  // were skipped above, and the span after the loop supplies the last token, even an empty one.
  int start = i;
  for (; i < len; ++i) {
    if (buf[i] == separator) {
      spans.emplace_back(start, i - start);
      start = i + 1;
    }
  }
  spans.emplace_back(start, len - start);
  return i_Tokens(tokens, spans);
}

int kyAStr_C::SplitAny(char**& tokens, const char* separators) const
{
  if (len <= 0 || !separators || !*separators) return 0;
  return i_Tokens(tokens, i_SpansAny(separators));
}

int kyAStr_C::FindChar(char c, int start) const
{
  if (c == 0 || len <= 0 || start < 0 || start >= len) return -1;
  for (int i = start; i < len; ++i)
    if (buf[i] == c) return i;
  return -1;
}

int kyAStr_C::FindStr(const kyAStr_C& other, int start) const
{
  if (len <= 0 || other.len <= 0 || start < 0 || start >= len) return -1;
  char* p = kyStrStr(buf + start, other.buf);
  // The index counts from the start of the whole string, not from the start argument.
  return p ? (int)(p - buf) : -1;
}

kyAStr_C kyAStr_C::operator+(const char* s) const
{
  kyAStr_C r(*this);
  r.Append(s);
  return r;
}

kyAStr_C kyAStr_C::operator+(const kyAStr_C& other) const
{
  kyAStr_C r(*this);
  r.AppendStr(other);
  return r;
}

bool kyAStr_C::operator>(const kyAStr_C& other) const
{
  if (len <= 0) return false;
  if (other.len <= 0) return true;
  // strcmp compares bytes as unsigned, so accented bytes sort after 'z'. The tests above place an
  // empty string before every other.
  return std::strcmp(buf, other.buf) > 0;
}

bool kyAStr_C::operator==(const kyAStr_C& other) const
{
  // Compares by length, so bytes after an embedded NUL count. The overload for plain text stops at
  // the first NUL.
  return len == other.len && (len <= 0 || std::memcmp(buf, other.buf, (size_t)len) == 0);
}

bool kyAStr_C::operator==(const char* s) const
{
  return std::strcmp(GetBuffer(), s ? s : "") == 0;
}

void kyAStr_C::MakeLower()
{
  // Works on ASCII letters in place, whatever the locale; bytes from 0x80 up and the length stay
  // the same.
  for (int i = 0; i < len; ++i)
    if (buf[i] >= 'A' && buf[i] <= 'Z') buf[i] = (char)(buf[i] + 32);
}

void kyAStr_C::KeepLetters(bool lettersOnly)
{
  if (len <= 0) return;
  std::string keep;
  for (int i = 0; i < len; ++i) {
    char c = buf[i];
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (letter || (!lettersOnly && (c == ' ' || c == '\t'))) keep += c;
  }
  // From "ab 12" this keeps "ab " or, with lettersOnly, "ab". The buffer is replaced only if
  // something was dropped.
  if (keep.empty())
    Empty();
  else if ((int)keep.size() != len)
    i_Set(keep.data(), (int)keep.size());
}

bool kyAStr_C::IsInteger() const
{
  if (len <= 0) return false;
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // Checks the form only: there is no limit on the digits, so a text that passes may still be too
  // large for an int.
  if (!(buf[0] == '+' || buf[0] == '-' || digit(buf[0]))) return false;
  for (int i = 1; i < len; ++i)
    if (!digit(buf[i])) return false;
  return true;
}
