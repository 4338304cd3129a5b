// The device clock runs faster when tests ask, and stays continuous.
#include "devClock.h"

#include <gtest/gtest.h>

#include <chrono>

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
