/*
 * Checks file descriptions, sorted lists of them, and checksums that can be taken in pieces. Tests
 * that need real files write them into a temporary folder and look them up by path or wildcard,
 * while InfoOf builds a description from a made-up directory entry without reading the disk. W and
 * S convert between the text types so that comparisons work on contents. The checksum tests rely
 * on state kept inside CFileInfo: the running value and the count of bytes done carry over from
 * one call to the next.
 */
#include "CFileInfo.h"
#include "kyUnicode.h"
#include "testEnv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::u16string W(const std::string& s)
{
  return kyUtf8ToWcs(s.c_str());
}

std::u16string S(const kyWStr_C& s)
{
  return std::u16string(s.GetBuffer());
}

// Splits after the last slash. For a bare name such as "name.tar.gz" rfind gives npos, and npos +
// 1 wraps to 0, so the folder is empty and the whole text is the name.
CFileInfo InfoOf(const std::string& path, uint64_t size)
{
  plat::FileEntry e;
  e.name = path.substr(path.rfind('/') + 1);
  e.attributes = plat::kAttrArchive;
  e.size = size;
  CFileInfo info;
  info.Create(e, W(path.substr(0, path.rfind('/') + 1)).c_str(), 0);
  return info;
}

std::vector<std::u16string> Paths(const CFileInfoArray& a)
{
  std::vector<std::u16string> out;
  for (int i = 0; i < a.GetSize(); ++i)
    out.emplace_back(a[i].GetFilePath());
  return out;
}

}  // namespace

TEST(FileInfoArray, AddDirListsSubFoldersAndMatchingFilesInPathOrder)
{
  testenv::TempDir dir;
  ASSERT_TRUE(testenv::WriteText(dir.file("b.txt"), "bb"));
  ASSERT_TRUE(testenv::WriteText(dir.file("a.txt"), "a"));
  ASSERT_TRUE(testenv::WriteText(dir.file("c.TXT"), ""));
  ASSERT_TRUE(testenv::WriteText(dir.file("d.bin"), ""));
  ASSERT_TRUE(plat::Files().CreateDirs(dir.file("A/deeper")));
  ASSERT_TRUE(testenv::WriteText(dir.file("A/inner.txt"), ""));

  const std::u16string base = W(dir.path() + "/");
  CFileInfoArray list;
  // The four are folder A plus a.txt, b.txt and c.TXT. The folder is listed although it does not
  // fit the pattern, the pattern ignores case, and the contents of A are not descended into.
  EXPECT_EQ(list.AddDir(base.c_str(), u"*.txt"), 4);
  EXPECT_EQ(Paths(list), (std::vector<std::u16string>{base + u"A", base + u"a.txt", base + u"b.txt",
                                                      base + u"c.TXT"}));
  EXPECT_TRUE(list[0].IsDirectory());
  EXPECT_EQ(list[2].GetLength64(), 2u);

  // Without a final separator the folder is taken the same way; "*.*" takes every file.
  CFileInfoArray all;
  EXPECT_EQ(all.AddDir(W(dir.path()).c_str(), u"*.*"), 5);
  EXPECT_EQ(S(all[4].GetFileName()), u"d.bin");
  // A second listing into the same array goes before the equal entries.
  EXPECT_EQ(all.AddDir(base.c_str(), u"d.BIN"), 2);
  // Five entries from the first listing plus A and d.bin from the second. Duplicates are kept, so
  // A now stands at both 0 and 1.
  EXPECT_EQ(Paths(all).size(), 7u);
  EXPECT_EQ(S(all[0].GetFileName()), u"A");
  EXPECT_EQ(S(all[1].GetFileName()), u"A");

  CFileInfoArray none;
  EXPECT_EQ(none.AddDir(W(dir.file("missing/")).c_str(), u"*"), 0);
  EXPECT_EQ(none.GetSize(), 0);
}

// The return value is the index where the info landed. Sizes go from [10] to [5, 10], then [5, 10,
// 10] with the new 10 at index 1, and 99 lands at 3. The last two infos have size 1 and would sort
// first, so indexes 4 and 5 show that FI_SORT_NONE and the mode 7 append.
TEST(FileInfoArray, AddFileInfoInsertsByMode)
{
  CFileInfoArray a;
  EXPECT_EQ(a.AddFileInfo(InfoOf("/x/ten", 10), FI_SORT_SIZE_ASC), 0);
  EXPECT_EQ(a.AddFileInfo(InfoOf("/x/five", 5), FI_SORT_SIZE_ASC), 0);
  EXPECT_EQ(a.AddFileInfo(InfoOf("/x/ten-too", 10), FI_SORT_SIZE_ASC), 1);  // before the equal one
  EXPECT_EQ(a.AddFileInfo(InfoOf("/x/big", 99), FI_SORT_SIZE_ASC), 3);
  EXPECT_EQ(a.AddFileInfo(InfoOf("/x/any", 1), FI_SORT_NONE), 4);
  EXPECT_EQ(a.AddFileInfo(InfoOf("/x/seven", 1), 7), 5);

  CFileInfoArray d;
  d.AddFileInfo(InfoOf("/x/a", 1), FI_SORT_PATH_DESC);
  d.AddFileInfo(InfoOf("/x/c", 3), FI_SORT_PATH_DESC);
  d.AddFileInfo(InfoOf("/x/b", 2), FI_SORT_PATH_DESC);
  EXPECT_EQ(Paths(d), (std::vector<std::u16string>{u"/x/c", u"/x/b", u"/x/a"}));
  CFileInfoArray s;
  s.AddFileInfo(InfoOf("/x/a", 1), FI_SORT_SIZE_DESC);
  s.AddFileInfo(InfoOf("/x/c", 3), FI_SORT_SIZE_DESC);
  EXPECT_EQ(S(kyWStr_C(s[0].GetFilePath())), u"/x/c");

  // A path that matches nothing adds an empty info, which sorts first.
  EXPECT_EQ(d.AddFile(u"/no/such/file", FI_SORT_PATH_ASC), 0);
  EXPECT_EQ(S(kyWStr_C(d[0].GetFilePath())), u"");
  EXPECT_EQ(d[0].GetAttributes(), plat::kInvalidAttributes);
  EXPECT_TRUE(d[0].IsDirectory());
}

// With one element, 1 is the first index past the end. EXPECT_DEATH matches its pattern against
// standard error, so the empty pattern accepts a message that goes elsewhere.
TEST(FileInfoArray, GetAtOutsideTheArrayIsAFailedCheck)
{
  CFileInfoArray a;
  a.AddFileInfo(InfoOf("/x/a", 1), FI_SORT_NONE);
  // The check's message goes to standard output.
  EXPECT_DEATH(a.GetAt(1), "");
  EXPECT_DEATH(a.GetAt(-1), "");
}

TEST(FileInfo, CreateFromAPathAndItsParts)
{
  testenv::TempDir dir;
  ASSERT_TRUE(testenv::WriteText(dir.file("photo.2024.JPG"), "12345"));
  ASSERT_TRUE(testenv::WriteText(dir.file("zeta.jpg"), ""));

  CFileInfo info;
  info.Create(W(dir.file("photo.2024.JPG")).c_str(), 42);
  EXPECT_EQ(S(kyWStr_C(info.GetFilePath())), W(dir.file("photo.2024.JPG")));
  EXPECT_EQ(info.GetUserValue(), 42);
  EXPECT_EQ(info.GetLength64(), 5u);
  EXPECT_FALSE(info.IsDirectory());
  EXPECT_EQ(S(info.GetFileDir()), W(dir.path() + "/"));
  EXPECT_EQ(S(info.GetFileTitle()), u"photo.2024");
  EXPECT_EQ(S(info.GetFileExt()), u".JPG");
  EXPECT_EQ(S(info.GetFileName()), u"photo.2024.JPG");
  EXPECT_EQ(S(info.GetFileDrive()), u"");

  // Wildcards take the first match in name order.
  CFileInfo wild;
  wild.Create(W(dir.file("*.jpg")).c_str(), 0);
  EXPECT_EQ(S(wild.GetFileName()), u"photo.2024.JPG");

  CFileInfo missing;
  missing.Create(W(dir.file("missing.jpg")).c_str(), 7);
  EXPECT_EQ(missing.GetAttributes(), plat::kInvalidAttributes);
  // A failed lookup also reports itself as a directory, so test GetAttributes before trusting
  // IsDirectory. The user value 7 is not taken over either.
  EXPECT_TRUE(missing.IsDirectory());
  EXPECT_EQ(missing.GetUserValue(), 0);

  // The extension starts at the last dot of the name and includes it, so ".bashrc" is all
  // extension with an empty title. A dot in a folder name, as in /dir.d/file, does not count.
  struct Case {
    const char* path;
    const char16_t *drive, *dir, *title, *ext;
  } cases[] = {
    {"C:/data/trip.obm", u"C:", u"/data/", u"trip", u".obm"},
    {"/home/u/.bashrc", u"", u"/home/u/", u"", u".bashrc"},
    {"/home/u/README", u"", u"/home/u/", u"README", u""},
    {"name.tar.gz", u"", u"", u"name.tar", u".gz"},
    {"/dir.d/file", u"", u"/dir.d/", u"file", u""},
  };
  for (const Case& c : cases) {
    CFileInfo i = InfoOf(c.path, 0);
    EXPECT_EQ(S(i.GetFileDrive()), c.drive) << c.path;
    EXPECT_EQ(S(i.GetFileDir()), c.dir) << c.path;
    EXPECT_EQ(S(i.GetFileTitle()), c.title) << c.path;
    EXPECT_EQ(S(i.GetFileExt()), c.ext) << c.path;
  }
}

TEST(FileInfo, ChecksumAndCrcContinueOverSeveralCalls)
{
  testenv::TempDir dir;
  ASSERT_TRUE(testenv::WriteText(dir.file("check"), "123456789"));
  ASSERT_TRUE(testenv::WriteBytes(dir.file("sum"), {1, 0, 0, 0, 2}));
  std::vector<unsigned char> big(40000);
  // i * 7 repeats every 256 bytes, and i / 256 shifts the pattern by one from one such run to the
  // next. Data taken twice or in the wrong order would therefore change the CRC.
  for (size_t i = 0; i < big.size(); ++i)
    big[i] = static_cast<unsigned char>(i * 7 + i / 256);
  ASSERT_TRUE(testenv::WriteBytes(dir.file("big"), big));
  std::vector<unsigned char> hundred(big.begin(), big.begin() + 100);
  ASSERT_TRUE(testenv::WriteBytes(dir.file("hundred"), hundred));

  CFileInfo check;
  check.Create(W(dir.file("check")).c_str(), 0);
  EXPECT_EQ(check.GetCrc(0, false, nullptr, nullptr), 0xCBF43926u);
  EXPECT_EQ(check.GetCrc(0, false, nullptr, nullptr), 0xCBF43926u);  // finished: not taken again
  EXPECT_EQ(check.GetCrc(0, true, nullptr, nullptr), 0xCBF43926u);   // reset: computed anew

  CFileInfo sum;
  sum.Create(W(dir.file("sum")).c_str(), 0);
  // The fifth byte counts although the size is no multiple of 4: 1 + 2 = 3.
  EXPECT_EQ(sum.GetChecksum(0, false, nullptr, nullptr), 3u);

  // The limit rounds up to 4, and a second call continues from there.
  CFileInfo whole, parts;
  whole.Create(W(dir.file("hundred")).c_str(), 0);
  parts.Create(W(dir.file("hundred")).c_str(), 0);
  std::atomic<uint32_t> progress{0};
  parts.GetChecksum(5, false, nullptr, &progress);
  EXPECT_EQ(parts.GetChecksumDone(), 8u);
  EXPECT_EQ(progress.load(), 8u);
  // A limit of 0 runs to the end of the file. The call resumes at byte 8 and must reach the same
  // sum as one pass; the progress counter holds the total done, not the size of the last step.
  EXPECT_EQ(parts.GetChecksum(0, false, nullptr, &progress), whole.GetChecksum(0, false, nullptr, nullptr));
  EXPECT_EQ(parts.GetChecksumDone(), 100u);
  EXPECT_EQ(progress.load(), 100u);

  // Over several blocks, in pieces or at once, the CRC is the same.
  CFileInfo bigWhole, bigParts;
  bigWhole.Create(W(dir.file("big")).c_str(), 0);
  bigParts.Create(W(dir.file("big")).c_str(), 0);
  uint32_t crc = bigWhole.GetCrc(0, false, nullptr, nullptr);
  // 20001 rounds up to 20004, the next multiple of 4, so the second call starts there.
  bigParts.GetCrc(20001, false, nullptr, nullptr);
  EXPECT_EQ(bigParts.GetCrcDone(), 20004u);
  EXPECT_EQ(bigParts.GetCrc(0, false, nullptr, nullptr), crc);
  // A bit-by-bit CRC-32 serves as an independent reference: start with all ones, shift right with
  // the reflected polynomial, and invert at the end.
  uint32_t reference = 0xFFFFFFFF;
  for (unsigned char b : big) {
    reference ^= b;
    for (int k = 0; k < 8; ++k)
      reference = (reference & 1) ? 0xEDB88320u ^ (reference >> 1) : reference >> 1;
  }
  EXPECT_EQ(crc, ~reference);

  // A set cancel flag drops the block just read.
  CFileInfo cancelled;
  cancelled.Create(W(dir.file("big")).c_str(), 0);
  std::atomic<int32_t> cancel{1};
  // The result is the start value of the running CRC, not yet inverted because the file was not
  // finished. The checksum starts at 0, so a cancelled one gives 0.
  EXPECT_EQ(cancelled.GetCrc(0, false, &cancel, nullptr), 0xFFFFFFFFu);
  EXPECT_EQ(cancelled.GetCrcDone(), 0u);
  EXPECT_EQ(cancelled.GetChecksum(0, false, &cancel, nullptr), 0u);
  EXPECT_EQ(cancelled.GetChecksumDone(), 0u);

  // A file that cannot be opened takes nothing.
  CFileInfo gone = InfoOf(dir.file("gone"), 50);
  EXPECT_EQ(gone.GetChecksum(0, false, nullptr, nullptr), 0u);
  EXPECT_EQ(gone.GetChecksumDone(), 0u);
}
