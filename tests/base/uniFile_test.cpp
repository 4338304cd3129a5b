/*
 * Checks that text files are opened, read and written correctly as UTF-16 or UTF-8, with and
 * without a mark. The reading tests put raw bytes or fixtures in front of Open and drain the
 * reader through ReadAllLines until -1. The writing tests go through WriteWith, which opens,
 * writes, closes and then returns the file's bytes for an exact comparison. Close has to come
 * before the bytes are read back, because it finishes pending output and reports whether writing
 * worked. Long lines and a round trip of the whole character range join both directions.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kyUnicode.h"
#include "testEnv.h"
#include "uniFile.h"

namespace {

typedef std::vector<unsigned char> Bytes;

std::u16string W(const std::string& s) { return kyUtf8ToWcs(s.c_str()); }

// Every line ReadLine hands out, and whether the end came as -1.
std::vector<std::u16string> ReadAllLines(kyUniFile_C& f)
{
  std::vector<std::u16string> lines;
  const kyWChar* line = nullptr;
  int n;
  while ((n = f.ReadLine(&line)) >= 0) {
    EXPECT_NE(line, nullptr);
    // The length is taken from n because a line may hold a NUL: a, NUL, b is 3 units.
    lines.emplace_back(line, static_cast<size_t>(n));
    // A reader that never returned -1 would loop forever; stopping after 1001 lines leaves it to
    // the IsEof check to fail.
    if (lines.size() > 1000)
      break;
  }
  EXPECT_TRUE(f.IsEof());
  return lines;
}

Bytes WriteWith(int encoding, const std::u16string& text, bool charByChar = false)
{
  testenv::TempDir dir;
  const std::u16string path = W(dir.file("out.txt"));
  kyUniFile_C f;
  EXPECT_TRUE(f.Open(path.c_str(), kyUniFileWrite, encoding));
  // This splits a surrogate pair over two WriteChar calls, so the writer has to hold the first
  // half until it sees the next unit or is closed.
  if (charByChar) {
    for (kyWChar c : text)
      EXPECT_TRUE(f.WriteChar(c));
  } else {
    // Write returns the number of code units, not of bytes: 3 for A LF B, though the UTF-16 file
    // has 10.
    EXPECT_EQ(f.Write(text.data(), static_cast<int>(text.size())), static_cast<int>(text.size()));
  }
  EXPECT_TRUE(f.Close());
  return testenv::ReadBytes(dir.file("out.txt"));
}

TEST(kyUniFile, OpenForReadingDetectsTheMark)
{
  testenv::TempDir dir;
  // A mark must agree with the request. Without a mark the file is read as UTF-8, and a request
  // for UTF-16 is refused. In refused cases encoding and first are not looked at.
  struct Case {
    const char* name;
    Bytes content;
    int request;
    bool ok;
    int encoding;
    kyWChar first;  // first code unit read
  };
  const Case cases[] = {
      {"utf16 detect", {0xFF, 0xFE, 'A', 0}, kyTextEncDetect, true, kyTextEncUtf16, u'A'},
      {"utf16 as utf16", {0xFF, 0xFE, 'A', 0}, kyTextEncUtf16, true, kyTextEncUtf16, u'A'},
      {"utf16 as utf8", {0xFF, 0xFE, 'A', 0}, kyTextEncUtf8Bom, false, 0, 0},
      {"utf8 mark detect", {0xEF, 0xBB, 0xBF, 'B'}, kyTextEncDetect, true, kyTextEncUtf8Bom, u'B'},
      {"utf8 mark as utf16", {0xEF, 0xBB, 0xBF, 'B'}, kyTextEncUtf16, false, 0, 0},
      {"no mark detect", {'h', 'i'}, kyTextEncDetect, true, kyTextEncUtf8Bom, u'h'},
      {"no mark as utf8", {'h', 'i'}, kyTextEncUtf8Bom, true, kyTextEncUtf8Bom, u'h'},
      {"no mark as utf16", {'h', 'i'}, kyTextEncUtf16, false, 0, 0},
      {"encoding 1 never reads", {'h', 'i'}, kyTextEncUtf8, false, 0, 0},
      // EF BB without BF is text from its first byte (not UTF-8: replaced).
      {"EF BB only", {0xEF, 0xBB, 'C'}, kyTextEncDetect, true, kyTextEncUtf8Bom, 0xFFFD},
      {"one byte", {'x'}, kyTextEncDetect, true, kyTextEncUtf8Bom, u'x'},
      {"empty", {}, kyTextEncDetect, true, kyTextEncUtf8Bom, 0},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(testenv::WriteBytes(dir.file("in.txt"), c.content));
    const std::u16string path = W(dir.file("in.txt"));
    kyUniFile_C f;
    EXPECT_EQ(f.Open(path.c_str(), kyUniFileRead, c.request), c.ok) << c.name;
    EXPECT_EQ(f.IsOpen(), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(f.GetEncoding(), c.encoding) << c.name;
      // At the end of an empty file ReadChar gives 0, unlike the 0xFFFF it gives when the file is
      // not open for reading.
      EXPECT_EQ(f.ReadChar(), c.first) << c.name;
    }
  }
  kyUniFile_C f;
  EXPECT_FALSE(f.Open(W(dir.file("missing.txt")).c_str(), kyUniFileRead, kyTextEncDetect));
  EXPECT_FALSE(f.IsOpen());
}

TEST(kyUniFile, OpenRules)
{
  testenv::TempDir dir;
  ASSERT_TRUE(testenv::WriteText(dir.file("keep.txt"), "keep"));
  const std::u16string keep = W(dir.file("keep.txt"));

  kyUniFile_C f;
  EXPECT_FALSE(f.Open(keep.c_str(), kyUniFileWrite, kyTextEncDetect));
  EXPECT_EQ(testenv::ReadBytes(dir.file("keep.txt")), (Bytes{'k', 'e', 'e', 'p'}))
      << "a refused write open must not touch the file";

  ASSERT_TRUE(f.Open(keep.c_str(), kyUniFileRead, kyTextEncDetect));
  EXPECT_FALSE(f.Open(keep.c_str(), kyUniFileRead, kyTextEncDetect)) << "already open";
  EXPECT_EQ(f.Write(u"x", 1), -1) << "open for reading";
  EXPECT_FALSE(f.WriteChar(u'x'));
  f.Close();
  EXPECT_FALSE(f.IsOpen());
  EXPECT_TRUE(f.Close()) << "closing twice is harmless";

  // Exclusive write opens refuse an existing file.
  EXPECT_FALSE(f.Open(keep.c_str(), kyUniFileWrite, kyTextEncUtf8, true));
  EXPECT_TRUE(f.Open(W(dir.file("new.txt")).c_str(), kyUniFileWrite, kyTextEncUtf8, true));
  EXPECT_EQ(f.ReadChar(), 0xFFFF) << "open for writing";
  // The pointer starts out non-null, so the check below proves that a failing ReadLine sets it to
  // null.
  const kyWChar* line = u"x";
  EXPECT_EQ(f.ReadLine(&line), -1);
  EXPECT_EQ(line, nullptr);
  f.Close();

  kyUniFile_C closed;
  EXPECT_EQ(closed.ReadChar(), 0xFFFF);
  EXPECT_EQ(closed.Write(u"x", 1), -1);
  EXPECT_EQ(closed.ReadLine(&line), -1);
}

TEST(kyUniFile, WritesEachEncodingByteExact)
{
  // The three encodings of A LF B.
  EXPECT_EQ(WriteWith(kyTextEncUtf16, u"A\nB"),
            (Bytes{0xFF, 0xFE, 0x41, 0, 0x0D, 0, 0x0A, 0, 0x42, 0}));
  EXPECT_EQ(WriteWith(kyTextEncUtf8, u"A\nB"), (Bytes{0x41, 0x0A, 0x42}));
  EXPECT_EQ(WriteWith(kyTextEncUtf8Bom, u"A\nB"), (Bytes{0xEF, 0xBB, 0xBF, 0x41, 0x0A, 0x42}));

  // Golden files: CR LF in the text becomes CR CR LF in UTF-16, and stays
  // CR LF in UTF-8; the supplementary character is four UTF-8 bytes.
  const std::u16string text = u"Gr\u00FC\u00DFe\r\n\u20AC \xD83D\xDE00\nend";
  struct Case {
    int encoding;
    const char* golden;
  };
  for (const Case& c : {Case{kyTextEncUtf8, "text/written_utf8.txt"},
                        Case{kyTextEncUtf8Bom, "text/written_utf8bom.txt"},
                        Case{kyTextEncUtf16, "text/written_utf16.txt"}}) {
    const Bytes golden = testenv::ReadBytes(testenv::Fixture(c.golden));
    ASSERT_FALSE(golden.empty()) << c.golden;
    EXPECT_EQ(WriteWith(c.encoding, text), golden) << c.golden;
    EXPECT_EQ(WriteWith(c.encoding, text, true), golden) << c.golden << " char by char";
  }
}

TEST(kyUniFile, Utf8WriterSurrogatesAndNul)
{
  // In hex, D83D DE00 is 10000 + F400 + 200 = 1F600, which takes four bytes. A half without its
  // partner becomes FFFD, the bytes EF BF BD. Of two high halves in a row the first is replaced
  // and the second pairs with the low one.
  struct Case {
    const char* name;
    std::u16string text;
    Bytes bytes;
  };
  const Case cases[] = {
      {"pair", u"\xD83D\xDE00", {0xF0, 0x9F, 0x98, 0x80}},
      {"highest pair", u"\xDBFF\xDFFF", {0xF4, 0x8F, 0xBF, 0xBF}},
      {"lone high then letter", u"\xD83Dx", {0xEF, 0xBF, 0xBD, 'x'}},
      {"lone high at the end", u"x\xD83D", {'x', 0xEF, 0xBF, 0xBD}},
      {"two highs then low", u"\xD800\xD83D\xDE00", {0xEF, 0xBF, 0xBD, 0xF0, 0x9F, 0x98, 0x80}},
      {"lone low", u"\xDE00", {0xEF, 0xBF, 0xBD}},
      {"NUL writes nothing", std::u16string(u"a\0b", 3), {'a', 'b'}},
      {"no CR added", u"\r\n", {0x0D, 0x0A}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WriteWith(kyTextEncUtf8, c.text), c.bytes) << c.name;
    EXPECT_EQ(WriteWith(kyTextEncUtf8, c.text, true), c.bytes) << c.name << " char by char";
  }
  // UTF-16 carries every code unit as it is, NUL and lone surrogates included.
  EXPECT_EQ(WriteWith(kyTextEncUtf16, std::u16string(u"\xDE00\0", 2)),
            (Bytes{0xFF, 0xFE, 0x00, 0xDE, 0x00, 0x00}));
}

TEST(kyUniFile, ReadsLinesWithAnEndOfFileSignal)
{
  // Blank lines are lines; the end of the file is -1, not an empty line.
  const std::vector<std::u16string> expected = {u"first\r", u"\r", u"third \xD83D\xDE00", u"",
                                                u"last"};
  // The same five lines must come out of all three encodings. Only LF ends a line, so a CR before
  // it stays in the text, as in the first two.
  for (const char* fixture : {"text/read_utf16.txt", "text/read_utf8bom.txt",
                              "text/read_nobom.txt"}) {
    kyUniFile_C f;
    ASSERT_TRUE(f.Open(W(testenv::Fixture(fixture)).c_str(), kyUniFileRead, kyTextEncDetect))
        << fixture;
    EXPECT_EQ(ReadAllLines(f), expected) << fixture;
    const kyWChar* line = nullptr;
    EXPECT_EQ(f.ReadLine(&line), -1) << "stays at the end";
    EXPECT_EQ(f.ReadChar(), 0);
  }

  testenv::TempDir dir;
  struct Case {
    const char* name;
    Bytes content;
    std::vector<std::u16string> lines;
  };
  // A lone FF becomes one FFFD, and so does the cut-off sequence E2 82 at the end, not one for
  // each byte. The expected literal is split before b because b is a hex digit and would otherwise
  // be read as part of the escape.
  const Case cases[] = {
      {"final LF gives no extra line", {0xFF, 0xFE, 'a', 0, '\n', 0}, {u"a"}},
      {"only a LF", {0xFF, 0xFE, '\n', 0}, {u""}},
      {"only the mark", {0xFF, 0xFE}, {}},
      {"odd byte at the end", {0xFF, 0xFE, 'A', 0, 'B'}, {u"A"}},
      {"NUL inside a line", {0xFF, 0xFE, 'a', 0, 0, 0, 'b', 0}, {std::u16string(u"a\0b", 3)}},
      {"ill-formed UTF-8", {'a', 0xFF, 'b', '\n', 0xE2, 0x82}, {u"a\xFFFD" u"b", u"\xFFFD"}},
      {"empty", {}, {}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(testenv::WriteBytes(dir.file("in.txt"), c.content));
    kyUniFile_C f;
    ASSERT_TRUE(f.Open(W(dir.file("in.txt")).c_str(), kyUniFileRead, kyTextEncDetect)) << c.name;
    EXPECT_EQ(ReadAllLines(f), c.lines) << c.name;
  }
}

TEST(kyUniFile, LongLinesComeInPieces)
{
  testenv::TempDir dir;
  // The expected three pieces for 20000 units hold only while kPiece is between 6667 and 9999;
  // with another kyUniLineSize that length and its pieces have to change together.
  const int kPiece = kyUniLineSize - 1;
  auto lineOf = [](int n, char16_t c) { return std::u16string(static_cast<size_t>(n), c); };

  // A 20000-unit line, one of exactly a piece, one a unit longer, and a
  // short line after them, in both encodings.
  std::u16string text = lineOf(20000, u'a') + u"\n" + lineOf(kPiece, u'b') + u"\n" +
                        lineOf(kPiece + 1, u'c') + u"\nend\n";
  const std::vector<std::u16string> expected = {
      lineOf(kPiece, u'a'), lineOf(kPiece, u'a'), lineOf(20000 - 2 * kPiece, u'a'),
      lineOf(kPiece, u'b'),  // its LF goes with it: no empty line follows
      lineOf(kPiece, u'c'), u"c", u"end"};
  // The UTF-16 file is made by hand: the writer would put a CR before each LF.
  Bytes utf16 = {0xFF, 0xFE};
  for (char16_t c : text) {
    utf16.push_back(static_cast<unsigned char>(c));
    utf16.push_back(static_cast<unsigned char>(c >> 8));
  }
  for (int enc : {kyTextEncUtf16, kyTextEncUtf8Bom}) {
    if (enc == kyTextEncUtf16) {
      ASSERT_TRUE(testenv::WriteBytes(dir.file("long.txt"), utf16));
    } else {
      kyUniFile_C w;
      ASSERT_TRUE(w.Open(W(dir.file("long.txt")).c_str(), kyUniFileWrite, enc));
      w.Write(text.data(), static_cast<int>(text.size()));
      ASSERT_TRUE(w.Close());
    }
    kyUniFile_C f;
    ASSERT_TRUE(f.Open(W(dir.file("long.txt")).c_str(), kyUniFileRead, kyTextEncDetect));
    std::vector<std::u16string> got = ReadAllLines(f);
    ASSERT_EQ(got.size(), expected.size()) << enc;
    // Comparing with == inside EXPECT_TRUE keeps a failure from printing thousands of characters;
    // the piece number and encoding are enough to find it.
    for (size_t i = 0; i < got.size(); ++i)
      EXPECT_TRUE(got[i] == expected[i]) << "piece " << i << " encoding " << enc;
  }

  // A supplementary character at the piece boundary stays whole.
  std::u16string pairLine = lineOf(kPiece - 1, u'x') + u"\xD83D\xDE00";
  kyUniFile_C w;
  ASSERT_TRUE(w.Open(W(dir.file("pair.txt")).c_str(), kyUniFileWrite, kyTextEncUtf8Bom));
  w.Write(pairLine.data(), static_cast<int>(pairLine.size()));
  ASSERT_TRUE(w.Close());
  kyUniFile_C f;
  ASSERT_TRUE(f.Open(W(dir.file("pair.txt")).c_str(), kyUniFileRead, kyTextEncDetect));
  std::vector<std::u16string> got = ReadAllLines(f);
  // The line has kPiece + 1 units, and a cut after kPiece would fall between the two halves. The
  // reader ends the first piece one unit early instead, so the pieces are kPiece - 1 and 2 units
  // long.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_TRUE(got[0] == lineOf(kPiece - 1, u'x'));
  EXPECT_TRUE(got[1] == u"\xD83D\xDE00");
}

TEST(kyUniFile, RoundTripOfEveryScalarValue)
{
  // Every scalar value except LF and CR (line ends) and NUL (writes nothing
  // in UTF-8) survives writing and reading in every encoding.
  std::u16string text;
  for (char32_t c = 1; c <= kyUniMax; ++c) {
    if (kyIsSurrogate(c) || c == u'\n' || c == u'\r')
      continue;
    if (c >= 0x10000) {
      // The offset above 10000 hex is split into two halves of 10 bits: 10FFFF gives FFFFF, then
      // 3FF and 3FF, so the pair is DBFF DFFF.
      text.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      text.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      text.push_back(static_cast<char16_t>(c));
    }
  }
  testenv::TempDir dir;
  const std::u16string path = W(dir.file("all.txt"));
  // The file written without a mark starts with the byte 01, so detection takes it as UTF-8. FEFF
  // is among the values too, and inside the text it must come back as a character.
  for (int enc : {kyTextEncUtf16, kyTextEncUtf8Bom, kyTextEncUtf8}) {
    kyUniFile_C w;
    ASSERT_TRUE(w.Open(path.c_str(), kyUniFileWrite, enc));
    w.Write(text.data(), static_cast<int>(text.size()));
    ASSERT_TRUE(w.Close());
    kyUniFile_C r;
    ASSERT_TRUE(r.Open(path.c_str(), kyUniFileRead, kyTextEncDetect));
    std::u16string back;
    // The text has no line end, so it comes back as one long line in pieces. Joining them must
    // give the text again without a gap at the cuts.
    for (const std::u16string& piece : ReadAllLines(r))
      back += piece;
    EXPECT_TRUE(back == text) << "encoding " << enc;
  }
}

TEST(kyUniFile, CloseReportsWriteErrors)
{
  kyUniFile_C f;
  // On Linux /dev/full can be opened, but writing to it fails as on a full disk. The result of
  // Write is ignored: whether the error appears there or at the final flush, Close must return
  // false.
  ASSERT_TRUE(f.Open(u"/dev/full", kyUniFileWrite, kyTextEncUtf16));
  std::u16string text(100000, u'x');
  f.Write(text.data(), static_cast<int>(text.size()));
  EXPECT_FALSE(f.Close());
}

}  // namespace
