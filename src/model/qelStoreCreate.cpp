// The creators of the object store. Each takes a slot (a freed id first), fills
// the fields through their setters without saving, and writes the row once:
// an UPDATE when the slot was reused (its row exists with fZero 1), else an
// INSERT. When that write fails the slot goes back and null is returned.
#include "qelDB.h"
#include "qelObjTable.h"
#include "qelRecordedScope.h"
#include "qelStore.h"

namespace {

// The two ends of a relation (and of a value, a relation with a text); a
// missing end stays unset.
void SetEnds(qelRelation_C* r, const qelObj_C* start, const qelObj_C* end) {
  // Type and id are set as a pair because an id counts only within its own table: start id 5 names
  // a record only once the user type says which table to look in.
  if (start) {
    r->SetStartType(start->userType, false);
    r->SetStartID(start->fID, false);
  }
  if (end) {
    r->SetEndType(end->userType, false);
    r->SetEndID(end->fID, false);
  }
}

}  // namespace

// Clears the flag before it can return, so callers may pass an uninitialised bool. Null comes back
// when the store is not open, when the user type is stored as another kind, or when AllocRecord
// has no slot to give; the caller then has nothing to hand back.
qelObj_C* qelStore_C::i_Alloc(uint8_t userType, uint8_t kind, bool* reused) {
  *reused = false;
  // A slot of another kind has another layout: never fill it as this one.
  if (!i_KindIs(userType, kind)) return nullptr;
  return AllocRecord(userType, reused);
}

// The flag must be the one that came with this slot at allocation. An UPDATE for a brand new id
// would find no row to change, and an INSERT for a reused id would meet the row that its deletion
// left behind. The slot itself is not touched on failure, so the caller still has to pass it to
// DropNew.
bool qelStore_C::WriteNew(const qelObj_C* rec, bool reused) {
  // A new record's failed write is reported: its caller takes it back.
  if (!rec || !(reused ? i_RewriteSlot(rec) : InsertObject(rec))) return false;
  // Counted only after the row is written, so a record whose write failed and which is then
  // dropped leaves the count alone.
  qelCountUnrecordedChange();
  return true;
}

// Undoes an allocation in the way it was made, so the flag has to be the one from the allocation
// here too. For slots of new ids the order matters: after allocating ids 11 and 12, 12 goes back
// before 11, since ids are taken back from the end of the table.
void qelStore_C::DropNew(qelObj_C* rec, bool reused) {
  if (!rec || m_state != stOpen) return;
  if (reused) {
    // The row still holds the earlier deletion: only memory goes back.
    DeleteObject(rec, true);
  } else {
    // No row was written: the id is taken back, so that ids and rows stay in step.
    m_db->TableOf(rec->userType)->TakeBack(rec);
  }
  // The user type is read from the slot after it was given back, so both branches above depend on
  // the record's memory and its userType staying in place.
  m_db->SaveCounts(rec->userType);
}

// Leaves either a written record or no record. After false the slot is free again, and the caller
// must neither use the pointer nor leave its id in another record.
bool qelStore_C::i_WriteNew(qelObj_C* rec, bool reused) {
  if (WriteNew(rec, reused)) return true;
  DropNew(rec, reused);
  return false;
}

qelType_C* qelStore_C::CreateType(uint8_t userType, const kyWChar* name, const kyWChar* icon,
                                  const qelType_C* parent, uint8_t userFlag) {
  bool reused;
  auto* r = static_cast<qelType_C*>(i_Alloc(userType, qelDBT_TypeDef, &reused));
  if (!r) return nullptr;
  // The setters get false because the record has no valid row yet; with true each of them would
  // write the whole row, before the remaining fields are filled. The one write comes at the end in
  // i_WriteNew.
  r->SetName(name, false);
  r->SetIcon(icon, false);
  // Only the parent's id is stored, not the pointer. Without a parent the field stays as the
  // allocated slot has it.
  if (parent) r->SetParentID(parent->fID, false);
  r->SetUserFlag(userFlag, false);
  return i_WriteNew(r, reused) ? r : nullptr;
}

qelDesc_C* qelStore_C::CreateDesc(uint8_t userType, const kyWChar* name, const kyWChar* description,
                                  uint8_t objType, const kyWChar* userText) {
  bool reused;
  auto* r = static_cast<qelDesc_C*>(i_Alloc(userType, qelDBT_Desc, &reused));
  if (!r) return nullptr;
  r->SetName(name, false);
  r->SetDescription(description, false);
  r->SetObjType(objType, false);
  r->SetUserText(userText, false);
  return i_WriteNew(r, reused) ? r : nullptr;
}

qelValDef_C* qelStore_C::CreateValDef(uint8_t userType, const kyWChar* name, qelType_C* type, uint8_t kind,
                                      qelValDef_C* after, uint8_t userFlag) {
  bool reused;
  auto* r = static_cast<qelValDef_C*>(i_Alloc(userType, qelDBT_ValDef, &reused));
  if (!r) return nullptr;
  r->SetName(name, false);
  r->SetObjType(kind, false);
  r->SetUserFlag(userFlag, false);
  // Both links are remembered before anything is changed, because the neighbour is altered and
  // saved before the new row is written and may have to be put back.
  int32_t oldAfterNext = after ? after->fNextID : 0;
  int32_t oldTypeFirst = type ? type->fValID : 0;
  if (type) r->SetParentID(type->fID, false);
  if (after) {
    // The new record takes over the old successor before the link in its predecessor is
    // overwritten; in the other order it would name itself as next. With a predecessor 4 that
    // pointed at 7 and a new id 9, record 9 gets previous 4 and next 7, then 4 gets next 9.
    r->SetPrevID(after->fID, false);
    r->SetNextID(after->fNextID, false);
    after->SetNextID(r->fID, true);
  } else if (type) {
    type->SetValID(r->fID, true);
  }
  // On failure the slot is already free when this returns, so the code below restores the same
  // link that was changed above, again with an immediate save because that neighbour's row was
  // already written.
  if (i_WriteNew(r, reused)) return r;
  // The chain must not point at the id that was just given back.
  if (after) after->SetNextID(oldAfterNext, true);
  else if (type) type->SetValID(oldTypeFirst, true);
  return nullptr;
}

qelRelation_C* qelStore_C::CreateRelation(uint8_t userType, const qelObj_C* start, const qelObj_C* end) {
  bool reused;
  auto* r = static_cast<qelRelation_C*>(i_Alloc(userType, qelDBT_Relation, &reused));
  if (!r) return nullptr;
  // Either end may be null; the relation is still created and written, with that end left unset.
  SetEnds(r, start, end);
  return i_WriteNew(r, reused) ? r : nullptr;
}

qelValue_C* qelStore_C::CreateValue(uint8_t userType, const qelObj_C* start, const qelObj_C* end,
                                    const kyWChar* text) {
  bool reused;
  auto* r = static_cast<qelValue_C*>(i_Alloc(userType, qelDBT_Value, &reused));
  if (!r) return nullptr;
  // A value uses the same end fields as a plain relation, which is why QueryRelations can find
  // values by their start and end too.
  SetEnds(r, start, end);
  r->SetValue(text, false);
  return i_WriteNew(r, reused) ? r : nullptr;
}

qelCP_C* qelStore_C::CreateCP(uint8_t userType, const kyWChar* name, const qelMap_C* map,
                              const kyIntPoint_S& pixel, const kyGeoPoint_S& coord) {
  bool reused;
  auto* r = static_cast<qelCP_C*>(i_Alloc(userType, qelDBT_CP, &reused));
  if (!r) return nullptr;
  r->SetName(name, false);
  // A control point refers to its map through the parent id, whereas a POI or a track point uses a
  // separate map id.
  if (map) r->SetParentID(map->fID, false);
  r->SetPixel(pixel, false);
  r->SetCoord(coord, false);
  return i_WriteNew(r, reused) ? r : nullptr;
}

qelPOI_C* qelStore_C::CreatePOI(uint8_t userType, const kyWChar* name, const kyIntPoint_S& pos,
                                const kyGeoPoint_S& coord, uint8_t userFlag, const qelType_C* type,
                                const qelMap_C* map) {
  bool reused;
  auto* r = static_cast<qelPOI_C*>(i_Alloc(userType, qelDBT_POI, &reused));
  if (!r) return nullptr;
  r->SetName(name, false);
  r->SetMapPos(pos, false);
  r->SetCoord(coord, false);
  r->SetUserFlag(userFlag, false);
  if (type) r->SetTypeID(type->fID, false);
  if (map) r->SetMapID(map->fID, false);
  return i_WriteNew(r, reused) ? r : nullptr;
}

qelVP_C* qelStore_C::CreateVP(uint8_t userType, const kyWChar* name, int32_t order, const qelType_C* type,
                              const qelLine_C* line, const qelPOI_C* poi, const qelWayPoint_C* point,
                              const qelVP_C* next) {
  bool reused;
  auto* r = static_cast<qelVP_C*>(i_Alloc(userType, qelDBT_VP, &reused));
  if (!r) return nullptr;
  r->SetName(name, false);
  r->SetOrder(order, false);
  // Each reference is optional and kept as an id, so the records passed in must already have their
  // ids, which they get at allocation.
  if (type) r->SetTypeID(type->fID, false);
  if (line) r->SetParentID(line->fID, false);
  if (poi) r->SetPOIID(poi->fID, false, false);
  if (point) r->SetWPID(point->fID, false, false);
  if (next) r->SetVPID(next->fID, false);
  return i_WriteNew(r, reused) ? r : nullptr;
}

qelWayPoint_C* qelStore_C::CreateWayPoint(uint8_t userType, const qelLine_C* line, const kyIntPoint_S& pos,
                                          const kyGeoPoint_S& coord, const qelMap_C* map,
                                          const qelWayPoint_C* next, const qelGPSLog_C* log, int32_t order,
                                          double temperature, double mbar, double bpm, double rpm) {
  bool reused;
  qelWayPoint_C* r =
      NewWayPoint(userType, line, pos, coord, map, next, log, order, temperature, mbar, bpm, rpm, &reused);
  // The && binds tighter than the ?:, so a null record skips the write and gives null, and a
  // failed write gives null after the slot was dropped.
  return r && i_WriteNew(r, reused) ? r : nullptr;
}

qelWayPoint_C* qelStore_C::NewWayPoint(uint8_t userType, const qelLine_C* line, const kyIntPoint_S& pos,
                                       const kyGeoPoint_S& coord, const qelMap_C* map, const qelWayPoint_C* next,
                                       const qelGPSLog_C* log, int32_t order, double temperature, double mbar,
                                       double bpm, double rpm, bool* reused) {
  // The caller's flag is passed straight through and must be kept with the record until WriteNew
  // or DropNew is called for it.
  auto* r = static_cast<qelWayPoint_C*>(i_Alloc(userType, qelDBT_WP, reused));
  if (!r) return nullptr;
  if (line) r->SetParentID(line->fID, false);
  r->SetMapPos(pos, false);
  r->SetCoord(coord, false);
  if (map) r->SetMapID(map->fID, false);
  // The id of the next point and of the log entry are copied now, so both must have their slots
  // before this point is filled, though their rows need not be written yet.
  if (next) r->SetNextID(next->fID, false);
  if (log) r->SetGPSLogID(log->fID, false);
  r->SetOrder(order, false);
  r->SetTemperature(temperature, false);
  r->SetMBar(mbar, false);
  r->SetBPM(bpm, false);
  r->SetRPM(rpm, false);
  return r;
}

qelGPSLog_C* qelStore_C::CreateGPSLog(uint8_t userType, uint32_t timeHigh, uint32_t timeLow, double speed,
                                      double x, double y, double z) {
  bool reused;
  qelGPSLog_C* r = NewGPSLog(userType, timeHigh, timeLow, speed, x, y, z, &reused);
  return r && i_WriteNew(r, reused) ? r : nullptr;
}

// Fills the slot only. Until WriteNew succeeds the entry exists in memory without a valid row, and
// a caller that gives up must return it through DropNew.
qelGPSLog_C* qelStore_C::NewGPSLog(uint8_t userType, uint32_t timeHigh, uint32_t timeLow, double speed, double x,
                                   double y, double z, bool* reused) {
  auto* r = static_cast<qelGPSLog_C*>(i_Alloc(userType, qelDBT_GPSLog, reused));
  if (!r) return nullptr;
  r->SetGPSTime1(timeHigh, false);
  r->SetGPSTime2(timeLow, false);
  r->SetGPSSpeed(speed, false);
  r->SetGSensorX(x, false);
  r->SetGSensorY(y, false);
  r->SetGSensorZ(z, false);
  return r;
}

qelVStyle_C* qelStore_C::CreateVStyle(uint8_t userType, const kyWChar* name, uint8_t defineType,
                                      uint16_t styleType, int32_t pattern, int32_t width, int32_t height,
                                      uint32_t foreColor, uint32_t backColor, uint32_t outlineColor,
                                      int32_t fontSize, const kyWChar* fontName, const kyWChar* patternName,
                                      const kyWChar* iconName) {
  bool reused;
  auto* r = static_cast<qelVStyle_C*>(i_Alloc(userType, qelDBT_VStyle, &reused));
  if (!r) return nullptr;
  // Thirteen fields are set here; saving in each setter would cost thirteen row writes instead of
  // the single one below.
  r->SetName(name, false);
  r->SetDefineType(defineType, false);
  r->SetStyleType(styleType, false);
  r->SetPattern(pattern, false);
  r->SetWidth(width, false);
  r->SetHeight(height, false);
  r->SetFColor(foreColor, false);
  r->SetBColor(backColor, false);
  r->SetOColor(outlineColor, false);
  r->SetFontSize(fontSize, false);
  r->SetFontName(fontName, false);
  r->SetPatternName(patternName, false);
  r->SetIconName(iconName, false);
  return i_WriteNew(r, reused) ? r : nullptr;
}

qelLine_C* qelStore_C::CreateLine(uint8_t userType, const kyWChar* name, const qelType_C* type,
                                  const qelLine_C* parent, const qelVP_C* vp, const qelMap_C* map,
                                  uint8_t isGroup) {
  bool reused;
  auto* r = static_cast<qelLine_C*>(i_Alloc(userType, qelDBT_Line, &reused));
  if (!r) return nullptr;
  r->SetName(name, false);
  if (type) r->SetTypeID(type->fID, false);
  if (parent) r->SetParentID(parent->fID, false);
  if (vp) r->SetVPID(vp->fID, false);
  if (map) r->SetMapID(map->fID, false);
  r->SetIsGroup(isGroup, false);
  return i_WriteNew(r, reused) ? r : nullptr;
}

qelMap_C* qelStore_C::CreateMap(uint8_t userType, const kyWChar* name, const kyWChar* file,
                                const qelMap_C* parent, uint8_t global) {
  bool reused;
  auto* r = static_cast<qelMap_C*>(i_Alloc(userType, qelDBT_Map, &reused));
  if (!r) return nullptr;
  r->SetName(name, false);
  r->SetFile(file, false);
  if (parent) r->SetParentID(parent->fID, false);
  r->SetMapGlobal(global, false);
  return i_WriteNew(r, reused) ? r : nullptr;
}

// The caller names the storage kind apart from the user type, and i_Alloc compares the two: a text
// property type passed to CreatePropInt gives null instead of a record with the wrong layout. The
// template is defined in this source file, so its users have to stay here as well.
template <class SetValue>
qelProp_C* qelStore_C::i_CreateProp(uint8_t userType, uint8_t kind, const qelObj_C* owner, const kyWChar* name,
                                    int32_t userFlag, SetValue setValue) {
  bool reused;
  // Checked before allocating, so a missing owner costs no slot and needs no clean-up.
  if (!owner) return nullptr;
  auto* r = static_cast<qelProp_C*>(i_Alloc(userType, kind, &reused));
  if (!r) return nullptr;
  // The owner is recorded by user type and id together; FindProp and its scanning variant take an
  // owner record and a name to find the property again.
  r->SetObjType(owner->userType, false);
  r->SetObjID(owner->fID, false);
  r->SetName(name, false);
  // The value has to be set before the write below, since nothing saves the row afterwards.
  setValue(r);
  if (userFlag != 0) r->SetPropUserFlag(userFlag, false);
  return i_WriteNew(r, reused) ? r : nullptr;
}

qelProp_C* qelStore_C::CreatePropInt(uint8_t userType, const qelObj_C* owner, const kyWChar* name,
                                     int32_t value, int32_t userFlag) {
  return i_CreateProp(userType, qelDBT_PropInt, owner, name, userFlag,
                      [value](qelProp_C* p) { p->SetInt(value, false); });
}

qelProp_C* qelStore_C::CreatePropDouble(uint8_t userType, const qelObj_C* owner, const kyWChar* name,
                                        double value, int32_t userFlag) {
  return i_CreateProp(userType, qelDBT_PropDouble, owner, name, userFlag,
                      [value](qelProp_C* p) { p->SetDouble(value, false); });
}

qelProp_C* qelStore_C::CreatePropText(uint8_t userType, const qelObj_C* owner, const kyWChar* name,
                                      const kyWChar* value, int32_t userFlag) {
  // The lambda holds only the text pointer. That is enough because it runs inside this call, while
  // the caller's text still exists.
  return i_CreateProp(userType, qelDBT_PropText, owner, name, userFlag,
                      [value](qelProp_C* p) { p->SetText(value, false); });
}
