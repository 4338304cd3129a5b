// The formatting engine against the C library's printf in the C locale, plus
// what printf cannot show: wide templates, mixed string kinds, mismatched
// arguments and independence from the process locale.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>

#include "kyFormat.h"
#include "testEnv.h"

namespace {

std::u16string Widen(const std::string& s)
{
  return std::u16string(s.begin(), s.end());
}

template <typename... A>
std::string CPrintf(const char* fmt, A... a)
{
  char buf[2048];
  int n = std::snprintf(buf, sizeof buf, fmt, a...);
  return std::string(buf, n < 0 ? 0 : (size_t)n);
}

// Formats through both templates (narrow and wide) and compares each with the
// C library. `ref` is the C spelling where ours differs (e.g. %I64d).
template <typename... A>
void ExpectLikePrintf(const char* fmt, const char* ref, A... a)
{
  std::string want = CPrintf(ref, a...);
  EXPECT_EQ(kyFmtA(fmt, a...), want) << "format " << fmt;
  EXPECT_EQ(kyFmtW(Widen(fmt).c_str(), a...), Widen(want)) << "wide format " << fmt;
}

template <typename T>
void Corpus(std::initializer_list<const char*> formats, std::initializer_list<T> values)
{
  for (const char* f : formats)
    for (T v : values) ExpectLikePrintf(f, f, v);
}

const auto kIntFormats = {"%d",   "%i",    "%5d",    "%-5d|",  "%05d",   "%+d",    "% d",   "%.3d",  "%.0d",
                          "%8.3d", "%-+8.3d", "%+05d", "%x",     "%X",     "%#x",    "%#X",   "%#08x", "%8x",
                          "%-8x|", "%o",    "%#o",    "%#.0o",  "%u",     "%10u",   "%hd",   "%hhd",  "%hu",
                          "%hx",   "%.5x",  "%#.5o",  "% 05d",  "%0-5d|", "%+.0d"};
const auto kDoubleFormats = {"%f",    "%.0f",   "%.1f",   "%.10f",  "%05.2f", "%-12.3f|", "%+f",   "% f",
                             "%#.0f", "%e",     "%E",     "%.0e",   "%#.0e",  "%.12e",    "%12.3E", "%g",
                             "%G",    "%.0g",   "%.1g",   "%.3g",   "%.10g",  "%lG",
                             "%lf",   "%-+10g|", "%010.3e", "%a",   "%A",     "%.2a",     "%F",    "%20.15g"};

}  // namespace

TEST(FormatCorpus, IntegersMatchCLocalePrintf)
{
  Corpus<int>(kIntFormats, {0, 1, -1, 7, -42, 255, 4096, 123456789, INT_MAX, INT_MIN});
  Corpus<unsigned>({"%u", "%x", "%X", "%#x", "%o", "%12u", "%d"}, {0u, 1u, 255u, 4294967295u, 2147483648u});
}

TEST(FormatCorpus, SixtyFourBitIntegers)
{
  for (long long v : {0LL, -1LL, 1LL << 40, LLONG_MAX, LLONG_MIN, -1234567890123LL}) {
    ExpectLikePrintf("%lld", "%lld", v);
    ExpectLikePrintf("%.1lld", "%.1lld", v);
    ExpectLikePrintf("%I64d", "%lld", v);
    ExpectLikePrintf("%20lld|", "%20lld|", v);
    ExpectLikePrintf("%llx", "%llx", v);
    ExpectLikePrintf("%I64u", "%llu", v);
    ExpectLikePrintf("%ld", "%ld", (long)v);
  }
  for (unsigned long long v : {0ULL, ULLONG_MAX, 1ULL << 63})
    ExpectLikePrintf("%llu %llX %#llo", "%llu %llX %#llo", v, v, v);
  ExpectLikePrintf("%zu", "%zu", (size_t)12345);
}

TEST(FormatCorpus, DoublesMatchCLocalePrintf)
{
  Corpus<double>(kDoubleFormats, {0.0, -0.0, 1.0, -1.5, 0.5, 2.5, 3.14159265358979, 1e-5, 0.0001, 123456.0,
                                  1e15, 1e16, 9.9999995, 0.000123456, 1e300, -2.5e-300, DBL_MAX, DBL_MIN,
                                  1.0 / 3.0, 100000.0, 999999.5, 0.05, 1e21, 4.9406564584124654e-324, 1e-310});
  Corpus<double>({"%f", "%e", "%g", "%5.1f", "%-6f|", "%010f", "%+F", "%E", "%G"},
                 {INFINITY, -INFINITY, NAN, -NAN});
  Corpus<double>({"%#g", "%#.3g", "%#.1g", "%#G"}, {0.0, 1.0, 0.0001, 123456.0, 1e-5, 2.5, 1e21, 100000.0});
}

// '#' keeps every significant digit even when rounding carries into the next
// power of ten (the C library here drops them, e.g. "1.e+06").
TEST(Format, AlternateGKeepsItsDigitsWhenRoundingCarries)
{
  EXPECT_EQ(kyFmtA("%#g", 999999.5), "1.00000e+06");
  EXPECT_EQ(kyFmtA("%#.2g", 99.99), "1.0e+02");
  EXPECT_EQ(kyFmtA("%#.3g", 99.99), "100.");
  EXPECT_EQ(kyFmtA("%#g", 9.9999995), "10.0000");
}

TEST(FormatCorpus, StringsCharsPointersAndStars)
{
  Corpus<const char*>({"%s", "%10s|", "%-10s|", "%.2s", "%5.1s|", "%05s", "%.0s|", "%+s"},
                      {"", "a", "hello", "with space"});
  Corpus<int>({"%c", "%3c|", "%-3c|"}, {'a', 'Z', ' '});
  ExpectLikePrintf("%p", "%p", (void*)0x1234);
  ExpectLikePrintf("%p %5p|", "%p %5p|", (void*)nullptr, (void*)nullptr);
  ExpectLikePrintf("%-12p|", "%-12p|", (void*)0xdeadbeef);

  ExpectLikePrintf("%*d|", "%*d|", 6, 42);
  ExpectLikePrintf("%-*d|", "%-*d|", 6, 42);
  ExpectLikePrintf("%*d|", "%*d|", -6, 42);
  ExpectLikePrintf("%.*f", "%.*f", 2, 3.14159);
  ExpectLikePrintf("%*.*f|", "%*.*f|", 10, 3, -2.71828);
  ExpectLikePrintf("%.*f", "%.*f", -1, 2.5);
  ExpectLikePrintf("%.*s|", "%.*s|", 3, "abcdef");
  ExpectLikePrintf("100%% of %d%%", "100%% of %d%%", 7);
  ExpectLikePrintf("%d:%s:%.2f:%c:%x", "%d:%s:%.2f:%c:%x", -3, "mid", 0.125, 'q', 0xbeef);
}

TEST(Format, WideTemplateTakesWideWithSAndNarrowWithCapitalS)
{
  EXPECT_EQ(kyFmtW(u"%s|%S", u"wide", "narrow"), u"wide|narrow");
  EXPECT_EQ(kyFmtA("%s|%S", "narrow", u"wide"), "narrow|wide");
  EXPECT_EQ(kyFmtW(u"%hs|%ls|%ws", "n", u"w", u"x"), u"n|w|x");
  // A string of the other kind under the other letter still prints as text.
  EXPECT_EQ(kyFmtW(u"%S|%s", u"wide", "narrow"), u"wide|narrow");
  EXPECT_EQ(kyFmtW(u"%c%C%c", u'\x20AC', 'A', 0xE9), u"\x20AC" u"A\xE9");
  EXPECT_EQ(kyFmtA("%c%C", 'a', u'\x00E9'), "a\xC3\xA9");
  // Width and precision count code units of the output.
  EXPECT_EQ(kyFmtW(u"[%5S][%-4s][%.2S]", "ab", u"\x00E9", "xyz"), u"[   ab][\x00E9   ][xy]");
}

TEST(Format, StringArgumentsOfEveryKind)
{
  std::string s = "std";
  std::u16string ws = u"wide std";
  std::u16string_view view = std::u16string_view(u"viewed text").substr(0, 6);
  EXPECT_EQ(kyFmtW(u"%s/%S/%s", ws, s, view), u"wide std/std/viewed");
  EXPECT_EQ(kyFmtA("%s|%s", (const char*)nullptr, (const char16_t*)nullptr), "(null)|(null)");
  char arr[8] = "array";
  EXPECT_EQ(kyFmtA("%s", arr), "array");
}

TEST(Format, ConversionBetweenUtf16AndUtf8)
{
  // Outside the Basic Multilingual Plane, a lone surrogate, and a narrow text
  // that is not UTF-8 (Latin-1 bytes stand for themselves).
  EXPECT_EQ(kyFmtA("%S", u"a\xD83D\xDE00" "b"), "a\xF0\x9F\x98\x80" "b");
  EXPECT_EQ(kyFmtA("%S", u"\xD800x"), "\xEF\xBF\xBDx");
  EXPECT_EQ(kyFmtW(u"%S", "\xF0\x9F\x98\x80|\xC3\xA9|\xE9t\xE9|\xC0\x80"),
            u"\xD83D\xDE00|\x00E9|\x00E9t\x00E9|\x00C0\x0080");
  // A precision never splits a character.
  EXPECT_EQ(kyFmtA("%.2S|", u"\x00E9\x00E9"), "\xC3\xA9|");
  EXPECT_EQ(kyFmtW(u"%.1S|", "\xF0\x9F\x98\x80"), u"|");
}

TEST(Format, MismatchedArgumentsPrintSensibly)
{
  EXPECT_EQ(kyFmtA("%f", 3), "3.000000");
  EXPECT_EQ(kyFmtA("%.1f", 1ULL << 40), "1099511627776.0");
  EXPECT_EQ(kyFmtA("%d", 2.9), "2");
  EXPECT_EQ(kyFmtA("%d", -2.9), "-2");
  EXPECT_EQ(kyFmtA("%d", NAN), "0");
  EXPECT_EQ(kyFmtA("%d", 1e300), "9223372036854775807");
  EXPECT_EQ(kyFmtA("[%5d]", "txt"), "[  txt]");
  EXPECT_EQ(kyFmtA("%s %s %s", 42, -1.5, 7u), "42 -1.5 7");
  EXPECT_EQ(kyFmtA("%f", "x"), "x");
  // 64-bit values keep their value under a plain %d; %x shows the argument's width.
  EXPECT_EQ(kyFmtA("%d", 1LL << 40), "1099511627776");
  EXPECT_EQ(kyFmtA("%x|%x", -1, -1LL), "ffffffff|ffffffffffffffff");
  EXPECT_EQ(kyFmtA("%d", 4294967295u), "-1");
  // Small types arrive promoted, as through "...".
  EXPECT_EQ(kyFmtA("%d %d %d %x", (unsigned char)200, (short)-3, true, (char)-1), "200 -3 1 ffffffff");
  enum class Kind { A = 5 };
  EXPECT_EQ(kyFmtA("%d", Kind::A), "5");
}

TEST(Format, BadTemplatesNeverCrash)
{
  EXPECT_EQ(kyFmtA("%d %d %s|", 1), "1  |");  // missing arguments print nothing
  EXPECT_EQ(kyFmtA("%d", 1, 2, 3), "1");     // extra ones are ignored
  EXPECT_EQ(kyFmtA("50%"), "50%");
  EXPECT_EQ(kyFmtA("%5"), "%5");
  EXPECT_EQ(kyFmtA("%y%d", 4), "%y4");
  EXPECT_EQ(kyFmtA(nullptr, 1), "");
  int written = 12;
  EXPECT_EQ(kyFmtA("ab%nc", &written), "abc");
  EXPECT_EQ(written, 12);
  EXPECT_EQ(kyFmtA("%c|", 0), "|");
  // Huge widths are clamped instead of exhausting memory.
  std::string big = kyFmtA("%999999999999d", 1);
  EXPECT_EQ(big.size(), (size_t)(1 << 20));
  EXPECT_EQ(big.back(), '1');
}

TEST(Format, FixedBufferIsCutAndReportsTheFullLength)
{
  char nb[6];
  EXPECT_EQ(kySPrintfA(nb, sizeof nb, "%d-%s", 1234, "xyz"), 8);
  EXPECT_STREQ(nb, "1234-");
  kyWChar wb[4] = {u'x', u'x', u'x', u'x'};
  EXPECT_EQ(kySPrintfW(wb, 4, u"%s", u"ab"), 2);
  EXPECT_EQ(std::u16string(wb), u"ab");
  EXPECT_EQ(kySPrintfW(wb, 1, u"%s", u"ab"), 2);
  EXPECT_EQ(wb[0], 0);
  EXPECT_EQ(kySPrintfA(nullptr, 0, "%d", 123), 3);
}

TEST(Format, GermanLocaleStillPrintsADecimalPoint)
{
  testenv::ScopedLocale de("de_DE.UTF-8");
  ASSERT_TRUE(de.ok()) << "de_DE.UTF-8 is not installed";
  char probe[32];
  std::snprintf(probe, sizeof probe, "%.1f", 1.5);
  ASSERT_STREQ(probe, "1,5") << "the locale did not take effect";
  EXPECT_EQ(kyFmtA("%.2f %e %g %'d", 1234.5, 0.25, 1e-7, 1234567), "1234.50 2.500000e-01 1e-07 %'d");
  EXPECT_EQ(kyFmtW(u"%.3f;%G", -0.5, 12345678.0), u"-0.500;1.23457E+07");
}
