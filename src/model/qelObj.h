// The record head shared by every record of a project, the user types and the
// storage kinds.
//
// A record is a plain fixed-size structure without virtual functions, owned by
// the object store of its project and mirrored one to one by a row of its SQL
// table. Records live in pool slots of their table and never move, so pointers
// to them stay valid until the project closes; but a deleted record's slot is
// soon taken by a new one, so whatever holds on to a record past the call it
// got it in keeps its qelObjKey_S instead. Records refer to each other by
// id (0 = none). Every stored field has a setter with a save flag: an unchanged
// value writes nothing; a changed value with the flag writes the whole row.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kyMem.h"

class qelObjStore_I;
class qelStore_C;
class qelType_C;

// The user type of a record: its kind everywhere in the system. User type n is
// row n of the table list.
enum qelUserType : uint8_t {
  qelUT_None = 0,
  qelUT_TypeD = 1,
  qelUT_TagD = 2,
  qelUT_FileD = 3,
  qelUT_ValD = 4,
  qelUT_NTag = 5,
  qelUT_FTag = 6,
  qelUT_Val = 7,
  qelUT_CP = 8,
  qelUT_POI = 9,
  qelUT_WP = 10,
  qelUT_Line = 11,
  qelUT_Map = 12,
  qelUT_PropInt = 13,
  qelUT_PropDouble = 14,
  qelUT_PropText = 15,
  qelUT_VP = 16,
  qelUT_GPSLog = 17,
  qelUT_VStyle = 18,
  qelUT_VSTag = 19,
};
constexpr int qelUserTypeCount = 19;

// The storage kind of a table (column fDBType of the summary table); it decides
// the table's columns. Kinds 10 to 15 have no table; 14 is the schema version
// in the version row.
enum qelDBType : uint8_t {
  qelDBT_TypeDef = 1,
  qelDBT_Desc = 2,
  qelDBT_ValDef = 3,
  qelDBT_Relation = 4,
  qelDBT_Value = 5,
  qelDBT_CP = 6,
  qelDBT_POI = 7,
  qelDBT_WP = 8,
  qelDBT_Line = 9,
  qelDBT_Version = 14,
  qelDBT_Map = 16,
  qelDBT_PropInt = 17,
  qelDBT_PropDouble = 18,
  qelDBT_PropText = 19,
  qelDBT_VP = 20,
  qelDBT_GPSLog = 21,
  qelDBT_VStyle = 22,
};

// The identity of one record for code that keeps it past a call (undo
// records, event payloads, panes, selections): the store it was made in (its
// registry index and the serial of that opening), its user type and id, and
// the generation of its slot. A lookup through it answers the record only
// while that very record is live; once it is deleted, its slot reused or its
// store closed, the lookup answers nothing.
struct qelObjKey_S {
  int32_t id = 0;            // 0: no record
  uint32_t gen = 0;
  uint32_t storeSerial = 0;
  uint8_t type = 0;
  uint8_t storeIndex = 0;

  constexpr qelObjKey_S() = default;
  // No record, as a null pointer was.
  constexpr qelObjKey_S(std::nullptr_t) {}
  bool IsNull() const { return id == 0; }
  bool operator==(const qelObjKey_S&) const = default;
};

class qelObj_C {
public:
  int32_t GetID() const { return fID; }
  uint8_t GetUserType() const { return userType; }
  uint8_t GetUserFlag() const { return fUserFlag; }
  uint8_t GetStoreIndex() const { return storeIndex; }
  bool IsFree() const { return fZero != 0; }

  // The open store registered under the record's index; null once it closed.
  qelStore_C* GetStore() const;
  // The same store as the record code uses it (qelObjStore.h).
  qelObjStore_I* GetObjStore() const;
  // The record's identity; the null key for a free slot or without a store.
  qelObjKey_S GetKey() const;
  // Writes the record's row; false without an open store or when the write fails.
  bool Save();

  bool SetUserFlag(uint8_t flag, bool save);

  // The position of a POI, track point or calibration point (a calibration
  // point keeps no altitude); unset (-5000) for every other record.
  double GetLongitude() const;
  double GetLatitude() const;
  double GetAltitude() const;
  // The text of the record's "qelAnnotate" property; null when it has none.
  const kyWChar* GetAnnotation() const;
  // Sets or creates the property; null deletes it. False without a store.
  bool SetAnnotation(const kyWChar* text);
  // A POI's attribute value relations (all, or those of the type) are
  // deleted; other records have none. Nothing without a store.
  void DeleteLinkedObjects(const qelType_C* type);
  // Memory only: the store writes the row.
  void SetFree(uint8_t zero) { fZero = zero; }

protected:
  // The setter rule: compare at the field's own width (doubles exactly), store
  // a different value and, with the save flag, write the row.
  template <class T>
  bool i_Set(T& field, T value, bool save) {
    if (field == value) return false;
    field = value;
    if (save) Save();
    return true;
  }
  // Texts are interned in the record's store first and compared by pointer.
  bool i_SetText(const kyWChar*& field, const kyWChar* text, bool save);
  // The store's pooled copy of text; the text itself when there is no store.
  const kyWChar* i_Intern(const kyWChar* text) const;
  // The record of (user type, id) in this record's store; null for id 0 or
  // without a store.
  qelObj_C* i_Lookup(uint8_t type, int32_t id) const;
  // The same, null for a freed id: references never lead to a free slot.
  qelObj_C* i_LookupLive(uint8_t type, int32_t id) const {
    qelObj_C* r = i_Lookup(type, id);
    return r && !r->fZero ? r : nullptr;
  }

public:
  uint8_t storeIndex;  // the owning store's registry index (1 to 253)
  uint8_t fUserFlag;   // column fUserFlag of types and value definitions; a mark of POIs
  uint8_t userType;    // qelUserType
  uint8_t fZero;       // 1 while the slot is a deleted record
  // The record's id, 1 up to the table's slot count; while the slot is free it
  // holds the next id of the table's free chain instead.
  int32_t fID;
};

// The record the key names, while it is live and the same one; null otherwise.
qelObj_C* qelResolve(const qelObjKey_S& key);
// The same, typed; null also when the key is of another user type.
template <class T>
T* qelResolveAs(const qelObjKey_S& key, uint8_t userType) {
  return key.type == userType ? static_cast<T*>(qelResolve(key)) : nullptr;
}
