/*
 * Stores a reply's fields before moving the state, so a command that sees the new state finds them
 * complete.
 */
#include "LoggerWait.h"

void LoggerWait::ClearReply()
{
  while (kyAStr_C* field = static_cast<kyAStr_C*>(m_reply.RemoveHead()))
    delete field;
}

void LoggerWait::Reset()
{
  m_state.store(0, std::memory_order_relaxed);
  ClearReply();
}

void LoggerWait::Complete(int state, std::vector<kyAStr_C> fields)
{
  if (Current() != state)
    return;
  ClearReply();
  for (kyAStr_C& field : fields) {
    kyAStr_C* copy = new kyAStr_C(std::move(field));
    // The list holds plain pointers, so a copy it refuses must be freed here.
    if (!m_reply.AddTail(copy))
      delete copy;
  }
  Move(state, state + 1);
}

bool LoggerWait::Move(int state, int next)
{
  int expected = state;
  return m_state.compare_exchange_strong(expected, next, std::memory_order_acq_rel);
}
