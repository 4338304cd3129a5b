// Stand-ins for the hook entries a test does not exercise: each does nothing
// and answers its type's empty value (false, 0, null). The program fills
// every entry, and an empty one stops the process; a test that drives code
// with a partial wiring fills the rest with these.
#pragma once

#include <functional>
#include <utility>

#include "kyHook.h"
#include "kyIdle.h"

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

// An entry set for a scope and put back as it was afterwards.
template <class Sig>
class ScopedEntry {
public:
  template <class V>
  ScopedEntry(kyHook_T<Sig>& entry, V&& value) : m_entry(entry), m_before(entry)
  {
    m_entry = std::forward<V>(value);
  }
  ~ScopedEntry() { m_entry = m_before; }
  ScopedEntry(const ScopedEntry&) = delete;
  ScopedEntry& operator=(const ScopedEntry&) = delete;

private:
  kyHook_T<Sig>& m_entry;
  kyHook_T<Sig> m_before;
};

// The idle pump for a scope, for code that waits on the test's main thread:
// fn, or by default a pump with no windows to keep alive. The entry is put
// back as it was afterwards.
class ScopedIdlePump {
public:
  explicit ScopedIdlePump(std::function<void()> fn = [] {}) : m_before(idleHooks().pump)
  {
    idleHooks().pump = std::move(fn);
  }
  ~ScopedIdlePump() { idleHooks().pump = m_before; }
  ScopedIdlePump(const ScopedIdlePump&) = delete;
  ScopedIdlePump& operator=(const ScopedIdlePump&) = delete;

private:
  kyHook_T<void()> m_before;
};

}  // namespace hooktest
