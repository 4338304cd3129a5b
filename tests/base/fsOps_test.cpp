#include "fsOps.h"
#include "kyUnicode.h"
#include "platFileOps.h"
#include "testEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using testenv::FileExists;

namespace {

std::u16string W(const std::string& s)
{
  return kyUtf8ToWcs(s.c_str());
}

std::string Read(const std::string& path)
{
  auto b = testenv::ReadBytes(path);
  return std::string(b.begin(), b.end());
}

// A folder with files and sub-folders to work on.
class FsOps : public ::testing::Test {
protected:
  void SetUp() override
  {
    for (const char* d : {"src/sub", "src/folder.txt", "only/x1", "only/x2", "empty", "dst"})
      ASSERT_TRUE(plat::Files().CreateDirs(P(d)));
    for (const char* f : {"src/a.txt", "src/b.txt", "src/c.bin", "src/sub/deep.txt"})
      ASSERT_TRUE(testenv::WriteText(P(f), f));
  }
  std::string P(const std::string& rel) const { return dir_.file(rel); }
  std::u16string WP(const std::string& rel) const { return W(P(rel)); }

  testenv::TempDir dir_;
};

}  // namespace

TEST(FsText, ParentPathsAndDriveRoots)
{
  struct Parent {
    const char16_t *a, *b;
    bool parent;
  } parents[] = {
    {u"C:\\a", u"C:\\A\\b", true}, {u"C:\\a", u"C:\\ab", false}, {u"C:\\a", u"C:\\a", false},
    {u"C:\\a", u"C:\\a\\", false},  // one longer is not enough
    {u"/home/u", u"/home/u/x", true}, {u"/home/U", u"/home/u/x", true}, {u"/home/u", u"/home/ux", false},
    {u"", u"/x", true},             {nullptr, u"/x", true},         {u"/a", nullptr, false},
  };
  for (const Parent& c : parents)
    EXPECT_EQ(fsIsParentPath(c.a, c.b), c.parent)
      << (c.a ? kyWcsToUtf8(c.a) : "null") << " " << (c.b ? kyWcsToUtf8(c.b) : "null");

  struct Root {
    const char16_t* path;
    kyWChar letter;
  } roots[] = {
    {u"c:\\", u'c'}, {u"C:", u'C'}, {u"Z:/", u'Z'}, {u"C:\\x", 0}, {u"1:", 0}, {u"/", 0}, {u"", 0}, {nullptr, 0},
  };
  for (const Root& c : roots)
    EXPECT_EQ(fsIsDriveRoot(c.path), c.letter) << (c.path ? kyWcsToUtf8(c.path) : "null");
}

TEST_F(FsOps, MatchKindAndRefusalOfFolderOnlyPatterns)
{
  struct Case {
    const char* pattern;
    int kind;
  } cases[] = {
    {"src/*.txt", 2}, {"src/a.txt", 2}, {"src/sub*", 1}, {"only/*", 1}, {"empty/*", 1},  // "." and ".."
    {"empty/*.txt", 0}, {"src", 1}, {"src/*.zzz", 0}, {"missing/*", 0}, {"missing", 0}, {"src/*", 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fsMatchKind(WP(c.pattern).c_str()), c.kind) << c.pattern;
  EXPECT_EQ(fsMatchKind(u""), 0);

  plat::SetLastError(0);
  EXPECT_FALSE(fsDeleteFiles(WP("only/*").c_str(), true));
  EXPECT_EQ(plat::LastError(), FS_ERROR_ONLY_FOLDERS);
  EXPECT_TRUE(FileExists(P("only/x1")));
  plat::SetLastError(0);
  EXPECT_FALSE(fsCopyFiles(WP("src/sub*").c_str(), WP("dst").c_str(), true));
  EXPECT_EQ(plat::LastError(), FS_ERROR_ONLY_FOLDERS);
  EXPECT_FALSE(fsRenameFiles(WP("src/sub").c_str(), u"x", true));
  EXPECT_EQ(plat::LastError(), FS_ERROR_ONLY_FOLDERS);

  // A pattern that matches nothing is tried, and fails.
  EXPECT_FALSE(fsDeleteFiles(WP("src/*.zzz").c_str(), true));
  EXPECT_EQ(plat::LastError(), uint32_t(ENOENT));
}

TEST_F(FsOps, DeleteAndRenameFiles)
{
  // Files only: the folder "folder.txt" matches the mask but stays.
  EXPECT_TRUE(fsDeleteFiles(WP("src/*.TXT").c_str(), true));
  EXPECT_FALSE(FileExists(P("src/a.txt")));
  EXPECT_FALSE(FileExists(P("src/b.txt")));
  EXPECT_TRUE(FileExists(P("src/c.bin")));
  EXPECT_TRUE(FileExists(P("src/folder.txt")));

  EXPECT_TRUE(fsRenameFiles(WP("src/c.bin").c_str(), u"d.bin", false));
  EXPECT_TRUE(FileExists(P("src/d.bin")));
  ASSERT_TRUE(testenv::WriteText(P("src/e.bin"), "e"));
  EXPECT_FALSE(fsRenameFiles(WP("src/e.bin").c_str(), u"d.bin", true));  // never over another file
  EXPECT_EQ(plat::LastError(), uint32_t(EEXIST));
  EXPECT_EQ(Read(P("src/d.bin")), "src/c.bin");
  EXPECT_FALSE(fsRenameFiles(WP("src/*.bin").c_str(), u"f.bin", true));  // one file at a time
  EXPECT_TRUE(fsRenameFiles(WP("src/e.bin").c_str(), WP("dst/e2.bin").c_str(), true));
  EXPECT_TRUE(FileExists(P("dst/e2.bin")));
}

TEST_F(FsOps, CopyFilesFollowsTheDestinationRules)
{
  // One file to a new path: the missing folders are made.
  EXPECT_TRUE(fsCopyFiles(WP("src/a.txt").c_str(), WP("new/deeper/renamed.txt").c_str(), true));
  EXPECT_EQ(Read(P("new/deeper/renamed.txt")), "src/a.txt");
  // One file to an existing folder goes in under its own name; an existing file is replaced.
  ASSERT_TRUE(testenv::WriteText(P("dst/a.txt"), "old"));
  EXPECT_TRUE(fsCopyFiles(WP("src/a.txt").c_str(), WP("dst").c_str(), true));
  EXPECT_EQ(Read(P("dst/a.txt")), "src/a.txt");
  // One file over another file.
  EXPECT_TRUE(fsCopyFiles(WP("src/b.txt").c_str(), WP("dst/a.txt").c_str(), false));
  EXPECT_EQ(Read(P("dst/a.txt")), "src/b.txt");
  // Several files into a folder that is made; sub-folders are left out.
  EXPECT_TRUE(fsCopyFiles(WP("src/*").c_str(), WP("many").c_str(), true));
  EXPECT_TRUE(FileExists(P("many/c.bin")));
  EXPECT_FALSE(FileExists(P("many/sub")));
  EXPECT_FALSE(fsCopyFiles(WP("src/*.txt").c_str(), WP("src/c.bin").c_str(), true));  // not a folder
  EXPECT_FALSE(fsCopyFiles(WP("src/a.txt").c_str(), WP("src/a.txt").c_str(), true));  // onto itself
  EXPECT_EQ(Read(P("src/a.txt")), "src/a.txt");
  EXPECT_FALSE(fsCopyFiles(WP("src/none.txt").c_str(), WP("dst").c_str(), true));
}

TEST_F(FsOps, CopyAndMoveTrees)
{
  // A tree to a new path becomes that path; to an existing folder it goes inside.
  EXPECT_TRUE(fsCopyTree(WP("src").c_str(), WP("copy").c_str(), true));
  EXPECT_EQ(Read(P("copy/sub/deep.txt")), "src/sub/deep.txt");
  EXPECT_TRUE(fsCopyTree(WP("src/").c_str(), WP("dst").c_str(), true));
  EXPECT_TRUE(FileExists(P("dst/src/sub/deep.txt")));
  EXPECT_FALSE(fsCopyTree(WP("src").c_str(), WP("src/sub").c_str(), true));  // into itself
  EXPECT_FALSE(FileExists(P("src/sub/src")));

  EXPECT_TRUE(fsMoveTree(WP("copy").c_str(), WP("moved").c_str(), true));
  EXPECT_FALSE(FileExists(P("copy")));
  EXPECT_TRUE(FileExists(P("moved/sub/deep.txt")));
  // Onto a folder that already holds one of that name: the two are merged.
  ASSERT_TRUE(plat::Files().CreateDirs(P("target/moved/other")));
  EXPECT_TRUE(fsMoveTree(WP("moved").c_str(), WP("target").c_str(), true));
  EXPECT_FALSE(FileExists(P("moved")));
  EXPECT_TRUE(FileExists(P("target/moved/sub/deep.txt")));
  EXPECT_TRUE(FileExists(P("target/moved/other")));
  // A pattern moves every match into the folder.
  EXPECT_TRUE(fsMoveTree(WP("src/*.txt").c_str(), WP("texts").c_str(), true));
  EXPECT_TRUE(FileExists(P("texts/a.txt")));
  EXPECT_FALSE(FileExists(P("src/a.txt")));

  EXPECT_TRUE(fsDeleteTree(WP("target").c_str(), true));
  EXPECT_FALSE(FileExists(P("target")));
  EXPECT_FALSE(fsDeleteTree(WP("target").c_str(), true));
  EXPECT_EQ(plat::LastError(), uint32_t(ENOENT));
  EXPECT_FALSE(fsDeleteTree(u"/", true));
  EXPECT_FALSE(fsDeleteTree(u"", true));
}

TEST_F(FsOps, LongPathsAreTakenWholeNeverCut)
{
  // A folder whose path is exactly 260 characters: cutting "<it>/child" at
  // 260 would name the folder itself.
  std::string parent = P("");
  while (parent.size() < 260 - 101)
    parent += std::string(100, 'p') + "/";
  parent += std::string(260 - parent.size(), 'q');
  ASSERT_EQ(parent.size(), 260u);
  ASSERT_TRUE(plat::Files().CreateDirs(parent + "/child/inner"));
  ASSERT_TRUE(testenv::WriteText(parent + "/sibling", "s"));

  EXPECT_TRUE(fsCopyTree(W(parent + "/child").c_str(), W(parent + "/child-copy").c_str(), true));
  EXPECT_TRUE(FileExists(parent + "/child-copy/inner"));
  EXPECT_TRUE(fsMoveTree(W(parent + "/child-copy").c_str(), W(parent + "/child-moved").c_str(), true));
  EXPECT_TRUE(fsDeleteTree(W(parent + "/child").c_str(), true));
  EXPECT_FALSE(FileExists(parent + "/child"));
  EXPECT_TRUE(FileExists(parent + "/sibling"));
  EXPECT_TRUE(fsDeleteFiles(W(parent + "/sibling").c_str(), true));
  EXPECT_TRUE(FileExists(parent + "/child-moved/inner"));
}

TEST_F(FsOps, InjectedFailuresAreReportedAndLoseNothing)
{
  plat::FailingFileOps failing;
  plat::ScopedFiles scope(failing);

  failing.FailOn(plat::FailingFileOps::kRemoveTree, "src");
  EXPECT_FALSE(fsDeleteTree(WP("src").c_str(), true));
  EXPECT_EQ(plat::LastError(), uint32_t(EIO));
  EXPECT_TRUE(FileExists(P("src/a.txt")));
  failing.Clear();

  // Another file system: the move copies, then removes the source.
  failing.FailOn(plat::FailingFileOps::kRename, "", 0, EXDEV);
  EXPECT_TRUE(fsMoveTree(WP("src").c_str(), WP("elsewhere").c_str(), true));
  EXPECT_TRUE(FileExists(P("elsewhere/sub/deep.txt")));
  EXPECT_FALSE(FileExists(P("src")));
  EXPECT_EQ(failing.Calls(plat::FailingFileOps::kCopyTree), 1);
  // When that copy fails the source stays.
  failing.FailOn(plat::FailingFileOps::kCopyTree, "", 0, ENOSPC);
  EXPECT_FALSE(fsMoveTree(WP("elsewhere").c_str(), WP("third").c_str(), true));
  EXPECT_EQ(plat::LastError(), uint32_t(ENOSPC));
  EXPECT_TRUE(FileExists(P("elsewhere/sub/deep.txt")));
  failing.Clear();

  // The second file of a pattern copy fails: the operation stops and says so.
  failing.FailOn(plat::FailingFileOps::kCopyFile, "", 1, EACCES);
  EXPECT_FALSE(fsCopyFiles(WP("elsewhere/*").c_str(), WP("dst").c_str(), true));
  EXPECT_EQ(plat::LastError(), uint32_t(EACCES));
  EXPECT_TRUE(FileExists(P("dst/a.txt")));
  EXPECT_FALSE(FileExists(P("dst/b.txt")));
  failing.Clear();

  failing.FailOn(plat::FailingFileOps::kCreateDir);
  EXPECT_EQ(fsCreateDir(WP("newdir").c_str()), 0);
  EXPECT_FALSE(FileExists(P("newdir")));
}

TEST_F(FsOps, ThinWrappers)
{
  EXPECT_NE(fsCreateDir(WP("made").c_str()), 0);
  EXPECT_EQ(fsCreateDir(WP("made").c_str()), 0);
  EXPECT_EQ(fsGetAttributes(WP("made").c_str()), plat::kAttrDirectory);
  EXPECT_NE(fsRemoveDir(WP("made").c_str()), 0);
  EXPECT_EQ(fsRemoveDir(WP("src").c_str()), 0);  // not empty
  EXPECT_EQ(fsGetAttributes(WP("made").c_str()), plat::kInvalidAttributes);
  EXPECT_NE(fsSetAttributes(WP("src/a.txt").c_str(), plat::kAttrReadOnly), 0);
  EXPECT_EQ(fsGetAttributes(WP("src/a.txt").c_str()), plat::kAttrArchive | plat::kAttrReadOnly);
  EXPECT_NE(fsSetAttributes(WP("src/a.txt").c_str(), plat::kAttrArchive), 0);
  EXPECT_EQ(fsGetAttributes(WP("src/a.txt").c_str()), plat::kAttrArchive);
  EXPECT_EQ(fsSetAttributes(WP("missing").c_str(), 0), 0);
}

// These change the current folder, so each runs in a process of its own.
TEST_F(FsOps, DeletingTheTreeThatHoldsTheCurrentFolderLeavesItFirst)
{
  const std::string root = P("");
  EXPECT_EXIT(
    {
      if (chdir(P("src/sub").c_str()) != 0)
        std::_Exit(10);
      if (!fsDeleteTree(WP("src").c_str(), true))
        std::_Exit(11);
      if (FileExists(P("src")))
        std::_Exit(12);
      // Now in the tree's parent, the test folder itself.
      std::_Exit(plat::Files().CurrentDir() + "/" == root ? 0 : 13);
    },
    ::testing::ExitedWithCode(0), "");
  SetUp();  // the child above really deleted the tree
  EXPECT_EXIT(
    {
      if (chdir(P("src/sub").c_str()) != 0)
        std::_Exit(10);
      if (!fsMoveTree(WP("src").c_str(), WP("dst").c_str(), true))
        std::_Exit(11);
      if (!FileExists(P("dst/src/sub/deep.txt")))
        std::_Exit(12);
      std::_Exit(plat::Files().CurrentDir() + "/" == root ? 0 : 13);
    },
    ::testing::ExitedWithCode(0), "");
}

TEST_F(FsOps, ChdirUpStopsBelowTheRoot)
{
  EXPECT_EXIT(
    {
      kyWStr_C path;
      if (chdir(P("src/sub").c_str()) != 0)
        std::_Exit(10);
      if (!fsChdirUp(&path) || std::u16string(path.GetBuffer()) != WP("src"))
        std::_Exit(11);
      if (plat::Files().CurrentDir() != P("src"))
        std::_Exit(12);
      if (chdir("/tmp") != 0)
        std::_Exit(13);
      // From a top-level folder the parent would be the root: no change.
      if (fsChdirUp(&path) || !path.IsEmpty() || plat::Files().CurrentDir() != "/tmp")
        std::_Exit(14);
      if (chdir("/") != 0 || fsChdirUp(nullptr))
        std::_Exit(15);
      // Deleting a tree beside the current folder climbs to their common parent.
      if (chdir(P("dst").c_str()) != 0 || !fsDeleteTree(WP("empty").c_str(), true))
        std::_Exit(16);
      std::_Exit(plat::Files().CurrentDir() + "/" == P("") ? 0 : 17);
    },
    ::testing::ExitedWithCode(0), "");
}
