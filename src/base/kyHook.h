// kyHook_T: one entry of a hook struct, the way a lower library reaches the
// program above it (the shell fills every entry at start-up). The entry
// knows its name ("AppServices_S::autoBind"), so that calling an empty one
// stops the process saying which it was, instead of a caller quietly taking
// the empty entry for "nothing to do".
//
// A hook struct lists its entries once, as a list macro, and KY_HOOKS makes
// both the members and ForEachEntry from it; the start-up check walks every
// entry through ForEachEntry, so a new entry cannot be left out of it:
//
/*
   #define MY_HOOKS_ENTRIES(X) \
     X(refresh, void())        \
     X(ask, bool(const kyWChar* text))
   struct MyHooks_S {
     KY_HOOKS("MyHooks_S", MY_HOOKS_ENTRIES)
   };
*/
//
// An entry is a function signature, or an interface pointer (`Iface_I*`),
// whose `->` stops the process the same way when it is null.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

// Prints "hook <owner>::<name> is empty" and ends the process as a failed
// internal check does.
[[noreturn]] void kyHookEmpty(const char* owner, const char* name);

template <class Sig>
class kyHook_T;

template <class R, class... A>
class kyHook_T<R(A...)> {
public:
  using Function_T = std::function<R(A...)>;

  kyHook_T(const char* owner, const char* name) : m_owner(owner), m_name(name) {}
  kyHook_T(const kyHook_T&) = default;
  kyHook_T& operator=(const kyHook_T&) = default;

  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, kyHook_T> && std::is_constructible_v<Function_T, F>)
  kyHook_T& operator=(F&& fn)
  {
    m_fn = std::forward<F>(fn);
    return *this;
  }

  explicit operator bool() const noexcept { return static_cast<bool>(m_fn); }
  R operator()(A... args) const
  {
    if (!m_fn)
      kyHookEmpty(m_owner, m_name);
    return m_fn(std::forward<A>(args)...);
  }
  // The function itself (empty when the entry is), to keep and chain.
  const Function_T& Function() const { return m_fn; }
  const char* Owner() const { return m_owner; }
  const char* Name() const { return m_name; }

private:
  const char* m_owner;
  const char* m_name;
  Function_T m_fn;
};

template <class I>
class kyHook_T<I*> {
public:
  kyHook_T(const char* owner, const char* name) : m_owner(owner), m_name(name) {}
  kyHook_T(const kyHook_T&) = default;
  kyHook_T& operator=(const kyHook_T&) = default;
  kyHook_T& operator=(I* p)
  {
    m_p = p;
    return *this;
  }

  explicit operator bool() const noexcept { return m_p != nullptr; }
  I* operator->() const { return Get(); }
  // The interface; never null.
  I* Get() const
  {
    if (!m_p)
      kyHookEmpty(m_owner, m_name);
    return m_p;
  }
  const char* Owner() const { return m_owner; }
  const char* Name() const { return m_name; }

private:
  const char* m_owner;
  const char* m_name;
  I* m_p = nullptr;
};

#define KY_HOOK_MEMBER_(name, ...) kyHook_T<__VA_ARGS__> name{kHookOwner, #name};
#define KY_HOOK_VISIT_(name, ...) visit(name);
#define KY_HOOKS(owner, LIST)                                                  \
  static constexpr const char* kHookOwner = owner;                             \
  LIST(KY_HOOK_MEMBER_)                                                        \
  template <class V>                                                           \
  void ForEachEntry(V&& visit)                                                 \
  {                                                                            \
    LIST(KY_HOOK_VISIT_)                                                       \
  }                                                                            \
  template <class V>                                                           \
  void ForEachEntry(V&& visit) const                                           \
  {                                                                            \
    LIST(KY_HOOK_VISIT_)                                                       \
  }

// The names ("Owner::entry") of the struct's empty entries, appended to out.
template <class S, class Out>
void kyHookMissing(const S& hooks, Out& out)
{
  hooks.ForEachEntry([&out](const auto& entry) {
    if (!entry)
      out.emplace_back(std::string(entry.Owner()) + "::" + entry.Name());
  });
}
