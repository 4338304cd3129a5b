#include "kyIdle.h"

#include <unistd.h>

IdleHooks_S& idleHooks()
{
  static IdleHooks_S hooks;
  return hooks;
}

namespace {

bool OnMainThread()
{
  // A thread's id never changes: ask the system once per thread.
  static thread_local const bool onMain = gettid() == getpid();
  return onMain;
}

}  // namespace

void kyIdle()
{
  if (OnMainThread())
    idleHooks().pump();
}
