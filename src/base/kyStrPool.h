// Pool of interned wide texts.
//
// One copy of each distinct text is kept in large blocks, so equal texts get
// equal pointers and are compared by address. Pooled texts live until the
// pool is destroyed and must never be modified. Store records, XML names and
// texts, and the POI project's paths are pooled.
#pragma once

#include <cstdint>

#include "kyMem.h"

class kyHashTable_C;
class kyMemBlock_C;

class kyStrPool_C {
public:
  // Callers use 1024, 4096 or 1 MiB for the first block; later blocks hold 4096
  // bytes, or exactly one text that is too long for that.
  explicit kyStrPool_C(uint32_t firstBlockSize);
  ~kyStrPool_C();
  kyStrPool_C(const kyStrPool_C&) = delete;
  kyStrPool_C& operator=(const kyStrPool_C&) = delete;

  // Destructor, then frees the object (which must come from new).
  void Delete();

  // The pooled copy of text (case-sensitive). Null and "" give the shared
  // empty text; a pointer the pool owns comes back unchanged. The empty text
  // also when the heap is exhausted.
  const kyWChar* Intern(const kyWChar* text);
  // False for null; true for the shared empty text; else whether p lies in
  // one of the pool's blocks (the middle of a pooled text included).
  bool Owns(const void* p) const;

  // Bytes taken for entries; *total (when given) gets the size of all blocks.
  uint32_t GetMemoryUse(uint32_t* total) const;
  // Number of distinct non-empty texts pooled.
  int32_t GetCount() const;

  // The one empty text shared by every pool.
  static const kyWChar* GetEmpty();

private:
  struct Range_S;

  kyMemBlock_C* i_AddBlock(uint32_t size);
  void* i_TakeEntry(uint32_t bytes);

  uint32_t m_totalBytes = 0;
  uint32_t m_usedBytes = 0;
  kyHashTable_C* m_index = nullptr;
  kyMemBlock_C* m_blocks = nullptr;
  // Largest free room of any block but the head; an upper bound that is made
  // exact whenever a walk of the chain finds no room, so a full chain is not
  // walked again for every new text.
  uint32_t m_otherFree = 0;
  // Block address ranges sorted by start, so Owns is a binary search.
  Range_S* m_ranges = nullptr;
  uint32_t m_rangeCount = 0;
  uint32_t m_rangeCap = 0;
};
