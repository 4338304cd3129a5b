// Destination items and their manager on a real project: tag texts, stored
// properties, categories, the tag table's counts, creation and deletion.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "CDestItem.h"
#include "CDestMgr.h"
#include "IconMgr.h"
#include "destTestUtil.h"
#include "kyPtrList.h"
#include "qelRecords.h"

using desttest::A;

namespace {

std::vector<std::string> Split(const char16_t* text)
{
  DestStrList_T out;
  CDestItem::SplitTags(text, out);
  std::vector<std::string> v;
  for (const kyWStr_C& s : out)
    v.push_back(A(s));
  return v;
}

const DestStrList_T kBuiltIn = {u"default", u"Venues", u"Restaurants", u"Hotels", u"Transportation", u"Others"};

struct Dest : ::testing::Test {
  desttest::ActiveProject p;
  CDestMgr& mgr = CDestMgr::g_DestMgr();
  void SetUp() override { mgr.RegisterSchema(kBuiltIn, false); }
  CDestItem* Make(const char16_t* name, const char16_t* tags = u"", const char16_t* cat = u"Hotels")
  {
    return mgr.CreateDest(name, cat, tags, 4, u"brief", u"desc", 24.5, 121.0);
  }
  int Refs(const char16_t* tag)
  {
    const DestTag_S* t = mgr.GetTag(mgr.FindTagId(tag));
    return t ? t->refCount : -99;
  }
};

}  // namespace

TEST(DestTags, SplitTable)
{
  const struct {
    const char16_t* text;
    std::vector<std::string> tags;
  } cases[] = {
      {u"Food \"Fast food\" Cafe", {"Food", "Fast food", "Cafe"}},
      {u"\"Fast food", {"Fast food"}},
      {u"a\"b", {"a\"b"}},
      {u"\"x\"y", {"x", "y"}},
      {u"\"\"", {}},
      {u" \t  \t", {}},
      {u"", {}},
      {u"A\ta  A", {"A", "a", "A"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Split(c.text), c.tags) << A(c.text);
}

TEST(DestTags, LongTokensAreCut)
{
  std::u16string longTag(3000, u'x');
  const std::u16string quoted = u"\"" + longTag;  // unclosed quote, too long
  for (const std::u16string& text : {longTag + u" y", quoted}) {
    DestStrList_T out;
    CDestItem::SplitTags(text.c_str(), out);
    ASSERT_GE(out.size(), 1u);
    EXPECT_EQ(out[0].GetLength(), CDestItem::kMaxTagLen);
  }
}

TEST(DestTags, ValidText)
{
  EXPECT_TRUE(CDestMgr::IsValidText(u""));
  EXPECT_TRUE(CDestMgr::IsValidText(u"Caf\u00e9 \u00fc"));
  EXPECT_FALSE(CDestMgr::IsValidText(u"Cafe \u5496"));
}

TEST_F(Dest, CreatedDestinationStoresItsProperties)
{
  CDestItem* d = Make(u"1", u"Food \"Fast food\" Cafe");
  ASSERT_NE(d, nullptr);
  qelPOI_C* poi = d->GetPOI();
  ASSERT_NE(poi, nullptr);
  EXPECT_EQ(A(poi->GetStyle()->GetIconName()), "destination_car.png");
  EXPECT_EQ(d->GetRating(), 4);
  EXPECT_EQ(A(d->GetCategoryName()), "Hotels");
  EXPECT_EQ(d->GetCategoryId(), 3);
  EXPECT_TRUE(d->HasTag(u"food"));
  EXPECT_TRUE(d->MatchesText(u"FAST"));
  EXPECT_TRUE(d->MatchesText(u""));
  EXPECT_FALSE(d->MatchesText(u"zzz"));
  EXPECT_FALSE(d->IsPreload());
  EXPECT_EQ(A(d->GetDisplayName()), "1");
  d->SetLocalName(u"Kafe");
  EXPECT_EQ(A(d->GetDisplayName()), "1(Kafe)");
  double lat = 0, lon = 0;
  d->GetPosition(&lat, &lon);
  EXPECT_DOUBLE_EQ(lat, 24.5);
  EXPECT_DOUBLE_EQ(lon, 121.0);
  EXPECT_EQ(poi->GetAltitude(), kyGeoUnset);

  // An unknown category name leaves no "catid"; other names get the plain icon.
  CDestItem* home = Make(u"Home", u"", u"Nowhere");
  EXPECT_EQ(home->GetCategoryId(), -1);
  EXPECT_EQ(A(home->GetPOI()->GetStyle()->GetIconName()), "destination.png");

  // Everything but the schedule survives a reload from the placemarks.
  d->SetSchedule(42);
  mgr.RegisterSchema(kBuiltIn, false);
  std::vector<CDestItem*> all;
  EXPECT_EQ(mgr.GetAllDests(all), 2);
  CDestItem* again = mgr.FindByName(u"1");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetRating(), 4);
  EXPECT_EQ(A(again->GetBrief()), "brief");
  EXPECT_FALSE(again->GetSchedule(nullptr));
  EXPECT_EQ(Refs(u"Food"), 1);
}

TEST_F(Dest, MissingValuesAndPreloadText)
{
  CDestItem* d = Make(u"x");
  qelPOI_C* poi = d->GetPOI();
  // Drop the rating value: it then reads -1.
  kyPtrList_C values;
  poi->QueryValues(&values, nullptr);
  for (kyPtrNode_S* pos = values.GetHeadPosition(); pos;) {
    qelValue_C* v = static_cast<qelValue_C*>(values.GetNext(pos));
    if (desttest::A(v->GetValDef()->GetName()) == "rating")
      v->Delete();
  }
  EXPECT_EQ(d->GetRating(), -1);
  // Only the exact text "1" marks a preloaded destination.
  qelValDef_C* def = CProjectMgr::g_PrjMgr().GetValDef(mgr.GetDestType(), u"preload", 3, 0);
  qelValue_C* v = p.proj->CreateValue(u"1 ", poi, def);
  EXPECT_FALSE(d->IsPreload());
  v->SetText(u"1");
  EXPECT_TRUE(d->IsPreload());
  // Reading an undeclared property declares it.
  EXPECT_EQ(A(d->GetLocalBrief()), "");
  EXPECT_NE(CProjectMgr::g_PrjMgr().GetValDef(mgr.GetDestType(), u"localbrief", 12, 0), nullptr);
}

TEST_F(Dest, TagReferenceCounts)
{
  CDestItem* a = Make(u"a", u"food Cafe");
  Make(u"b", u"Food");
  EXPECT_EQ(Refs(u"FOOD"), 2);
  EXPECT_EQ(A(mgr.GetTagName(mgr.FindTagId(u"Food"))), "food");  // first spelling kept
  // Taking the same text again changes no count; a repeated name counts once.
  a->SetTags(u"food Cafe");
  EXPECT_EQ(Refs(u"food"), 2);
  a->SetTags(u"Cafe cafe CAFE");
  EXPECT_EQ(Refs(u"food"), 1);
  EXPECT_EQ(Refs(u"cafe"), 1);
  a->SetTags(u"");
  EXPECT_EQ(Refs(u"cafe"), 0);
  DestStrList_T names;
  mgr.GetTagNames(names);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(A(names[0]), "food");
}

TEST_F(Dest, FilterDests)
{
  Make(u"Cafe One", u"food", u"Restaurants");
  Make(u"Hotel Two", u"sleep", u"Hotels");
  std::vector<CDestItem*> out;
  EXPECT_EQ(mgr.FilterDests(out, u"nosuchtag", u"", -1), 2);  // unknown tag: no filter
  out.clear();
  EXPECT_EQ(mgr.FilterDests(out, u"FOOD", u"", -1), 1);
  out.clear();
  EXPECT_EQ(mgr.FilterDests(out, u"", u"two", 3), 1);
  EXPECT_EQ(A(out[0]->GetName()), "Hotel Two");
  out.clear();
  EXPECT_EQ(mgr.FilterDests(out, u"", u"", 2), 1);
}

TEST_F(Dest, CategoriesAreWrittenOnceAndRenamed)
{
  EXPECT_EQ(mgr.GetCategoryCount(), 6);
  mgr.RegisterSchema({u"a", u"b"}, false);  // a project with categories keeps them
  EXPECT_EQ(mgr.GetCategoryCount(), 6);
  EXPECT_EQ(mgr.FindCategoryId(u"hotels"), 3);
  mgr.SetCategoryName(u"Inns", 3);
  EXPECT_EQ(A(mgr.GetCategoryName(3)), "Inns");
  EXPECT_EQ(A(mgr.GetCategoryName(77)), "");
  EXPECT_EQ(mgr.FindCategoryId(u"Hotels"), -1);
}

TEST_F(Dest, DeleteDestAndStaleItems)
{
  CDestItem* d = Make(u"gone", u"food");
  qelPOI_C* poi = d->GetPOI();
  const int32_t id = poi->GetID();
  EXPECT_EQ(mgr.FindByPOI(poi), d);
  mgr.DeleteDest(d);
  EXPECT_EQ(p.proj->GetObject(qelUT_POI, id), nullptr);
  EXPECT_EQ(Refs(u"food"), 0);
  std::vector<CDestItem*> all;
  EXPECT_EQ(mgr.GetAllDests(all), 0);
  // A placemark of another type is not a destination and loads nothing.
  qelType_C* other = p.proj->CreateType(u"Other", u"o.png", nullptr, nullptr, qelUT_POI, true);
  qelPOI_C* plain = p.proj->CreatePOI(u"plain", other, kyIntPoint_S(0, 0), kyGeoPoint_S(1, 2, 3), nullptr, 0);
  EXPECT_EQ(mgr.FindByPOI(plain), nullptr);
  EXPECT_EQ(mgr.FindByPOI(nullptr), nullptr);
}

TEST_F(Dest, CreateDestAfterTheItemsWentStale)
{
  // Created after the items went stale (as after a file import): the item
  // handed out stays valid and listed, because CreateDest loads first.
  Make(u"first");
  mgr.RegisterSchema(kBuiltIn, false);
  CDestItem* d = Make(u"second");
  std::vector<CDestItem*> all;
  EXPECT_EQ(mgr.GetAllDests(all), 2);
  EXPECT_EQ(all.back(), d);
  EXPECT_EQ(A(d->GetName()), "second");
}

TEST(DestNoProject, ManagerAnswersEmpty)
{
  CDestMgr& mgr = CDestMgr::g_DestMgr();
  mgr.RegisterSchema(kBuiltIn, false);
  EXPECT_EQ(mgr.GetCategoryCount(), 0);
  EXPECT_EQ(mgr.FindCategoryId(u"Hotels"), -1);
  EXPECT_EQ(A(mgr.GetCategoryName(0)), "");
  // Without a project no placemark is made: nothing is kept and no tag
  // reference stays taken.
  EXPECT_EQ(mgr.CreateDest(u"x", u"", u"lonely", 1, u"", u"", 1, 2), nullptr);
  DestStrList_T names;
  EXPECT_EQ(mgr.GetTagNames(names), 0);
  std::vector<CDestItem*> all;
  EXPECT_EQ(mgr.GetAllDests(all), 0);
  CDestItem loose(static_cast<qelPOI_C*>(nullptr));
  EXPECT_EQ(loose.GetRating(), -1);
  EXPECT_EQ(A(loose.GetName()), "");
}

TEST(DestClose, ClosingTheProjectLetsGoOfAllTheManagerHeldOfIt)
{
  CDestMgr& mgr = CDestMgr::g_DestMgr();
  int oldId = 0;
  {
    desttest::ActiveProject p;
    mgr.RegisterSchema(kBuiltIn, false);
    CDestItem* d = mgr.CreateDest(u"Cafe", u"Hotels", u"Food Cafe", 3, u"", u"", 1, 2);
    ASSERT_NE(d, nullptr);
    CDestRoute* r = mgr.NewRoute();
    r->SetName(u"Walk");
    r->AddPoint(d);
    mgr.SetEncodedCategory(3, u"x");
    oldId = mgr.FindTagId(u"cafe");
    ASSERT_GT(oldId, 0);
  }
  std::vector<CDestItem*> all;
  EXPECT_EQ(mgr.GetAllDests(all), 0);
  EXPECT_EQ(mgr.FindByName(u"Cafe"), nullptr);
  std::vector<CDestRoute*> routes;
  EXPECT_EQ(mgr.GetRoutes(routes), 0);
  EXPECT_EQ(mgr.FindRouteByName(u"Walk"), nullptr);
  EXPECT_EQ(mgr.FindTagId(u"food"), -1);
  EXPECT_EQ(mgr.GetTag(oldId), nullptr);
  EXPECT_EQ(mgr.GetDestType(), nullptr);
  EXPECT_TRUE(mgr.GetEncodedCategory(3).IsEmpty());

  // The next project's tags keep their own spelling, under ids never used before.
  desttest::ActiveProject q;
  mgr.RegisterSchema(kBuiltIn, false);
  ASSERT_NE(mgr.CreateDest(u"Bar", u"", u"food", 1, u"", u"", 1, 2), nullptr);
  EXPECT_EQ(A(mgr.GetTagName(mgr.FindTagId(u"FOOD"))), "food");
  EXPECT_GT(mgr.FindTagId(u"food"), oldId);
  DestStrList_T names;
  EXPECT_EQ(mgr.GetTagNames(names), 1);
}

// The program's own "destination" icon goes from the icon pool into the
// project once; a pool without it leaves the project without it.
TEST(DestIcon, ImportedFromThePoolOnce)
{
  for (bool inPool : {true, false}) {
    desttest::ActiveProject p;
    std::filesystem::create_directories(p.app + "/icon");
    if (inPool)
      std::filesystem::copy_file(std::string(MIRELTA_SOURCE_DATA_DIR) + "/icon/destination.png",
                                 p.app + "/icon/destination.png");
    CDestMgr::g_DestMgr().RegisterSchema(kBuiltIn, false);
    CDestMgr::g_DestMgr().RegisterSchema(kBuiltIn, false);
    ProjectIconMgr& icons = ProjectIconMgr::g_IconMgr();
    EXPECT_EQ(icons.GetIconPath(u"destination").IsEmpty(), !inPool);
    EXPECT_TRUE(icons.GetIconPath(u"destination1").IsEmpty());
    if (inPool) {
      EXPECT_TRUE(std::filesystem::is_regular_file(A(icons.GetIconPath(u"destination"))));
    }
  }
}
