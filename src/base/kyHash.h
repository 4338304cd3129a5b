// Intrusive chained hash table.
//
// The table stores pointers to items that carry their own chain link and
// learns everything about them through five callbacks; it never allocates or
// frees items. Lookups go by an opaque key that only the callbacks read.
#pragma once

#include <cstdint>

#include "kyMem.h"

typedef uint32_t (*kyHashItemFn)(const void* item);
typedef uint32_t (*kyHashKeyFn)(const void* key);
typedef bool (*kyHashMatchFn)(const void* item, const void* key);
typedef void* (*kyHashGetLinkFn)(const void* item);
typedef void (*kyHashSetLinkFn)(void* item, void* link);

// h = h * 9 + c over the code units, wrapping in 32 bits; 0 for null.
uint32_t kyHashWcs(const kyWChar* text);

class kyHashTable_C {
public:
  // flag is kept for the callers' sake and read by nothing. A bucket count of 0
  // is taken as 1.
  kyHashTable_C(kyHashItemFn itemHash, kyHashKeyFn keyHash, kyHashMatchFn match,
                kyHashGetLinkFn getLink, kyHashSetLinkFn setLink, uint32_t buckets,
                int32_t flag);
  ~kyHashTable_C();
  kyHashTable_C(const kyHashTable_C&) = delete;
  kyHashTable_C& operator=(const kyHashTable_C&) = delete;

  // Destructor, then frees the object (which must come from new).
  void Delete();

  // First item of the key's bucket that match accepts; null when none.
  void* Find(const void* key) const;
  // Links the item first in its bucket after doubling the buckets when the
  // count has reached four per bucket. No duplicate check. The item's link
  // must be null. False only when no bucket array could ever be had.
  bool Insert(void* item);

  uint32_t GetBuckets() const { return m_buckets; }
  int32_t GetCount() const { return m_count; }
  int32_t GetFlag() const { return m_flag; }

private:
  void i_Grow();

  int32_t m_flag;
  uint32_t m_buckets;
  uint32_t m_growAt;
  int32_t m_count;
  void** m_table;
  kyHashItemFn m_itemHash;
  kyHashKeyFn m_keyHash;
  kyHashMatchFn m_match;
  kyHashGetLinkFn m_getLink;
  kyHashSetLinkFn m_setLink;
};
