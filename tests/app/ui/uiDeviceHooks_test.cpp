// The device idle hook on the Qt event loop: a device wait on the GUI thread
// runs queued calls, a call that waits itself does not nest event loops, and
// nothing is pumped once the hook is removed.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>

#include "CSerialPort.h"
#include "devClock.h"
#include "ptyPair.h"
#include "testEnv.h"
#include "uiDeviceHooks.h"
#include "uiTestApp.h"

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
    uiRemoveDeviceIdleHook();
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
  t.ReadTotalTimeoutConstant = 10000;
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

TEST_F(DeviceIdleHook, RemovedHookPumpsNothing)
{
  uiRemoveDeviceIdleHook();
  bool ran = false;
  Post([&] { ran = true; });
  devPollWait(5);
  EXPECT_FALSE(ran);
  uitest::Pump();
  EXPECT_TRUE(ran);
}
