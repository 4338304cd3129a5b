// The project facade's creation operations: types, value definitions and
// values, raster maps, POIs, media files and tags, calibration points, the
// styles objects own, and via points in chain order. Each creates its
// records through the store and places them among their siblings.
#include "kyPtrList.h"
#include "kyWStr.h"
#include "qelProj.h"
#include "qelRecordUtil.h"
#include "qelStore.h"

using qelrec::Live;

namespace {

// The live definition of an id, null for 0 or a freed one.
qelValDef_C* i_CreateDef(qelStore_C* store, int32_t id) { return Live<qelValDef_C>(store, qelUT_ValD, id); }

// The first style relation that starts at the object; null when none.
qelRelation_C* i_StyleRelation(qelStore_C* store, const qelObj_C* obj) {
  for (qelObj_C* r = store->GetFirst(qelUT_VSTag); r; r = store->GetNext(r)) {
    auto* rel = static_cast<qelRelation_C*>(r);
    if (rel->fStartType == obj->userType && rel->fStartID == obj->fID) return rel;
  }
  return nullptr;
}

}  // namespace

// ---- Types, values and raster maps ------------------------------------------

qelType_C* qelProj_C::CreateType(const kyWChar* name, const kyWChar* icon, qelType_C* parent, qelType_C* after,
                                 uint8_t objUserType, bool mark) {
  if (!i_Ready() || !name || !icon) return nullptr;
  uint8_t flag = objUserType;
  if (flag == 0 && parent) flag = parent->GetObjUserType();
  if (mark) flag |= 0x80;
  kyPtrList_C siblings;
  m_store->QueryByRef(&siblings, qelUT_TypeD, qelUT_TypeD, parent ? parent->fID : 0);
  qelType_C* type = m_store->CreateType(qelUT_TypeD, name, icon, parent, flag);
  if (type) qelrec::PlaceNew(siblings, type, after);
  return type;
}

qelMap_C* qelProj_C::CreateMap(const kyWChar* name, const kyWChar* file, qelMap_C* parent, qelMap_C* after) {
  if (!i_Ready() || !name || !file) return nullptr;
  kyPtrList_C siblings;
  m_store->QueryByRef(&siblings, qelUT_Map, qelUT_Map, parent ? parent->fID : 0);
  qelMap_C* map = m_store->CreateMap(qelUT_Map, name, file, parent, 0);
  if (map) qelrec::PlaceNew(siblings, map, after);
  return map;
}

qelValDef_C* qelProj_C::CreateValDef(const kyWChar* name, qelType_C* type, uint8_t kind, qelValDef_C* after,
                                     bool hidden) {
  if (!i_Ready() || !type) return nullptr;
  if (!after) {
    // The end of the type's own chain.
    uint32_t limit = qelrec::WalkLimit(type, qelUT_ValD);
    for (qelValDef_C* d = i_CreateDef(m_store, type->fValID); d && limit--; d = i_CreateDef(m_store, d->fNextID)) after = d;
  }
  qelValDef_C* def = m_store->CreateValDef(qelUT_ValD, name, type, kind, after, hidden ? 128 : 0);
  // Inserted before a later definition: that one's back link names it now.
  if (def) {
    if (qelValDef_C* next = i_CreateDef(m_store, def->fNextID)) next->SetPrevID(def->fID, true);
  }
  return def;
}

qelValue_C* qelProj_C::CreateValue(const kyWChar* text, qelObj_C* obj, qelValDef_C* def) {
  if (!i_Ready() || !text || !obj || !def) return nullptr;
  return m_store->CreateValue(qelUT_Val, obj, def, text);
}

// ---- POIs, media files and tags ---------------------------------------------

qelPOI_C* qelProj_C::CreatePOI(const kyWChar* name, qelType_C* type, const kyIntPoint_S& pos,
                               const kyGeoPoint_S& coord, qelMap_C* map, int mark) {
  if (!i_Ready() || !name || !type) return nullptr;
  qelPOI_C* poi = m_store->CreatePOI(qelUT_POI, name, pos, coord, mark == 1 ? 128 : 0, type, map);
  if (poi) MarkBoundsStale();
  return poi;
}

qelMedia_C* qelProj_C::CreateFile(const kyWChar* fileName, const kyWChar* path, uint8_t kind,
                                  const kyWChar* title, qelObj_C* obj) {
  if (!i_Ready() || !fileName) return nullptr;
  auto* media = static_cast<qelMedia_C*>(m_store->CreateDesc(qelUT_FileD, fileName, path, kind, title));
  if (media && obj) AttachMedia(obj, media);
  return media;
}

qelRelation_C* qelProj_C::AttachMedia(qelObj_C* obj, qelMedia_C* media) {
  if (!i_Ready() || !obj || !media) return nullptr;
  return m_store->CreateRelation(qelUT_FTag, obj, media);
}

qelTag_C* qelProj_C::CreateTag(const kyWChar* name, const kyWChar* showName, const kyWChar* appText) {
  if (!i_Ready()) return nullptr;
  auto* tag = static_cast<qelTag_C*>(m_store->CreateDesc(qelUT_TagD, name, nullptr, 0, nullptr));
  if (!tag) return nullptr;
  if (showName) m_store->CreatePropText(qelUT_PropText, tag, qelrec::kShowName, showName, 0);
  if (appText) m_store->CreatePropText(qelUT_PropText, tag, qelrec::kAppStr, appText, 0);
  return tag;
}

qelRelation_C* qelProj_C::AttachTag(qelObj_C* obj, qelTag_C* tag) {
  if (!i_Ready() || !obj || !tag) return nullptr;
  return m_store->CreateRelation(qelUT_NTag, obj, tag);
}

// ---- Calibration points -----------------------------------------------------

qelCP_C* qelProj_C::CreateCP(const kyWChar* name, qelMap_C* map, const kyIntPoint_S& pixel,
                             const kyGeoPoint_S& coord) {
  if (!i_Ready()) return nullptr;
  return m_store->CreateCP(qelUT_CP, name, map, pixel, coord);
}

// ---- Styles -----------------------------------------------------------------

qelVStyle_C* qelProj_C::FindObjStyle(const qelObj_C* obj) const {
  if (!i_Ready() || !obj) return nullptr;
  qelRelation_C* rel = i_StyleRelation(m_store, obj);
  return rel ? Live<qelVStyle_C>(m_store, qelUT_VStyle, rel->fEndID) : nullptr;
}

qelVStyle_C* qelProj_C::CreateObjStyle(qelObj_C* obj) {
  if (!i_Ready()) return nullptr;
  if (!obj) {
    return m_store->CreateVStyle(qelUT_VStyle, u"system", 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr);
  }
  // The object keeps at most one style of its own.
  if (qelRelation_C* rel = i_StyleRelation(m_store, obj)) {
    if (auto* old = Live<qelVStyle_C>(m_store, qelUT_VStyle, rel->fEndID)) {
      old->Detach(obj);
    } else {
      // The style is gone: drop every relation that still leads to it.
      const int32_t endId = rel->fEndID;
      m_store->ForEach(qelUT_VSTag, [&](qelObj_C* r) {
        auto* dead = static_cast<qelRelation_C*>(r);
        if (dead->fEndType == qelUT_VStyle && dead->fEndID == endId) m_store->DeleteObject(dead);
      });
    }
  }
  kyWStr_C name;
  const kyWChar* table = m_store->GetTableName(obj->userType);
  name.Format(u"%s_%d", table ? table : u"", obj->fID);
  qelVStyle_C* style = m_store->CreateVStyle(qelUT_VStyle, name.GetBuffer(), obj->userType, 0, 0, 0, 0, 0, 0, 0,
                                             0, nullptr, nullptr, nullptr);
  if (style && !style->LinkTo(obj)) {
    // An unlinked style would serve nobody.
    m_store->DeleteObject(style);
    return nullptr;
  }
  return style;
}

// ---- Via points in chain order ----------------------------------------------

qelVP_C* qelProj_C::CreateVP(const kyWChar* name, qelType_C* type, qelLine_C* line, qelPOI_C* poi, qelWayPoint_C* point,
                             qelVP_C* after) {
  if (!IsOpen() || !line || !point) return nullptr;
  qelVP_C* next = nullptr;
  if (after)
    next = after->GetNextVP();
  else
    after = line->GetLastVP();
  qelVP_C* vp = m_store->CreateVP(qelUT_VP, name, 0, type, line, poi, point, next);
  if (!vp) return nullptr;
  bool changed = false;
  if (after) {
    after->SetVPID(vp->fID, true);
    if (!next) changed = line->SetEndID(vp->fID, false);
  } else {
    changed = line->SetStartID(vp->fID, false);
    changed = line->SetEndID(vp->fID, false) || changed;
  }
  if (changed) line->Save();
  return vp;
}

qelVP_C* qelProj_C::PrependVP(const kyWChar* name, qelType_C* type, qelLine_C* line, qelPOI_C* poi,
                              qelWayPoint_C* point) {
  if (!IsOpen() || !line || !point) return nullptr;
  if (line->fStartID == 0) return CreateVP(name, type, line, poi, point, nullptr);
  qelVP_C* vp = m_store->CreateVP(qelUT_VP, name, 0, type, line, poi, point, line->GetFirstVP());
  if (!vp) return nullptr;
  line->SetStartID(vp->fID, false);
  if (line->fEndID == 0) line->SetEndID(vp->fID, false);
  line->Save();
  return vp;
}

qelVP_C* qelProj_C::CreateVPAtPoint(const kyWChar* name, qelType_C* type, qelLine_C* line, qelPOI_C* poi,
                                    qelWayPoint_C* point) {
  if (!line || !point) return nullptr;
  // After the via point of the nearest earlier point keeps the chain in
  // track order; a point that has via points already gets the new one first.
  if (point->fID != line->f1stWPID) {
    if (qelVP_C* before = line->FindVPBefore(point)) return CreateVP(name, type, line, poi, point, before);
  }
  return PrependVP(name, type, line, poi, point);
}
