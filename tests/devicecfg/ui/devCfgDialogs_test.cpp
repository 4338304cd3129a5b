// The device windows on the offscreen platform, answered by script: the
// generic configuration dialog and the login dialog against the simulated
// logger, the log file dialogs over temporary drive roots, the AGPS dialog's
// texts and its clear, the log source chooser, and the File menu's device
// items.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>

#include "../../app/appTestUtil.h"
#include "../../device/deviceOpsTestUtil.h"
#include "devCfgUiFixture.h"
#include "CAGPSDlg.h"
#include "CActionRegistry.h"
#include "CCheckPasswordDlg.h"
#include "CSetPasswordDlg.h"
#include "CDialogReadFrom.h"
#include "CDlgReadLogFromFile.h"
#include "CGPSConfigDlg.h"
#include "CMainFrame.h"
#include "CPDlg.h"
#include "CThinFrame.h"
#include "../../device/agpsEpoData.h"
#include "loopbackServers.h"
#include "missingTool.h"
#include "devCfgUi.h"
#include "devClock.h"
#include "devOptions.h"
#include "gpsCmdObj.h"
#include "optStore.h"
#include "resStrings.h"
#include "resource.h"
#include "uiAppUi.h"
#include "uiTestApp.h"
#include "uiUtil.h"

using namespace loggersim;

namespace {

using DevDialogs = DevCfgUiTest;

}  // namespace

TEST_F(DevDialogs, GenericDialogWritesTheNameAndLeavesHiddenSwitchesAlone)
{
  // This model has a name and 5 Hz logging but neither vibration detector
  // nor buzzer.
  LoggerSimSettings set = Model("ZEV_Vardel");
  set.deviceName = "Old";
  devops::SimOnCom on(set);
  // The main frame's command searches the ports: the logger's adapter is one it knows.
  testenv::ScopedEnv ports("MIRELTA_PORTS", (on.sim.PortsEntry(devops::kCom) + "|CP210x USB to UART Bridge").c_str());
  // A reserved name is refused first; the dialog stays open for the next answer.
  Queue(IDD_GPS_CONFIG, {"ctl_1206=COM5", "ok"});
  Queue(IDD_GPS_CONFIG, {"ctl_1206=My Logger", "ok"});
  devRunConfigCommand();
  ASSERT_TRUE(on.sim.Sync());
  EXPECT_EQ(on.sim.CountReceived("PZEV002,1,My_Logger"), 1);
  EXPECT_EQ(on.sim.CountReceived("PZEV002,1,COM5"), 0);
  EXPECT_EQ(on.sim.Settings().deviceName, "My_Logger");
  const std::vector<std::string> messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("more then 32 characters"), std::string::npos);
  EXPECT_EQ(on.sim.CountReceived("PZEV003,1"), 0);
  EXPECT_EQ(on.sim.CountReceived("PZEV004,1"), 0);
}

TEST_F(DevDialogs, GenericDialogRequestFollowsTheControls)
{
  LoggerSnapshot_S snap;
  snap.settings.modelId = 3;
  snap.settings.memoryUsedPercent = 37;
  snap.settings.deviceNameRead = 1;
  snap.settings.deviceName = "Trip";
  snap.settings.fastLogging = DeviceSettings_S::kUnknown;
  snap.settings.vibrationOn = DeviceSettings_S::kUnknown;
  snap.settings.buzzerOn = 1;
  snap.settings.modelName = u"M-Gorvane";
  optSetGPSLogMode(1);
  CGPSConfigDlg dlg(&snap, 0, false, false, kyWStr_C(), kyWStr_C(), nullptr);
  dlg.m_fixedConnection = true;
  dlg.OnInitDialog();
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Configure GPS module: M-NestridC"));
  EXPECT_EQ(dlg.findChild<QLabel*>(uiCtlName(1283))->text(), QStringLiteral("37 % Memory Used"));
  EXPECT_TRUE(dlg.findChild<QWidget*>(uiCtlName(1176))->isHidden());
  // Car and Hiking keep what was typed for each.
  dlg.findChild<QLineEdit*>(uiCtlName(1180))->setText(QStringLiteral("12abc"));
  dlg.OnMode(3);
  dlg.findChild<QLineEdit*>(uiCtlName(1180))->setText(QString());
  dlg.OnMode(1);
  EXPECT_EQ(dlg.findChild<QLineEdit*>(uiCtlName(1180))->text(), QStringLiteral("12"));
  LoggerConfig_S req;
  ASSERT_TRUE(dlg.BuildRequest(req));
  EXPECT_EQ(req.fiveHz, -1);           // not offered: hidden, left unchanged
  EXPECT_EQ(req.vibrationDetector, -1);
  EXPECT_EQ(req.buzzer, 1);
  EXPECT_TRUE(req.autoScan);
  EXPECT_TRUE(req.writeToDevice);
  EXPECT_EQ(std::string(kyAStr_C(req.deviceName.GetBuffer()).GetBuffer()), "Trip");
  EXPECT_EQ((*req.logOptions)[3].period, 0);
  EXPECT_EQ((*req.logOptions)[1].period, 12);
  // An empty name goes over as one blank.
  dlg.findChild<QLineEdit*>(uiCtlName(1206))->setText(QString());
  ASSERT_TRUE(dlg.BuildRequest(req));
  EXPECT_EQ(req.deviceName == u" ", true);
}

TEST_F(DevDialogs, GenericDialogSwitchesBetweenSpeedBandAndCriteria)
{
  const auto hidden = [](const QDialog& d, int id) { return d.findChild<QWidget*>(uiCtlName(id))->isHidden(); };
  const auto text = [](const QDialog& d, int id) { return d.findChild<QLabel*>(uiCtlName(id))->text(); };
  LoggerSnapshot_S snap;
  snap.settings.modelId = 3;
  snap.settings.memoryUsedPercent = 0;
  snap.settings.fastLogging = 0;
  snap.speedAdaptive = 0;
  snap.lowSpeed = 5;
  snap.highSpeed = 40;
  optSetGPSLogMode(0);
  CGPSConfigDlg dlg(&snap, 0, false, false, kyWStr_C(), kyWStr_C(), nullptr);
  dlg.m_fixedConnection = true;
  dlg.OnInitDialog();
  // General with the smart log: the speed band in place of the criteria and the 5 Hz switch.
  EXPECT_EQ(dlg.findChild<QRadioButton*>(uiCtlName(1269))->text(), QStringLiteral("Smart Log"));
  EXPECT_EQ(text(dlg, 1283), QStringLiteral("0 % Memory Used"));
  for (int id : {1185, 1180, 1186, 1301, 1302, 1187, 1277, 1278, 1304, 1280, 1284})
    EXPECT_TRUE(hidden(dlg, id)) << id;
  for (int id : {1285, 1356, 1357, 1358, 1360, 1361, 1355, 1354, 1362, 1363})
    EXPECT_FALSE(hidden(dlg, id)) << id;
  EXPECT_EQ(text(dlg, 1357), QStringLiteral("Log every 15 seconds when speed between 5 and 40 km/h"));
  dlg.findChild<QSlider*>(uiCtlName(1354))->setValue(200);
  EXPECT_EQ(text(dlg, 1363), QStringLiteral("119 km/h"));
  EXPECT_EQ(text(dlg, 1358), QStringLiteral("Log every   5 seconds when speed above 119 km/h"));
  // Car: the criteria and the 5 Hz switch, which locks the modes and the criteria.
  dlg.OnMode(1);
  for (int id : {1185, 1180, 1186, 1301, 1302, 1187, 1277, 1278, 1304, 1280, 1284})
    EXPECT_FALSE(hidden(dlg, id)) << id;
  for (int id : {1356, 1357, 1358, 1360, 1361, 1355, 1354, 1362, 1363})
    EXPECT_TRUE(hidden(dlg, id)) << id;
  auto* fiveHz = dlg.findChild<QCheckBox*>(uiCtlName(1284));
  for (bool on : {true, false}) {
    fiveHz->click();
    for (int id : {1269, 1266, 1267, 1268, 1185, 1275, 1277, 1180, 1181, 1278})
      EXPECT_EQ(dlg.findChild<QWidget*>(uiCtlName(id))->isEnabled(), !on) << id;
  }
  dlg.findChild<QRadioButton*>(uiCtlName(1295))->click();
  LoggerConfig_S req;
  ASSERT_TRUE(dlg.BuildRequest(req));
  EXPECT_EQ(req.logFullMode, 0);
  EXPECT_EQ(req.highSpeed, 119);
  EXPECT_TRUE(dlg.findChild<QRadioButton*>(uiCtlName(1295))->isChecked());
  EXPECT_FALSE(dlg.findChild<QRadioButton*>(uiCtlName(1298))->isChecked());

  // Nothing read: no figure, no band, the memory controls off but Reset on.
  CGPSConfigDlg unread(&snap, DEVRES_NO_ANSWER, false, false, kyWStr_C(), kyWStr_C(), nullptr);
  unread.m_fixedConnection = true;
  unread.OnInitDialog();
  EXPECT_EQ(text(unread, 1283), QStringLiteral("?? % Memory Used"));
  for (int id : {1356, 1355, 1354, 1363})
    EXPECT_TRUE(hidden(unread, id)) << id;
  for (int id : {1283, 1282, 1296, 1295, 1298})
    EXPECT_FALSE(unread.findChild<QWidget*>(uiCtlName(id))->isEnabled()) << id;
  EXPECT_TRUE(unread.findChild<QWidget*>(uiCtlName(1223))->isEnabled());
  EXPECT_EQ(text(unread, 1302), QStringLiteral("??"));
}

// The mode words beside the Car, Cycling and Hiking buttons, the 5 Hz and
// password controls and the hidden hot-start box speak the interface
// language, as the rest of the dialog does.
TEST_F(DevDialogs, GenericDialogNamesItsModesInTheInterfaceLanguage)
{
  LoggerSnapshot_S snap;
  snap.settings.modelId = 3;
  struct Case {
    kyLangId lang;
    const char* modes[3];
    const char* fiveHz;
    const char* checkPassword;
    const char* setPassword;
    const char* hotStart;
  } cases[] = {{0x0409, {"Car", "Cycling", "Hiking"}, "Turn on 5Hz", "Turn on Check Password", "Set Password...",
                "Automatically download \"Always Hot Start\" data."},
               {0x0407, {"Auto", "Radfahren", "Wandern"}, "5 Hz einschalten", "Kennwortprüfung einschalten",
                "Kennwort festlegen...", "Daten für „Immer Hot Start“ automatisch herunterladen."},
               {0x0804, {"汽车", "骑行", "徒步"}, "打开 5Hz", "打开密码检查", "设置密码...", "自动下载“始终热启动”数据。"}};
  for (const Case& c : cases) {
    SetResLanguage(c.lang);
    CGPSConfigDlg dlg(&snap, 0, false, false, kyWStr_C(), kyWStr_C(), nullptr);
    dlg.m_fixedConnection = true;
    dlg.OnInitDialog();
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(dlg.findChild<QLabel*>(uiCtlName(1270 + i))->text(), QString::fromUtf8(c.modes[i])) << c.lang;
    EXPECT_EQ(dlg.findChild<QCheckBox*>(uiCtlName(1284))->text(), QString::fromUtf8(c.fiveHz)) << c.lang;
    EXPECT_EQ(dlg.findChild<QCheckBox*>(uiCtlName(1274))->text(), QString::fromUtf8(c.checkPassword)) << c.lang;
    EXPECT_EQ(dlg.findChild<QPushButton*>(uiCtlName(1273))->text(), QString::fromUtf8(c.setPassword)) << c.lang;
    EXPECT_EQ(dlg.findChild<QCheckBox*>(uiCtlName(1276))->text(), QString::fromUtf8(c.hotStart)) << c.lang;
  }
  SetResLanguage(kLangEnglishUS);
}

// The login and set-password dialogs name their values in the interface
// language, as their buttons do.
TEST_F(DevDialogs, PasswordDialogsNameTheirValuesInTheInterfaceLanguage)
{
  struct Case {
    kyLangId lang;
    const char* title;
    const char* login[2];     // labels 1193, 1339
    const char* change[5];    // labels 1193, 1339, 1195, 1340, 1341
  } cases[] = {{0x0409, "Password", {"User Name:", "Password:"},
                {"Old User Name:", "Old Password:", "New User Name:", "New Password:", "Confirm New Password:"}},
               {0x0407, "Kennwort", {"Benutzername:", "Kennwort:"},
                {"Alter Benutzername:", "Altes Kennwort:", "Neuer Benutzername:", "Neues Kennwort:",
                 "Neues Kennwort bestätigen:"}},
               {0x0804, "密码", {"用户名：", "密码："}, {"旧用户名：", "旧密码：", "新用户名：", "新密码：", "确认新密码："}}};
  const CDeviceSession session;
  for (const Case& c : cases) {
    SetResLanguage(c.lang);
    CCheckPasswordDlg login(session, CheckPwdLogin, false, nullptr);
    EXPECT_EQ(login.windowTitle(), QString::fromUtf8(c.title)) << c.lang;
    for (int i = 0; i < 2; ++i)
      EXPECT_EQ(login.findChild<QLabel*>(uiCtlName(i == 0 ? 1193 : 1339))->text(), QString::fromUtf8(c.login[i]))
          << c.lang;
    CSetPasswordDlg change(session, nullptr);
    EXPECT_EQ(change.windowTitle(), QString::fromUtf8(c.title)) << c.lang;
    const int ids[5] = {1193, 1339, 1195, 1340, 1341};
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(change.findChild<QLabel*>(uiCtlName(ids[i]))->text(), QString::fromUtf8(c.change[i])) << c.lang;
  }
  SetResLanguage(kLangEnglishUS);
}

// The login dialog's refusal in the interface language.
TEST_F(DevDialogs, LoginDialogSpeaksTheInterfaceLanguage)
{
  devops::SimOnCom on(Protected("ABC", "PW"));
  CDeviceSession session = on.Session();
  struct Case {
    kyLangId lang;
    const char* message;
  } cases[] = {{0x0407, "Der eingegebene Benutzername oder das Kennwort ist falsch."},
               {0x0419, "Введено неверное имя пользователя или пароль."}};
  for (const Case& c : cases) {
    SetResLanguage(c.lang);
    ui.ClearShown();
    Queue(IDD_CHECK_PASSWORD, {"ctl_1194=abc", "ctl_1227=xx", "ok", "cancel"});
    CCheckPasswordDlg dlg(session, CheckPwdLogin, false, nullptr);
    EXPECT_EQ(dlg.DoModal(), QDialog::Rejected) << c.lang;
    EXPECT_EQ(Messages(), std::vector<std::string>{c.message}) << c.lang;
  }
  SetResLanguage(kLangEnglishUS);
}

TEST_F(DevDialogs, LoginDialogProvesTheValuesInUpperCase)
{
  devops::SimOnCom on(Protected("ABC", "PW"));
  CDeviceSession session = on.Session();
  {
    // Empty, wrong, then unsendable values, then Cancel.
    Queue(IDD_CHECK_PASSWORD, {"ok", "ctl_1194=abc", "ctl_1227=xx", "ok", "ctl_1194=a,b", "ok", "cancel"});
    CCheckPasswordDlg dlg(session, CheckPwdLogin, false, nullptr);
    EXPECT_EQ(dlg.DoModal(), QDialog::Rejected);
    kyWStr_C user(u"x"), password(u"y");
    dlg.GetCredentials(user, password);
    EXPECT_TRUE(user.IsEmpty() && password.IsEmpty());
    EXPECT_EQ(Messages(), (std::vector<std::string>{"User name or password can not be empty.",
                                                    "The username or password you entered is incorrect.",
                                                    "The username or password you entered is incorrect."}));
    ASSERT_TRUE(on.sim.Sync());
    EXPECT_EQ(on.sim.CountReceived("PZEV182,10,1,ABC,XX"), 1);
    EXPECT_EQ(on.sim.CountReceived("PZEV182,10,1,"), 1);  // "a,b" never left the program
  }
  Queue(IDD_CHECK_PASSWORD, {"ctl_1194=abc", "ctl_1227=pw", "ok"});
  CCheckPasswordDlg dlg(session, CheckPwdLogin, false, nullptr);
  EXPECT_EQ(dlg.DoModal(), QDialog::Accepted);
  kyWStr_C user, password;
  dlg.GetCredentials(user, password);
  EXPECT_EQ(apptest::U8(user.GetBuffer()), "ABC");
  EXPECT_EQ(apptest::U8(password.GetBuffer()), "PW");
  EXPECT_EQ(on.sim.CountReceived("PZEV182,10,1,ABC,PW"), 1);
}

TEST_F(DevDialogs, LogFileDialogsOverRemovableRoots)
{
  testenv::TempDir dir;
  namespace fs = std::filesystem;
  const std::string a = dir.file("A"), b = dir.file("B");
  for (const std::string& f : {a + "/one.nma", a + "/two.NMA", a + "/GPS_DATA/x.txt", b + "/Gps_Data/y.TXT",
                               b + "/three.nma", b + "/Tracker/GPS/t.txt"}) {
    fs::create_directories(fs::path(f).parent_path());
    std::ofstream(f) << "x";
  }
  testenv::ScopedEnv roots("MIRELTA_REMOVABLE_ROOTS", (a + ":" + dir.file("gone") + ":" + b).c_str());
  {
    CVardelLogFile dlg;
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.GetFiles(), (std::vector<std::string>{a + "/one.nma", a + "/two.NMA", b + "/three.nma"}));
    EXPECT_EQ(dlg.GetFoundFolder(), a);
    EXPECT_EQ(dlg.findChild<QLabel*>(uiCtlName(1371))->text().toStdString(), a);
  }
  struct Case {
    const char* what;
    std::vector<const char*> steps;
    int result;
    std::vector<std::string> checked;
  } cases[] = {
      {"OK at once takes every file", {"ok"}, QDialog::Accepted, {a + "/GPS_DATA/x.txt", b + "/Gps_Data/y.TXT"}},
      {"one row unticked", {"ctl_1372[0]=0", "ok"}, QDialog::Accepted, {b + "/Gps_Data/y.TXT"}},
      {"cancelled", {"cancel"}, QDialog::Rejected, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Queue(IDD_READ_LOG_FILES, c.steps);
    CPendraxLogFile dlg;
    EXPECT_EQ(dlg.DoModal(), c.result);
    std::vector<std::string> checked;
    dlg.GetCheckedFiles(checked);
    EXPECT_EQ(checked, c.checked);
  }
  {
    // The header box clears and ticks every row.
    CKQReadLogFromFile dlg;
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.GetFiles(), std::vector<std::string>{b + "/Tracker/GPS/t.txt"});
    dlg.Grid()->SetHeaderChecked(false);
    std::vector<std::string> checked;
    dlg.Grid()->GetCheckedFiles(checked);
    EXPECT_TRUE(checked.empty());
    dlg.Grid()->SetHeaderChecked(true);
    dlg.Grid()->GetCheckedFiles(checked);
    EXPECT_EQ(checked.size(), 1u);
    // The folder button lists a folder of the user's choice.
    dlg.ShowFolder(a);
    checked.clear();
    dlg.Grid()->GetCheckedFiles(checked);
    EXPECT_TRUE(checked.empty());  // no ".txt" directly in A
  }
  {
    CPendraxClearLogFile dlg;
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Clear Log Files"));
    EXPECT_TRUE(dlg.findChild<QWidget*>(uiCtlName(1273))->isHidden());
    EXPECT_TRUE(dlg.findChild<QWidget*>(uiCtlName(1371))->isHidden());
  }
  {
    // In German the captions, the folder button and the file column speak
    // the language, as OK and Cancel do.
    SetResLanguage(0x0407);
    CVardelLogFile reading;
    reading.OnInitDialog();
    CPendraxClearLogFile clearing;
    clearing.OnInitDialog();
    SetResLanguage(kLangEnglishUS);
    EXPECT_EQ(reading.windowTitle(), QStringLiteral("Aufzeichnung aus Dateien lesen"));
    EXPECT_EQ(reading.findChild<QPushButton*>(uiCtlName(1273))->text(), QStringLiteral("Ordner..."));
    EXPECT_EQ(reading.Grid()->headerItem()->text(1), QStringLiteral("Dateiname"));
    EXPECT_EQ(clearing.windowTitle(), QStringLiteral("Aufzeichnungsdateien löschen"));
  }
}

TEST_F(DevDialogs, AgpsTexts)
{
  CAGPSDlg dlg(nullptr);
  constexpr uint64_t kDay = 864000000000ull, kHour = 36000000000ull, kMinute = 600000000ull;
  // 2024-03-05 07:09 UTC.
  const uint64_t start = (19787ull * 86400 + 7 * 3600 + 9 * 60) * 10000000ull + 116444736000000000ull;
  struct Case {
    uint64_t end, now;
    const char* expires;
  } cases[] = {
      {start + 2 * kDay, start + 2 * kDay, "AGPS Data Expired!"},
      {start + 2 * kDay, start + 2 * kDay - (kDay + 23 * kHour + 59 * kMinute), "Expired in 1 day 23 hour"},
  };
  for (const Case& c : cases) {
    dlg.ShowAgpsInfo(start, c.end, true, c.now);
    EXPECT_EQ(dlg.findChild<QLabel*>(uiCtlName(1354))->text().toStdString(), c.expires);
  }
  EXPECT_EQ(dlg.findChild<QLabel*>(uiCtlName(1353))->text(), QStringLiteral("Start Time: 2024/3/5 07:09"));
  dlg.ShowAgpsInfo(0, 0, false);
  EXPECT_EQ(dlg.findChild<QLabel*>(uiCtlName(1353))->text(), QStringLiteral("Start Time: --"));
  EXPECT_EQ(dlg.findChild<QLabel*>(uiCtlName(1355))->text(), QStringLiteral("End Time: --"));
  EXPECT_EQ(dlg.findChild<QLabel*>(uiCtlName(1354))->text(), QStringLiteral("No AGPS Data"));
}

TEST_F(DevDialogs, AgpsDialogOpensOnlyWhenTheLoggerAnswersAndClears)
{
  {
    // A model without AGPS: the message, and the dialog never shows.
    devops::SimOnCom on(Model("ZEV_PelmarG"));
    CAGPSDlg dlg(nullptr);
    EXPECT_EQ(dlg.DoModal(), QDialog::Rejected);
    EXPECT_EQ(Messages(), std::vector<std::string>{"This device does not support AGPS"});
  }
  ui.ClearShown();
  LoggerSimSettings set;
  set.epoSets = 28;
  set.epoFirstWeek = 2300;
  set.epoLastWeek = 2301;
  devops::SimOnCom on(set);
  Queue(IDD_AGPS, {"ctl_3", "cancel"});
  CAGPSDlg dlg(nullptr);
  EXPECT_EQ(dlg.DoModal(), QDialog::Rejected);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Successfully clear AGPS"});
  EXPECT_EQ(dlg.findChild<QLabel*>(uiCtlName(1354))->text(), QStringLiteral("No AGPS Data"));
  EXPECT_EQ(dlg.findChild<QPushButton*>(uiCtlName(2))->text(), QStringLiteral("Close"));
}

TEST_F(DevDialogs, AgpsDownloadFromTheLocalServerIntoTheLogger)
{
  if (!loopback::FtpServer::Available())
    MIRELTA_MISSING_TOOL("/usr/bin/python3 cannot import pyftpdlib");
  testenv::TempDir served;
  ASSERT_TRUE(testenv::WriteBytes(served.file("MTK7d.EPO"), agpstest::EpoData(128 + 32)));
  loopback::FtpServer ftp(served.path(), "", "");
  ASSERT_TRUE(ftp.ok());
  optSetAGPSFtpUrl(apptest::U16(ftp.Url()).c_str());
  optSetAGPSFtpUser(u"anonymous");
  optSetAGPSFtpPassword(u"");
  devops::SimOnCom on;
  Queue(IDD_AGPS, {"ctl_1", "cancel"});
  CAGPSDlg dlg(nullptr);
  EXPECT_EQ(dlg.DoModal(), QDialog::Rejected);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Successfully download AGPS"});
  EXPECT_FALSE(on.sim.EpoPackets().empty());
  EXPECT_TRUE(dlg.findChild<QLabel*>(uiCtlName(1353))->text().startsWith(QStringLiteral("Start Time: 20")));
}

TEST_F(DevDialogs, SourceChooser)
{
  CDialogReadFrom dlg(nullptr);
  dlg.OnInitDialog();
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Read from device/Read from file"));
  // From a file: the file choice cancelled keeps the chooser open; a file
  // named without an extension goes to the read, which says it cannot read
  // such files.
  Queue(IDD_READ_FROM, {"ctl_1267=1", "ok", "ok"});
  ui.QueueCancel();
  ui.QueuePaths({kyWStr_C(u"/media/log")});
  EXPECT_EQ(dlg.DoModal(), QDialog::Accepted);
  int files = 0;
  for (const auto& s : ui.GetShown())
    files += s.kind == ScriptedUi_C::PromptFiles;
  EXPECT_EQ(files, 2);
  const std::vector<std::string> messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("not supported"), std::string::npos);
}

// The source chooser's buttons, and reading from a file offers the logger's
// two file types, by names in the interface language.
TEST_F(DevDialogs, SourceChooserNamesTheLogFileTypesInTheInterfaceLanguage)
{
  struct Case {
    kyLangId lang;
    const char* filter;
    const char* ok;
    const char* cancel;
  } cases[] = {{kLangEnglishUS, "SBN File (*.sbn)|*.sbn|SBP File (*.sbp)|*.sbp||", "OK", "Cancel"},
               {0x0407, "SBN-Datei (*.sbn)|*.sbn|SBP-Datei (*.sbp)|*.sbp||", "OK", "Abbrechen"},
               {0x0411, "SBN ファイル (*.sbn)|*.sbn|SBP ファイル (*.sbp)|*.sbp||", "OK", "キャンセル"},
               {0x0419, "Файл SBN (*.sbn)|*.sbn|Файл SBP (*.sbp)|*.sbp||", "ОК", "Отмена"}};
  for (const Case& c : cases) {
    SetResLanguage(c.lang);
    ui.ClearShown();
    CDialogReadFrom dlg(nullptr);
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.findChild<QPushButton*>(uiCtlName(1))->text().toStdString(), c.ok) << c.lang;
    EXPECT_EQ(dlg.findChild<QPushButton*>(uiCtlName(2))->text().toStdString(), c.cancel) << c.lang;
    Queue(IDD_READ_FROM, {"ctl_1267=1", "ok", "cancel"});
    ui.QueueCancel();
    EXPECT_EQ(dlg.DoModal(), QDialog::Rejected) << c.lang;
    std::vector<std::string> filters;
    for (const auto& s : ui.GetShown())
      if (s.kind == ScriptedUi_C::PromptFiles)
        filters.push_back(kyWcsToUtf8(s.caption.GetBuffer()));
    EXPECT_EQ(filters, std::vector<std::string>{c.filter}) << c.lang;
  }
  SetResLanguage(kLangEnglishUS);
}

TEST_F(DevDialogs, FileMenuDeviceItemsAreEnabled)
{
  InstallDeviceCfgUi();
  CMainFrame frame(false);
  ASSERT_TRUE(frame.OnCreate());
  for (unsigned id : {ID_READ_DEVICE_LOG, ID_TB_READ_DEVICE_LOG, ID_CLEAR_DEVICE_LOG, ID_CONFIG_GPS, ID_RESET_DEVICE,
                      ID_DOWNLOAD_AGPS})
    EXPECT_TRUE(frame.GetActions()->Query(id).m_enabled) << id;
}

TEST_F(DevDialogs, ThinFrameHostsAWidgetInsideItsBorder)
{
  QWidget page;
  auto* hosted = new QWidget(&page);
  hosted->setObjectName(QStringLiteral("ctl_1300"));
  auto* frame = new CThinFrame;
  ASSERT_TRUE(frame->ReplaceControl(hosted));
  EXPECT_EQ(frame->parentWidget(), &page);
  EXPECT_EQ(hosted->parentWidget(), frame);
  EXPECT_EQ(frame->objectName(), QStringLiteral("ctl_1300"));
  page.show();
  frame->resize(304, 204);
  EXPECT_EQ(hosted->geometry(), QRect(2, 2, 300, 200));
  // Without a parent there is no place to take.
  QWidget orphan;
  CThinFrame spare;
  EXPECT_FALSE(spare.ReplaceControl(&orphan));
  spare.resize(100, 50);  // no child: nothing to size
  EXPECT_EQ(spare.contentsRect().size(), QSize(96, 46));
}

namespace {

// The program's progress, which notes what its button reads as it leaves
// the screen.
class CaptionAtClose_C : public DevRunnerProgress_T<CPDlgRunner> {
public:
  explicit CaptionAtClose_C(QString& caption) : m_caption(caption) {}
  void Hide() override
  {
    Note();
    DevRunnerProgress_T<CPDlgRunner>::Hide();
  }
  void Close() override
  {
    Note();
    DevRunnerProgress_T<CPDlgRunner>::Close();
  }
  static QPushButton* ProgressButton()
  {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == QLatin1String("dlg_101") && w->isVisible())
        return w->findChild<QPushButton*>(QStringLiteral("ctl_1"));
    return nullptr;
  }

private:
  void Note()
  {
    if (QPushButton* b = ProgressButton())
      m_caption = b->text();
  }
  QString& m_caption;
};

}  // namespace

TEST_F(DevDialogs, ResetButtonReadsCancelUntilPressedThenAborted)
{
  // The logger keeps quiet at the erase; the user presses the button of the
  // progress window while the reset waits for it.
  devops::SimOnCom on;
  on.sim.IgnoreCommands("PMTK182,6,1");
  const int delay = CPDlgRunner::GetShowDelay();
  CPDlgRunner::SetShowDelay(0);
  QString before, after;
  devCfgHooks().makeProgress = [&after] { return std::make_unique<CaptionAtClose_C>(after); };
  devCfgHooks().prepareSession = [&before](CDeviceSession& session) {
    session.SetTrace([&before](const char* line) {
      if (std::string(line).rfind("OUT->$PMTK182,6,1", 0) != 0)
        return;
      // What is due on the screen gets there before the user looks.
      QCoreApplication::processEvents();
      if (QPushButton* b = CaptionAtClose_C::ProgressButton()) {
        before = b->text();
        b->click();
      }
    });
  };
  bool ok = true;
  g_GpsCmdObj()->ResetDevice(false, devops::kCom, ok);
  CPDlgRunner::SetShowDelay(delay);
  EXPECT_FALSE(ok);
  EXPECT_EQ(before, "Cancel");
  EXPECT_EQ(after, "Aborted...");
  EXPECT_TRUE(Messages().empty());
}

namespace {

// The progress of a device window: whether it is up whenever the logger is
// talked to, and a Cancel pressed as `request` goes out.
class ShownProgress {
public:
  explicit ShownProgress(const char* request) : m_request(std::string("OUT->$") + request) {}
  std::unique_ptr<DevProgress_V> Make() { return std::make_unique<Progress_C>(*this); }
  LoggerTraceFn Tracer()
  {
    return [this](const char* line) {
      const std::string text(line);
      if (text.rfind("OUT->", 0) != 0)
        return;
      if (!up)
        ++sentUnshown;
      if (text.rfind(m_request, 0) == 0)
        cancel = true;
    };
  }
  std::atomic<bool> up{false}, cancel{false};
  std::atomic<int> sentUnshown{0};

private:
  struct Progress_C : DevSilentProgress_C {
    explicit Progress_C(ShownProgress& s) : s_(s) {}
    void Start() override { s_.up = true; }
    void Hide() override { s_.up = false; }
    void Close() override { s_.up = false; }
    bool IsCancelled() override { return s_.cancel.load(); }
    ShownProgress& s_;
  };
  std::string m_request;
};

}  // namespace

TEST_F(DevDialogs, ConfigCommandCancelledAtTheSearchShowsNothingMore)
{
  // A logger that never says who it is: the Config GPS command's progress
  // window is on the screen as the logger is first asked, and its Cancel
  // ends the search without a message, a resend or a dialog.
  devops::SimOnCom on;
  on.sim.IgnoreCommands("PZEV000");
  testenv::ScopedEnv ports("MIRELTA_PORTS", (on.sim.PortsEntry(devops::kCom) + "|CP210x USB to UART Bridge").c_str());
  const int delay = CPDlgRunner::GetShowDelay();
  CPDlgRunner::SetShowDelay(0);
  bool pressed = false;
  devCfgHooks().prepareSession = [&pressed](CDeviceSession& session) {
    session.SetTrace([&pressed](const char* line) {
      if (pressed || std::string(line).rfind("OUT->$PZEV000,ZEV", 0) != 0)
        return;
      // What is due on the screen gets there before the user looks.
      QCoreApplication::processEvents();
      if (QPushButton* b = CaptionAtClose_C::ProgressButton()) {
        pressed = true;
        b->click();
      }
    });
  };
  devRunConfigCommand();
  CPDlgRunner::SetShowDelay(delay);
  EXPECT_TRUE(pressed);
  EXPECT_TRUE(Messages().empty());
  ASSERT_TRUE(on.sim.Sync());
  EXPECT_EQ(on.sim.CountReceived("PZEV000,ZEV"), 1);
}

TEST_F(DevDialogs, LoginCancelledWhileTheLoggerIsQuietKeepsTheDialogWithoutAWord)
{
  // The login dialog talks to the logger under a progress of its own; the
  // logger keeps quiet at the login and the user cancels that progress.
  devops::SimOnCom on(Protected("ABC", "PW"));
  on.sim.IgnoreCommands("PZEV182,10,1");
  ShownProgress shown("PZEV182,10,1");
  devCfgHooks().makeProgress = [&shown] { return shown.Make(); };
  CDeviceSession session = on.Session();
  session.SetTrace(shown.Tracer());
  Queue(IDD_CHECK_PASSWORD, {"ctl_1194=abc", "ctl_1227=pw", "ok", "cancel"});
  CCheckPasswordDlg dlg(session, CheckPwdLogin, false, nullptr);
  EXPECT_EQ(dlg.DoModal(), QDialog::Rejected);
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(shown.sentUnshown, 0);
  ASSERT_TRUE(on.sim.Sync());
  EXPECT_EQ(on.sim.CountReceived("PZEV182,10,1"), 1);
}

TEST_F(DevDialogs, PasswordDialogsSayTheReadFailedWhenTheLoggerIsQuietOrPulledOut)
{
  // The logger keeps quiet from the dialog's command on, or is pulled out as
  // it goes out: it refused nothing, so the values are not called wrong. The
  // dialog stays open for another try once the logger answers again. Device
  // time is stepped from the command on, so the quiet logger's time-outs pass
  // at once.
  struct Case {
    const char* what;
    const char* request;
    int dialog;  // 0 login, 1 protection, 2 set password
  } cases[] = {
      {"login", "PZEV182,10,1", 0},
      {"protection", "PZEV182,10,5", 1},
      {"set password", "PZEV182,10,2", 2},
  };
  for (const Case& c : cases)
    for (bool pulledOut : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (pulledOut ? ", pulled out" : ", quiet"));
      ui.ClearShown();
      devops::SimOnCom on(Protected("ABC", "PW"));
      if (!pulledOut)
        on.sim.IgnoreCommands(c.request);
      CDeviceSession session = on.Session();
      const std::string request = std::string("OUT->$") + c.request;
      std::optional<devScopedSteppedClock_C> steppedFromHere;
      session.SetTrace([&](const char* line) {
        if (std::string(line).rfind(request, 0) != 0)
          return;
        if (pulledOut)
          on.sim.Hangup();
        else if (!steppedFromHere)
          steppedFromHere.emplace();
      });
      if (c.dialog < 2) {
        Queue(IDD_CHECK_PASSWORD, {"ctl_1194=abc", "ctl_1227=pw", "ok", "cancel"});
        CCheckPasswordDlg dlg(session, c.dialog == 0 ? CheckPwdLogin : CheckPwdSetProtection, true, nullptr);
        EXPECT_EQ(dlg.DoModal(), QDialog::Rejected);
      } else {
        Queue(IDD_SET_PASSWORD,
              {"ctl_1194=abc", "ctl_1227=pw", "ctl_1196=new", "ctl_1228=pw2", "ctl_1229=pw2", "ok", "cancel"});
        CSetPasswordDlg dlg(session, nullptr);
        EXPECT_EQ(dlg.DoModal(), QDialog::Rejected);
      }
      steppedFromHere.reset();
      EXPECT_EQ(Messages(), std::vector<std::string>{"Failed to read data from GPS module!"});
    }
}
