// Options store: defaults from an empty registry, the stored forms, the
// composite options and the account secrets.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "CRegistry.h"
#include "appTestUtil.h"
#include "optStore.h"
#include "platRegistry.h"
#include "platSecrets.h"
#include "testEnv.h"
#include "timeZoneList.h"

using apptest::U8;

namespace {

// The options key below the current user. The helpers write to it directly, and optGetKeyPath must
// return the same text.
const char16_t* const kKey = u"Software\\Vantoria Applications\\Mirelta\\OptionsSetting";

// Supplies a fixed zone name, so that the time zone defaults do not depend on the machine running
// the tests. LoadZones reports failure and leaves the list untouched.
class FixedZone_C : public TimeZoneProvider_V {
public:
  bool LoadZones(TimeZoneList_T&) override { return false; }
  std::u16string CurrentStdName() override { return u"Test Standard Time"; }
};

class OptStore : public ::testing::Test {
protected:
  void SetUp() override
  {
    // The variable is set before the stores are closed and the secret key is dropped. What is
    // opened or made afterwards then belongs to this test's folder and not to an earlier test.
    config_ = std::make_unique<testenv::ScopedEnv>("MIRELTA_CONFIG_DIR", dir_.file("config").c_str());
    plat::CloseRegistryStores();
    plat::ForgetSecretKey();
    SetTimeZoneProvider(&zone_);
  }
  void TearDown() override
  {
    // The provider is unset first because zone_ is a member and is destroyed with the fixture.
    SetTimeZoneProvider(nullptr);
    plat::CloseRegistryStores();
    plat::ForgetSecretKey();
    config_.reset();
  }

  // Direct access to the store below the option functions. It lets a test check the stored form
  // itself, or plant a value that no setter would write.
  static plat::RegistryStore* Store() { return plat::Registry(plat::RegRoot::CurrentUser); }
  static void PutText(const char16_t* path, const char16_t* name, const std::u16string& text)
  {
    Store()->CreateKey(path);
    // A stored string includes its terminating zero, which is therefore added here. The false
    // leaves out the mark that a file would start with.
    auto bytes = apptest::Utf16Le(text + u'\0', false);
    Store()->SetValue(path, name, plat::kRegSz, bytes.data(), bytes.size());
  }
  static void PutDword(const char16_t* name, uint32_t v)
  {
    Store()->CreateKey(kKey);
    // Lowest byte first: 115200 is 0x0001C200 and is stored as 00 C2 01 00.
    unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                          static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    Store()->SetValue(kKey, name, plat::kRegDword, b, 4);
  }
  // Every value's bytes below the options key, as one string of code units.
  static std::u16string AllStoredText(const std::u16string& path = kKey)
  {
    // Each value is read as 16-bit units whatever its type, and an odd last byte is ignored. The
    // result is good only for searching, as numbers turn into arbitrary characters. The recursion
    // is what reaches the account keys below the options key.
    std::u16string all;
    std::vector<plat::RegValue> values;
    Store()->GetValues(path, values);
    for (const auto& v : values)
      for (size_t i = 0; i + 1 < v.data.size(); i += 2)
        all += static_cast<char16_t>(v.data[i] | (v.data[i + 1] << 8));
    std::vector<std::u16string> subs;
    Store()->SubKeys(path, subs);
    for (const auto& s : subs)
      all += AllStoredText(path + u"\\" + s);
    return all;
  }

  // Declared before config_, so the folder is destroyed after the variable that names it has been
  // restored.
  testenv::TempDir dir_;
  std::unique_ptr<testenv::ScopedEnv> config_;
  FixedZone_C zone_;
};

}  // namespace

TEST_F(OptStore, EmptyRegistryGivesEveryDefault)
{
  struct IntCase {
    const char* name;
    std::function<int()> get;
    int def;
  } ints[] = {
      {"DaylightSaving", optGetDaylightSaving, 0},
      {"DistanceUnit", optGetDistanceUnit, 0},
      {"LatLongUnit", optGetLatLongUnit, 0},
      {"MaxDiffPhotoTime", optGetMaxDiffPhotoTime, 120},
      {"MaxKMZPhotoSize", optGetMaxKMZPhotoSize, 240},
      {"MaxFBPhotoSize", optGetMaxFBPhotoSize, 720},
      {"GPSAutoScan", [] { return int(optGetGPSAutoScan()); }, 1},
      {"GPSComPort", optGetGPSComPort, 2},
      {"GPSBaudRate", optGetGPSBaudRate, 9600},
      {"GPSLogMode", optGetGPSLogMode, 0},
      {"DisplayLanguage", [] { return int(optGetDisplayLanguage()); }, 0},
      {"UseChinaGoogleMap", [] { return int(optGetUseChinaGoogleMap()); }, 0},
      {"GoogleMapServerID", optGetGoogleMapServerID, 0},
      {"PreloadDestFile", [] { return int(optGetPreloadDestFile()); }, 0},
      {"PhotoDaylightSaving", [] { return int(optGetPhotoDaylightSaving()); }, 0},
      {"SeparateTrackMinute", optGetSeparateTrackMinute, 60},
      {"SeparateTrackTimeUnit", optGetSeparateTrackTimeUnit, 0},
      {"GroupPhotoDistance", optGetGroupPhotoDistance, 50},
      {"GoogleMapEngine", optGetGoogleMapEngine, 1},
  };
  for (const IntCase& c : ints)
    EXPECT_EQ(c.get(), c.def) << c.name;
  EXPECT_EQ(U8(optGetWorkspaceLocation().GetBuffer()), "");
  EXPECT_EQ(U8(optGetGoogleAPIKEY().GetBuffer()), "");
  // Both zone options fall back to the provider's current zone, not to an empty text like the two
  // options above.
  EXPECT_EQ(U8(optGetPresetPhotoTimeZone().GetBuffer()), "Test Standard Time");
  EXPECT_EQ(U8(optGetPresetDispTimeZone().GetBuffer()), "Test Standard Time");
  EXPECT_EQ(U8(optGetKeyPath().GetBuffer()), U8(kKey));

  std::vector<DataLogOption_S> defaults;
  optDefaultGPSLogOptions(defaults);
  const auto& log = optGetGPSLogOptions();
  ASSERT_EQ(log.size(), 4u);
  // The columns are the period, distance and speed check marks, then the three amounts in the same
  // order. Mode 1, for instance, has all three checked, with 3, 10 and 5.
  const int expected[4][6] = {{1, 0, 0, 5, 0, 0}, {1, 1, 1, 3, 10, 5}, {1, 1, 0, 5, 5, 0}, {1, 1, 0, 10, 1, 0}};
  for (int m = 0; m < 4; ++m) {
    const DataLogOption_S& o = log[m];
    EXPECT_EQ((std::vector<int>{o.periodChecked, o.distanceChecked, o.speedChecked, o.period, o.distance, o.speed}),
              std::vector<int>(expected[m], expected[m] + 6))
        << "mode " << m;
    EXPECT_EQ(o.auxPeriod + o.auxDistance + o.auxSpeed, 0);
    EXPECT_EQ(defaults[m].period, o.period);
  }

  const auto& cats = optGetDefaultCategory();
  std::vector<std::string> names;
  for (const auto& c : cats)
    names.push_back(U8(c.GetBuffer()));
  // The built-in list has six names although a stored list has five, so "Others" is there only
  // until categories are stored.
  EXPECT_EQ(names, (std::vector<std::string>{"default", "Venues", "Restaurants", "Hotels", "Transportation", "Others"}));

  // Starts with a wrong name to show that the getter empties it when there are no accounts,
  // instead of leaving the caller's text.
  kyWStr_C active(u"stale");
  EXPECT_TRUE(optGetFlickrAccounts(active).empty());
  EXPECT_TRUE(active.IsEmpty());
  active = u"stale";
  EXPECT_TRUE(optGetLocrAccounts(active).empty());
  EXPECT_TRUE(active.IsEmpty());
  // Reading made no key.
  EXPECT_FALSE(Store()->KeyExists(kKey));
}

TEST_F(OptStore, NumbersAreStoredAsTextAndReadFromEitherForm)
{
  optSetMaxDiffPhotoTime(30);
  optSetGPSAutoScan(false);
  optSetGroupPhotoDistance(-5);
  plat::RegValue v;
  ASSERT_TRUE(Store()->GetValue(kKey, u"MaxDiffPhotoTime", v));
  EXPECT_EQ(v.type, plat::kRegSz);
  // "30" takes six bytes with its terminating zero: 33 00 30 00 00 00.
  EXPECT_EQ(v.data, apptest::Utf16Le(std::u16string(u"30") + u'\0', false));
  EXPECT_EQ(optGetMaxDiffPhotoTime(), 30);
  EXPECT_FALSE(optGetGPSAutoScan());
  EXPECT_EQ(optGetGroupPhotoDistance(), -5);

  // Leading blanks and a sign are accepted, and reading stops at the first character that is not a
  // digit, so "  42abc" gives 42. Text without digits gives 0 and not the default of 2: a number
  // stored as empty text still counts as stored.
  struct Case {
    const char16_t* text;
    int value;
  } texts[] = {{u"  42abc", 42}, {u"abc", 0}, {u"", 0}, {u"-17", -17}, {u"+8", 8}};
  for (const Case& c : texts) {
    PutText(kKey, u"GPSComPort", c.text);
    EXPECT_EQ(optGetGPSComPort(), c.value) << U8(c.text);
  }
  PutDword(u"GPSBaudRate", 115200);
  EXPECT_EQ(optGetGPSBaudRate(), 115200);
  // The value 2 shows that any number other than 0 is taken as true, not just 1.
  PutDword(u"UseChinaGoogleMap", 2);
  EXPECT_TRUE(optGetUseChinaGoogleMap());
  // Value names match without regard to case.
  PutText(kKey, u"maxkmzphotosize", u"800");
  EXPECT_EQ(optGetMaxKMZPhotoSize(), 800);
}

TEST_F(OptStore, TextOptionsAndLanguage)
{
  optSetWorkspaceLocation(u"/home/u/Documents/Mirelta_Workspace");
  EXPECT_EQ(U8(optGetWorkspaceLocation().GetBuffer()), "/home/u/Documents/Mirelta_Workspace");
  optSetPresetPhotoTimeZone(u"W. Europe Standard Time");
  EXPECT_EQ(U8(optGetPresetPhotoTimeZone().GetBuffer()), "W. Europe Standard Time");
  // Stored empty counts as missing.
  optSetPresetPhotoTimeZone(u"");
  EXPECT_EQ(U8(optGetPresetPhotoTimeZone().GetBuffer()), "Test Standard Time");

  optSetDisplayLanguage(0x0407);
  EXPECT_EQ(optGetDisplayLanguage(), 0x0407);
  // Only the low 16 bits are kept as the language: 66569 - 65536 = 1033, which is 0x0409.
  PutText(kKey, u"DisplayLanguage", u"66569");  // 0x10409
  EXPECT_EQ(optGetDisplayLanguage(), 0x0409);
}

TEST_F(OptStore, MapServerFollowsTheInterfaceLanguageUntilStored)
{
  {
    // No language is stored in this test, so the interface language comes from the environment.
    // Korean gives server 1 and Russian, below, gives 2.
    testenv::ScopedEnv lc("LC_ALL", "ko_KR.UTF-8");
    EXPECT_EQ(optGetGoogleMapServerID(), 1);
  }
  {
    testenv::ScopedEnv lc("LC_ALL", "ru_RU.UTF-8");
    EXPECT_EQ(optGetGoogleMapServerID(), 2);
    // Still under the Russian locale, where the fallback is 2. Getting 0 back proves that a stored
    // 0 is a choice and is not mistaken for a missing value.
    optSetGoogleMapServerID(0);
    EXPECT_EQ(optGetGoogleMapServerID(), 0);
  }
}

TEST_F(OptStore, UnitSettersTellTheApplication)
{
  // Static because the sink lambda captures nothing, and cleared because its content would outlast
  // one run when the tests are repeated in the same process.
  static std::vector<std::pair<bool, int>> heard;
  heard.clear();
  optSetUnitSink([](bool latLong, int unit) { heard.emplace_back(latLong, unit); });
  optSetDistanceUnit(1);
  optSetLatLongUnit(1);
  // Removed once both setters have run, so that no later test reports its units into this list.
  optSetUnitSink(nullptr);
  EXPECT_EQ(heard, (std::vector<std::pair<bool, int>>{{false, 1}, {true, 1}}));
  EXPECT_EQ(optGetDistanceUnit(), 1);
  EXPECT_EQ(optGetLatLongUnit(), 1);
}

TEST_F(OptStore, LogOptionsPerMode)
{
  // A mode key that exists reads missing values as 0, not as the default.
  PutText(u"Software\\Vantoria Applications\\Mirelta\\OptionsSetting\\GPSLogOptions\\2", u"GPSLogPeriod", u"7");
  // A copy, not a reference: it is edited below and then serves as the expected value for what the
  // getter returns after the write.
  auto log = optGetGPSLogOptions();
  // By default mode 2 has period and distance checked, with 5 for each. With only the period
  // stored, that becomes 7, both marks are off and the distance is 0.
  EXPECT_EQ(log[2].period, 7);
  EXPECT_FALSE(log[2].periodChecked);
  EXPECT_FALSE(log[2].distanceChecked);
  EXPECT_EQ(log[2].distance, 0);
  EXPECT_EQ(log[1].distance, 10);  // the others keep their defaults

  log[0].speedChecked = true;
  log[0].speed = 30;
  log[3].period = 60;
  optSetGPSLogOptions(log);
  const auto& back = optGetGPSLogOptions();
  // All four modes are compared, so the write must also keep the ones that were not edited,
  // including the zeros just read for mode 2.
  for (int m = 0; m < 4; ++m) {
    EXPECT_EQ(back[m].periodChecked, log[m].periodChecked) << m;
    EXPECT_EQ(back[m].speedChecked, log[m].speedChecked) << m;
    EXPECT_EQ(back[m].period, log[m].period) << m;
    EXPECT_EQ(back[m].distance, log[m].distance) << m;
    EXPECT_EQ(back[m].speed, log[m].speed) << m;
  }
  // Too short a list stores nothing.
  optSetGPSLogOptions(std::vector<DataLogOption_S>(3));
  // Still the 30 stored above, so the list of three was refused as a whole and did not overwrite
  // the first three modes.
  EXPECT_EQ(optGetGPSLogOptions()[0].speed, 30);
}

TEST_F(OptStore, CategoriesNeedExactlyFive)
{
  // Stores DefaultCategory0 to DefaultCategory3, one short of the five needed. The incomplete set
  // is ignored, and the six built-in names come back.
  for (int i = 0; i < 4; ++i)
    PutText(kKey, (u"DefaultCategory" + apptest::U16(std::to_string(i))).c_str(), u"c");
  EXPECT_EQ(optGetDefaultCategory().size(), 6u);

  std::vector<kyWStr_C> six;
  for (const char16_t* n : {u"default", u"Venues", u"Restaurants", u"Hotels", u"Transportation", u"Others"})
    six.emplace_back(n);
  // Of six names the first five are stored and "Others" is dropped, which leaves "Transportation"
  // as the last.
  optSetDefaultCategory(six);
  const auto& five = optGetDefaultCategory();
  ASSERT_EQ(five.size(), 5u);
  EXPECT_EQ(U8(five[4].GetBuffer()), "Transportation");

  // With only four names nothing is written: the first category remains "default" and does not
  // become "x".
  optSetDefaultCategory(std::vector<kyWStr_C>(4, kyWStr_C(u"x")));
  EXPECT_EQ(U8(optGetDefaultCategory()[0].GetBuffer()), "default");
}

TEST_F(OptStore, FlickrAccountsRoundTripWithTheTokenSealed)
{
  // Both tokens contain "secret-token", so a single search of the stored text below covers the two
  // accounts.
  std::vector<CFlickrAuth_C> accounts(2);
  accounts[0].nsid = u"111@N01";
  accounts[0].username = u"anna";
  accounts[0].fullname = u"Anna A";
  accounts[0].token = u"72157-secret-token-anna";
  accounts[0].perms = u"write";
  accounts[1].username = u"ben";
  accounts[1].token = u"72157-secret-token-ben";
  // No active name is given, which leaves the choice to the getter.
  optSetFlickrAccounts(accounts, u"");

  // The first account whose key exists becomes the active one.
  kyWStr_C active;
  const auto& back = optGetFlickrAccounts(active);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(U8(active.GetBuffer()), "anna");
  EXPECT_EQ(U8(back[0].nsid.GetBuffer()), "111@N01");
  EXPECT_EQ(U8(back[0].fullname.GetBuffer()), "Anna A");
  EXPECT_EQ(U8(back[0].token.GetBuffer()), "72157-secret-token-anna");
  EXPECT_EQ(U8(back[0].perms.GetBuffer()), "write");
  EXPECT_EQ(U8(back[1].username.GetBuffer()), "ben");
  EXPECT_EQ(U8(back[1].token.GetBuffer()), "72157-secret-token-ben");

  // Collected from the whole tree, since a token left readable under any key or value name would
  // be a failure. The prefix shows that a sealed form was stored, not that the token was left out.
  const std::u16string stored = AllStoredText();
  EXPECT_EQ(stored.find(u"secret-token"), std::u16string::npos);
  EXPECT_NE(stored.find(u"prot1:"), std::u16string::npos);

  // Writing replaces everything: ben alone, active.
  optSetFlickrAccounts({accounts[1]}, u"ben");
  const auto& one = optGetFlickrAccounts(active);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(U8(active.GetBuffer()), "ben");
  // The key itself must be gone. Dropping anna from the name list alone would leave her sealed
  // token in the store.
  EXPECT_FALSE(Store()->KeyExists(std::u16string(kKey) + u"\\FlickrAccountList\\anna"));
}

TEST_F(OptStore, AccountsWithoutKeysAreSkippedAndPlainSecretsStillRead)
{
  // As an earlier version left them: a plain password, and a listed name
  // whose key is gone.
  const std::u16string list = std::u16string(kKey) + u"\\LocrAccountList\\carl";
  PutText(list.c_str(), u"LocrAccount_username", u"carl");
  PutText(list.c_str(), u"LocrAccount_password", u"plain-pass");
  {
    CRegistry reg(CREG_CREATE);
    reg.Open(kKey, HKEY_CURRENT_USER);
    // The length has to be passed because the text contains zeros: 4 + 1 for "gone", 4 + 1 for
    // "carl" and 1 to end the list make 11 code units.
    reg[u"LocrAccountNameList"].SetMulti(u"gone\0carl\0\0", 11);
  }
  kyWStr_C active;
  // A copy, as it is handed back to the setter that rewrites the stored accounts.
  auto accounts = optGetLocrAccounts(active);
  ASSERT_EQ(accounts.size(), 1u);
  // "gone" comes first in the list but has no key, so carl is the first account that exists and
  // becomes the active one.
  EXPECT_EQ(U8(active.GetBuffer()), "carl");
  EXPECT_EQ(U8(accounts[0].password.GetBuffer()), "plain-pass");

  // The next write seals it.
  optSetLocrAccounts(accounts, active.GetBuffer());
  EXPECT_EQ(AllStoredText().find(u"plain-pass"), std::u16string::npos);
  // The caller sees the same password before and after sealing; only the stored form differs.
  EXPECT_EQ(U8(optGetLocrAccounts(active)[0].password.GetBuffer()), "plain-pass");

  // A name list that is not a multi-string gives no accounts.
  PutText(kKey, u"LocrAccountNameList", u"carl");
  // Carl's key is still in the store, so accounts are found through the name list alone and not by
  // looking at which keys exist.
  EXPECT_TRUE(optGetLocrAccounts(active).empty());
}
