/*
 * Keeps one process-wide device clock and the sleeps measured on it. Device time is a base value
 * plus the real time since that base multiplied by the speed; stepped mode freezes it between
 * sleeps and a leash caps it. Functions that change the speed or the leash first fold the elapsed
 * time into the base, so the reading stays continuous. One mutex guards all of this state.
 */
#include "devClock.h"

#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

#include "kyIdle.h"

namespace {

using Steady = std::chrono::steady_clock;

struct ClockState {
  std::mutex lock;
  double speed = 1.0;
  Steady::time_point realBase = Steady::now();
  double deviceBaseNs = 0.0;  // device time at realBase
  bool stepped = false;       // device time moves only by sleeps
  int leashes = 0;            // attached simulated devices
  double leashNs = 0.0;
  double leashEndNs = 0.0;  // device time stands here until the peer catches up

  // The caller holds the lock. With a base of 1000 ms, 20 ms of real time and speed 10 the result
  // is 1200 ms; a leash ending at 1100 ms holds it at 1100 ms.
  double NowNs(Steady::time_point now = Steady::now())
  {
    if (stepped)
      return deviceBaseNs;
    double real = std::chrono::duration<double, std::nano>(now - realBase).count();
    double t = deviceBaseNs + real * speed;
    return leashes > 0 && t > leashEndNs ? leashEndNs : t;
  }

  // Starts counting real time afresh from the device time now: time spent
  // held by the leash is never made up later.
  void Rebase(Steady::time_point now)
  {
    deviceBaseNs = NowNs(now);
    realBase = now;
  }
};

ClockState& Clock()
{
  static ClockState state;
  return state;
}

}  // namespace

int64_t devNowMs()
{
  ClockState& c = Clock();
  std::lock_guard<std::mutex> guard(c.lock);
  return static_cast<int64_t>(c.NowNs() / 1e6);
}

void devSleepMs(int64_t ms)
{
  if (ms <= 0)
    return;
  {
    ClockState& c = Clock();
    std::lock_guard<std::mutex> guard(c.lock);
    if (c.stepped) {
      c.deviceBaseNs += static_cast<double>(ms) * 1e6;
      return;
    }
  }
  // devClockSpeed takes the same non-recursive mutex, so the block above must have released it;
  // sleeping with it held would also block other threads that ask for the time.
  double speed = devClockSpeed();
  auto real = std::chrono::duration<double, std::micro>(static_cast<double>(ms) * 1000.0 / speed);
  std::this_thread::sleep_for(std::chrono::duration_cast<std::chrono::microseconds>(real));
}

void devNapMs(int64_t ms)
{
  if (ms <= 0)
    return;
  bool stepped;
  {
    ClockState& c = Clock();
    std::lock_guard<std::mutex> guard(c.lock);
    stepped = c.stepped;
  }
  if (!stepped) {
    devSleepMs(ms);
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(devToRealMs(ms)));
}

int devToRealMs(int64_t ms)
{
  if (ms <= 0)
    return 0;
  // Fifty device milliseconds at speed 8 are 6.25 real ones and come back as 7; results beyond the
  // int range are held at its maximum.
  double real = std::ceil(static_cast<double>(ms) / devClockSpeed());
  if (real < 1)
    return 1;
  if (real > 2147483647.0)
    return 2147483647;
  return static_cast<int>(real);
}

void devSetClockSpeed(double speed)
{
  // Written as a negation so that NaN, which fails the comparison, also becomes 1.
  if (!(speed >= 1.0))
    speed = 1.0;
  ClockState& c = Clock();
  std::lock_guard<std::mutex> guard(c.lock);
  c.Rebase(Steady::now());
  c.speed = speed;
}

void devSetSteppedClock(bool on)
{
  ClockState& c = Clock();
  std::lock_guard<std::mutex> guard(c.lock);
  if (c.stepped == on)
    return;
  Steady::time_point now = Steady::now();
  if (on)
    c.Rebase(now);
  c.realBase = now;  // leaving: real time counts again from here
  c.stepped = on;
}

void devAttachClockLeash(int64_t leashMs)
{
  ClockState& c = Clock();
  std::lock_guard<std::mutex> guard(c.lock);
  const Steady::time_point now = Steady::now();
  c.Rebase(now);
  c.leashNs = static_cast<double>(leashMs) * 1e6;
  c.leashEndNs = c.deviceBaseNs + c.leashNs;
  ++c.leashes;
}

void devDetachClockLeash()
{
  ClockState& c = Clock();
  std::lock_guard<std::mutex> guard(c.lock);
  if (c.leashes == 0)
    return;
  // Folding comes before the count drops: with the leash already off, NowNs would include the time
  // it had held back and the clock would jump forward.
  c.Rebase(Steady::now());
  --c.leashes;
}

void devClockPeerCaughtUp()
{
  ClockState& c = Clock();
  std::lock_guard<std::mutex> guard(c.lock);
  if (c.leashes == 0 || c.stepped)
    return;
  c.Rebase(Steady::now());
  c.leashEndNs = c.deviceBaseNs + c.leashNs;
}

double devClockSpeed()
{
  ClockState& c = Clock();
  std::lock_guard<std::mutex> guard(c.lock);
  return c.speed;
}

devScopedClockSpeed_C::devScopedClockSpeed_C(double speed) : m_old(devClockSpeed()) { devSetClockSpeed(speed); }

devScopedClockSpeed_C::~devScopedClockSpeed_C() { devSetClockSpeed(m_old); }

void devIdle() { kyIdle(); }

void devPollWait(int64_t ms)
{
  devIdle();
  devSleepMs(ms);
}
