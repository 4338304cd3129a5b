// Operations that reach beyond their record: deleting a type with its
// objects, definitions and child types; deleting a raster map with what hangs
// on it; changing a POI's type with its values carried over.
#include <vector>

#include "qelRecordUtil.h"
#include "qelTypeChange.h"

namespace {

// Deletes the type's subtree. Kept objects (deleteObjects clear) lose their
// values and take heirId, the parent of the type the deletion started at, so
// that no object is left naming a deleted type.
void i_DeleteType(qelType_C* type, bool deleteObjects, int32_t heirId, uint32_t depth) {
  qelObjStore_I* store = type->GetObjStore();
  if (!store || depth == 0) return;
  kyPtrList_C pois, vps, lines;
  type->QueryPOIs(&pois);
  type->QueryVPs(&vps);
  type->QueryLines(&lines);
  for (kyPtrNode_S* pos = pois.GetHeadPosition(); pos;) {
    auto* poi = static_cast<qelPOI_C*>(pois.GetNext(pos));
    if (poi->IsFree()) continue;
    if (deleteObjects) {
      poi->Delete();
    } else {
      poi->DeleteValues(nullptr);
      poi->SetTypeID(heirId, true);
    }
  }
  for (kyPtrNode_S* pos = vps.GetHeadPosition(); pos;) {
    auto* vp = static_cast<qelVP_C*>(vps.GetNext(pos));
    if (vp->IsFree()) continue;
    if (deleteObjects) {
      vp->Delete();
    } else {
      vp->DeleteValues(nullptr);
      vp->SetTypeID(heirId, true);
    }
  }
  for (kyPtrNode_S* pos = lines.GetHeadPosition(); pos;) {
    auto* line = static_cast<qelLine_C*>(lines.GetNext(pos));
    if (line->IsFree()) continue;
    if (deleteObjects) {
      qelLine_C::Delete(line, false);
    } else {
      line->DeleteValues(nullptr);
      line->SetTypeID(heirId, true);
    }
  }
  kyPtrList_C defs;
  type->QueryValDefs(&defs, false);
  for (kyPtrNode_S* pos = defs.GetHeadPosition(); pos;) {
    auto* def = static_cast<qelValDef_C*>(defs.GetNext(pos));
    if (!def->IsFree()) def->Delete();
  }
  kyPtrList_C children;
  type->QueryChildTypes(&children);
  for (kyPtrNode_S* pos = children.GetHeadPosition(); pos;) {
    auto* child = static_cast<qelType_C*>(children.GetNext(pos));
    if (!child->IsFree() && child != type) i_DeleteType(child, deleteObjects, heirId, depth - 1);
  }
  store->DeleteObject(type);
}

void i_DeleteMap(qelMap_C* map, bool deleteObjects, uint32_t depth) {
  qelObjStore_I* store = map->GetObjStore();
  if (!store || map->IsGlobal() || depth == 0) return;
  kyPtrList_C cps;
  map->QueryCPs(&cps);
  qelrec::DeleteListed(store, cps);

  qelObjProj_I* proj = store->GetObjProj();
  qelMap_C* world = proj ? proj->GetWorldMap() : nullptr;
  const bool move = !deleteObjects && map->IsGeoRef() && world;
  kyPtrList_C pois, lines;
  map->QueryPOIs(&pois);
  map->QueryLines(&lines);
  for (kyPtrNode_S* pos = pois.GetHeadPosition(); pos;) {
    auto* poi = static_cast<qelPOI_C*>(pois.GetNext(pos));
    if (poi->IsFree()) continue;
    if (move) poi->SetMapID(world->fID, true);
    else poi->Delete();
  }
  for (kyPtrNode_S* pos = lines.GetHeadPosition(); pos;) {
    auto* line = static_cast<qelLine_C*>(lines.GetNext(pos));
    if (line->IsFree()) continue;
    if (!move) {
      qelLine_C::Delete(line, false);
      continue;
    }
    line->SetMapID(world->fID, true);
    // Its points go along, so that no point is left on a deleted map.
    uint32_t limit = qelrec::WalkLimit(line, qelUT_WP);
    for (qelWayPoint_C* p = line->GetFirstPoint(); p && limit--; p = p->GetNext(-1)) {
      if (p->fMapID == map->fID) p->SetMapID(world->fID, true);
    }
  }
  kyPtrList_C children;
  map->QueryChildMaps(&children);
  for (kyPtrNode_S* pos = children.GetHeadPosition(); pos;) {
    auto* child = static_cast<qelMap_C*>(children.GetNext(pos));
    if (!child->IsFree() && child != map) i_DeleteMap(child, deleteObjects, depth - 1);
  }
  store->DeleteObject(map);
  // Its corners counted in the project bounds.
  if (proj) proj->MarkBoundsStale();
}

}  // namespace

void qelType_C::Delete(bool deleteObjects) {
  // The depth bound keeps a damaged parent cycle from recursing for ever.
  if (GetObjStore()) i_DeleteType(this, deleteObjects, fParentID, qelrec::WalkLimit(this, qelUT_TypeD));
}

void qelMap_C::Delete(bool deleteObjects) {
  if (GetObjStore()) i_DeleteMap(this, deleteObjects, qelrec::WalkLimit(this, qelUT_Map));
}

// ---- Values of a POI and the change of its type -----------------------------

void qelObj_C::DeleteLinkedObjects(const qelType_C* type) {
  qelObjStore_I* store = GetObjStore();
  if (!store || GetUserType() != qelUT_POI) return;
  kyPtrList_C values;
  static_cast<qelPOI_C*>(this)->QueryValues(&values, type);
  qelrec::DeleteListed(store, values);
}

void qelPOI_C::DeleteValues(const qelType_C* type) { DeleteLinkedObjects(type); }

void qelPOI_C::SetType(qelType_C* type) {
  static const qelValueOps_S ops = {
      [](qelObj_C* obj, kyPtrList_C* list, const qelType_C* t) {
        return static_cast<qelPOI_C*>(obj)->QueryValues(list, t);
      },
      [](qelObj_C* obj, const qelType_C* t) { static_cast<qelPOI_C*>(obj)->DeleteValues(t); },
  };
  if (!GetObjStore()) return;
  qelCarryValuesToType(this, GetType(), type, ops);
  SetTypeID(type ? type->fID : 0, true);
}

void qelCarryValuesToType(qelObj_C* obj, qelType_C* current, qelType_C* newType, const qelValueOps_S& ops) {
  qelType_C* c = current;
  if (!obj || !c || c->IsAncestorOf(newType)) return;
  const uint32_t steps = qelrec::WalkLimit(c, qelUT_TypeD);
  if (newType && c->IsDescendantOf(newType)) {
    // Up to the new type: the definitions below it are lost.
    uint32_t limit = steps;
    for (qelType_C* t = c; t && t != newType && limit--; t = t->GetParent()) ops.deleteValues(obj, t);
    return;
  }
  // The nearest common ancestor: the first type up from the new one that is
  // the current type or one of its ancestors.
  std::vector<qelType_C*> branch;
  qelType_C* common = nullptr;
  uint32_t limit = steps;
  for (qelType_C* t = newType; t && limit--; t = t->GetParent()) {
    if (t == c || t->IsAncestorOf(c)) {
      common = t;
      break;
    }
    branch.push_back(t);
  }
  if (!common) {
    ops.deleteValues(obj, nullptr);
    return;
  }
  kyPtrList_C values;
  limit = steps;
  for (qelType_C* t = c; t && t != common && limit--; t = t->GetParent()) ops.queryValues(obj, &values, t);
  std::vector<qelValDef_C*> defs;
  for (qelType_C* t : branch) {
    kyPtrList_C own;
    t->QueryValDefs(&own, false);
    for (kyPtrNode_S* pos = own.GetHeadPosition(); pos;) defs.push_back(static_cast<qelValDef_C*>(own.GetNext(pos)));
  }
  for (kyPtrNode_S* pos = values.GetHeadPosition(); pos;) {
    auto* value = static_cast<qelValue_C*>(values.GetNext(pos));
    qelValDef_C* d = value->GetValDef();
    auto hit = defs.end();
    if (d) {
      for (auto it = defs.begin(); it != defs.end(); ++it) {
        if ((*it)->IsSameAs(d)) {
          hit = it;
          break;
        }
      }
    }
    if (hit != defs.end()) {
      value->SetValDef(*hit);
      defs.erase(hit);
    } else {
      value->Delete();
    }
  }
}
