// The device clock runs faster when tests ask, and stays continuous.
#include "devClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

TEST(DevClock, SpeedScalesSleepsAndStaysMonotonic)
{
  using Steady = std::chrono::steady_clock;
  int64_t before = devNowMs();
  {
    devScopedClockSpeed_C fast(100);
    EXPECT_EQ(devClockSpeed(), 100);
    EXPECT_EQ(devToRealMs(1000), 10);
    EXPECT_EQ(devToRealMs(1), 1);  // never rounds a wait away
    EXPECT_EQ(devToRealMs(0), 0);
    auto realStart = Steady::now();
    int64_t start = devNowMs();
    devSleepMs(2000);
    auto real = std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - realStart).count();
    EXPECT_GE(devNowMs() - start, 2000);
    EXPECT_LT(real, 1000);
  }
  EXPECT_EQ(devClockSpeed(), 1);
  EXPECT_GE(devNowMs(), before + 2000);  // the faster stretch still counts

  devSetClockSpeed(0.1);  // slower than real time is not offered
  EXPECT_EQ(devClockSpeed(), 1);
}

// A held clock stands until the peer catches up, then runs on from there
// (the time held is never made up); attaches nest.
TEST(DevClock, LeashHoldsTimeUntilThePeerCatchesUp)
{
  using namespace std::chrono_literals;
  devScopedClockSpeed_C fast(100);  // 10 ms of real time: a device second
  const int64_t start = devNowMs();
  devAttachClockLeash(500);
  devAttachClockLeash(500);
  std::this_thread::sleep_for(50ms);
  const int64_t held = devNowMs();
  EXPECT_GE(held - start, 500);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(devNowMs(), held);
  devClockPeerCaughtUp();
  const int64_t resumed = devNowMs();
  EXPECT_GE(resumed, held);
  EXPECT_LE(resumed, held + 500);
  devDetachClockLeash();
  std::this_thread::sleep_for(50ms);
  EXPECT_LE(devNowMs(), resumed + 500) << "held while one attach remains";
  devDetachClockLeash();
  const int64_t free = devNowMs();
  std::this_thread::sleep_for(50ms);
  EXPECT_GE(devNowMs(), free + 5000);
}
