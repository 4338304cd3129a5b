// The hand-off between a logger command on the calling thread and the reply
// handlers on the thread that receives (the transport's reader), and nothing
// else shared between the two.
//
// A command stores its odd wait state S and sends; the handler that
// recognises the reply stores the reply's fields and moves the state to
// S + 1 (or another state it names) with release order; the command sees the
// new state with acquire order, reads the fields and stores 0. The fields are
// only changed while the state is S, so the command reads them undisturbed.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "kyAStr.h"
#include "kyPtrList.h"

class LoggerWait {
public:
  LoggerWait() = default;
  ~LoggerWait() { ClearReply(); }
  LoggerWait(const LoggerWait&) = delete;
  LoggerWait& operator=(const LoggerWait&) = delete;

  // Calling thread.
  void Begin(int state) { m_state.store(state, std::memory_order_release); }
  void End() { m_state.store(0, std::memory_order_release); }
  // The reply's fields (kyAStr_C*), valid once the state has moved on.
  const kyPtrList_C& Reply() const { return m_reply; }
  // No wait and no reply; only while no reader runs.
  void Reset();

  // Either thread.
  int Current() const { return m_state.load(std::memory_order_acquire); }

  // Reader thread: while the wait is `state`, the fields become the reply
  // and the wait moves to state + 1; otherwise nothing happens.
  void Complete(int state, std::vector<kyAStr_C> fields);
  // Moves the wait from `state` to `next` without a reply; false when the
  // wait was no longer `state`.
  bool Move(int state, int next);

private:
  void ClearReply();

  std::atomic<int32_t> m_state{0};
  kyPtrList_C m_reply;
};
