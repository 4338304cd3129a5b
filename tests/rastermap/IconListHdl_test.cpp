// The icon list over a real pool folder: built-in icons first, pool icons in
// the pool's order, fallbacks, and renames that must stay in the pool.
#include <gtest/gtest.h>

#include <filesystem>

#include "IconListHdl.h"
#include "IconMgr.h"
#include "kyUnicode.h"
#include "platImage.h"
#include "rmapTestUtil.h"
#include "testEnv.h"

namespace {

namespace fs = std::filesystem;

class IconList : public ::testing::Test {
protected:
  testenv::TempDir dir;
  SystemPoolIconMgr& pool = SystemPoolIconMgr::g_IconMgr();
  std::string icons;

  void SetUp() override
  {
    icons = dir.file("app/icon");
    fs::create_directories(icons);
    pool.SetFolder(kyUtf8ToWcs(dir.file("app").c_str()).c_str());
  }
  std::vector<std::string> PoolFiles()
  {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(icons))
      out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(IconList, BuiltInsFirstThenThePoolAndFallbacks)
{
  ASSERT_TRUE(rmaptest::WritePng(icons + "/a.png", 16, 16, 255, 0, 0));
  // White is the mask colour: a white pixel becomes transparent.
  ASSERT_TRUE(rmaptest::WritePng(icons + "/b.png", 32, 32, 255, 255, 255));
  ASSERT_TRUE(testenv::WriteText(icons + "/broken.png", "not a picture"));
  IconListHdl_C list(&pool, 16, 16);
  EXPECT_EQ(list.Lookup(u"a.png"), -1);  // not built yet
  list.UpdateListFromIconMgr();
  EXPECT_EQ(list.m_nDefaultIcon, 0);
  EXPECT_EQ(list.m_nDefaultRouteIcon, 1);
  ASSERT_EQ(list.GetCount(), 4);  // the broken file is left out
  const int a = list.Lookup(u"a.png"), b = list.Lookup(u"b.png");
  EXPECT_GE(a, 2);
  EXPECT_GE(b, 2);
  EXPECT_NE(a, b);
  EXPECT_EQ(list.GetImage(a).pixel(3, 3), qRgb(255, 0, 0));
  EXPECT_EQ(list.GetImage(b).size(), QSize(16, 16));
  EXPECT_EQ(qAlpha(list.GetImage(b).pixel(3, 3)), 0);

  const struct {
    const char16_t* name;
    int want;
  } cases[] = {{u"broken.png", 0}, {u"", 0}, {u"missing.png", 0}, {u"Route", 1}, {u"route", 0},
               {u"DefaultRouteIcon", 1}, {u"A.PNG", 0}};
  for (const auto& c : cases)
    EXPECT_EQ(list.Lookup(c.name), c.want) << kyWcsToUtf8(c.name);
  EXPECT_TRUE(list.GetImage(99).isNull());
}

TEST_F(IconList, RenameKeepsTheExtensionAndStaysInThePool)
{
  ASSERT_TRUE(rmaptest::WritePng(icons + "/a.png", 16, 16));
  ASSERT_TRUE(rmaptest::WritePng(icons + "/c.png", 16, 16));
  EXPECT_EQ(iconRenameInPool(pool, u"a.png", u"b"), 0);
  EXPECT_EQ(PoolFiles(), (std::vector<std::string>{"b.png", "c.png"}));
  EXPECT_EQ(iconRenameInPool(pool, u"b.png", u"b.png"), 0);
  EXPECT_EQ(PoolFiles(), (std::vector<std::string>{"b.png.png", "c.png"}));
  // Taken names and names that would leave the folder: 9, nothing moves.
  for (const char16_t* typed : {u"c", u"../x", u"sub/x", u"..", u".", u"a\\b"})
    EXPECT_EQ(iconRenameInPool(pool, u"b.png.png", typed), IconMgr::kErrNameTaken) << kyWcsToUtf8(typed);
  EXPECT_EQ(PoolFiles(), (std::vector<std::string>{"b.png.png", "c.png"}));
  EXPECT_FALSE(fs::exists(dir.file("app/x.png")));
  // A name the pool does not hold: 3.
  EXPECT_EQ(iconRenameInPool(pool, u"none.png", u"d"), IconMgr::kErrRename);
}

}  // namespace
