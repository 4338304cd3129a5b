// Doubly linked list of untyped pointers.
#include "kyPtrList.h"

#include <new>
#include <utility>

#include "kyPool.h"

namespace {

// A block of nodes holds 128 of them.
constexpr uint32_t kNodeGrowth = 64;

}  // namespace

kyPtrList_C::~kyPtrList_C()
{
  RemoveAll();
}

// The nodes and the pool that holds them move together, so node pointers taken from other stay
// valid and now belong to this list. other is left empty and without a pool.
kyPtrList_C::kyPtrList_C(kyPtrList_C&& other) noexcept
    : m_head(std::exchange(other.m_head, nullptr)),
      m_tail(std::exchange(other.m_tail, nullptr)),
      m_count(std::exchange(other.m_count, 0)),
      m_pool(std::exchange(other.m_pool, nullptr))
{
}

kyPtrList_C& kyPtrList_C::operator=(kyPtrList_C&& other) noexcept
{
  if (this != &other) {
    // Must come before m_pool is overwritten, since the old nodes are released through it.
    RemoveAll();
    m_head = std::exchange(other.m_head, nullptr);
    m_tail = std::exchange(other.m_tail, nullptr);
    m_count = std::exchange(other.m_count, 0);
    m_pool = std::exchange(other.m_pool, nullptr);
  }
  return *this;
}

// Gets a node from the pool and counts it; linking it in is left to the caller. The count rises
// only once a node is in hand, so a failure leaves it unchanged.
kyPtrNode_S* kyPtrList_C::i_NewNode(void* item)
{
  if (!m_pool) {
    m_pool = new (std::nothrow) kyFixedPool_C(sizeof(kyPtrNode_S), kNodeGrowth);
    if (!m_pool)
      return nullptr;
  }
  kyPtrNode_S* node = static_cast<kyPtrNode_S*>(m_pool->Alloc());
  if (!node)
    return nullptr;
  node->item = item;
  ++m_count;
  return node;
}

kyPtrNode_S* kyPtrList_C::AddTail(void* item)
{
  kyPtrNode_S* node = i_NewNode(item);
  if (!node)
    return nullptr;
  node->prev = m_tail;
  if (m_tail)
    m_tail->next = node;
  else
    m_head = node;
  m_tail = node;
  return node;
}

kyPtrNode_S* kyPtrList_C::AddHead(void* item)
{
  kyPtrNode_S* node = i_NewNode(item);
  if (!node)
    return nullptr;
  node->next = m_head;
  if (m_head)
    m_head->prev = node;
  else
    m_tail = node;
  m_head = node;
  return node;
}

kyPtrNode_S* kyPtrList_C::InsertAt(kyPtrNode_S* at, void* item, bool before)
{
  if (!at)
    return nullptr;
  kyPtrNode_S* node = i_NewNode(item);
  if (!node)
    return nullptr;
  if (before) {
    // The new node takes its links first; at->prev is overwritten last because it still leads to
    // the old neighbour.
    node->prev = at->prev;
    node->next = at;
    if (at->prev)
      at->prev->next = node;
    else
      m_head = node;
    at->prev = node;
  } else {
    node->prev = at;
    node->next = at->next;
    if (at->next)
      at->next->prev = node;
    else
      m_tail = node;
    at->next = node;
  }
  return node;
}

// The node must belong to this list, which is not checked. For a sole node both tests hold, and
// head and tail both become null.
void kyPtrList_C::RemoveAt(kyPtrNode_S* node)
{
  if (!node)
    return;
  if (node == m_head)
    m_head = node->next;
  else
    node->prev->next = node->next;
  if (node == m_tail)
    m_tail = node->prev;
  else
    node->next->prev = node->prev;
  --m_count;
  m_pool->Free(node);
}

void* kyPtrList_C::RemoveHead()
{
  if (!m_head)
    return nullptr;
  // Read before RemoveAt hands the node back to the pool.
  void* item = m_head->item;
  RemoveAt(m_head);
  return item;
}

void* kyPtrList_C::RemoveTail()
{
  if (!m_tail)
    return nullptr;
  void* item = m_tail->item;
  RemoveAt(m_tail);
  return item;
}

void kyPtrList_C::RemoveAll()
{
  // The nodes go with the pool's blocks; they are never walked.
  if (m_pool)
    m_pool->Destroy();
  m_pool = nullptr;
  m_head = nullptr;
  m_tail = nullptr;
  m_count = 0;
}

// pos has already moved on at return, so the node just read can be removed during a walk. Test pos
// for the end, since a stored item may itself be null.
void* kyPtrList_C::GetNext(kyPtrNode_S*& pos) const
{
  if (!pos)
    return nullptr;
  void* item = pos->item;
  pos = pos->next;
  return item;
}

// Passing the previous result as after finds the next duplicate.
kyPtrNode_S* kyPtrList_C::Find(const void* item, const kyPtrNode_S* after) const
{
  kyPtrNode_S* node = after ? after->next : m_head;
  while (node && node->item != item)
    node = node->next;
  return node;
}

kyPtrNode_S* kyPtrList_C::FindIndex(int index) const
{
  if (index < 0 || index >= m_count)
    return nullptr;
  // Walk from the nearer end.
  kyPtrNode_S* node;
  // With 10 nodes, index 5 takes five steps from the head, while index 6 takes three back from the
  // tail (9 to 6).
  if (index <= m_count / 2) {
    node = m_head;
    while (index--)
      node = node->next;
  } else {
    node = m_tail;
    for (int i = m_count - 1; i > index; --i)
      node = node->prev;
  }
  return node;
}
