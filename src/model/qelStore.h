// The object store of one project database.
//
// Every record of a project is created, found, saved, listed and deleted
// through the store. It owns the string pool in which all record texts are
// interned, a small block of memory for its database objects, and the SQL side
// (qelDB_C), which loads every table into memory at open. The store is
// write-through: a new record is written as soon as its fields are filled, a
// setter with its save flag writes the whole row, and a deletion writes the
// cleared row with fZero 1; all of it goes into the one transaction that lasts
// until the next save or the close. Only the tables' counts in the summary
// wait: they are written before the next query or commit.
//
// A store belongs to the thread that opened it (the user-interface thread);
// its entry points check that.
#pragma once

#include <cstdint>
#include <thread>

#include "kyGeo.h"
#include "kyWStr.h"
#include "qelObjStore.h"
#include "qelRecords.h"
#include "qelSchema.h"

class kyMemBlock_C;
class kyPtrList_C;
class kyStrPool_C;
class qelDB_C;
class qelProj_C;

class qelStore_C final : public qelObjStore_I {
public:
  enum : uint8_t { stClosed = 0, stOpen = 1, stFailed = 2 };

  qelStore_C();
  ~qelStore_C();
  qelStore_C(const qelStore_C&) = delete;
  qelStore_C& operator=(const qelStore_C&) = delete;

  // Opens (creating or upgrading) the database at path and loads every table.
  bool Open(const qelTableDesc_S* list, const kyWChar* path, qelProj_C* owner);
  // Safe in any state: commits, closes, frees every record and text.
  void Close();
  // Commits and writes every summary count; false when there is no database
  // or any of it failed.
  bool Save();

  // The pooled copy; null for null or without a pool.
  const kyWChar* Intern(const kyWChar* text) override;
  uint8_t GetIndex() const { return m_regIndex; }
  qelProj_C* GetOwner() const { return m_ownerProj; }
  kyWStr_C* GetMessage() { return &m_message; }
  const kyWChar* GetMessageText() const { return m_message.GetBuffer(); }
  // A zero-filled piece of the store's block memory; null when it is full.
  void* AllocMem(uint32_t bytes);
  const kyWChar* GetTableName(uint8_t userType) const override;
  uint8_t KindOf(uint8_t userType) const;
  static uint32_t RecordSizeOf(uint8_t kind) { return qelRecordSizeOf(kind); }
  bool TestObject(const qelObj_C* rec) const { (void)rec; return false; }
  uint8_t GetState() const { return m_state; }
  bool IsOpen() const override { return m_state == stOpen; }
  const kyWChar* GetPath() const { return m_dbPath; }
  qelDB_C* GetDB() const { return m_db; }
  // Numbers each opening in the process, so that keys of a closed store do
  // not name records of a store opened later under the same index.
  uint32_t GetOpenSerial() const { return m_openSerial; }

  // Records.
  qelObj_C* AllocRecord(uint8_t userType, bool* reused);
  bool InsertObject(const qelObj_C* rec);
  bool SaveObject(const qelObj_C* rec) override;
  // Clears the record, writes it as free and puts its id first on the free
  // chain. A record that is already free is left alone (false).
  bool DeleteObject(qelObj_C* rec, bool rowKept = false) override;
  // The slot of the id, live or free (callers test IsFree); null for id 0,
  // a user type without a table or an id beyond the table.
  qelObj_C* GetObject(uint8_t userType, int32_t id) const override;
  // The key of a live record of this store; the null key otherwise.
  qelObjKey_S KeyOf(const qelObj_C* rec) const;
  // The record of the key when the store is open, the key is of this opening
  // and the record is live in the slot generation the key was made in.
  qelObj_C* Resolve(const qelObjKey_S& key) const;
  // Walks in id order over live records.
  qelObj_C* GetFirst(uint8_t userType) const override;
  // The next live record after a live one. A record freed meanwhile gives
  // null: its id field no longer holds its id; walks that delete use GetAfter.
  qelObj_C* GetNext(const qelObj_C* rec) const override;
  // The first live record whose id is above the given one. Walks that may
  // delete the record they stand on keep its id and continue from here.
  qelObj_C* GetAfter(uint8_t userType, int32_t id) const override;
  // ForEach (qelObjStore_I) walks them and may delete on the way.

  qelProp_C* FindProp(uint8_t propType, const qelObj_C* owner, const kyWChar* name) override;
  qelProp_C* FindPropScan(uint8_t propType, const qelObj_C* owner, const kyWChar* name) override;
  // Relations from a start (and, with an end type other than 0, to an end).
  int QueryRelations(kyPtrList_C* list, uint8_t userType, uint8_t startType, int32_t startId,
                     uint8_t endType, int32_t endId) override;

  // Creators: the record is filled and its row written once; null on failure.
  qelType_C* CreateType(uint8_t userType, const kyWChar* name, const kyWChar* icon, const qelType_C* parent,
                        uint8_t userFlag) override;
  qelDesc_C* CreateDesc(uint8_t userType, const kyWChar* name, const kyWChar* description, uint8_t objType,
                        const kyWChar* userText) override;
  // Linked into the type's chain after `after`, or first in the chain without it.
  qelValDef_C* CreateValDef(uint8_t userType, const kyWChar* name, qelType_C* type, uint8_t kind,
                            qelValDef_C* after, uint8_t userFlag) override;
  qelRelation_C* CreateRelation(uint8_t userType, const qelObj_C* start, const qelObj_C* end) override;
  qelValue_C* CreateValue(uint8_t userType, const qelObj_C* start, const qelObj_C* end,
                          const kyWChar* text) override;
  qelCP_C* CreateCP(uint8_t userType, const kyWChar* name, const qelMap_C* map, const kyIntPoint_S& pixel,
                    const kyGeoPoint_S& coord) override;
  qelPOI_C* CreatePOI(uint8_t userType, const kyWChar* name, const kyIntPoint_S& pos, const kyGeoPoint_S& coord,
                      uint8_t userFlag, const qelType_C* type, const qelMap_C* map) override;
  qelVP_C* CreateVP(uint8_t userType, const kyWChar* name, int32_t order, const qelType_C* type,
                    const qelLine_C* line, const qelPOI_C* poi, const qelWayPoint_C* point,
                    const qelVP_C* next) override;
  qelWayPoint_C* CreateWayPoint(uint8_t userType, const qelLine_C* line, const kyIntPoint_S& pos,
                                const kyGeoPoint_S& coord, const qelMap_C* map, const qelWayPoint_C* next,
                                const qelGPSLog_C* log, int32_t order, double temperature, double mbar,
                                double bpm, double rpm) override;
  qelGPSLog_C* CreateGPSLog(uint8_t userType, uint32_t timeHigh, uint32_t timeLow, double speed, double x,
                            double y, double z) override;
  // Filling and writing apart, for appending a run of track points with one
  // write per row (qelLine_C::AppendLoggedPoints): New* fills a slot as the
  // creator does without writing it; WriteNew writes it (rows of new ids in
  // allocation order); DropNew gives back a slot whose row was not written,
  // the newest first.
  qelWayPoint_C* NewWayPoint(uint8_t userType, const qelLine_C* line, const kyIntPoint_S& pos,
                             const kyGeoPoint_S& coord, const qelMap_C* map, const qelWayPoint_C* next,
                             const qelGPSLog_C* log, int32_t order, double temperature, double mbar, double bpm,
                             double rpm, bool* reused) override;
  qelGPSLog_C* NewGPSLog(uint8_t userType, uint32_t timeHigh, uint32_t timeLow, double speed, double x, double y,
                         double z, bool* reused) override;
  bool WriteNew(const qelObj_C* rec, bool reused) override;
  void DropNew(qelObj_C* rec, bool reused) override;
  qelVStyle_C* CreateVStyle(uint8_t userType, const kyWChar* name, uint8_t defineType, uint16_t styleType,
                            int32_t pattern, int32_t width, int32_t height, uint32_t foreColor,
                            uint32_t backColor, uint32_t outlineColor, int32_t fontSize, const kyWChar* fontName,
                            const kyWChar* patternName, const kyWChar* iconName) override;
  qelLine_C* CreateLine(uint8_t userType, const kyWChar* name, const qelType_C* type, const qelLine_C* parent,
                        const qelVP_C* vp, const qelMap_C* map, uint8_t isGroup) override;
  qelMap_C* CreateMap(uint8_t userType, const kyWChar* name, const kyWChar* file, const qelMap_C* parent,
                      uint8_t global) override;
  // The owner is required; the user flag is set only when not 0.
  qelProp_C* CreatePropInt(uint8_t userType, const qelObj_C* owner, const kyWChar* name, int32_t value,
                           int32_t userFlag) override;
  qelProp_C* CreatePropDouble(uint8_t userType, const qelObj_C* owner, const kyWChar* name, double value,
                              int32_t userFlag);
  qelProp_C* CreatePropText(uint8_t userType, const qelObj_C* owner, const kyWChar* name, const kyWChar* value,
                            int32_t userFlag) override;

  // Queries backed by SQL; each appends nothing (0) unless the store is open
  // and the user type's storage kind is the one the query is made for.
  int QueryAll(kyPtrList_C* list, uint8_t userType);
  int QueryByRef(kyPtrList_C* list, uint8_t userType, uint8_t refType, int32_t refId, uint8_t refType2 = 0,
                 int32_t refId2 = 0) override;
  int QueryPOIRows(kyPtrList_C* list, uint8_t userType, const kyIntRect_S* box, const kyGeoQuad_C* quad,
                   int32_t mapId, const kyWChar* name);
  int QueryCPs(kyPtrList_C* list, uint8_t userType, const kyIntRect_S* box, const kyGeoQuad_C* quad,
               int32_t mapId, const kyWChar* name);
  int QueryPoints(kyPtrList_C* list, uint8_t userType, int32_t lineId, int32_t mapId, const kyIntRect_S* box,
                  const kyGeoQuad_C* quad, int32_t orderFrom, int32_t orderTo);
  int QueryVPRows(kyPtrList_C* list, uint8_t userType, int32_t lineId, int32_t poiId, int32_t wpId,
                  const kyWChar* name) override;
  int QueryLineRows(kyPtrList_C* list, uint8_t userType, int32_t parentId, int32_t vpId, bool groupsOnly,
                    int32_t mapId, const kyWChar* name) override;
  int QueryMaps(kyPtrList_C* list, uint8_t userType, int globalFilter, int calFilter, const kyWChar* name,
                int32_t parentId) override;

private:
  // The record code's view (qelObjStore_I).
  uint32_t WalkLimitOf(uint8_t userType) const override;
  qelObjProj_I* GetObjProj() const override;
  // Ends the process when called from a thread other than the owner's.
  void i_CheckThread() const;
  // Allocates a slot of the user type when its storage kind is `kind`.
  qelObj_C* i_Alloc(uint8_t userType, uint8_t kind, bool* reused);
  // Writes a new record's row once (UPDATE of a reused slot, else INSERT);
  // on failure the slot goes back and false is returned.
  bool i_WriteNew(qelObj_C* rec, bool reused);
  // The row of a reused slot written for its new record.
  bool i_RewriteSlot(const qelObj_C* rec);
  // The common part of the property creators; null without an owner.
  template <class SetValue>
  qelProp_C* i_CreateProp(uint8_t userType, uint8_t kind, const qelObj_C* owner, const kyWChar* name,
                          int32_t userFlag, SetValue setValue);
  void i_ClearRecord(qelObj_C* rec);
  bool i_KindIs(uint8_t userType, uint8_t kind) const { return m_state == stOpen && KindOf(userType) == kind; }

  uint8_t m_state = stClosed;
  uint8_t m_regIndex = 0;
  uint32_t m_openSerial = 0;
  const kyWChar* m_dbPath = nullptr;
  kyWStr_C m_message;
  qelProj_C* m_ownerProj = nullptr;
  qelDB_C* m_db = nullptr;
  kyMemBlock_C* m_blockMem = nullptr;
  kyStrPool_C* m_strPool = nullptr;
  std::thread::id m_owner;
};
