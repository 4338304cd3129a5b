// The idle pump on the Qt event loop: a device wait on the GUI thread runs
// queued calls, a call that waits itself does not nest event loops, and
// nothing is pumped from shut-down on; commands that arrive during a
// command's wait run after it.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QMetaObject>
#include <QWidget>

#include <chrono>
#include <string>
#include <vector>

#include "CActionRegistry.h"
#include "CSerialPort.h"
#include "cmdObj.h"
#include "devClock.h"
#include "ptyPair.h"
#include "testEnv.h"
#include "uiDeviceHooks.h"
#include "uiTestApp.h"
#include "testWait.h"

namespace {

void Post(std::function<void()> fn)
{
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}

class DeviceIdleHook : public ::testing::Test {
protected:
  void SetUp() override { uiInstallDeviceIdleHook(); }
  void TearDown() override
  {
    uiStopDeviceIdlePump();
    uitest::Pump();
  }
};

}  // namespace

TEST_F(DeviceIdleHook, SerialReadOnTheGuiThreadRunsTheQueuedCallThatFeedsIt)
{
  testenv::PtyPair pty;
  ASSERT_TRUE(pty.ok());
  testenv::ScopedEnv ports("MIRELTA_PORTS", pty.PortEntry(3).c_str());
  CSerialPort port;
  ASSERT_TRUE(port.Open(3, 115200));
  COMMTIMEOUTS t;
  t.ReadTotalTimeoutConstant = testenv::kWaitMs;  // only bounds a broken read
  ASSERT_TRUE(port.SetTimeouts(t));

  // The byte the read waits for is written only by a queued call: without
  // pumping, the read would time out empty.
  Post([&pty] { pty.Write("K"); });
  char c = 0;
  EXPECT_EQ(port.Read(&c, 1), 1);
  EXPECT_EQ(c, 'K');
}

TEST_F(DeviceIdleHook, WaitInsideAPumpedCallDoesNotPumpAgain)
{
  bool ranA = false, ranB = false, bRanInsideA = true;
  Post([&] {
    ranA = true;
    Post([&] { ranB = true; });
    devPollWait(5);
    bRanInsideA = ranB;
  });
  devPollWait(5);
  EXPECT_TRUE(ranA);
  EXPECT_FALSE(bRanInsideA);
  // The outer wait goes on pumping once the call is done.
  for (int i = 0; i < 20 && !ranB; ++i)
    devPollWait(5);
  EXPECT_TRUE(ranB);
}

TEST_F(DeviceIdleHook, FromShutDownOnNothingIsPumped)
{
  uiStopDeviceIdlePump();
  bool ran = false;
  Post([&] { ran = true; });
  devPollWait(5);
  EXPECT_FALSE(ran);
  uitest::Pump();
  EXPECT_TRUE(ran);
}

namespace {

constexpr unsigned kMenuItem = 4242;
std::vector<std::string> g_seen;
QAction* g_menuAction = nullptr;

// A command that waits on the device (a log download, say) in the standard
// pattern. The first run posts what arrives during its wait: the menu item,
// a page's or script's call of the same command, and a dialog button that
// calls the command method directly.
CmdResult_S WaitingCommand(bool ok)
{
  kyCmdScope_C run;
  if (!run.Entered()) {
    g_seen.push_back("refused");
    return CmdResult_S();
  }
  g_seen.push_back(ok ? "first" : "second");
  if (ok) {
    Post([] {
      g_menuAction->trigger();
      kyJson_C args(kyJT_Object);
      args.SetMember(u"ok", new kyJson_C(u"false"));
      g_CmdRegistry()->Dispatch(u"waitingCmd", &args);
      EXPECT_EQ(WaitingCommand(true).status, CmdNotRun);
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(testenv::kWaitMs);
    while (g_CmdRegistry()->GetQueuedCount() < 2 && std::chrono::steady_clock::now() < deadline)
      devPollWait(5);
    EXPECT_EQ(g_CmdRegistry()->GetQueuedCount(), 2);
  }
  g_seen.push_back(ok ? "first done" : "second done");
  return cmdResult(ok);
}

CmdResult_S OnWaitingCmd(kyJson_C* args)
{
  return WaitingCommand(cmdArgText(args, u"ok") == u"true");
}

}  // namespace

TEST_F(DeviceIdleHook, CommandsArrivingDuringACommandsWaitRunAfterIt)
{
  QWidget owner;
  CActionRegistry actions(&owner);
  CCmdTarget app;
  app.OnCommand(kMenuItem, [] { g_seen.push_back("menu"); });
  actions.SetTarget(CActionRegistry::RouteApp, &app);
  g_menuAction = actions.Action(kMenuItem);
  g_CmdRegistry()->Register(u"waitingCmd", OnWaitingCmd);

  const CmdResult_S first = WaitingCommand(true);

  EXPECT_EQ(first.status, CmdDone);
  kyWChar* text = first.result.ToString(u"", true);
  EXPECT_EQ(std::u16string(text), u" { \"return\" : \"true\" } ");
  kyFree(text);
  EXPECT_EQ(g_seen, (std::vector<std::string>{"first", "refused", "first done", "second", "second done", "menu"}));
  // The queued run reported last.
  EXPECT_EQ(g_CmdRegistry()->GetLastStatus(), CmdFailed);
  EXPECT_FALSE(g_CmdRegistry()->IsBusy());
  g_menuAction = nullptr;
}
