// kyStrBuf_T: the buffer that the narrow and the wide string share. An
// exact-size heap buffer of len characters and a NUL, owned alone: moved,
// never shared, no spare capacity. A change builds its new buffer before the
// old one goes, so a text taken from the string's own buffer stays valid
// while it is copied.
#pragma once

#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "kyMem.h"

template <typename C>
class kyStrBuf_T {
  static_assert(std::is_same_v<C, char> || std::is_same_v<C, kyWChar>);

public:
  int GetLength() const { return len; }
  bool IsEmpty() const { return len <= 0; }
  // The character at the index clamped to 0 .. len - 1; 0 when empty.
  C GetAt(int index) const
  {
    if (len <= 0 || !buf) return 0;
    if (index < 0) index = 0;
    if (index > len - 1) index = len - 1;
    return buf[index];
  }
  // Frees the buffer: {NULL, 0}.
  void Empty()
  {
    kyFree(buf);
    buf = nullptr;
    len = 0;
  }
  // Releases an array made by Split and sets it to NULL.
  static void FreeSplit(C**& tokens)
  {
    if (!tokens) return;
    for (C** t = tokens; *t; ++t) kyFree(*t);
    kyFree(tokens);
    tokens = nullptr;
  }

protected:
  using Spans = std::vector<std::pair<int, int>>;  // start and length of each token
  static constexpr int kMaxTokens = 4095;

  kyStrBuf_T() = default;
  kyStrBuf_T(const kyStrBuf_T&) = delete;
  kyStrBuf_T(kyStrBuf_T&& other) noexcept
      : buf(std::exchange(other.buf, nullptr)), len(std::exchange(other.len, 0))
  {
  }
  kyStrBuf_T& operator=(const kyStrBuf_T&) = delete;
  kyStrBuf_T& operator=(kyStrBuf_T&& other) noexcept
  {
    if (this != &other) {
      kyFree(buf);
      buf = std::exchange(other.buf, nullptr);
      len = std::exchange(other.len, 0);
    }
    return *this;
  }
  ~kyStrBuf_T() { kyFree(buf); }

  static const C* i_Chr(const C* s, C c)
  {
    if constexpr (std::is_same_v<C, char>)
      return kyStrChr(s, c);
    else
      return kyWcsChr(s, c);
  }
  static const C* i_Str(const C* text, const C* part)
  {
    if constexpr (std::is_same_v<C, char>)
      return kyStrStr(text, part);
    else
      return kyWcsStr(text, part);
  }

  // n characters and a NUL, zero-filled; NULL when it cannot be allocated.
  static C* i_NewBuf(int n)
  {
    if (n < 0) n = 0;
    return (C*)kyAlloc(((size_t)n + 1) * sizeof(C), true);
  }
  // Takes ownership of a kyAlloc'ed buffer holding n characters and a NUL;
  // NULL leaves the string empty.
  void i_Take(C* newBuf, int n)
  {
    kyFree(buf);
    buf = newBuf;
    len = newBuf ? n : 0;
  }
  // Replaces the text by n characters of s; false (and unchanged) when the
  // buffer cannot be allocated.
  bool i_Set(const C* s, int n)
  {
    if (n < 0) n = 0;
    C* p = i_NewBuf(n);
    if (!p) return false;
    if (n && s) std::memcpy(p, s, (size_t)n * sizeof(C));
    i_Take(p, n);
    return true;
  }
  // Appends n characters of s; unchanged when the buffer cannot be allocated.
  void i_Append(const C* s, int n)
  {
    if (n <= 0) return;
    C* p = i_NewBuf(len + n);
    if (!p) return;
    if (len > 0) std::memcpy(p, buf, (size_t)len * sizeof(C));
    std::memcpy(p + len, s, (size_t)n * sizeof(C));
    i_Take(p, len + n);
  }
  // Index of the first occurrence at or after start (negative counts as 0); -1 when none.
  int i_Find(const C* part, int start) const
  {
    if (!part || !*part || len <= 0) return -1;
    if (start < 0) start = 0;
    if (start >= len) return -1;
    const C* p = i_Str(buf + start, part);
    return p ? (int)(p - buf) : -1;
  }
  // Replaces the text by what fill writes into a per-thread scratch string,
  // reused between calls so formatting allocates only the result; false (and
  // unchanged) when the result cannot be allocated.
  template <typename Fill>
  bool i_Format(Fill fill)
  {
    thread_local std::basic_string<C> scratch;
    scratch.clear();
    fill(scratch);
    bool ok = i_Set(scratch.data(), (int)scratch.size());
    if (scratch.capacity() > 65536) std::basic_string<C>().swap(scratch);  // don't keep a huge scratch
    return ok;
  }
  // The tokens between runs of any of the separators (none empty), at most kMaxTokens.
  Spans i_SpansAny(const C* separators) const
  {
    auto isSep = [&](C c) { return c != 0 && i_Chr(separators, c) != nullptr; };
    Spans spans;
    int i = 0;
    while (i < len && isSep(buf[i])) ++i;
    while (i < len && (int)spans.size() < kMaxTokens) {
      int start = i;
      while (i < len && !isSep(buf[i])) ++i;
      spans.emplace_back(start, i - start);
      while (i < len && isSep(buf[i])) ++i;
    }
    return spans;
  }
  // Puts a new NULL-terminated array of copies of the spans in tokens and
  // returns their number; 0 (tokens untouched) when it cannot be allocated.
  int i_Tokens(C**& tokens, const Spans& spans) const
  {
    C** arr = (C**)kyAlloc((spans.size() + 1) * sizeof(C*), true);
    if (!arr) return 0;
    for (size_t k = 0; k < spans.size(); ++k) {
      int n = spans[k].second;
      C* t = i_NewBuf(n);
      if (t && n) std::memcpy(t, buf + spans[k].first, (size_t)n * sizeof(C));
      arr[k] = t;
    }
    arr[spans.size()] = nullptr;
    tokens = arr;
    return (int)spans.size();
  }

  C* buf = nullptr;
  int len = 0;
};
