// Via point chains: the via points of a line in track order (the line's
// fStartID, each via point's fVPID, the line's fEndID), found, moved,
// renumbered and deleted without breaking the chain.
#include "kyPtrList.h"
#include "qelRecords.h"
#include "qelRecordUtil.h"

namespace {

// Finds vp in the line's chain; *before is the via point ahead of it (null
// for the first). False when the chain does not hold it.
bool i_FindInChain(const qelLine_C* line, const qelVP_C* vp, qelVP_C** before) {
  *before = nullptr;
  uint32_t limit = qelrec::WalkLimit(line, qelUT_VP);
  for (qelVP_C* v = line->GetFirstVP(); v && limit--; v = v->GetNextVP()) {
    if (v == vp) return true;
    *before = v;
  }
  *before = nullptr;
  return false;
}

// Takes vp out of the line's chain, before being the via point ahead of it;
// true when the line's own ends changed (the caller saves the line).
bool i_ChainUnlink(qelLine_C* line, const qelVP_C* vp, qelVP_C* before) {
  bool changed = false;
  if (before)
    before->SetVPID(vp->fVPID, true);
  else
    changed = line->SetStartID(vp->fVPID, false);
  if (line->fEndID == vp->fID) changed = line->SetEndID(before ? before->fID : 0, false) || changed;
  return changed;
}

}  // namespace

qelLine_C* qelVP_C::GetLine() const { return static_cast<qelLine_C*>(i_LookupLive(qelUT_Line, fParentID)); }
qelPOI_C* qelVP_C::GetPOI() const { return static_cast<qelPOI_C*>(i_LookupLive(qelUT_POI, fPOIID)); }
qelWayPoint_C* qelVP_C::GetPoint() const { return static_cast<qelWayPoint_C*>(i_LookupLive(qelUT_WP, fWPID)); }
qelVP_C* qelVP_C::GetNextVP() const { return static_cast<qelVP_C*>(i_LookupLive(qelUT_VP, fVPID)); }
qelType_C* qelVP_C::GetType() const { return static_cast<qelType_C*>(i_LookupLive(qelUT_TypeD, fTypeID)); }

qelMap_C* qelVP_C::GetMap() const {
  if (qelPOI_C* poi = GetPOI()) return poi->GetMap();
  if (qelWayPoint_C* p = GetPoint()) return p->GetMap();
  return nullptr;
}

bool qelVP_C::GetMapPos(kyIntPoint_S* pos) const {
  qelWayPoint_C* p = GetPoint();
  if (!p || !pos) return false;
  *pos = p->GetMapPos();
  return true;
}

bool qelVP_C::GetCoord(kyGeoPoint_S* coord) const {
  qelWayPoint_C* p = GetPoint();
  if (!p || !coord) return false;
  *coord = p->GetCoord();
  return true;
}

bool qelVP_C::SetPOI(const qelPOI_C* poi) { return SetPOIID(poi ? poi->fID : 0, false, true); }
bool qelVP_C::SetPoint(const qelWayPoint_C* point) { return SetWPID(point ? point->fID : 0, false, true); }

int qelVP_C::QueryChildLines(kyPtrList_C* list) const {
  qelObjStore_I* store = GetObjStore();
  return store ? store->QueryLineRows(list, qelUT_Line, 0, fID, false, 0, nullptr) : 0;
}

int qelWayPoint_C::QueryVPs(kyPtrList_C* list) const {
  qelLine_C* line = GetLine();
  if (!list || !line || line->fStartID == 0) return 0;
  int n = 0;
  uint32_t limit = qelrec::WalkLimit(this, qelUT_VP);
  for (qelVP_C* vp = line->GetFirstVP(); vp && limit--; vp = vp->GetNextVP()) {
    if (vp->fWPID == fID) {
      if (list->AddTail(vp)) ++n;
    } else if (n > 0) {
      break;
    }
  }
  return n;
}

void qelVP_C::Delete() {
  qelObjStore_I* store = GetObjStore();
  if (!store) return;
  DeleteValues(nullptr);
  kyPtrList_C children;
  QueryChildLines(&children);
  for (kyPtrNode_S* pos = children.GetHeadPosition(); pos;) {
    auto* child = static_cast<qelLine_C*>(children.GetNext(pos));
    if (!child->IsFree()) qelLine_C::Delete(child, false);
  }
  if (qelLine_C* line = GetLine()) {
    qelVP_C* before;
    if (i_FindInChain(line, this, &before) && i_ChainUnlink(line, this, before)) line->Save();
  }
  store->DeleteObject(this);
}

void qelVP_C::MoveAfter(qelVP_C* after) {
  if (after == this) return;
  if (after && after->fParentID != fParentID) return;
  qelLine_C* line = GetLine();
  if (!GetObjStore() || !line || line->fStartID == line->fEndID) return;
  qelVP_C* before;
  qelVP_C* afterBefore;
  // Both must be links of the chain, or the chain would break.
  if (!i_FindInChain(line, this, &before)) return;
  if (after && !i_FindInChain(line, after, &afterBefore)) return;
  // Out...
  bool changed = i_ChainUnlink(line, this, before);
  // ...and back in.
  if (after) {
    SetVPID(after->fVPID, true);
    after->SetVPID(fID, true);
    if (line->fEndID == after->fID) changed = line->SetEndID(fID, false) || changed;
  } else {
    SetVPID(line->fStartID, true);
    changed = line->SetStartID(fID, false) || changed;
  }
  if (changed) line->Save();
}

void qelVP_C::RenumberFrom(int32_t n) {
  uint32_t limit = qelrec::WalkLimit(this, qelUT_VP);
  qelVP_C* vp = this;
  for (;;) {
    vp->SetOrder(n + 1, true);
    qelVP_C* next = vp->GetNextVP();
    if (!next || next->fOrder > n + 1 || !limit--) break;
    ++n;
    vp = next;
  }
}
