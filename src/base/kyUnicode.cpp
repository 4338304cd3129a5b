// Conversions between the Unicode encoding forms, after the encoding forms and
// the table of well-formed UTF-8 byte sequences of the Unicode standard.
#include "kyUnicode.h"

// Converts text between UTF-8, UTF-16 and UTF-32 in two styles. The buffer converters advance
// local cursors and store them into src and dst on the way out, so a caller can resume where they
// stopped; those starting from UTF-16 share ReadUtf16, those starting from UTF-8 share ReadUtf8.
// The whole-text helpers put U+FFFD for what they cannot convert and go on. kyUtf8ToWcs does so
// through kyUtf8Decoder_C, which carries a partial character from byte to byte, so Pending has to
// be asked at the end of input.
const kyUtf16 kyCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

namespace {

constexpr kyUtf32 kSurrHighStart = 0xD800;
constexpr kyUtf32 kSurrLowStart = 0xDC00;
constexpr kyUtf32 kHalfBase = 0x10000;

// A code point from a high and a low surrogate.
kyUtf32 JoinSurrogates(kyUtf32 high, kyUtf32 low)
{
  // Each surrogate carries ten bits: D83D DE00 gives (0x3D << 10) + 0x200 + 0x10000 = U+1F600.
  return ((high - kSurrHighStart) << 10) + (low - kSurrLowStart) + kHalfBase;
}

// Writes a code point above U+FFFF as its surrogate pair; two units at d.
template <typename Unit>
void PutSurrogates(kyUtf32 cp, Unit* d)
{
  // The reverse of JoinSurrogates: U+1F600 less 0x10000 is 0xF600, whose upper bits 0x3D give D83D
  // and lower ten bits 0x200 give DE00.
  cp -= kHalfBase;
  d[0] = static_cast<Unit>(kSurrHighStart + (cp >> 10));
  d[1] = static_cast<Unit>(kSurrLowStart + (cp & 0x3FF));
}

// n as given, or the length up to the NUL when n is negative.
template <typename Char>
ptrdiff_t TextLength(const Char* s, ptrdiff_t n)
{
  if (n < 0) {
    n = 0;
    while (s[n])
      ++n;
  }
  return n;
}

// Trailing bytes by lead byte: 0 for 00..BF, 1 for C0..DF, 2 for E0..EF,
// 3 for F0..F7, 4 for F8..FB, 5 for FC..FF.
int TrailingBytes(kyUtf8 lead)
{
  // Only the range of the lead byte counts here. Bytes that can never start a character, such as
  // C0 or F5, get a length too and are refused later by kyIsLegalUtf8.
  if (lead < 0xC0)
    return 0;
  if (lead < 0xE0)
    return 1;
  if (lead < 0xF0)
    return 2;
  if (lead < 0xF8)
    return 3;
  if (lead < 0xFC)
    return 4;
  return 5;
}

// Reads one character of UTF-16 for the converters that start from UTF-16.
// Returns kyUtfOk with the code point and its length in code units, or the
// result at which the conversion must stop.
kyUtfResult ReadUtf16(const kyUtf16* p, const kyUtf16* end, int flags, kyUtf32& cp, int& units)
{
  kyUtf32 c = *p;
  units = 1;
  if (kyIsHighSurrogate(c)) {
    // Whether a low surrogate follows cannot be known yet, so even a lenient conversion stops here
    // and leaves the high one unread for the next call.
    if (p + 1 >= end)
      return kyUtfSourceExhausted;
    kyUtf32 c2 = p[1];
    if (kyIsLowSurrogate(c2)) {
      cp = JoinSurrogates(c, c2);
      units = 2;
      return kyUtfOk;
    }
    if (flags == kyUtfStrict)
      return kyUtfSourceIllegal;
  } else if (kyIsLowSurrogate(c) && flags == kyUtfStrict) {
    return kyUtfSourceIllegal;
  }
  // A lone surrogate arrives here only in lenient mode and is passed on as its own value, one unit
  // long.
  cp = c;
  return kyUtfOk;
}

// Decodes a sequence already known to be well-formed.
kyUtf32 DecodeLegalUtf8(const kyUtf8* p, int length)
{
  static const kyUtf8 kLeadMask[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  // The mask strips the length marker from the lead byte, then each trailing byte adds six bits:
  // E2 82 AC gives 0x2, 0x82 and finally 0x20AC.
  kyUtf32 cp = p[0] & kLeadMask[length];
  for (int i = 1; i < length; ++i)
    cp = (cp << 6) | (p[i] & 0x3F);
  return cp;
}

}  // namespace

kyUtf8Decoder_C::Step kyUtf8Decoder_C::Feed(kyUtf8 b, kyUtf32& out)
{
  if (needed_ == 0) {
    if (b < 0x80) {
      out = b;
      return Char;
    }
    // C0 and C1 are left out because they could only start overlong forms of ASCII, so they fall
    // through to the replacement below.
    if (b >= 0xC2 && b <= 0xDF) {
      needed_ = 1;
      cp_ = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      // The narrowed bounds apply to the second byte. After E0 it must be at least A0, or the form
      // would be overlong; after ED at most 9F, which keeps out the surrogates D800..DFFF.
      if (b == 0xE0)
        lower_ = 0xA0;
      if (b == 0xED)
        upper_ = 0x9F;
      needed_ = 2;
      cp_ = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      // After F0 a second byte below 90 would be overlong, and after F4 one above 8F would exceed
      // U+10FFFF.
      if (b == 0xF0)
        lower_ = 0x90;
      if (b == 0xF4)
        upper_ = 0x8F;
      needed_ = 3;
      cp_ = b & 0x07;
    } else {
      out = kyUniReplacement;
      return Char;
    }
    return More;
  }
  // The offending byte may itself start a character, so it is not consumed: E2 82 41 gives U+FFFD
  // and then 'A'. Since Reset has cleared needed_, feeding it again cannot return CharAndAgain a
  // second time.
  if (b < lower_ || b > upper_) {
    Reset();
    out = kyUniReplacement;
    return CharAndAgain;
  }
  // Only the second byte has special limits, so later ones go back to the plain 80..BF range.
  lower_ = 0x80;
  upper_ = 0xBF;
  cp_ = (cp_ << 6) | (b & 0x3F);
  if (++seen_ < needed_)
    return More;
  out = cp_;
  Reset();
  return Char;
}

void kyUtf8Decoder_C::Reset()
{
  cp_ = 0;
  needed_ = seen_ = 0;
  lower_ = 0x80;
  upper_ = 0xBF;
}

int kyEncodeUtf8(kyUtf32 c, kyUtf8* out)
{
  // The ranges must stay those of kyUtf8Length, which the converters use to check the room before
  // calling. Surrogates are not refused but encoded in three bytes, and this is how lenient
  // conversions pass them on.
  if (c < 0x80) {
    out[0] = static_cast<kyUtf8>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<kyUtf8>(0xC0 | (c >> 6));
    out[1] = static_cast<kyUtf8>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<kyUtf8>(0xE0 | (c >> 12));
    out[1] = static_cast<kyUtf8>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<kyUtf8>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<kyUtf8>(0xF0 | ((c >> 18) & 0x07));
  out[1] = static_cast<kyUtf8>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<kyUtf8>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<kyUtf8>(0x80 | (c & 0x3F));
  return 4;
}

bool kyIsLegalUtf8(const kyUtf8* start, int length)
{
  if (!start || length < 1 || length > 4)
    return false;
  kyUtf8 lead = start[0];
  // The length must be the one the lead byte announces.
  if (TrailingBytes(lead) + 1 != length)
    return false;
  // A stray trailing byte 80..BF also counts as length 1, so the value still has to be checked.
  if (length == 1)
    return lead < 0x80;
  if (lead < 0xC2 || lead > 0xF4)
    return false;
  for (int i = 1; i < length; ++i)
    if (start[i] < 0x80 || start[i] > 0xBF)
      return false;
  kyUtf8 first = start[1];
  // These are the same second-byte limits that kyUtf8Decoder_C::Feed sets through lower_ and
  // upper_; the two must agree.
  switch (lead) {
  case 0xE0:
    return first >= 0xA0;
  case 0xED:
    return first <= 0x9F;
  case 0xF0:
    return first >= 0x90;
  case 0xF4:
    return first <= 0x8F;
  default:
    return true;
  }
}

bool kyIsLegalUtf8Sequence(const kyUtf8* start, const kyUtf8* end)
{
  if (!start || !end || start >= end)
    return false;
  int length = TrailingBytes(*start) + 1;
  if (length > end - start)
    return false;
  return kyIsLegalUtf8(start, length);
}

kyUtfResult kyUtf16ToUtf8(const kyUtf16*& src, const kyUtf16* srcEnd, kyUtf8*& dst, kyUtf8* dstEnd,
                          int flags)
{
  const kyUtf16* s = src;
  kyUtf8* d = dst;
  kyUtfResult result = kyUtfOk;
  while (s < srcEnd) {
    kyUtf32 cp = 0;
    int units = 0;
    result = ReadUtf16(s, srcEnd, flags, cp, units);
    if (result != kyUtfOk)
      break;
    int bytes = kyUtf8Length(cp);
    // Room is checked for the whole character before any byte is written, so a stop never leaves
    // part of one in the target.
    if (dstEnd - d < bytes) {
      result = kyUtfTargetExhausted;
      break;
    }
    d += kyEncodeUtf8(cp, d);
    s += units;
  }
  src = s;
  dst = d;
  return result;
}

kyUtfResult kyUtf16ToUtf32(const kyUtf16*& src, const kyUtf16* srcEnd, kyUtf32*& dst,
                           kyUtf32* dstEnd, int flags)
{
  const kyUtf16* s = src;
  kyUtf32* d = dst;
  kyUtfResult result = kyUtfOk;
  while (s < srcEnd) {
    kyUtf32 cp = 0;
    int units = 0;
    result = ReadUtf16(s, srcEnd, flags, cp, units);
    if (result != kyUtfOk)
      break;
    // s has not moved yet, so the character that found no room is read again on the next call.
    if (d >= dstEnd) {
      result = kyUtfTargetExhausted;
      break;
    }
    *d++ = cp;
    s += units;
  }
  src = s;
  dst = d;
  return result;
}

namespace {

// Shared reading loop of the two UTF-8 readers; Put writes one value and
// returns false when it does not fit.
template <typename Put>
kyUtfResult ReadUtf8(const kyUtf8*& src, const kyUtf8* srcEnd, Put put)
{
  const kyUtf8* s = src;
  kyUtfResult result = kyUtfOk;
  while (s < srcEnd) {
    int trailing = TrailingBytes(*s);
    // The sequence needs trailing + 1 bytes: E2 with only two bytes left gives 2 >= 2, so it waits
    // for more input.
    if (trailing >= srcEnd - s) {
      result = kyUtfSourceExhausted;
      break;
    }
    // This check must come before DecodeLegalUtf8, which masks bits without testing them.
    if (!kyIsLegalUtf8(s, trailing + 1)) {
      result = kyUtfSourceIllegal;
      break;
    }
    if (!put(DecodeLegalUtf8(s, trailing + 1))) {
      result = kyUtfTargetExhausted;
      break;
    }
    s += trailing + 1;
  }
  src = s;
  return result;
}

}  // namespace

kyUtfResult kyUtf8ToUtf16(const kyUtf8*& src, const kyUtf8* srcEnd, kyUtf16*& dst, kyUtf16* dstEnd,
                          int /*flags: a legal sequence is always a scalar value*/)
{
  kyUtf16* d = dst;
  // The lambda advances d by reference, and dst is set only after the loop has ended.
  kyUtfResult result = ReadUtf8(src, srcEnd, [&](kyUtf32 cp) {
    if (d >= dstEnd)
      return false;
    if (cp < kHalfBase) {
      *d++ = static_cast<kyUtf16>(cp);
      return true;
    }
    // A pair is written whole or not at all, so one free unit is not enough.
    if (dstEnd - d < 2)
      return false;
    PutSurrogates(cp, d);
    d += 2;
    return true;
  });
  dst = d;
  return result;
}

kyUtfResult kyUtf8ToUtf32(const kyUtf8*& src, const kyUtf8* srcEnd, kyUtf32*& dst, kyUtf32* dstEnd,
                          int /*flags*/)
{
  kyUtf32* d = dst;
  kyUtfResult result = ReadUtf8(src, srcEnd, [&](kyUtf32 cp) {
    if (d >= dstEnd)
      return false;
    *d++ = cp;
    return true;
  });
  dst = d;
  return result;
}

kyUtfResult kyUtf32ToUtf8(const kyUtf32*& src, const kyUtf32* srcEnd, kyUtf8*& dst, kyUtf8* dstEnd,
                          int flags)
{
  const kyUtf32* s = src;
  kyUtf8* d = dst;
  kyUtfResult result = kyUtfOk;
  while (s < srcEnd) {
    kyUtf32 cp = *s;
    // In lenient mode a surrogate goes on and takes three bytes.
    if (kyIsSurrogate(cp) && flags == kyUtfStrict) {
      result = kyUtfSourceIllegal;
      break;
    }
    if (cp > kyUniMax) {
      cp = kyUniReplacement;
      result = kyUtfSourceIllegal;
    }
    if (dstEnd - d < kyUtf8Length(cp)) {
      result = kyUtfTargetExhausted;
      break;
    }
    d += kyEncodeUtf8(cp, d);
    ++s;
  }
  src = s;
  dst = d;
  return result;
}

kyUtfResult kyUtf32ToUtf16(const kyUtf32*& src, const kyUtf32* srcEnd, kyUtf16*& dst,
                           kyUtf16* dstEnd, int flags)
{
  const kyUtf32* s = src;
  kyUtf16* d = dst;
  kyUtfResult result = kyUtfOk;
  while (s < srcEnd) {
    // This guarantees one free unit, enough for the branches that write a single unit; the pair
    // branch checks for its second one itself.
    if (d >= dstEnd) {
      result = kyUtfTargetExhausted;
      break;
    }
    kyUtf32 cp = *s;
    if (kyIsSurrogate(cp)) {
      if (flags == kyUtfStrict) {
        result = kyUtfSourceIllegal;
        break;
      }
      *d++ = static_cast<kyUtf16>(kyUniReplacement);
    } else if (cp > kyUniMax) {
      if (flags == kyUtfStrict)
        result = kyUtfSourceIllegal;
      else
        *d++ = static_cast<kyUtf16>(kyUniReplacement);
    } else if (cp >= kHalfBase) {
      if (dstEnd - d < 2) {
        result = kyUtfTargetExhausted;
        break;
      }
      PutSurrogates(cp, d);
      d += 2;
    } else {
      *d++ = static_cast<kyUtf16>(cp);
    }
    ++s;
  }
  src = s;
  dst = d;
  return result;
}

std::string kyWcsToUtf8(const char16_t* s, ptrdiff_t n)
{
  std::string out;
  if (!s)
    return out;
  n = TextLength(s, n);
  // Every code unit yields at least one byte on average only for ASCII-like text, so this is a
  // starting size and the string grows when needed.
  out.reserve(static_cast<size_t>(n));
  kyUtf8 bytes[4];
  for (ptrdiff_t i = 0; i < n; ++i) {
    kyUtf32 c = s[i];
    // The test on i + 1 keeps the look-ahead inside the given length; a high surrogate in last
    // place becomes U+FFFD.
    if (kyIsHighSurrogate(c) && i + 1 < n && kyIsLowSurrogate(s[i + 1])) {
      c = JoinSurrogates(c, s[i + 1]);
      ++i;
    } else if (kyIsSurrogate(c)) {
      c = kyUniReplacement;
    }
    out.append(reinterpret_cast<char*>(bytes), static_cast<size_t>(kyEncodeUtf8(c, bytes)));
  }
  return out;
}

std::u16string kyUtf8ToWcs(const char* s, ptrdiff_t n)
{
  std::u16string out;
  if (!s)
    return out;
  n = TextLength(s, n);
  out.reserve(static_cast<size_t>(n));
  auto put = [&out](kyUtf32 c) {
    if (c >= kHalfBase) {
      char16_t pair[2];
      PutSurrogates(c, pair);
      out.append(pair, 2);
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  };
  kyUtf8Decoder_C dec;
  for (ptrdiff_t i = 0; i < n; ++i) {
    kyUtf32 c = 0;
    kyUtf8Decoder_C::Step st = dec.Feed(static_cast<kyUtf8>(s[i]), c);
    if (st == kyUtf8Decoder_C::More)
      continue;
    put(c);
    // Undoes the loop's step so that the same byte is fed again, now as the start of a new
    // character.
    if (st == kyUtf8Decoder_C::CharAndAgain)
      --i;
  }
  // A sequence cut off by the end of the text gives one U+FFFD, however many of its bytes were
  // read.
  if (dec.Pending())
    put(kyUniReplacement);
  return out;
}
