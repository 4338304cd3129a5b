// Memory, string helpers and assertion.
#include "kyMem.h"
#include "kyHook.h"

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <sys/mman.h>

namespace {

// Per-thread scratch space: kyWcsToStr returns t_narrowBuf, while kyStrToWcs and kyWcsFoldAccents
// both return t_wideBuf, so a caller must copy a result it wants to keep across calls. The
// assertion text has its own buffer, so a path that itself lies in t_narrowBuf can still be
// formatted.
thread_local char t_narrowBuf[kyConvBufSize];
thread_local kyWChar t_wideBuf[kyConvBufSize];
thread_local char t_assertBuf[kyConvBufSize];

// The C locale, so number parsing never depends on LC_NUMERIC.
locale_t CLocale()
{
  // Created once, on first use, and kept for the life of the process.
  static locale_t loc = newlocale(LC_ALL_MASK, "C", (locale_t)0);
  return loc;
}

template <typename C>
int Len(const C* s)
{
  if (!s) return 0;
  const C* p = s;
  while (*p) ++p;
  return (int)(p - s);
}

// A search for the terminator itself finds nothing, unlike strchr.
template <typename C>
C* Chr(const C* s, C ch)
{
  if (!s || ch == 0) return nullptr;
  for (; *s; ++s)
    if (*s == ch) return const_cast<C*>(s);
  return nullptr;
}

// Scans backwards from `from`, which must lie inside s, down to the first character.
template <typename C>
C* RChr(const C* s, const C* from, C ch)
{
  // An empty string has to leave here: Len(s) - 1 below would point before its start.
  if (!s || !*s) return nullptr;
  if (!from) from = s + Len(s) - 1;
  for (const C* p = from; p >= s; --p)
    if (*p == ch) return const_cast<C*>(p);
  return nullptr;
}

// True when part matches at text (stops at text's terminator).
template <typename C>
bool MatchAt(const C* text, const C* part)
{
  for (; *part; ++text, ++part)
    if (*text != *part) return false;
  return true;
}

// Chr jumps from one occurrence of part's first character to the next, and MatchAt checks the rest
// there. An empty part finds nothing, where strstr would return text.
template <typename C>
C* Str(const C* text, const C* part)
{
  if (!text || !part || !*text || !*part) return nullptr;
  if (!part[1]) return Chr(text, part[0]);
  for (const C* p = Chr(text, part[0]); p; p = Chr(p + 1, part[0]))
    if (MatchAt(p, part)) return const_cast<C*>(p);
  return nullptr;
}

// The mirror of Str: candidates come from RChr, last one first. In "abab" the search for "ab"
// tries index 2 first and returns it.
template <typename C>
C* RStr(const C* text, const C* part)
{
  if (!text || !part || !*text || !*part) return nullptr;
  const C* last = text + Len(text) - 1;
  if (!part[1]) return RChr(text, last, part[0]);
  // The walk ends at text itself, because p - 1 would then lie before the string.
  for (const C* p = RChr(text, last, part[0]); p; p = (p > text) ? RChr(text, p - 1, part[0]) : nullptr)
    if (MatchAt(p, part)) return const_cast<C*>(p);
  return nullptr;
}

}  // namespace

// ---- Memory ---------------------------------------------------------------

void* kyAlloc(size_t n, bool bZero)
{
  if (n == 0) return nullptr;
  return bZero ? std::calloc(1, n) : std::malloc(n);
}

// When the heap is exhausted the result is null but p is still allocated, so the caller must not
// overwrite its only pointer with the result.
void* kyRealloc(void* p, size_t n, bool bZero)
{
  if (!p) return kyAlloc(n, bZero);
  if (n == 0) {
    std::free(p);
    return nullptr;
  }
  return std::realloc(p, n);
}

void kyFree(void* p)
{
  std::free(p);
}

namespace {

// Rounds up to whole granules: 3 MiB becomes 4 MiB, and 4 MiB stays 4 MiB. Allocation, growth and
// release all derive the mapped length this way, so they must agree on it.
size_t RoundHuge(size_t n)
{
  return (n + kyPagesGranule - 1) / kyPagesGranule * kyPagesGranule;
}

}  // namespace

void* kyAllocPages(size_t n)
{
  // The bound leaves room for both additions that follow, the rounding up and the extra granule,
  // so neither can wrap.
  if (n == 0 || n > SIZE_MAX - 2 * kyPagesGranule) return nullptr;
  const size_t size = RoundHuge(n);
  // One huge page more than asked, then the ends cut off, so that the block
  // starts on a huge page boundary.
  const size_t span = size + kyPagesGranule;
  void* m = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) return nullptr;
  auto* base = static_cast<unsigned char*>(m);
  const uintptr_t at = reinterpret_cast<uintptr_t>(base);
  // Distance to the next boundary. A mapping that starts 0.5 MiB past one gets a lead of 1.5 MiB,
  // and 0.5 MiB is cut from the tail; the outer modulo turns a full granule into 0 when the start
  // is already aligned.
  const size_t lead = (kyPagesGranule - at % kyPagesGranule) % kyPagesGranule;
  if (lead) munmap(base, lead);
  if (span - lead > size) munmap(base + lead + size, span - lead - size);
#ifdef MADV_HUGEPAGE
  // Only a hint: its result is ignored, since the block works with ordinary pages too.
  madvise(base + lead, size, MADV_HUGEPAGE);
#endif
  return base + lead;
}

void kyFreePages(void* p, size_t n)
{
  if (p && n) munmap(p, RoundHuge(n));
}

void* kyGrowPages(void* p, size_t oldN, size_t newN)
{
  if (!p) return kyAllocPages(newN);
  const size_t oldSize = RoundHuge(oldN);
  // The rounding may already cover the request: a block asked for with 3 MiB occupies 4 MiB and
  // grows to 4 MiB in place.
  if (newN <= oldSize) return p;
  // Taken before the old block is touched, so a failure leaves p intact. Its fresh pages also
  // supply the zeros behind the old bytes.
  void* grown = kyAllocPages(newN);
  if (!grown) return nullptr;
  // The old pages take the front of the new block: the kernel moves their
  // page tables (whole huge pages, both ends being on 2 MiB boundaries) and
  // unmaps the old range. Should it refuse, the bytes are copied.
  if (mremap(p, oldSize, oldSize, MREMAP_MAYMOVE | MREMAP_FIXED, grown) == MAP_FAILED) {
    std::memcpy(grown, p, oldN);
    kyFreePages(p, oldN);
  }
  return grown;
}

// The size alone decides between heap and pages and is not stored, so kyArrayGrow and kyArrayFree
// must be given the array's true current size; a wrong one could send a heap pointer to munmap or
// a mapping to free.
void* kyArrayAlloc(size_t n)
{
  return n >= kyPagesGranule ? kyAllocPages(n) : kyAlloc(n, true);
}

void* kyArrayGrow(void* p, size_t oldN, size_t newN)
{
  if (!p) return kyArrayAlloc(newN);
  if (oldN >= kyPagesGranule) return kyGrowPages(p, oldN, newN);
  if (newN < kyPagesGranule) {
    auto* grown = static_cast<unsigned char*>(std::realloc(p, newN));
    // realloc leaves the added bytes undefined, so the zero-fill promise is kept here.
    if (grown && newN > oldN) std::memset(grown + oldN, 0, newN - oldN);
    return grown;
  }
  // The array crosses from heap to pages. This happens once in its growth and is the step that
  // always copies; the old block is freed only after the copy.
  void* grown = kyAllocPages(newN);
  if (!grown) return nullptr;
  std::memcpy(grown, p, oldN);
  std::free(p);
  return grown;
}

void kyArrayFree(void* p, size_t n)
{
  if (n >= kyPagesGranule)
    kyFreePages(p, n);
  else
    kyFree(p);
}

void* kyMemSet(void* p, int value, size_t n)
{
  if (p && n) std::memset(p, value, n);
  return p;
}

void* kyMemCopy(void* dst, const void* src, size_t n)
{
  // memmove, so the two ranges may overlap.
  if (dst && src && n) std::memmove(dst, src, n);
  return dst;
}

// ---- Narrow strings -------------------------------------------------------

int kyStrLen(const char* s)
{
  return Len(s);
}

char* kyStrCopy(char* dst, const char* src)
{
  if (!dst) return dst;
  if (!src) {
    *dst = 0;
    return dst;
  }
  return std::strcpy(dst, src);
}

// Keeps strncpy's rules: a shorter src is padded with zeros up to n, and a src of n or more
// characters leaves dst without a terminator.
char* kyStrNCopy(char* dst, const char* src, int n)
{
  if (!dst) return dst;
  if (!src) {
    if (n > 0) *dst = 0;
    return dst;
  }
  if (n <= 0) return dst;
  return std::strncpy(dst, src, (size_t)n);
}

// Leading white space is skipped and parsing stops at the first other character, so "12ab" gives
// 12 and text without digits gives 0.
int kyAtoI(const char* s)
{
  if (!s) return 0;
  return (int)strtol_l(s, nullptr, 10, CLocale());
}

double kyAtoF(const char* s)
{
  if (!s) return 0.0;
  return strtod_l(s, nullptr, CLocale());
}

char* kyStrChr(const char* s, char ch)
{
  return Chr(s, ch);
}

char* kyStrStr(const char* text, const char* part)
{
  return Str(text, part);
}

bool kyStrEqual(const char* a, const char* b)
{
  if (!a || !b) return false;
  return std::strcmp(a, b) == 0;
}

char* kyStrDup(const char* s)
{
  if (!s) return nullptr;
  size_t n = std::strlen(s) + 1;
  char* p = (char*)kyAlloc(n);
  if (p) std::memcpy(p, s, n);
  return p;
}

char* kyStrFindBlank(const char* s, bool nonBlank)
{
  if (!s) return nullptr;
  for (; *s; ++s) {
    // Signed on purpose: bytes from 0x80 up are negative and so count as blank, for example 0xE9,
    // which is -23.
    bool blank = (signed char)*s <= 32;
    if (blank != nonBlank) return const_cast<char*>(s);
  }
  return nullptr;
}

char* kyStrRChr(const char* s, const char* from, char ch)
{
  return RChr(s, from, ch);
}

char* kyStrRStr(const char* text, const char* part)
{
  return RStr(text, part);
}

// ---- Wide strings ---------------------------------------------------------

int kyWcsLen(const kyWChar* s)
{
  return Len(s);
}

kyWChar* kyWcsDup(const kyWChar* s)
{
  if (!s) return nullptr;
  // Counts the terminator, so the copy below brings it along.
  size_t n = (size_t)Len(s) + 1;
  kyWChar* p = (kyWChar*)kyAlloc(n * sizeof(kyWChar));
  if (p) std::memcpy(p, s, n * sizeof(kyWChar));
  return p;
}

kyWChar* kyWcsCopy(kyWChar* dst, const kyWChar* src)
{
  if (!dst) return dst;
  kyWChar* d = dst;
  if (src)
    while ((*d++ = *src++) != 0) {
    }
  else
    *d = 0;
  return dst;
}

// Pads or leaves off the terminator as kyStrNCopy does, but a null src or an n of 0 or less still
// writes one terminator, so dst needs room for it.
kyWChar* kyWcsNCopy(kyWChar* dst, const kyWChar* src, int n)
{
  if (!dst) return dst;
  if (!src || n <= 0) {
    *dst = 0;
    return dst;
  }
  int i = 0;
  for (; i < n && src[i]; ++i) dst[i] = src[i];
  for (; i < n; ++i) dst[i] = 0;
  return dst;
}

kyWChar* kyWcsCat(kyWChar* dst, const kyWChar* src)
{
  if (!dst) return dst;
  if (!src) {
    *dst = 0;
    return dst;
  }
  kyWcsCopy(dst + Len(dst), src);
  return dst;
}

// Unlike kyWcsNCopy it always terminates, so dst needs room for its own text, up to n more
// characters and the terminator.
kyWChar* kyWcsNCat(kyWChar* dst, const kyWChar* src, int n)
{
  if (!dst) return dst;
  if (!src) {
    *dst = 0;
    return dst;
  }
  kyWChar* d = dst + Len(dst);
  for (int i = 0; i < n && src[i]; ++i) *d++ = src[i];
  *d = 0;
  return dst;
}

kyWChar* kyWcsChr(const kyWChar* s, kyWChar ch)
{
  return Chr(s, ch);
}

kyWChar* kyWcsStr(const kyWChar* text, const kyWChar* part)
{
  return Str(text, part);
}

kyWChar* kyWcsRChr(const kyWChar* s, const kyWChar* from, kyWChar ch)
{
  return RChr(s, from, ch);
}

kyWChar* kyWcsRStr(const kyWChar* text, const kyWChar* part)
{
  return RStr(text, part);
}

// Null sorts as empty text and a prefix sorts before the longer string. Equal strings give false
// both ways, as a strict ordering for sorting requires.
bool kyWcsLess(const kyWChar* a, const kyWChar* b)
{
  if (!a) a = u"";
  if (!b) b = u"";
  for (;; ++a, ++b) {
    if (*a != *b) return *a < *b;  // char16_t compares unsigned
    if (!*a) return false;
  }
}

bool kyWcsEqual(const kyWChar* a, const kyWChar* b, bool ignoreCase)
{
  if (!a || !b) return false;
  int n = Len(a);
  // Equal lengths also keep b[i] in range in the loop.
  if (n != Len(b)) return false;
  for (int i = 0; i < n; ++i) {
    kyWChar x = a[i], y = b[i];
    if (ignoreCase) {
      x = kyWToLower(x);
      y = kyWToLower(y);
    }
    if (x != y) return false;
  }
  return true;
}

// No blanks are skipped, unlike kyAtoI. "-12x" accumulates 1, then 12, stops at x and is negated
// to -12; "4294967297" wraps to 1.
int kyWcsToInt(const kyWChar* s)
{
  if (!s) return 0;
  bool neg = false;
  if (*s == u'+' || *s == u'-') neg = (*s++ == u'-');
  unsigned int v = 0;  // unsigned so overflow wraps without undefined behaviour
  for (; kyIsWDigit(*s); ++s) v = v * 10u + (unsigned int)(*s - u'0');
  if (neg) v = 0u - v;
  return (int)v;
}

double kyWcsToDouble(const kyWChar* s)
{
  if (!s) return 0.0;
  // Same mapping as kyWcsToStr, without disturbing its scratch buffer.
  char buf[kyConvBufSize];
  int i = 0;
  for (; i < kyConvBufSize - 1 && s[i]; ++i) buf[i] = kyWcharToChar(s[i]);
  buf[i] = 0;
  return kyAtoF(buf);
}

// ---- Characters -----------------------------------------------------------

bool kyIsWDigit(kyWChar c)
{
  return c >= u'0' && c <= u'9';
}

// Only A to Z change; accented capitals pass through, so case-blind comparison in kyWcsEqual
// treats them as different from their small forms.
kyWChar kyWToLower(kyWChar c)
{
  return (c >= u'A' && c <= u'Z') ? (kyWChar)(c + 32) : c;
}

kyWChar kyFoldAccent(kyWChar c)
{
  if (c < 0xC0 || c > 0xFF) return c;
  // One entry for each code from 0xC0 to 0xFF. The literals are split after some hex escapes
  // because a following letter such as C would otherwise be read as another hex digit.
  static const char kFold[64 + 1] =
      // C0-CF
      "AAAAAA\xC6"
      "CEEEEIIII"
      // D0-DF
      "\xD0NOOOOO\xD7\xD8UUUUY\xDE\xDF"
      // E0-EF
      "aaaaaa\xE6"
      "ceeeeiiii"
      // F0-FF
      "\xF0nooooo\xF7\xF8uuuuy\xFEy";
  // Without the unsigned char step, an entry such as 0xD7 would be sign-extended to 0xFFD7 where
  // char is signed.
  return (kyWChar)(unsigned char)kFold[c - 0xC0];
}

// Folding comes first because kyWToLower knows only plain letters. Whatever is not a letter
// afterwards, digits included, becomes a space.
kyWChar kyFoldSearchChar(kyWChar c)
{
  c = kyWToLower(kyFoldAccent(c));
  return (c >= u'a' && c <= u'z') ? c : u' ';
}

char kyWcharToChar(kyWChar c)
{
  return (char)(kyFoldAccent(c) & 0xFF);
}

// kyWcharToChar undoes this: 0xE9 widens to 0xFFE9, which lies outside the folded range, and its
// low 8 bits are 0xE9 again.
kyWChar kyCharToWchar(char b)
{
  return (kyWChar)(signed char)b;
}

// ---- Conversions ----------------------------------------------------------

char* kyWcsToStr(const kyWChar* s)
{
  int i = 0;
  if (s)
    for (; i < kyConvBufSize - 1 && s[i]; ++i) t_narrowBuf[i] = kyWcharToChar(s[i]);
  t_narrowBuf[i] = 0;
  return t_narrowBuf;
}

kyWChar* kyStrToWcs(const char* s)
{
  int i = 0;
  if (s)
    for (; i < kyConvBufSize - 1 && s[i]; ++i) t_wideBuf[i] = kyCharToWchar(s[i]);
  t_wideBuf[i] = 0;
  return t_wideBuf;
}

// s may be the result of kyStrToWcs: each character is read before the same slot is written, so
// folding in place works.
kyWChar* kyWcsFoldAccents(const kyWChar* s)
{
  int i = 0;
  if (s)
    for (; i < kyConvBufSize - 1 && s[i]; ++i) t_wideBuf[i] = kyFoldAccent(s[i]);
  t_wideBuf[i] = 0;
  return t_wideBuf;
}

// ---- Assertion ------------------------------------------------------------

void kyAssertFail(const char* path, int line)
{
  if (path)
    std::snprintf(t_assertBuf, sizeof t_assertBuf, "Assertion failed in file %s, line %d.\n", path, line);
  else
    std::snprintf(t_assertBuf, sizeof t_assertBuf, "Assertion failed.\n");
  std::fputs(t_assertBuf, stdout);
  std::fputs("\n", stdout);
  // abort need not flush stdio buffers, so the message could be lost without this.
  std::fflush(stdout);
  std::abort();
}

// Does not return: it names the hook on stderr, then ends the process through kyAssertFail.
void kyHookEmpty(const char* owner, const char* name)
{
  // An empty entry is a wiring fault of the program, never "nothing to do".
  std::fprintf(stderr, "hook %s::%s is empty\n", owner, name);
  std::fflush(stderr);
  kyAssertFail("base\\kyHook", __LINE__);
}
