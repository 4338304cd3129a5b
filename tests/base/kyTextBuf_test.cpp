#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kyTextBuf.h"
#include "kyUnicode.h"
#include "testEnv.h"

namespace {

typedef std::vector<unsigned char> Bytes;

std::u16string W(const std::string& s) { return kyUtf8ToWcs(s.c_str()); }

int FilesIn(const std::string& dir)
{
  int n = 0;
  for (auto& e : std::filesystem::directory_iterator(dir)) {
    (void)e;
    ++n;
  }
  return n;
}

TEST(kyTextBuf, GrowsInSteps)
{
  kyTextBuf_C buf(100000);
  EXPECT_EQ(buf.GetCapacity(), 8192) << "the first allocation ignores the hint";
  EXPECT_EQ(buf.GetLength(), 0);
  EXPECT_EQ(buf.GetText()[0], 0);

  std::u16string a(8190, u'a');
  EXPECT_TRUE(buf.Append(a.c_str()));
  EXPECT_EQ(buf.GetCapacity(), 8192);
  EXPECT_TRUE(buf.Append(u"b", 1));
  EXPECT_EQ(buf.GetCapacity(), 16384) << "8191 >= 8191 grows";
  EXPECT_EQ(buf.GetLength(), 8191);
  EXPECT_EQ(buf.GetText()[8191], 0);

  // A big piece jumps to the next step strictly above len + n + 1.
  std::u16string big(30000, u'c');
  EXPECT_TRUE(buf.Append(big.c_str(), 30000));
  EXPECT_EQ(buf.GetCapacity(), ((8191 + 30000 + 1) / 8192 + 1) * 8192);
  EXPECT_TRUE(std::u16string(buf.GetText()) == a + u"b" + big);

  // n counts code units of the text; 0 takes the whole text.
  kyTextBuf_C small;
  EXPECT_TRUE(small.Append(u"hello", 2));
  EXPECT_TRUE(small.Append(u"!"));
  EXPECT_FALSE(small.Append(nullptr));
  EXPECT_TRUE(std::u16string(small.GetText()) == u"he!");

  // Clear keeps the capacity and zeroes the units.
  buf.Clear();
  EXPECT_EQ(buf.GetLength(), 0);
  EXPECT_EQ(buf.GetCapacity(), ((8191 + 30000 + 1) / 8192 + 1) * 8192);
  EXPECT_EQ(buf.GetText()[0], 0);
  EXPECT_EQ(buf.GetText()[20000], 0);
}

TEST(kyTextBuf, SaveToFile)
{
  testenv::TempDir dir;
  const std::u16string path = W(dir.file("out.txt"));
  kyTextBuf_C buf;
  buf.Append(u"A\nB");

  struct Case {
    int encoding;
    Bytes bytes;
  };
  for (const Case& c : {Case{kyTextEncUtf16, {0xFF, 0xFE, 0x41, 0, 0x0D, 0, 0x0A, 0, 0x42, 0}},
                        Case{kyTextEncUtf8, {0x41, 0x0A, 0x42}},
                        Case{kyTextEncUtf8Bom, {0xEF, 0xBB, 0xBF, 0x41, 0x0A, 0x42}}}) {
    EXPECT_TRUE(buf.SaveToFile(path.c_str(), c.encoding)) << c.encoding;
    EXPECT_EQ(testenv::ReadBytes(dir.file("out.txt")), c.bytes) << c.encoding;
  }
  EXPECT_EQ(FilesIn(dir.path()), 1) << "no temporary file is left behind";

  kyTextBuf_C accents;
  accents.Append(u"\u00E9\xD83D\xDE00");
  EXPECT_TRUE(accents.SaveToFile(path.c_str(), kyTextEncUtf8));
  EXPECT_EQ(testenv::ReadBytes(dir.file("out.txt")), (Bytes{0xC3, 0xA9, 0xF0, 0x9F, 0x98, 0x80}));

  // Encoding 0 touches nothing.
  EXPECT_FALSE(buf.SaveToFile(path.c_str(), kyTextEncDetect));
  EXPECT_EQ(testenv::ReadBytes(dir.file("out.txt")).size(), 6u);

  // An empty text still writes its mark but reports false.
  kyTextBuf_C empty;
  EXPECT_FALSE(empty.SaveToFile(path.c_str(), kyTextEncUtf16));
  EXPECT_EQ(testenv::ReadBytes(dir.file("out.txt")), (Bytes{0xFF, 0xFE}));

  EXPECT_FALSE(buf.SaveToFile(W(dir.file("no/such/folder.txt")).c_str(), kyTextEncUtf8));
  EXPECT_FALSE(buf.SaveToFile(nullptr, kyTextEncUtf8));
}

TEST(kyTextBuf, NameAtTheLengthLimitIsWrittenDirectly)
{
  // No temporary name fits beside a 250-byte name: the target is written
  // in place.
  testenv::TempDir dir;
  const std::string name(250, 'n');
  kyTextBuf_C buf;
  buf.Append(u"x");
  EXPECT_TRUE(buf.SaveToFile(W(dir.file(name)).c_str(), kyTextEncUtf8));
  EXPECT_EQ(testenv::ReadBytes(dir.file(name)), (Bytes{'x'}));
  EXPECT_EQ(FilesIn(dir.path()), 1);
}

TEST(kyTextBuf, FailedRenameLeavesNoTemporaryFile)
{
  // A folder in the target's place: the text is written beside it, the
  // rename fails, and the temporary file goes away.
  testenv::TempDir dir;
  ASSERT_TRUE(std::filesystem::create_directory(dir.file("target")));
  ASSERT_TRUE(testenv::WriteText(dir.file("target/inside.txt"), "x"));
  kyTextBuf_C buf;
  buf.Append(u"text");
  EXPECT_FALSE(buf.SaveToFile(W(dir.file("target")).c_str(), kyTextEncUtf16));
  EXPECT_EQ(FilesIn(dir.path()), 1);
  EXPECT_TRUE(testenv::FileExists(dir.file("target/inside.txt")));
}

std::vector<std::u16string> Walk(kyTextLines_C& t)
{
  std::vector<std::u16string> lines;
  t.Begin();
  while (const kyWChar* line = t.Next()) {
    lines.emplace_back(line);
    if (lines.size() > 100)
      break;
  }
  return lines;
}

TEST(kyTextLines, WalksLinesInPlace)
{
  struct Case {
    const char16_t* text;
    int window;
    std::vector<std::u16string> lines;
  };
  const Case cases[] = {
      {u"ab\r\ncd", 10, {u"ab\r", u"cd"}},
      {u"abcd", 2, {u"ab", u"cd"}},
      {u"abcde", 2, {u"ab", u"cd", u"e"}},
      {u"a\n\nb\n", 10, {u"a", u"", u"b"}},
      {u"ab\ncd", 2, {u"ab", u"", u"cd"}},  // the LF just past a window is a line end of its own
      {u"abc", 1, {u"a", u"b", u"c"}},
      {u"", 10, {}},
  };
  for (const Case& c : cases) {
    kyTextLines_C t(c.window);
    t.Append(c.text);
    EXPECT_EQ(Walk(t), c.lines) << kyWcsToUtf8(c.text) << " window " << c.window;
    t.End();
    EXPECT_TRUE(std::u16string(t.GetText()) == c.text) << "End restores the text";
  }

  // End in the middle of a walk puts the cut code unit back; Begin restarts.
  kyTextLines_C t(10);
  t.Append(u"one\ntwo\nthree");
  t.Begin();
  EXPECT_TRUE(std::u16string(t.Next()) == u"one");
  EXPECT_TRUE(std::u16string(t.Next()) == u"two");
  t.End();
  EXPECT_TRUE(std::u16string(t.GetText()) == u"one\ntwo\nthree");
  EXPECT_EQ(t.Next(), nullptr) << "no walk active";
  EXPECT_EQ(Walk(t), (std::vector<std::u16string>{u"one", u"two", u"three"}));
  EXPECT_EQ(t.Next(), nullptr);
  EXPECT_EQ(kyTextLines_C(0).GetWindow(), 1);
}

}  // namespace
