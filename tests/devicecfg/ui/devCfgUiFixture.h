// The device configuration windows' tests against the simulated logger on
// the test COM port: the options installed, auto-scan off, dialogs and
// message boxes answered by script.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../../app/appTestUtil.h"
#include "../../device/deviceOpsTestUtil.h"
#include "appServices.h"
#include "devCfgHooks.h"
#include "devOptions.h"
#include "hookStandIns.h"
#include "optStore.h"
#include "uiAppUi.h"
#include "uiTestApp.h"

class DevCfgUiTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    devInstallAppOptions();
    optSetGPSAutoScan(false);
    optSetGPSComPort(devops::kCom);
    SetAppUi(&ui);
    XMessageBoxForgetAll();
    // What the windows around these dialogs would do: a progress that shows
    // nothing, every track kept; the rest answer no.
    DevCfgHooks_S& h = devCfgHooks();
    h.makeProgress = [] { return std::make_unique<DevSilentProgress_C>(); };
    h.selectTracks = [](const std::vector<qelLine_C*>&, unsigned, std::vector<int>&) { return true; };
    hooktest::FillStandIns(h);
    hooktest::FillStandIns(appServices());
  }
  void TearDown() override
  {
    SetAppUi(nullptr);
    devRemoveAppOptions();
    uitest::Pump();
  }

  void Queue(int id, std::vector<const char*> steps) { apptest::QueueDialog(ui, id, steps); }
  std::vector<std::string> Messages() const { return apptest::ShownMessages(ui); }

  // A logger of the model with a firmware line naming it.
  static loggersim::LoggerSimSettings Model(const std::string& name)
  {
    loggersim::LoggerSimSettings s;
    s.modelName = name;
    s.firmware = "M-core_1.94,001B," + name + ",1.0";
    return s;
  }
  // A logger that asks for this login: a model with password commands.
  static loggersim::LoggerSimSettings Protected(const std::string& user, const std::string& password)
  {
    loggersim::LoggerSimSettings s = Model("ZEV_ZorindPROs");
    s.protection = true;
    s.user = user;
    s.password = password;
    return s;
  }

  FileScriptedUi_C ui;
  // The dialogs talk to the logger on this thread, with no other windows to
  // keep alive while they wait.
  hooktest::ScopedIdlePump pump;
};
