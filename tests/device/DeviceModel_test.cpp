// The model table lookups and the identification of a model text.
#include <gtest/gtest.h>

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
  EXPECT_EQ(jomira->hasVibration, 0);

  const DeviceModel_S* xt = FindDeviceModel(5, 2);
  EXPECT_EQ(xt->hasSchedule, 1);
  EXPECT_EQ(xt->hasItem020, 1);
  EXPECT_EQ(xt->hasItem005, 1);
  EXPECT_EQ(xt->flag10, 1);
  EXPECT_EQ(FindDeviceModel(5, 4)->hasModeQuery, 1);
  EXPECT_EQ(FindDeviceModel(5, 12)->mtkLogFamily, 0);

  // The unnamed byte 10 is set in exactly these five rows; 14 and 15 nowhere.
  std::set<std::string> withFlag10;
  for (int vendor : {3, 5, 13, 17, 23, 24})
    for (const DeviceModel_S* r = GetDeviceModelTable(vendor); r->id >= 0; ++r) {
      if (r->flag10)
        withFlag10.insert(r->name);
      EXPECT_EQ(r->flag14 | r->flag15, 0) << r->name;
    }
  EXPECT_EQ(withFlag10, (std::set<std::string>{"TR-YaltorXT", "BT-YaltorEX2", "BT-YaltorEX1",
                                               "BT-YaltorEX", "BT-RuskelST"}));
}

TEST(DeviceModel, SubTablesStartWithTheGenericRow)
{
  int rows = 0;
  for (int vendor : {3, 5, 13, 17, 23, 24}) {
    const DeviceModel_S* t = GetDeviceModelTable(vendor);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t[0].id, 0);
    for (; t->id >= 0; ++t)
      ++rows;
  }
  EXPECT_EQ(rows, 22 + 15 + 2 + 3 + 2 + 1);
  EXPECT_EQ(GetDeviceModelTable(4), nullptr);
}

TEST(DeviceModel, IdentificationByNameOrGenericPrefix)
{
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
  EXPECT_TRUE(IsVendorModelText("xxZEVyy", 3));
  EXPECT_FALSE(IsVendorModelText("xxzevyy", 3));
  EXPECT_TRUE(IsVendorModelText("NEW BELKONA", 17));
  EXPECT_FALSE(IsVendorModelText("ZEV", 5));
  EXPECT_FALSE(IsVendorModelText(nullptr, 3));
}
