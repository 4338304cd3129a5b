// Conversions between the Unicode encoding forms UTF-8, UTF-16 and UTF-32.
//
// The converters work on caller buffers with exclusive ends, convert as much
// as fits and report where and why they stopped, so that a stream can be
// converted piece by piece: on return the source position points at the first
// code unit not converted and the target position just after the last unit
// written. Nothing is written for the character at which a conversion stops,
// and no terminator is ever written.
//
// The whole-text helpers at the end are for crossing to the system (file
// names, environment) and never fail: what cannot be converted becomes U+FFFD.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

typedef uint8_t kyUtf8;
typedef char16_t kyUtf16;
typedef char32_t kyUtf32;

enum kyUtfResult {
  kyUtfOk = 0,              // the whole source was converted
  kyUtfSourceExhausted = 1, // the source ends in the middle of a character
  kyUtfTargetExhausted = 2, // the next character does not fit into the target
  kyUtfSourceIllegal = 3,   // an ill-formed sequence or unpaired surrogate
};

// Conversion flags: strict refuses unpaired surrogates, lenient passes them on.
enum kyUtfFlags { kyUtfStrict = 0, kyUtfLenient = 1 };

constexpr kyUtf32 kyUniReplacement = 0xFFFD;
constexpr kyUtf32 kyUniMax = 0x10FFFF;

inline bool kyIsHighSurrogate(kyUtf32 c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool kyIsLowSurrogate(kyUtf32 c) { return c >= 0xDC00 && c <= 0xDFFF; }
inline bool kyIsSurrogate(kyUtf32 c) { return c >= 0xD800 && c <= 0xDFFF; }

kyUtfResult kyUtf16ToUtf8(const kyUtf16*& src, const kyUtf16* srcEnd, kyUtf8*& dst, kyUtf8* dstEnd,
                          int flags);
kyUtfResult kyUtf8ToUtf16(const kyUtf8*& src, const kyUtf8* srcEnd, kyUtf16*& dst, kyUtf16* dstEnd,
                          int flags);
kyUtfResult kyUtf8ToUtf32(const kyUtf8*& src, const kyUtf8* srcEnd, kyUtf32*& dst, kyUtf32* dstEnd,
                          int flags);
kyUtfResult kyUtf32ToUtf8(const kyUtf32*& src, const kyUtf32* srcEnd, kyUtf8*& dst, kyUtf8* dstEnd,
                          int flags);
kyUtfResult kyUtf16ToUtf32(const kyUtf16*& src, const kyUtf16* srcEnd, kyUtf32*& dst,
                           kyUtf32* dstEnd, int flags);
kyUtfResult kyUtf32ToUtf16(const kyUtf32*& src, const kyUtf32* srcEnd, kyUtf16*& dst,
                           kyUtf16* dstEnd, int flags);

// True when the `length` bytes at start form exactly one well-formed UTF-8
// sequence (the Unicode standard's table; lengths 1 to 4 only).
bool kyIsLegalUtf8(const kyUtf8* start, int length);
// The length is taken from the lead byte; false when the sequence does not lie
// wholly before end.
bool kyIsLegalUtf8Sequence(const kyUtf8* start, const kyUtf8* end);

// Number of bytes (1 to 4) of the UTF-8 form of a scalar value.
inline int kyUtf8Length(kyUtf32 c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }
// Writes the UTF-8 form of c (at most 4 bytes) and returns the count.
int kyEncodeUtf8(kyUtf32 c, kyUtf8* out);

// Windows-1252 for the bytes 0x80..0x9F (index: byte - 0x80); the five
// unassigned bytes map to the C1 controls of the same value, as the
// platform's tables do.
extern const kyUtf16 kyCp1252High[32];

// Byte-at-a-time UTF-8 decoder for streams. Every maximal ill-formed subpart
// becomes one U+FFFD (the practice the Unicode standard recommends).
class kyUtf8Decoder_C {
public:
  enum Step {
    More,         // the byte was taken, the character is not complete yet
    Char,         // out holds the next character
    CharAndAgain, // out holds U+FFFD; feed the same byte again
  };
  Step Feed(kyUtf8 b, kyUtf32& out);
  // True while a sequence is unfinished (at the end of input: one U+FFFD).
  bool Pending() const { return needed_ != 0; }
  void Reset();

private:
  kyUtf32 cp_ = 0;
  int needed_ = 0;
  int seen_ = 0;
  kyUtf8 lower_ = 0x80;
  kyUtf8 upper_ = 0xBF;
};

// Whole texts. NULL gives the empty text; n < 0 means up to the NUL.
// Unpaired surrogates and ill-formed UTF-8 become U+FFFD.
std::string kyWcsToUtf8(const char16_t* s, ptrdiff_t n = -1);
std::u16string kyUtf8ToWcs(const char* s, ptrdiff_t n = -1);
