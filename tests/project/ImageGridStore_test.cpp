#include "ImageGridStore.h"

#include "kyUnicode.h"
#include "testEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

std::u16string W(const std::string& s) { return kyUtf8ToWcs(s.c_str()); }
std::string A(const kyWStr_C& s) { return kyWcsToUtf8(s.GetBuffer()); }

std::set<std::string> Names(const std::string& folder)
{
  std::set<std::string> out;
  if (!fs::is_directory(folder)) return out;
  for (auto& e : fs::directory_iterator(folder)) out.insert(e.path().filename().string());
  return out;
}

// A grid folder holding one file, so tests can tell grids apart.
void MakeGrid(const std::string& folder, const std::string& marker)
{
  fs::create_directories(folder);
  ASSERT_TRUE(testenv::WriteText(folder + "/" + marker, marker));
}

// A store over a project's "imagegrid": one folder for saved and working, as
// the project manager sets it, or two apart.
struct Store {
  explicit Store(bool oneFolder)
      : saved(dir.file("saved/imagegrid")), working(oneFolder ? saved : dir.file("work/imagegrid"))
  {
    fs::create_directories(dir.file("saved"));
    fs::create_directories(dir.file("work"));
    store.SetMode(1);
    store.SetSavedFolder(W(saved + "/").c_str());
    store.SetWorkingFolder(W(working).c_str());
  }
  std::string Alloc(const std::string& imagePath) { return A(store.AllocateName(W(imagePath).c_str())); }
  std::string Folder(const std::string& name, bool byTitle)
  {
    return A(store.GetFolderPath(W(name).c_str(), byTitle));
  }

  testenv::TempDir dir;
  std::string saved, working;
  ImageGridStore_C store;
};

}  // namespace

TEST(ImageGridStore, NamesAreUniqueWithoutRegardToCase)
{
  Store s(false);
  EXPECT_TRUE(fs::is_directory(s.saved));  // made by SetSavedFolder
  EXPECT_EQ(s.Alloc("/pics/Area.jpg"), "Area");
  EXPECT_EQ(s.Alloc("C:\\maps\\Area.png"), "Area1");
  EXPECT_EQ(s.Alloc("/other/area.TIF"), "area2");
  EXPECT_EQ(s.Alloc("/x/Trip.2010.png"), "Trip.2010");
  EXPECT_TRUE(s.store.IsDirty());
  EXPECT_EQ(Names(s.working), (std::set<std::string>{"Area", "Area1", "area2", "Trip.2010"}));
  // Added grids live in the working folder until the commit.
  EXPECT_EQ(s.Folder("AREA1", false), s.working + "/Area1");
  EXPECT_TRUE(s.store.IsNameTaken(u"trip.2010", false));
  // An allocated grid's title is its whole name, dots and all.
  EXPECT_FALSE(s.store.IsNameTaken(u"Trip", true));

  // Titles that would name the grid root or its parent are refused.
  for (const char* bad : {"/x/.png", "/x/..png", "/x/...png", ""}) EXPECT_EQ(s.Alloc(bad), "") << bad;
  EXPECT_EQ(Names(s.working).size(), 4u);
}

TEST(ImageGridStore, LoadFindsSavedGridsByNameAndTitle)
{
  Store s(false);
  MakeGrid(s.saved + "/Area.old", "old");
  MakeGrid(s.saved + "/Lake", "lake");
  ASSERT_TRUE(testenv::WriteText(s.saved + "/notes.txt", "a file, not a grid"));
  s.store.Load();
  EXPECT_FALSE(s.store.IsDirty());
  EXPECT_EQ(s.Folder("Area.old", false), s.saved + "/Area.old");
  EXPECT_EQ(s.Folder("area", true), s.saved + "/Area.old");
  EXPECT_EQ(s.Folder("Area", false), "");
  EXPECT_EQ(s.Folder("notes.txt", false), "");
  // A saved title takes the bare name from allocation.
  EXPECT_EQ(s.Alloc("/p/area.jpg"), "area1");

  // Releasing and committing deletes the saved folder; the grid is gone.
  s.store.Release(u"LAKE", false);
  EXPECT_EQ(s.Folder("Lake", false), "");
  EXPECT_TRUE(fs::exists(s.saved + "/Lake"));  // nothing touched before the commit
  s.store.Commit();
  EXPECT_FALSE(fs::exists(s.saved + "/Lake"));
  EXPECT_TRUE(fs::exists(s.saved + "/area1"));  // the added grid was copied over
  EXPECT_TRUE(fs::exists(s.saved + "/Area.old/old"));
  EXPECT_FALSE(s.store.IsDirty());
  EXPECT_EQ(s.Folder("area1", false), s.saved + "/area1");  // now a saved grid
}

TEST(ImageGridStore, AllNamesTakenGivesNoName)
{
  Store s(true);
  MakeGrid(s.saved + "/Area", "m");
  for (int n = 1; n <= 1000; ++n) fs::create_directory(s.saved + "/Area" + std::to_string(n));
  s.store.Load();
  EXPECT_EQ(s.Alloc("/p/Area.png"), "");
  EXPECT_FALSE(s.store.IsDirty());
  EXPECT_EQ(Names(s.saved).size(), 1001u);
  // One released name comes free again.
  s.store.Release(u"Area517", false);
  EXPECT_EQ(s.Alloc("/p/Area.png"), "Area517");
}

// A name released and given out again (a map deleted, then a picture of the
// same title added before saving) must end with the new grid in the saved
// folder, whether working and saved folder are one or two, and however often
// the project is saved afterwards.
TEST(ImageGridStore, ReleasedNameGivenOutAgainKeepsTheNewGrid)
{
  for (bool oneFolder : {true, false}) {
    SCOPED_TRACE(oneFolder ? "one folder" : "two folders");
    Store s(oneFolder);
    MakeGrid(s.saved + "/Area", "old-tile");
    s.store.Load();
    s.store.Release(u"Area", true);
    ASSERT_EQ(s.Alloc("/p/Area.jpg"), "Area");
    std::string grid = s.Folder("Area", false);
    EXPECT_EQ(grid, s.working + "/Area");
    EXPECT_EQ(Names(grid), std::set<std::string>{});  // the new grid starts empty
    MakeGrid(grid, "new-tile");

    s.store.Commit();
    EXPECT_EQ(Names(s.saved + "/Area"), std::set<std::string>{"new-tile"});
    // A later save with other changes must not delete it for the old release.
    s.store.Release(u"nothing", false);
    s.store.Commit();
    EXPECT_EQ(Names(s.saved + "/Area"), std::set<std::string>{"new-tile"});
    EXPECT_EQ(s.Folder("Area", false), s.saved + "/Area");
  }
}

TEST(ImageGridStore, CopyToTakesLiveGridsFromWhereTheyLie)
{
  Store s(false);
  MakeGrid(s.saved + "/Saved", "s");
  MakeGrid(s.saved + "/Gone", "g");
  s.store.Load();
  ASSERT_EQ(s.Alloc("/p/New.png"), "New");
  MakeGrid(s.working + "/New", "n");
  s.store.Release(u"Gone", false);
  std::string target = s.dir.file("copy");
  fs::create_directories(target);
  EXPECT_TRUE(s.store.CopyTo(W(target).c_str()));
  EXPECT_EQ(Names(target), (std::set<std::string>{"Saved", "New"}));
  EXPECT_TRUE(fs::exists(target + "/New/n"));
  EXPECT_TRUE(fs::exists(target + "/Saved/s"));
  // Copying changes nothing of the store itself.
  EXPECT_TRUE(s.store.IsDirty());
  EXPECT_TRUE(fs::exists(s.saved + "/Gone"));

  // The saved folder can be moved without being made.
  s.store.SetSavedFolderPath(W(s.dir.file("moved/imagegrid")).c_str());
  EXPECT_FALSE(fs::exists(s.dir.file("moved")));
  EXPECT_EQ(s.Folder("Saved", false), s.dir.file("moved/imagegrid") + "/Saved");
}
