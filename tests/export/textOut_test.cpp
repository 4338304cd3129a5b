// The writers' streaming text buffer: the same bytes as saving the whole text
// at once, whatever the pieces, and nothing left behind when it fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "expTextOut.h"
#include "exportTestUtil.h"

using exptest::ReadText;
using exptest::W;

namespace {

std::vector<std::string> FolderEntries(const std::string& folder)
{
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  return names;
}

// Pieces that put a line end, a two-byte and a three-byte character and a
// surrogate pair on the boundaries at which the buffer is written out.
std::vector<std::u16string> Pieces()
{
  std::vector<std::u16string> pieces;
  const int n = expTextOut_C::kFlushUnits;
  pieces.push_back(std::u16string(n - 1, u'a'));
  pieces.push_back(u"\xD83D");  // the high half ends the first piece written out
  pieces.push_back(u"\xDE00 \u00E4\u20AC\r\n");
  pieces.push_back(std::u16string(n - 9, u'b'));
  pieces.push_back(u"\r");      // CR and LF in different pieces
  pieces.push_back(u"\n\u00E4");
  for (int i = 0; i < 3000; ++i)
    pieces.push_back(u"<trkpt lat=\"47.000000\" lon=\"8.000000\">\r\n<ele>400.000000</ele>\r\n");
  pieces.push_back(u"</gpx>");
  return pieces;
}

TEST(expTextOut, StreamedFileHasTheBytesOfAWholeSave)
{
  struct Case {
    int encoding;
    bool empty;
  } const cases[] = {{kyTextEncUtf8, false}, {kyTextEncUtf8Bom, false}, {kyTextEncUtf16, false},
                     {kyTextEncUtf8Bom, true}, {kyTextEncUtf8, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "encoding " << c.encoding << (c.empty ? ", empty" : ""));
    testenv::TempDir dir;
    const std::vector<std::u16string> pieces = c.empty ? std::vector<std::u16string>() : Pieces();
    kyTextBuf_C whole;
    expTextOut_C streamed;
    // Text held before streaming starts goes out first.
    ASSERT_TRUE(streamed.StreamTo(W(dir.file("s.txt")).c_str(), c.encoding));
    EXPECT_FALSE(streamed.StreamTo(W(dir.file("t.txt")).c_str(), c.encoding)) << "one stream at a time";
    for (const std::u16string& p : pieces) {
      whole.Append(p.c_str(), static_cast<int>(p.size()));
      streamed.Append(p.c_str(), static_cast<int>(p.size()));
    }
    EXPECT_LT(streamed.GetLength(), expTextOut_C::kFlushUnits + 100) << "written out while streaming";
    const bool wholeSaved = whole.SaveToFile(W(dir.file("w.txt")).c_str(), c.encoding);
    EXPECT_EQ(streamed.Save(W(dir.file("elsewhere.txt")).c_str(), c.encoding), wholeSaved);
    EXPECT_EQ(wholeSaved, !c.empty);
    const std::string expected = ReadText(dir.file("w.txt"));
    ASSERT_TRUE(std::filesystem::exists(dir.file("w.txt")));
    EXPECT_TRUE(ReadText(dir.file("s.txt")) == expected) << "the stream's own target, byte for byte";
    std::vector<std::string> names = FolderEntries(dir.path());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"s.txt", "w.txt"})) << "no temporary file left";
  }
}

TEST(expTextOut, FailuresLeaveNoTemporaryFile)
{
  testenv::TempDir dir;
  const std::u16string text(3 * expTextOut_C::kFlushUnits, u'x');
  {
    // A folder in the target's place: nothing streams, the save fails and
    // the folder stays.
    std::filesystem::create_directory(dir.file("taken"));
    expTextOut_C out;
    EXPECT_FALSE(out.StreamTo(W(dir.file("taken")).c_str(), kyTextEncUtf8));
    out.Append(text.c_str(), static_cast<int>(text.size()));
    EXPECT_FALSE(out.Save(W(dir.file("taken")).c_str(), kyTextEncUtf8));
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("taken")));
  }
  {
    // Never saved: the existing target keeps its text.
    testenv::WriteText(dir.file("old.txt"), "old");
    expTextOut_C out;
    ASSERT_TRUE(out.StreamTo(W(dir.file("old.txt")).c_str(), kyTextEncUtf8));
    out.Append(text.c_str(), static_cast<int>(text.size()));
  }
  EXPECT_EQ(ReadText(dir.file("old.txt")), "old");
  std::vector<std::string> names = FolderEntries(dir.path());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"old.txt", "taken"}));

  // No folder to stream into: everything stays in memory and the save fails.
  expTextOut_C out;
  EXPECT_FALSE(out.StreamTo(W(dir.file("no/such/a.txt")).c_str(), kyTextEncUtf8));
  out.Append(u"x");
  EXPECT_EQ(out.GetLength(), 1);
  EXPECT_FALSE(out.Save(W(dir.file("no/such/a.txt")).c_str(), kyTextEncUtf8));
}

// A streamed export saves like any other file: a link keeps its place and
// the file it leads to gets the text; a FIFO gets the bytes, never replaced.
TEST(expTextOut, StreamedSaveKeepsLinksAndFifos)
{
  testenv::TempDir dir;
  const std::u16string text(2 * expTextOut_C::kFlushUnits + 7, u'y');
  const std::string expected(text.size(), 'y');

  testenv::WriteText(dir.file("real.txt"), "old");
  std::filesystem::create_symlink("real.txt", dir.file("link.txt"));
  {
    expTextOut_C out;
    ASSERT_TRUE(out.StreamTo(W(dir.file("link.txt")).c_str(), kyTextEncUtf8));
    out.Append(text.c_str(), static_cast<int>(text.size()));
    EXPECT_TRUE(out.Save(W(dir.file("link.txt")).c_str(), kyTextEncUtf8));
  }
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.txt")));
  EXPECT_TRUE(ReadText(dir.file("real.txt")) == expected);

  const std::string fifo = dir.file("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string got;
  std::thread reader([&] {
    std::ifstream in(fifo, std::ios::binary);
    got.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  });
  {
    expTextOut_C out;
    ASSERT_TRUE(out.StreamTo(W(fifo).c_str(), kyTextEncUtf8));
    out.Append(text.c_str(), static_cast<int>(text.size()));
    EXPECT_TRUE(out.Save(W(fifo).c_str(), kyTextEncUtf8));
  }
  reader.join();
  EXPECT_TRUE(got == expected);
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

}  // namespace
