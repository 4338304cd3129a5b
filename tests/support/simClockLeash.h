// Holds the device clock to a simulated device's pace (devAttachClockLeash):
// device time runs at most kLeashMs past the last turn of the device's loop
// on which nothing was waiting unread in the line, either way. A simulated
// device or the line's reader starved of processor time on a loaded machine
// then cannot run the line into its reply time-outs; a device that keeps
// quiet still lets them run out. Bytes nobody reads (a port closed with an
// answer still on its way) stop holding the clock after kPatienceMs.
#pragma once

#include <chrono>
#include <cstdint>

#include "devClock.h"
#include "ptyPair.h"
#include "testWait.h"

namespace testenv {

class SimClockLeash {
public:
  // Below the shortest reply time-out of the lines (one second).
  static constexpr int64_t kLeashMs = 500;
  static constexpr int kPatienceMs = 5000 * kTimeScale;

  explicit SimClockLeash(const PtyPair& pty) : pty_(pty), on_(pty.ok())
  {
    if (on_)
      devAttachClockLeash(kLeashMs);
  }
  ~SimClockLeash()
  {
    if (on_)
      devDetachClockLeash();
  }
  SimClockLeash(const SimClockLeash&) = delete;
  SimClockLeash& operator=(const SimClockLeash&) = delete;

  // Called by the device's thread on every turn of its loop.
  void Turn()
  {
    using Steady = std::chrono::steady_clock;
    if (pty_.Unread() == 0) {
      waiting_ = false;
      devClockPeerCaughtUp();
      return;
    }
    const Steady::time_point now = Steady::now();
    if (!waiting_) {
      waiting_ = true;
      since_ = now;
    } else if (now - since_ > std::chrono::milliseconds(kPatienceMs)) {
      devClockPeerCaughtUp();
    }
  }

private:
  const PtyPair& pty_;
  const bool on_;
  bool waiting_ = false;
  std::chrono::steady_clock::time_point since_;
};

}  // namespace testenv
