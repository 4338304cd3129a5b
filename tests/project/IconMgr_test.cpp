#include "IconMgr.h"

#include "kyUnicode.h"
#include "platFileOps.h"
#include "testEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

std::u16string W(const std::string& s) { return kyUtf8ToWcs(s.c_str()); }
std::string A(const kyWStr_C& s) { return kyWcsToUtf8(s.GetBuffer()); }

std::string Read(const std::string& path)
{
  auto b = testenv::ReadBytes(path);
  return std::string(b.begin(), b.end());
}

std::set<std::string> Names(const std::string& folder)
{
  std::set<std::string> out;
  if (fs::is_directory(folder))
    for (auto& e : fs::directory_iterator(folder)) out.insert(e.path().filename().string());
  return out;
}

// An application folder with a system pool, and a project whose working and
// saved folders are apart or one.
struct Pools {
  explicit Pools(bool oneFolder = false)
      : app(dir.file("app")), work(dir.file("work")), saved(oneFolder ? work : dir.file("saved"))
  {
    fs::create_directories(app + "/icon");
    fs::create_directories(work + "/icon");
    fs::create_directories(saved + "/icon");
    testenv::WriteText(app + "/icon/flag.png", "pool flag");
    testenv::WriteText(app + "/icon/pin.gif", "pool pin");
    sys.SetFolder(W(app).c_str());
  }
  void Open() { prj.SetFolders(W(work + "/").c_str(), W(saved).c_str()); }

  testenv::TempDir dir;
  std::string app, work, saved;
  SystemPoolIconMgr& sys = SystemPoolIconMgr::g_IconMgr();
  ProjectIconMgr& prj = ProjectIconMgr::g_IconMgr();
};

}  // namespace

TEST(IconMgr, SystemPoolLookupsAndChanges)
{
  Pools p;
  EXPECT_EQ(A(kyWStr_C(p.sys.GetFolder())), p.app + "/icon/");
  EXPECT_EQ(p.sys.GetKind(), IconMgr::kSystemPool);
  EXPECT_EQ(A(p.sys.GetIconPath(u"flag")), p.app + "/icon/flag.png");
  EXPECT_EQ(A(p.sys.GetIconPath(u"flag.png")), p.app + "/icon/flag.png");
  EXPECT_TRUE(p.sys.GetIconPath(u"Flag").IsEmpty());
  NameList_C list;
  EXPECT_EQ(p.sys.GetIconList(list), 2);
  EXPECT_EQ(A(list.GetName(0)), "flag.png");
  EXPECT_EQ(A(list.GetValue(0)), ".png");

  // Adding a file replaces the pool's file of that name; the name comes back
  // without extension.
  testenv::WriteText(p.dir.file("flag.png"), "new flag");
  EXPECT_TRUE(p.sys.HasIcon(W(p.dir.file("flag.png")).c_str()));
  EXPECT_EQ(A(p.sys.AddIcon(W(p.dir.file("flag.png")).c_str())), "flag");
  EXPECT_EQ(Read(p.app + "/icon/flag.png"), "new flag");
  // Picking the pool's own file leaves it as it is.
  EXPECT_EQ(A(p.sys.AddIcon(W(p.app + "/icon/flag.png").c_str())), "flag");
  EXPECT_EQ(Read(p.app + "/icon/flag.png"), "new flag");
  EXPECT_TRUE(p.sys.AddIcon(W(p.dir.file("missing.png")).c_str()).IsEmpty());

  // A failed copy keeps the old icon whole and gives no name.
  plat::FailingFileOps failing;
  failing.FailOn(plat::FailingFileOps::kCopyFile);
  {
    plat::ScopedFiles scope(failing);
    testenv::WriteText(p.dir.file("pin.gif"), "other pin");
    EXPECT_TRUE(p.sys.AddIcon(W(p.dir.file("pin.gif")).c_str()).IsEmpty());
  }
  EXPECT_EQ(Read(p.app + "/icon/pin.gif"), "pool pin");

  testenv::WriteText(p.app + "/icon/pin.png", "png pin");
  EXPECT_EQ(p.sys.RenameIcon(u"pin.gif", u"flag"), 0);  // flag.gif is free
  EXPECT_EQ(Names(p.app + "/icon"), (std::set<std::string>{"flag.png", "flag.gif", "pin.png"}));
  EXPECT_EQ(p.sys.RenameIcon(u"pin.png", u"flag"), IconMgr::kErrNameTaken);
  EXPECT_EQ(Names(p.app + "/icon"), (std::set<std::string>{"flag.png", "flag.gif", "pin.png"}));
  EXPECT_EQ(p.sys.DeleteIcon(u"pin"), 0);
  EXPECT_EQ(p.sys.DeleteIcon(u"pin"), IconMgr::kErrDelete);
}

TEST(IconMgr, ProjectPoolImportDeleteAndCommit)
{
  Pools p;
  testenv::WriteText(p.saved + "/icon/home.png", "home");
  p.Open();
  EXPECT_EQ(p.prj.GetKind(), IconMgr::kProjectPool);
  // Entries read at open are known by their full file names only.
  EXPECT_EQ(A(p.prj.GetIconPath(u"home.png")), p.saved + "/icon/home.png");
  EXPECT_TRUE(p.prj.GetIconPath(u"home").IsEmpty());
  EXPECT_FALSE(p.prj.IsDirty());

  EXPECT_EQ(A(p.prj.ImportIcon(u"flag")), "flag");
  EXPECT_EQ(A(p.prj.ImportIcon(u"flag")), "flag1");
  EXPECT_TRUE(p.prj.ImportIcon(u"nothing").IsEmpty());
  EXPECT_EQ(Names(p.work + "/icon"), (std::set<std::string>{"flag.png", "flag1.png"}));
  EXPECT_EQ(A(p.prj.GetIconPath(u"flag1")), p.work + "/icon/flag1.png");
  EXPECT_TRUE(p.prj.HasIconName(u"flag1"));

  // Deleting and importing again revives the entry under its name.
  EXPECT_EQ(p.prj.DeleteIcon(u"flag1"), 0);
  EXPECT_TRUE(p.prj.GetIconPath(u"flag1").IsEmpty());
  EXPECT_EQ(A(p.prj.ImportIcon(u"flag")), "flag1");
  EXPECT_EQ(p.prj.GetEntries().GetCount(), 3);
  EXPECT_EQ(p.prj.GetEntries().GetTag(2), ProjectIconMgr::tagAdded);

  EXPECT_EQ(p.prj.DeleteIcon(u"home.png"), 0);
  NameList_C list;
  EXPECT_EQ(p.prj.GetIconList(list), 2);
  p.prj.Commit();
  EXPECT_FALSE(p.prj.IsDirty());
  EXPECT_EQ(Names(p.saved + "/icon"), (std::set<std::string>{"flag.png", "flag1.png"}));

  // A commit with nothing changed touches nothing.
  fs::remove(p.saved + "/icon/flag.png");
  p.prj.Commit();
  EXPECT_FALSE(fs::exists(p.saved + "/icon/flag.png"));

  EXPECT_EQ(p.prj.ReplaceIcon(u"flag", u"flag1"), IconMgr::kErrIconExists);
  EXPECT_EQ(p.prj.ReplaceIcon(u"flag1", u"pin"), 0);
  EXPECT_FALSE(p.prj.HasIconName(u"flag1"));
  EXPECT_TRUE(p.prj.HasIconName(u"pin"));

  fs::create_directories(p.dir.file("copy"));
  EXPECT_TRUE(p.prj.CopyTo(W(p.dir.file("copy")).c_str()));
  EXPECT_EQ(Names(p.dir.file("copy")), (std::set<std::string>{"flag.png", "pin.gif"}));
  plat::FailingFileOps failing;
  failing.FailOn(plat::FailingFileOps::kCopyFile);
  plat::ScopedFiles scope(failing);
  EXPECT_FALSE(p.prj.CopyTo(W(p.dir.file("copy")).c_str()));
}

TEST(IconMgr, CommitKeepsAFileThatALiveIconUses)
{
  // In a project the working and the saved folder are one: a deleted icon
  // read at open (flag.png) and a new import of the pool's flag end up in one
  // file, which the commit must not delete.
  Pools p(true);
  testenv::WriteText(p.saved + "/icon/flag.png", "project flag");
  p.Open();
  p.prj.DeleteIcon(u"flag.png");
  EXPECT_EQ(A(p.prj.ImportIcon(u"flag")), "flag");
  p.prj.Commit();
  EXPECT_EQ(Read(p.saved + "/icon/flag.png"), "pool flag");
  EXPECT_EQ(A(p.prj.GetIconPath(u"flag")), p.saved + "/icon/flag.png");
}
