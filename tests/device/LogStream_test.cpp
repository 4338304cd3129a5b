// Seekable log streams: the file on disk and the growing memory buffer behave
// alike for reads, writes and seeks; the file's open modes.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LogStream.h"
#include "testEnv.h"

namespace {

// Needs an open stream: GetLength is -1 on a closed file, and the cast would turn that into a huge
// size. The position is left at the end of the stream.
std::vector<uint8_t> ReadAll(LogStream& s)
{
  std::vector<uint8_t> out(static_cast<size_t>(s.GetLength()));
  EXPECT_TRUE(s.Seek(0));
  EXPECT_EQ(s.Read(out.data(), out.size()), out.size());
  return out;
}

struct StreamKind {
  const char* name;
  std::function<std::unique_ptr<LogStream>(const std::string& path)> make;
};

class LogStreamKinds : public testing::TestWithParam<StreamKind> {
protected:
  // The directory is declared before the stream because make needs its path. Members are destroyed
  // in reverse order, so the stream is gone before the directory that holds its file.
  testenv::TempDir dir;
  std::unique_ptr<LogStream> stream = GetParam().make(dir.file("s.bin"));
};

} // namespace

TEST_P(LogStreamKinds, ReadsWritesAndSeeksLikeAFile)
{
  LogStream& s = *stream;
  ASSERT_EQ(s.GetLength(), 0);
  ASSERT_TRUE(s.Write("hello", 5));
  EXPECT_EQ(s.GetPosition(), 5);
  EXPECT_EQ(s.GetLength(), 5);

  // Reads stop at the end and report what they got.
  char buf[8] = {};
  ASSERT_TRUE(s.Seek(2));
  EXPECT_EQ(s.Read(buf, sizeof buf), 3u);
  EXPECT_EQ(std::string(buf, 3), "llo");
  EXPECT_EQ(s.Read(buf, sizeof buf), 0u);

  // Overwrite in the middle keeps the length.
  ASSERT_TRUE(s.Seek(1));
  ASSERT_TRUE(s.Write("EL", 2));
  EXPECT_EQ(s.GetLength(), 5);

  // A write beyond the end fills the gap with zeros.
  ASSERT_TRUE(s.Seek(8));
  // Seeking past the end is allowed and adds nothing to the length. The read gets 0 bytes and must
  // leave the position at 8, or the "x" would land elsewhere; the three zeros at 5 to 7 come from
  // that write.
  EXPECT_EQ(s.Read(buf, 1), 0u);
  ASSERT_TRUE(s.Write("x", 1));
  ASSERT_TRUE(s.SeekToEnd());
  ASSERT_TRUE(s.Write("yz", 2));
  EXPECT_EQ(ReadAll(s), (std::vector<uint8_t>{'h', 'E', 'L', 'l', 'o', 0, 0, 0, 'x', 'y', 'z'}));

  // A negative offset is refused and the position stays.
  ASSERT_TRUE(s.Seek(4));
  EXPECT_FALSE(s.Seek(-1));
  EXPECT_EQ(s.GetPosition(), 4);
  EXPECT_TRUE(s.Flush());
}

INSTANTIATE_TEST_SUITE_P(
    , LogStreamKinds,
    testing::Values(StreamKind{"File",
                               [](const std::string& path) -> std::unique_ptr<LogStream> {
                                 auto f = std::make_unique<LogFileStream>();
                                 EXPECT_TRUE(f->Open(path, LogFileStream::kCreate));
                                 return f;
                               }},
                    StreamKind{"Memory",
                               [](const std::string&) -> std::unique_ptr<LogStream> {
                                 // A step of 4 bytes is smaller than the first write of 5, so the
                                 // buffer has to grow during the very operations under test.
                                 return std::make_unique<LogMemoryStream>(4);
                               }}),
    [](const testing::TestParamInfo<StreamKind>& info) { return std::string(info.param.name); });

TEST(LogFileStream, OpenModesCreateKeepOrRefuse)
{
  testenv::TempDir dir;
  const std::string path = dir.file("copy.bin");
  ASSERT_TRUE(testenv::WriteBytes(path, {1, 2, 3}));

  LogFileStream f;
  // kCreateNew refuses an existing file with EEXIST and leaves its 3 bytes alone, whereas kCreate
  // further down empties the same file.
  EXPECT_FALSE(f.Open(path, LogFileStream::kCreateNew));
  EXPECT_EQ(f.GetError(), EEXIST);
  EXPECT_EQ(testenv::ReadBytes(path).size(), 3u);

  ASSERT_TRUE(f.Open(path, LogFileStream::kReadWrite));
  EXPECT_EQ(f.GetLength(), 3);
  // The stream is opened again without a Close in between. Open has to replace the file it holds,
  // and the refused write shows that the new mode applies.
  ASSERT_TRUE(f.Open(path, LogFileStream::kRead));
  EXPECT_FALSE(f.Write("x", 1));
  EXPECT_EQ(f.GetLength(), 3);

  ASSERT_TRUE(f.Open(path, LogFileStream::kCreate));
  EXPECT_EQ(f.GetLength(), 0);
  EXPECT_TRUE(f.Close());
  EXPECT_FALSE(f.Close());

  EXPECT_FALSE(f.Open(dir.file("missing.bin"), LogFileStream::kRead));
  EXPECT_EQ(f.GetError(), ENOENT);
  // A directory is refused even for reading. The failed Open leaves the stream closed, where Read
  // gives 0 and GetLength gives -1.
  EXPECT_FALSE(f.Open(dir.path(), LogFileStream::kRead));
  EXPECT_FALSE(f.IsOpen());
  EXPECT_EQ(f.Read(nullptr, 0), 0u);
  EXPECT_EQ(f.GetLength(), -1);
}

TEST(LogFileStream, WideNameReachesTheDiskAsUtf8)
{
  testenv::TempDir dir;
  // Copying the path character by character is right for ASCII alone; the one wider character is
  // added afterwards as UTF-16.
  std::u16string wide(dir.path().begin(), dir.path().end());
  wide += u"/Tr\u00e4ck.bin";
  LogFileStream f;
  ASSERT_TRUE(f.Open(wide.c_str(), LogFileStream::kCreateNew));
  ASSERT_TRUE(f.Write("ab", 2));
  ASSERT_TRUE(f.Close());
  // U+00E4 is C3 A4 in UTF-8. The literal is split after \xa4 because the "c" that follows is a
  // hex digit and would be read as part of the escape.
  EXPECT_EQ(testenv::ReadBytes(dir.file("Tr\xc3\xa4" "ck.bin")), (std::vector<unsigned char>{'a', 'b'}));
}

TEST(LogMemoryStream, GrowsInWholeStepsWithoutCopyingPerStep)
{
  LogMemoryStream m(1024);
  std::vector<uint8_t> piece(100, 0x5A);
  size_t grows = 0, capacity = 0;
  // 10000 pieces of 100 bytes make 1000000 bytes, or 977 steps of 1024. Growing by one step at a
  // time would copy the buffer hundreds of times.
  for (int i = 0; i < 10000; ++i) {
    ASSERT_TRUE(m.Write(piece.data(), piece.size()));
    if (m.GetCapacity() != capacity) {
      ++grows;
      capacity = m.GetCapacity();
      EXPECT_EQ(capacity % 1024, 0u);
    }
  }
  EXPECT_EQ(m.GetSize(), 1000000u);
  // Doubling: about twenty growths for a megabyte, not a thousand.
  EXPECT_LT(grows, 25u);
  // Clear gives up the buffer as well as the length, so a data pointer taken earlier must not be
  // used after it.
  m.Clear();
  EXPECT_EQ(m.GetLength(), 0);
  EXPECT_EQ(m.GetData(), nullptr);
}
