// The device configuration windows' tests against the simulated logger on
// the test COM port: the options installed, auto-scan off, dialogs and
// message boxes answered by script.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../app/appTestUtil.h"
#include "../../device/deviceOpsTestUtil.h"
#include "devOptions.h"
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

  FileScriptedUi_C ui;
};
