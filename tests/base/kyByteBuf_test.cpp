/*
 * Exercises two growable byte buffers, one held in memory and one that also loads or saves files,
 * plus a function that writes a byte array straight to a file. The tests append or load data, then
 * read back capacity, used length and contents, since growth must keep earlier bytes in place. A
 * file buffer is built for either loading or saving and refuses the other operation.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kyByteBuf.h"
#include "kyUnicode.h"
#include "testEnv.h"

namespace {

typedef std::vector<unsigned char> Bytes;

// The file functions take UTF-16 paths. The returned string is a temporary, so its c_str() holds
// only within the calling statement.
std::u16string W(const std::string& s) { return kyUtf8ToWcs(s.c_str()); }

TEST(kyByteBuf, GrowsByMultiplesOfItsCapacity)
{
  kyByteBuf_C b;
  EXPECT_EQ(b.GetCapacity(), 0);
  EXPECT_EQ(b.GetData(), nullptr);
  Bytes sixty(60, 7);
  EXPECT_TRUE(b.Append(60, sixty.data()));
  EXPECT_EQ(b.GetCapacity(), 64);
  Bytes ten(10, 9);
  // The total becomes 70 bytes, more than 64, so the capacity steps up to 128.
  EXPECT_TRUE(b.Append(10, ten.data()));
  EXPECT_EQ(b.GetCapacity(), 128);
  Bytes more(130, 1);
  EXPECT_TRUE(b.Append(130, more.data()));  // needs 200
  EXPECT_EQ(b.GetCapacity(), 256);
  EXPECT_EQ(b.GetUsed(), 200);
  EXPECT_EQ(b.GetData()[59], 7);
  EXPECT_EQ(b.GetData()[60], 9);
  EXPECT_EQ(b.GetData()[199], 1);

  EXPECT_FALSE(b.Append(0, ten.data()));
  EXPECT_FALSE(b.Append(3, nullptr));
  b.Clear();
  // Clear keeps the allocation, and byte 10, which held 7, must read as zero.
  EXPECT_EQ(b.GetUsed(), 0);
  EXPECT_EQ(b.GetCapacity(), 256);
  EXPECT_EQ(b.GetData()[10], 0);
}

TEST(kyFileBuf, AppendsAndSaves)
{
  kyFileBuf_C b(kyFileBuf_C::modeSave);
  Bytes chunk(100, 0xAB);
  EXPECT_TRUE(b.Append(100, chunk.data()));
  EXPECT_EQ(b.GetCapacity(), 20480);
  Bytes big(20480, 0xCD);
  EXPECT_TRUE(b.Append(20480, big.data()));
  EXPECT_EQ(b.GetCapacity(), 20580) << "past the first step, exactly what is needed";
  EXPECT_EQ(b.GetUsed(), 20580);
  EXPECT_FALSE(b.Append(0, chunk.data()));

  testenv::TempDir dir;
  EXPECT_TRUE(b.SaveFile(W(dir.file("save.bin")).c_str()));
  Bytes saved = testenv::ReadBytes(dir.file("save.bin"));
  ASSERT_EQ(saved.size(), 20580u);
  EXPECT_EQ(saved[99], 0xAB);
  EXPECT_EQ(saved[100], 0xCD);

  kyFileBuf_C empty(kyFileBuf_C::modeSave);
  EXPECT_FALSE(empty.SaveFile(W(dir.file("empty.bin")).c_str()));
  EXPECT_FALSE(testenv::FileExists(dir.file("empty.bin")));
  kyFileBuf_C loader(kyFileBuf_C::modeLoad);
  loader.Append(100, chunk.data());
  EXPECT_FALSE(loader.SaveFile(W(dir.file("load.bin")).c_str())) << "load mode does not save";
}

TEST(kyFileBuf, LoadFile)
{
  testenv::TempDir dir;
  struct Case {
    size_t size;
    bool ok;
    int capacity;
  };
  // A file of 20479 bytes fits one step of 20480, but one of exactly 20480 takes a second step, so
  // capacity stays above the length in each successful case. An empty file counts as a failed load
  // and leaves the capacity at 0.
  for (const Case& c : {Case{100, true, 20480}, Case{20479, true, 20480}, Case{20480, true, 40960},
                        Case{0, false, 0}}) {
    Bytes content(c.size);
    for (size_t i = 0; i < c.size; ++i)
      content[i] = static_cast<unsigned char>(i * 7);
    ASSERT_TRUE(testenv::WriteBytes(dir.file("in.bin"), content));
    kyFileBuf_C b(kyFileBuf_C::modeLoad);
    EXPECT_EQ(b.LoadFile(W(dir.file("in.bin")).c_str()), c.ok) << c.size;
    EXPECT_EQ(b.GetCapacity(), c.capacity) << c.size;
    if (c.ok) {
      ASSERT_EQ(b.GetUsed(), static_cast<int>(c.size));
      EXPECT_TRUE(Bytes(b.GetData(), b.GetData() + b.GetUsed()) == content);
    }
  }
  kyFileBuf_C b(kyFileBuf_C::modeLoad);
  EXPECT_FALSE(b.LoadFile(W(dir.file("missing.bin")).c_str()));
  EXPECT_FALSE(b.LoadFile(W(dir.path()).c_str())) << "a folder";
  kyFileBuf_C saver(kyFileBuf_C::modeSave);
  EXPECT_FALSE(saver.LoadFile(W(dir.file("in.bin")).c_str())) << "save mode does not load";

  // Loading again replaces what was held.
  ASSERT_TRUE(testenv::WriteBytes(dir.file("a.bin"), Bytes{1, 2, 3}));
  ASSERT_TRUE(testenv::WriteBytes(dir.file("b.bin"), Bytes{9}));
  ASSERT_TRUE(b.LoadFile(W(dir.file("a.bin")).c_str()));
  ASSERT_TRUE(b.LoadFile(W(dir.file("b.bin")).c_str()));
  EXPECT_EQ(b.GetUsed(), 1);
  EXPECT_EQ(b.GetData()[0], 9);
  // The first load left 2 at this index; zero shows that a shorter load leaves no stale byte just
  // past its end.
  EXPECT_EQ(b.GetData()[1], 0);
}

TEST(kyFileBuf, WriteFileBytes)
{
  testenv::TempDir dir;
  // Text-mode translation would alter the line-end bytes, and string handling would stop at the
  // zero.
  const unsigned char bytes[] = {0x0D, 0x0A, 0x00, 0xFF};
  EXPECT_TRUE(kyWriteFileBytes(W(dir.file("x.bin")).c_str(), 4, bytes));
  EXPECT_EQ(testenv::ReadBytes(dir.file("x.bin")), (Bytes{0x0D, 0x0A, 0x00, 0xFF}));
  EXPECT_TRUE(kyWriteFileBytes(W(dir.file("x.bin")).c_str(), 1, bytes));
  EXPECT_EQ(testenv::ReadBytes(dir.file("x.bin")), (Bytes{0x0D})) << "truncated";
  EXPECT_FALSE(kyWriteFileBytes(W(dir.file("y.bin")).c_str(), 0, bytes));
  EXPECT_FALSE(kyWriteFileBytes(W(dir.file("y.bin")).c_str(), 4, nullptr));
  EXPECT_FALSE(testenv::FileExists(dir.file("y.bin")));
  EXPECT_FALSE(kyWriteFileBytes(W(dir.file("no/such.bin")).c_str(), 4, bytes));
  // A full disk is reported, not taken for success.
  Bytes many(100000, 1);
  // /dev/full is a Linux device on which writes fail for lack of space.
  EXPECT_FALSE(kyWriteFileBytes(u"/dev/full", static_cast<int>(many.size()), many.data()));
}

}  // namespace
