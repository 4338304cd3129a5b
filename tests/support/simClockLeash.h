// Holds the device clock to a simulated device's pace (devAttachClockLeash):
// device time runs at most kLeashMs past the last turn of the device's loop
// on which nothing was waiting unread in the line, either way. A simulated
// device or the line's reader starved of processor time on a loaded machine
// then cannot run the line into its reply time-outs; a device that keeps
// quiet still lets them run out. Bytes nobody reads (a port closed with an
// answer still on its way) stop holding the clock after kPatienceMs.
//
// A quiet line does not show a host whose own writer is starved with a
// command still queued inside it: its wait for the answer would run on. A
// test whose host always follows an answer with its next command can hold
// the clock for that command too (HoldForHost): device time then runs at
// most kLeashMs past the last answer the host took, until the host sends
// again or kPatienceMs pass without a byte from it.
#pragma once

#include <atomic>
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

  // Any thread; see above.
  void HoldForHost(bool on) { holdForHost_.store(on); }
  // Called by the device's thread when bytes from the host came in.
  void HostSent() { hostSent_ = true; }

  // Called by the device's thread on every turn of its loop.
  void Turn()
  {
    using Steady = std::chrono::steady_clock;
    if (pty_.Unread() == 0) {
      waiting_ = false;
      if (holdForHost_.load() && !hostSent_) {
        // Answered and taken: the host's next command is due.
        const Steady::time_point now = Steady::now();
        if (!holding_) {
          holding_ = true;
          holdSince_ = now;
        }
        if (now - holdSince_ <= std::chrono::milliseconds(kPatienceMs))
          return;
      }
      hostSent_ = false;
      holding_ = false;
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
  std::atomic<bool> holdForHost_{false};
  bool hostSent_ = false;
  bool holding_ = false;
  std::chrono::steady_clock::time_point holdSince_;
};

}  // namespace testenv
