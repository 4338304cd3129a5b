/*
 * Runs the operations behind plat::Files() on real temporary folders: name masks, listing, copying
 * and removing. Where a call is meant to fail, the test reads plat::LastError() straight after it,
 * before another call can change it. One test puts FailingFileOps in place of the real operations
 * for the length of a ScopedFiles block, and the last runs in a child process to see what still
 * works during exit.
 */
#include "platFileOps.h"
#include "testEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;
using plat::FailingFileOps;
using plat::FileEntry;

TEST(FileOps, WildcardMatchFollowsWindowsMasks)
{
  // The mask rules that surprise: "*.*" also takes names without a dot, "abc.*" takes plain "abc",
  // and "*." takes only names without an extension. A "?" needs exactly one character, and case is
  // ignored beyond ASCII too, as "Öl" against "öl" shows.
  struct Case {
    const char* name;
    const char* mask;
    bool match;
  } cases[] = {
    {"a.txt", "*.txt", true},       {"A.TXT", "*.txt", true},     {"a.txt.bak", "*.txt", false},
    {"README", "*.*", true},        {"README", "*", true},        {"a.b.c", "*.c", true},
    {"abc", "abc.*", true},         {"abc.d", "abc.*", true},     {"abcd", "abc.*", false},
    {"abc", "*.", true},            {"a.b", "*.", false},         {"ab", "a?", true},
    {"a", "a?", false},             {"abc", "a?", false},         {"x.obm", "*.OBM", true},
    {"Ölbild.JPG", "öl*.jpg", true}, {"mixed-case", "MIXED*", true}, {"", "*", true},
    {"aXbXc", "a*b*c", true},       {"aXbX", "a*b*c", false},     {".hidden", "*.*", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(plat::WildcardMatch(c.name, c.mask), c.match) << c.name << " / " << c.mask;
  EXPECT_TRUE(plat::HasWildcards("a/*.txt"));
  EXPECT_FALSE(plat::HasWildcards("a/b.txt"));
}

TEST(FileOps, ListAndStatReportWindowsAttributes)
{
  testenv::TempDir dir;
  ASSERT_TRUE(testenv::WriteText(dir.file("a.txt"), "12345"));
  ASSERT_TRUE(testenv::WriteText(dir.file(".hidden"), ""));
  ASSERT_TRUE(plat::Files().CreateDir(dir.file("sub")));
  ASSERT_TRUE(plat::Files().SetReadOnly(dir.file("a.txt"), true));

  std::vector<FileEntry> entries;
  ASSERT_TRUE(plat::Files().ListDir(dir.path(), entries));
  // The test doesn't count on any order from ListDir. Sorted by bytes, the dot name comes first,
  // then "a.txt", then "sub".
  std::sort(entries.begin(), entries.end(),
            [](const FileEntry& a, const FileEntry& b) { return a.name < b.name; });
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, ".hidden");
  // The hidden attribute comes from the leading dot in the name.
  EXPECT_EQ(entries[0].attributes, plat::kAttrArchive | plat::kAttrHidden);
  EXPECT_EQ(entries[1].name, "a.txt");
  EXPECT_EQ(entries[1].attributes, plat::kAttrArchive | plat::kAttrReadOnly);
  EXPECT_EQ(entries[1].size, 5u);
  EXPECT_EQ(entries[2].attributes, plat::kAttrDirectory);

  FileEntry e;
  // The slash at the end must not leave the entry with an empty name.
  ASSERT_TRUE(plat::Files().Stat(dir.file("sub") + "/", e));
  EXPECT_EQ(e.name, "sub");
  EXPECT_FALSE(plat::Files().Stat(dir.file("missing"), e));
  EXPECT_EQ(plat::LastError(), uint32_t(ENOENT));
  EXPECT_FALSE(plat::Files().ListDir(dir.file("missing"), entries));
  EXPECT_FALSE(plat::Files().CreateDir(dir.file("sub")));
  EXPECT_EQ(plat::LastError(), uint32_t(EEXIST));
}

TEST(FileOps, CopyFileReplacesTargetWholeOrNotAtAll)
{
  testenv::TempDir dir;
  ASSERT_TRUE(testenv::WriteText(dir.file("src"), "new"));
  ASSERT_TRUE(testenv::WriteText(dir.file("dst"), "old contents"));
  // The execute bit is one a newly made file would not have, so finding it on the target shows
  // that the mode was copied as well.
  fs::permissions(dir.file("src"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::owner_exec);

  EXPECT_FALSE(plat::Files().CopyFile(dir.file("missing"), dir.file("dst")));
  EXPECT_EQ(plat::LastError(), uint32_t(ENOENT));
  ASSERT_TRUE(plat::Files().CopyFile(dir.file("src"), dir.file("dst")));
  auto bytes = testenv::ReadBytes(dir.file("dst"));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "new");
  EXPECT_EQ(fs::status(dir.file("dst")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::owner_exec);
  // A file copied over itself survives.
  ASSERT_TRUE(plat::Files().CopyFile(dir.file("dst"), dir.file("dst")));
  // Emptying the target before reading the source would leave 0 bytes here instead of 3.
  EXPECT_EQ(testenv::ReadBytes(dir.file("dst")).size(), 3u);
  // No temporary file is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

TEST(FileOps, TreesCopyAndRemoveWithEverythingInThem)
{
  testenv::TempDir dir;
  auto& f = plat::Files();
  ASSERT_TRUE(f.CreateDirs(dir.file("a/b/c")));
  ASSERT_TRUE(testenv::WriteText(dir.file("a/b/c/x"), "x"));
  ASSERT_TRUE(testenv::WriteText(dir.file("a/top"), "t"));
  // A link to the root makes following it costly: a copy would take in the whole file system, and
  // a removal would reach outside the tree.
  fs::create_symlink("/", dir.file("a/root-link"));

  ASSERT_TRUE(f.CopyTree(dir.file("a"), dir.file("copy/deeper")));
  EXPECT_TRUE(testenv::FileExists(dir.file("copy/deeper/b/c/x")));
  EXPECT_TRUE(fs::is_symlink(dir.file("copy/deeper/root-link")));
  // A copy into the tree itself is refused.
  EXPECT_FALSE(f.CopyTree(dir.file("a"), dir.file("a/b/inner")));
  EXPECT_EQ(plat::LastError(), uint32_t(EINVAL));
  EXPECT_FALSE(testenv::FileExists(dir.file("a/b/inner")));

  ASSERT_TRUE(f.RemoveTree(dir.file("copy")));
  EXPECT_FALSE(testenv::FileExists(dir.file("copy")));
  EXPECT_TRUE(testenv::FileExists("/"));  // the link was removed, not followed
  EXPECT_FALSE(f.RemoveTree(dir.file("copy")));
  EXPECT_EQ(plat::LastError(), uint32_t(ENOENT));
  EXPECT_FALSE(f.RemoveDir(dir.file("a")));  // not empty
  EXPECT_FALSE(f.RemoveFile(dir.file("a")));  // a folder
  EXPECT_TRUE(f.RemoveFile(dir.file("a/top")));
}

TEST(FileOps, FailingFileOpsFailsTheNamedCallsAndChangesNothing)
{
  testenv::TempDir dir;
  ASSERT_TRUE(plat::Files().CreateDirs(dir.file("keep/sub")));
  ASSERT_TRUE(plat::Files().CreateDirs(dir.file("gone")));
  FailingFileOps failing;
  // The rule applies to paths with "keep" in them; other removals go through to the real file
  // system, as "gone" does below.
  failing.FailOn(FailingFileOps::kRemoveTree, "keep");
  // The empty name fits every path, and the 1 lets one call pass before the error is given.
  failing.FailOn(FailingFileOps::kCopyFile, "", 1, EACCES);  // the second copy fails
  ASSERT_TRUE(testenv::WriteText(dir.file("f"), "f"));
  {
    plat::ScopedFiles scope(failing);
    auto& f = plat::Files();
    EXPECT_EQ(&f, &failing);
    EXPECT_FALSE(f.RemoveTree(dir.file("keep")));
    // EIO is the error when FailOn isn't given one.
    EXPECT_EQ(plat::LastError(), uint32_t(EIO));
    EXPECT_TRUE(testenv::FileExists(dir.file("keep/sub")));
    EXPECT_TRUE(f.RemoveTree(dir.file("gone")));
    EXPECT_TRUE(f.CopyFile(dir.file("f"), dir.file("g")));
    EXPECT_FALSE(f.CopyFile(dir.file("f"), dir.file("h")));
    EXPECT_EQ(plat::LastError(), uint32_t(EACCES));
    EXPECT_FALSE(testenv::FileExists(dir.file("h")));
    // The refused call and the one that went through both count.
    EXPECT_EQ(failing.Calls(FailingFileOps::kRemoveTree), 2);
  }
  EXPECT_NE(&plat::Files(), &failing);
  // With the block ended, the real operations are back and can remove the folder that the failing
  // call left whole.
  EXPECT_TRUE(plat::Files().RemoveTree(dir.file("keep")));
}

// Process-wide objects made before the first file operation (the project
// manager is one) still use the file system from their destructors at exit.
TEST(FileOpsDeathTest, StayUsableFromDestructorsAtExit)
{
  // In this style the child starts the test program afresh and runs just this test, so no earlier
  // test has used Files() before the object below is made.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        static struct Late {
          // Static objects are destroyed in the reverse order of their making. This one is
          // finished before the first Stat, so anything Files() made at that call and destroyed at
          // exit would already be gone when this destructor runs.
          ~Late()
          {
            FileEntry entry;
            if (plat::Files().Stat("/", entry))
              std::fputs("still there\n", stderr);
          }
        } late;
        (void)late;
        FileEntry entry;
        plat::Files().Stat("/", entry);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "still there");
}
