// The rules without windows: result messages and progress texts, the logger
// name check, login letter case, criteria numbers, the model adjustment and
// the request-to-settings step.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "../app/appTestUtil.h"
#include "appUi.h"
#include "devCfgHooks.h"
#include "devCfgLogic.h"
#include "devMessages.h"
#include "optStore.h"

namespace {

class RecordingProgress : public DevProgress_V {
public:
  void SetTitle(const kyWChar*) override {}
  void SetText(int line, const kyWChar* text) override { texts.push_back({line, apptest::U8(text)}); }
  void SetCancelText(const kyWChar*) override {}
  void SetPos(int p) override { pos = p; }
  void SetPosRange(int, int) override {}
  void Start() override {}
  void Hide() override {}
  void Close() override {}
  bool IsCancelled() override { return cancelled; }
  std::vector<std::pair<int, std::string>> texts;
  int pos = -1;
  bool cancelled = false;
};

LoggerSnapshot_S Snapshot(int modelId, std::vector<const char*> records, uint8_t fastLogging = 0)
{
  LoggerSnapshot_S s;
  s.settings.modelId = modelId;
  s.settings.fastLogging = fastLogging;
  for (const char* r : records)
    s.settings.modeRecords.AppendFromText(r);
  s.settings.modeRecords.valid = records.empty() ? 0 : 1;
  return s;
}

}  // namespace

TEST(DeviceMessages, ResultsShowTheirTextWithTheRightIcon)
{
  ScriptedUi_C ui;
  SetAppUi(&ui);
  struct Case {
    int result;
    const char* text;
    unsigned icon;
  } cases[] = {
      // Every result the device code returns: success, the user's own cancel
      // and an operation the model lacks say nothing; every failure is shown.
      {DEVRES_OK, nullptr, 0},
      {DEVRES_CANCELLED, nullptr, 0},
      {DEVRES_UNSUPPORTED, nullptr, 0},
      {DEVRES_NO_CONNECTION, "Failed to connect GPS module!", MB_ICONERROR},
      {DEVRES_NO_ANSWER, "Failed to write data into GPS module!", MB_ICONERROR},
      {DEVRES_READ_FAILED, "Failed to read data from GPS module!", MB_ICONERROR},
      {DEVRES_PROJECT_WRITE, "Failed to write data into current project!", MB_ICONERROR},
      {DEVRES_TEMP_FILE, "Failed to open temp file!", MB_ICONERROR},
      {DEVRES_NO_DATA, "No data in device.", MB_ICONWARNING},
      {DEVRES_UNKNOWN_DEVICE, "Switch is not turned on or incompatible GPS device!", MB_ICONERROR},
      {DEVRES_AGPS_FETCH, "Can not download data from hot start server!", MB_ICONERROR},
      {DEVRES_AGPS_UPLOAD, "Can not upload hot start data to GPS device!", MB_ICONERROR},
      {DEVRES_DEST_WRITE, "Failed to write destination list into device!", MB_ICONERROR},
      {DEVRES_UNREAD_LAYOUT, "The log uses the low-precision layout, which cannot be read.", MB_ICONERROR},
      // Values no operation returns.
      {4, nullptr, 0},
      {-1, nullptr, 0},
      {20, nullptr, 0},
  };
  for (const Case& c : cases) {
    ui.ClearShown();
    ShowDeviceError(c.result);
    if (!c.text) {
      EXPECT_TRUE(ui.GetShown().empty()) << c.result;
      continue;
    }
    ASSERT_EQ(ui.GetShown().size(), 1u) << c.result;
    EXPECT_EQ(apptest::U8(ui.GetShown()[0].text.GetBuffer()), c.text);
    EXPECT_EQ(ui.GetShown()[0].type, MB_OK | c.icon);
  }
  SetAppUi(nullptr);
}

TEST(DeviceMessages, ProgressTextsOnLineTwo)
{
  RecordingProgress p;
  EXPECT_TRUE(OnDeviceProgress(37, &p, DEVPROG_BYTES, 65536, 131072));
  EXPECT_TRUE(OnDeviceProgress(40, &p, DEVPROG_TEXT, "raw text"));
  EXPECT_TRUE(OnDeviceProgress(41, &p, DEVPROG_SCAN_PORT, 3));
  EXPECT_TRUE(OnDeviceProgress(42, &p, DEVPROG_HOT_START));
  EXPECT_TRUE(OnAgpsProgress(43, &p, DEVPROG_HOT_START));
  ASSERT_EQ(p.texts.size(), 5u);
  EXPECT_EQ(p.texts[0], (std::pair<int, std::string>{2, "Retrieve log data (65536 bytes read / total: 131072 bytes) ..."}));
  EXPECT_EQ(p.texts[1].second, "raw text");
  EXPECT_EQ(p.texts[2].second, "Scan 3th comport ... ");  // the trailing blank is the text's
  EXPECT_EQ(p.texts[3].second, "Always Hot Start...");
  EXPECT_EQ(p.texts[4].second, "AGPS ...");
  EXPECT_EQ(p.pos, 43);
  // Unknown codes and a pressed button: false, nothing touched.
  EXPECT_FALSE(OnDeviceProgress(50, &p, 100));
  EXPECT_FALSE(OnDeviceProgress(50, &p, 115));
  p.cancelled = true;
  EXPECT_FALSE(OnDeviceProgress(60, &p, DEVPROG_READ_LOG));
  EXPECT_EQ(p.texts.size(), 5u);
  EXPECT_EQ(p.pos, 43);
  const int modes[][2] = {{0, 1}, {1, 3}, {2, 0}, {3, 2}, {4, 0}, {-1, 0}};
  for (const auto& m : modes)
    EXPECT_EQ(LogModeToDevice(m[0]), m[1]) << m[0];
}

TEST(DeviceConfigRules, DeviceNames)
{
  struct Case {
    std::u16string name;
    bool valid;
  } cases[] = {
      {u"", true},
      {u"My Logger", true},
      {u"CO", true},
      {std::u16string(32, u'a'), true},
      {std::u16string(33, u'a'), false},
      {u"COM5", false},
      {u"com", false},
      {u"Company", false},
      {u"nul.txt", false},
      {u"caf\u00e9", false},   // narrowed it would not be the same name
      {u"\u4e2d\u6587", false},
      {u"a,b", false},
      {u"a*b", false},
      {u"a$b", false},
      {u"a\tb", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsValidDeviceName(c.name.c_str()), c.valid) << apptest::U8(c.name.c_str());
}

TEST(DeviceConfigRules, LoginCaseAndCriteriaNumbers)
{
  EXPECT_EQ(devLoginUpper(u"abc\u00e9\u00ff\u00f7z9").GetBuffer(), std::u16string(u"ABC\u00c9\u00ff\u00f7Z9"));
  struct Case {
    const char16_t* text;
    int value;
  } cases[] = {{u"12abc", 12},       {u"", 0},           {u"abc", 0},
               {u"-5", -5},          {u"+7", 7},         {u"99999999999999999999", INT_MAX},
               {u"-99999999999999999999", INT_MIN}};
  for (const Case& c : cases)
    EXPECT_EQ(devParseCriterion(c.text), c.value) << apptest::U8(c.text);
}

TEST(DeviceConfigRules, ModelAdjustment)
{
  {
    // Model 19, 5 Hz on and a smart second record: the flag is cleared, the
    // smart state offered but off, and a stored General becomes Car.
    LoggerSnapshot_S s = Snapshot(19, {"T5D0S0A0B1V0", "T10D0S0A1L100H300B0V1"}, 1);
    int mode = 0;
    AdjustSnapshotForModel(s, mode);
    EXPECT_EQ(s.settings.modeRecords.GetAt(1)->autoGear, 0);
    EXPECT_EQ(s.speedAdaptive, 0);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(s.settings.logInterval, 1);  // 5 tenths, held to a second on this model
    EXPECT_EQ(s.settings.fastLogging, 1);
  }
  {
    // Model 13: 5 tenths are 0 seconds; 5 Hz is not offered; smart on.
    LoggerSnapshot_S s = Snapshot(13, {"T5D20S30A0B1V0", "T10D0S0A1L10H30B1V0"});
    int mode = 2;
    AdjustSnapshotForModel(s, mode);
    EXPECT_EQ(s.settings.logInterval, 0);
    EXPECT_EQ(s.settings.logDistance, 2);
    EXPECT_EQ(s.settings.logSpeed, 3);
    EXPECT_EQ(s.speedAdaptive, 1);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(s.lowSpeed, 10);
    EXPECT_EQ(s.highSpeed, 30);
    EXPECT_EQ(s.settings.fastLogging, DeviceSettings_S::kUnknown);
  }
  {
    // Model 15 without records keeps the smart state off the table.
    LoggerSnapshot_S s = Snapshot(15, {});
    int mode = 0;
    AdjustSnapshotForModel(s, mode);
    EXPECT_EQ(s.speedAdaptive, DeviceSettings_S::kUnknown);
    EXPECT_EQ(mode, 0);
  }
  {
    // One record only: treated as none.
    LoggerSnapshot_S s = Snapshot(14, {"T50D0S0A0B1V0"});
    s.settings.logInterval = 7;
    int mode = 0;
    AdjustSnapshotForModel(s, mode);
    EXPECT_EQ(s.settings.logInterval, 7);
  }
}

TEST(DeviceConfigRules, RequestToSettings)
{
  std::vector<DataLogOption_S> options(4);
  options[1].periodChecked = true;
  options[1].period = 5;
  options[1].distanceChecked = false;
  options[1].distance = 99;
  LoggerConfig_S req;
  req.logMode = 1;
  req.logFullMode = 0;
  req.logOptions = &options;
  req.supportDeviceName = true;
  req.deviceName = u"My_Logger";
  {
    LoggerSnapshot_S s = Snapshot(21, {});
    ApplyRequestToSnapshot(req, s);
    EXPECT_EQ(s.settings.logInterval, 50);  // this model counts tenths
    EXPECT_EQ(s.settings.logDistance, 0);
    EXPECT_EQ(s.settings.overwriteWhenFull, 1);
    EXPECT_EQ(std::string(s.settings.deviceName.GetBuffer()), "My_Logger");
    EXPECT_EQ(s.settings.deviceNameRead, 1);
    EXPECT_EQ(s.deviceLogMode, 3);
    EXPECT_EQ(s.speedAdaptive, DeviceSettings_S::kUnknown);
    EXPECT_EQ(s.settings.fastLogging, DeviceSettings_S::kUnknown);
  }
  {
    // Mode-record model: criteria in tenths into the first record; switches
    // left unchanged keep the records' flags.
    LoggerSnapshot_S s = Snapshot(13, {"T5D0S0A0B1V1", "T10D0S0A1L100H300B1V1"});
    ApplyRequestToSnapshot(req, s);
    EXPECT_EQ(s.settings.modeRecords.GetAt(0)->timeInterval, 50);
    EXPECT_EQ(s.settings.modeRecords.GetAt(1)->autoGear, 0);
    EXPECT_EQ(s.settings.modeRecords.GetAt(0)->buzzer, 1);
    EXPECT_EQ(s.settings.modeRecords.GetAt(1)->vibration, 1);
    // This model has a vibration detector but no buzzer.
    req.vibrationDetector = 0;
    req.buzzer = 0;
    ApplyRequestToSnapshot(req, s);
    EXPECT_EQ(s.settings.modeRecords.GetAt(0)->vibration, 0);
    EXPECT_EQ(s.settings.modeRecords.GetAt(1)->vibration, 0);
    EXPECT_EQ(s.settings.modeRecords.GetAt(0)->buzzer, 1);
  }
}
