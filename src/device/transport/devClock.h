// The device code's clock and idle hook.
//
// Every wait and time-out of the device layer is measured on this clock: a
// steady clock (never the wall clock, never clock()) whose rate tests can raise,
// so that three-second resends and long erase waits run fast. Device time runs
// `speed` times faster than real time; sleeps and poll time-outs are divided by
// the same factor.
//
// The idle pump (kyIdle.h) keeps the application's window alive while an
// operation waits on the main (GUI) thread: the device code calls devIdle() in
// every poll wait, and waits on reader threads never reach the pump.
#pragma once

#include <cstdint>

// Milliseconds on the device clock since an arbitrary start; never goes back.
int64_t devNowMs();

// Sleeps for the given device milliseconds (nothing for ms <= 0).
void devSleepMs(int64_t ms);

// Real milliseconds that the given device milliseconds take at the current
// speed, rounded up so a positive wait never becomes 0; 0 for ms <= 0.
int devToRealMs(int64_t ms);

// Sets how many times faster than real time device time runs (values below 1
// count as 1). The device clock stays continuous across the change.
void devSetClockSpeed(double speed);
double devClockSpeed();

// Stepped time (tests): device time stands still until the code sleeps, and
// a sleep moves it on by exactly the time slept without waiting. Waits then
// measure what the code asked for, however slowly the machine runs. With a
// real port only once the device has stopped answering (quiet or gone): a
// wait on a file descriptor does not move the clock, and a reply would come
// late by it.
void devSetSteppedClock(bool on);

// A reader thread's nap between looks at its line: devSleepMs, except that
// stepped time naps the real time it stands for and leaves the clock alone,
// so that a reader with nothing to read neither spins nor moves the clock of
// the waits it serves.
void devNapMs(int64_t ms);

// Stepped time for a scope; the clock runs on from where it stood afterwards.
class devScopedSteppedClock_C {
public:
  devScopedSteppedClock_C() { devSetSteppedClock(true); }
  ~devScopedSteppedClock_C() { devSetSteppedClock(false); }
  devScopedSteppedClock_C(const devScopedSteppedClock_C&) = delete;
  devScopedSteppedClock_C& operator=(const devScopedSteppedClock_C&) = delete;
};

// Leashed time (tests with a simulated device on a pseudo-terminal): device
// time runs as usual, but never more than `leashMs` device milliseconds past
// the last devClockPeerCaughtUp(), which the simulated device calls whenever
// it has taken everything sent to it and its answers have been taken. A
// device or a reader starved of processor time on a loaded machine then
// stops the clock instead of running the line into its reply time-outs,
// while a device that keeps quiet still lets them run out. Attaches nest
// (one per simulated device); the leash holds while any is attached.
void devAttachClockLeash(int64_t leashMs);
void devDetachClockLeash();
void devClockPeerCaughtUp();

// Sets the speed for a scope and restores the old one afterwards (tests).
class devScopedClockSpeed_C {
public:
  explicit devScopedClockSpeed_C(double speed);
  ~devScopedClockSpeed_C();
  devScopedClockSpeed_C(const devScopedClockSpeed_C&) = delete;
  devScopedClockSpeed_C& operator=(const devScopedClockSpeed_C&) = delete;

private:
  double m_old;
};

// Runs the idle pump (IdleHooks_S::pump) when called on the main thread.
void devIdle();

// One step of a poll wait on the calling thread: runs the idle pump, then
// sleeps the given device milliseconds.
void devPollWait(int64_t ms);
