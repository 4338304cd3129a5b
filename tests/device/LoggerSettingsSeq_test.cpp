// The settings read and write sequences against the simulated logger: the
// exact sentences each model row sends, the values read, what a write sends
// for the wanted changes (and what it leaves alone), failures that stop a
// sequence, and the schedule texts with their local times.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DeviceSessionOps.h"
#include "LoggerSettingsSeq.h"
#include "deviceOpsTestUtil.h"

using namespace loggersim;
using devops::After;
using devops::SimInMemory;
using devops::Transcript;
using Lines = std::vector<std::string>;

namespace {

// Item 6 is the full-memory mode, the same item a write sets with PMTK182,1,6. The wrapped family
// cannot share this tail: it asks items 8 and 10 under PZEV182 and has no item 6, so its row
// spells out its whole list.
const Lines kMtkTail = {"PMTK182,2,8", "PMTK182,2,10", "PMTK182,2,6"};

// Splices the parts in the order given, so a row can put its own sentences in front of the shared
// tail.
Lines Join(std::initializer_list<Lines> parts)
{
  Lines all;
  for (const Lines& p : parts)
    all.insert(all.end(), p.begin(), p.end());
  return all;
}

// One model row and the complete conversation expected from reading it. The list is compared
// whole, so an extra, missing or reordered sentence fails the test.
struct RowCase {
  int vendor;
  // Used twice: as the name the simulator takes on, and as the model name expected in the settings
  // record.
  const char* model;
  Lines read;
};

// What each kind of row reads, in order.
const RowCase kRows[] = {
    {VENDOR_ZEV, "ZEV",  // no proprietary flag at all
     Join({{"PMTK182,2,9", "PMTK182,2,2", "PMTK605", "PMTK182,2,3", "PMTK182,2,4", "PMTK182,2,5"}, kMtkTail})},
    {VENDOR_ZEV, "ZEV_ZorindPROs",  // mode records: no switches, no criteria
     Join({{"PZEV002,2", "PMTK182,2,9", "PMTK182,2,2", "PMTK605", "PZEV352,0"}, kMtkTail})},
    {VENDOR_ZEV, "ZEV_Quisto",  // item 011 before the criteria
     Join({{"PZEV002,2", "PMTK182,2,9", "PMTK182,2,2", "PMTK605", "PZEV011,1", "PMTK182,2,3", "PMTK182,2,4",
            "PMTK182,2,5"},
           kMtkTail})},
    {VENDOR_ZEV, "GL-Jomira",  // model 21: its vibration switch, and its fast switch after a slow interval
     Join({{"PZEV002,2", "PZEV003,0", "PZEV394,0,11", "PMTK182,2,9", "PMTK182,2,2", "PMTK605", "PMTK182,2,3",
            "PMTK182,2,4", "PMTK182,2,5", "PZEV394,0,7"},
           kMtkTail})},
    {VENDOR_ZEV, "ZEV_FennorE",  // model 19: mode records and its fast logging item
     Join({{"PZEV002,2", "PMTK182,2,9", "PMTK182,2,2", "PMTK605", "PZEV352,0", "PZEV365,0"}, kMtkTail})},
    {VENDOR_VYN, "TR-YaltorXT",  // switches, item 020, item 005 and both schedule lists
     Join({{"PZEV002,2", "PZEV003,0", "PZEV004,0", "PZEV020,0", "PZEV005,1", "PZEV014", "PZEV015", "PMTK182,2,9",
            "PMTK182,2,2", "PMTK605", "PMTK182,2,3", "PMTK182,2,4", "PMTK182,2,5"},
           kMtkTail})},
    {VENDOR_VYN, "BT-YaltorEX",  // mode query and the criteria as one text item
     Join({{"PZEV002,2", "PZEV003,0", "PZEV004,0", "PZEV000,MODE", "PMTK182,2,9", "PMTK182,2,2", "PMTK605",
            "PZEV000,YaltorEX"},
           kMtkTail})},
    {VENDOR_VYN, "CR-WexlanP",  // the PZEVWexlanB items in place of the switches
     Join({{"PZEV002,2", "PZEVWexlanB,0", "PZEVWexlanB,8,0", "PZEV005,1", "PMTK182,2,9", "PMTK182,2,2", "PMTK605",
            "PMTK182,2,3", "PMTK182,2,4", "PMTK182,2,5"},
           kMtkTail})},
    {VENDOR_ZEV, "ZEV_VardelC",  // the wrapped family: no firmware, format, criteria or full-memory mode
     {"PZEV002,2", "PZEV182,2,9", "PZEV352,0", "PZEV182,2,8", "PZEV182,2,10"}},
};

// Settings for a simulated logger of this model, with the simulator's defaults for whatever is not
// set here. Tests change the result before they build a SimInMemory from it.
LoggerSimSettings SimFor(const char* model)
{
  LoggerSimSettings set;
  set.modelName = model;
  // The std::string makes this a comparison of text; two plain char pointers would be compared by
  // address.
  set.wrapped = std::string(model) == "ZEV_VardelC";
  if (set.wrapped)
    set.flashText = "1C2017";
  return set;
}

}  // namespace

TEST(LoggerSettingsSeq, EachModelRowReadsExactlyWhatItHas)
{
  for (const RowCase& c : kRows) {
    SCOPED_TRACE(c.model);
    SimInMemory on(SimFor(c.model));
    CDeviceSession session = on.Session(c.vendor);
    // A new record for each row, so no value read from the previous model can satisfy the checks.
    DeviceSettings_S s;
    EXPECT_EQ(ReadSettings(session, s), DEVRES_OK);
    EXPECT_EQ(Transcript(on.sim), c.read);
    EXPECT_EQ(s.modelName, kyWStr_C(c.model));
    EXPECT_EQ(s.portNumber, devops::kCom);
    // No memory image was loaded into this simulator, so the logger reports no records.
    EXPECT_EQ(s.logRecordCount, 0);
  }
}

TEST(LoggerSettingsSeq, ValuesReadFromTheLogger)
{
  LoggerSimSettings set = SimFor("TR-YaltorXT");
  // The blanks on both sides must be gone from the name that is read.
  set.deviceName = "  Hiker ";
  set.buzzer = 0;
  set.vibration = 1;
  set.item020A = 3;
  set.item020B = 0;  // on only when both are set
  // Gives 0x2103F, a value different from the default 0x2003F, so the check below cannot pass on a
  // default.
  set.logFormat = 0x2003F | 0x1000;
  // The record keeps whole metres and the division drops the rest: 255 tenths become 25, not 26.
  set.distance = 255;  // tenths of a metre
  // Method 2 reads back as overwriteWhenFull 0, and a write that wants 0 sends the same 2.
  set.recordMethod = 2;
  SimInMemory on(set);
  // 4 MiB of 0xFF, which is 64 sectors of 65536 bytes. The two numbers passed with it are the used
  // address and the record count the logger is to report.
  std::vector<uint8_t> image(0x400000, 0xFF);
  on.sim.LoadMemory(image, 0x12345, 7);
  CDeviceSession session = on.Session(VENDOR_VYN);
  DeviceSettings_S s;
  ASSERT_EQ(ReadSettings(session, s), DEVRES_OK);
  EXPECT_EQ(s.modelId, 2);
  EXPECT_EQ(s.deviceName, kyAStr_C("Hiker"));
  EXPECT_EQ(s.deviceNameRead, 1);
  EXPECT_EQ(s.buzzerOn, 0);
  EXPECT_EQ(s.vibrationOn, 1);
  EXPECT_EQ(s.item020On, 0);
  // The two values are kept as read even though the item as a whole counts as off.
  EXPECT_EQ(s.item020A, 3);
  EXPECT_EQ(s.logFormat, 0x2103F);
  EXPECT_EQ(s.logsHeight, 1);
  EXPECT_EQ(s.logsRcr, 1);
  EXPECT_EQ(s.firmware, kyAStr_C("M-core_1.94,001B,ZEV_ZorindPRO,1.0"));
  EXPECT_EQ(s.logDistance, 25);
  EXPECT_EQ(s.memoryUsed, 0x12345);
  // 0x12345 is 74565 bytes, and 64 * 65024 is 4161536. That is about 1.8 percent, and the fraction
  // is dropped.
  EXPECT_EQ(s.memoryUsedPercent, 1);  // of 64 sectors of 65024 usable bytes
  EXPECT_EQ(s.logRecordCount, 7);
  EXPECT_EQ(s.overwriteWhenFull, 0);
  EXPECT_EQ(s.schedule.present, 1);

  // Nearly full memory counts as full.
  on.sim.LoadMemory(image, 0x3FF000, 7);
  // Same session and same record as before: a second read must replace the earlier values.
  // 0x3FF000 is 4190208, already more than the 4161536 usable bytes, and still the result has to
  // be exactly 100.
  ASSERT_EQ(ReadSettings(session, s), DEVRES_OK);
  EXPECT_EQ(s.memoryUsedPercent, 100);
}

TEST(LoggerSettingsSeq, IntervalOfOneToNineTenthsIsFastLogging)
{
  // What the logger holds, and the pair of fields the read must derive from it. The period is in
  // tenths, while the interval is in whole seconds except on model 21, so 50 gives 5 on one row
  // and 50 on another.
  struct Case {
    const char* model;
    int vendor;
    long period;   // tenths of a second on the logger
    int modeFlag;
    // 1 is fast and 0 is slow; 0xFF means the read could not tell.
    uint8_t fast;
    // 0 goes with a fast period such as 3 tenths, which has no whole seconds; -1 stands for
    // unknown.
    int interval;
  } cases[] = {
      {"ZEV", VENDOR_ZEV, 3, 0, 1, 0},
      {"ZEV", VENDOR_ZEV, 50, 0, 0xFF, 5},       // without the fast-log flag
      {"ZEV", VENDOR_ZEV, 0, 0, 0xFF, 0},
      {"ZEV_PelmarG", VENDOR_ZEV, 50, 0, 0, -1}, // with it: interval left unknown
      {"GL-Jomira", VENDOR_ZEV, 50, 0, 1, 50},   // model 21 keeps tenths, its switch says fast
      {"GL-Jomira", VENDOR_ZEV, 5, 0, 1, 5},
      {"BT-YaltorEX", VENDOR_VYN, 50, 1, 1, 0},  // mode flag 1 is fast whatever the interval
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " " + std::to_string(c.period));
    LoggerSimSettings set = SimFor(c.model);
    set.period = c.period;
    set.modeFlag = c.modeFlag;
    // Set for each case on purpose. ZEV_PelmarG still expects 0, so the switch must count only for
    // a model that has it.
    set.fast394 = 1;
    SimInMemory on(set);
    CDeviceSession session = on.Session(c.vendor);
    DeviceSettings_S s;
    ASSERT_EQ(ReadSettings(session, s), DEVRES_OK);
    EXPECT_EQ(s.fastLogging, c.fast);
    EXPECT_EQ(s.logInterval, c.interval);
  }
}

// WriteSettings first reads the logger again and then sends what differs from that reading, so
// each transcript is a full read followed by the changes. The cases list only the second part.
TEST(LoggerSettingsSeq, WriteSendsWhatChangedPerModelRow)
{
  struct Case {
    const char* name;
    int vendor;
    const char* model;
    // Prepares the logger before the first read; null keeps the defaults.
    std::function<void(LoggerSimSettings&)> logger;
    // Edits the record between the read and the write, as a user of the settings would; null
    // leaves it as read.
    std::function<void(DeviceSettings_S&)> change;
    // Only the sentences after the write's own read, in the order they go out.
    Lines sent;
    // Looks at the simulator afterwards, to show that the sentences took effect and were not
    // merely sent.
    std::function<void(const LoggerSimSettings&)> check;
  } cases[] = {
      {"unchanged record sends nothing", VENDOR_ZEV, "ZEV", nullptr, nullptr, {}, nullptr},
      {"full-memory mode, format and criteria", VENDOR_ZEV, "ZEV", nullptr,
       [](DeviceSettings_S& s) {
         // Four changes give four sentences: 0 becomes method 2, the format becomes 0x2103F, 10
         // seconds become 100 tenths and 20 metres become 200. The speed was not touched and stays
         // out.
         s.overwriteWhenFull = 0;
         s.logFormat |= 0x1000;
         s.logInterval = 10;
         s.logDistance = 20;
       },
       {"PMTK182,1,6,2", "PMTK182,1,2,2103F", "PMTK182,1,3,100", "PMTK182,1,4,200"},
       [](const LoggerSimSettings& l) {
         EXPECT_EQ(l.recordMethod, 2);
         EXPECT_EQ(l.period, 100);
       }},
      {"model 21 fast logging", VENDOR_ZEV, "GL-Jomira", nullptr, [](DeviceSettings_S& s) { s.fastLogging = 1; },
       {"PMTK182,1,2,6003F", "PZEV394,7,1", "PMTK182,1,4,0", "PMTK182,1,5,0", "PZEV394,11,0"}, nullptr},
      {"model 21 slow logging writes its criteria as tenths", VENDOR_ZEV, "GL-Jomira",
       [](LoggerSimSettings& l) {
         // The logger starts out fast, with the switch on and bit 0x40000 in its format, so that
         // turning fast logging off is a real change. The format is not sent again: 0x6003F stays.
         l.fast394 = 1;
         l.logFormat = 0x6003F;
       },
       [](DeviceSettings_S& s) {
         // Interval 0 does not go out as 0 here: with fast logging off the logger gets 50 tenths.
         // The distance of 3 goes out as 30, and the unchanged speed and vibration switch are sent
         // along.
         s.fastLogging = 0;
         s.logInterval = 0;
         s.logDistance = 3;
       },
       {"PZEV394,7,0", "PMTK182,1,3,50", "PMTK182,1,4,30", "PMTK182,1,5,0", "PZEV394,11,0"}, nullptr},
      {"fix interval first for five records a second", VENDOR_ZEV, "ZEV_PelmarG",
       [](LoggerSimSettings& l) { l.logFormat = 0x6003F; }, [](DeviceSettings_S& s) { s.fastLogging = 1; },
       {"PMTK400", "PMTK300,200,0,0,0,0", "PMTK182,1,3,2"},
       [](const LoggerSimSettings& l) { EXPECT_EQ(l.fixIntervalMs, 200); }},
      {"item 011 values replace the criteria", VENDOR_ZEV, "ZEV_Quisto", nullptr,
       [](DeviceSettings_S& s) {
         s.item011On = 1;
         s.item011A = 5;
         s.item011B = 6;
         // Would send PMTK182,1,3,300 if item 011 were off. With it on, this change must not show
         // up in the sentences.
         s.logInterval = 30;
       },
       {"PZEV011,2", "PZEV011,3,5,6"}, nullptr},
      {"text criteria for fast logging", VENDOR_VYN, "BT-YaltorEX", nullptr,
       [](DeviceSettings_S& s) { s.fastLogging = 1; },
       {"PMTK182,1,2,6003F", "PZEV182,SEC,2", "PZEV182,DIS,0", "PZEV182,SPD,0"}, nullptr},
      {"mode records and model 19 fast logging", VENDOR_ZEV, "ZEV_FennorE", nullptr,
       [](DeviceSettings_S& s) {
         // The 10 and the 5 come out as T10 and D5. No -1 may reach the text: S, A and V are sent
         // as 0.
         s.modeRecords.Clear();
         s.modeRecords.Append(10, 0, 5, -1, -1, -1, -1, -1, 0, 0, 0);
         s.modeRecords.valid = 1;
         // Fast logging touches two places on this model: bit 0x40000 turns format 0x2003F into
         // 0x6003F, and the model's own item follows after the mode records.
         s.fastLogging = 1;
       },
       {"PMTK182,1,2,6003F", "PZEV352,1,T10D5S0A0V0", "PZEV365,2,1"}, nullptr},
      {"switches, item 020, item 005 and the schedule lists", VENDOR_VYN, "TR-YaltorXT",
       [](LoggerSimSettings& l) {
         // Two entries, of which the one from 1999 is dropped on reading, so the list goes back
         // with a count of 1.
         l.datedSchedule = "2,20240102,123456,5,19990101,000000,7";
         // The first field is ignored on reading and computed anew on writing. It is not the
         // number of entries: one entry gives 3, two give 5.
         l.weeklySchedule = "x,135,0730,9";
       },
       [](DeviceSettings_S& s) { s.buzzerOn = 0; },
       // Item 005 and the schedule go out unchanged; the seconds of the dated entry were dropped on reading.
       {"PZEV003,2,0", "PZEV020,1,0,0", "PZEV005,2,0", "PZEV012,1,20240102,123400,5", "PZEV013,3,135,0730,9"},
       nullptr},
      {"PZEVWexlanB items", VENDOR_VYN, "CR-WexlanP", nullptr,
       [](DeviceSettings_S& s) {
         // Items 5 to 7 go out as zeros although nothing set them, and the vibration switch
         // appears both as item 1 and inside item 8. The value 2.5 must be written without padding
         // zeros.
         s.altVibrationOn = 1;
         s.wexlanItem4On = 1;
         s.wexlanItem4Value = 2.5;
         s.wexlanItem4Number = 3;
       },
       {"PZEVWexlanB,1,1", "PZEVWexlanB,4,2.5,3", "PZEVWexlanB,5,0,0", "PZEVWexlanB,6,0,0", "PZEVWexlanB,7,0,0",
        "PZEVWexlanB,8,1,0,0", "PZEV005,2,0"},
       nullptr},
      {"wrapped family", VENDOR_ZEV, "ZEV_VardelC", nullptr, [](DeviceSettings_S& s) { s.deviceName = "Trip"; },
       {"PZEV352,1,T5D0S0A0V0", "PZEV002,1,Trip"}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoggerSimSettings set = SimFor(c.model);
    // Has to come before the simulator is built from these settings, or the read would see the
    // defaults.
    if (c.logger)
      c.logger(set);
    SimInMemory on(set);
    CDeviceSession session = on.Session(c.vendor);
    DeviceSettings_S s;
    ASSERT_EQ(ReadSettings(session, s), DEVRES_OK);
    // Kept as the expected beginning of the write's transcript.
    const Lines read = Transcript(on.sim);
    // Without this the transcript after the write would still hold the first read, and the split
    // below would land in the wrong place.
    on.sim.ClearRecord();
    if (c.change)
      c.change(s);
    EXPECT_EQ(WriteSettings(session, s), DEVRES_OK);
    const Lines written = Transcript(on.sim);
    // Guards the next line, whose end iterator would lie past the vector if the write had stopped
    // early.
    ASSERT_GE(written.size(), read.size());
    EXPECT_EQ(Lines(written.begin(), written.begin() + static_cast<long>(read.size())), read);
    // For the plain ZEV row the read takes nine sentences, so the changes start at index 9.
    EXPECT_EQ(After(written, read.size()), c.sent);
    if (c.check)
      c.check(on.sim.Settings());
  }
}

// Two format cases differ in a subtle way. 0x3 gains the basic fields, becomes 0x2003F, equals
// what the logger has and is not sent. 0x3C03F loses 0x1C000 because bit 0x2000 is absent; it also
// ends as 0x2003F, but that one is sent.
TEST(LoggerSettingsSeq, WriteEdgeCasesOfCriteriaFormatAndName)
{
  // Longer than the 31 characters a name may have. The lambda below holds it by reference, so it
  // must live as long as the cases.
  const std::string forty(40, 'n');
  struct Case {
    const char* name;
    std::function<void(DeviceSettings_S&)> change;
    Lines sent;
    // Takes the record, not the logger: a write puts the value it really used, such as the
    // shortened name, back into the caller's record.
    std::function<void(const DeviceSettings_S&)> check;
  } cases[] = {
      {"nothing would log: one second",
       [](DeviceSettings_S& s) {
         // With no interval, no distance and an unknown speed the logger would never record a
         // point, so the write falls back to one second, sent as 10 tenths.
         s.logInterval = 0;
         s.logDistance = 0;
         s.logSpeed = -1;
       },
       {"PMTK182,1,3,10"}, [](const DeviceSettings_S& s) { EXPECT_EQ(s.logInterval, 1); }},
      {"interval 0 with a distance goes out uncompared",
       [](DeviceSettings_S& s) {
         s.logInterval = 0;
         // 200000 tenths is over the limit for a distance, so 99990 goes out.
         s.logDistance = 20000;
       },
       {"PMTK182,1,3,0", "PMTK182,1,4,99990"}, nullptr},
      {"long interval and high speed are capped",
       [](DeviceSettings_S& s) {
         // 1500 seconds would be 15000 tenths and the speed 50000; both stop at 9990.
         s.logInterval = 1500;
         s.logSpeed = 5000;
       },
       {"PMTK182,1,3,9990", "PMTK182,1,5,9990"}, nullptr},
      {"unknown criteria are not sent",
       [](DeviceSettings_S& s) {
         // -1 means the value was never learned, so there is nothing to write back; only the speed
         // goes out, 7 as 70.
         s.logInterval = -1;
         s.logDistance = -1;
         s.logSpeed = 7;
       },
       {"PMTK182,1,5,70"}, nullptr},
      {"format equal once the basic fields are forced", [](DeviceSettings_S& s) { s.logFormat = 0x3; }, {},
       nullptr},
      {"satellite fields need SID", [](DeviceSettings_S& s) { s.logFormat = 0x2003F | 0x1C000; },
       {"PMTK182,1,2,2003F"}, nullptr},
      {"unknown format: every field", [](DeviceSettings_S& s) { s.logFormat = -1; }, {"PMTK182,1,2,FFFFF"},
       nullptr},
      {"long name cut to 31", [&](DeviceSettings_S& s) { s.deviceName = forty.c_str(); },
       {"PZEV002,1," + std::string(31, 'n')},
       [](const DeviceSettings_S& s) { EXPECT_EQ(s.deviceName.GetLength(), 31); }},
      {"name emptied goes out as a space", [](DeviceSettings_S& s) { s.deviceName.Empty(); }, {"PZEV002,1, "},
       nullptr},
      {"same name is not sent", [](DeviceSettings_S& s) { s.deviceName = "Walker"; }, {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // This row has both the device name and the numeric criteria; the plain ZEV row never asks for
    // a name.
    LoggerSimSettings set = SimFor("ZEV_Quisto");
    set.deviceName = "Walker";
    SimInMemory on(set);
    CDeviceSession session = on.Session();
    DeviceSettings_S s;
    ASSERT_EQ(ReadSettings(session, s), DEVRES_OK);
    const size_t readLength = Transcript(on.sim).size();
    on.sim.ClearRecord();
    c.change(s);
    EXPECT_EQ(WriteSettings(session, s), DEVRES_OK);
    EXPECT_EQ(After(Transcript(on.sim), readLength), c.sent);
    if (c.check)
      c.check(s);
  }
}

TEST(LoggerSettingsSeq, RequiredExchangeFailureStopsTheSequence)
{
  // No firmware text: the read failed (3), nothing after it asked, what was read kept.
  {
    LoggerSimSettings set = SimFor("ZEV_Quisto");
    set.deviceName = "Walker";
    SimInMemory on(set);
    // The simulator stays silent on this command. The transcript shows it asked three times before
    // the sequence gives up.
    on.sim.IgnoreCommands("PMTK605");
    CDeviceSession session = on.Session();
    DeviceSettings_S s;
    EXPECT_EQ(ReadSettings(session, s), DEVRES_READ_FAILED);
    EXPECT_EQ(Transcript(on.sim), Lines({"PZEV002,2", "PMTK182,2,9", "PMTK182,2,2", "PMTK605", "PMTK605", "PMTK605"}));
    EXPECT_EQ(s.deviceName, kyAStr_C("Walker"));
    EXPECT_EQ(s.logFormat, 0x2003F);
    // The criteria come after the firmware in the sequence, so the interval was never asked and
    // keeps its unknown value.
    EXPECT_EQ(s.logInterval, -1);
    EXPECT_EQ(s.modelName, kyWStr_C("ZEV_Quisto"));  // named also after a failed read

    // A write whose read fails sends nothing of its own.
    on.sim.ClearRecord();
    // A real change, so that the absence of write sentences below means something.
    s.logInterval = 20;
    // The failed read inside a write is reported with a different code from a failed ReadSettings.
    EXPECT_EQ(WriteSettings(session, s), DEVRES_NO_ANSWER);
    ASSERT_TRUE(on.sim.Sync());  // all that was sent has arrived
    // Sentences that set a value of the log family begin with PMTK182,1 and those that ask begin
    // with PMTK182,2, so this counts writes only.
    EXPECT_EQ(on.sim.CountReceived("PMTK182,1"), 0);
  }
  // Model 21 without its vibration switch: 3 before anything of the log family.
  {
    SimInMemory on(SimFor("GL-Jomira"));
    on.sim.IgnoreCommands("PZEV394,0,11");
    CDeviceSession session = on.Session();
    DeviceSettings_S s;
    EXPECT_EQ(ReadSettings(session, s), DEVRES_READ_FAILED);
    // The failed switch reads as off here, not as unknown.
    EXPECT_EQ(s.altVibrationOn, 0);
    ASSERT_TRUE(on.sim.Sync());  // all that was sent has arrived
    EXPECT_EQ(on.sim.CountReceived("PMTK182"), 0);
  }
  // Items whose failure does not matter are left unknown.
  {
    SimInMemory on(SimFor("TR-YaltorXT"));
    // Matches by the beginning of the sentence: what is really sent is PZEV003,0.
    on.sim.IgnoreCommands("PZEV003");
    on.sim.IgnoreCommands("PZEV020");
    CDeviceSession session = on.Session(VENDOR_VYN);
    DeviceSettings_S s;
    EXPECT_EQ(ReadSettings(session, s), DEVRES_OK);
    EXPECT_EQ(s.buzzerOn, DeviceSettings_S::kUnknown);
    EXPECT_EQ(s.item020On, DeviceSettings_S::kUnknown);
  }
}

TEST(LoggerSettingsSeq, ProgressOfReadAndWrite)
{
  SimInMemory on(SimFor("ZEV"));
  // Declared before the session that gets its address, so it is destroyed after it.
  devops::ProgressLog log;
  CDeviceSession session = on.Session(VENDOR_ZEV, devops::ProgressLog::Record, &log);
  DeviceSettings_S s;
  ASSERT_EQ(ReadSettings(session, s), DEVRES_OK);
  std::vector<int> positions;
  // Other progress codes may be mixed in; only the positions of the status read are compared.
  for (const auto& r : log.seen)
    if (r.code == DEVPROG_READ_STATUS)
      positions.push_back(r.pos);
  EXPECT_EQ(positions, std::vector<int>({10, 55, 100}));

  log.seen.clear();
  // Gives the write something to send.
  s.logInterval = 9;
  ASSERT_EQ(WriteSettings(session, s), DEVRES_OK);
  positions.clear();
  for (const auto& r : log.seen) {
    EXPECT_NE(r.code, DEVPROG_READ_STATUS);  // the read inside a write is silent
    if (r.code == DEVPROG_CONFIGURE)
      positions.push_back(r.pos);
  }
  EXPECT_EQ(positions, std::vector<int>({10, 100}));
}

TEST(LoggerSettingsSeq, ScheduleTextsKeepLocalTimeBothWays)
{
  // The schedule texts carry local time while the entries hold UTC instants, so the zone must be
  // fixed for the numbers below to hold on every machine.
  testenv::ScopedTz tz("Europe/Berlin");
  LogSchedule_S schedule;
  ParseDatedSchedule("2,20240102,123456,5,19990101,000000,7", schedule);
  // Stops the test here if the list is empty, since the lines below follow the pointer to entry 0.
  ASSERT_EQ(schedule.GetDateCount(), 1);  // 1999 is dropped
  EXPECT_EQ(schedule.GetDate(0)->instant, 1704195240);  // 2024-01-02 12:34 CET = 11:34 UTC
  EXPECT_EQ(schedule.GetDate(0)->value, 5);
  // The count is that of the entries kept, 1 instead of the 2 read, and the seconds 56 have become
  // 00.
  EXPECT_EQ(FormatDatedSchedule(schedule), kyAStr_C("1,20240102,123400,5"));

  // At most three dated entries; an entry count larger than the fields is cut short.
  LogSchedule_S many;
  // Claims five entries, carries four and keeps three. Times of four digits are accepted as well
  // as those of six.
  ParseDatedSchedule("5,20240101,0100,1,20240201,0200,2,20240301,0300,3,20240401,0400,4", many);
  EXPECT_EQ(many.GetDateCount(), 3);
  LogSchedule_S shortText;
  // An entry needs date, time and value. The first one here lacks its value, so not even that one
  // is kept.
  ParseDatedSchedule("2,20240101,010000", shortText);
  EXPECT_EQ(shortText.GetDateCount(), 0);

  LogSchedule_S weekly;
  ParseWeeklySchedule("x,135,0730,9,9x,1200,4,06,2359,1", weekly);
  ASSERT_EQ(weekly.GetWeekCount(), 2);  // "9x" selects no weekday
  // Each digit sets the bit of its weekday: 1, 3 and 5 give 2 + 8 + 32 = 0x2A.
  EXPECT_EQ(weekly.GetWeek(0)->days, 0x2A);
  EXPECT_EQ(weekly.GetWeek(0)->hour, 7);
  EXPECT_EQ(weekly.GetWeek(0)->minute, 30);
  // Digits 0 and 6 give 1 + 64 = 0x41. This entry moved up to index 1 because the one before it
  // was dropped.
  EXPECT_EQ(weekly.GetWeek(1)->days, 0x41);
  EXPECT_EQ(FormatWeeklySchedule(weekly), kyAStr_C("5,135,0730,9,06,2359,1"));
  // The entry is in the list but must change neither the text nor its leading 5.
  weekly.AddWeek(0, 1, 2, 3);  // no weekday: not written
  EXPECT_EQ(FormatWeeklySchedule(weekly), kyAStr_C("5,135,0730,9,06,2359,1"));
}
