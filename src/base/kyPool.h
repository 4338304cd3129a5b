// Memory blocks and fixed-size element pools.
//
// A kyMemBlock_C is one zero-filled block that hands out pieces from front to
// back and is released only as a whole; chains of them back the string pool,
// the XML tree and the object store. A kyFixedPool_C hands out equal-sized
// elements from a chain of blocks and keeps the released ones on a free list,
// so taking and returning an element costs a pop and a push.
#pragma once

#include <cstdint>

// Every piece and element starts on this boundary: records carved from blocks
// hold pointers, doubles and 64-bit integers.
inline constexpr uint32_t kyPieceAlign = 8;

class kyMemBlock_C {
public:
  // Allocates size zero bytes (a block of 2 MiB or more straight from the
  // system, in huge pages). When the memory cannot be had the block is
  // empty: size and free 0, every Alloc fails.
  explicit kyMemBlock_C(uint32_t size);
  ~kyMemBlock_C();
  kyMemBlock_C(const kyMemBlock_C&) = delete;
  kyMemBlock_C& operator=(const kyMemBlock_C&) = delete;

  // A new block on the heap; null when the object or its memory is not to be had.
  static kyMemBlock_C* Create(uint32_t size);
  // Destroys a block and every block after it in its chain.
  static void DestroyChain(kyMemBlock_C* head);

  // n rounded up to kyPieceAlign bytes from the front; null when too little is free.
  void* Alloc(uint32_t n);
  bool Contains(const void* p) const;
  // Pieces go back only with the whole block.
  void Free(void* piece) { (void)piece; }
  void SetNext(kyMemBlock_C* block) { m_next = block; }
  kyMemBlock_C* GetNext() const { return m_next; }
  // Frees the memory and the block object (which must come from new or Create).
  void Destroy();

  uint32_t GetSize() const { return m_size; }
  uint32_t GetFree() const { return m_free; }
  const void* GetBase() const { return m_base; }

private:
  uint32_t m_size;
  uint32_t m_free;
  unsigned char* m_base;
  unsigned char* m_cursor;
  kyMemBlock_C* m_next;
};

class kyFixedPool_C {
public:
  // Elements are elemSize rounded up to kyPieceAlign (at least one pointer, the
  // free-list link); the first block holds (growth / 64 + 1) * 64 of them and
  // is added at once; each later block holds twice as many as the one before,
  // up to 8 MiB (or the first block's size, when that is larger).
  kyFixedPool_C(uint32_t elemSize, uint32_t growth);
  ~kyFixedPool_C();
  kyFixedPool_C(const kyFixedPool_C&) = delete;
  kyFixedPool_C& operator=(const kyFixedPool_C&) = delete;

  // A zeroed element; a block is added when none is free. Null only when no
  // block could be added.
  void* Alloc();
  // Zeroes the element and puts it first on the free list (reused next).
  void Free(void* element);
  // Releases every block, and with them every element, at once.
  void FreeAll();
  // FreeAll, then deletes the pool object (which must come from new).
  void Destroy();

  uint32_t GetElemSize() const { return m_elemSize; }
  // The first block's.
  uint32_t GetPerBlock() const { return m_perBlock; }
  uint32_t GetBlockBytes() const { return m_blockBytes; }

private:
  bool i_AddBlock();

  uint32_t m_blockBytes;
  uint32_t m_elemSize;
  uint32_t m_perBlock;
  uint32_t m_nextPerBlock;
  kyMemBlock_C* m_blocks;
  void* m_freeList;
  unsigned char* m_fresh;  // the newest block's elements not yet handed out
  uint32_t m_freshLeft;
};
