// The per-model logger configuration on the offscreen platform, answered by
// script against the simulated logger: the set-password dialog, the logging
// mode pages and the five model dialogs opened by the Config GPS command.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>

#include "../../app/appTestUtil.h"
#include "../../device/deviceOpsTestUtil.h"
#include "CGPSConfigDlg.h"
#include "CSetPasswordDlg.h"
#include "devCfgUi.h"
#include "devOptions.h"
#include "optStore.h"
#include "resource.h"
#include "uiAppUi.h"
#include "uiTestApp.h"
#include "uiUtil.h"

using namespace loggersim;

namespace {

class PerModel : public ::testing::Test {
protected:
  void SetUp() override
  {
    devInstallAppOptions();
    optSetGPSAutoScan(false);
    optSetGPSComPort(devops::kCom);
    SetAppUi(&ui);
    XMessageBoxForgetAll();
  }
  void TearDown() override
  {
    SetAppUi(nullptr);
    devRemoveAppOptions();
    uitest::Pump();
  }

  void Queue(int id, std::vector<const char*> steps)
  {
    std::vector<kyWStr_C> w;
    for (const char* s : steps)
      w.emplace_back(apptest::U16(s).c_str());
    ui.QueueDialog(id, std::move(w));
  }

  std::vector<std::string> Messages() const
  {
    std::vector<std::string> out;
    for (const auto& s : ui.GetShown())
      if (s.kind == ScriptedUi_C::PromptMessage)
        out.push_back(apptest::U8(s.text.GetBuffer()));
    return out;
  }

  static LoggerSimSettings Model(const std::string& name)
  {
    LoggerSimSettings s;
    s.modelName = name;
    s.firmware = "M-core_1.94,001B," + name + ",1.0";
    return s;
  }

  FileScriptedUi_C ui;
};

}  // namespace

TEST_F(PerModel, SetPasswordChecksBeforeSendingAndHandsTheNewLoginBack)
{
  LoggerSimSettings set = Model("ZEV_ZorindPROs");
  set.protection = true;
  set.user = "ADMIN";
  set.password = "OLDPW";
  devops::SimOnCom on(set);
  const char* filled[] = {"ctl_1194=admin", "ctl_1227=oldpw", "ctl_1196=user2", "ctl_1228=secret"};
  // Empty confirmation, a confirmation that differs in more than case,
  // characters the logger cannot carry, then the right one.
  Queue(IDD_SET_PASSWORD, {filled[0], filled[1], filled[2], filled[3], "ok", "ctl_1229=secreT1", "ok",
                           "ctl_1196=us,er", "ctl_1229=SECRET", "ok", "ctl_1196=user2", "ok"});
  kyWStr_C user(u"OLD"), password(u"X");
  EXPECT_TRUE(devRunSetPassword(user, password));
  EXPECT_EQ(apptest::U8(user.GetBuffer()), "USER2");
  EXPECT_EQ(apptest::U8(password.GetBuffer()), "SECRET");
  EXPECT_EQ(Messages(), (std::vector<std::string>{"User name or password can not be empty.",
                                                  "New Password and Confirm New Password are different",
                                                  "The username or password you entered is incorrect."}));
  ASSERT_TRUE(on.sim.Sync());
  EXPECT_EQ(on.sim.CountReceived("PZEV182,10,2,"), 1);
  EXPECT_EQ(on.sim.CountReceived("PZEV182,10,2,ADMIN,OLDPW,USER2,SECRET"), 1);
  EXPECT_EQ(on.sim.Settings().user, "USER2");

  // A refused change keeps the dialog open; Cancel then leaves the opener's login.
  ui.ClearShown();
  Queue(IDD_SET_PASSWORD, {"ctl_1194=admin", "ctl_1227=oldpw", "ctl_1196=a", "ctl_1228=b", "ctl_1229=b", "ok",
                           "cancel"});
  EXPECT_FALSE(devRunSetPassword(user, password));
  EXPECT_EQ(apptest::U8(user.GetBuffer()), "USER2");
  EXPECT_EQ(Messages(), std::vector<std::string>{"The username or password you entered is incorrect."});
}
