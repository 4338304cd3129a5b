#include <gtest/gtest.h>

#include <filesystem>

#include "platFileOps.h"
#include "prjTestUtil.h"

namespace fs = std::filesystem;
using namespace prjtest;

namespace {

struct Attach : Workspace {
  Attach()
  {
    EXPECT_EQ(Create("Trip"), PRJ_OK);
    folder = Project("Trip") + "/attachfile";
  }
  std::string Add(const std::string& name, const std::string& content)
  {
    fs::create_directories(dir.file("in"));
    testenv::WriteText(dir.file("in/" + name), content);
    return A(mgr.AddAttachFile(W(dir.file("in/" + name)).c_str()));
  }
  std::string Path(const std::string& name) { return A(mgr.GetAttachFilePath(W(name).c_str())); }
  void Reopen()
  {
    int code = -1;
    // Save As and back keeps the folder's content but opens it anew.
    mgr.SaveProjectAs(u"Other", code);
    mgr.SaveProjectAs(u"Trip", code);
    folder = Project("Trip") + "/attachfile";
  }
  std::string folder;
};

}  // namespace

TEST(prjAttachFiles, LookupsIgnoreLetterCaseAndFindTheFileOnDisk)
{
  Attach a;
  EXPECT_EQ(a.mgr.GetAttachFiles().GetCount(), 0);
  EXPECT_TRUE(a.Path("anything").empty());

  testenv::WriteText(a.folder + "/Notes.TXT", "n");
  // Put in while the project is open: known only after the next save.
  EXPECT_TRUE(a.Path("notes.txt").empty());
  a.mgr.SetModified(true);
  ASSERT_EQ(a.mgr.SaveProject(), PRJ_OK);
  EXPECT_EQ(a.Path("notes.txt"), a.folder + "/Notes.TXT");
  EXPECT_TRUE(a.mgr.IsAttachNameTaken(u"NOTES.txt"));
  a.Reopen();
  EXPECT_EQ(a.Path("NOTES.TXT"), a.folder + "/Notes.TXT");
}

TEST(prjAttachFiles, AddingDeletingAndCommitting)
{
  Attach a;
  EXPECT_EQ(a.Add("map.png", "1"), "map.png");
  EXPECT_EQ(a.Add("map.png", "2"), "map1.png");
  EXPECT_EQ(a.Add("MAP.png", "3"), "MAP2.png");
  EXPECT_EQ(a.Add("notes", "4"), "notes");
  EXPECT_TRUE(A(a.mgr.AddAttachFile(W(a.dir.file("in")).c_str())).empty());  // a folder
  EXPECT_TRUE(A(a.mgr.AddAttachFile(W(a.dir.file("in/none")).c_str())).empty());
  EXPECT_EQ(Read(a.Path("map1.png")), "2");

  // A copy that fails adds nothing.
  plat::FailingFileOps failing;
  failing.FailOn(plat::FailingFileOps::kCopyFile);
  {
    plat::ScopedFiles scope(failing);
    EXPECT_EQ(a.Add("lost.txt", "x"), "");
  }
  EXPECT_FALSE(a.mgr.IsAttachNameTaken(u"lost.txt"));

  a.mgr.SetModified(true);
  ASSERT_EQ(a.mgr.SaveProject(), PRJ_OK);
  EXPECT_EQ(a.mgr.GetAttachFiles().GetCount(), 4);

  // Deleting hides the name at once and the file at the next commit; the
  // name can be given out again.
  EXPECT_TRUE(a.mgr.DeleteAttachFile(u"MAP1.PNG"));
  EXPECT_FALSE(a.mgr.DeleteAttachFile(u"none"));
  EXPECT_TRUE(a.Path("map1.png").empty());
  EXPECT_TRUE(fs::exists(a.folder + "/map1.png"));
  // A deleted file without extension whose name is the title of a live one:
  // the commit takes the file of exactly that name.
  EXPECT_TRUE(a.mgr.DeleteAttachFile(u"notes"));
  EXPECT_EQ(a.Add("notes.txt", "5"), "notes.txt");

  fs::create_directories(a.dir.file("copy"));
  EXPECT_TRUE(a.mgr.CopyAttachFilesTo(W(a.dir.file("copy")).c_str()));
  EXPECT_EQ(Names(a.dir.file("copy")), (std::set<std::string>{"map.png", "MAP2.png", "notes.txt"}));

  a.mgr.SetModified(true);
  ASSERT_EQ(a.mgr.SaveProject(), PRJ_OK);
  EXPECT_EQ(Names(a.folder), (std::set<std::string>{"map.png", "MAP2.png", "notes.txt"}));
  EXPECT_EQ(a.Add("map1.png", "6"), "map1.png");
  EXPECT_EQ(a.mgr.GetAttachFiles().GetTag(a.mgr.GetAttachFiles().GetCount() - 1), 1);
}
