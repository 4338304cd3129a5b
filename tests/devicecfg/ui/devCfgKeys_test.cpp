// Every device window opened as its command opens it, on the offscreen
// platform: where the keyboard starts, and which button a real Return
// presses (the default one, never Reset Device or Clear AGPS).
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../../app/appTestUtil.h"
#include "../../device/deviceOpsTestUtil.h"
#include "devCfgUiFixture.h"
#include "CAGPSDlg.h"
#include "CCheckPasswordDlg.h"
#include "CConfigDeviceKQTrackerDlg.h"
#include "CConnectionConfigDlg.h"
#include "CDialogReadFrom.h"
#include "CDlgReadLogFromFile.h"
#include "CGPSConfigDlg.h"
#include "CPerModelConfigDlg.h"
#include "CSetPasswordDlg.h"
#include "devCfgUi.h"
#include "kestoraSim.h"
#include "optStore.h"
#include "resource.h"
#include "testEnv.h"
#include "trackerCfgFixture.h"
#include "uiAppUi.h"
#include "uiUtil.h"

using namespace loggersim;

namespace {

// Answers the first opening of one dialog as the user would: waits for the
// window to have the keyboard, notes which control has it, presses Return
// there and notes the buttons that fired. Every other dialog, and that one
// opened again, is answered by script.
class ReturnUi_C : public FileScriptedUi_C {
public:
  explicit ReturnUi_C(int dialogId) : m_id(dialogId) {}

  int RunDialog(QDialog& dialog) override
  {
    if (m_opened || uiDialogId(&dialog) != m_id)
      return FileScriptedUi_C::RunDialog(dialog);
    m_opened = true;
    int result = QDialog::Rejected;
    bool done = false;
    QObject::connect(&dialog, &QDialog::finished, &dialog, [&](int r) {
      result = r;
      done = true;
    });
    for (QPushButton* b : dialog.findChildren<QPushButton*>())
      QObject::connect(b, &QPushButton::clicked, &dialog, [this, b] { fired.push_back(b->objectName().toStdString()); });
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    if (!QTest::qWaitForWindowActive(&dialog)) {
      ADD_FAILURE() << "the dialog never had the keyboard";
    } else {
      QWidget* focus = QApplication::focusWidget();
      focusAtOpen = focus ? focus->objectName().toStdString() : "(none)";
      QTest::keyClick(focus ? focus : &dialog, Qt::Key_Return);
    }
    if (!done)
      dialog.reject();
    dialog.hide();
    return result;
  }

  std::string focusAtOpen;
  std::vector<std::string> fired;

private:
  int m_id;
  bool m_opened = false;
};

using DevKeys = DevCfgUiTest;

// A settings snapshot of a model as a read gives it.
DeviceSettings_S Snapshot(int modelId)
{
  DeviceSettings_S s;
  s.modelId = modelId;
  s.memoryUsedPercent = 10;
  s.deviceNameRead = 1;
  s.deviceName = "Trip";
  s.overwriteWhenFull = 1;
  return s;
}

// Opens the dialog made from these arguments, as its command does.
template <typename Dialog, typename... Args>
std::function<void()> Opens(Args... args)
{
  return [=] {
    Dialog dlg(args...);
    dlg.DoModal();
  };
}

}  // namespace

TEST_F(DevKeys, ReturnPressesTheDefaultButtonAndTheKeyboardStartsOnTheFirstSetting)
{
  testenv::TempDir dir;
  // The tracker's drive, and no map API for its geo-fence page.
  const std::string drive = dir.file("drive");
  std::filesystem::create_directories(drive + "/Tracker/Setting/Config");
  ASSERT_TRUE(testenv::WriteBytes(drive + "/Tracker/Setting/Config/Tracker.cfg", trackerfix::Typical().b));
  testenv::ScopedEnv roots("MIRELTA_REMOVABLE_ROOTS", drive.c_str());
  optSetSharingText(u"GoogleMapApiUrl", apptest::U16("file://" + dir.file("no-map-api.js")).c_str());
  // A download goes nowhere: nothing listens there.
  optSetAGPSFtpUrl(u"ftp://127.0.0.1:9/");

  struct Case {
    std::string what;
    int dialog;
    LoggerSimSettings logger;
    std::function<void()> open;
    const char* focus;  // the control the keyboard starts on
    const char* fired;  // the button Return presses
  };
  std::vector<Case> cases = {
      {"generic, as Config GPS opens it", IDD_GPS_CONFIG, Model("ZEV_Vardel"), [] { devRunConfigCommand(); },
       "ctl_1206", "ctl_1"},
      {"generic, with the connection choice", IDD_GPS_CONFIG, Model("ZEV_Vardel"),
       [] {
         LoggerSnapshot_S snap;
         snap.settings = Snapshot(3);
         CGPSConfigDlg dlg(&snap, 0, false, true, kyWStr_C(), kyWStr_C(), nullptr);
         dlg.DoModal();
       },
       "ctl_1177", "ctl_1"},
      {"login", IDD_CHECK_PASSWORD, Protected("ABC", "PW"),
       [] {
         CDeviceSession session;
         session.Init(VENDOR_ZEV, false, devops::kCom, nullptr, nullptr);
         CCheckPasswordDlg dlg(session, CheckPwdLogin, false, nullptr);
         dlg.DoModal();
       },
       "ctl_1194", "ctl_1"},
      {"set password", IDD_SET_PASSWORD, Protected("ABC", "PW"),
       [] {
         kyWStr_C user, password;
         devRunSetPassword(user, password);
       },
       "ctl_1194", "ctl_1"},
      {"AGPS", IDD_AGPS, LoggerSimSettings(), Opens<CAGPSDlg>(nullptr), "ctl_1", "ctl_1"},
      {"log source", IDD_READ_FROM, LoggerSimSettings(), Opens<CDialogReadFrom>(nullptr), "ctl_1337", "ctl_1"},
      {"log files to read", IDD_READ_LOG_FILES, LoggerSimSettings(),
       Opens<CDlgReadLogFromFile>("sbn", "", false, nullptr), "ctl_1372", "ctl_1"},
      {"log files to clear", IDD_READ_LOG_FILES, LoggerSimSettings(),
       Opens<CDlgReadLogFromFile>("sbn", "", true, nullptr), "ctl_1372", "ctl_1"},
      {"tracker", IDD_KQ_TRACKER, LoggerSimSettings(), Opens<CConfigDeviceKQTrackerDlg>(nullptr), "ctl_1226", "ctl_1"},
      {"tracker password", IDD_KQ_PASSWORD, LoggerSimSettings(),
       Opens<CConfigDeviceKQ_CheckPassword>(QStringLiteral("secret"), nullptr), "ctl_1227", "ctl_1"},
      {"plain connection", IDD_SIMPLE_CONFIG, LoggerSimSettings(),
       Opens<CSimpleGPSConfigDlg>(nullptr), "ctl_1177", "ctl_1"},
      {"Kestora", IDD_KESTORA_CONFIG, LoggerSimSettings(),
       [] {
         testenv::KestoraSim sim;
         ASSERT_TRUE(sim.ok());
         sim.Config()->image.assign(64 * 1024, 0xFF);
         testenv::ScopedEnv ports("MIRELTA_PORTS", sim.PortEntry(6).c_str());
         optSetGPSComPort(6);
         optSetGPSBaudRate(9600);
         {
           CKestoraGPSConfigDlg dlg(nullptr);
           dlg.DoModal();
         }
         optSetGPSComPort(devops::kCom);
       },
       "ctl_1177", "ctl_1"},
  };
  for (int kind = 0; kind < kModelDialogKinds; ++kind)
    cases.push_back({kModelDialogs[kind].className, kModelDialogs[kind].dialogId, LoggerSimSettings(),
                     [kind] {
                       DeviceSettings_S s = Snapshot(kModelDialogs[kind].modelId);
                       CPerModelConfigDlg dlg(static_cast<ModelDialogKind>(kind), &s, 0, false, kyWStr_C(),
                                              kyWStr_C(), nullptr);
                       dlg.DoModal();
                     },
                     "ctl_1206", "ctl_1"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    devops::SimOnCom on(c.logger);
    testenv::ScopedEnv ports("MIRELTA_PORTS",
                             (on.sim.PortsEntry(devops::kCom) + "|CP210x USB to UART Bridge").c_str());
    optSetGPSAutoScan(false);
    ReturnUi_C keys(c.dialog);
    SetAppUi(&keys);
    c.open();
    SetAppUi(&ui);
    EXPECT_EQ(keys.focusAtOpen, c.focus);
    EXPECT_EQ(keys.fired, std::vector<std::string>{c.fired});
    // Nothing Return pressed erased the log.
    ASSERT_TRUE(on.sim.Sync());
    EXPECT_EQ(on.sim.CountReceived("PMTK182,6"), 0);
  }
  optSetSharingText(u"GoogleMapApiUrl", u"");
}
