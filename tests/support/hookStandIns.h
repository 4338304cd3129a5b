// Stand-ins for the hook entries a test does not exercise: each does nothing
// and answers its type's empty value (false, 0, null). The program fills
// every entry, and an empty one stops the process; a test that drives code
// with a partial wiring fills the rest with these.
#pragma once

#include "kyHook.h"

namespace hooktest {

template <class R, class... A>
void FillStandIn(kyHook_T<R(A...)>& entry)
{
  if (!entry)
    entry = [](A...) -> R { return R(); };
}

// An interface entry needs an object of the test's own.
template <class I>
void FillStandIn(kyHook_T<I*>&)
{
}

// Every empty entry of the struct; entries already set stay.
template <class S>
void FillStandIns(S& hooks)
{
  hooks.ForEachEntry([](auto& entry) { FillStandIn(entry); });
}

}  // namespace hooktest
