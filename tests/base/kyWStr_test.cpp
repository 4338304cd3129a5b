// The wide string, the path string and the document-set paths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kyWStr.h"
#include "testEnv.h"

namespace {

// Uses the stored length and not the terminator, so NULs inside the string take part in
// comparisons.
std::u16string S(const kyWStr_C& s)
{
  return std::u16string(s.GetBuffer(), (size_t)s.GetLength());
}

// Copies the tokens out before FreeSplit releases them. Split hands back an array closed by a null
// pointer, and FreeSplit resets the caller's pointer to null.
std::vector<std::u16string> SplitAll(const kyWChar* text, const kyWChar* seps)
{
  kyWStr_C s(text);
  kyWChar** toks = nullptr;
  int n = s.Split(seps, toks);
  std::vector<std::u16string> out;
  for (int i = 0; i < n; ++i) out.push_back(toks[i]);
  if (toks) {
    EXPECT_EQ(toks[n], nullptr);
  }
  kyWStr_C::FreeSplit(toks);
  EXPECT_EQ(toks, nullptr);
  return out;
}

}  // namespace

TEST(WStr, ConstructionAndAccess)
{
  kyWStr_C e(u"");
  EXPECT_EQ(e.GetLength(), 0);
  ASSERT_NE(e.GetBuffer(), nullptr);
  EXPECT_EQ(e.GetBuffer()[0], 0);
  EXPECT_EQ(e.GetAt(0), 0);

  kyWStr_C a(u"abc");
  // An index outside the text is clamped to the first or last character; only an empty string
  // yields 0.
  EXPECT_EQ(a.GetAt(-5), u'a');
  EXPECT_EQ(a.GetAt(1), u'b');
  EXPECT_EQ(a.GetAt(99), u'c');

  kyWStr_C n("x\xE9");  // narrow text widened as signed bytes
  EXPECT_EQ(S(n), u"x\xFFE9");

  kyWStr_C c(a);
  c.AppendChar(u'd');
  EXPECT_EQ(S(a), u"abc");  // deep copy
  // Assigning a string to itself must not lose the text before it is copied.
  a.AssignStr(a);
  EXPECT_EQ(S(a), u"abc");
  a = c;
  EXPECT_EQ(S(a), u"abcd");
  kyWStr_C m(std::move(c));
  EXPECT_EQ(S(m), u"abcd");
  EXPECT_EQ(c.GetLength(), 0);
  a.Assign(nullptr);
  EXPECT_EQ(a.GetLength(), 0);
  EXPECT_TRUE(a == u"");
}

TEST(WStr, AssignNPadsWithNuls)
{
  kyWStr_C s;
  s.AssignN(u"abcdef", 3);
  EXPECT_EQ(S(s), u"abc");
  // Asking for more units than the source has still gives the full length, the rest being NULs.
  // The expected value needs its count of 4, or it would end at the first NUL.
  s.AssignN(u"ab", 4);
  EXPECT_EQ(s.GetLength(), 4);
  EXPECT_EQ(S(s), std::u16string(u"ab\0\0", 4));
  s.AssignN(u"ab", 0);
  EXPECT_EQ(s.GetLength(), 0);
  s.AssignN(nullptr, 5);
  EXPECT_EQ(s.GetLength(), 0);
}

TEST(WStr, AppendIncludingItself)
{
  kyWStr_C s;
  s.Append(nullptr);
  s.Append(u"");
  s.AppendChar(0);
  EXPECT_EQ(s.GetLength(), 0);
  s.Append(u"ab");
  s.AppendStr(s);
  EXPECT_EQ(S(s), u"abab");
  // The argument points into the string's own buffer, so the appended "ab" must survive any growth
  // that moves that buffer.
  s.Append(s.GetBuffer() + 2);
  EXPECT_EQ(S(s), u"ababab");
}

TEST(WStr, FindAndMid)
{
  kyWStr_C s(u"abcbc");
  // The match at 1 lies before the start, so the next one at 3 is found. A negative start counts
  // as 0.
  EXPECT_EQ(s.Find(u"bc", 2), 3);
  EXPECT_EQ(s.Find(u"bc", -5), 1);
  EXPECT_EQ(s.Find(u"", 0), -1);
  EXPECT_EQ(s.Find(nullptr, 0), -1);
  EXPECT_EQ(s.Find(u"bc", 5), -1);
  EXPECT_EQ(kyWStr_C().Find(u"a", 0), -1);

  kyWStr_C t(u"abcdef");
  // A count of zero or less means the rest of the text, and one that is too large is cut at the
  // end. A negative start counts as 0; a start at or past the end gives an empty string.
  struct {
    int start, count;
    const char16_t* want;
  } mids[] = {{2, 0, u"cdef"}, {4, 10, u"ef"}, {-3, 2, u"ab"}, {6, 1, u""}, {7, 1, u""}, {0, -1, u"abcdef"}};
  for (auto& m : mids) EXPECT_EQ(S(t.Mid(m.start, m.count)), m.want) << m.start << "," << m.count;
}

TEST(WStr, Replace)
{
  // Matches don't overlap, so "aaaa" holds "aa" twice. A null replacement deletes the match, while
  // an empty search text changes nothing.
  struct {
    const char16_t *text, *from, *to, *want;
  } cases[] = {
      {u"\\a\\b", u"\\", u"/", u"/a/b"}, {u"aaaa", u"aa", u"b", u"bb"}, {u"abc", u"abc", nullptr, u""},
      {u"abc", u"", u"x", u"abc"},       {u"abc", u"x", u"y", u"abc"},  {u"a.b.c", u".", u"::", u"a::b::c"},
      {u"xax", u"x", u"", u"a"},
  };
  for (auto& c : cases) {
    kyWStr_C s(c.text);
    s.Replace(c.from, c.to);
    EXPECT_EQ(S(s), c.want);
  }
  kyWStr_C s(u"abc");
  s.Replace(nullptr, u"x");
  EXPECT_EQ(S(s), u"abc");
}

TEST(WStr, Trim)
{
  kyWStr_C s(u"xxx");
  s.TrimRight(u'x');
  EXPECT_EQ(s.GetLength(), 0);
  s.Assign(u"axx");
  s.TrimRight(u'x');
  EXPECT_EQ(S(s), u"a");
  s.Assign(u"  mid  ");
  s.Trim(u' ');
  EXPECT_EQ(S(s), u"mid");
  s.Assign(u"--");
  s.TrimLeft(u'-');
  EXPECT_EQ(s.GetLength(), 0);
}

TEST(WStr, LowerAndSearchKey)
{
  kyWStr_C s(u"Caf\x00E9-2");
  // The accent is dropped, letters become lower case, and the hyphen and digit each become a
  // space, so the length stays six.
  s.MakeSearchKey();
  EXPECT_EQ(S(s), u"cafe  ");
  s.Assign(u"\x00C0" u"B");
  // Lowering touches only the B here; the accented capital stays.
  s.MakeLower();
  EXPECT_EQ(S(s), u"\x00C0" u"b");
}

TEST(WStr, PageEscapes)
{
  kyWStr_C h(u"a<b\r\nc>&\"");
  h.EscapeHtml();
  EXPECT_EQ(S(h), u"a&lt;b<br />c&gt;&\"");
  h.Assign(u"\r\r");
  h.EscapeHtml();
  EXPECT_EQ(S(h), u"\r\r");

  struct {
    // A closed tag becomes CR LF, and so does a > without an opening <. A < that is never closed
    // stays as text.
    const char16_t *text, *want;
  } strip[] = {{u"<b>x</b>y", u"\r\nx\r\ny"}, {u"plain", u"plain"}, {u"a<b", u"a<b"}, {u"a>b<c", u"a\r\nb<c"}};
  for (auto& c : strip) {
    kyWStr_C s(c.text);
    s.StripTags();
    EXPECT_EQ(S(s), c.want);
  }

  // Trailing line breaks are cut before escaping; those inside become escapes. A backslash from
  // the text is doubled once, and those added for quotes or breaks are not doubled again.
  struct {
    const char16_t *text, *want;
  } js[] = {
      {u"say \"hi\"\r\n", u"say \\\"hi\\\""},
      {u"a\nb\tc\\d'e", u"a\\nb\\tc\\\\d\\'e"},
      {u"x\r\n\n", u"x"},
      {u"x\n\n\r\r", u"x\\n\\n"},  // LFs go first, so these stay
      {u"plain", u"plain"},
      // Nothing a name holds can close the page's script or its string.
      {u"</script><script>alert(1)</script>", u"\\x3C/script>\\x3Cscript>alert(1)\\x3C/script>"},
      {u"a\x2028" u"b\x2029", u"a\\u2028b\\u2029"},
      {u"\n", u""},
  };
  for (auto& c : js) {
    kyWStr_C s(c.text);
    s.EscapeJs();
    EXPECT_EQ(S(s), c.want);
  }
}

TEST(WStr, SplitSkipsRunsOfSeparators)
{
  using V = std::vector<std::u16string>;
  // Separators at the edges or in a row yield no empty tokens. The second argument is a set of
  // single characters, not one separator string.
  EXPECT_EQ(SplitAll(u"::a::b:", u":"), (V{u"a", u"b"}));
  EXPECT_EQ(SplitAll(u":", u":"), V{});
  EXPECT_EQ(SplitAll(u"k=v;x#y", u";#"), (V{u"k=v", u"x", u"y"}));
  EXPECT_EQ(SplitAll(u"one", u"\n"), V{u"one"});

  kyWStr_C s(u"a");
  // With no separators or no text, Split returns 0 and leaves the pointer alone, so a caller must
  // set it to null before passing it to FreeSplit.
  kyWChar** untouched = (kyWChar**)&s;  // any non-null marker
  EXPECT_EQ(s.Split(u"", untouched), 0);
  EXPECT_EQ(untouched, (kyWChar**)&s);
  EXPECT_EQ(kyWStr_C().Split(u":", untouched), 0);
  EXPECT_EQ(untouched, (kyWChar**)&s);
  kyWChar** none = nullptr;
  kyWStr_C::FreeSplit(none);

  // At most 4095 tokens.
  std::u16string many;
  for (int i = 0; i < 5000; ++i) many += u"t:";
  EXPECT_EQ(SplitAll(many.c_str(), u":").size(), 4095u);
}

TEST(WStr, FormatIsSizedExactly)
{
  kyWStr_C s(u"old text");
  EXPECT_EQ(s.Format(u"%d items", 5), 7);
  EXPECT_EQ(S(s), u"5 items");
  std::u16string big(5000, u'q');
  // The 24 units besides the long text are the two angle brackets, three bars, "n", "0.667" and
  // the 13 digits of 2 to the power 40.
  EXPECT_EQ(s.Format(u"<%s|%S|%.3f|%I64d>", big.c_str(), "n", 2.0 / 3, 1LL << 40), 5000 + 24);
  EXPECT_EQ(S(s).substr(5001), u"|n|0.667|1099511627776>");
  kyWStr_C arg(u"self");
  // The string is both target and source here: Mid makes its copy "<" before Format replaces the
  // old text.
  s.Format(u"%s+%s", arg, s.Mid(0, 1));
  EXPECT_EQ(S(s), u"self+<");
  EXPECT_EQ(s.Format(u""), 0);
  EXPECT_EQ(s.GetBuffer()[0], 0);
}

TEST(Path, SeparatorsAndTrailingSlash)
{
  kyPath_C p(u"C:\\data\\dir");
  EXPECT_EQ(S(p), u"C:/data/dir");
  // The argument 0 adds a final slash and 1 removes it; repeating either call changes nothing. An
  // empty path gets no slash, and "/" alone becomes empty.
  p.SetTrailingSlash(0);
  EXPECT_EQ(S(p), u"C:/data/dir/");
  p.SetTrailingSlash(0);
  EXPECT_EQ(S(p), u"C:/data/dir/");
  p.SetTrailingSlash(1);
  EXPECT_EQ(S(p), u"C:/data/dir");
  p.SetTrailingSlash(1);
  EXPECT_EQ(S(p), u"C:/data/dir");
  kyPath_C e;
  e.SetTrailingSlash(0);
  EXPECT_EQ(e.GetLength(), 0);
  kyPath_C root(u"/");
  root.SetTrailingSlash(1);
  EXPECT_EQ(root.GetLength(), 0);

  kyPath_C q(u"/base");
  q.SetTrailingSlash(0);
  EXPECT_EQ(std::u16string(q.AddDir(u"sub\\deeper")), u"/base/sub/deeper/");
  // AddDir appends its slash even for a null name, hence the double one. AddFile adds no
  // separator, so the path must already end in one.
  EXPECT_EQ(std::u16string(q.AddDir(nullptr)), u"/base/sub/deeper//");
  EXPECT_EQ(std::u16string(q.AddFile(u"f.txt")), u"/base/sub/deeper//f.txt");
  EXPECT_EQ(q.GetPath(), q.GetBuffer());
}

TEST(Path, DirectoryAndFileTests)
{
  testenv::TempDir dir;
  // The name is created from UTF-8 bytes and looked up below as UTF-16, so the lookup works only
  // if the path is converted.
  ASSERT_TRUE(testenv::WriteText(dir.file("n\xC3\xA4me.txt"), "x"));
  std::u16string d;
  kyfmt::AppendUtf16(d, dir.path().c_str());
  kyPath_C p(d.c_str());
  EXPECT_TRUE(p.IsDirectory());
  EXPECT_FALSE(p.IsFile());
  p.SetTrailingSlash(0);
  p.AddFile(u"n\x00E4me.txt");
  EXPECT_TRUE(p.IsFile());
  EXPECT_FALSE(p.IsDirectory());
  p.Append(u".missing");
  EXPECT_FALSE(p.IsFile());
  EXPECT_FALSE(p.IsDirectory());
  EXPECT_FALSE(kyPath_C().IsFile());
  EXPECT_FALSE(kyPath_C().IsDirectory());
}

TEST(DocPaths, BuildsTheSetsFolders)
{
  kyDocPaths_C withDoc(u"C:\\data", u"trip", true);
  EXPECT_EQ(S(withDoc.docDir), u"C:/data/doc/");
  EXPECT_EQ(std::u16string(withDoc.GetDbPath()), u"C:/data/doc/trip.db");
  EXPECT_EQ(S(withDoc.picDir), u"C:/data/doc/pic/");

  kyDocPaths_C plain(u"/data/", u"trip", false);
  EXPECT_EQ(S(plain.docDir), u"/data/");
  EXPECT_EQ(S(plain.picDir), u"/data/pic/");
  // With neither folder nor file, the result is the picture folder's own buffer, hence the pointer
  // comparison. The later calls show that earlier parts do not pile up.
  EXPECT_EQ(plain.GetPicPath(nullptr, nullptr), plain.picDir.GetBuffer());
  EXPECT_EQ(std::u16string(plain.GetPicPath(u"2020", u"a.jpg")), u"/data/pic/2020/a.jpg");
  EXPECT_EQ(std::u16string(plain.GetPicPath(nullptr, u"b.jpg")), u"/data/pic/b.jpg");
  EXPECT_EQ(std::u16string(plain.GetPicPath(u"only", nullptr)), u"/data/pic/only/");

  kyWStr_C owner(u"/owner");
  // Without the third argument the set is placed under "doc", as with true.
  kyDocPaths_C owned(owner, u"set");
  EXPECT_EQ(std::u16string(owned.GetDbPath()), u"/owner/doc/set.db");
}
