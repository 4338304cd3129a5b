// The in-memory table of one user type, its id index, and the process-wide
// registry of open stores whose index every record carries.
//
// Ids are dense: a table hands out 1, 2, 3, ... and its rows are never deleted
// from the database; deleting a record only marks its slot and row free, and
// freed ids are handed out again before any new one, the most recently freed
// first. Slots come from a pool and never move.
//
// Because a slot is soon reused, every id also has a generation, bumped each
// time its slot is freed: a kept (type, id, generation) names one record and
// never the one that later takes the slot.
#pragma once

#include <cstdint>

class kyFixedPool_C;
class qelObj_C;
class qelStore_C;

// Id index: a direct id-to-slot array (id k in element k - 1), grown as ids
// are added, and beside it the generation of each id. Free slots are found by
// their id like live ones.
class qelIdHash_C {
public:
  qelIdHash_C() = default;
  ~qelIdHash_C() { Free(); }
  qelIdHash_C(const qelIdHash_C&) = delete;
  qelIdHash_C& operator=(const qelIdHash_C&) = delete;

  // Room for the expected number of ids; false when the memory is not to be had.
  bool Init(uint32_t expected);
  void Free();
  // Enters the slot under the id; false for id 0 or when the array cannot grow.
  bool Insert(int32_t id, qelObj_C* rec);
  // Forgets the slot of the highest id (a slot taken back); the id's
  // generation moves on, as for any freed slot.
  void RemoveLast(int32_t id);
  qelObj_C* Lookup(int32_t id) const {
    return id > 0 && static_cast<uint32_t>(id) <= m_highest ? m_slots[id - 1] : nullptr;
  }
  // 0 for an id that was never freed; 0 for ids outside the index.
  uint32_t GenerationOf(int32_t id) const {
    return id > 0 && static_cast<uint32_t>(id) <= m_gensCapacity ? m_gens[id - 1] : 0;
  }
  // Makes the generations' array (all 0) if there is none yet, or grows it
  // to the slots' length; false when the memory is not to be had.
  bool EnsureGenerations();
  // False when the generations could not be kept (no memory): the slot
  // must then not be freed, or a kept key would name its next record.
  bool BumpGeneration(int32_t id) {
    if (id <= 0 || static_cast<uint32_t>(id) > m_capacity) return true;
    if (!EnsureGenerations()) return false;
    ++m_gens[id - 1];
    return true;
  }
  uint32_t GetCapacity() const { return m_capacity; }
  uint32_t GetHighest() const { return m_highest; }

private:
  bool i_Grow(uint32_t need);

  uint32_t m_capacity = 0;
  uint32_t m_highest = 0;
  qelObj_C** m_slots = nullptr;
  // Made once an id is freed, and grown with m_slots; until then every
  // generation is 0 and the array is not made (for a table filled and never
  // thinned, it would only be memory to clear). Shorter than m_slots only
  // while the memory to grow it was not to be had.
  uint32_t* m_gens = nullptr;
  uint32_t m_gensCapacity = 0;
};

class qelObjTable_C {
public:
  qelObjTable_C() = default;
  ~qelObjTable_C() { Free(); }
  qelObjTable_C(const qelObjTable_C&) = delete;
  qelObjTable_C& operator=(const qelObjTable_C&) = delete;

  void Setup(uint8_t storeIndex, uint8_t userType, uint32_t recordSize);
  // Empty table with room for the expected number of ids.
  bool Init(uint32_t expected);
  // Drops the index and the pool with every record in it.
  void Free();

  // A slot with its id: the most recently freed id first (reused set), else
  // a new one. newId: always a new one, the freed ids staying free. Null
  // when no slot could be had.
  qelObj_C* Allocate(bool* reused, bool newId = false);
  // Takes back the slot of a new id whose row could not be written: the slot
  // count drops again. Only for the newest id, right after its allocation.
  bool TakeBack(qelObj_C* rec);
  // Marks the slot free, moves its generation on and puts its id first on the
  // free chain. Null for a record without id or one that is already free,
  // and when the generations could not be kept.
  qelObj_C* Release(qelObj_C* rec);
  // Whether Release can keep the generations; checked before a deletion
  // writes anything.
  bool CanRelease() { return m_index.EnsureGenerations(); }
  // The slot of the id, live or free; null for 0 or beyond the slot count.
  qelObj_C* Get(int32_t id) const;
  // A new slot for a row being loaded (ids come in order 1, 2, ...).
  qelObj_C* AddLoaded(int32_t id, bool isFree);
  // The generation of the id's slot (see the file comment).
  uint32_t GenerationOf(int32_t id) const { return m_index.GenerationOf(id); }
  // live: slot count minus free count; else the slot count.
  uint32_t CountOf(bool live) const { return live ? m_slotCount - m_freeCount : m_slotCount; }
  uint32_t GetFreeCount() const { return m_freeCount; }
  int32_t GetFreeHead() const { return m_freeHead; }
  uint8_t GetUserType() const { return m_userType; }
  bool IsReady() const { return m_pool != nullptr; }

private:
  qelObj_C* i_NewSlot(int32_t id);

  uint8_t m_storeIndex = 0;
  uint8_t m_userType = 0;
  uint32_t m_recordSize = 0;
  uint32_t m_slotCount = 0;  // the highest id handed out
  uint32_t m_freeCount = 0;
  int32_t m_freeHead = 0;    // first id of the free chain, 0 when empty
  kyFixedPool_C* m_pool = nullptr;
  qelIdHash_C m_index;
};

// The registry of open stores. Indices 1 to 253 are handed out; 0 and 255 mean
// none. Made by the first store open and kept until the process ends.
class qelStoreReg_C {
public:
  static qelStoreReg_C& Instance();
  // Null until the first store opened.
  static qelStoreReg_C* Existing();

  // The store's index, 0 when none is free.
  uint8_t Register(qelStore_C* store);
  void Unregister(uint8_t index);
  qelStore_C* Get(uint8_t index) const;
  int GetCount() const { return m_count; }

private:
  qelStoreReg_C();

  uint8_t m_nextFree = 1;
  uint8_t m_count = 0;
  qelStore_C* m_stores[255] = {};
};

// The open store registered under the index; null when no store has ever
// been opened, and for 0, 255 or an empty slot.
qelStore_C* qelGetStoreByIndex(uint8_t index);
