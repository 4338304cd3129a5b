// Time-zone list: loading, finding by standard name, the bias rule, the TZI
// block, and Qt's zones.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "appTestUtil.h"
#include "testEnv.h"
#include "timeZoneList.h"

using apptest::U8;

namespace {

// Checks the time-zone list against two sources of zones. The TimeZones fixture installs a
// provider with three hand-made zones, so lookups and biases can be stated exactly. The
// QtTimeZones tests install none and read the zones Qt supplies, while the TimeZoneRec tests call
// the record and byte-block helpers directly. The provider is shared by the whole process, so
// TearDown must withdraw it before the fixture that owns it is destroyed.
TZI_S Zone(int bias, int daylightBias)
{
  TZI_S t;
  t.Bias = bias;
  t.DaylightBias = daylightBias;
  return t;
}

// Three zones, two of them sharing a standard name.
class FixedZones_C : public TimeZoneProvider_V {
public:
  bool LoadZones(TimeZoneList_T& list) override
  {
    ++loads;
    // Refuses before adding anything, so an empty list after a failed load shows that
    // LoadTimeZoneList cleared it.
    if (!available)
      return false;
    TimeZoneRec_S r;
    SetTimeZoneRec(r, u"(UTC+01:00) Berlin", u"W. Europe Standard Time", u"W. Europe Standard Time", Zone(-60, -60));
    list.push_back(r);
    // A bias is the minutes to add to local time to reach UTC: New York is 300, Berlin -60.
    SetTimeZoneRec(r, u"(UTC-05:00) New York", u"Eastern Standard Time", u"Eastern Standard Time", Zone(300, -60));
    list.push_back(r);
    // Shares the standard name of the record before it but has another bias, so a lookup that took
    // the wrong match would show.
    SetTimeZoneRec(r, u"duplicate", u"Other Key", u"Eastern Standard Time", Zone(1, 1));
    list.push_back(r);
    return true;
  }
  std::u16string CurrentStdName() override { return u"Eastern Standard Time"; }
  bool available = true;
  int loads = 0;
};

class TimeZones : public ::testing::Test {
protected:
  // Passed by address, so a test can still change zones_ after SetUp and the next load sees it.
  void SetUp() override { SetTimeZoneProvider(&zones_); }
  void TearDown() override { SetTimeZoneProvider(nullptr); }
  FixedZones_C zones_;
};

}  // namespace

TEST_F(TimeZones, ListAndLookupWithAFixedProvider)
{
  TimeZoneList_T list;
  ASSERT_TRUE(LoadTimeZoneList(list));
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(U8(list[0].displayName), "(UTC+01:00) Berlin");
  EXPECT_EQ(U8(list[1].keyName), "Eastern Standard Time");

  // A second load empties first: the same zones in the same order.
  ASSERT_TRUE(LoadTimeZoneList(list));
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(U8(list[2].keyName), "Other Key");

  // A found pointer leads into the list's own records, so it must not be used after the list is
  // loaded again.
  const TZI_S* tzi = nullptr;
  ASSERT_TRUE(FindTimeZoneByStdName(list, u"Eastern Standard Time", tzi));
  EXPECT_EQ(tzi, &list[1].tzi);  // the first of two with that name
  // A name in another case is the same zone's.
  ASSERT_TRUE(FindTimeZoneByStdName(list, u"eastern STANDARD time", tzi));
  EXPECT_EQ(tzi, &list[1].tzi);
  // An empty name, a mere prefix and an unknown name all fail. On the first pass tzi still holds
  // the last match, so the null check shows that a failed lookup resets it.
  for (const char16_t* missing : {u"", u"Eastern Standard", u"Nowhere"}) {
    EXPECT_FALSE(FindTimeZoneByStdName(list, missing, tzi)) << U8(missing);
    EXPECT_EQ(tzi, nullptr);
  }
  EXPECT_EQ(U8(GetCurrentTimeZoneStdName().GetBuffer()), "Eastern Standard Time");
}

TEST_F(TimeZones, BiasRule)
{
  TimeZoneList_T list;
  LoadTimeZoneList(list);
  // Daylight saving adds the second bias to the first: -60 + -60 = -120 and 300 - 60 = 240. An
  // unknown name gives 0, the same as UTC.
  EXPECT_EQ(TimeZoneBiasByStdName(list, u"W. Europe Standard Time", false), -60);
  EXPECT_EQ(TimeZoneBiasByStdName(list, u"W. Europe Standard Time", true), -120);
  EXPECT_EQ(TimeZoneBiasByStdName(list, u"Eastern Standard Time", true), 240);
  EXPECT_EQ(TimeZoneBiasByStdName(list, u"w. europe standard time", false), -60);
  EXPECT_EQ(TimeZoneBiasByStdName(list, u"Nowhere", true), 0);
}

TEST_F(TimeZones, NoZoneDataGivesAnEmptyList)
{
  zones_.available = false;
  // Starts with two records, so the list is empty afterwards only if the failed load removed them.
  TimeZoneList_T list(2);
  EXPECT_FALSE(LoadTimeZoneList(list));
  EXPECT_TRUE(list.empty());
}

TEST(TimeZoneRec, LongNamesAreCutToTheirFields)
{
  const std::u16string longName(400, u'x');
  TimeZoneRec_S r;
  SetTimeZoneRec(r, longName.c_str(), longName.c_str(), longName.c_str(), TZI_S());
  // Building a string from each field stops at its terminator, so the sizes also show that a cut
  // name stays terminated. stdName holds one character more than the other two.
  EXPECT_EQ(std::u16string(r.displayName).size(), 255u);
  EXPECT_EQ(std::u16string(r.keyName).size(), 255u);
  EXPECT_EQ(std::u16string(r.stdName).size(), 256u);
}

TEST(TimeZoneRec, TziBlockLayout)
{
  TZI_S t = Zone(-60, -60);
  t.StandardDate.wMonth = 10;
  t.StandardDate.wDay = 5;
  t.StandardDate.wHour = 3;
  t.DaylightDate.wMonth = 3;
  t.DaylightDate.wDay = 5;
  t.DaylightDate.wHour = 2;
  uint8_t b[kTziBytes];
  TziToBytes(t, b);
  // Numbers are little-endian: -60 is 0xFFFFFFC4, stored as C4 FF FF FF. Each date is eight 16-bit
  // fields in the order year, month, day of week, day, hour and smaller units, so the block is 12
  // + 2 * 16 = 44 bytes.
  const uint8_t expected[kTziBytes] = {
      0xC4, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xC4, 0xFF, 0xFF, 0xFF,  // Bias, StandardBias, DaylightBias
      0, 0, 10, 0, 0, 0, 5, 0, 3, 0, 0, 0, 0, 0, 0, 0,             // StandardDate
      0, 0, 3, 0, 0, 0, 5, 0, 2, 0, 0, 0, 0, 0, 0, 0,              // DaylightDate
  };
  // Copied into vectors because comparing the arrays themselves would compare their addresses.
  EXPECT_EQ(std::vector<uint8_t>(b, b + kTziBytes), std::vector<uint8_t>(expected, expected + kTziBytes));
  const TZI_S back = TziFromBytes(b);
  EXPECT_EQ(back.Bias, -60);
  EXPECT_EQ(back.DaylightBias, -60);
  EXPECT_EQ(back.StandardDate.wMonth, 10);
  EXPECT_EQ(back.DaylightDate.wHour, 2);
}

TEST(QtTimeZones, WindowsNamesWithTheirRules)
{
  TimeZoneList_T list;
  ASSERT_TRUE(LoadTimeZoneList(list));
  // Only a lower bound, as the exact number depends on the zone data Qt finds.
  ASSERT_GT(list.size(), 100u);

  const TZI_S* tzi = nullptr;
  ASSERT_TRUE(FindTimeZoneByStdName(list, u"W. Europe Standard Time", tzi));
  EXPECT_EQ(tzi->Bias, -60);
  EXPECT_EQ(tzi->DaylightBias, -60);
  // Last Sunday of March at 02:00, last Sunday of October at 03:00.
  EXPECT_EQ(tzi->DaylightDate.wMonth, 3);
  // Day of week 0 is Sunday, and wDay counts its occurrence in the month, with 5 meaning the last.
  EXPECT_EQ(tzi->DaylightDate.wDayOfWeek, 0);
  EXPECT_EQ(tzi->DaylightDate.wDay, 5);
  EXPECT_EQ(tzi->DaylightDate.wHour, 2);
  EXPECT_EQ(tzi->StandardDate.wMonth, 10);
  EXPECT_EQ(tzi->StandardDate.wDay, 5);
  EXPECT_EQ(tzi->StandardDate.wHour, 3);

  ASSERT_TRUE(FindTimeZoneByStdName(list, u"AUS Eastern Standard Time", tzi));
  EXPECT_EQ(tzi->Bias, -600);
  EXPECT_EQ(tzi->DaylightDate.wMonth, 10);  // southern summer
  EXPECT_EQ(tzi->DaylightDate.wDay, 1);

  ASSERT_TRUE(FindTimeZoneByStdName(list, u"Tokyo Standard Time", tzi));
  EXPECT_EQ(tzi->Bias, -540);
  EXPECT_EQ(tzi->DaylightBias, 0);
  // Month 0 marks a zone without daylight saving.
  EXPECT_EQ(tzi->DaylightDate.wMonth, 0);

  ASSERT_TRUE(FindTimeZoneByStdName(list, u"UTC", tzi));
  EXPECT_EQ(tzi->Bias, 0);
  ASSERT_TRUE(FindTimeZoneByStdName(list, u"India Standard Time", tzi));
  // UTC+5:30, an offset that is not a whole number of hours.
  EXPECT_EQ(tzi->Bias, -330);

  // Registry order: names compared without regard to case.
  auto lower = [](const kyWChar* s) {
    std::string r = U8(s);
    // The cast to unsigned char matters: std::tolower is undefined for negative values, and char
    // may be signed.
    for (char& c : r)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
  };
  // Strictly less, so two names that differ only in case would fail as well.
  for (size_t i = 1; i < list.size(); ++i)
    EXPECT_LT(lower(list[i - 1].keyName), lower(list[i].keyName));
}

TEST(QtTimeZones, CurrentZoneByItsWindowsName)
{
  {
    // Each ScopedTz has a block of its own, so it is destroyed before the next one is made.
    testenv::ScopedTz tz("UTC");
    EXPECT_EQ(U8(GetCurrentTimeZoneStdName().GetBuffer()), "UTC");
  }
  {
    testenv::ScopedTz tz("Europe/Berlin");
    EXPECT_EQ(U8(GetCurrentTimeZoneStdName().GetBuffer()), "W. Europe Standard Time");
  }
  {
    testenv::ScopedTz tz("America/New_York");
    EXPECT_EQ(U8(GetCurrentTimeZoneStdName().GetBuffer()), "Eastern Standard Time");
  }
}
