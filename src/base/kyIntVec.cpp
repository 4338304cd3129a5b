// Growable array of 32-bit integers.
#include "kyIntVec.h"

#include "kyMem.h"

// Holds integers in one block that grows on access: At both extends the capacity and raises the
// count, so asking for a slot is what adds it. If the first allocation fails, the capacity stays 0
// and At tries again.
kyIntVec_C::kyIntVec_C(uint32_t initial)
    : m_items(nullptr), m_count(0), m_capacity(0)
{
  if (initial) {
    m_items = static_cast<int32_t*>(kyAlloc(static_cast<size_t>(initial) * sizeof(int32_t)));
    if (m_items)
      m_capacity = initial;
  }
}

kyIntVec_C::~kyIntVec_C()
{
  kyFree(m_items);
}

int32_t* kyIntVec_C::At(uint32_t i)
{
  if (i >= m_capacity) {
    // Worked in 64 bits so the doubling cannot wrap: index 5 asks for 10 slots.
    uint64_t cap = i ? 2 * static_cast<uint64_t>(i) : 1;
    if (cap > UINT32_MAX)
      return nullptr;
    int32_t* items = static_cast<int32_t*>(kyRealloc(m_items, cap * sizeof(int32_t)));
    if (!items)
      return nullptr;
    // Zeroed so a slot skipped over by a far index never holds garbage.
    kyMemSet(items + m_capacity, 0, (cap - m_capacity) * sizeof(int32_t));
    m_items = items;
    m_capacity = static_cast<uint32_t>(cap);
  }
  if (i >= m_count)
    m_count = i + 1;
  return m_items + i;
}

void kyIntVec_C::Fill(int32_t value)
{
  for (uint32_t i = 0; i < m_capacity; ++i)
    m_items[i] = value;
  m_count = m_capacity;
}
