#include "qelObjTable.h"

#include <new>

#include "kyMem.h"
#include "kyPool.h"
#include "qelObj.h"

// ---- qelIdHash_C ----------------------------------------------------------

// The arrays of a long index grow in huge pages (kyArrayGrow): on a long
// import they are the most memory touched outside the records.

bool qelIdHash_C::Init(uint32_t expected) {
  Free();
  // Steps of 256 slots, as the bucket array always grew.
  return i_Grow((expected / 256 + 1) * 256);
}

void qelIdHash_C::Free() {
  kyArrayFree(m_slots, size_t(m_capacity) * sizeof(qelObj_C*));
  kyArrayFree(m_gens, size_t(m_gensCapacity) * sizeof(uint32_t));
  m_slots = nullptr;
  m_gens = nullptr;
  m_capacity = 0;
  m_gensCapacity = 0;
  m_highest = 0;
}

bool qelIdHash_C::i_Grow(uint32_t need) {
  if (need <= m_capacity) return true;
  uint32_t cap = m_capacity ? m_capacity : 256;
  while (cap < need) {
    if (cap > 0x7FFFFFFFu / 2) return false;
    cap *= 2;
  }
  // Without the memory the index keeps its capacity and contents.
  void* slots = kyArrayGrow(m_slots, size_t(m_capacity) * sizeof(qelObj_C*), size_t(cap) * sizeof(qelObj_C*));
  if (!slots) return false;
  m_slots = static_cast<qelObj_C**>(slots);
  m_capacity = cap;
  // Generations that cannot follow now are made up when an id is freed
  // (BumpGeneration), or the freeing is refused.
  if (m_gens) EnsureGenerations();
  return true;
}

bool qelIdHash_C::EnsureGenerations() {
  if (m_gensCapacity >= m_capacity) return true;
  void* gens = kyArrayGrow(m_gens, size_t(m_gensCapacity) * sizeof(uint32_t), size_t(m_capacity) * sizeof(uint32_t));
  if (!gens) return false;
  m_gens = static_cast<uint32_t*>(gens);
  m_gensCapacity = m_capacity;
  return true;
}

bool qelIdHash_C::Insert(int32_t id, qelObj_C* rec) {
  if (id <= 0) return false;
  uint32_t k = static_cast<uint32_t>(id);
  if (k > m_capacity && !i_Grow(k)) return false;
  m_slots[k - 1] = rec;
  if (k > m_highest) m_highest = k;
  return true;
}

void qelIdHash_C::RemoveLast(int32_t id) {
  if (id <= 0 || static_cast<uint32_t>(id) != m_highest) return;
  m_slots[id - 1] = nullptr;
  // A taken-back id was never seen outside: without the memory for the
  // generations it is simply not counted.
  BumpGeneration(id);
  --m_highest;
}

// ---- qelObjTable_C --------------------------------------------------------

void qelObjTable_C::Setup(uint8_t storeIndex, uint8_t userType, uint32_t recordSize) {
  m_storeIndex = storeIndex;
  m_userType = userType;
  m_recordSize = recordSize;
}

bool qelObjTable_C::Init(uint32_t expected) {
  if (m_pool) m_pool->Destroy();
  m_pool = nullptr;
  m_slotCount = 0;
  m_freeCount = 0;
  m_freeHead = 0;
  if (m_recordSize < sizeof(qelObj_C)) return false;
  m_pool = new (std::nothrow) kyFixedPool_C(m_recordSize, 64);
  if (!m_pool) return false;
  return m_index.Init(expected);
}

void qelObjTable_C::Free() {
  m_index.Free();
  if (m_pool) m_pool->Destroy();
  m_pool = nullptr;
  m_slotCount = 0;
  m_freeCount = 0;
  m_freeHead = 0;
  m_storeIndex = 0;
  m_userType = 0;
}

qelObj_C* qelObjTable_C::i_NewSlot(int32_t id) {
  if (!m_pool) return nullptr;
  auto* rec = static_cast<qelObj_C*>(m_pool->Alloc());
  if (!rec) return nullptr;
  rec->storeIndex = m_storeIndex;
  rec->userType = m_userType;
  rec->fID = id;
  if (!m_index.Insert(id, rec)) {
    m_pool->Free(rec);
    return nullptr;
  }
  return rec;
}

qelObj_C* qelObjTable_C::Allocate(bool* reused, bool newId) {
  if (reused) *reused = false;
  if (m_freeCount != 0 && !newId) {
    int32_t h = m_freeHead;
    qelObj_C* rec = m_index.Lookup(h);
    if (!rec || !rec->fZero) return nullptr;  // a broken chain: hand out nothing
    if (reused) *reused = true;
    m_freeHead = rec->fID;  // the free slot's id field links the chain
    rec->fID = h;
    rec->fZero = 0;
    --m_freeCount;
    return rec;
  }
  if (m_slotCount >= 0x7FFFFFFFu) return nullptr;
  qelObj_C* rec = i_NewSlot(static_cast<int32_t>(m_slotCount + 1));
  if (rec) ++m_slotCount;
  return rec;
}

bool qelObjTable_C::TakeBack(qelObj_C* rec) {
  if (!rec || rec->fZero || rec->fID <= 0 || static_cast<uint32_t>(rec->fID) != m_slotCount ||
      m_index.Lookup(rec->fID) != rec)
    return false;
  m_index.RemoveLast(rec->fID);
  m_pool->Free(rec);
  --m_slotCount;
  return true;
}

qelObj_C* qelObjTable_C::Release(qelObj_C* rec) {
  if (!rec || rec->fID == 0 || rec->fZero) return nullptr;
  int32_t id = rec->fID;
  if (!m_index.BumpGeneration(id)) return nullptr;
  rec->fZero = 1;
  rec->fID = m_freeHead;
  m_freeHead = id;
  ++m_freeCount;
  return rec;
}

qelObj_C* qelObjTable_C::Get(int32_t id) const {
  if (!m_pool || id <= 0 || static_cast<uint32_t>(id) > m_slotCount) return nullptr;
  return m_index.Lookup(id);
}

qelObj_C* qelObjTable_C::AddLoaded(int32_t id, bool isFree) {
  qelObj_C* rec = i_NewSlot(id);
  if (!rec) return nullptr;
  ++m_slotCount;
  if (isFree) {
    ++m_freeCount;
    rec->fID = m_freeHead;
    rec->fZero = 1;
    m_freeHead = id;
  }
  return rec;
}

// ---- qelStoreReg_C --------------------------------------------------------

namespace {
qelStoreReg_C* g_reg = nullptr;
}

qelStoreReg_C::qelStoreReg_C() = default;

qelStoreReg_C& qelStoreReg_C::Instance() {
  // Lives until the process ends; records of a store closed at exit must
  // still find an empty slot.
  if (!g_reg) g_reg = new qelStoreReg_C();
  return *g_reg;
}

qelStoreReg_C* qelStoreReg_C::Existing() { return g_reg; }

uint8_t qelStoreReg_C::Register(qelStore_C* store) {
  if (m_count >= 254 || m_nextFree == 0) return 0;
  int found = 0;
  for (int i = m_nextFree + 1; i <= 254; ++i) {
    if (!m_stores[i]) {
      found = i;
      break;
    }
  }
  if (!found) {
    m_nextFree = 0;
    return 0;
  }
  uint8_t index = m_nextFree;
  m_stores[index] = store;
  ++m_count;
  m_nextFree = static_cast<uint8_t>(found);
  return index;
}

void qelStoreReg_C::Unregister(uint8_t index) {
  if (index == 0 || index == 255 || !m_stores[index]) return;
  m_stores[index] = nullptr;
  --m_count;
  if (m_nextFree == 0 || m_nextFree > index) m_nextFree = index;
}

qelStore_C* qelStoreReg_C::Get(uint8_t index) const {
  if (index == 0 || index == 255) return nullptr;
  return m_stores[index];
}

qelStore_C* qelGetStoreByIndex(uint8_t index) {
  qelStoreReg_C* reg = qelStoreReg_C::Existing();
  return reg ? reg->Get(index) : nullptr;
}
