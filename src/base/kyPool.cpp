// Memory blocks and fixed-size element pools.
#include "kyPool.h"

#include <new>

#include "kyMem.h"

namespace {

// Later blocks of a fixed pool double up to this size: a big table takes few
// large blocks, which come zeroed from the system instead of by memset, and
// in huge pages from 2 MiB on (kyArrayAlloc): filling a million records then
// costs a few hundred page faults instead of some fifty thousand.
constexpr uint64_t kGrownBlockBytes = uint64_t(1) << 23;

// n rounded up to the piece boundary, in 64 bits so a huge n cannot wrap.
uint64_t RoundPiece(uint64_t n)
{
  return (n + kyPieceAlign - 1) / kyPieceAlign * kyPieceAlign;
}

}  // namespace

// ---- kyMemBlock_C -----------------------------------------------------------

kyMemBlock_C::kyMemBlock_C(uint32_t size)
    : m_size(0), m_free(0), m_base(nullptr), m_cursor(nullptr), m_next(nullptr)
{
  m_base = static_cast<unsigned char*>(kyArrayAlloc(size));
  if (m_base) {
    m_size = size;
    m_free = size;
  }
  m_cursor = m_base;
}

kyMemBlock_C::~kyMemBlock_C()
{
  kyArrayFree(m_base, m_size);
}

kyMemBlock_C* kyMemBlock_C::Create(uint32_t size)
{
  kyMemBlock_C* block = new (std::nothrow) kyMemBlock_C(size);
  if (block && !block->m_base) {
    delete block;
    block = nullptr;
  }
  return block;
}

void kyMemBlock_C::DestroyChain(kyMemBlock_C* head)
{
  while (head) {
    kyMemBlock_C* next = head->m_next;
    head->Destroy();
    head = next;
  }
}

void* kyMemBlock_C::Alloc(uint32_t n)
{
  uint64_t need = RoundPiece(n);
  if (need > m_free)
    return nullptr;
  void* piece = m_cursor;
  m_cursor += need;
  m_free -= static_cast<uint32_t>(need);
  return piece;
}

bool kyMemBlock_C::Contains(const void* p) const
{
  // Compared as integers: the pointer may belong to any other object.
  uintptr_t a = reinterpret_cast<uintptr_t>(p);
  uintptr_t lo = reinterpret_cast<uintptr_t>(m_base);
  return m_base && a >= lo && a - lo < m_size;
}

void kyMemBlock_C::Destroy()
{
  delete this;
}

// ---- kyFixedPool_C ----------------------------------------------------------

kyFixedPool_C::kyFixedPool_C(uint32_t elemSize, uint32_t growth)
    : m_blockBytes(0), m_elemSize(0), m_perBlock(0), m_nextPerBlock(0), m_blocks(nullptr), m_freeList(nullptr),
      m_fresh(nullptr), m_freshLeft(0)
{
  uint64_t size = RoundPiece(elemSize < sizeof(void*) ? sizeof(void*) : elemSize);
  uint64_t per = (static_cast<uint64_t>(growth) / 64 + 1) * 64;
  // A block must stay within the 32-bit size of kyMemBlock_C; fewer elements
  // per block is the only sane answer to an absurd request.
  while (per > 64 && size * per > UINT32_MAX)
    per -= 64;
  if (size * per > UINT32_MAX)
    return;  // No element fits in a block: every Alloc fails.
  m_elemSize = static_cast<uint32_t>(size);
  m_perBlock = static_cast<uint32_t>(per);
  m_blockBytes = static_cast<uint32_t>(size * per);
  m_nextPerBlock = m_perBlock;
  i_AddBlock();
}

kyFixedPool_C::~kyFixedPool_C()
{
  FreeAll();
}

bool kyFixedPool_C::i_AddBlock()
{
  if (m_blockBytes == 0)
    return false;
  uint32_t per = m_nextPerBlock;
  kyMemBlock_C* block = kyMemBlock_C::Create(per * m_elemSize);
  if (!block && per > m_perBlock) {
    // No room for a grown block: the first block's size may still fit.
    per = m_nextPerBlock = m_perBlock;
    block = kyMemBlock_C::Create(m_blockBytes);
  }
  if (!block)
    return false;
  if (uint64_t(per) * 2 * m_elemSize <= kGrownBlockBytes)
    m_nextPerBlock = per * 2;
  // The elements are handed out in address order as they are asked for, not
  // linked up front: each is touched first by its user (the block is
  // zero-filled, by the system when it is large).
  m_fresh = static_cast<unsigned char*>(block->Alloc(per * m_elemSize));
  m_freshLeft = per;
  block->SetNext(m_blocks);
  m_blocks = block;
  return true;
}

void* kyFixedPool_C::Alloc()
{
  if (!m_freeList) {
    if (m_freshLeft == 0 && !i_AddBlock())
      return nullptr;
    void* elem = m_fresh;
    m_fresh += m_elemSize;
    --m_freshLeft;
    return elem;
  }
  void** elem = static_cast<void**>(m_freeList);
  m_freeList = *elem;
  *elem = nullptr;
  return elem;
}

void kyFixedPool_C::Free(void* element)
{
  if (!element)
    return;
  kyMemSet(element, 0, m_elemSize);
  *static_cast<void**>(element) = m_freeList;
  m_freeList = element;
}

void kyFixedPool_C::FreeAll()
{
  kyMemBlock_C::DestroyChain(m_blocks);
  m_blocks = nullptr;
  m_freeList = nullptr;
  m_fresh = nullptr;
  m_freshLeft = 0;
  m_nextPerBlock = m_perBlock;
}

void kyFixedPool_C::Destroy()
{
  delete this;
}
