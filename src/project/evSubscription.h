// evSubscription_C: one subscription to the change-event bus that ends with
// its owner. A window or manager keeps one as a member, gives it a handler
// (a lambda or one of its member functions) and fires through it, so its own
// events never come back to it; the destructor unsubscribes, so no listener
// outlives the object it calls into.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "CEventTrigger.h"

class evSubscription_C {
public:
  typedef std::function<void(int32_t eventId, void* data)> Handler;

  evSubscription_C() = default;
  explicit evSubscription_C(Handler handler) { Subscribe(std::move(handler)); }
  template <class T>
  evSubscription_C(T* owner, void (T::*method)(int32_t eventId, void* data))
  {
    Subscribe(owner, method);
  }
  ~evSubscription_C() { Reset(); }
  // The bus holds a pointer to the subscription: it stays where it is.
  evSubscription_C(const evSubscription_C&) = delete;
  evSubscription_C& operator=(const evSubscription_C&) = delete;

  // Replaces any earlier subscription of this object.
  void Subscribe(Handler handler)
  {
    Reset();
    m_handler = std::move(handler);
    m_id = CEventTrigger::g_EventTrigger().Subscribe(&evSubscription_C::Dispatch, this);
  }
  template <class T>
  void Subscribe(T* owner, void (T::*method)(int32_t eventId, void* data))
  {
    Subscribe([owner, method](int32_t eventId, void* data) { (owner->*method)(eventId, data); });
  }
  void Reset()
  {
    if (m_id) CEventTrigger::g_EventTrigger().Unsubscribe(m_id);
    m_id = 0;
    m_handler = nullptr;
  }

  bool IsSubscribed() const { return m_id != 0; }
  // The sender id this subscriber fires with (0 before Subscribe).
  int32_t Id() const { return m_id; }

  template <int32_t Ev>
  void Fire(const typename EventPayload<Ev>::Type& payload) const
  {
    CEventTrigger::g_EventTrigger().Fire<Ev>(m_id, payload);
  }
  template <int32_t Ev>
  void Fire() const
  {
    CEventTrigger::g_EventTrigger().Fire<Ev>(m_id);
  }

private:
  static void Dispatch(int32_t, int32_t eventId, void* data, void* self)
  {
    auto* sub = static_cast<evSubscription_C*>(self);
    // Copied: the handler may end or replace this subscription.
    Handler handler = sub->m_handler;
    if (handler) handler(eventId, data);
  }

  int32_t m_id = 0;
  Handler m_handler;
};
