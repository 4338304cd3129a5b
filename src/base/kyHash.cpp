// Intrusive chained hash table.
#include "kyHash.h"

// Chains caller-owned items into buckets chosen by hash modulo the bucket count. Insert places an
// item by its own hash and Find searches by the key's hash, so the two hash callbacks must agree
// for matching items. The table frees its bucket array but never the items. For the text hash
// here, "ab" gives 97 * 9 + 98 = 971.
uint32_t kyHashWcs(const kyWChar* text)
{
  uint32_t h = 0;
  if (text)
    for (; *text; ++text)
      h = h * 9 + *text;
  return h;
}

kyHashTable_C::kyHashTable_C(kyHashItemFn itemHash, kyHashKeyFn keyHash, kyHashMatchFn match,
                             kyHashGetLinkFn getLink, kyHashSetLinkFn setLink, uint32_t buckets,
                             int32_t flag)
    : m_flag(flag), m_buckets(0), m_growAt(0), m_count(0), m_table(nullptr),
      m_itemHash(itemHash), m_keyHash(keyHash), m_match(match), m_getLink(getLink),
      m_setLink(setLink)
{
  if (buckets == 0)
    buckets = 1;
  m_table = static_cast<void**>(kyAlloc(static_cast<size_t>(buckets) * sizeof(void*), true));
  if (m_table) {
    m_buckets = buckets;
    m_growAt = 4 * buckets;
  }
}

kyHashTable_C::~kyHashTable_C()
{
  kyFree(m_table);
}

void kyHashTable_C::Delete()
{
  delete this;
}

void* kyHashTable_C::Find(const void* key) const
{
  if (!m_table)
    return nullptr;
  void* item = m_table[m_keyHash(key) % m_buckets];
  while (item && !m_match(item, key))
    item = m_getLink(item);
  return item;
}

void kyHashTable_C::i_Grow()
{
  // Doubling stops where the count could no longer reach the next threshold.
  if (m_buckets > UINT32_MAX / 8)
    return;
  uint32_t n = 2 * m_buckets;
  void** table = static_cast<void**>(kyAlloc(static_cast<size_t>(n) * sizeof(void*), true));
  if (!table)
    return;  // Keep the old table; chains just grow longer.
  for (uint32_t b = 0; b < m_buckets; ++b) {
    void* item = m_table[b];
    while (item) {
      // Read the link first: m_setLink below overwrites it.
      void* next = m_getLink(item);
      // The bucket is worked out again because an item may move under the doubled count: hash 13
      // goes from bucket 5 of 8 to bucket 13 of 16.
      uint32_t nb = m_itemHash(item) % n;
      m_setLink(item, table[nb]);
      table[nb] = item;
      item = next;
    }
  }
  kyFree(m_table);
  m_table = table;
  m_buckets = n;
  m_growAt = 4 * n;
}

bool kyHashTable_C::Insert(void* item)
{
  if (!m_table) {
    // The constructor could not have its array; try once more now.
    m_table = static_cast<void**>(kyAlloc(sizeof(void*), true));
    if (!m_table)
      return false;
    m_buckets = 1;
    m_growAt = 4;
  }
  if (static_cast<uint32_t>(m_count) >= m_growAt)
    i_Grow();
  void** bucket = &m_table[m_itemHash(item) % m_buckets];
  // An empty bucket leaves the item's link untouched, which is why it has to arrive null to end
  // the chain.
  if (*bucket)
    m_setLink(item, *bucket);
  *bucket = item;
  ++m_count;
  return true;
}
