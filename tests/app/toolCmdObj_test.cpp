// The options command: its record, what it stores and what it tells the
// running program.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CEventTrigger.h"
#include "appServices.h"
#include "appTestUtil.h"
#include "optStore.h"
#include "platRegistry.h"
#include "platSecrets.h"
#include "resStrings.h"
#include "testEnv.h"
#include "timeZoneList.h"
#include "toolCmdObj.h"

using apptest::U16;
using apptest::U8;

namespace {

// Runs the options command and checks its three results: the recorded text, the stored options and
// what the rest of the program is told. The fixture points the configuration at a temporary
// directory, replaces the service hooks with lambdas that write to g_heard and listens on the
// event bus. A test usually takes Stored(), changes a few fields, calls ToolOptions and compares.
// This provider knows a single zone with bias -60 and daylight bias -60, from which the expected
// biases follow.
class Zones_C : public TimeZoneProvider_V {
public:
  bool LoadZones(TimeZoneList_T& list) override
  {
    TimeZoneRec_S r;
    TZI_S t;
    t.Bias = -60;
    t.DaylightBias = -60;
    SetTimeZoneRec(r, u"(UTC+01:00) Berlin", u"W. Europe Standard Time", u"W. Europe Standard Time", t);
    list.push_back(r);
    return true;
  }
  std::u16string CurrentStdName() override { return u"W. Europe Standard Time"; }
};

// What the running program was told.
struct Heard_S {
  std::vector<int> biases;
  int autoBinds = 0;
  std::vector<int> maxTimeDiffs;
  std::vector<int> groupDistances;
  std::vector<std::pair<int, int>> events;  // event id, distance unit
  std::vector<std::string> mapPages;        // "offset N" or "no offset"
  int resets = 0;
};
// Global so that lambdas without captures can reach it; SetUp empties it for each test.
Heard_S g_heard;
// The answer of the hasDocument hook; a test clears it to act as if no document were open.
bool g_hasDocument = true;

class ToolCmd : public ::testing::Test {
protected:
  void SetUp() override
  {
    // The directory is set before the stores are closed, so that what is opened next belongs to
    // this test and not to an earlier one.
    config_ = std::make_unique<testenv::ScopedEnv>("MIRELTA_CONFIG_DIR", dir_.file("config").c_str());
    plat::CloseRegistryStores();
    plat::ForgetSecretKey();
    SetTimeZoneProvider(&zones_);
    g_heard = Heard_S();
    g_hasDocument = true;
    // A reference to the program's own table, so the assignments below take effect at once.
    // TearDown puts a default table back.
    AppServices_S& s = appServices();
    s.setPhotoTimeZoneBias = [](int b) { g_heard.biases.push_back(b); };
    s.autoBind = [] { ++g_heard.autoBinds; };
    s.setMaxTimeDiff = [](int m) { g_heard.maxTimeDiffs.push_back(m); };
    s.setGroupPhotoDistance = [](int d) { g_heard.groupDistances.push_back(d); };
    s.hasDocument = [] { return g_hasDocument; };
    // A null offset means that none was given. The number is turned into text here, so the pointer
    // is not needed after the call.
    s.writeMapPage = [](int, const int* offset) {
      g_heard.mapPages.push_back(offset ? "offset " + std::to_string(*offset) : "no offset");
    };
    s.resetLocalizedResources = [] { ++g_heard.resets; };
    // Records nothing: the tests observe the unit change on the bus instead.
    s.unitChanged = [](bool, int) {};
    // The command fires on the program's bus.
    listener_ = CEventTrigger::g_EventTrigger().Subscribe(
        [](int32_t, int32_t id, void* data, void*) { g_heard.events.emplace_back(id, *static_cast<int*>(data)); },
        nullptr);
  }
  void TearDown() override
  {
    CEventTrigger::g_EventTrigger().Unsubscribe(listener_);
    appServices() = AppServices_S();
    // zones_ is destroyed with the fixture, so the pointer to it has to be withdrawn.
    SetTimeZoneProvider(nullptr);
    // The resource language is shared by the process, and one test switches it.
    SetResLanguage(kLangEnglishUS);
    // Closed while the environment still names the test's directory; only then is the variable
    // released.
    plat::CloseRegistryStores();
    config_.reset();
  }

  // The options as an unchanged Options dialog hands them over.
  static ToolOptions_S Stored()
  {
    // flickrAccount stays at its default, which is why the first test's record shows it empty.
    ToolOptions_S o;
    o.unit = optGetDistanceUnit();
    o.latlng = optGetLatLongUnit();
    o.separateTrackInterval = optGetSeparateTrackMinute();
    o.separateTrackUnit = optGetSeparateTrackTimeUnit();
    o.photoTimeZone = optGetPresetPhotoTimeZone();
    o.photoDaylightSaving = optGetPhotoDaylightSaving();
    o.maxPhotoDiffTime = optGetMaxDiffPhotoTime();
    o.groupPhotoDistance = optGetGroupPhotoDistance();
    o.kmzMaxPhotoEdgeSize = optGetMaxKMZPhotoSize();
    o.chinaGoogleMap = optGetUseChinaGoogleMap();
    o.mapServerId = optGetGoogleMapServerID();
    o.preloadDestFile = optGetPreloadDestFile();
    o.displayLanguage = optGetDisplayLanguage();
    return o;
  }

  testenv::TempDir dir_;
  int listener_ = 0;
  std::unique_ptr<testenv::ScopedEnv> config_;
  Zones_C zones_;
};

}  // namespace

TEST_F(ToolCmd, UnchangedOptionsStillRecordAndRaiseUnitChangeOnce)
{
  const std::string record = dir_.file("cmdLog.cmd");
  g_CmdRegistry()->OpenRecordFiles(U16(record).c_str(), nullptr);
  ToolOptions_S o = Stored();
  // Fixed here because the expected record spells the value out.
  o.displayLanguage = 0;
  const CmdResult_S r = g_ToolCmdObj()->ToolOptions(o);
  // The file is read back only after it has been closed, so the whole record is in it.
  g_CmdRegistry()->CloseRecordFiles();

  EXPECT_EQ(r.status, CmdDone);
  // The eleven members come in alphabetical order, each value as a string, numbers and booleans
  // included. The map server, the daylight saving flag and the track time unit are not part of the
  // record.
  EXPECT_EQ(U8(apptest::FromUtf16Le(testenv::ReadBytes(record)).c_str()),
            "toolOptions( { \"chinaGoogleMap\" : \"false\" , \"displayLanguage\" : \"0\" , "
            "\"flickrAccount\" : \"\" , \"groupPhotoDistance\" : \"50\" , \"kmzMaxPhotoEdgeSize\" : \"240\" , "
            "\"latlng\" : \"dms\" , \"maxPhotoDiffTime\" : \"120\" , \"photoTimeZone\" : \"W. Europe Standard Time\" , "
            "\"preloadDestFile\" : \"false\" , \"separateTrackInterval\" : \"60\" , \"unit\" : \"metric\" } );\r\r\n");
  // The event is raised although the unit is the same as before; 0 is metric.
  EXPECT_EQ(g_heard.events, (std::vector<std::pair<int, int>>{{UnitChange, 0}}));
  EXPECT_EQ(g_heard.autoBinds, 0);  // neither the zone nor daylight saving changed
  EXPECT_TRUE(g_heard.mapPages.empty());
  // These two values are passed on even when unchanged, unlike the rematching of photos.
  EXPECT_EQ(g_heard.maxTimeDiffs, std::vector<int>{120});
  EXPECT_EQ(g_heard.groupDistances, std::vector<int>{50});
}

TEST_F(ToolCmd, DaylightSavingAloneRematchesWithTheDaylightBias)
{
  ToolOptions_S o = Stored();
  o.photoDaylightSaving = true;
  g_ToolCmdObj()->ToolOptions(o);
  EXPECT_TRUE(optGetPhotoDaylightSaving());
  // The zone's bias plus its daylight bias: -60 + -60 = -120.
  EXPECT_EQ(g_heard.biases, std::vector<int>{-120});
  EXPECT_EQ(g_heard.autoBinds, 1);

  // A zone no record has: bias 0.
  o.photoTimeZone = u"Nowhere Standard Time";
  g_ToolCmdObj()->ToolOptions(o);
  // g_heard was not emptied between the calls, so the first bias is still in front. The unknown
  // name is stored all the same.
  EXPECT_EQ(g_heard.biases, (std::vector<int>{-120, 0}));
  EXPECT_EQ(U8(optGetPresetPhotoTimeZone().GetBuffer()), "Nowhere Standard Time");
}

TEST_F(ToolCmd, MapPageAndLanguageChanges)
{
  ToolOptions_S o = Stored();
  o.chinaGoogleMap = true;
  o.mapServerId = 2;
  o.displayLanguage = 0x0407;
  g_ToolCmdObj()->ToolOptions(o);
  // Three changed options write the page three times, and only the first write passes an offset.
  EXPECT_EQ(g_heard.mapPages, (std::vector<std::string>{"offset 1", "no offset", "no offset"}));
  EXPECT_EQ(g_heard.resets, 1);
  EXPECT_EQ(GetResLanguage(), 0x0407);
  EXPECT_EQ(optGetDisplayLanguage(), 0x0407);
  EXPECT_EQ(optGetGoogleMapServerID(), 2);
  EXPECT_TRUE(optGetUseChinaGoogleMap());

  // Without a document the values are stored but no page is written.
  g_hasDocument = false;
  // Forgets the first call, so the checks below concern the second alone.
  g_heard = Heard_S();
  o.chinaGoogleMap = false;
  o.displayLanguage = 0x0409;
  g_ToolCmdObj()->ToolOptions(o);
  EXPECT_TRUE(g_heard.mapPages.empty());
  // The language itself still changes without a document; just the hook that resets resources is
  // not called.
  EXPECT_EQ(g_heard.resets, 0);
  EXPECT_FALSE(optGetUseChinaGoogleMap());
  EXPECT_EQ(GetResLanguage(), 0x0409);
}

TEST_F(ToolCmd, FlickrAccountBecomesActiveOnlyWhenStored)
{
  std::vector<CFlickrAuth_C> accounts(2);
  accounts[0].username = u"anna";
  accounts[1].username = u"ben";
  accounts[1].token = u"tok";
  // Starts with anna active, so ben can become active only through the command.
  optSetFlickrAccounts(accounts, u"anna");
  ToolOptions_S o = Stored();
  o.flickrAccount = u"ben";
  g_ToolCmdObj()->ToolOptions(o);
  kyWStr_C active;
  const auto& back = optGetFlickrAccounts(active);
  EXPECT_EQ(U8(active.GetBuffer()), "ben");
  ASSERT_EQ(back.size(), 2u);
  // Switching the active account keeps the stored token.
  EXPECT_EQ(U8(back[1].token.GetBuffer()), "tok");

  o.flickrAccount = u"Ben";  // exact names only
  g_ToolCmdObj()->ToolOptions(o);
  optGetFlickrAccounts(active);
  EXPECT_EQ(U8(active.GetBuffer()), "ben");
}

TEST_F(ToolCmd, ReplayedRecordSetsTheOptions)
{
  // Both are set away from 0 and false because the script leaves them out. A member that is absent
  // must not overwrite them with its default.
  optSetPhotoDaylightSaving(true);
  optSetSeparateTrackTimeUnit(1);
  g_ToolCmdObj()->RegisterCommands();
  const std::string script = dir_.file("play.cmd");
  // Mixes quoted numbers, a bare number, a text that is no number and words in the wrong case, to
  // show how each is read.
  testenv::WriteBytes(script, apptest::Utf16Le(
      u"toolOptions( { \"unit\" : \"Imperial\" , \"latlng\" : \"deg\" , \"maxPhotoDiffTime\" : \"30\" , "
      u"\"groupPhotoDistance\" : 75 , \"separateTrackInterval\" : \"x\" , \"photoTimeZone\" : \"W. Europe Standard Time\" , "
      u"\"chinaGoogleMap\" : \"TRUE\" , \"kmzMaxPhotoEdgeSize\" : \"-1\" , \"displayLanguage\" : \"1033\" } );\r\r\n"));
  g_CmdRegistry()->PlayScript(U16(script).c_str());
  EXPECT_EQ(optGetDistanceUnit(), 0);  // "Imperial" is not "imperial"
  EXPECT_EQ(optGetLatLongUnit(), 1);
  EXPECT_EQ(optGetMaxDiffPhotoTime(), 30);
  EXPECT_EQ(optGetGroupPhotoDistance(), 75);
  // The text "x" is no number and reads as 0, which is then stored.
  EXPECT_EQ(optGetSeparateTrackMinute(), 0);
  EXPECT_EQ(optGetMaxKMZPhotoSize(), -1);
  // Case matters here too: "TRUE" is not "true", so the option ends up off.
  EXPECT_FALSE(optGetUseChinaGoogleMap());
  // What the record does not carry keeps its stored value.
  EXPECT_TRUE(optGetPhotoDaylightSaving());
  EXPECT_EQ(optGetSeparateTrackTimeUnit(), 1);
  // The script names the zone already in use and leaves daylight saving alone, so there is nothing
  // to rematch.
  EXPECT_EQ(g_heard.autoBinds, 0);

  // Not an object: every member reads as absent.
  const ToolOptions_S o = toolCmdObj_C::FromArgs(nullptr);
  EXPECT_EQ(o.unit, 0);
  EXPECT_TRUE(o.photoTimeZone.IsEmpty());
  EXPECT_EQ(o.maxPhotoDiffTime, 0);
}

TEST_F(ToolCmd, UnitsOutsideTheirRangeAreNotRecorded)
{
  ToolOptions_S o = Stored();
  o.unit = 5;
  o.latlng = -1;
  kyJson_C args;
  toolCmdObj_C::ToArgs(o, args);
  // A unit without a name is left out altogether, so the record holds 11 - 2 = 9 members.
  EXPECT_EQ(args.GetObjectMap()->count(u"unit"), 0u);
  EXPECT_EQ(args.GetObjectMap()->count(u"latlng"), 0u);
  EXPECT_EQ(args.GetObjectMap()->size(), 9u);
}
