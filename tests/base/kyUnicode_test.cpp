/*
 * Drives the UTF-8, UTF-16 and UTF-32 converters through tables of edge cases, a round trip over
 * the whole scalar range and a piecewise run. The converters take source and target pointers by
 * reference and move them, so the checks combine the result code with how far the source got and
 * what was written. Two helpers do this for UTF-8 and UTF-16 and put a sentinel after the target;
 * the other converter tests hold the pointers themselves. In the round trip, the first blocks
 * build the UTF-16 and UTF-8 texts that later blocks read, so their order matters. The whole-text
 * helpers replace bad input instead of stopping.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kyUnicode.h"

namespace {

typedef std::vector<kyUtf8> Bytes;
typedef std::u16string U16;
typedef std::u32string U32;

// The state after one conversion. The bytes are kept on failure too, because a stopped conversion
// still delivers the characters before the stop.
struct Out8 {
  kyUtfResult result;
  size_t consumed;
  Bytes bytes;
};

Out8 To8(const U16& src, size_t room, int flags = kyUtfStrict)
{
  // One extra byte holds 0xCC, and the converter is told that the target ends just before it. A
  // changed value there means a write past the limit.
  Bytes buf(room + 1, 0xCC);
  const kyUtf16* s = src.data();
  kyUtf8* d = buf.data();
  kyUtfResult r = kyUtf16ToUtf8(s, src.data() + src.size(), d, buf.data() + room, flags);
  EXPECT_EQ(buf[room], 0xCC) << "wrote past the target end";
  // The call has advanced s and d, so their distances from the start give the units consumed and
  // the bytes written.
  return {r, static_cast<size_t>(s - src.data()), Bytes(buf.data(), d)};
}

struct Out16 {
  kyUtfResult result;
  size_t consumed;
  U16 units;
};

// Mirrors To8 for the other direction, always in strict mode, with one spare code unit as the
// sentinel.
Out16 From8(const Bytes& src, size_t room)
{
  U16 buf(room + 1, u'\xCCCC');
  const kyUtf8* s = src.data();
  kyUtf16* d = buf.data();
  kyUtfResult r = kyUtf8ToUtf16(s, src.data() + src.size(), d, buf.data() + room, kyUtfStrict);
  EXPECT_EQ(buf[room], u'\xCCCC') << "wrote past the target end";
  return {r, static_cast<size_t>(s - src.data()), U16(buf.data(), d)};
}

TEST(kyUnicode, Utf16ToUtf8Cases)
{
  struct Case {
    const char* name;
    U16 src;
    size_t room;
    int flags;
    kyUtfResult result;
    size_t consumed;
    Bytes bytes;
  };
  // A pair is joined before encoding: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600,
  // hence four bytes. A high surrogate at the end is exhausted rather than illegal, even in
  // lenient mode, since its low half could still follow. Lenient mode encodes a lone surrogate as
  // three bytes.
  const Case cases[] = {
      {"ascii", u"A", 8, kyUtfStrict, kyUtfOk, 1, {0x41}},
      {"two bytes", u"\u00E9", 8, kyUtfStrict, kyUtfOk, 1, {0xC3, 0xA9}},
      {"three bytes", u"\u20AC", 8, kyUtfStrict, kyUtfOk, 1, {0xE2, 0x82, 0xAC}},
      {"pair", u"\xD83D\xDE00", 8, kyUtfStrict, kyUtfOk, 2, {0xF0, 0x9F, 0x98, 0x80}},
      {"high at end", u"\xD83D", 8, kyUtfLenient, kyUtfSourceExhausted, 0, {}},
      {"text then high at end", u"a\xD83D", 8, kyUtfStrict, kyUtfSourceExhausted, 1, {0x61}},
      {"lone low strict", u"\xDE00", 8, kyUtfStrict, kyUtfSourceIllegal, 0, {}},
      {"lone low lenient", u"\xDE00", 8, kyUtfLenient, kyUtfOk, 1, {0xED, 0xB8, 0x80}},
      {"high then letter strict", u"\xD83Dx", 8, kyUtfStrict, kyUtfSourceIllegal, 0, {}},
      {"high then letter lenient", u"\xD83Dx", 8, kyUtfLenient, kyUtfOk, 2, {0xED, 0xA0, 0xBD, 0x78}},
      {"target too small", u"\u20AC", 2, kyUtfStrict, kyUtfTargetExhausted, 0, {}},
      {"pair needs four", u"a\xD83D\xDE00", 4, kyUtfStrict, kyUtfTargetExhausted, 1, {0x61}},
      {"empty", u"", 8, kyUtfStrict, kyUtfOk, 0, {}},
      {"NUL is a character", U16(1, u'\0'), 8, kyUtfStrict, kyUtfOk, 1, {0x00}},
  };
  for (const Case& c : cases) {
    Out8 o = To8(c.src, c.room, c.flags);
    EXPECT_EQ(o.result, c.result) << c.name;
    EXPECT_EQ(o.consumed, c.consumed) << c.name;
    EXPECT_EQ(o.bytes, c.bytes) << c.name;
  }
}

TEST(kyUnicode, Utf8ToUtf16Cases)
{
  struct Case {
    const char* name;
    Bytes src;
    size_t room;
    kyUtfResult result;
    size_t consumed;
    U16 units;
  };
  // Exhausted means that more bytes could complete the character, as after E2 82; illegal means
  // that none could, as after C0. With room for two units, "A" takes one and the pair is not
  // begun, so no half of it is written.
  const Case cases[] = {
      {"two bytes", {0xC3, 0xA9}, 4, kyUtfOk, 2, u"\u00E9"},
      {"four bytes", {0xF0, 0x9F, 0x98, 0x80}, 4, kyUtfOk, 4, u"\xD83D\xDE00"},
      {"overlong NUL", {0xC0, 0x80}, 4, kyUtfSourceIllegal, 0, u""},
      {"truncated", {0xE2, 0x82}, 4, kyUtfSourceExhausted, 0, u""},
      {"truncated after text", {0x41, 0xE2, 0x82}, 4, kyUtfSourceExhausted, 1, u"A"},
      {"encoded surrogate", {0xED, 0xA0, 0x80}, 4, kyUtfSourceIllegal, 0, u""},
      {"above U+10FFFF", {0xF4, 0x90, 0x80, 0x80}, 4, kyUtfSourceIllegal, 0, u""},
      {"stray continuation", {0x41, 0x80}, 4, kyUtfSourceIllegal, 1, u"A"},
      {"five-byte lead", {0xF8, 0x88, 0x80, 0x80, 0x80}, 4, kyUtfSourceIllegal, 0, u""},
      {"pair with one unit left", {0x41, 0xF0, 0x9F, 0x98, 0x80}, 2, kyUtfTargetExhausted, 1, u"A"},
      {"target full", {0x41, 0x42}, 1, kyUtfTargetExhausted, 1, u"A"},
      {"empty", {}, 4, kyUtfOk, 0, u""},
  };
  for (const Case& c : cases) {
    Out16 o = From8(c.src, c.room);
    EXPECT_EQ(o.result, c.result) << c.name;
    EXPECT_EQ(o.consumed, c.consumed) << c.name;
    EXPECT_EQ(o.units, c.units) << c.name;
  }
}

TEST(kyUnicode, LegalUtf8Table)
{
  struct Case {
    Bytes seq;
    bool legal;
  };
  // The second byte has narrower limits after some leads. E0 9F 80 would be 0x7C0, which fits two
  // bytes; ED A0 80 would be the surrogate 0xD800; F4 90 80 80 would be 0x110000, one above the
  // maximum.
  const Case cases[] = {
      {{0x00}, true},
      {{0x7F}, true},
      {{0x80}, false},
      {{0xC1, 0xBF}, false},
      {{0xC2, 0x80}, true},
      {{0xC2}, false},  // a lead byte alone is not a sequence
      {{0xDF, 0xBF}, true},
      {{0xE0, 0x9F, 0x80}, false},
      {{0xE0, 0xA0, 0x80}, true},
      {{0xED, 0x9F, 0xBF}, true},
      {{0xED, 0xA0, 0x80}, false},
      {{0xEF, 0xBF, 0xBF}, true},
      {{0xF0, 0x8F, 0xBF, 0xBF}, false},
      {{0xF0, 0x90, 0x80, 0x80}, true},
      {{0xF4, 0x8F, 0xBF, 0xBF}, true},
      {{0xF4, 0x90, 0x80, 0x80}, false},
      {{0xF5, 0x80, 0x80, 0x80}, false},
      {{0xE2, 0x82, 0x41}, false},
      {{0xF8, 0x88, 0x80, 0x80, 0x80}, false},
  };
  for (const Case& c : cases) {
    std::string hex;
    // The failure label lists the bytes in decimal: C2 80 appears as "194 128 ".
    for (kyUtf8 b : c.seq)
      hex += std::to_string(b) + " ";
    // The first function is given a length and the second an end pointer; for an exact sequence
    // both must agree.
    EXPECT_EQ(kyIsLegalUtf8(c.seq.data(), static_cast<int>(c.seq.size())), c.legal) << hex;
    EXPECT_EQ(kyIsLegalUtf8Sequence(c.seq.data(), c.seq.data() + c.seq.size()), c.legal) << hex;
  }
  // The sequence must lie wholly before the end.
  const kyUtf8 euro[] = {0xE2, 0x82, 0xAC};
  EXPECT_FALSE(kyIsLegalUtf8Sequence(euro, euro + 2));
  EXPECT_TRUE(kyIsLegalUtf8Sequence(euro, euro + 3));
}

TEST(kyUnicode, Utf32Writers)
{
  // kyUtf32ToUtf8: out of range becomes U+FFFD and the conversion goes on.
  {
    const U32 src = {0x41, 0x110000, 0x42};
    Bytes buf(16);
    const kyUtf32* s = src.data();
    kyUtf8* d = buf.data();
    // The bad value in the middle is still reported although the following 0x42 converts. This
    // result therefore doesn't prove a stop; only the source pointer, here at the end, tells.
    EXPECT_EQ(kyUtf32ToUtf8(s, src.data() + src.size(), d, buf.data() + buf.size(), kyUtfStrict),
              kyUtfSourceIllegal);
    EXPECT_EQ(Bytes(buf.data(), d), (Bytes{0x41, 0xEF, 0xBF, 0xBD, 0x42}));
    EXPECT_EQ(s, src.data() + 3);
  }
  // kyUtf32ToUtf8: a surrogate stops in strict mode and is encoded in lenient mode.
  for (int flags : {kyUtfStrict, kyUtfLenient}) {
    const U32 src = {0xD800};
    Bytes buf(4);
    const kyUtf32* s = src.data();
    kyUtf8* d = buf.data();
    kyUtfResult r = kyUtf32ToUtf8(s, src.data() + 1, d, buf.data() + 4, flags);
    // A strict stop must leave the target pointer at its start, so that a caller never takes part
    // of a refused character for output.
    if (flags == kyUtfStrict) {
      EXPECT_EQ(r, kyUtfSourceIllegal);
      EXPECT_EQ(d, buf.data());
    } else {
      EXPECT_EQ(r, kyUtfOk);
      EXPECT_EQ(Bytes(buf.data(), d), (Bytes{0xED, 0xA0, 0x80}));
    }
  }
  // kyUtf32ToUtf16 of a value above U+10FFFF and of a surrogate, both modes.
  struct Case {
    kyUtf32 value;
    int flags;
    kyUtfResult result;
    U16 units;
  };
  // This writer differs from the UTF-8 one: strict mode stops at a value out of range, and lenient
  // mode turns a surrogate into U+FFFD instead of encoding it. For 0x1F600, subtracting 0x10000
  // leaves 0xF600, whose upper ten bits 0x3D give D83D and lower ten 0x200 give DE00.
  const Case cases[] = {
      {0x110000, kyUtfStrict, kyUtfSourceIllegal, u""},
      {0x110000, kyUtfLenient, kyUtfOk, u"\xFFFD"},
      {0xDC00, kyUtfStrict, kyUtfSourceIllegal, u""},
      {0xDC00, kyUtfLenient, kyUtfOk, u"\xFFFD"},
      {0x1F600, kyUtfStrict, kyUtfOk, u"\xD83D\xDE00"},
  };
  for (const Case& c : cases) {
    U16 buf(4, 0);
    const kyUtf32* s = &c.value;
    kyUtf16* d = buf.data();
    EXPECT_EQ(kyUtf32ToUtf16(s, &c.value + 1, d, buf.data() + 4, c.flags), c.result) << (unsigned)c.value;
    EXPECT_EQ(U16(buf.data(), d), c.units) << (unsigned)c.value;
  }
  // A supplementary value with one unit of room stops before it.
  {
    const U32 src = {0x41, 0x1F600};
    U16 buf(2, 0);
    const kyUtf32* s = src.data();
    kyUtf16* d = buf.data();
    EXPECT_EQ(kyUtf32ToUtf16(s, src.data() + 2, d, buf.data() + 2, kyUtfStrict),
              kyUtfTargetExhausted);
    // The source pointer rests on the unconverted value, so a call with a new target can resume
    // there.
    EXPECT_EQ(s, src.data() + 1);
    EXPECT_EQ(U16(buf.data(), d), u"A");
  }
  // kyUtf16ToUtf32 joins pairs.
  {
    const U16 src = u"\xD83D\xDE00";
    // Room for two values, so a converter that failed to join the pair would show up as a longer
    // result.
    U32 buf(2, 0);
    const kyUtf16* s = src.data();
    kyUtf32* d = buf.data();
    EXPECT_EQ(kyUtf16ToUtf32(s, src.data() + 2, d, buf.data() + 2, kyUtfStrict), kyUtfOk);
    EXPECT_EQ(U32(buf.data(), d), U32(1, 0x1F600));
  }
}

// Every scalar value through every converter and back.
TEST(kyUnicode, EveryScalarValueRoundTrips)
{
  U32 all;
  for (kyUtf32 c = 0; c <= kyUniMax; ++c)
    if (!kyIsSurrogate(c))
      all.push_back(c);

  // Sized for the worst case of two units or four bytes per value, so the target can't run out.
  // Each is cut to its real length afterwards, since later blocks take size() as the end of their
  // source.
  U16 u16(all.size() * 2, 0);
  Bytes u8(all.size() * 4, 0);
  U32 back(all.size(), 0);

  {
    const kyUtf32* s = all.data();
    kyUtf16* d = u16.data();
    ASSERT_EQ(kyUtf32ToUtf16(s, all.data() + all.size(), d, u16.data() + u16.size(), kyUtfStrict),
              kyUtfOk);
    u16.resize(static_cast<size_t>(d - u16.data()));
  }
  // The 0xF800 values below 0x10000 that are not surrogates take one unit each, and the 0x100000
  // above take two: 63488 + 2097152 = 2160640.
  ASSERT_EQ(u16.size(), 0x10000 - 0x800 + 2 * 0x100000);
  {
    const kyUtf16* s = u16.data();
    kyUtf8* d = u8.data();
    ASSERT_EQ(kyUtf16ToUtf8(s, u16.data() + u16.size(), d, u8.data() + u8.size(), kyUtfStrict),
              kyUtfOk);
    u8.resize(static_cast<size_t>(d - u8.data()));
  }
  // By length: 0x80 values take one byte, 0x780 take two, 0xF000 take three once surrogates are
  // left out, and 0x100000 take four, in all 4382592 bytes.
  ASSERT_EQ(u8.size(), 0x80 + 2 * 0x780 + 3 * (0x10000 - 0x800 - 0x800) + 4 * 0x100000);
  {
    // Four spare bytes let an output that is slightly too long fail the comparison instead of
    // running out of room.
    Bytes direct(u8.size() + 4);
    const kyUtf32* s = all.data();
    kyUtf8* d = direct.data();
    ASSERT_EQ(kyUtf32ToUtf8(s, all.data() + all.size(), d, direct.data() + direct.size(),
                            kyUtfStrict),
              kyUtfOk);
    direct.resize(static_cast<size_t>(d - direct.data()));
    EXPECT_TRUE(direct == u8);
  }
  {
    const kyUtf8* s = u8.data();
    kyUtf32* d = back.data();
    ASSERT_EQ(kyUtf8ToUtf32(s, u8.data() + u8.size(), d, back.data() + back.size(), kyUtfStrict),
              kyUtfOk);
    EXPECT_EQ(static_cast<size_t>(d - back.data()), all.size());
    EXPECT_TRUE(back == all);
  }
  {
    // The target has exactly the units needed, so filling it to the last one must still count as
    // success.
    U16 again(u16.size(), 0);
    const kyUtf8* s = u8.data();
    kyUtf16* d = again.data();
    ASSERT_EQ(kyUtf8ToUtf16(s, u8.data() + u8.size(), d, again.data() + again.size(), kyUtfStrict),
              kyUtfOk);
    EXPECT_TRUE(again == u16);
  }
  {
    U32 again(all.size(), 0);
    const kyUtf16* s = u16.data();
    kyUtf32* d = again.data();
    ASSERT_EQ(kyUtf16ToUtf32(s, u16.data() + u16.size(), d, again.data() + again.size(),
                             kyUtfStrict),
              kyUtfOk);
    EXPECT_TRUE(again == all);
  }
  // The whole-text helpers agree with the converters.
  std::string viaHelper = kyWcsToUtf8(u16.data(), static_cast<ptrdiff_t>(u16.size()));
  // The text begins with U+0000, so both helpers need explicit lengths; a search for the
  // terminator would end at once.
  EXPECT_TRUE(viaHelper == std::string(u8.begin(), u8.end()));
  std::u16string wide = kyUtf8ToWcs(viaHelper.data(), static_cast<ptrdiff_t>(viaHelper.size()));
  EXPECT_TRUE(wide == u16);
}

// A long text converted through a small target, piece by piece, gives the
// same bytes as in one go, and no character is split across pieces.
TEST(kyUnicode, StreamsInPieces)
{
  U16 text;
  // Each repeat is five code units and 1 + 2 + 3 + 4 = 10 bytes, so every UTF-8 length meets the
  // piece limits.
  for (int i = 0; i < 500; ++i)
    text += u"a\u00E9\u20AC\xD83D\xDE00";
  Bytes whole(text.size() * 4);
  {
    const kyUtf16* s = text.data();
    kyUtf8* d = whole.data();
    ASSERT_EQ(kyUtf16ToUtf8(s, text.data() + text.size(), d, whole.data() + whole.size(),
                            kyUtfStrict),
              kyUtfOk);
    whole.resize(static_cast<size_t>(d - whole.data()));
  }
  Bytes pieces;
  // Declared outside the loop because each round continues where the previous call left the source
  // pointer.
  const kyUtf16* s = text.data();
  const kyUtf16* end = text.data() + text.size();
  int rounds = 0;
  while (s < end) {
    // Seven bytes hold any single character but not a whole repeat. The rounds write 6, 7 and 7
    // bytes, then the pattern starts again: two repeats in three rounds, 750 rounds in total.
    kyUtf8 small[7];
    kyUtf8* d = small;
    kyUtfResult r = kyUtf16ToUtf8(s, end, d, small + sizeof small, kyUtfStrict);
    ASSERT_TRUE(r == kyUtfOk || r == kyUtfTargetExhausted);
    // Without progress in each round the loop would never end.
    ASSERT_GT(d, small);
    pieces.insert(pieces.end(), small, d);
    ++rounds;
  }
  EXPECT_GT(rounds, 100);
  EXPECT_TRUE(pieces == whole);
}

TEST(kyUnicode, WholeTextHelpersReplaceWhatCannotConvert)
{
  // The literals are split because b is a hex digit and would otherwise be read as part of the
  // escape before it.
  EXPECT_EQ(kyWcsToUtf8(u"a\xD800" u"b"), "a\xEF\xBF\xBD" "b");
  // In the wrong order the halves form no pair, so each gets its own replacement.
  EXPECT_EQ(kyWcsToUtf8(u"\xDC00\xD800"), "\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(kyWcsToUtf8(u"x\xD83D"), "x\xEF\xBF\xBD");
  EXPECT_EQ(kyWcsToUtf8(nullptr), "");

  struct Case {
    const char* bytes;
    U16 wide;
  };
  // One replacement covers the longest run that could have begun a legal character. E2 82 is such
  // a run; after ED the byte A0 is not allowed, so ED, A0 and 80 are replaced one by one.
  const Case cases[] = {
      {"\xC3\xA9", u"\u00E9"},
      {"\xE2\x82" "A", u"\xFFFD" u"A"},           // one replacement for the broken part
      {"\xF0\x80\x80", u"\xFFFD\xFFFD\xFFFD"},   // F0 80 is never a prefix
      {"\xED\xA0\x80", u"\xFFFD\xFFFD\xFFFD"},   // no encoded surrogates
      {"\xC0\xAF", u"\xFFFD\xFFFD"},
      {"\xF4\x8F\xBF", u"\xFFFD"},               // unfinished at the end
      {"ok\xFF", u"ok\xFFFD"},
  };
  for (const Case& c : cases)
    EXPECT_TRUE(kyUtf8ToWcs(c.bytes) == c.wide) << c.bytes;
}

}  // namespace
