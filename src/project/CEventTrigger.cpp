#include "CEventTrigger.h"

#include "kyMem.h"

CEventTrigger& CEventTrigger::g_EventTrigger()
{
  // Never destroyed: managers whose destructors run at exit (the project
  // manager closing its project) still fire through it.
  static CEventTrigger* hub = new CEventTrigger;
  return *hub;
}

CEventTrigger::~CEventTrigger()
{
  while (m_first) {
    EventListener_S* next = m_first->next;
    kyFree(m_first);
    m_first = next;
  }
}

int32_t CEventTrigger::Subscribe(EventCallback callback, void* userData)
{
  EventListener_S* node = m_first;
  while (node && node->callback) node = node->next;
  if (!node) {
    node = static_cast<EventListener_S*>(kyAlloc(sizeof(EventListener_S), true));
    KY_ASSERT(node != nullptr, "project\\EventTrigger");
    node->next = m_first;
    m_first = node;
    node->id = ++m_lastId;
  }
  node->userData = userData;
  node->callback = callback;
  return node->id;
}

void CEventTrigger::Unsubscribe(int32_t id)
{
  for (EventListener_S* node = m_first; node; node = node->next)
    if (node->id == id) node->callback = nullptr;
}

void CEventTrigger::Trigger(int32_t senderId, int32_t eventId, void* data)
{
  // A subscription made during the walk goes in front of the list (behind the
  // walk) unless it reuses a free slot ahead of it; a slot freed ahead of the
  // walk is skipped because its callback is read when it is reached.
  for (EventListener_S* node = m_first; node; node = node->next) {
    EventCallback cb = node->callback;
    if (node->id != senderId && cb) cb(senderId, eventId, data, node->userData);
  }
}
