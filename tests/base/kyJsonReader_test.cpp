// JSON reader: accepted and lenient forms, what it makes of broken text, the
// recorded error codes and positions, the nesting cap, round trips through
// the value's text layout, and the narrow and stream sources.
#include "kyJsonReader.h"

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kyFormat.h"
#include "testEnv.h"

namespace {

std::string U8(std::u16string_view s)
{
  std::string out;
  kyfmt::AppendUtf8(out, s.data(), (int)s.size());
  return out;
}

std::string Render(const kyJson_C& v, bool quote = true)
{
  kyWChar* t = v.ToString(u"<none>", quote);
  std::string s = U8(t);
  kyFree(t);
  return s;
}

std::unique_ptr<kyJson_C> Read(kyJsonReader_C& r, std::u16string_view text)
{
  return std::unique_ptr<kyJson_C>(r.Parse(text.data(), (int)text.size()));
}

std::vector<int> Codes(const kyJsonReader_C& r)
{
  std::vector<int> codes;
  for (const kyJsonErrorEntry_S& e : r.GetErrors()) codes.push_back(e.code);
  return codes;
}

std::string ErrorText(const kyJsonReader_C& r)
{
  kyWChar* t = r.GetErrorText();
  std::string s = U8(t);
  kyFree(t);
  return s;
}

struct ReadCase {
  const char16_t* text;
  const char* rendered;  // quoted rendering of the result
  std::vector<int> errors;
};

void CheckCases(const std::vector<ReadCase>& cases)
{
  for (const ReadCase& c : cases) {
    kyJsonReader_C r;
    auto v = Read(r, c.text);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(Render(*v), c.rendered) << U8(c.text);
    EXPECT_EQ(Codes(r), c.errors) << U8(c.text) << "\n" << ErrorText(r);
  }
}

TEST(kyJsonReader, ReadsStandardJson)
{
  CheckCases({
    {u"{\"name\": \"Trip\", \"ids\": [1, -2, 3.5], \"ok\": true, \"none\": null, \"no\": false}",
     " { \"ids\" :  [ 1 , -2 , 3.5 ]  , \"name\" : \"Trip\" , \"no\" : false , \"none\" : null , "
     "\"ok\" : true } ",
     {}},
    {u"[[], {}, [[1]], {\"a\": {\"b\": []}}]",
     // An empty array notes a missing element twice, the value is still right.
     " [  [  ]  ,  {  }  ,  [  [ 1 ]  ]  ,  { \"a\" :  { \"b\" :  [  ]  }  }  ] ", {6, 6, 6, 6}},
    {u"  \"text\"  ", "\"text\"", {}},
    {u"true", "true", {}},
    {u"null", "null", {}},
  });
}

TEST(kyJsonReader, ReadsNumbers)
{
  struct Case {
    const char16_t* text;
    kyJsonType type;
    int64_t i;
    double d;
  };
  const Case cases[] = {
    {u"1", kyJT_Int64, 1, 1.0},
    {u"-17", kyJT_Int64, -17, -17.0},
    {u"1.0", kyJT_Double, 1, 1.0},
    {u"1e3", kyJT_Double, 1000, 1000.0},
    {u"-2.5E-1", kyJT_Double, 0, -0.25},
    {u"1.5.7", kyJT_Double, 1, 1.5},  // the longest number at the start counts
    {u"2e", kyJT_Double, 2, 2.0},
    {u"-", kyJT_Int64, 0, 0.0},
    {u"--3", kyJT_Int64, 0, 0.0},
    {u"12-3", kyJT_Int64, 12, 12.0},
    {u"007", kyJT_Int64, 7, 7.0},
    {u"9223372036854775807", kyJT_Int64, INT64_MAX, 9223372036854775807.0},
    {u"9223372036854775808", kyJT_Int64, INT64_MAX, 9223372036854775807.0},
    {u"-9223372036854775808", kyJT_Int64, INT64_MIN, -9223372036854775808.0},
    {u"-99999999999999999999", kyJT_Int64, INT64_MIN, -9223372036854775808.0},
    {u"1e999", kyJT_Double, INT64_MAX, HUGE_VAL},
  };
  for (const Case& c : cases) {
    kyJsonReader_C r;
    auto v = Read(r, c.text);
    EXPECT_EQ(v->GetType(), c.type) << U8(c.text);
    EXPECT_EQ(v->ToInt64(-1), c.i) << U8(c.text);
    EXPECT_EQ(v->ToDouble(-1), c.d) << U8(c.text);
    EXPECT_EQ(r.GetErrorCount(), 0) << U8(c.text);
  }
  // Neither + nor a leading point starts a number.
  for (const char16_t* text : {u"+1", u".5"}) {
    kyJsonReader_C r;
    EXPECT_EQ(Read(r, text)->GetType(), kyJT_None);
    EXPECT_EQ(Codes(r), std::vector<int>{6});
  }
}

TEST(kyJsonReader, ReadsNumbersWithAPointUnderAGermanLocale)
{
  testenv::ScopedLocale de("de_DE.UTF-8");
  ASSERT_TRUE(de.ok());
  kyJsonReader_C r;
  auto v = Read(r, u"[1.5, 2,5e1]");
  EXPECT_EQ(Render(*v), " [ 1.5 , 2 , 50 ] ");
  EXPECT_EQ(v->GetArray()->at(0)->ToDouble(), 1.5);
}

TEST(kyJsonReader, DecodesEscapes)
{
  struct Case {
    const char16_t* text;
    const char16_t* value;
    std::vector<int> errors;
  };
  const Case cases[] = {
    {uR"("\"\/\\\b\f\n\r\t\v")", u"\"/\\\b\f\n\r\t\v", {}},
    {uR"("\u0041\u00e9\u20AC")", u"A\u00e9\u20ac", {}},
    {uR"("\ud83d\ude00")", u"\U0001F600", {}},
    // Unknown escapes keep the backslash, a single quote included.
    {uR"("x\qy")", uR"(x\qy)", {}},
    {uR"("it\'s")", uR"(it\'s)", {}},
    // A \u without four hex digits stays as it is.
    {uR"("\u41")", uR"(\u41)", {0}},
    {uR"("\u4x5z")", uR"(\u4x5z)", {0}},
    {uR"("a\u")", uR"(a\u)", {0}},
    // A NUL would cut the text wherever it is used, so \u0000 is refused too.
    {uR"("a\u0000b")", uR"(a\u0000b)", {0}},
    // A backslash at the end stays; the string ends with the text.
    {u"\"ab\\", u"ab\\", {}},
    {u"\"no end", u"no end", {}},
  };
  for (const Case& c : cases) {
    kyJsonReader_C r;
    auto v = Read(r, c.text);
    ASSERT_EQ(v->GetType(), kyJT_String) << U8(c.text);
    EXPECT_EQ(*v->GetStdString(), c.value) << U8(c.text);
    EXPECT_EQ(Codes(r), c.errors) << U8(c.text);
  }
}

TEST(kyJsonReader, AcceptsTheLenientForms)
{
  CheckCases({
    // Names in single quotes and without quotes (up to the colon or blank).
    {u"{'single': 1, bare: 2, \"double\": 3, $x_1:4, 'a\"b':5, :6}",
     " { \"\" : 6 , \"$x_1\" : 4 , \"a\\\"b\" : 5 , \"bare\" : 2 , \"double\" : 3 , "
     "\"single\" : 1 } ",
     {}},
    // A blank ends an unquoted name; \' does not escape a quote, so the name
    // ends early; either way the object ends there.
    {u"{a: 1, two words: 2, c: 3}", " { \"a\" : 1 } ", {4}},
    {u"{'it\\'s': 1}", " {  } ", {4}},
    {u"{\u00e9t\u00e9 : 1}", " { \"\u00e9t\u00e9\" : 1 } ", {}},
    // Single-quoted values are not strings.
    {u"{'a': 'x'}", " { \"a\" :  } ", {6, 5}},
    // Comments between parts; comment marks inside strings are text.
    {u"/* head */ [1, /* two */ 2 // rest of line\n\r\n , 3 /**/]",
     " [ 1 , 2 , 3 ] ", {}},
    {u"{\"u\": \"http://x/*y*/\", // c\n 'v' /* c */ : 1 /* c */ , }",
     " { \"u\" : \"http://x/*y*/\" , \"v\" : 1 } ", {}},
    // Unterminated comments end with the text.
    {u"[1 /* open", " [ 1 ] ", {2}},
    {u"7 // open", "7", {}},
    {u"/", "<none>", {6}},
    // The full set of script blanks and line terminators.
    {u"\u00a0\u1680\u180e\u2000\u200a\u202f\u205f\u3000\u2028\u2029\t\v\f\r\n[ 1 ,\u3000 2 ]",
     " [ 1 , 2 ] ", {}},
    // A trailing comma in an object is accepted without complaint.
    {u"{a:1,}", " { \"a\" : 1 } ", {}},
    {u"{}", " {  } ", {}},
  });
}

TEST(kyJsonReader, RecoversFromBrokenText)
{
  CheckCases({
    {u"", "<none>", {6}},
    {u"  /* only */ // comments\n", "<none>", {6}},
    {u"[]", " [  ] ", {6, 6}},
    {u"[1,]", " [ 1 ] ", {6, 6}},
    {u"[,1]", " [ 1 ] ", {6, 6}},
    {u"[1 2]", " [ 1 ] ", {2}},
    {u"[1", " [ 1 ] ", {2}},
    {u"{\"a\": 1, \"a\": 2}", " { \"a\" : 1 } ", {8}},
    {u"{\"a\":}", " { \"a\" :  } ", {6}},
    {u"{\"a\" 1}", " {  } ", {4}},
    {u"{\"a\": 1 \"b\": 2}", " { \"a\" : 1 } ", {5}},
    {u"{\"a\":\"x", " { \"a\" : \"x\" } ", {5, 1}},
    {u"{", " {  } ", {4}},
    {u"tru", "<none>", {7}},
    {u"nul", "<none>", {7}},
    {u"True", "<none>", {6}},
    {u"[nul]", " [  ] ", {7, 6}},
    {u"[fals, 1]", " [ 1 ] ", {7, 6}},
    {u"'x'", "<none>", {6}},
    // Only the first value counts: the ");" of a recorded call, a second value.
    {u"{\"id\": 3});", " { \"id\" : 3 } ", {}},
    {u"1 2", "1", {}},
    {u"[1] [2]", " [ 1 ] ", {}},
  });
}

TEST(kyJsonReader, ReportsErrorPositions)
{
  struct Case {
    const char16_t* text;
    const char* errors;
  };
  const Case cases[] = {
    {u"[1 2]", "Error reading Array, ] expected on line 1, column 3."},
    {u"{\n  \"a\" 1}", "Error reading Object, : expected after name on line 2, column 7."},
    {u"[1,\n  tru]",
     "Invalid unquoted string, or misspelled literal on line 2, column 6.\n"
     "Could not find a valid Object value on line 2, column 6."},
    {u"\"\\u4x\"", "Invalid Unicode escape sequence on line 1, column 3."},
    {u"{\"a\":\"x",
     "Error reading Object, } expected on line 1, column 7.\n"
     "Tried to read past End of File on line 1, column 7."},
    {u"{\"a\":1,\n\"a\":2}", "Duplicate value name in Object on line 2, column 6."},
    {u"\n\n", "Could not find a valid Object value on line 3, column 1."},
    // Stepping back over a line feed (a backslash before it) keeps the count.
    {u"[\"\\\n\", x]", "Could not find a valid Object value on line 2, column 4.\n"
                       "Could not find a valid Object value on line 2, column 4.\n"
                       "Error reading Array, ] expected on line 2, column 4."},
  };
  for (const Case& c : cases) {
    kyJsonReader_C r;
    Read(r, c.text);
    EXPECT_EQ(ErrorText(r), c.errors) << U8(c.text);
  }
}

TEST(kyJsonReader, KeepsErrorsOfEveryText)
{
  kyJsonReader_C r;
  EXPECT_EQ(ErrorText(r), "");
  Read(r, u"");
  auto v = Read(r, u"[1]");
  EXPECT_EQ(Render(*v), " [ 1 ] ");
  Read(r, u"[");
  EXPECT_EQ(Codes(r), (std::vector<int>{6, 6, 6, 2}));
  // A NULL or empty text gives type 0.
  std::unique_ptr<kyJson_C> n(r.Parse(nullptr, 5));
  EXPECT_EQ(n->GetType(), kyJT_None);
}

std::u16string Nested(int depth)
{
  return std::u16string((size_t)depth, u'[') + u"1" + std::u16string((size_t)depth, u']');
}

int Depth(const kyJson_C& v)
{
  int d = 0;
  const kyJson_C* p = &v;
  while (p->GetType() == kyJT_Array) {
    ++d;
    if (p->GetArray()->empty()) break;
    p = p->GetArray()->front();
  }
  return d;
}

TEST(kyJsonReader, CapsTheNestingDepth)
{
  {
    kyJsonReader_C r;
    auto v = Read(r, Nested(kyJsonReader_C::kMaxDepth));
    EXPECT_EQ(r.GetErrorCount(), 0);
    EXPECT_EQ(Depth(*v), kyJsonReader_C::kMaxDepth);
    // What is read renders and reads back the same.
    kyWChar* text = v->ToString(u"", true);
    auto again = Read(r, text);
    kyFree(text);
    EXPECT_EQ(Render(*again), Render(*v));
    EXPECT_EQ(r.GetErrorCount(), 0);
  }
  for (int depth : {kyJsonReader_C::kMaxDepth + 1, 100000}) {
    kyJsonReader_C r;
    auto v = Read(r, Nested(depth));
    EXPECT_EQ(Codes(r), std::vector<int>{kyJE_TooDeep}) << depth;
    EXPECT_EQ(Depth(*v), kyJsonReader_C::kMaxDepth) << depth;
  }
  // What came before the cut is kept; nothing after it is read.
  std::u16string text = u"{\"a\": 1, \"deep\": " + Nested(600) + u", \"z\": 2}";
  kyJsonReader_C r;
  auto v = Read(r, text);
  EXPECT_EQ(Codes(r), std::vector<int>{kyJE_TooDeep});
  EXPECT_EQ(v->GetMember(u"a")->ToInt64(), 1);
  EXPECT_EQ(Depth(*v->GetMember(u"deep")), kyJsonReader_C::kMaxDepth - 1);
  EXPECT_EQ(v->GetObjectMap()->count(u"z"), 0u);
  kyJsonReader_C ro;
  std::u16string objects;
  for (int i = 0; i < 1000; ++i) objects += u"{a:";
  auto o = Read(ro, objects);
  EXPECT_EQ(Codes(ro), std::vector<int>{kyJE_TooDeep});
  EXPECT_EQ(o->GetType(), kyJT_Object);
}

// Rendering, reading and rendering again gives the same text.
TEST(kyJsonReader, RoundTripsRenderedValues)
{
  kyJson_C v(kyJT_Object);
  v.SetMember(u"text", new kyJson_C(u"q\" bs\\ lf\n cr\r tab\t / \u00e9 \u20ac \U0001F600 // /*"));
  v.SetMember(u"name \"quoted\"\n", new kyJson_C(u""));
  v.SetMember(u"ints", new kyJson_C(kyJT_Array));
  for (long long i : {0LL, -1LL, 42LL, (long long)INT64_MAX, (long long)INT64_MIN})
    v.GetMember(u"ints")->Append(new kyJson_C(i));
  kyJson_C* dbl = new kyJson_C(kyJT_Array);
  for (double d : {1.5, -0.25, 1e-7, 6.02e23, 121.564321, 3.0}) dbl->Append(new kyJson_C(d));
  v.SetMember(u"doubles", dbl);
  kyJson_C* lits = new kyJson_C(kyJT_Array);
  for (unsigned char b : {0, 1, 2}) {
    kyJson_C* l = new kyJson_C;
    l->SetBool(b);
    lits->Append(l);
  }
  v.SetMember(u"literals", lits);
  v.SetMember(u"empty", new kyJson_C(kyJT_Object));
  v.GetMember(u"empty")->SetMember(u"list", new kyJson_C(kyJT_Array));
  v.SetMember(u"missing", new kyJson_C);  // renders as nothing after the colon
  kyJson_C* broken = new kyJson_C(kyJT_Array);
  broken->Append(new kyJson_C(1));
  broken->Append(new kyJson_C(2));
  broken->SetLineBreaks(true);
  v.SetMember(u"broken", broken);

  kyWChar* first = v.ToString(u"", true);
  kyJsonReader_C r;
  std::unique_ptr<kyJson_C> back(r.Parse(first, kyWcsLen(first)));
  kyWChar* second = back->ToString(u"", true);
  // The line feed after a separator is read as a blank and not written again.
  std::u16string expected(first);
  expected.erase(expected.find(u" , \n2") + 3, 1);
  EXPECT_EQ(U8(second), U8(expected));
  EXPECT_EQ(std::u16string(second), expected);
  // Only the member without value and the empty array are noted.
  EXPECT_EQ(Codes(r), (std::vector<int>{6, 6, 6}));
  EXPECT_EQ(*back->GetMember(u"text")->GetStdString(), *v.GetMember(u"text")->GetStdString());
  EXPECT_EQ(back->GetMember(u"doubles")->GetArray()->back()->GetType(), kyJT_Int64);
  kyFree(first);
  kyFree(second);
}

TEST(kyJsonReader, ReadsNarrowText)
{
  kyJsonReader_C r;
  std::unique_ptr<kyJson_C> v(r.ParseAZ("{'k\xE9': \"\x80 \xE9\x81\"}"));
  ASSERT_EQ(v->GetType(), kyJT_Object);
  EXPECT_EQ(*v->GetMember(u"k\u00e9")->GetStdString(), u"\u20ac \u00e9\u0081");
  // Only the given bytes are read.
  std::unique_ptr<kyJson_C> part(r.ParseA("\"abcdef\"", 4));
  EXPECT_EQ(*part->GetStdString(), u"abc");
  std::unique_ptr<kyJson_C> none(r.ParseAZ(nullptr));
  EXPECT_EQ(none->GetType(), kyJT_None);
  EXPECT_EQ(Codes(r), std::vector<int>{6});
}

TEST(kyJsonReader, ReadsStreamsFromTheirPosition)
{
  std::istringstream in("skip  {\"a\": [1, \"\\u41x\"]} rest");
  in.seekg(4);
  kyJsonReader_C r;
  std::unique_ptr<kyJson_C> v(r.ParseStreamA(in));
  EXPECT_EQ(Render(*v), " { \"a\" :  [ 1 , \"\\\\u41x\" ]  } ");
  std::string rest;
  std::getline(in, rest);
  EXPECT_EQ(rest, "est");
  // Columns of a stream count from 1.
  EXPECT_EQ(ErrorText(r), "Invalid Unicode escape sequence on line 1, column 16.");

  std::basic_istringstream<char16_t> win(u"[\"\u20ac\", 2.5 /* c */ ]\n[9]");
  std::unique_ptr<kyJson_C> w(r.ParseStreamW(win));
  EXPECT_EQ(Render(*w), " [ \"\u20ac\" , 2.5 ] ");
  // The reader looked one significant character past the value: the '['.
  std::unique_ptr<kyJson_C> w2(r.ParseStreamW(win));
  EXPECT_EQ(Render(*w2), "9");

  // A stream that ends inside a value.
  std::istringstream cut("[1, \"ab");
  kyJsonReader_C rc;
  std::unique_ptr<kyJson_C> c(rc.ParseStreamA(cut));
  EXPECT_EQ(Render(*c), " [ 1 , \"ab\" ] ");
  EXPECT_EQ(Codes(rc), (std::vector<int>{1, 2}));
}

}  // namespace
