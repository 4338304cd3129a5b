// kyAStr_C: the program's narrow (8-bit) string, used for logger sentences
// and replies and other byte texts. Same design as kyWStr_C: exact-size
// zero-filled heap buffer, deep copies. A failed allocation leaves a
// constructed string empty and a changed string as it was.
#pragma once

#include <cstddef>

#include "kyFormat.h"
#include "kyMem.h"
#include "kyStrBuf.h"

class kyAStr_C : public kyStrBuf_T<char> {
public:
  kyAStr_C() = default;
  kyAStr_C(std::nullptr_t) {}
  kyAStr_C(const char* s);
  // Accents folded, other code units cut to their low byte (kyWcsToStr), at most 1023.
  explicit kyAStr_C(const kyWChar* s);
  // raw: exactly count bytes from source + start, NULs included. Otherwise up
  // to count bytes from start, fewer when the source ends first.
  kyAStr_C(const char* source, int start, int count, bool raw);
  kyAStr_C(const kyAStr_C& other);
  kyAStr_C(kyAStr_C&& other) noexcept = default;
  ~kyAStr_C() = default;

  kyAStr_C& operator=(const kyAStr_C& other);
  kyAStr_C& operator=(kyAStr_C&& other) noexcept = default;
  kyAStr_C& operator=(const char* s);

  // Never NULL: a shared "" when empty.
  const char* GetBuffer() const { return (len > 0 && buf) ? buf : ""; }
  // The buffer itself, NULL when there is none.
  char* GetData() const { return buf; }
  kyAStr_C Mid(int start, int count) const;
  int Find(const char* part, int start = 0) const;
  void Assign(const char* s);
  void AssignStr(const kyAStr_C& other);
  void Append(const char* s);
  void AppendStr(const kyAStr_C& other);
  void AppendChar(char c);

  template <typename... A>
  int Format(const char* fmt, const A&... a)
  {
    const kyFmtArg args[] = {kyFmtMake(a)..., kyFmtArg()};
    return FormatArgs(fmt, args, (int)sizeof...(A));
  }
  int FormatArgs(const char* fmt, const kyFmtArg* args, int nArgs);

  // Removes leading and trailing bytes whose signed value is at most 32
  // (controls, spaces and every byte 0x80..0xFF).
  void Trim();
  // Standard decimal conversion (leading white space skipped, optional sign).
  int ToInt() const;
  // Splits at one separator byte: leading separators are skipped, every
  // further separator ends a token, so adjacent separators give an empty token
  // and a final separator an empty last token. tokens is left untouched when
  // 0 is returned.
  int Split(char**& tokens, char separator) const;
  // Splits at any byte of the set; runs of separators give no empty tokens.
  int SplitAny(char**& tokens, const char* separators) const;
  // -1 when c is NUL, the string is empty, start lies outside or c does not occur.
  int FindChar(char c, int start = 0) const;
  int FindStr(const kyAStr_C& other, int start = 0) const;

  kyAStr_C operator+(const char* s) const;
  kyAStr_C operator+(const kyAStr_C& other) const;
  bool operator>(const kyAStr_C& other) const;
  bool operator==(const kyAStr_C& other) const;
  bool operator==(const char* s) const;

  void MakeLower();
  // Keeps ASCII letters, and spaces and TABs too unless lettersOnly.
  void KeepLetters(bool lettersOnly);
  // A sign or digit first, digits after it; false when empty.
  bool IsInteger() const;
};
