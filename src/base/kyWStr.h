// kyWStr_C: the program's wide (UTF-16) string. A plain value with an
// exact-size heap buffer: no spare capacity, no sharing, deep copies. Every
// change allocates a buffer just large enough for the result.
#pragma once

#include <cstddef>

#include "kyFormat.h"
#include "kyMem.h"
#include "kyStrBuf.h"
#include "kyUnicode.h"

class kyWStr_C : public kyStrBuf_T<kyWChar> {
public:
  kyWStr_C() = default;
  kyWStr_C(std::nullptr_t) {}
  kyWStr_C(const kyWChar* s);
  // Bytes widened as signed values (kyStrToWcs), at most 1023 of them.
  explicit kyWStr_C(const char* s);
  kyWStr_C(const kyWStr_C& other);
  kyWStr_C(kyWStr_C&& other) noexcept = default;
  ~kyWStr_C() = default;

  kyWStr_C& operator=(const kyWStr_C& other);
  kyWStr_C& operator=(kyWStr_C&& other) noexcept = default;
  kyWStr_C& operator=(const kyWChar* s);

  // NULL counts as "".
  void Assign(const kyWChar* s);
  void AssignStr(const kyWStr_C& other);
  // Exactly n code units: a shorter text is padded with NULs (which count).
  void AssignN(const kyWChar* s, int n);

  // Never NULL: a shared "" when empty (not to be written).
  const kyWChar* GetBuffer() const { return (len > 0 && buf) ? buf : u""; }

  void Append(const kyWChar* s);
  void AppendStr(const kyWStr_C& other);
  // 0 changes nothing.
  void AppendChar(kyWChar c);

  // Replaces the text by the printf-style formatting of the arguments (see
  // kyFormat.h); returns the new length.
  template <typename... A>
  int Format(const kyWChar* fmt, const A&... a)
  {
    const kyFmtArg args[] = {kyFmtMake(a)..., kyFmtArg()};
    return FormatArgs(fmt, args, (int)sizeof...(A));
  }
  int FormatArgs(const kyWChar* fmt, const kyFmtArg* args, int nArgs);

  // Every non-overlapping occurrence, left to right; NULL new counts as "".
  void Replace(const kyWChar* oldText, const kyWChar* newText);
  void TrimLeft(kyWChar c);
  void TrimRight(kyWChar c);
  void Trim(kyWChar c);
  // ASCII letters only.
  void MakeLower();
  // Every code unit through kyFoldSearchChar; the length is unchanged.
  void MakeSearchKey();
  // LF to "<br />", '<' to "&lt;", '>' to "&gt;", CR dropped.
  void EscapeHtml();
  // Drops every "<...", turns every '>' into CR LF.
  void StripTags();
  // For a text put between quotes in a page script: drops trailing LFs then
  // CRs, escapes TAB LF CR " ' and backslash, and writes '<' as \x3C and
  // U+2028/U+2029 as \u2028/\u2029 so the text can never end the script.
  void EscapeJs();

  // Index of the first occurrence at or after start (negative counts as 0); -1 when none.
  int Find(const kyWChar* part, int start = 0) const;
  kyWStr_C Mid(int start, int count) const;
  int ToInt() const;
  // Splits at any code unit of separators; runs of separators give no empty
  // tokens; at most 4095 tokens. tokens receives a new NULL-terminated array
  // (release it with FreeSplit); it is left untouched when 0 is returned
  // because the string or the separators are empty.
  int Split(const kyWChar* separators, kyWChar**& tokens) const;

  bool operator==(const kyWStr_C& other) const;
  bool operator==(const kyWChar* s) const;
};

// A new buffer of n + 1 code units, the first set to NUL.
kyWChar* kyWcsAlloc(int n);

inline std::string kyWcsToUtf8(const kyWStr_C& s) { return kyWcsToUtf8(s.GetBuffer()); }
inline kyWStr_C kyWStrFromUtf8(const std::string& s) { return kyWStr_C(kyUtf8ToWcs(s.c_str()).c_str()); }

#include "kyPath.h"
