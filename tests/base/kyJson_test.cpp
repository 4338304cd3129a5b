// JSON value: the exact text layout, member order, ownership rules of the
// containers, conversions, deep copies and the narrow-text forms.
#include "kyJson.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "kyFormat.h"
#include "testEnv.h"

namespace {

// The view's length is passed on explicitly, so text is converted up to that length. A caller that
// hands in a bare pointer relies on its NUL terminator and must not pass null, which is why Render
// checks first.
std::string U8(std::u16string_view s)
{
  std::string out;
  kyfmt::AppendUtf8(out, s.data(), (int)s.size());
  return out;
}

// The text ToString returns, as UTF-8 for readable failures; frees the result.
std::string Render(const kyJson_C& v, const kyWChar* def = u"", bool quote = true)
{
  kyWChar* t = v.ToString(def, quote);
  // EXPECT is used here because the ASSERT macros need a function that returns void. A null result
  // is therefore noted, and the next line puts "<null>" in its place.
  EXPECT_NE(t, nullptr);
  std::string s = t ? U8(t) : std::string("<null>");
  kyFree(t);
  return s;
}

// The value is on the heap because the container that accepts it becomes its owner. If the
// container refuses it, it still belongs to the caller.
kyJson_C* Str(const kyWChar* s)
{
  return new kyJson_C(s);
}

TEST(kyJson, RendersTheFixedLayout)
{
  kyJson_C v;
  v.SetObject();
  EXPECT_TRUE(v.SetMember(u"a", new kyJson_C(1.5)));
  // The array is filled through b after it is created and handed to v last. Once SetMember
  // succeeds, v owns the array and, through it, both elements.
  kyJson_C* b = new kyJson_C(kyJT_Array);
  kyJson_C* t = new kyJson_C;
  t->SetBool(1);
  b->Append(t);
  b->Append(Str(u"x\"y"));
  EXPECT_TRUE(v.SetMember(u"b", b));
  // A container's text starts and ends with a blank of its own. This is why two blanks stand
  // between the colon and the inner bracket, and again before the closing brace.
  EXPECT_EQ(Render(v), R"( { "a" : 1.5 , "b" :  [ true , "x\"y" ]  } )");
  // Without quoting, strings come out raw but names stay quoted.
  EXPECT_EQ(Render(v, u"", false), R"( { "a" : 1.5 , "b" :  [ true , x"y ]  } )");

  EXPECT_EQ(Render(kyJson_C(kyJT_Array)), " [  ] ");
  EXPECT_EQ(Render(kyJson_C(kyJT_Object)), " {  } ");
  kyJson_C nested(kyJT_Array);
  nested.Append(new kyJson_C(kyJT_Array));
  nested.Append(new kyJson_C(kyJT_Object));
  // The same rule at work: the opening " [ " is followed by " [  ] ", then " , ", then " {  } ",
  // then " ] ", which gives the doubled blanks.
  EXPECT_EQ(Render(nested), " [  [  ]  ,  {  }  ] ");
}

TEST(kyJson, RendersScalars)
{
  struct Case {
    kyJson_C value;
    const char* quoted;
    const char* raw;
  };
  kyJson_C badLiteral;
  // The cast makes a literal outside true, false and null. It has no text of its own, so the table
  // expects the default, as for a value without a type.
  badLiteral.SetLiteral((kyJsonLiteral)5);
  kyJson_C f, n;
  f.SetBool(0);
  // SetBool takes more than two states: 0 is false, 1 is true, and 7 ends up as null.
  n.SetBool(7);
  // Doubles keep six significant digits, so 121.564321 gives 121.564 and 1234567.0 gives
  // 1.23457E+06. 0.0001 is still written plainly, while 0.00001 switches to an exponent. Quotes,
  // backslashes, line feeds and carriage returns are escaped when quoting is on, but a tab goes
  // out as it is. The long long casts pick one constructor whatever type int64_t stands for.
  const Case cases[] = {
    {kyJson_C(), "DEF", "DEF"},
    {std::move(badLiteral), "DEF", "DEF"},
    {std::move(f), "false", "false"},
    {std::move(n), "null", "null"},
    {kyJson_C(u"tab\there"), "\"tab\there\"", "tab\there"},
    {kyJson_C(u"back\\n slash"), "\"back\\\\n slash\"", "back\\n slash"},
    {kyJson_C(u"q\"lf\ncr\r"), "\"q\\\"lf\\ncr\\r\"", "q\"lf\ncr\r"},
    {kyJson_C(u"\u00e9\u20ac/<"), "\"\u00e9\u20ac/<\"", "\u00e9\u20ac/<"},
    {kyJson_C(u""), "\"\"", ""},
    {kyJson_C(3.0), "3", "3"},
    {kyJson_C(121.564321), "121.564", "121.564"},
    {kyJson_C(-2.5), "-2.5", "-2.5"},
    {kyJson_C(0.0001), "0.0001", "0.0001"},
    {kyJson_C(0.00001), "1E-05", "1E-05"},
    {kyJson_C(100000.0), "100000", "100000"},
    {kyJson_C(1234567.0), "1.23457E+06", "1.23457E+06"},
    {kyJson_C(1e300), "1E+300", "1E+300"},
    {kyJson_C(0), "0", "0"},
    {kyJson_C(-7), "-7", "-7"},
    {kyJson_C((long long)INT64_MIN), "-9223372036854775808", "-9223372036854775808"},
    {kyJson_C((long long)INT64_MAX), "9223372036854775807", "9223372036854775807"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Render(c.value, u"DEF", true), c.quoted) << c.quoted;
    EXPECT_EQ(Render(c.value, u"DEF", false), c.raw) << c.quoted;
  }
  // A NULL default counts as empty.
  EXPECT_EQ(Render(kyJson_C(), nullptr), "");
}

TEST(kyJson, RendersUnderAGermanLocale)
{
  testenv::ScopedLocale de("de_DE.UTF-8");
  // Without the locale the test would pass without testing anything, so it stops here instead.
  ASSERT_TRUE(de.ok());
  kyJson_C v(kyJT_Array);
  v.Append(new kyJson_C(1.5));
  v.Append(new kyJson_C(-1234567.0));
  v.Append(new kyJson_C(0.000012345));
  v.Append(new kyJson_C(1234567));
  // A decimal comma would read as an element separator, so the point must stay whatever the
  // locale. The integer 1234567 keeps all its digits, while the double of similar size is rounded
  // to six.
  EXPECT_EQ(Render(v), " [ 1.5 , -1.23457E+06 , 1.2345E-05 , 1234567 ] ");
}

TEST(kyJson, MembersAreKeptInCodeUnitOrder)
{
  kyJson_C v(kyJT_Object);
  // The names go in unsorted, so the order in the output comes from the map. The empty name sorts
  // first, B (0x42) before a (0x61), and U+FFFF last, which needs an unsigned comparison.
  for (const kyWChar* name : {u"b", u"\u00e9", u"a", u"B", u"ab", u"", u"\uffff", u"A"})
    EXPECT_TRUE(v.SetMember(name, new kyJson_C(1)));
  EXPECT_EQ(Render(v), " { \"\" : 1 , \"A\" : 1 , \"B\" : 1 , \"a\" : 1 , \"ab\" : 1 , \"b\" : 1 , "
                       "\"\u00e9\" : 1 , \"\uffff\" : 1 } ");
  // Names are escaped whatever the quote flag.
  kyJson_C o(kyJT_Object);
  o.SetMember(u"x\"\n", Str(u"v"));
  // The name comes out with its quote and line feed escaped, while the string value v stands bare.
  EXPECT_EQ(Render(o, u"", false), " { \"x\\\"\\n\" : v } ");
}

TEST(kyJson, GetMemberAddsAnEmptyMember)
{
  kyJson_C v(kyJT_Object);
  // Looking up an absent name changes the object: it gains a member of type 0, which the object
  // owns. The second lookup returns the same pointer, and the size stays 1.
  kyJson_C* m = v.GetMember(u"x");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->GetType(), kyJT_None);
  EXPECT_EQ(v.GetMember(u"x"), m);
  // The default text applies to the outermost value. A member of type 0 leaves nothing after its
  // colon, not "DEF".
  EXPECT_EQ(Render(v, u"DEF"), " { \"x\" :  } ");
  EXPECT_EQ(v.GetObjectMap()->size(), 1u);

  // Any other type: nothing, and nothing is added.
  kyJson_C a(kyJT_Array), s(u"text"), none;
  EXPECT_EQ(a.GetMember(u"x"), nullptr);
  EXPECT_EQ(s.GetMember(u"x"), nullptr);
  EXPECT_EQ(none.GetMember(u"x"), nullptr);
  EXPECT_EQ(none.GetMemberA("x"), nullptr);
}

TEST(kyJson, ContainersTakeOwnershipOnlyOnSuccess)
{
  kyJson_C v(kyJT_Object);
  kyJson_C* first = new kyJson_C(1);
  ASSERT_TRUE(v.SetMember(u"a", first));
  // An existing member is never replaced and the new value stays the caller's.
  kyJson_C second(2);
  EXPECT_FALSE(v.SetMember(u"a", &second));
  EXPECT_FALSE(v.SetMemberCopy(u"a", second));
  EXPECT_FALSE(v.SetMemberCopy(std::u16string(u"a"), second));
  EXPECT_FALSE(v.InsertMember(u"a", &second));
  // Comparing pointers shows that the original object is still in place, not an equal one put
  // there instead.
  EXPECT_EQ(v.GetMember(u"a"), first);
  EXPECT_EQ(v.GetMember(u"a")->ToInt64(), 1);

  // Wrong container types refuse and take nothing.
  kyJson_C arr(kyJT_Array), str(u"s");
  EXPECT_FALSE(arr.SetMember(u"a", &second));
  EXPECT_FALSE(str.Append(&second));
  EXPECT_FALSE(str.AppendCopy(second));
  EXPECT_FALSE(v.Append(&second));
  EXPECT_FALSE(arr.Append(nullptr));
  EXPECT_FALSE(v.SetMember(u"n", nullptr));
  EXPECT_EQ(arr.GetArray()->size(), 0u);

  // Remove, then the name is free again.
  EXPECT_FALSE(v.RemoveMember(u"zz"));
  EXPECT_FALSE(arr.RemoveMember(u"a"));
  // Removal destroys the member, so the pointer in first must not be used from here on.
  EXPECT_TRUE(v.RemoveMember(u"a"));
  EXPECT_EQ(v.GetObjectMap()->size(), 0u);
  EXPECT_TRUE(v.SetMember(u"a", new kyJson_C(3)));
  EXPECT_EQ(Render(v), " { \"a\" : 3 } ");

  // Copies are deep: changing the source afterwards leaves the member alone.
  kyJson_C src(kyJT_Array);
  src.Append(Str(u"x"));
  EXPECT_TRUE(v.SetMemberCopy(u"c", src));
  // The change is made inside the source's array, so a copy that shared its elements would show 9
  // instead of "x".
  src.GetArray()->at(0)->SetInt(9);
  EXPECT_EQ(Render(*v.GetMember(u"c")), " [ \"x\" ] ");
}

TEST(kyJson, AccessorsAnswerOnlyForTheirType)
{
  // Each accessor returns null for a value of another type, so its result can serve as a type
  // check before use.
  kyJson_C s(u"abc"), a(kyJT_Array), o(kyJT_Object), i(5);
  ASSERT_NE(s.GetStdString(), nullptr);
  EXPECT_EQ(*s.GetStdString(), u"abc");
  EXPECT_EQ(a.GetStdString(), nullptr);
  EXPECT_NE(a.GetArray(), nullptr);
  EXPECT_EQ(o.GetArray(), nullptr);
  EXPECT_NE(o.GetObjectMap(), nullptr);
  EXPECT_EQ(i.GetObjectMap(), nullptr);
  EXPECT_EQ(i.GetArray(), nullptr);
}

TEST(kyJson, ConvertsToNumbers)
{
  kyJson_C t, f, n, odd;
  t.SetLiteral(kyJL_True);
  f.SetLiteral(kyJL_False);
  n.SetLiteral(kyJL_Null);
  // 3 is not one of the three literals, so both conversions fall back to the caller's default for
  // it.
  odd.SetLiteral((kyJsonLiteral)3);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const kyJson_C* v;
    int64_t i;
    double d;
  };
  kyJson_C d1(2.9), d2(-2.9), big(1e300), small(-1e300), dn(nan), i1((long long)-42), s5(u"5"),
      none, arr(kyJT_Array);
  const Case cases[] = {
    {&t, 1, -1.0},           {&f, 0, -1.0},     {&n, 0, -1.0},         {&odd, -1, -1.0},
    {&d1, 2, 2.9},           {&d2, -2, -2.9},   {&big, INT64_MAX, 1e300}, {&small, INT64_MIN, -1e300},
    {&i1, -42, -42.0},       {&s5, -1, -1.0},   {&none, -1, -1.0},     {&arr, -1, -1.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.v->ToInt64(-1), c.i) << Render(*c.v);
    EXPECT_EQ(c.v->ToDouble(-1.0), c.d) << Render(*c.v);
  }
  // NaN is checked apart from the table because it never compares equal to itself. As an integer
  // it gives 0, not the default.
  EXPECT_EQ(dn.ToInt64(-1), 0);
  EXPECT_TRUE(std::isnan(dn.ToDouble(-1.0)));
}

TEST(kyJson, ConstructorsAndAssignmentsSetTypeAndValue)
{
  EXPECT_EQ(kyJson_C(-5).ToInt64(), -5);
  EXPECT_EQ(kyJson_C(-5).GetType(), kyJT_Int64);
  // 5000000000 does not fit in 32 bits, so it would come back changed if the value passed through
  // an int.
  EXPECT_EQ(kyJson_C(5000000000LL).ToInt64(), 5000000000LL);
  EXPECT_EQ(kyJson_C(0.5f).GetType(), kyJT_Double);
  EXPECT_EQ(kyJson_C(0.5f).ToDouble(), 0.5);
  EXPECT_EQ(Render(kyJson_C(std::u16string(u"w"))), "\"w\"");
  EXPECT_EQ(Render(kyJson_C("n")), "\"n\"");
  // The cast chooses the wide-text constructor, since a bare nullptr would fit more than one
  // pointer type.
  EXPECT_EQ(Render(kyJson_C((const kyWChar*)nullptr)), "\"\"");

  const struct {
    int code;
    const char* text;
  } types[] = {{0, "D"}, {1, "\"\""}, {2, "\"\""}, {3, "null"}, {4, "0"}, {5, "0"},
               {6, " [  ] "}, {7, " {  } "}, {8, "D"}, {9, "D"}, {-1, "D"}};
  // Codes 1 and 2 both make an empty string. Codes outside 1 to 7 make a value of type 0, which
  // renders as the default "D".
  for (const auto& c : types) EXPECT_EQ(Render(kyJson_C((kyJsonType)c.code), u"D"), c.text) << c.code;
  EXPECT_EQ(kyJson_C((kyJsonType)2).GetType(), kyJT_String);
  EXPECT_EQ(kyJson_C((kyJsonType)9).GetType(), kyJT_None);

  kyJson_C v(kyJT_Object);
  // Assigning a plain value replaces the type as well as the content, so the object becomes an
  // integer.
  v = 7;
  EXPECT_EQ(v.GetType(), kyJT_Int64);
  v = 2.25;
  EXPECT_EQ(Render(v), "2.25");
  v = u"w";
  EXPECT_EQ(Render(v), "\"w\"");
  v = "\x80";
  EXPECT_EQ(*v.GetStdString(), u"\u20ac");
  v = std::u16string(u"s");
  EXPECT_EQ(Render(v), "\"s\"");
  // A string value may be set from its own text.
  v.SetString(v.GetStdString()->c_str());
  // The pointer passed to SetString pointed into the very text being replaced, so the new text has
  // to be taken over before the old one is released.
  EXPECT_EQ(Render(v), "\"s\"");
}

TEST(kyJson, CopyFromIsDeepAndRefusesAnEmptySource)
{
  kyJson_C src(kyJT_Object);
  kyJson_C* arr = new kyJson_C(kyJT_Array);
  arr->Append(new kyJson_C(1));
  arr->Append(Str(u"two"));
  src.SetMember(u"list", arr);
  src.SetMember(u"none", new kyJson_C);
  // This snapshot is the reference for the later checks that neither changes to the source nor a
  // refused copy reach the target.
  const std::string before = Render(src);

  kyJson_C dst(u"old");
  EXPECT_TRUE(dst.CopyFrom(src));
  EXPECT_EQ(Render(dst), before);
  arr->ClearValue();
  EXPECT_EQ(Render(dst), before);

  // A source of type 0 fails and leaves the target.
  EXPECT_FALSE(dst.CopyFrom(kyJson_C()));
  EXPECT_EQ(Render(dst), before);
  // AppendCopy of such a value still appends an element of type 0.
  kyJson_C list(kyJT_Array);
  // Unlike CopyFrom, this reports success for a source of type 0, so a list keeps its element
  // count.
  EXPECT_TRUE(list.AppendCopy(kyJson_C()));
  ASSERT_EQ(list.GetArray()->size(), 1u);
  EXPECT_EQ(list.GetArray()->at(0)->GetType(), kyJT_None);

  // Copying a part of the value's own tree over the value.
  kyJson_C self(kyJT_Object);
  kyJson_C* inner = new kyJson_C(kyJT_Array);
  inner->Append(new kyJson_C(5));
  self.SetMember(u"in", inner);
  // inner belongs to self, so the copy must be complete before self drops its old content.
  // Otherwise the source would vanish while being read.
  EXPECT_TRUE(self.CopyFrom(*inner));
  EXPECT_EQ(Render(self), " [ 5 ] ");
  EXPECT_TRUE(self.CopyFrom(self));
  EXPECT_EQ(Render(self), " [ 5 ] ");

  // Copy construction and assignment are deep as well.
  kyJson_C copy(dst);
  dst.GetMember(u"list")->Append(new kyJson_C(3));
  EXPECT_EQ(Render(copy), before);
  // Assignment differs from CopyFrom here: a source of type 0 is accepted and empties the target.
  copy = kyJson_C();
  EXPECT_EQ(copy.GetType(), kyJT_None);
  kyJson_C moved(std::move(dst));
  // A moved-from value is left with type 0, so it can still be asked for its type.
  EXPECT_EQ(dst.GetType(), kyJT_None);
  EXPECT_EQ(moved.GetMember(u"list")->GetArray()->size(), 3u);
  kyJson_C* part = moved.GetMember(u"list");
  // part lies inside the tree being replaced, so its content has to be taken out before that tree
  // is destroyed. The pointer must not be used afterwards.
  moved = std::move(*part);
  EXPECT_EQ(Render(moved), " [ 1 , \"two\" , 3 ] ");
}

TEST(kyJson, ClearValueKeepsTheType)
{
  kyJson_C arr(kyJT_Array);
  arr.Append(new kyJson_C(1));
  kyJson_C obj(kyJT_Object);
  obj.SetMember(u"a", new kyJson_C(kyJT_Array));
  kyJson_C s(u"x"), d(2.5), i(3), lit, none;
  lit.SetLiteral(kyJL_True);
  // none is left out because ClearValue returns false for a value without a type.
  for (kyJson_C* v : {&arr, &obj, &s, &d, &i, &lit}) {
    const kyJsonType type = v->GetType();
    EXPECT_TRUE(v->ClearValue());
    EXPECT_EQ(v->GetType(), type);
  }
  EXPECT_EQ(Render(arr), " [  ] ");
  EXPECT_EQ(Render(obj), " {  } ");
  EXPECT_EQ(Render(s), "\"\"");
  EXPECT_EQ(Render(d), "0");
  EXPECT_EQ(Render(i), "0");
  // A cleared literal becomes null, not false, even though it was true before.
  EXPECT_EQ(Render(lit), "null");
  EXPECT_FALSE(none.ClearValue());
  EXPECT_TRUE(arr.SetArray());
  EXPECT_EQ(arr.GetArray()->size(), 0u);
  // Reset drops the type too, and it succeeds on a value that has none, where ClearValue fails.
  EXPECT_TRUE(arr.Reset());
  EXPECT_EQ(arr.GetType(), kyJT_None);
  EXPECT_TRUE(none.Reset());
}

TEST(kyJson, LineBreakFlagAppliesToItsOwnContainer)
{
  kyJson_C v(kyJT_Object);
  kyJson_C* inner = new kyJson_C(kyJT_Array);
  inner->Append(new kyJson_C(1));
  inner->Append(new kyJson_C(2));
  v.SetMember(u"a", inner);
  v.SetMember(u"b", new kyJson_C(3));
  v.SetLineBreaks(true);
  // The line feed comes after the separator's comma and blank. The inner array stays on one line
  // because the flag is not passed down.
  EXPECT_EQ(Render(v), " { \"a\" :  [ 1 , 2 ]  , \n\"b\" : 3 } ");
  v.SetLineBreaks(false);
  inner->SetLineBreaks(true);
  EXPECT_EQ(Render(v), " { \"a\" :  [ 1 , \n2 ]  , \"b\" : 3 } ");
}

TEST(kyJson, NarrowTextIsWidenedThroughWindows1252)
{
  kyJson_C v;
  // 0x80, 0x92 and 0x9F have characters of their own in Windows-1252. The bytes it leaves
  // undefined, such as 0x81 and 0x8D, keep their number as the code unit, as do 0x7F and 0xA0
  // upwards.
  v.SetStringA("\x80\xE9\x81\x92\x9F\x8D\x8F\x90\x9D\x7F\xA0\xFF");
  EXPECT_EQ(*v.GetStdString(),
            u"\u20ac\u00e9\u0081\u2019\u0178\u008d\u008f\u0090\u009d\u007f\u00a0\u00ff");
  v.SetStringA(nullptr);
  EXPECT_EQ(*v.GetStdString(), u"");

  kyJson_C o(kyJT_Object);
  o.SetMember(u"caf\u00e9", new kyJson_C(1));
  ASSERT_NE(o.GetMemberA("caf\xE9"), nullptr);
  EXPECT_EQ(o.GetMemberA("caf\xE9")->ToInt64(), 1);
  // A failed lookup would have added a second member, so a size of 1 shows that the narrow name
  // was widened to the existing one.
  EXPECT_EQ(o.GetObjectMap()->size(), 1u);

  kyWChar buf[4] = {u'x', u'x', u'x', u'x'};
  // The size 4 includes the terminator, so three characters fit and "cd" is cut to "c" at most;
  // here a, b and the euro sign fill the room. The literal is split because c and d would
  // otherwise be read as part of the hex escape.
  EXPECT_EQ(kyStrToWcsN(buf, "ab\x80" "cd", 4), 3);
  EXPECT_EQ(std::u16string(buf), u"ab\u20ac");
  EXPECT_EQ(kyStrToWcsN(buf, "ab", 4), 2);
  EXPECT_EQ(std::u16string(buf), u"ab");
  EXPECT_EQ(kyStrToWcsN(buf, nullptr, 4), 0);
  EXPECT_EQ(buf[0], 0);
  // A size of 1 has room for the terminator alone, so nothing is copied but the buffer still ends
  // up empty.
  EXPECT_EQ(kyStrToWcsN(buf, "ab", 1), 0);
  EXPECT_EQ(buf[0], 0);
}

}  // namespace
