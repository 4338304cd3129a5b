// The per-model logger configuration on the offscreen platform, answered by
// script against the simulated logger: the set-password dialog, the logging
// mode pages and the five model dialogs opened by the Config GPS command.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>

#include "../../app/appTestUtil.h"
#include "../../device/deviceOpsTestUtil.h"
#include "devCfgUiFixture.h"
#include "CConnectionConfigDlg.h"
#include "CGPSConfigDlg.h"
#include "kestoraSim.h"
#include "kyCmdRegistry.h"
#include "gpsCmdObj.h"
#include "CLogModePage.h"
#include "CPerModelConfigDlg.h"
#include "CSetPasswordDlg.h"
#include "devCfgUi.h"
#include "devOptions.h"
#include "optStore.h"
#include "resStrings.h"
#include "resource.h"
#include "uiAppUi.h"
#include "uiTestApp.h"
#include "uiUtil.h"

using namespace loggersim;

namespace {

using PerModel = DevCfgUiTest;

}  // namespace

// One dialog takes three refused tries and then a good one. The login is typed in lower case but
// must be sent and handed back in upper case.
TEST_F(PerModel, SetPasswordChecksBeforeSendingAndHandsTheNewLoginBack)
{
  devops::SimOnCom on(Protected("ADMIN", "OLDPW"));
  const char* filled[] = {"ctl_1194=admin", "ctl_1227=oldpw", "ctl_1196=user2", "ctl_1228=secret"};
  // Empty confirmation, a confirmation that differs in more than case,
  // characters the logger cannot carry, then the right one.
  Queue(IDD_SET_PASSWORD, {filled[0], filled[1], filled[2], filled[3], "ok", "ctl_1229=secreT1", "ok",
                           "ctl_1196=us,er", "ctl_1229=SECRET", "ok", "ctl_1196=user2", "ok"});
  // Start values that differ from everything typed, so the checks below prove that both were
  // replaced.
  kyWStr_C user(u"OLD"), password(u"X");
  EXPECT_TRUE(devRunSetPassword(user, password));
  EXPECT_EQ(apptest::U8(user.GetBuffer()), "USER2");
  EXPECT_EQ(apptest::U8(password.GetBuffer()), "SECRET");
  // One message for each refused try, in order: no confirmation; secreT1 against secret; then
  // us,er, where SECRET already matches secret because case is ignored. The comma is refused since
  // it separates the fields of the logger's sentence.
  EXPECT_EQ(Messages(), (std::vector<std::string>{"User name or password can not be empty.",
                                                  "New Password and Confirm New Password are different",
                                                  "The username or password you entered is incorrect."}));
  ASSERT_TRUE(on.sim.Sync());
  // Counting by the sentence's beginning shows that the refused tries sent nothing; the next line
  // checks the full text of the one that went out.
  EXPECT_EQ(on.sim.CountReceived("PZEV182,10,2,"), 1);
  EXPECT_EQ(on.sim.CountReceived("PZEV182,10,2,ADMIN,OLDPW,USER2,SECRET"), 1);
  EXPECT_EQ(on.sim.Settings().user, "USER2");

  // A refused change keeps the dialog open; Cancel then leaves the opener's login.
  ui.ClearShown();
  // The first change made SECRET the logger's password, so oldpw is now wrong and the logger
  // refuses the change.
  Queue(IDD_SET_PASSWORD, {"ctl_1194=admin", "ctl_1227=oldpw", "ctl_1196=a", "ctl_1228=b", "ctl_1229=b", "ok",
                           "cancel"});
  EXPECT_FALSE(devRunSetPassword(user, password));
  // Still the login from the first change, not the A typed into the cancelled dialog.
  EXPECT_EQ(apptest::U8(user.GetBuffer()), "USER2");
  EXPECT_EQ(Messages(), std::vector<std::string>{"The username or password you entered is incorrect."});
}

// The set-password dialog's messages in the interface language.
TEST_F(PerModel, SetPasswordSpeaksTheInterfaceLanguage)
{
  devops::SimOnCom on(Protected("ADMIN", "OLDPW"));
  struct Case {
    kyLangId lang;
    std::vector<std::string> messages;
  } cases[] = {{0x0407,
                {"Neues Kennwort und Bestätigung stimmen nicht überein",
                 "Der eingegebene Benutzername oder das Kennwort ist falsch."}},
               {0x0411,
                {"新しいパスワードと確認用のパスワードが一致しません",
                 "入力したユーザー名またはパスワードが正しくありません。"}}};
  // The first OK fails on the confirmation inside the dialog. The second passes that test and
  // fails on the old password, so each language shows both messages in this order.
  for (const Case& c : cases) {
    SetResLanguage(c.lang);
    ui.ClearShown();
    // A confirmation that differs, then a wrong old password, then Cancel.
    Queue(IDD_SET_PASSWORD, {"ctl_1194=admin", "ctl_1227=wrong", "ctl_1196=a", "ctl_1228=b", "ctl_1229=c", "ok",
                             "ctl_1229=b", "ok", "cancel"});
    kyWStr_C user(u"OLD"), password(u"X");
    EXPECT_FALSE(devRunSetPassword(user, password)) << c.lang;
    EXPECT_EQ(Messages(), c.messages) << c.lang;
  }
  // The language outlives the test, so English is put back for the tests that compare English
  // texts.
  SetResLanguage(kLangEnglishUS);
}

namespace {

// A settings snapshot as a read gives it, with mode records from their texts.
DeviceSettings_S Snapshot(int modelId, std::vector<const char*> records, int memory = 10)
{
  // The defaults set here are what the dialog tests look for: memory 10 gives "10 % Memory Used",
  // and the overwrite flag selects radio button 1295. In the record texts T and D count tenths,
  // while L and H are whole km/h that are stored as tenths: L50 becomes 500.
  DeviceSettings_S s;
  s.modelId = modelId;
  s.memoryUsedPercent = memory;
  s.deviceNameRead = 1;
  s.deviceName = "Trip";
  s.overwriteWhenFull = 1;
  for (const char* r : records)
    s.modeRecords.AppendFromText(r);
  // Without records the set is marked as not valid, as for a model that reports none.
  s.modeRecords.valid = records.empty() ? 0 : 1;
  return s;
}

// Looks a control up by its object name at any depth below w, and gives null when there is none or
// it has another type. Pages reuse the same ids, such as 1180, so pass the page and not the dialog
// for a control on a page.
template <typename W>
W* Find(QWidget* w, int id)
{
  return w->findChild<W*>(uiCtlName(id));
}

// The tab titles from left to right; the list is empty when the dialog has no tab control.
QStringList Tabs(QWidget* dlg)
{
  QStringList out;
  auto* tabs = Find<QTabWidget>(dlg, 1375);
  for (int i = 0; tabs && i < tabs->count(); ++i)
    out << tabs->tabText(i);
  return out;
}

}  // namespace

TEST_F(PerModel, EachModelHasItsTabsButtonsAndNameRule)
{
  // The flags tell whether button 1009 (agps) and button 1223 (reset) exist at all, and whether a
  // device name with a blank is refused.
  struct Case {
    ModelDialogKind kind;
    QStringList tabs;
    QStringList germanTabs;
    bool agps, reset, spaceRefused;
  } cases[] = {
      {kDlgZorindPro, {"Smart", "Car"}, {"Intelligent", "Auto"}, false, false, false},
      {kDlgSuvano, {"General", "Smart", "Car"}, {"Allgemein", "Intelligent", "Auto"}, true, true, false},
      {kDlgJomira, {"General"}, {"Allgemein"}, false, true, false},
      {kDlgVardelC,
       {"Smart Mode", "Walk Mode", "Bike Mode", "Car Mode", "5Hz log Mode"},
       {"Intelligenter Modus", "Gehmodus", "Fahrradmodus", "Automodus", "5-Hz-Aufzeichnungsmodus"},
       true, true, true},
      {kDlgHarlexLite, {"1Hz Mode", "Smart Mode"}, {"1-Hz-Modus", "Intelligenter Modus"}, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(kModelDialogs[c.kind].className);
    DeviceSettings_S s = Snapshot(kModelDialogs[c.kind].modelId, {});
    s.modelName = u"ZEV_Model";
    // The third argument is the result of the read: 0 fills the dialog from the snapshot, while
    // the 3 used for the German dialog below stands for a failed read.
    CPerModelConfigDlg dlg(c.kind, &s, 0, true, kyWStr_C(), kyWStr_C(), nullptr);
    ASSERT_TRUE(dlg.OnInitDialog());
    EXPECT_EQ(Tabs(&dlg), c.tabs);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Configure GPS module: ZEV_Model"));
    // A button the model does not have must be absent, not just hidden, hence the test for null.
    EXPECT_EQ(Find<QPushButton>(&dlg, 1009) != nullptr, c.agps);
    EXPECT_EQ(Find<QPushButton>(&dlg, 1223) != nullptr, c.reset);
    EXPECT_TRUE(Find<QCheckBox>(&dlg, 1274)->isChecked());
    EXPECT_EQ(Find<QCheckBox>(&dlg, 1274)->text(), QStringLiteral("Turn on Check Password"));
    EXPECT_EQ(Find<QPushButton>(&dlg, 1273)->text(), QStringLiteral("Set Password..."));
    EXPECT_TRUE(Find<QRadioButton>(&dlg, 1295)->isChecked());
    EXPECT_EQ(Find<QLabel>(&dlg, 1283)->text(), QStringLiteral("10 % Memory Used"));
    // Every member takes 32 characters and a Latin-1 letter; only the
    // members with a name test refuse 33 characters or a code above 255.
    const bool tested = kModelDialogs[c.kind].nameTest;
    EXPECT_EQ(dlg.IsValidDeviceName(u"My Trip"), !c.spaceRefused);
    // 26 letters and 6 digits make exactly 32 characters; the next name has one digit more.
    EXPECT_TRUE(dlg.IsValidDeviceName(u"abcdefghijklmnopqrstuvwxyz012345"));
    EXPECT_EQ(dlg.IsValidDeviceName(u"abcdefghijklmnopqrstuvwxyz0123456"), !tested);
    // U+00FF is code 255, the last one accepted everywhere; U+0100 on the next line is 256, the
    // first that a name test refuses.
    EXPECT_TRUE(dlg.IsValidDeviceName(u"\u00ffy"));
    EXPECT_EQ(dlg.IsValidDeviceName(u"\u0100"), !tested);
    EXPECT_TRUE(dlg.IsValidDeviceName(u""));
    // What the logger's sentences cannot carry is refused by all.
    for (const char16_t* bad : {u"a,b", u"a*b", u"a$b", u"a\tb"})
      EXPECT_FALSE(dlg.IsValidDeviceName(bad));

    // In German, unread: the tabs, the password controls and the caption
    // without a model name speak the interface language.
    SetResLanguage(0x0407);
    // The language is switched before this dialog is built, so that its texts come up in German;
    // the English one above keeps its own.
    CPerModelConfigDlg german(c.kind, &s, 3, true, kyWStr_C(), kyWStr_C(), nullptr);
    german.OnInitDialog();
    EXPECT_EQ(Tabs(&german), c.germanTabs);
    EXPECT_EQ(german.windowTitle(), QStringLiteral("GPS-Modul konfigurieren"));
    EXPECT_EQ(Find<QCheckBox>(&german, 1274)->text(), QStringLiteral("Kennwortprüfung einschalten"));
    EXPECT_EQ(Find<QPushButton>(&german, 1273)->text(), QStringLiteral("Kennwort festlegen..."));
    // Jomira's page has a 5 Hz box of its own.
    const QList<QCheckBox*> fiveHz = german.findChildren<QCheckBox*>(uiCtlName(1426));
    // A search from the dialog covers all its pages, so the count also proves that the other
    // models have no such box.
    EXPECT_EQ(fiveHz.size(), c.kind == kDlgJomira ? 1 : 0);
    for (QCheckBox* box : fiveHz)
      EXPECT_EQ(box->text(), QStringLiteral("5 Hz einschalten"));
    SetResLanguage(kLangEnglishUS);
  }
}

// Suvano and Jomira refuse at exactly 100 percent and still write at 99. The two other models
// tried here write even when full.
TEST_F(PerModel, MemoryFullRefusesTheWriteOnlyWhereTheModelChecks)
{
  struct Case {
    ModelDialogKind kind;
    int memory;
    bool refused;
  } cases[] = {{kDlgSuvano, 100, true}, {kDlgSuvano, 99, false}, {kDlgJomira, 100, true},
               {kDlgJomira, 99, false}, {kDlgZorindPro, 100, false}, {kDlgVardelC, 100, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << kModelDialogs[c.kind].className << " " << c.memory);
    ui.ClearShown();
    DeviceSettings_S s = Snapshot(kModelDialogs[c.kind].modelId, {}, c.memory);
    CPerModelConfigDlg dlg(c.kind, &s, 0, false, kyWStr_C(), kyWStr_C(), nullptr);
    dlg.OnInitDialog();
    // Control 1 is the OK button; disabling it is how the dialog refuses the write.
    EXPECT_EQ(Find<QPushButton>(&dlg, 1)->isEnabled(), !c.refused);
    EXPECT_EQ(Messages().size(), c.refused ? 1u : 0u);
    // The message is read only where one is expected, as the list is empty otherwise.
    if (c.refused) {
      EXPECT_EQ(Messages()[0], "Can not config device when memory is full. Please clear device logged memory first.");
    }
  }
}

// The snapshot holds good values, so everything left blank here is due to the read result 3 and
// not to missing data.
TEST_F(PerModel, UnreadSettingsLeaveTheDialogUnfilled)
{
  DeviceSettings_S s = Snapshot(16, {"T50D0S0A0L10H30B1V1"});
  CPerModelConfigDlg dlg(kDlgSuvano, &s, 3, false, kyWStr_C(), kyWStr_C(), nullptr);
  dlg.OnInitDialog();
  EXPECT_EQ(Find<QLabel>(&dlg, 1283)->text(), QStringLiteral("?? % Memory Used"));
  EXPECT_TRUE(Find<QLineEdit>(&dlg, 1206)->isHidden());
  EXPECT_FALSE(Find<QPushButton>(&dlg, 1223)->isEnabled());
  // Empty, although the record's T50 would give a value if the read had succeeded.
  EXPECT_EQ(Find<QLineEdit>(dlg.Page(0), 1180)->text(), QString());
  // Neither choice for a full memory is selected, even though the snapshot has the overwrite flag
  // set.
  EXPECT_FALSE(Find<QRadioButton>(&dlg, 1295)->isChecked() || Find<QRadioButton>(&dlg, 1298)->isChecked());
}

TEST_F(PerModel, PagesShowTenthsAndReturnOnlyTheirFields)
{
  // Records 1 to 5 of a VardelC: the smart record, then Walk, Bike, Car and 5 Hz.
  DeviceSettings_S s = Snapshot(20, {"T10D0S0A0L5H30LT30MT15HT5B1V1", "T70", "T0", "T15", "T2"});
  CPerModelConfigDlg dlg(kDlgVardelC, &s, 0, false, kyWStr_C(), kyWStr_C(), nullptr);
  dlg.OnInitDialog();
  // Shown is the text made from the record, and stored is what saving writes back, in tenths. The
  // Car record's 15 is shown as 1 and therefore returns as 10. A typed 12.56 is stored as 125:
  // digits after the tenth are cut off, not rounded.
  struct Case {
    int tab;
    const char* shown;
    const char* typed;  // null: left as shown
    int stored;
  } cases[] = {{1, "7", nullptr, 70}, {2, "0.0", nullptr, 0}, {3, "1", nullptr, 10}, {4, "0.2", nullptr, 2},
               {3, "1", "12.56", 125}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tab);
    auto* edit = Find<QLineEdit>(dlg.Page(c.tab), 1180);
    EXPECT_EQ(edit->text().toStdString(), c.shown);
    EXPECT_TRUE(Find<QCheckBox>(dlg.Page(c.tab), 1185)->isChecked());
    if (c.typed)
      edit->setText(QString::fromLatin1(c.typed));
    dlg.Page(c.tab)->SaveToSettings(&s);
    EXPECT_EQ(s.modeRecords.GetAt(c.tab)->timeInterval, c.stored);
    // The pages live through the whole loop, so the text is put back for a later row that uses the
    // same page.
    edit->setText(QString::fromLatin1(c.shown));
  }
  // The smart page clamps to the slider ranges and sets Auto Gear on return.
  CLogModePage* smart = dlg.Page(0);
  // L5 is stored as 50 tenths and shown as 5 on the slider.
  EXPECT_EQ(Find<QSlider>(smart, 1355)->value(), 5);
  EXPECT_EQ(Find<QSlider>(smart, 1354)->value(), 30);
  // The 15 seconds come from the record's MT15, the interval for speeds between the two limits.
  EXPECT_EQ(Find<QLabel>(smart, 1357)->text(), QStringLiteral("Log every 15 seconds when speed between 5 and 30 km/h"));
  // The slider stops at its top of 14, so the label reads 14 km/h and saving gives 140 tenths.
  Find<QSlider>(smart, 1355)->setValue(99);
  EXPECT_EQ(Find<QLabel>(smart, 1362)->text(), QStringLiteral("14 km/h"));
  smart->SaveToSettings(&s);
  // The record started with A0 and T10: saving the smart page sets autoGear to 1 but leaves the
  // time interval alone.
  const LogModeRecord_S* r = s.modeRecords.GetAt(0);
  EXPECT_EQ(r->lowSpeed, 140);
  EXPECT_EQ(r->highSpeed, 300);
  EXPECT_EQ(r->autoGear, 1);
  EXPECT_EQ(r->timeInterval, 10);  // not this page's field
  EXPECT_EQ(r->vibration, 1);
}

// Each page writes back only some fields of its record. The test changes controls on several
// pages, saves all three and checks what was returned and what was kept.
TEST_F(PerModel, FullPagesFollowAutoGearAndTheirMemberColumns)
{
  DeviceSettings_S s = Snapshot(16, {"T5D100A0L25H10B1V1", "A1L3H20", "T30D0S0A0L4H25B0V1"});
  CPerModelConfigDlg dlg(kDlgSuvano, &s, 0, false, kyWStr_C(), kyWStr_C(), nullptr);
  dlg.OnInitDialog();
  CLogModePage* general = dlg.Page(0);
  // Half a second shows as 0, unchecked; the unreported speed shows 0.
  EXPECT_FALSE(Find<QCheckBox>(general, 1185)->isChecked());
  EXPECT_EQ(Find<QLineEdit>(general, 1180)->text(), QStringLiteral("0"));
  // D100 is in tenths, so the box shows 10.
  EXPECT_EQ(Find<QLineEdit>(general, 1181)->text(), QStringLiteral("10"));
  // The record's L25 and H10 lie outside the slider ranges: the low speed is held to 14 at most
  // and the high speed raised to 20 at least.
  EXPECT_EQ(Find<QSlider>(general, 1355)->value(), 14);
  EXPECT_EQ(Find<QSlider>(general, 1354)->value(), 20);
  // The record has A0, so the interval boxes are visible and the speed sliders hidden until Auto
  // Gear is clicked.
  EXPECT_FALSE(Find<QWidget>(general, 1180)->isHidden());
  EXPECT_TRUE(Find<QWidget>(general, 1355)->isHidden());
  // Auto Gear switches only the visible set; both sets are returned.
  Find<QCheckBox>(general, 1056)->click();
  EXPECT_TRUE(Find<QWidget>(general, 1180)->isHidden());
  EXPECT_FALSE(Find<QWidget>(general, 1355)->isHidden());
  // The box is hidden by now, but its value still counts: 25 must come back as 250 tenths.
  Find<QLineEdit>(general, 1181)->setText(QStringLiteral("25"));
  // The Car page's vibration box is disabled and its record's flag kept.
  CLogModePage* car = dlg.Page(2);
  EXPECT_FALSE(Find<QCheckBox>(car, 1425)->isEnabled());
  EXPECT_EQ(Find<QCheckBox>(general, 1455), nullptr);
  // Unticked to prove that this page does not return the box; the record must keep its A1.
  Find<QCheckBox>(dlg.Page(1), 1056)->setChecked(false);
  for (int t : {0, 1, 2})
    dlg.Page(t)->SaveToSettings(&s);
  const LogModeRecord_S* g = s.modeRecords.GetAt(0);
  // The half second from T5 was shown as 0, and saving returns what is shown, so it is lost.
  EXPECT_EQ(g->timeInterval, 0);
  EXPECT_EQ(g->distanceInterval, 250);
  EXPECT_EQ(g->speedThreshold, 0);
  // The held slider positions 14 and 20 are returned, not the 25 and 10 that were read.
  EXPECT_EQ(g->lowSpeed, 140);
  EXPECT_EQ(g->highSpeed, 200);
  EXPECT_EQ(g->autoGear, 1);
  EXPECT_EQ(g->buzzer, 1);  // no buzzer box here: as read
  EXPECT_EQ(s.modeRecords.GetAt(1)->autoGear, 1);  // the Smart page returns speeds only
  EXPECT_EQ(s.modeRecords.GetAt(2)->vibration, 1);
  // T30 is shown as 3 seconds and returns unchanged, unlike the half second on the General page.
  EXPECT_EQ(s.modeRecords.GetAt(2)->timeInterval, 30);
}

// The 1 Hz page follows its record's mode but offers no way to change it, so the hidden controls
// must neither show nor alter the record.
TEST_F(PerModel, HarlexLiteFillsSmartFirstAndHidesGearAndBuzzer)
{
  DeviceSettings_S s = Snapshot(12, {"T10D0S0A1L50H300B1V0", "T20A0L60H400B0V1"});
  CPerModelConfigDlg dlg(kDlgHarlexLite, &s, 0, false, kyWStr_C(), kyWStr_C(), nullptr);
  dlg.OnInitDialog();
  // The first page filled is index 1, the Smart tab, although the 1 Hz tab stands first.
  EXPECT_EQ(kModelDialogs[kDlgHarlexLite].loadOrder[0], 1);
  CLogModePage* oneHz = dlg.Page(0);
  EXPECT_TRUE(Find<QWidget>(oneHz, 1056)->isHidden());
  // The buzzer box exists here but is hidden, whereas Suvano's General page has none.
  EXPECT_TRUE(Find<QWidget>(oneHz, 1455)->isHidden());
  EXPECT_FALSE(Find<QWidget>(oneHz, 1355)->isHidden());  // the record is in smart mode
  Find<QCheckBox>(oneHz, 1425)->setChecked(true);
  oneHz->SaveToSettings(&s);
  EXPECT_EQ(s.modeRecords.GetAt(0)->vibration, 1);
  EXPECT_EQ(s.modeRecords.GetAt(0)->autoGear, 1);  // not returned by the 1 Hz page
  // As read from L50; this page does not return the speeds.
  EXPECT_EQ(s.modeRecords.GetAt(0)->lowSpeed, 500);
}

// Jomira keeps its logging values in plain settings fields, so the snapshot has no mode records
// and the page reads and writes those fields.
TEST_F(PerModel, JomiraGeneralPageAndItsFiveHzSwitch)
{
  DeviceSettings_S s = Snapshot(21, {});
  s.logInterval = 50;
  s.logDistance = 25;
  s.logSpeed = 0;
  s.fastLogging = 0;
  s.altVibrationOn = 0xFF;
  s.buzzerOn = 0;
  CPerModelConfigDlg dlg(kDlgJomira, &s, 0, false, kyWStr_C(), kyWStr_C(), nullptr);
  dlg.OnInitDialog();
  GPSConfigDlgJomiraNormal* page = dlg.JomiraPage();
  ASSERT_NE(page, nullptr);
  // The interval is in tenths, 50 for 5.0 seconds, while the distance of 25 below is shown as it
  // is.
  EXPECT_EQ(Find<QLineEdit>(page, 1180)->text(), QStringLiteral("5.0"));
  EXPECT_EQ(Find<QLabel>(page, 1303)->text(), QStringLiteral("25"));
  EXPECT_TRUE(Find<QCheckBox>(page, 1425)->isChecked());  // 255: not reported, shown on
  Find<QCheckBox>(page, 1426)->click();
  // Five fixes a second are one every 0.2 seconds; the interval's own check box is locked while
  // the switch is on.
  EXPECT_EQ(Find<QLineEdit>(page, 1180)->text(), QStringLiteral("0.2"));
  EXPECT_FALSE(Find<QCheckBox>(page, 1185)->isEnabled());
  page->SaveToSettings(&s);
  // With 5 Hz on, the rate is carried by fastLogging and the interval is stored as 0.
  EXPECT_EQ(s.logInterval, 0);
  EXPECT_EQ(s.fastLogging, 1);
  // The box was shown ticked for the unreported 255, so saving turns it into a definite 1.
  EXPECT_EQ(s.altVibrationOn, 1);
  EXPECT_EQ(s.logDistance, 25);
  // Switching 5 Hz off must bring back the interval that was there before, 5.0 seconds, stored
  // again as 50.
  Find<QCheckBox>(page, 1426)->click();
  page->SaveToSettings(&s);
  EXPECT_EQ(s.logInterval, 50);
  EXPECT_EQ(s.fastLogging, 0);
}

// Runs the whole command once per model: the simulated logger reports its name, the matching
// dialog takes the queued answer, and the logger must receive what the dialog writes.
TEST_F(PerModel, ConfigCommandOpensEachModelsDialogAndWritesIt)
{
  // A null in sent means that only the choice of dialog is checked. HarlexLite gets the name
  // Trip_2 because it refuses blanks, while Suvano takes Trip 2. In the first row L25 and H10 go
  // out as L14 and H20, and the missing T, D and S as 0.
  struct Case {
    const char* model;
    bool wrapped;
    int dialog;
    std::vector<std::string> records;
    std::vector<const char*> steps;
    const char* sent;
  } cases[] = {
      // OK without changes: the smart record's speeds come back held to the sliders.
      {"ZEV_ZorindPROs", false, IDD_CFG_ZORINDPRO, {"A1L25H10LT30MT15HT5B1V0", "T50D0S0A0B1V0"}, {"ok"},
       "PZEV352,1,T0D0S0A1L14H20"},
      {"ZEV_HarlexLite", false, IDD_CFG_HARLEXLITE, {"T50D0S0A0L5H30B1V0", "A1L5H30B1V0"},
       {"ctl_1206=Trip_2", "ok"}, "PZEV002,1,Trip_2"},
      {"ZEV_Suvano", false, IDD_CFG_SUVANO, {"T50D0S0A0L5H30B1V0", "A1L5H30", "T50A0L5H30"},
       {"ctl_1206=Trip 2", "ok"}, "PZEV002,1,Trip 2"},
      {"ZEV_VardelC", true, IDD_CFG_VARDELC, {"A1L5H30", "T10", "T20", "T50", "T2"}, {"ok"}, nullptr},
      {"GL-Jomira", false, IDD_CFG_JOMIRA, {}, {"ctl_1426=1", "ok"}, "PZEV394,7,1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    LoggerSimSettings set = Model(c.model);
    set.wrapped = c.wrapped;
    set.modeRecords = c.records;
    devops::SimOnCom on(set);
    // The port entry names this round's simulator, so it is set anew for each model, after the
    // simulator is running.
    testenv::ScopedEnv ports("MIRELTA_PORTS", (on.sim.PortsEntry(devops::kCom) + "|CP210x USB to UART Bridge").c_str());
    // Queued beforehand, because the command does not return until its dialog has been closed.
    Queue(c.dialog, c.steps);
    devRunConfigCommand();
    EXPECT_EQ(ui.PendingAnswers(), 0);  // the answer was taken by that dialog
    ASSERT_TRUE(on.sim.Sync());
    if (c.sent) {
      EXPECT_GE(on.sim.CountReceived(c.sent), 1) << c.sent;
    }
  }
}

TEST_F(PerModel, KestoraDialogShowsTheMemoryAndHandsTheChoiceToConfigGps)
{
  testenv::KestoraSim sim;
  ASSERT_TRUE(sim.ok());
  sim.Config()->image.assign(64 * 1024, 0xFF);
  // 1048576 bytes are a quarter of 4194304, which gives the 25 percent expected below.
  sim.Config()->reportedUsed = 1048576;  // a quarter of its memory
  testenv::ScopedEnv ports("MIRELTA_PORTS", sim.PortEntry(6).c_str());
  // Port 6 and 9600 baud differ from the 7 and 115200 expected at the end, so the checks prove
  // that the dialog stored new values.
  optSetGPSComPort(6);
  optSetGPSBaudRate(9600);
  testenv::TempDir dir;
  const std::string record = dir.file("cmdLog.cmd");
  g_GpsCmdObj()->RegisterCommands();
  g_CmdRegistry()->OpenRecordFiles(apptest::U16(record).c_str(), nullptr);
  // Manual Setting on COM7, then OK.
  Queue(IDD_KESTORA_CONFIG, {"ctl_1177=1", "ctl_1178=6", "ok"});
  {
    // Real time: the memory query's one-second wait must hold on a loaded
    // machine, which a sped-up clock would shorten to moments.
    CKestoraGPSConfigDlg dlg(nullptr);
    // The queued answer picks list entry 6, counted from 0, which is COM7; the simulator itself is
    // on COM6.
    EXPECT_EQ(dlg.DoModal(), QDialog::Accepted);
    EXPECT_TRUE(dlg.m_bConnected);
    EXPECT_EQ(Find<QLabel>(&dlg, 1283)->text(), QStringLiteral("25 % Memory Used"));
    EXPECT_EQ(Find<QProgressBar>(&dlg, 1282)->value(), 25);
  }
  // Closed before the file is read back, so that the recorded command is complete on disk.
  g_CmdRegistry()->CloseRecordFiles();
  EXPECT_EQ(optGetGPSBaudRate(), 115200);
  EXPECT_FALSE(optGetGPSAutoScan());
  EXPECT_EQ(optGetGPSComPort(), 7);
  const std::vector<unsigned char> bytes = testenv::ReadBytes(record);
  std::string text;
  // The record is read as 16-bit characters, low byte first. A pair with a zero high byte gives
  // one plain character, so 67 00 becomes g; any other pair, such as a byte order mark, is
  // dropped.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    if (bytes[i + 1] == 0)
      text += static_cast<char>(bytes[i]);
  EXPECT_NE(text.find("gpsConfigGPS"), std::string::npos) << text;
}

TEST_F(PerModel, SimpleDialogOnlyChoosesThePortAndNeverTalksToTheLogger)
{
  testenv::TempDir dir;
  const std::string record = dir.file("cmdLog.cmd");
  g_GpsCmdObj()->RegisterCommands();
  g_CmdRegistry()->OpenRecordFiles(apptest::U16(record).c_str(), nullptr);
  // Port search on and COM5 are the opposite of what the accepted dialog must leave behind: search
  // off and COM3.
  optSetGPSAutoScan(true);
  optSetGPSComPort(5);
  {
    // The stored choice: port search on, the COM list (COM1..COM255 at the
    // stored port) disabled until Manual Setting is chosen.
    CSimpleGPSConfigDlg dlg(nullptr);
    EXPECT_EQ(dlg.objectName(), "dlg_351");
    EXPECT_EQ(dlg.findChild<QWidget*>(uiCtlName(1221)), nullptr);
    // Called directly instead of through DoModal, so the controls can be examined without a queued
    // answer.
    dlg.OnInitDialog();
    auto* port = Find<QComboBox>(&dlg, 1178);
    EXPECT_EQ(port->count(), 255);
    EXPECT_EQ(port->currentText(), QStringLiteral("COM5"));
    EXPECT_TRUE(Find<QRadioButton>(&dlg, 1176)->isChecked());
    EXPECT_FALSE(port->isEnabled());
    // A click, as by a user, must change both the dialog's own flag and the state of the port
    // list.
    Find<QRadioButton>(&dlg, 1177)->click();
    EXPECT_FALSE(dlg.m_bAutoScan);
    EXPECT_TRUE(port->isEnabled());
  }
  // Manual Setting on COM3, then OK: stored and recorded, no logger needed.
  Queue(IDD_SIMPLE_CONFIG, {"ctl_1177=1", "ctl_1178=2", "ok"});
  // A new dialog, since the one above was never accepted and so stored nothing. Entry 2 of the
  // list is COM3.
  CSimpleGPSConfigDlg dlg(nullptr);
  EXPECT_EQ(dlg.DoModal(), QDialog::Accepted);
  // The dialog is accepted without a connection, and no message about it may appear.
  EXPECT_FALSE(dlg.m_bConnected);
  g_CmdRegistry()->CloseRecordFiles();
  EXPECT_FALSE(optGetGPSAutoScan());
  EXPECT_EQ(optGetGPSComPort(), 3);
  EXPECT_TRUE(Messages().empty());
  const std::vector<unsigned char> bytes = testenv::ReadBytes(record);
  std::string text;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    if (bytes[i + 1] == 0)
      text += static_cast<char>(bytes[i]);
  EXPECT_NE(text.find("gpsConfigGPS"), std::string::npos) << text;
  // The recorded command must carry the newly chosen port, not the COM5 stored before.
  EXPECT_NE(text.find("\"comPort\" : \"3\""), std::string::npos) << text;

  // Cancel changes nothing.
  Queue(IDD_SIMPLE_CONFIG, {"ctl_1176=1", "cancel"});
  // The script selects port search before it cancels; the stored setting must still be off, as the
  // accepted dialog left it.
  CSimpleGPSConfigDlg again(nullptr);
  EXPECT_EQ(again.DoModal(), QDialog::Rejected);
  EXPECT_FALSE(optGetGPSAutoScan());
}
