/*
 * Checks a growable list of name, value and tag rows, and the path and folder helpers that fill it
 * or work on the same kind of names. Paths go in as UTF-16 through W and come back as UTF-8
 * through A. Only the listing test builds files on disk: one small tree in a temporary folder,
 * which the listing, matching, resolving and renaming helpers are then asked about in turn.
 */
#include "NameList.h"

#include "kyUnicode.h"
#include "testEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

std::u16string W(const std::string& s) { return kyUtf8ToWcs(s.c_str()); }
std::string A(const kyWStr_C& s) { return kyWcsToUtf8(s.GetBuffer()); }

}  // namespace

TEST(NameList, GrowsByDoublingAndGuardsIndexes)
{
  NameList_C list;
  EXPECT_EQ(list.GetCapacity(), 0);
  std::vector<int> capacities;
  // 65 rows are the fewest that cross two doublings: the 1st add allocates 32, the 33rd needs 64
  // and the 65th needs 128.
  for (int i = 0; i < 65; ++i) {
    list.Add(W("n" + std::to_string(i)).c_str(), i % 2 ? u".x" : nullptr);
    if (i == 0 || i == 32 || i == 64) capacities.push_back(list.GetCapacity());
  }
  EXPECT_EQ(capacities, (std::vector<int>{32, 64, 128}));
  EXPECT_EQ(A(list.GetName(64)), "n64");
  EXPECT_EQ(A(list.GetValue(1)), ".x");
  EXPECT_EQ(A(list.GetValue(0)), "");
  EXPECT_EQ(list.GetTag(64), 0);

  // The count is one past the last row. Reads there give -1 or an empty name, so -1 can be told
  // from the 0 of a fresh row.
  int n = list.GetCount();
  EXPECT_EQ(list.GetTag(n), -1);
  EXPECT_EQ(list.GetTag(-1), -1);
  EXPECT_TRUE(list.GetName(n).IsEmpty());
  list.SetTag(n, 5);  // ignored
  list.SetAt(n, u"x", u"y");
  // The tag is set first because SetAt must replace name and value but leave the tag alone.
  list.SetTag(3, 2);
  list.SetAt(3, u"renamed", u".r");
  EXPECT_EQ(list.GetTag(3), 2);
  EXPECT_EQ(A(list.GetName(3)), "renamed");

  // Reset drops the rows and takes exactly the asked capacity, even below the 128 held before.
  EXPECT_EQ(list.Reset(7), 7);
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.GetCapacity(), 7);
}

TEST(NameList, JoinAndTrailingSeparator)
{
  EXPECT_EQ(A(prjJoinPath(u"/w/A", u"B", 0)), "/w/A/B");
  EXPECT_EQ(A(prjJoinPath(u"/w/A/", u"B", 0)), "/w/A/B");
  EXPECT_EQ(A(prjJoinPath(u"/w/A", u"B", 1)), "/w/A/B/");
  EXPECT_EQ(A(prjJoinPath(u"C:\\A\\", u"B", 1)), "C:/A/B/");
  EXPECT_EQ(A(prjSetTrailingSlash(u"/w/A//", 0)), "/w/A");
  EXPECT_EQ(A(prjSetTrailingSlash(u"/w/A", 1)), "/w/A/");
  // The root keeps its slash, as stripping it would leave an empty path.
  EXPECT_EQ(A(prjSetTrailingSlash(u"/", 0)), "/");
}

TEST(NameList, ListingsAndLookups)
{
  testenv::TempDir dir;
  const std::string d = dir.path();
  fs::create_directories(d + "/Trip.2010");
  fs::create_directories(d + "/Plain");
  testenv::WriteText(d + "/a.png", "x");
  testenv::WriteText(d + "/b", "x");
  testenv::WriteText(d + "/icon.png", "x");
  const std::u16string wd = W(d);

  NameList_C list;
  // With 0 as last argument a name is split at its dot, for folders too: "Trip.2010" gives "Trip"
  // and ".2010".
  ASSERT_EQ(prjListSubFolders(wd.c_str(), list, 0), 2);
  EXPECT_EQ(A(list.GetName(1)), "Trip");
  EXPECT_EQ(A(list.GetValue(1)), ".2010");
  EXPECT_EQ(A(list.GetValue(0)), "");

  // The list still holds two folders here; a listing replaces the old rows.
  ASSERT_EQ(prjListFiles(W(d + "/").c_str(), list, 0), 3);
  EXPECT_EQ(A(list.GetName(0)), "a");
  EXPECT_EQ(A(list.GetValue(0)), ".png");
  EXPECT_EQ(A(list.GetName(1)), "b");
  EXPECT_EQ(A(list.GetValue(1)), "");
  // The last argument says whether the extension takes part in the comparison.
  EXPECT_TRUE(prjFileExistsInFolder(wd.c_str(), u"icon.png", 1));
  EXPECT_FALSE(prjFileExistsInFolder(wd.c_str(), u"icon.png", 0));
  EXPECT_TRUE(prjFileExistsInFolder(wd.c_str(), u"icon", 0));

  // Exact comparisons: names are case-sensitive here.
  EXPECT_TRUE(prjSubFolderExists(wd.c_str(), u"Trip.2010"));
  EXPECT_FALSE(prjSubFolderExists(wd.c_str(), u"Trip"));
  EXPECT_FALSE(prjSubFolderExists(wd.c_str(), u"trip.2010"));
  // ... while resolving finds the spelling on disk.
  EXPECT_EQ(A(prjResolveSubFolder(wd.c_str(), u"trip.2010")), "Trip.2010");
  EXPECT_EQ(A(prjResolveFile(wd.c_str(), u"ICON.PNG")), "icon.png");
  EXPECT_TRUE(prjResolveSubFolder(wd.c_str(), u"icon.png").IsEmpty());

  EXPECT_EQ(A(prjFindFileInFolder(W(d + "/").c_str(), u"icon")), d + "/icon.png");
  EXPECT_EQ(A(prjFindFileInFolder(W(d + "/").c_str(), u"icon.png")), d + "/icon.png");
  EXPECT_TRUE(prjFindFileInFolder(W(d + "/").c_str(), u"Icon").IsEmpty());

  kyWStr_C name(u"unchanged");
  EXPECT_TRUE(prjGetLastFolderName(W(d + "/Trip.2010/").c_str(), name));
  EXPECT_EQ(A(name), "Trip.2010");
  EXPECT_TRUE(prjGetLastFolderName(W(d + "/Plain").c_str(), name));
  EXPECT_EQ(A(name), "Plain");
  // A file or a missing path fails and leaves the output as it was, hence "Plain" below.
  EXPECT_FALSE(prjGetLastFolderName(W(d + "/a.png").c_str(), name));
  EXPECT_FALSE(prjGetLastFolderName(W(d + "/missing").c_str(), name));
  EXPECT_EQ(A(name), "Plain");

  EXPECT_EQ(A(prjReplaceFileTitle(W(d + "/a.png").c_str(), u"z")), d + "/z.png");
  EXPECT_EQ(A(prjReplaceFileTitle(W(d + "/b").c_str(), u"z")), d + "/z");
  // Folder and extension are kept only for a file that exists; otherwise the bare new title comes
  // back.
  EXPECT_EQ(A(prjReplaceFileTitle(W(d + "/missing.png").c_str(), u"z")), "z");

  prjEnsureFolder(W(d + "/New/").c_str());
  EXPECT_TRUE(fs::is_directory(d + "/New"));
  prjEnsureFolder(W(d + "/x/y").c_str());  // parent missing: stays missing
  EXPECT_FALSE(fs::exists(d + "/x"));
  EXPECT_EQ(prjListFiles(W(d + "/missing/").c_str(), list, 1), 0);
}

TEST(NameList, ArchiveEntryNamesStayInsideTheTarget)
{
  struct Case {
    const char16_t* name;
    const char* target;  // nullptr: refused
  } cases[] = {
      {u"obuser.poi", "/t/obuser.poi"},
      {u"icon\\flag.png", "/t/icon/flag.png"},
      {u"icon/", "/t/icon"},
      {u"./a//b", "/t/a/b"},
      {u"a..b", "/t/a..b"},
      {u"", nullptr},
      {u".", nullptr},
      {u"..", nullptr},
      {u"../x", nullptr},
      {u"a\\..\\..\\x", nullptr},
      {u"/etc/passwd", nullptr},
      {u"\\x", nullptr},
      {u"C:x", nullptr},
      {u"c:\\x", nullptr},
  };
  // Empty and "." parts are dropped and both slashes separate, so "./a//b" becomes "/t/a/b". Dots
  // inside a name, as in "a..b", are no step upwards.
  for (const Case& c : cases) {
    kyPath_C target;
    bool ok = prjEntryTarget(u"/t/", c.name, target);
    EXPECT_EQ(ok, c.target != nullptr) << A(kyWStr_C(c.name));
    // EXPECT_EQ does not stop the test, so a null target must be kept from the string comparison.
    if (ok && c.target) {
      EXPECT_EQ(A(target), c.target);
    }
  }
}
