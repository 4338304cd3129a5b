// Types in a tree, the chains of value definitions they own, and the values
// objects hold for them.
#include "qelObjList.h"
#include "qelRecordUtil.h"

using qelrec::Live;
using qelrec::WalkLimit;

namespace {

// The live definition of an id, null for 0 or a freed one.
qelValDef_C* i_Def(qelObjStore_I* store, int32_t id) { return Live<qelValDef_C>(store, qelUT_ValD, id); }

}  // namespace

// ---- qelType_C --------------------------------------------------------------

qelType_C* qelType_C::GetParent() const { return static_cast<qelType_C*>(i_LookupLive(qelUT_TypeD, fParentID)); }

// Own definitions are read by following the chain from fValID, so they arrive in chain order after
// the inherited ones. The result counts what this call appended, not what the list already held.
int qelType_C::QueryValDefs(kyPtrList_C* list, bool withAncestors) const {
  qelObjStore_I* store = GetObjStore();
  if (!store || !list) return 0;
  int n = 0;
  if (withAncestors) {
    qelObjList_C ancestors;
    uint32_t limit = WalkLimit(this, qelUT_TypeD);
    // AddHead reverses the upward walk, so the topmost ancestor comes first: for C below B below
    // A, the list gets A's definitions, then B's, then C's. The check against this and the limit
    // end the walk if the parent links form a loop.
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

bool qelType_C::SetName(const kyWChar* text) { return GetObjStore() ? SetName(text, true) : false; }

bool qelType_C::SetIcon(const kyWChar* text) { return GetObjStore() ? SetIcon(text, true) : false; }

// A null parent is stored as id 0, which puts the type at the top of the tree.
bool qelType_C::SetParent(const qelType_C* parent) { return SetParentID(parent ? parent->fID : 0, true); }

void qelType_C::MoveAfter(qelType_C* after) {
  qelObjStore_I* store = GetObjStore();
  // Order exists only among types with the same parent, so a type under another parent is refused.
  // A null after passes this check.
  if (!store || after == this || (after && after->fParentID != fParentID)) return;
  kyPtrList_C siblings;
  store->QueryByRef(&siblings, qelUT_TypeD, qelUT_TypeD, fParentID);
  qelrec::MoveAmongSiblings(siblings, this, after);
}

int qelType_C::QueryChildTypes(kyPtrList_C* list) const {
  qelObjStore_I* store = GetObjStore();
  return store ? store->QueryByRef(list, qelUT_TypeD, qelUT_TypeD, fID) : 0;
}

// Matches this type's id alone; objects of descendant types are not included.
int qelType_C::QueryPOIs(kyPtrList_C* list) const {
  qelObjStore_I* store = GetObjStore();
  return store ? store->QueryByRef(list, qelUT_POI, qelUT_TypeD, fID) : 0;
}

int qelType_C::QueryLines(kyPtrList_C* list) const {
  qelObjStore_I* store = GetObjStore();
  return store ? store->QueryByRef(list, qelUT_Line, qelUT_TypeD, fID) : 0;
}

int qelType_C::QueryVPs(kyPtrList_C* list) const {
  qelObjStore_I* store = GetObjStore();
  return store ? store->QueryByRef(list, qelUT_VP, qelUT_TypeD, fID) : 0;
}

// The walk starts at other's parent, so in a loop-free tree a type is not its own ancestor.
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

// A definition holds no list of its values, so this scans every value record in the store.
int qelValDef_C::QueryValues(kyPtrList_C* list) const {
  qelObjStore_I* store = GetObjStore();
  if (!store || !list) return 0;
  int n = 0;
  for (qelObj_C* r = store->GetFirst(qelUT_Val); r; r = store->GetNext(r)) {
    auto* v = static_cast<qelValue_C*>(r);
    // An id identifies a record only together with its type, so both ends of the pair are
    // compared.
    if (v->fEndType == qelUT_ValD && v->fEndID == fID && list->AddTail(v)) ++n;
  }
  return n;
}

namespace {

// If several values link the object to the definition, the head of the list is the one returned.
qelValue_C* i_FindValue(const qelValDef_C* def, const qelObj_C* obj) {
  qelObjStore_I* store = def->GetObjStore();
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
  qelObjStore_I* store = def->GetObjStore();
  // With A, B, C, removing B links A to C and C back to A; removing A makes B the type's fValID
  // and clears B's previous id. The removed definition keeps its own links, so a caller that
  // reinserts it must overwrite them.
  if (qelValDef_C* prev = i_Def(store, def->fPrevID)) prev->SetNextID(def->fNextID, true);
  else if (type) type->SetValID(def->fNextID, true);
  if (qelValDef_C* next = i_Def(store, def->fNextID)) next->SetPrevID(def->fPrevID, true);
}

}  // namespace

// The values are collected before any is deleted, so the scan does not run over a changing store.
// Unlinking reads this record's neighbour ids and therefore comes before its deletion.
void qelValDef_C::Delete() {
  qelObjStore_I* store = GetObjStore();
  if (!store) return;
  kyPtrList_C values;
  QueryValues(&values);
  qelrec::DeleteListed(store, values);
  if (qelType_C* type = GetType()) i_Unlink(this, type);
  store->DeleteObject(this);
}

bool qelValDef_C::SetName(const kyWChar* text) { return GetObjStore() ? SetName(text, true) : false; }

bool qelValDef_C::SetKind(uint8_t kind) { return GetObjStore() ? SetObjType(kind, true) : false; }

void qelValDef_C::MoveAfter(qelValDef_C* after) {
  qelObjStore_I* store = GetObjStore();
  qelType_C* type = GetType();
  if (!store || after == this || (after && after->GetType() != type)) return;
  if (!after) {
    if (!type || type->fValID == fID) return;
    i_Unlink(this, type);
    int32_t first = type->fValID;
    // Passing false leaves the record unsaved; the SetNextID below saves both links in one write.
    SetPrevID(0, false);
    SetNextID(first, true);
    if (qelValDef_C* f = i_Def(store, first)) f->SetPrevID(fID, true);
    type->SetValID(fID, true);
    return;
  }
  // Unlinking must come before after->fNextID is read: if this already follows after, that field
  // would still name this and the definition would link to itself. Moving A after C in A, B, C, D
  // first leaves B, C, D, then gives B, C, A, D.
  i_Unlink(this, type);
  SetPrevID(after->fID, false);
  SetNextID(after->fNextID, true);
  after->SetNextID(fID, true);
  if (qelValDef_C* next = i_Def(store, fNextID)) next->SetPrevID(fID, true);
}

// Ids and owning types are ignored, so definitions of two different types can match.
bool qelValDef_C::IsSameAs(const qelValDef_C* other) const {
  if (!other) return false;
  return other == this || (other->fObjType == fObjType && other->fName == fName);
}

// ---- qelValue_C -------------------------------------------------------------

bool qelValue_C::SetText(const kyWChar* text) { return GetObjStore() ? SetValue(text, true) : false; }

// Null when the relation ends at another kind of record or the definition has been freed.
qelValDef_C* qelValue_C::GetValDef() const {
  return fEndType == qelUT_ValD ? static_cast<qelValDef_C*>(i_LookupLive(qelUT_ValD, fEndID)) : nullptr;
}

// Only the end id changes, so the text and the owning object carry over to the new definition. The
// end type is left as it was, and GetValDef depends on it being qelUT_ValD.
bool qelValue_C::SetValDef(const qelValDef_C* def) {
  if (!def || !GetObjStore()) return false;
  return SetEndID(def->fID, true);
}
