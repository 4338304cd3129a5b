// Memory, NUL-terminated string helpers, character folding, the narrow/wide
// conversions and the internal-check assertion. The lowest layer of the base
// library: free functions, NULL-tolerant, no exceptions.
#pragma once

#include <cstddef>

// Wide text is UTF-16 everywhere in the program.
typedef char16_t kyWChar;

// Capacity of the per-thread conversion buffers (1023 characters plus NUL).
constexpr int kyConvBufSize = 1024;

// ---- Memory ---------------------------------------------------------------

// NULL for 0 bytes or when the heap is exhausted; zeroed when bZero is true.
void* kyAlloc(size_t n, bool bZero = false);
// p NULL: kyAlloc; n 0: frees p and returns NULL. Added bytes are never zeroed.
void* kyRealloc(void* p, size_t n, bool bZero = false);
void kyFree(void* p);
// The boundary and the granule of kyAllocPages: one huge page.
inline constexpr size_t kyPagesGranule = size_t(2) << 20;
// n zero bytes straight from the system, on 2 MiB boundaries and with the
// system asked to back them with huge pages: for big blocks that live long
// and are filled front to back (a million records fault 512 times fewer
// pages). NULL when n is 0 or the memory is not to be had. Released with
// kyFreePages and the same n.
void* kyAllocPages(size_t n);
void kyFreePages(void* p, size_t n);
// The block p of kyAllocPages(oldN) grown to newN bytes (newN >= oldN): the
// old bytes move to the front of a new block as whole pages, without being
// copied or touched, and the rest is zero. p is gone afterwards. NULL when
// the memory is not to be had; p then stays as it was.
void* kyGrowPages(void* p, size_t oldN, size_t newN);
// Arrays that grow by doubling: below kyPagesGranule bytes on the heap, from
// there on from kyAllocPages, so that a long array is faulted in huge pages
// and never copied when it grows. Zero-filled; kyArrayGrow keeps the first
// oldN bytes (newN >= oldN) and returns NULL, leaving p as it was, when the
// memory is not to be had; kyArrayFree takes the size the array has now.
void* kyArrayAlloc(size_t n);
void* kyArrayGrow(void* p, size_t oldN, size_t newN);
void kyArrayFree(void* p, size_t n);
void* kyMemSet(void* p, int value, size_t n);
void* kyMemCopy(void* dst, const void* src, size_t n);

// ---- Narrow NUL-terminated strings ----------------------------------------

int kyStrLen(const char* s);
char* kyStrCopy(char* dst, const char* src);
char* kyStrNCopy(char* dst, const char* src, int n);
int kyAtoI(const char* s);
// Locale-free: a decimal point always.
double kyAtoF(const char* s);
char* kyStrChr(const char* s, char ch);
char* kyStrStr(const char* text, const char* part);
bool kyStrEqual(const char* a, const char* b);
// Released with kyFree.
char* kyStrDup(const char* s);
// nonBlank true: first byte above 32 as signed 8-bit; false: first byte at most 32.
char* kyStrFindBlank(const char* s, bool nonBlank);
// Last ch at or before `from` (inside s); from NULL searches from the last byte.
char* kyStrRChr(const char* s, const char* from, char ch);
char* kyStrRStr(const char* text, const char* part);

// ---- Wide NUL-terminated strings (code units compared unsigned) -----------

int kyWcsLen(const kyWChar* s);
// Released with kyFree.
kyWChar* kyWcsDup(const kyWChar* s);
kyWChar* kyWcsCopy(kyWChar* dst, const kyWChar* src);
kyWChar* kyWcsNCopy(kyWChar* dst, const kyWChar* src, int n);
kyWChar* kyWcsCat(kyWChar* dst, const kyWChar* src);
kyWChar* kyWcsNCat(kyWChar* dst, const kyWChar* src, int n);
kyWChar* kyWcsChr(const kyWChar* s, kyWChar ch);
kyWChar* kyWcsStr(const kyWChar* text, const kyWChar* part);
kyWChar* kyWcsRChr(const kyWChar* s, const kyWChar* from, kyWChar ch);
kyWChar* kyWcsRStr(const kyWChar* text, const kyWChar* part);
bool kyWcsLess(const kyWChar* a, const kyWChar* b);
bool kyWcsEqual(const kyWChar* a, const kyWChar* b, bool ignoreCase = false);
// Optional sign at the very start, then digits; wraps in 32 bits.
int kyWcsToInt(const kyWChar* s);
double kyWcsToDouble(const kyWChar* s);

// ---- Characters -----------------------------------------------------------

bool kyIsWDigit(kyWChar c);
kyWChar kyWToLower(kyWChar c);
kyWChar kyFoldAccent(kyWChar c);
kyWChar kyFoldSearchChar(kyWChar c);
// Accent folding, then the low 8 bits.
char kyWcharToChar(kyWChar c);
// Signed widening: 0x80..0xFF become U+FF80..U+FFFF.
kyWChar kyCharToWchar(char b);

// ---- Conversions into per-thread scratch buffers --------------------------
// The result stays valid until the next call that writes the same buffer on
// this thread. Longer input is truncated to 1023 characters.

char* kyWcsToStr(const kyWChar* s);
// kyStrToWcs and kyWcsFoldAccents share one buffer.
kyWChar* kyStrToWcs(const char* s);
kyWChar* kyWcsFoldAccents(const kyWChar* s);

// ---- Assertion ------------------------------------------------------------

// Prints "Assertion failed in file <path>, line <line>." to standard output and
// ends the process abnormally.
[[noreturn]] void kyAssertFail(const char* path, int line);

// Module is the module's name as the messages show it, e.g. "base\\kyUtil\\kySys\\sys".
#define KY_ASSERT(cond, module)                                                \
  do {                                                                         \
    if (!(cond)) kyAssertFail((module), __LINE__);                             \
  } while (0)
