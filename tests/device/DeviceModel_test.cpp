// The model table lookups and the identification of a model text.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "DeviceModel.h"

TEST(DeviceModel, FindDeviceModelLookups)
{
  struct Case {
    int vendor, id;
    const char* name; // nullptr: no row
  } cases[] = {
      {3, 0, "ZEV"},
      {3, 7, "ZEV_Quisto"},
      {3, 21, "GL-Jomira"},   // stands before ids 17 to 20
      {3, 17, "ZEV_Draxil"},
      {3, 20, "ZEV_VardelC"},
      {5, 1, "VYN_YaltorX"},  // the first of the aliases
      {5, 7, "VYN_Ruskel"},
      {5, 12, "BT-Brivon"},
      {13, 1, "YOVs"},
      {17, 2, "QUENDOVARIX"},
      {23, 1, "ZUB_ZorindA+"},
      {24, 0, "ZEV_PelmarG"},
      {3, 22, nullptr},
      {3, -1, nullptr},
      {4, 1, nullptr},
      {24, 1, nullptr},
  };
  // An expected miss checks for null and moves on. For the others ASSERT_NE leaves the test on a
  // null row, because the next two checks read through the pointer.
  for (const Case& c : cases) {
    const DeviceModel_S* row = FindDeviceModel(c.vendor, c.id);
    if (!c.name) {
      EXPECT_EQ(row, nullptr) << c.vendor << "/" << c.id;
      continue;
    }
    ASSERT_NE(row, nullptr) << c.vendor << "/" << c.id;
    EXPECT_STREQ(row->name, c.name);
    EXPECT_EQ(row->id, c.id);
  }
}

TEST(DeviceModel, CapabilitiesOfRowsOtherCodeDependsOn)
{
  const DeviceModel_S* vardelC = FindDeviceModel(3, 20);
  EXPECT_EQ(vardelC->mtkLogFamily, 0); // the wrapped family
  EXPECT_EQ(vardelC->hasModeRecords, 1);
  EXPECT_EQ(vardelC->hasFastLog, 1);

  const DeviceModel_S* jomira = FindDeviceModel(3, 21);
  EXPECT_EQ(jomira->hasFastLog, 1);
  EXPECT_EQ(jomira->hasAgps, 0);
  EXPECT_EQ(jomira->hasBuzzer, 1);
  // The same model is listed under altVibration in the dialect test below, so that column can be
  // set while hasVibration is 0. Code must not take one for the other.
  EXPECT_EQ(jomira->hasVibration, 0);

  const DeviceModel_S* xt = FindDeviceModel(5, 2);
  EXPECT_EQ(xt->hasSchedule, 1);
  EXPECT_EQ(xt->hasItem020, 1);
  EXPECT_EQ(xt->hasItem005, 1);
  EXPECT_EQ(xt->flag10, 1);
  EXPECT_EQ(FindDeviceModel(5, 4)->hasModeQuery, 1);
  // mtkLogFamily 0 does not by itself mean the wrapped dialect. This model has 0 here, yet the
  // dialect test expects 3/20 as the sole entry under wrapped.
  EXPECT_EQ(FindDeviceModel(5, 12)->mtkLogFamily, 0);

  // The unnamed byte 10 is set in exactly these five rows; 14 and 15 nowhere.
  std::set<std::string> withFlag10;
  // A sub-table has no stored length. The walk ends at a row with a negative id, so an id below 0
  // in the middle would hide the rows after it.
  for (int vendor : {3, 5, 13, 17, 23, 24})
    for (const DeviceModel_S* r = GetDeviceModelTable(vendor); r->id >= 0; ++r) {
      if (r->flag10)
        withFlag10.insert(r->name);
      // OR-ing the two bytes gives 0 just when both are 0, so one check covers both.
      EXPECT_EQ(r->flag14 | r->flag15, 0) << r->name;
    }
  EXPECT_EQ(withFlag10, (std::set<std::string>{"TR-YaltorXT", "BT-YaltorEX2", "BT-YaltorEX1",
                                               "BT-YaltorEX", "BT-RuskelST"}));
}

// The models each dialect column names, over every row (aliases included, so
// two names of one model cannot disagree), and a model the table lacks.
TEST(DeviceModel, DialectColumnsNameTheirModels)
{
  // Results are collected as column name to a set of "vendor/id" keys, for example "wrapped" to
  // {"3/20"}. Alias rows share an id and therefore a key, so they add no second entry to a set.
  std::map<std::string, std::set<std::string>> got;
  for (int vendor : {3, 5, 13, 17, 23, 24}) {
    for (const DeviceModel_S* r = GetDeviceModelTable(vendor); r->id >= 0; ++r) {
      const std::string key = std::to_string(vendor) + "/" + std::to_string(r->id);
      const std::pair<const char*, bool> columns[] = {
          {"wrapped", r->wrappedFamily != 0},       {"textCriteria", r->textCriteria != 0},
          {"textTimeKept", r->textTimeKeptInMode1 != 0}, {"wexlan", r->wexlanItems != 0},
          {"fastSwitch", r->fastSwitch != 0},       {"altVibration", r->altVibration != 0},
          {"modeFastLog", r->modeFastLogging != 0}, {"plainMode", r->plainModeRecords != 0},
          {"vibrationOff", r->vibrationOffByDefault != 0},
      };
      for (const auto& [name, on] : columns)
        if (on)
          got[name].insert(key);
      // Each row lands in one defaults set, whatever its other columns hold. A row with a new id
      // therefore fails the comparison until it is listed in want, and an alias with a different
      // defaults number would put its key into two sets.
      got["defaults" + std::to_string(r->defaults)].insert(key);
    }
  }
  const std::map<std::string, std::set<std::string>> want = {
      {"wrapped", {"3/20"}},
      {"textCriteria", {"5/4", "5/5", "5/6"}},
      {"textTimeKept", {"5/4"}},
      {"wexlan", {"5/9", "5/10", "5/11"}},
      {"fastSwitch", {"3/21"}},
      {"altVibration", {"3/21"}},
      {"modeFastLog", {"3/19"}},
      {"plainMode", {"3/15"}},
      {"vibrationOff", {"5/2", "5/3"}},
      {"defaults0", {"3/7", "3/8", "3/9", "17/0", "17/2"}},
      {"defaults1", {"3/1", "3/12", "3/13", "3/14", "3/15", "3/16", "3/19", "3/20", "3/21", "5/4", "13/1", "17/1"}},
      {"defaults2", {"5/9", "5/10", "5/11"}},
      {"defaults3", {"3/0", "3/2", "3/3", "3/4", "3/5", "3/6", "3/10", "3/11", "3/17", "3/18", "13/0", "23/0",
                     "23/1", "24/0"}},
      {"defaults4", {"5/0", "5/1", "5/2", "5/3", "5/5", "5/6", "5/7", "5/8", "5/12"}},
  };
  // Comparing the whole maps finds a model missing from a column as well as one too many.
  EXPECT_EQ(got, want);

  // Unlike FindDeviceModel, which answers null for an unlisted id, DeviceModelCaps returns a
  // reference that can be read without a test: here a row with id -1 and zeros in the columns
  // summed below.
  const DeviceModel_S& unknown = DeviceModelCaps(3, 99);
  EXPECT_EQ(unknown.id, -1);
  EXPECT_EQ(unknown.hasModeRecords + unknown.fastSwitch + unknown.wexlanItems + unknown.defaults, 0);
  // Comparing addresses shows that a listed id yields the table row itself and not a copy.
  EXPECT_EQ(&DeviceModelCaps(5, 10), FindDeviceModel(5, 10));
}

TEST(DeviceModel, SubTablesStartWithTheGenericRow)
{
  int rows = 0;
  for (int vendor : {3, 5, 13, 17, 23, 24}) {
    const DeviceModel_S* t = GetDeviceModelTable(vendor);
    ASSERT_NE(t, nullptr);
    // Row 0 has to stand first because its name is the prefix that MatchModelName falls back to.
    // The other rows need not be sorted: id 21 comes before 17 in vendor 3.
    EXPECT_EQ(t[0].id, 0);
    for (; t->id >= 0; ++t)
      ++rows;
  }
  // The sum counts rows, not models, in the order of the vendor list, and leaves out the end rows.
  // Vendor 5 has 15 rows for the 13 ids 0 to 12, since aliases take rows of their own.
  EXPECT_EQ(rows, 22 + 15 + 2 + 3 + 2 + 1);
  EXPECT_EQ(GetDeviceModelTable(4), nullptr);
}

TEST(DeviceModel, IdentificationByNameOrGenericPrefix)
{
  // Matching has two stages: a full name in any letter case gives its id, otherwise a text
  // beginning with row 0's name in exact case gives 0, otherwise -1. "ZEV_Quisto " with its
  // trailing blank fails the first stage and passes the second. The vendor picks the table:
  // "ZUB_ZorindA+" is id 5 here, while vendor 23 lists that name as id 1.
  struct Case {
    int vendor;
    const char* text;
    int id;
  } cases[] = {
      {3, "ZEV_Quisto", 7},
      {3, "zev_quisto", 7},          // full names ignore letter case
      {3, "ZEV_QUISTO", 7},
      {3, "gl-jomira", 21},
      {3, "ZUB_ZorindA+", 5},
      {3, "ZEV_VardelC", 20},
      {5, "vynyaltor", 1},           // the alias gives the same model
      {5, "VYN_Ruskel", 7},
      {3, "ZEV_NoSuchModel", 0},     // generic: begins with row 0's name
      {3, "ZEV", 0},
      {3, "zev_NoSuchModel", -1},    // the prefix test keeps letter case
      {3, "Zev_Quisto2", -1},
      {3, "ZE", -1},
      {3, "", -1},
      {3, "ZEV_Quisto ", 0},          // not the full name, but the prefix
      {5, "ZEV_Quisto", -1},
      {5, "VYN-anything", 0},
      {4, "ZEV_Quisto", -1},         // no sub-table
      {24, "ZEV_PelmarGX", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchModelName(c.vendor, c.text), c.id) << c.vendor << " '" << c.text << "'";
  EXPECT_EQ(MatchModelName(3, nullptr), -1);
}

TEST(DeviceModel, VendorModelText)
{
  // The vendor's mark may stand anywhere in the text, so "xx" in front does no harm, but letter
  // case counts. This is looser than MatchModelName, whose fallback needs the mark at the start.
  EXPECT_TRUE(IsVendorModelText("xxZEVyy", 3));
  EXPECT_FALSE(IsVendorModelText("xxzevyy", 3));
  EXPECT_TRUE(IsVendorModelText("NEW BELKONA", 17));
  EXPECT_FALSE(IsVendorModelText("ZEV", 5));
  EXPECT_FALSE(IsVendorModelText(nullptr, 3));
}
