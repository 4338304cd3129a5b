/*
 * Writes and reads real files through CStdioFileEx in a temporary folder and compares exact bytes
 * or decoded lines. The writing tests close the file, by scope or by Close, before reading its raw
 * bytes back. The reading tests put raw bytes on disk first and collect lines until ReadString
 * returns false. The last test calls the static conversion functions without a file.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CStdioFileEx.h"
#include "kyUnicode.h"
#include "testEnv.h"

namespace {

typedef std::vector<unsigned char> Bytes;

std::u16string W(const std::string& s) { return kyUtf8ToWcs(s.c_str()); }
std::string U8(const kyWStr_C& s) { return kyWcsToUtf8(s.GetBuffer(), s.GetLength()); }

constexpr unsigned kCreateUnicode =
    CStdioFile::modeCreate | CStdioFile::modeWrite | CStdioFileEx::modeWriteUnicode;

TEST(CStdioFileEx, WritesUtf16WithOneMarkAndNoCr)
{
  testenv::TempDir dir;
  const std::u16string path = W(dir.file("page.htm"));
  {
    CStdioFileEx f;
    ASSERT_TRUE(f.Open(path.c_str(), kCreateUnicode));
    EXPECT_TRUE(f.WriteString(u"a\n"));
    EXPECT_TRUE(f.WriteString(u"b"));
  }
  // FF FE is the little-endian mark, written once before the first text. The line feed stays one
  // unit (0A 00) with no carriage return added, and the second WriteString adds no mark.
  EXPECT_EQ(testenv::ReadBytes(dir.file("page.htm")), (Bytes{0xFF, 0xFE, 0x61, 0, 0x0A, 0, 0x62, 0}));

  // Appending to a file that has content writes no second mark; a new
  // create truncates and marks again.
  {
    CStdioFileEx f;
    ASSERT_TRUE(f.Open(path.c_str(), kCreateUnicode | CStdioFile::modeNoTruncate));
    // No seek is made, yet the text must land after the 8 bytes already there: 8 + 4 gives the 12
    // checked below.
    EXPECT_TRUE(f.WriteString(u"\r\n"));
  }
  EXPECT_EQ(testenv::ReadBytes(dir.file("page.htm")),
            (Bytes{0xFF, 0xFE, 0x61, 0, 0x0A, 0, 0x62, 0, 0x0D, 0, 0x0A, 0}));
  {
    CStdioFileEx f(path.c_str(), kCreateUnicode);
    ASSERT_TRUE(f.IsOpen());
    EXPECT_TRUE(f.WriteString(u"\xD83D\xDE00"));
    EXPECT_TRUE(f.Close());
  }
  // The pair D83D DE00 is stored unit by unit, low byte first: 3D D8, then 00 DE.
  EXPECT_EQ(testenv::ReadBytes(dir.file("page.htm")), (Bytes{0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE}));
}

TEST(CStdioFileEx, WritesEightBitCodePages)
{
  testenv::TempDir dir;
  struct Case {
    int codePage;
    std::vector<std::u16string> texts;
    Bytes bytes;
  };
  // A character the page lacks becomes one '#'. A surrogate pair counts as one character, so pair,
  // bar and lone low surrogate give three bytes. Where no precomposed letter exists, as for q with
  // an acute, the base letter stays and only the accent turns into '#'.
  const Case cases[] = {
      {1252, {u"a\n", u"b"}, {0x61, 0x0A, 0x62}},
      {-1, {u"\u20AC\u00E9\u0178"}, {0x80, 0xE9, 0x9F}},  // the system code page is 1252
      {1252, {u"\u0100x\u4E2D"}, {'#', 'x', '#'}},
      {1252, {u"\xD83D\xDE00|\xDC00"}, {'#', '|', '#'}},
      // A letter with a combining accent is written precomposed when it can be.
      {1252, {u"e\u0301A\u030As\u030C"}, {0xE9, 0xC5, 0x9A}},
      {1252, {u"q\u0301"}, {'q', '#'}},
      {28591, {u"\u00FF\u20AC"}, {0xFF, '#'}},
      {20127, {u"a\u00E9"}, {'a', '#'}},
      {65001, {u"\u20AC\xD83D\xDE00"}, {0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80}},
  };
  for (const Case& c : cases) {
    // Every case reuses this path; modeCreate without modeNoTruncate empties the file, so no bytes
    // of the previous case remain.
    const std::u16string path = W(dir.file("out.txt"));
    {
      CStdioFileEx f;
      f.SetFileCodePage(c.codePage);
      ASSERT_TRUE(f.Open(path.c_str(), CStdioFile::modeCreate | CStdioFile::modeWrite));
      for (const std::u16string& t : c.texts)
        EXPECT_TRUE(f.WriteString(t.c_str()));
    }
    EXPECT_EQ(testenv::ReadBytes(dir.file("out.txt")), c.bytes) << "code page " << c.codePage;
  }
}

TEST(CStdioFileEx, ReadsUtf16TextOpenedAsText)
{
  testenv::TempDir dir;
  const Bytes content = {0xFF, 0xFE, 'o', 0, 'n', 0, 'e', 0, '\r', 0, '\n', 0, '\n', 0,
                         'x', 0, '\r', 0, '\r', 0, '\n', 0, 0x3D, 0xD8, 0x00, 0xDE};
  ASSERT_TRUE(testenv::WriteBytes(dir.file("in.txt"), content));
  CStdioFileEx f;
  ASSERT_TRUE(f.Open(W(dir.file("in.txt")).c_str(), CStdioFile::modeRead | CStdioFile::typeText));
  EXPECT_TRUE(f.IsUnicodeText());
  // The caller asked for typeText, but once the UTF-16 mark is found the file is handled as binary
  // and the flags report that.
  EXPECT_EQ(f.GetOpenFlags(), CStdioFile::modeRead | CStdioFile::typeBinary);
  // Counts 16-bit units without the mark, line ends included: (26 - 2) / 2 = 12. The surrogate
  // pair counts as two.
  EXPECT_EQ(f.GetTextLength(), 12u);

  kyWStr_C line;
  std::vector<std::string> lines;
  while (f.ReadString(line))
    lines.push_back(U8(line));
  // Only one carriage return before the line feed is removed, so "x\r\r\n" reads as "x\r". The
  // last line is returned although no line feed ends it.
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "", "x\r", "\xF0\x9F\x98\x80"}));
  EXPECT_TRUE(line.IsEmpty());

  // Mark and four characters: 4.
  ASSERT_TRUE(testenv::WriteBytes(dir.file("ten.txt"), Bytes{0xFF, 0xFE, 'a', 0, 'b', 0, 'c', 0, 'd', 0}));
  CStdioFileEx ten;
  ASSERT_TRUE(ten.Open(W(dir.file("ten.txt")).c_str(), CStdioFile::modeRead | CStdioFile::typeText));
  EXPECT_EQ(ten.GetTextLength(), 4u);
  ten.Close();
  EXPECT_EQ(ten.GetTextLength(), 0u) << "closed";
}

TEST(CStdioFileEx, ReadsEightBitText)
{
  testenv::TempDir dir;
  ASSERT_TRUE(testenv::WriteText(dir.file("in.txt"), "caf\xE9\r\n\x80 x\n\nlast"));
  CStdioFileEx f;
  ASSERT_TRUE(f.Open(W(dir.file("in.txt")).c_str(), CStdioFile::modeRead | CStdioFile::typeText));
  EXPECT_FALSE(f.IsUnicodeText());
  // Without a mark the length is in bytes, line ends included: 4 + 2 + 3 + 1 + 1 + 4 = 15.
  EXPECT_EQ(f.GetTextLength(), 15u);
  kyWStr_C line;
  std::vector<std::string> lines;
  while (f.ReadString(line))
    lines.push_back(U8(line));
  EXPECT_EQ(lines, (std::vector<std::string>{"caf\xC3\xA9", "\xE2\x82\xAC x", "", "last"}));

  // Lines longer than 4095 bytes come in pieces; UTF-8 decodes.
  std::string longLine(5000, 'z');
  ASSERT_TRUE(testenv::WriteText(dir.file("long.txt"), longLine + "\n\xC3\xA9\n"));
  CStdioFileEx l;
  l.SetFileCodePage(CStdioFileEx::kCodePageUtf8);
  ASSERT_TRUE(l.Open(W(dir.file("long.txt")).c_str(), CStdioFile::modeRead | CStdioFile::typeText));
  lines.clear();
  while (l.ReadString(line))
    lines.push_back(U8(line));
  EXPECT_EQ(lines, (std::vector<std::string>{std::string(4095, 'z'), std::string(905, 'z'),
                                             "\xC3\xA9"}));

  // A line that starts with a NUL converts to nothing: it reads as empty,
  // never as the line before it.
  const std::string withNul("first\n\0second\nthird", 19);
  ASSERT_TRUE(testenv::WriteText(dir.file("nul.txt"), withNul));
  CStdioFileEx n;
  ASSERT_TRUE(n.Open(W(dir.file("nul.txt")).c_str(), CStdioFile::modeRead | CStdioFile::typeText));
  lines.clear();
  // ReadString has to return true for the line that converts to nothing; false there would end the
  // loop before "third".
  while (n.ReadString(line))
    lines.push_back(U8(line));
  EXPECT_EQ(lines, (std::vector<std::string>{"first", "", "third"}));
}

TEST(CStdioFileEx, OpenFailures)
{
  testenv::TempDir dir;
  const std::u16string missing = W(dir.file("missing.txt"));
  CStdioFileEx ctor(missing.c_str(), CStdioFile::modeRead | CStdioFile::typeText);
  EXPECT_FALSE(ctor.IsOpen());
  EXPECT_FALSE(ctor.ReadString(*std::make_unique<kyWStr_C>()));
  EXPECT_FALSE(ctor.WriteString(u"x"));

  CStdioFileEx f;
  CFileError err;
  EXPECT_FALSE(f.Open(missing.c_str(), CStdioFile::modeWrite, &err)) << "write without create needs the file";
  EXPECT_EQ(err.m_cause, CFileError::fileNotFound);
  EXPECT_FALSE(testenv::FileExists(dir.file("missing.txt")));
  EXPECT_FALSE(f.Open(W(dir.path()).c_str(), CStdioFile::modeRead, &err));
  EXPECT_EQ(err.m_cause, CFileError::accessDenied);
  EXPECT_FALSE(f.Open(W(dir.file("no/such.txt")).c_str(), kCreateUnicode, &err));
  EXPECT_NE(err.m_cause, CFileError::none);

  ASSERT_TRUE(f.Open(W(dir.file("x.txt")).c_str(), kCreateUnicode, &err));
  // err still held the cause of the failed call before, so a successful Open must reset it.
  EXPECT_EQ(err.m_cause, CFileError::none);
  EXPECT_FALSE(f.Open(W(dir.file("y.txt")).c_str(), kCreateUnicode, &err)) << "already open";
  f.Close();

  CStdioFileEx full;
  ASSERT_TRUE(full.Open(u"/dev/full", kCreateUnicode));
  // Writes to /dev/full fail for lack of space. A short text could wait in a buffer and hide that
  // until a flush, hence the large one.
  std::u16string lots(100000, u'x');
  EXPECT_FALSE(full.WriteString(lots.c_str())) << "a failed write is reported";
}

TEST(CStdioFileEx, CodePageConversions)
{
  kyWChar wide[8];
  EXPECT_EQ(CStdioFileEx::MultiToWide("ab\x80", wide, 8, 1252), 3);
  EXPECT_TRUE(std::u16string(wide) == u"ab\u20AC");
  // Three characters need four units with the terminator, though the returned count leaves the
  // terminator out.
  EXPECT_EQ(CStdioFileEx::MultiToWide("abc", wide, 3, 1252), 0) << "no room for the terminator";
  EXPECT_EQ(wide[0], 0) << "cleared first";
  EXPECT_EQ(CStdioFileEx::MultiToWide("abc", wide, 8, 932), 0) << "unknown code page";
  EXPECT_EQ(CStdioFileEx::MultiToWide("\xC3\xA9\xFF", wide, 8, 65001), 2);
  EXPECT_TRUE(std::u16string(wide) == u"\u00E9\xFFFD");

  char bytes[8];
  // The required length includes the terminator: three UTF-8 bytes plus one. So WideToMulti below
  // fails with room for 3, leaving an empty string, and with room for 4 returns 3.
  EXPECT_EQ(CStdioFileEx::GetRequiredMultiByteLength(u"\u20AC", 65001), 4);
  EXPECT_EQ(CStdioFileEx::GetRequiredMultiByteLength(u"\u20AC", 1252), 2);
  EXPECT_EQ(CStdioFileEx::GetRequiredMultiByteLength(u"", -1), 1);
  EXPECT_EQ(CStdioFileEx::WideToMulti(u"\u20AC", bytes, 3, 65001), 0);
  EXPECT_EQ(bytes[0], 0);
  EXPECT_EQ(CStdioFileEx::WideToMulti(u"\u20AC", bytes, 4, 65001), 3);
  EXPECT_EQ(CStdioFileEx::WideToMulti(u"\u00C0", bytes, 4, 437), 0);

  {
    // The variable is restored when this block ends, so the check after it sees LC_ALL=C again.
    // The result must follow the environment at each call, not a value kept from the first. It
    // also differs from the system code page that -1 selects for files.
    testenv::ScopedEnv lc("LC_ALL", "de_DE.UTF-8");
    EXPECT_EQ(CStdioFileEx::GetUserAnsiCodePage(), 65001);
  }
  EXPECT_EQ(CStdioFileEx::GetUserAnsiCodePage(), 20127) << "the tests run under LC_ALL=C";
}

}  // namespace
