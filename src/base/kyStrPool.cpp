// Pool of interned wide texts.
#include "kyStrPool.h"

#include <cstring>
#include <new>

#include "kyHash.h"
#include "kyPool.h"

namespace {

// Shared by every pool: the answer for null and empty texts.
const kyWChar g_empty[1] = {0};

// An entry: hash, link in the index's chain, then the text and its NUL.
struct Entry_S {
  uint32_t hash;
  Entry_S* next;
};
constexpr uint32_t kTextOffset = sizeof(Entry_S);
static_assert(kTextOffset % kyPieceAlign == 0, "the text must follow the head directly");

// Size of every block added after the first one.
constexpr uint32_t kGrowBlock = 4096;
constexpr uint32_t kIndexBuckets = 512;

const kyWChar* EntryText(const Entry_S* e)
{
  return reinterpret_cast<const kyWChar*>(reinterpret_cast<const unsigned char*>(e) + kTextOffset);
}

// The lookup key: the text with its hash worked out once.
struct Key_S {
  const kyWChar* text;
  uint32_t hash;
};

uint32_t ItemHash(const void* item)
{
  return static_cast<const Entry_S*>(item)->hash;
}

uint32_t KeyHash(const void* key)
{
  return static_cast<const Key_S*>(key)->hash;
}

// Same hash, then the same code units (case-sensitive).
bool Match(const void* item, const void* key)
{
  const Entry_S* e = static_cast<const Entry_S*>(item);
  const Key_S* k = static_cast<const Key_S*>(key);
  if (e->hash != k->hash)
    return false;
  const kyWChar* a = EntryText(e);
  const kyWChar* b = k->text;
  while (*a && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

void* GetLink(const void* item)
{
  return static_cast<const Entry_S*>(item)->next;
}

void SetLink(void* item, void* link)
{
  static_cast<Entry_S*>(item)->next = static_cast<Entry_S*>(link);
}

uint32_t AddSaturated(uint32_t a, uint64_t b)
{
  uint64_t s = a + b;
  return s > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(s);
}

}  // namespace

struct kyStrPool_C::Range_S {
  uintptr_t lo;
  uintptr_t hi;
};

kyStrPool_C::kyStrPool_C(uint32_t firstBlockSize)
{
  m_index = new (std::nothrow)
      kyHashTable_C(ItemHash, KeyHash, Match, GetLink, SetLink, kIndexBuckets, 1);
  if (firstBlockSize)
    i_AddBlock(firstBlockSize);
}

kyStrPool_C::~kyStrPool_C()
{
  kyMemBlock_C::DestroyChain(m_blocks);
  if (m_index)
    m_index->Delete();
  kyFree(m_ranges);
}

void kyStrPool_C::Delete()
{
  delete this;
}

const kyWChar* kyStrPool_C::GetEmpty()
{
  return g_empty;
}

int32_t kyStrPool_C::GetCount() const
{
  return m_index ? m_index->GetCount() : 0;
}

uint32_t kyStrPool_C::GetMemoryUse(uint32_t* total) const
{
  if (total)
    *total = m_totalBytes;
  return m_usedBytes;
}

bool kyStrPool_C::Owns(const void* p) const
{
  if (!p)
    return false;
  if (p == g_empty)
    return true;
  // Last range starting at or before p.
  uintptr_t a = reinterpret_cast<uintptr_t>(p);
  uint32_t lo = 0, hi = m_rangeCount;
  while (lo < hi) {
    uint32_t mid = lo + (hi - lo) / 2;
    if (m_ranges[mid].lo <= a)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo > 0 && a < m_ranges[lo - 1].hi;
}

kyMemBlock_C* kyStrPool_C::i_AddBlock(uint32_t size)
{
  kyMemBlock_C* block = kyMemBlock_C::Create(size);
  if (!block)
    return nullptr;
  if (m_rangeCount == m_rangeCap) {
    uint32_t cap = m_rangeCap ? 2 * m_rangeCap : 16;
    Range_S* ranges = static_cast<Range_S*>(kyRealloc(m_ranges, cap * sizeof(Range_S)));
    if (!ranges) {
      block->Destroy();
      return nullptr;
    }
    m_ranges = ranges;
    m_rangeCap = cap;
  }
  // Blocks mostly come at rising addresses, so this is usually an append.
  uintptr_t lo = reinterpret_cast<uintptr_t>(block->GetBase());
  uint32_t at = m_rangeCount;
  while (at > 0 && m_ranges[at - 1].lo > lo)
    --at;
  std::memmove(m_ranges + at + 1, m_ranges + at, (m_rangeCount - at) * sizeof(Range_S));
  m_ranges[at] = Range_S{lo, lo + size};
  ++m_rangeCount;

  if (m_blocks && m_blocks->GetFree() > m_otherFree)
    m_otherFree = m_blocks->GetFree();
  block->SetNext(m_blocks);
  m_blocks = block;
  m_totalBytes = AddSaturated(m_totalBytes, size);
  return block;
}

void* kyStrPool_C::i_TakeEntry(uint32_t bytes)
{
  // The first block from the head with room, as a walk of the chain would
  // find it; the walk is skipped when no block but the head can have room.
  void* piece = nullptr;
  if (m_blocks) {
    if (bytes <= m_blocks->GetFree()) {
      piece = m_blocks->Alloc(bytes);
    } else if (bytes <= m_otherFree) {
      uint32_t most = 0;
      for (kyMemBlock_C* b = m_blocks->GetNext(); b && !piece; b = b->GetNext()) {
        piece = b->Alloc(bytes);
        if (!piece && b->GetFree() > most)
          most = b->GetFree();
      }
      if (!piece)
        m_otherFree = most;
    }
  }
  if (!piece) {
    // A text too long for a fresh block gets a block of its own rather than
    // being lost.
    kyMemBlock_C* block = i_AddBlock(bytes > kGrowBlock ? bytes : kGrowBlock);
    if (!block)
      return nullptr;
    piece = block->Alloc(bytes);
  }
  m_usedBytes = AddSaturated(m_usedBytes, bytes);
  return piece;
}

const kyWChar* kyStrPool_C::Intern(const kyWChar* text)
{
  if (!text || !*text)
    return g_empty;
  if (Owns(text))
    return text;
  if (!m_index) {
    m_index = new (std::nothrow)
        kyHashTable_C(ItemHash, KeyHash, Match, GetLink, SetLink, kIndexBuckets, 1);
    if (!m_index)
      return g_empty;
  }

  size_t n = 0;
  uint32_t h = 0;
  for (const kyWChar* p = text; *p; ++p, ++n)
    h = h * 9 + *p;  // kyHashWcs, with the length in the same pass
  Key_S key{text, h};
  if (const Entry_S* found = static_cast<const Entry_S*>(m_index->Find(&key)))
    return EntryText(found);

  uint64_t bytes = kTextOffset + 2 * (static_cast<uint64_t>(n) + 1);
  bytes = (bytes + kyPieceAlign - 1) / kyPieceAlign * kyPieceAlign;
  if (bytes > UINT32_MAX - kyPieceAlign)
    return g_empty;
  Entry_S* e = static_cast<Entry_S*>(i_TakeEntry(static_cast<uint32_t>(bytes)));
  if (!e)
    return g_empty;
  e->hash = h;
  e->next = nullptr;
  kyWChar* dst = reinterpret_cast<kyWChar*>(reinterpret_cast<unsigned char*>(e) + kTextOffset);
  std::memcpy(dst, text, n * sizeof(kyWChar));
  dst[n] = 0;
  m_index->Insert(e);
  return dst;
}
