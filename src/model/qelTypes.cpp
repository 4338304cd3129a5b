// Types in a tree, the chains of value definitions they own, and the values
// objects hold for them; the placing of new types and raster maps among
// their siblings.
#include "qelFacadeUtil.h"
#include "qelObjList.h"

using qelfac::Live;
using qelfac::WalkLimit;

namespace {

// The live definition of an id, null for 0 or a freed one.
qelValDef_C* i_Def(qelStore_C* store, int32_t id) { return Live<qelValDef_C>(store, qelUT_ValD, id); }

}  // namespace

// ---- Creation ---------------------------------------------------------------

qelType_C* qelProj_C::CreateType(const kyWChar* name, const kyWChar* icon, qelType_C* parent, qelType_C* after,
                                 uint8_t objUserType, bool mark) {
  if (!i_Ready() || !name || !icon) return nullptr;
  uint8_t flag = objUserType;
  if (flag == 0 && parent) flag = parent->GetObjUserType();
  if (mark) flag |= 0x80;
  kyPtrList_C siblings;
  m_store->QueryByRef(&siblings, qelUT_TypeD, qelUT_TypeD, parent ? parent->fID : 0);
  qelType_C* type = m_store->CreateType(qelUT_TypeD, name, icon, parent, flag);
  if (type) qelfac::PlaceNew(siblings, type, after);
  return type;
}

qelMap_C* qelProj_C::CreateMap(const kyWChar* name, const kyWChar* file, qelMap_C* parent, qelMap_C* after) {
  if (!i_Ready() || !name || !file) return nullptr;
  kyPtrList_C siblings;
  m_store->QueryByRef(&siblings, qelUT_Map, qelUT_Map, parent ? parent->fID : 0);
  qelMap_C* map = m_store->CreateMap(qelUT_Map, name, file, parent, 0);
  if (map) qelfac::PlaceNew(siblings, map, after);
  return map;
}

qelValDef_C* qelProj_C::CreateValDef(const kyWChar* name, qelType_C* type, uint8_t kind, qelValDef_C* after,
                                     bool hidden) {
  if (!i_Ready() || !type) return nullptr;
  if (!after) {
    // The end of the type's own chain.
    uint32_t limit = WalkLimit(type, qelUT_ValD);
    for (qelValDef_C* d = i_Def(m_store, type->fValID); d && limit--; d = i_Def(m_store, d->fNextID)) after = d;
  }
  qelValDef_C* def = m_store->CreateValDef(qelUT_ValD, name, type, kind, after, hidden ? 128 : 0);
  // Inserted before a later definition: that one's back link names it now.
  if (def) {
    if (qelValDef_C* next = i_Def(m_store, def->fNextID)) next->SetPrevID(def->fID, true);
  }
  return def;
}

qelValue_C* qelProj_C::CreateValue(const kyWChar* text, qelObj_C* obj, qelValDef_C* def) {
  if (!i_Ready() || !text || !obj || !def) return nullptr;
  return m_store->CreateValue(qelUT_Val, obj, def, text);
}

// ---- qelType_C --------------------------------------------------------------

qelType_C* qelType_C::GetParent() const { return static_cast<qelType_C*>(i_LookupLive(qelUT_TypeD, fParentID)); }

int qelType_C::QueryValDefs(kyPtrList_C* list, bool withAncestors) const {
  qelStore_C* store = GetStore();
  if (!store || !list) return 0;
  int n = 0;
  if (withAncestors) {
    qelObjList_C ancestors;
    uint32_t limit = WalkLimit(this, qelUT_TypeD);
    for (qelType_C* t = GetParent(); t && t != this && limit--; t = t->GetParent()) ancestors.AddHead(t);
    for (kyPtrNode_S* pos = ancestors.GetHeadPosition(); pos;) {
      auto* t = static_cast<qelType_C*>(ancestors.GetNext(pos));
      n += store->QueryByRef(list, qelUT_ValD, qelUT_TypeD, t->fID);
    }
  }
  uint32_t limit = WalkLimit(this, qelUT_ValD);
  for (qelValDef_C* d = i_Def(store, fValID); d && limit--; d = i_Def(store, d->fNextID)) {
    if (list->AddTail(d)) ++n;
  }
  return n;
}

bool qelType_C::SetName(const kyWChar* text) { return GetStore() ? SetName(text, true) : false; }

bool qelType_C::SetIcon(const kyWChar* text) { return GetStore() ? SetIcon(text, true) : false; }

bool qelType_C::SetParent(const qelType_C* parent) { return SetParentID(parent ? parent->fID : 0, true); }

void qelType_C::MoveAfter(qelType_C* after) {
  qelStore_C* store = GetStore();
  if (!store || after == this || (after && after->fParentID != fParentID)) return;
  kyPtrList_C siblings;
  store->QueryByRef(&siblings, qelUT_TypeD, qelUT_TypeD, fParentID);
  qelfac::MoveAmongSiblings(siblings, this, after);
}

int qelType_C::QueryChildTypes(kyPtrList_C* list) const {
  qelStore_C* store = GetStore();
  return store ? store->QueryByRef(list, qelUT_TypeD, qelUT_TypeD, fID) : 0;
}

int qelType_C::QueryPOIs(kyPtrList_C* list) const {
  qelStore_C* store = GetStore();
  return store ? store->QueryByRef(list, qelUT_POI, qelUT_TypeD, fID) : 0;
}

int qelType_C::QueryLines(kyPtrList_C* list) const {
  qelStore_C* store = GetStore();
  return store ? store->QueryByRef(list, qelUT_Line, qelUT_TypeD, fID) : 0;
}

int qelType_C::QueryVPs(kyPtrList_C* list) const {
  qelStore_C* store = GetStore();
  return store ? store->QueryByRef(list, qelUT_VP, qelUT_TypeD, fID) : 0;
}

bool qelType_C::IsAncestorOf(const qelType_C* other) const {
  if (!other) return false;
  uint32_t limit = WalkLimit(this, qelUT_TypeD);
  for (const qelType_C* t = other->GetParent(); t && limit--; t = t->GetParent()) {
    if (t == this) return true;
  }
  return false;
}

bool qelType_C::IsDescendantOf(const qelType_C* other) const { return other && other->IsAncestorOf(this); }

// ---- qelValDef_C ------------------------------------------------------------

qelType_C* qelValDef_C::GetType() const { return static_cast<qelType_C*>(i_LookupLive(qelUT_TypeD, fParentID)); }

int qelValDef_C::QueryValues(kyPtrList_C* list) const {
  qelStore_C* store = GetStore();
  if (!store || !list) return 0;
  int n = 0;
  for (qelObj_C* r = store->GetFirst(qelUT_Val); r; r = store->GetNext(r)) {
    auto* v = static_cast<qelValue_C*>(r);
    if (v->fEndType == qelUT_ValD && v->fEndID == fID && list->AddTail(v)) ++n;
  }
  return n;
}

namespace {

qelValue_C* i_FindValue(const qelValDef_C* def, const qelObj_C* obj) {
  qelStore_C* store = def->GetStore();
  if (!store || !obj) return nullptr;
  kyPtrList_C list;
  store->QueryRelations(&list, qelUT_Val, obj->userType, obj->fID, qelUT_ValD, def->fID);
  return static_cast<qelValue_C*>(list.GetHead());
}

}  // namespace

qelValue_C* qelValDef_C::FindPOIValue(const qelPOI_C* poi) const { return i_FindValue(this, poi); }
qelValue_C* qelValDef_C::FindLineValue(const qelLine_C* line) const { return i_FindValue(this, line); }
qelValue_C* qelValDef_C::FindVPValue(const qelVP_C* vp) const { return i_FindValue(this, vp); }

namespace {

// Takes the definition out of its type's chain (links of its neighbours only).
void i_Unlink(qelValDef_C* def, qelType_C* type) {
  qelStore_C* store = def->GetStore();
  if (qelValDef_C* prev = i_Def(store, def->fPrevID)) prev->SetNextID(def->fNextID, true);
  else if (type) type->SetValID(def->fNextID, true);
  if (qelValDef_C* next = i_Def(store, def->fNextID)) next->SetPrevID(def->fPrevID, true);
}

}  // namespace

void qelValDef_C::Delete() {
  qelStore_C* store = GetStore();
  if (!store) return;
  kyPtrList_C values;
  QueryValues(&values);
  qelfac::DeleteListed(store, values);
  if (qelType_C* type = GetType()) i_Unlink(this, type);
  store->DeleteObject(this);
}

bool qelValDef_C::SetName(const kyWChar* text) { return GetStore() ? SetName(text, true) : false; }

bool qelValDef_C::SetKind(uint8_t kind) { return GetStore() ? SetObjType(kind, true) : false; }

void qelValDef_C::MoveAfter(qelValDef_C* after) {
  qelStore_C* store = GetStore();
  qelType_C* type = GetType();
  if (!store || after == this || (after && after->GetType() != type)) return;
  if (!after) {
    if (!type || type->fValID == fID) return;
    i_Unlink(this, type);
    int32_t first = type->fValID;
    SetPrevID(0, false);
    SetNextID(first, true);
    if (qelValDef_C* f = i_Def(store, first)) f->SetPrevID(fID, true);
    type->SetValID(fID, true);
    return;
  }
  i_Unlink(this, type);
  SetPrevID(after->fID, false);
  SetNextID(after->fNextID, true);
  after->SetNextID(fID, true);
  if (qelValDef_C* next = i_Def(store, fNextID)) next->SetPrevID(fID, true);
}

bool qelValDef_C::IsSameAs(const qelValDef_C* other) const {
  if (!other) return false;
  return other == this || (other->fObjType == fObjType && other->fName == fName);
}

// ---- qelValue_C -------------------------------------------------------------

bool qelValue_C::SetText(const kyWChar* text) { return GetStore() ? SetValue(text, true) : false; }

qelValDef_C* qelValue_C::GetValDef() const {
  return fEndType == qelUT_ValD ? static_cast<qelValDef_C*>(i_LookupLive(qelUT_ValD, fEndID)) : nullptr;
}

bool qelValue_C::SetValDef(const qelValDef_C* def) {
  if (!def || !GetStore()) return false;
  return SetEndID(def->fID, true);
}
