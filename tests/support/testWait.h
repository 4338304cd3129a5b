// Waiting in tests for what another thread or process does. A test waits for
// the event itself (the bytes, the count, the reply it expects) and never
// takes a quiet spell for "it arrived" or "it stopped": on a loaded machine
// bytes written to a pseudo-terminal or a pipe can be on their way for a long
// time. To show that something was NOT sent, send a marker after it through
// the same channel and wait for the marker. The deadline is generous and
// only ever fails the test.
#pragma once

#include <chrono>
#include <thread>

namespace testenv {

// How much longer than a normal build's the sanitizers' builds take (set by
// tests/CMakeLists.txt); every hang-catching deadline is stretched by it.
#ifndef MIRELTA_TEST_TIME_SCALE
#define MIRELTA_TEST_TIME_SCALE 1
#endif
constexpr int kTimeScale = MIRELTA_TEST_TIME_SCALE;

// Long enough that only a hung test reaches it, even under heavy load (a
// whole program with its browser engine took over a minute to start on a
// machine at load 30), and within ctest's time-out (300 s at the least).
constexpr int kWaitMs = 240000 * kTimeScale;

// Polls pred until it holds; false when timeoutMs passed first.
template <typename Pred>
bool WaitUntil(Pred pred, int timeoutMs = kWaitMs)
{
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (pred())
      return true;
    if (std::chrono::steady_clock::now() >= end)
      return pred();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace testenv
