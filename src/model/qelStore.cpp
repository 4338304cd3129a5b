/*
 * Runs the life of one record store and passes record work to the tables and queries of its
 * database object. Opening builds a text pool, a memory block, the database object and a registry
 * index; closing takes them down, after which the store can be opened again. Records carry only
 * that index, so the record methods at the end use it to find the store and then call back into
 * it. Object keys add a generation and an open serial, which lets a stale key be refused.
 * Per-thread scope depths decide whether a deletion is counted as unrecorded and whether a new
 * record may take a used id.
 */
#include "qelStore.h"

#include <atomic>
#include <new>

#include "kyPool.h"
#include "kyPtrList.h"
#include "kyStrPool.h"
#include "qelDB.h"
#include "qelObjTable.h"
#include "qelRecordedScope.h"

namespace {
constexpr uint32_t kStrPoolFirstBlock = 1048576;
constexpr uint32_t kBlockMemSize = 4096;
// Tests open stores on several threads.
std::atomic<uint32_t> g_openSerial{0};
std::atomic<uint64_t> g_unrecorded{0};
// Depths rather than flags, so that scopes can nest: two scopes raise the value to 2, and the end
// of the inner one leaves 1, still in force. Being per thread, a scope has no effect on stores
// used by other threads.
thread_local int t_recordedDepth = 0;
thread_local int t_keptDepth = 0;
}  // namespace

uint64_t qelUnrecordedChanges() { return g_unrecorded.load(std::memory_order_relaxed); }

qelRecordedScope_C::qelRecordedScope_C() { ++t_recordedDepth; }

qelRecordedScope_C::~qelRecordedScope_C() { --t_recordedDepth; }

qelHistoryKeptScope_C::qelHistoryKeptScope_C() { ++t_keptDepth; }

qelHistoryKeptScope_C::~qelHistoryKeptScope_C() { --t_keptDepth; }

bool qelNewIdsOnly() { return t_keptDepth > 0; }

// Relaxed order is enough for a bare total: concurrent additions are not lost, but a reader must
// not conclude from the value that other data is visible.
void qelCountUnrecordedChange() {
  if (t_recordedDepth == 0) g_unrecorded.fetch_add(1, std::memory_order_relaxed);
}

qelStore_C::qelStore_C() = default;

// The thread check in Close applies here too: a store that is still open must be destroyed on the
// thread that opened it.
qelStore_C::~qelStore_C() { Close(); }

void qelStore_C::i_CheckThread() const {
  // The store, its records and its database are not safe for concurrent use.
  KY_ASSERT(m_owner == std::thread::id() || m_owner == std::this_thread::get_id(), "model\\qelStore");
}

bool qelStore_C::Open(const qelTableDesc_S* list, const kyWChar* path, qelProj_C* owner) {
  if (m_state != stClosed) Close();
  // Set only after the Close above, whose thread check needs the previous owner.
  m_owner = std::this_thread::get_id();
  qelStoreReg_C& reg = qelStoreReg_C::Instance();
  m_ownerProj = owner;
  m_strPool = new (std::nothrow) kyStrPool_C(kStrPoolFirstBlock);
  m_blockMem = kyMemBlock_C::Create(kBlockMemSize);
  bool ok = false;
  if (m_strPool && m_blockMem) {
    // An empty path names no file (SQLite would open a temporary database).
    if (path && *path) m_dbPath = m_strPool->Intern(path);
    // The database object is built inside the store's own block, so Close must run its destructor
    // by hand and must not delete it.
    void* mem = AllocMem(sizeof(qelDB_C));
    m_db = mem ? new (mem) qelDB_C() : nullptr;
  }
  if (m_db) {
    m_regIndex = reg.Register(this);
    // Without an index the records could not find their store, and every
    // later change would stay in memory: the open fails instead.
    ok = m_regIndex != 0 && m_db->Open(this, list, m_dbPath);
  }
  if (ok) {
    m_state = stOpen;
    // Counting starts at 1, leaving 0 for a closed store. Keys made before a reopen carry the
    // older serial and no longer resolve, even if the registry index is the same.
    m_openSerial = ++g_openSerial;
    return true;
  }
  // Takes down whatever part was built. The failed state has to be set afterwards, because Close
  // leaves the state at closed.
  Close();
  m_state = stFailed;
  return false;
}

// Also serves a half-finished Open, so each pointer is tested first. The database object goes
// before the block it lives in, and the text pool goes last. Record memory and interned texts
// taken from this store must not be used afterwards.
void qelStore_C::Close() {
  i_CheckThread();
  if (qelStoreReg_C* reg = qelStoreReg_C::Existing()) reg->Unregister(m_regIndex);
  if (m_db) {
    m_db->Close();
    m_db->~qelDB_C();
    m_db = nullptr;
  }
  if (m_blockMem) m_blockMem->Destroy();
  m_blockMem = nullptr;
  if (m_strPool) m_strPool->Delete();
  m_strPool = nullptr;
  m_message.Empty();
  m_dbPath = nullptr;
  m_state = stClosed;
  m_regIndex = 0;
  m_openSerial = 0;
  m_ownerProj = nullptr;
  // With no owner the thread check passes for any thread, so another thread may open the store
  // next.
  m_owner = std::thread::id();
}

bool qelStore_C::Save() {
  i_CheckThread();
  return m_db && m_state == stOpen ? m_db->Save() : false;
}

// Equal texts give the same pointer, which the property searches rely on when they compare names
// by address. The result lasts until Close.
const kyWChar* qelStore_C::Intern(const kyWChar* text) {
  if (!text || !m_strPool) return nullptr;
  return m_strPool->Intern(text);
}

void* qelStore_C::AllocMem(uint32_t bytes) { return m_blockMem ? m_blockMem->Alloc(bytes) : nullptr; }

const kyWChar* qelStore_C::GetTableName(uint8_t userType) const {
  return m_state == stOpen ? m_db->TableNameOf(userType) : nullptr;
}

// A store that is not open reports kind 0, which has no column description and matches no storage
// kind, so callers that test the kind need no state check of their own.
uint8_t qelStore_C::KindOf(uint8_t userType) const { return m_state == stOpen ? m_db->KindOf(userType) : 0; }

// ---- Records --------------------------------------------------------------

qelObj_C* qelStore_C::AllocRecord(uint8_t userType, bool* reused) {
  // Set before the first return, so that the caller reads a defined value on failure as well.
  if (reused) *reused = false;
  if (m_state != stOpen) return nullptr;
  i_CheckThread();
  qelObjTable_C* table = m_db->TableOf(userType);
  if (!table) return nullptr;
  // Inside a history-kept scope the table is asked for new ids only. The record's own row is not
  // written here; just the table's counts are.
  qelObj_C* rec = table->Allocate(reused, qelNewIdsOnly());
  if (rec) m_db->SaveCounts(userType);
  return rec;
}

bool qelStore_C::InsertObject(const qelObj_C* rec) {
  if (m_state != stOpen) return false;
  i_CheckThread();
  if (m_db->InsertRow(rec)) return true;
  m_db->RowWriteFailed(true);
  return false;
}

bool qelStore_C::SaveObject(const qelObj_C* rec) {
  if (m_state != stOpen) return false;
  i_CheckThread();
  if (m_db->UpdateRow(rec)) return true;
  // The setters that write a record's row do not report a failure: the
  // store keeps it, so that the next save fails rather than leave the file
  // without the edit.
  m_db->RowWriteFailed(false);
  return false;
}

// The same row update as SaveObject, but a failure is reported with the flag that InsertObject
// uses.
bool qelStore_C::i_RewriteSlot(const qelObj_C* rec) {
  if (m_state != stOpen) return false;
  i_CheckThread();
  if (m_db->UpdateRow(rec)) return true;
  m_db->RowWriteFailed(true);
  return false;
}

void qelStore_C::i_ClearRecord(qelObj_C* rec) {
  // The column description drives the reset, so a new column is covered without a change here.
  // Fields marked as kept on deletion stay as they are.
  if (const qelKindDesc_S* desc = qelKindDescOf(KindOf(rec->userType))) {
    for (int i = 0; i < desc->colCount; ++i) qelColumnClear(desc->cols[i], rec);
  }
  rec->fUserFlag = 0;
  // These fields are reset by name, apart from the columns; a pointer left here would carry over
  // to the slot's next user.
  switch (KindOf(rec->userType)) {
    case qelDBT_Line:
      static_cast<qelLine_C*>(rec)->segRoot = nullptr;
      static_cast<qelLine_C*>(rec)->lodPending = 0;
      break;
    case qelDBT_Desc: static_cast<qelDesc_C*>(rec)->dataObj = nullptr; break;
    default: break;  // a track point keeps its level of detail and segment node
  }
}

// With rowKept the record is cleared and released in memory only: no row, count or change total is
// touched. Otherwise false can also mean that a write failed after the checks, and then the record
// has been released all the same.
bool qelStore_C::DeleteObject(qelObj_C* rec, bool rowKept) {
  if (m_state != stOpen || !rec || rec->IsFree()) return false;
  i_CheckThread();
  qelObjTable_C* table = m_db->TableOf(rec->userType);
  // The slot must hold this very record, which refuses a copy or a record of another store.
  // CanRelease is asked before anything is cleared, since the reset cannot be undone.
  if (!table || table->Get(rec->fID) != rec || !table->CanRelease()) return false;
  // A new record taken back after its failed write was never a change.
  if (!rowKept) qelCountUnrecordedChange();
  i_ClearRecord(rec);
  bool ok = true;
  if (!rowKept) {
    // The flag is raised just for the row write, so that the file marks the row as free, and is
    // lowered again before the table takes the record back.
    rec->SetFree(1);
    // Written while the record still holds its own id.
    ok = SaveObject(rec);
    rec->SetFree(0);
  }
  table->Release(rec);
  // SaveCounts stands first so that it runs even when the row write has failed.
  if (!rowKept) ok = m_db->SaveCounts(rec->userType) && ok;
  return ok;
}

// One more than the highest id that GetAfter visits, free slots included: 5 slots give 6. Without
// a table the limit is 0.
uint32_t qelStore_C::WalkLimitOf(uint8_t userType) const {
  qelObjTable_C* table = m_db ? m_db->TableOf(userType) : nullptr;
  return table ? table->CountOf(false) + 1 : 0;
}

qelObjProj_I* qelStore_C::GetObjProj() const { return qelObjProjOf(m_ownerProj); }

// Id 0 means no object. A free slot's record is returned too, so callers that need a live one must
// test IsFree.
qelObj_C* qelStore_C::GetObject(uint8_t userType, int32_t id) const {
  if (m_state != stOpen || id == 0) return nullptr;
  qelObjTable_C* table = m_db->TableOf(userType);
  return table ? table->Get(id) : nullptr;
}

// Any failed check returns the default key. The generation ties the key to the slot's present use:
// a key taken at generation 3 no longer resolves once the slot is at 4.
qelObjKey_S qelStore_C::KeyOf(const qelObj_C* rec) const {
  qelObjKey_S key;
  if (m_state != stOpen || !rec || rec->IsFree() || rec->storeIndex != m_regIndex) return key;
  qelObjTable_C* table = m_db->TableOf(rec->userType);
  if (!table || table->Get(rec->fID) != rec) return key;
  key.id = rec->fID;
  key.gen = table->GenerationOf(rec->fID);
  key.storeSerial = m_openSerial;
  key.type = rec->userType;
  key.storeIndex = m_regIndex;
  return key;
}

qelObj_C* qelStore_C::Resolve(const qelObjKey_S& key) const {
  if (m_state != stOpen || key.IsNull() || key.storeSerial != m_openSerial || key.storeIndex != m_regIndex)
    return nullptr;
  qelObjTable_C* table = m_db->TableOf(key.type);
  if (!table) return nullptr;
  qelObj_C* rec = table->Get(key.id);
  if (!rec || rec->IsFree() || table->GenerationOf(key.id) != key.gen) return nullptr;
  return rec;
}

// Ids run from 1 to the slot count. With 4 slots and slot 2 free, a call with id 1 returns record
// 3, and a call with id 4 returns null.
qelObj_C* qelStore_C::GetAfter(uint8_t userType, int32_t id) const {
  if (m_state != stOpen) return nullptr;
  qelObjTable_C* table = m_db->TableOf(userType);
  if (!table || id < 0) return nullptr;
  uint32_t slots = table->CountOf(false);
  for (uint32_t k = static_cast<uint32_t>(id) + 1; k <= slots; ++k) {
    qelObj_C* rec = table->Get(static_cast<int32_t>(k));
    if (!rec) return nullptr;
    if (!rec->IsFree()) return rec;
  }
  return nullptr;
}

qelObj_C* qelStore_C::GetFirst(uint8_t userType) const { return GetAfter(userType, 0); }

// The step needs the current record's id, and a freed record ends the walk. A loop that deletes
// must fetch the next record first.
qelObj_C* qelStore_C::GetNext(const qelObj_C* rec) const {
  if (!rec || rec->IsFree()) return nullptr;
  return GetAfter(rec->userType, rec->fID);
}

qelProp_C* qelStore_C::FindProp(uint8_t propType, const qelObj_C* owner, const kyWChar* name) {
  if (m_state != stOpen || !owner || !name || !m_db->TableOf(propType)) return nullptr;
  i_CheckThread();
  kyPtrList_C scratch;
  m_db->QueryProps(&scratch, propType, owner->userType, owner->fID);
  // Interned once so that the loop can compare pointers; a property whose name was not interned in
  // this store would not be found.
  const kyWChar* key = Intern(name);
  for (kyPtrNode_S* pos = scratch.GetHeadPosition(); pos;) {
    auto* prop = static_cast<qelProp_C*>(scratch.GetNext(pos));
    if (prop->fName == key) return prop;
  }
  return nullptr;
}

// Looks for the same match as FindProp by walking the records in memory instead of querying. The
// kind is checked first because the cast below is valid for property records only.
qelProp_C* qelStore_C::FindPropScan(uint8_t propType, const qelObj_C* owner, const kyWChar* name) {
  if (m_state != stOpen || !owner || !name) return nullptr;
  uint8_t kind = KindOf(propType);
  if (kind != qelDBT_PropInt && kind != qelDBT_PropDouble && kind != qelDBT_PropText) return nullptr;
  const kyWChar* key = Intern(name);
  for (qelObj_C* r = GetFirst(propType); r; r = GetNext(r)) {
    auto* prop = static_cast<qelProp_C*>(r);
    if (prop->fObjID == owner->fID && prop->fObjType == owner->userType && prop->fName == key) return prop;
  }
  return nullptr;
}

int qelStore_C::QueryRelations(kyPtrList_C* list, uint8_t userType, uint8_t startType, int32_t startId,
                               uint8_t endType, int32_t endId) {
  uint8_t kind = KindOf(userType);
  if (m_state != stOpen || !list || (kind != qelDBT_Relation && kind != qelDBT_Value)) return 0;
  int n = 0;
  for (qelObj_C* r = GetFirst(userType); r; r = GetNext(r)) {
    auto* rel = static_cast<qelRelation_C*>(r);
    if (rel->fStartType != startType || rel->fStartID != startId) continue;
    // End type 0 accepts any end, and endId is then ignored.
    if (endType != 0 && (rel->fEndType != endType || rel->fEndID != endId)) continue;
    if (list->AddTail(rel)) ++n;
  }
  return n;
}

// ---- Queries --------------------------------------------------------------

int qelStore_C::QueryAll(kyPtrList_C* list, uint8_t userType) {
  if (m_state != stOpen || !m_db->TableOf(userType)) return 0;
  i_CheckThread();
  return m_db->QueryAll(list, userType);
}

int qelStore_C::QueryByRef(kyPtrList_C* list, uint8_t userType, uint8_t refType, int32_t refId,
                           uint8_t refType2, int32_t refId2) {
  if (m_state != stOpen || !m_db->TableOf(userType)) return 0;
  i_CheckThread();
  return m_db->QueryByRef(list, userType, refType, refId, refType2, refId2);
}

int qelStore_C::QueryPOIRows(kyPtrList_C* list, uint8_t userType, const kyIntRect_S* box,
                             const kyGeoQuad_C* quad, int32_t mapId, const kyWChar* name) {
  // A user type of another storage kind yields 0 without a query; the other typed queries below
  // start with the same test for their own kind.
  if (!i_KindIs(userType, qelDBT_POI)) return 0;
  i_CheckThread();
  return m_db->QueryPOIRows(list, userType, box, quad, mapId, name);
}

int qelStore_C::QueryCPs(kyPtrList_C* list, uint8_t userType, const kyIntRect_S* box, const kyGeoQuad_C* quad,
                         int32_t mapId, const kyWChar* name) {
  if (!i_KindIs(userType, qelDBT_CP)) return 0;
  i_CheckThread();
  return m_db->QueryCPs(list, userType, box, quad, mapId, name);
}

int qelStore_C::QueryPoints(kyPtrList_C* list, uint8_t userType, int32_t lineId, int32_t mapId,
                            const kyIntRect_S* box, const kyGeoQuad_C* quad, int32_t orderFrom,
                            int32_t orderTo) {
  if (!i_KindIs(userType, qelDBT_WP)) return 0;
  i_CheckThread();
  return m_db->QueryPoints(list, userType, lineId, mapId, box, quad, orderFrom, orderTo);
}

int qelStore_C::QueryVPRows(kyPtrList_C* list, uint8_t userType, int32_t lineId, int32_t poiId, int32_t wpId,
                            const kyWChar* name) {
  if (!i_KindIs(userType, qelDBT_VP)) return 0;
  i_CheckThread();
  return m_db->QueryVPRows(list, userType, lineId, poiId, wpId, name);
}

int qelStore_C::QueryLineRows(kyPtrList_C* list, uint8_t userType, int32_t parentId, int32_t vpId,
                              bool groupsOnly, int32_t mapId, const kyWChar* name) {
  if (!i_KindIs(userType, qelDBT_Line)) return 0;
  i_CheckThread();
  return m_db->QueryLineRows(list, userType, parentId, vpId, groupsOnly, mapId, name);
}

int qelStore_C::QueryMaps(kyPtrList_C* list, uint8_t userType, int globalFilter, int calFilter,
                          const kyWChar* name, int32_t parentId) {
  if (!i_KindIs(userType, qelDBT_Map)) return 0;
  i_CheckThread();
  return m_db->QueryMaps(list, userType, globalFilter, calFilter, name, parentId);
}

// ---- The record's way to its store ----------------------------------------
// Records carry their store's registry index, not a pointer to it.

qelStore_C* qelObj_C::GetStore() const { return qelGetStoreByIndex(storeIndex); }

qelObjStore_I* qelObj_C::GetObjStore() const { return GetStore(); }

qelObjKey_S qelObj_C::GetKey() const {
  qelStore_C* store = GetStore();
  return store ? store->KeyOf(this) : qelObjKey_S();
}

// For callers that hold just a key. The index picks the store, and the store then compares the
// serial, because the index may by now belong to a different open.
qelObj_C* qelResolve(const qelObjKey_S& key) {
  if (key.IsNull()) return nullptr;
  qelStore_C* store = qelGetStoreByIndex(key.storeIndex);
  return store ? store->Resolve(key) : nullptr;
}

bool qelObj_C::Save() {
  qelStore_C* store = GetStore();
  return store ? store->SaveObject(this) : false;
}

const kyWChar* qelObj_C::i_Intern(const kyWChar* text) const {
  if (!text) return nullptr;
  qelStore_C* store = GetStore();
  // Without a store the caller's own pointer comes back, so that text must outlive its use in the
  // record.
  return store ? store->Intern(text) : text;
}

qelObj_C* qelObj_C::i_Lookup(uint8_t type, int32_t id) const {
  if (id == 0) return nullptr;
  qelStore_C* store = GetStore();
  return store ? store->GetObject(type, id) : nullptr;
}
