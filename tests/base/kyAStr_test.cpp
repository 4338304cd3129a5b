// The narrow string.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kyAStr.h"

namespace {

// Copies by length, not up to a terminator, so embedded NULs show up in comparisons.
std::string S(const kyAStr_C& s)
{
  return std::string(s.GetBuffer(), (size_t)s.GetLength());
}

using V = std::vector<std::string>;

// Copies the tokens out, checks that a null pointer follows the last one, then frees the array, so
// toks must not be used afterwards. With no tokens toks is null, and FreeSplit gets that null too.
V Tokens(char** toks, int n)
{
  V out;
  for (int i = 0; i < n; ++i) out.push_back(toks[i]);
  if (toks) {
    EXPECT_EQ(toks[n], nullptr);
  }
  kyAStr_C::FreeSplit(toks);
  return out;
}

V SplitAt(const char* text, char sep)
{
  // Must start as null: Split leaves it untouched when it returns 0, and Tokens would otherwise
  // free a wild pointer.
  char** toks = nullptr;
  // The string is a temporary that dies with this statement, so the tokens must not point into its
  // buffer.
  int n = kyAStr_C(text).Split(toks, sep);
  return Tokens(toks, n);
}

V SplitAny(const char* text, const char* seps)
{
  char** toks = nullptr;
  int n = kyAStr_C(text).SplitAny(toks, seps);
  return Tokens(toks, n);
}

}  // namespace

TEST(AStr, Construction)
{
  kyAStr_C e("");
  EXPECT_EQ(e.GetData(), nullptr);
  EXPECT_STREQ(e.GetBuffer(), "");

  kyAStr_C w(u"Caf\x00E9 \x20AC");  // accents folded, others cut to the low byte
  EXPECT_EQ(S(w), "Cafe \xAC");

  const char* src = "abcdef";
  // Start and count follow the source. With false the count is cut at the terminator, so 10
  // characters from index 4 give "ef"; with true exactly count bytes are taken, NULs included.
  EXPECT_EQ(S(kyAStr_C(src, 4, 10, false)), "ef");
  EXPECT_EQ(S(kyAStr_C(src, 6, 1, false)), "");
  EXPECT_EQ(S(kyAStr_C(src, 1, 3, true)), "bcd");
  EXPECT_EQ(S(kyAStr_C(src, 1, 0, true)), "");
  EXPECT_EQ(S(kyAStr_C(nullptr, 0, 3, false)), "");
  EXPECT_EQ(S(kyAStr_C(src, 0, -2, false)), "");
  const char raw[] = {'a', 0, 'b', 0};
  kyAStr_C r(raw, 0, 3, true);  // NULs included
  EXPECT_EQ(r.GetLength(), 3);
  EXPECT_EQ(S(r), std::string("a\0b", 3));
  kyAStr_C copy(r);
  EXPECT_TRUE(copy == r);
  EXPECT_EQ(copy.GetData()[3], 0);
}

TEST(AStr, AssignAppendAndOperators)
{
  kyAStr_C s("ab");
  // The source is the string's own buffer, so growing must not lose it before it is copied.
  s.AppendStr(s);
  // Appending a NUL adds nothing; S would show it otherwise.
  s.AppendChar(0);
  s.AppendChar('!');
  EXPECT_EQ(S(s), "abab!");
  kyAStr_C t = s + "x";
  EXPECT_EQ(S(s), "abab!");
  EXPECT_EQ(S(t), "abab!x");
  EXPECT_EQ(S(t + kyAStr_C("y")), "abab!xy");
  s.Assign(nullptr);
  EXPECT_EQ(s.GetLength(), 0);
  EXPECT_STREQ(s.GetBuffer(), "");

  EXPECT_TRUE(kyAStr_C("b") > kyAStr_C("a"));
  EXPECT_FALSE(kyAStr_C("a") > kyAStr_C("b"));
  EXPECT_FALSE(kyAStr_C("") > kyAStr_C("a"));
  EXPECT_TRUE(kyAStr_C("a") > kyAStr_C(""));
  EXPECT_FALSE(kyAStr_C("") > kyAStr_C(""));
}

TEST(AStr, SearchAndSubstrings)
{
  kyAStr_C s("abcabc");
  EXPECT_EQ(s.FindChar('c', 1), 2);
  EXPECT_EQ(s.FindChar('c', 3), 5);
  EXPECT_EQ(s.FindChar(0, 0), -1);
  EXPECT_EQ(s.FindChar('a', 6), -1);   // outside the text
  EXPECT_EQ(s.FindChar('a', -1), -1);
  EXPECT_EQ(s.FindStr(kyAStr_C("ca"), 0), 2);
  EXPECT_EQ(s.FindStr(kyAStr_C("bc"), 2), 4);
  EXPECT_EQ(s.FindStr(kyAStr_C(""), 0), -1);
  EXPECT_EQ(s.FindStr(kyAStr_C("a"), 99), -1);
  // A negative start counts as 0 here, whereas FindChar returns -1 for it.
  EXPECT_EQ(s.Find("bc", -4), 1);
  EXPECT_EQ(s.Find("zz"), -1);
  EXPECT_EQ(S(s.Mid(4, 10)), "bc");
  // The start is raised to 0 but the count stays 2.
  EXPECT_EQ(S(s.Mid(-1, 2)), "ab");
  EXPECT_EQ(S(s.Mid(6, 1)), "");
  // An index past the end gives the last character.
  EXPECT_EQ(s.GetAt(100), 'c');
}

TEST(AStr, TrimDropsControlsSpacesAndHighBytes)
{
  // The first literal is split because "\xE9abc" would be read as a single hex escape.
  struct {
    const char *text, *want;
  } cases[] = {{" \xE9" "abc\t", "abc"}, {"\x80", ""}, {"a b", "a b"}, {"\r\n x\xFF", "x"}, {"abc", "abc"}};
  for (auto& c : cases) {
    kyAStr_C s(c.text);
    s.Trim();
    EXPECT_EQ(S(s), c.want);
    // S relies on the length, this check on the terminator; Trim has to move both.
    EXPECT_STREQ(s.GetBuffer(), c.want);
  }
}

TEST(AStr, NumbersAndLetters)
{
  EXPECT_EQ(kyAStr_C(" 42").ToInt(), 42);
  EXPECT_EQ(kyAStr_C("-17,5").ToInt(), -17);
  EXPECT_EQ(kyAStr_C("").ToInt(), 0);

  // Stricter than ToInt, which skips a leading space and stops at the first non-digit. A lone sign
  // still passes, so true does not promise a digit.
  struct {
    const char* text;
    bool integer;
  } ints[] = {{"-12", true}, {"+", true}, {"007", true}, {"1a", false}, {"1.5", false},
              {"1\x80", false}, {"", false}, {" 1", false}, {"1-", false}};
  for (auto& c : ints) EXPECT_EQ(kyAStr_C(c.text).IsInteger(), c.integer) << c.text;

  kyAStr_C a("a1 b\tC!");
  a.KeepLetters(true);
  EXPECT_EQ(S(a), "abC");
  kyAStr_C b("a1 b\tC!");
  b.KeepLetters(false);
  EXPECT_EQ(S(b), "a b\tC");
  kyAStr_C d("123");
  d.KeepLetters(true);
  // When no letter is left the string has no data pointer, just like one built from "".
  EXPECT_EQ(d.GetData(), nullptr);
  kyAStr_C l("AbZ\xC9");
  l.MakeLower();
  EXPECT_EQ(S(l), "abz\xC9");
}

TEST(AStr, SplitKeepsEmptyFieldsInPlace)
{
  // Leading separators are skipped, while one at the end adds an empty field. Text made only of
  // separators gives no fields.
  EXPECT_EQ(SplitAt("a,b,", ','), (V{"a", "b", ""}));
  EXPECT_EQ(SplitAt(",,x", ','), V{"x"});
  EXPECT_EQ(SplitAt("abc", ','), V{"abc"});
  EXPECT_EQ(SplitAt("", ','), V{});
  EXPECT_EQ(SplitAt(",,,", ','), V{});
  // An empty field inside a reply must not shift the fields after it.
  EXPECT_EQ(SplitAt("PMTK001,,3,x", ','), (V{"PMTK001", "", "3", "x"}));
  EXPECT_EQ(SplitAt("a,,,b", ','), (V{"a", "", "", "b"}));

  // Its own address serves as a recognisable non-null value, showing that a call returning 0
  // leaves the argument alone. It must never reach FreeSplit.
  char** marker = (char**)&marker;
  EXPECT_EQ(kyAStr_C("a,b").Split(marker, 0), 0);
  EXPECT_EQ(kyAStr_C(",,").Split(marker, ','), 0);
  EXPECT_EQ(marker, (char**)&marker);
}

TEST(AStr, SplitAnyCollapsesRuns)
{
  EXPECT_EQ(SplitAny(",;a,,b;", ",;"), (V{"a", "b"}));
  EXPECT_EQ(SplitAny("a", ","), V{"a"});
  char** marker = (char**)&marker;
  EXPECT_EQ(kyAStr_C("a,b").SplitAny(marker, nullptr), 0);
  EXPECT_EQ(kyAStr_C("a,b").SplitAny(marker, ""), 0);
  EXPECT_EQ(kyAStr_C("").SplitAny(marker, ","), 0);
  EXPECT_EQ(marker, (char**)&marker);
  std::string many;
  for (int i = 0; i < 4100; ++i) many += "t;";
  // The token count stops at 4095; the remaining 5 of the 4100 are dropped.
  EXPECT_EQ(SplitAny(many.c_str(), ";").size(), 4095u);
}

TEST(AStr, Format)
{
  kyAStr_C s("previous");
  // %S turns UTF-16 into UTF-8, unlike the constructor, which folds accents. The result counts
  // bytes: 9 up to the comma, 3 for the text, 3 for "*3A".
  EXPECT_EQ(s.Format("$PMTK%03d,%S*%02X", 7, u"x\x00E9", 0x3A), 15);
  EXPECT_EQ(S(s), "$PMTK007,x\xC3\xA9*3A");
  EXPECT_EQ(s.Format("%s", kyAStr_C("self")), 4);
  EXPECT_EQ(S(s), "self");
  EXPECT_EQ(s.Format("%.6f", 48.8566), 9);
  EXPECT_EQ(S(s), "48.856600");
}
