// What a record's own code asks of its store and of the project that owns it.
//
// The record classes create, find, list and delete their neighbours, and a
// few of them touch project state (the world map, the bounds, the nodes of
// the line index). They reach both through these two interfaces rather than
// through the store's and the project's classes, so that the record code
// depends on the records alone: qelStore_C implements qelObjStore_I and
// qelProj_C implements qelObjProj_I. A record still finds its store through
// the process-wide registry by its store index (qelObj_C::GetObjStore).
#pragma once

#include <cstdint>

#include "kyMem.h"
#include "qelObj.h"

struct kyGeoPoint_S;
struct kyIntPoint_S;
class kyGeoQuad_C;
class kyPtrList_C;
class qelProj_C;
class qelLineSeg_C;
class qelType_C;
class qelDesc_C;
class qelValDef_C;
class qelRelation_C;
class qelValue_C;
class qelCP_C;
class qelPOI_C;
class qelVP_C;
class qelWayPoint_C;
class qelGPSLog_C;
class qelVStyle_C;
class qelLine_C;
class qelMap_C;
class qelProp_C;
class qelMedia_C;
class qelObjProj_I;

// The store operations records use; qelStore_C documents each of them.
class qelObjStore_I {
public:
  virtual bool IsOpen() const = 0;
  virtual const kyWChar* Intern(const kyWChar* text) = 0;
  virtual const kyWChar* GetTableName(uint8_t userType) const = 0;
  // The most steps a walk along stored links between records of the user
  // type may take (a chain read from a damaged file must not loop for ever):
  // the table's slot count plus one; 0 without a table.
  virtual uint32_t WalkLimitOf(uint8_t userType) const = 0;
  // The owning project; null without one.
  virtual qelObjProj_I* GetObjProj() const = 0;

  virtual bool SaveObject(const qelObj_C* rec) = 0;
  virtual bool DeleteObject(qelObj_C* rec, bool rowKept = false) = 0;
  virtual qelObj_C* GetObject(uint8_t userType, int32_t id) const = 0;
  virtual qelObj_C* GetFirst(uint8_t userType) const = 0;
  virtual qelObj_C* GetNext(const qelObj_C* rec) const = 0;
  virtual qelObj_C* GetAfter(uint8_t userType, int32_t id) const = 0;
  // Calls f for every live record in id order. f may delete the record it
  // is given, or any other: the walk goes on from the id, not the slot.
  template <class F>
  int ForEach(uint8_t userType, F&& f) {
    int n = 0;
    for (qelObj_C* r = GetFirst(userType); r;) {
      int32_t id = r->fID;
      f(r);
      ++n;
      r = GetAfter(userType, id);
    }
    return n;
  }

  virtual qelProp_C* FindProp(uint8_t propType, const qelObj_C* owner, const kyWChar* name) = 0;
  virtual qelProp_C* FindPropScan(uint8_t propType, const qelObj_C* owner, const kyWChar* name) = 0;
  virtual int QueryRelations(kyPtrList_C* list, uint8_t userType, uint8_t startType, int32_t startId,
                             uint8_t endType, int32_t endId) = 0;

  virtual qelType_C* CreateType(uint8_t userType, const kyWChar* name, const kyWChar* icon, const qelType_C* parent,
                                uint8_t userFlag) = 0;
  virtual qelDesc_C* CreateDesc(uint8_t userType, const kyWChar* name, const kyWChar* description,
                                uint8_t objType, const kyWChar* userText) = 0;
  virtual qelValDef_C* CreateValDef(uint8_t userType, const kyWChar* name, qelType_C* type, uint8_t kind,
                                    qelValDef_C* after, uint8_t userFlag) = 0;
  virtual qelRelation_C* CreateRelation(uint8_t userType, const qelObj_C* start, const qelObj_C* end) = 0;
  virtual qelValue_C* CreateValue(uint8_t userType, const qelObj_C* start, const qelObj_C* end,
                                  const kyWChar* text) = 0;
  virtual qelCP_C* CreateCP(uint8_t userType, const kyWChar* name, const qelMap_C* map, const kyIntPoint_S& pixel,
                            const kyGeoPoint_S& coord) = 0;
  virtual qelPOI_C* CreatePOI(uint8_t userType, const kyWChar* name, const kyIntPoint_S& pos,
                              const kyGeoPoint_S& coord, uint8_t userFlag, const qelType_C* type,
                              const qelMap_C* map) = 0;
  virtual qelVP_C* CreateVP(uint8_t userType, const kyWChar* name, int32_t order, const qelType_C* type,
                            const qelLine_C* line, const qelPOI_C* poi, const qelWayPoint_C* point,
                            const qelVP_C* next) = 0;
  virtual qelWayPoint_C* CreateWayPoint(uint8_t userType, const qelLine_C* line, const kyIntPoint_S& pos,
                                        const kyGeoPoint_S& coord, const qelMap_C* map, const qelWayPoint_C* next,
                                        const qelGPSLog_C* log, int32_t order, double temperature, double mbar,
                                        double bpm, double rpm) = 0;
  virtual qelGPSLog_C* CreateGPSLog(uint8_t userType, uint32_t timeHigh, uint32_t timeLow, double speed, double x,
                                    double y, double z) = 0;
  virtual qelWayPoint_C* NewWayPoint(uint8_t userType, const qelLine_C* line, const kyIntPoint_S& pos,
                                     const kyGeoPoint_S& coord, const qelMap_C* map, const qelWayPoint_C* next,
                                     const qelGPSLog_C* log, int32_t order, double temperature, double mbar,
                                     double bpm, double rpm, bool* reused) = 0;
  virtual qelGPSLog_C* NewGPSLog(uint8_t userType, uint32_t timeHigh, uint32_t timeLow, double speed, double x,
                                 double y, double z, bool* reused) = 0;
  virtual bool WriteNew(const qelObj_C* rec, bool reused) = 0;
  virtual void DropNew(qelObj_C* rec, bool reused) = 0;
  virtual qelVStyle_C* CreateVStyle(uint8_t userType, const kyWChar* name, uint8_t defineType, uint16_t styleType,
                                    int32_t pattern, int32_t width, int32_t height, uint32_t foreColor,
                                    uint32_t backColor, uint32_t outlineColor, int32_t fontSize,
                                    const kyWChar* fontName, const kyWChar* patternName,
                                    const kyWChar* iconName) = 0;
  virtual qelLine_C* CreateLine(uint8_t userType, const kyWChar* name, const qelType_C* type,
                                const qelLine_C* parent, const qelVP_C* vp, const qelMap_C* map,
                                uint8_t isGroup) = 0;
  virtual qelMap_C* CreateMap(uint8_t userType, const kyWChar* name, const kyWChar* file, const qelMap_C* parent,
                              uint8_t global) = 0;
  virtual qelProp_C* CreatePropInt(uint8_t userType, const qelObj_C* owner, const kyWChar* name, int32_t value,
                                   int32_t userFlag) = 0;
  virtual qelProp_C* CreatePropText(uint8_t userType, const qelObj_C* owner, const kyWChar* name,
                                    const kyWChar* value, int32_t userFlag) = 0;

  virtual int QueryByRef(kyPtrList_C* list, uint8_t userType, uint8_t refType, int32_t refId,
                         uint8_t refType2 = 0, int32_t refId2 = 0) = 0;
  virtual int QueryVPRows(kyPtrList_C* list, uint8_t userType, int32_t lineId, int32_t poiId, int32_t wpId,
                          const kyWChar* name) = 0;
  virtual int QueryLineRows(kyPtrList_C* list, uint8_t userType, int32_t parentId, int32_t vpId,
                            bool groupsOnly, int32_t mapId, const kyWChar* name) = 0;
  virtual int QueryMaps(kyPtrList_C* list, uint8_t userType, int globalFilter, int calFilter,
                        const kyWChar* name, int32_t parentId) = 0;

protected:
  ~qelObjStore_I() = default;
};

// The project services records use; qelProj_C documents each of them.
class qelObjProj_I {
public:
  virtual qelObjStore_I* GetObjStore() const = 0;
  virtual qelMap_C* GetWorldMap() const = 0;
  virtual bool GetBounds(kyGeoQuad_C* quad) = 0;
  virtual void MarkBoundsStale() = 0;
  virtual qelLineSeg_C* AllocSegNode() = 0;
  virtual void FreeSegNode(qelLineSeg_C* node) = 0;
  virtual qelLine_C* CreateLine(const kyWChar* name, qelType_C* type, qelMap_C* map, qelLine_C* parent) = 0;
  virtual qelVStyle_C* CreateObjStyle(qelObj_C* obj) = 0;
  virtual qelVStyle_C* FindObjStyle(const qelObj_C* obj) const = 0;
  virtual qelRelation_C* AttachMedia(qelObj_C* obj, qelMedia_C* media) = 0;

protected:
  ~qelObjProj_I() = default;
};

// The project's record services; null for null. For the record operations
// that are handed the project itself.
qelObjProj_I* qelObjProjOf(qelProj_C* proj);
