// Object accessors, the visual style an object owns, the POI's time and its
// attachments.
#include "kyFileTime.h"
#include "kyWStr.h"
#include "qelRecordUtil.h"

using qelrec::Live;

namespace {

// Red goes into the lowest byte and alpha into the highest: 0x12, 0x34, 0x56, 0xFF become
// 0xFF563412. The masks keep a value out of its neighbours' bytes, but they wrap and do not clamp:
// 256 becomes 0 and -1 becomes 255.
uint32_t i_Pack(int red, int green, int blue, int alpha) {
  return (static_cast<uint32_t>(red) & 0xFF) | (static_cast<uint32_t>(green) & 0xFF) << 8 |
         (static_cast<uint32_t>(blue) & 0xFF) << 16 | (static_cast<uint32_t>(alpha) & 0xFF) << 24;
}

void i_Unpack(uint32_t c, uint8_t* red, uint8_t* green, uint8_t* blue, uint8_t* alpha) {
  // Each output is optional, so a caller may pass null for a channel it does not need. For
  // 0xFF563412 red is 0x12, green 0x34 and blue 0x56.
  if (red) *red = static_cast<uint8_t>(c & 0xFF);
  if (green) *green = static_cast<uint8_t>(c >> 8 & 0xFF);
  if (blue) *blue = static_cast<uint8_t>(c >> 16 & 0xFF);
  if (alpha) *alpha = 255;
}

// Relations starting at the POI (tag 5, media 6, value 7), id order.
int i_POIRelations(const qelPOI_C* poi, kyPtrList_C* list, uint8_t userType) {
  qelObjStore_I* store = poi->GetObjStore();
  if (!store || !list) return 0;
  // The zero end type leaves the end open, so relations to whatever end are appended.
  return store->QueryRelations(list, userType, qelUT_POI, poi->fID, 0, 0);
}

}  // namespace

// ---- Positions of any record ------------------------------------------------

double qelObj_C::GetLongitude() const {
  // The casts rely on userType naming the real class of the record. A new kind of record with a
  // position needs a case here and in GetLatitude, or it reports kyGeoUnset.
  switch (userType) {
    case qelUT_POI: return static_cast<const qelPOI_C*>(this)->fRealLong;
    case qelUT_WP: return static_cast<const qelWayPoint_C*>(this)->fLongitude;
    case qelUT_CP: return static_cast<const qelCP_C*>(this)->fLongitude;
    default: return kyGeoUnset;
  }
}

double qelObj_C::GetLatitude() const {
  switch (userType) {
    case qelUT_POI: return static_cast<const qelPOI_C*>(this)->fRealLati;
    case qelUT_WP: return static_cast<const qelWayPoint_C*>(this)->fLatitude;
    case qelUT_CP: return static_cast<const qelCP_C*>(this)->fLatitude;
    default: return kyGeoUnset;
  }
}

double qelObj_C::GetAltitude() const {
  switch (userType) {
    case qelUT_POI: return static_cast<const qelPOI_C*>(this)->fAltitude;
    case qelUT_WP: return static_cast<const qelWayPoint_C*>(this)->fAltitude;
    // Control points end up here as well: they have a longitude and latitude above but no altitude
    // case.
    default: return kyGeoUnset;
  }
}

// ---- POI accessors ----------------------------------------------------------

qelType_C* qelPOI_C::GetType() const { return static_cast<qelType_C*>(i_LookupLive(qelUT_TypeD, fTypeID)); }

qelMap_C* qelPOI_C::GetMap() const {
  qelObjStore_I* store = GetObjStore();
  if (!store) return nullptr;
  if (auto* map = static_cast<qelMap_C*>(i_LookupLive(qelUT_Map, fMapID))) return map;
  // With no live map of its own the POI gets the first map this query returns, or null if there is
  // none. A map returned here therefore does not prove that fMapID is set.
  kyPtrList_C maps;
  store->QueryMaps(&maps, qelUT_Map, 2, 0, nullptr, 0);
  return static_cast<qelMap_C*>(maps.GetHead());
}

qelVStyle_C* qelPOI_C::GetStyle() const {
  qelObjProj_I* proj = qelrec::ProjOf(this);
  return proj ? proj->FindObjStyle(this) : nullptr;
}

int qelPOI_C::QueryValues(kyPtrList_C* list, const qelType_C* type) const {
  // Without a type the values of the POI are appended whatever definition they end at.
  if (!type) return i_POIRelations(this, list, qelUT_Val);
  qelObjStore_I* store = GetObjStore();
  if (!store || !list) return 0;
  kyPtrList_C defs;
  type->QueryValDefs(&defs, false);
  int n = 0;
  for (kyPtrNode_S* pos = defs.GetHeadPosition(); pos;) {
    auto* def = static_cast<qelValDef_C*>(defs.GetNext(pos));
    // One query per value definition, so the values come grouped in the order of the definitions,
    // and values that end at a definition outside this type are left out.
    n += store->QueryRelations(list, qelUT_Val, qelUT_POI, fID, qelUT_ValD, def->fID);
  }
  return n;
}

int qelPOI_C::QueryFiles(kyPtrList_C* list, uint8_t kind) const {
  qelObjStore_I* store = GetObjStore();
  if (!store || !list) return 0;
  int n = 0;
  for (qelObj_C* r = store->GetFirst(qelUT_FTag); r; r = store->GetNext(r)) {
    auto* rel = static_cast<qelRelation_C*>(r);
    if (rel->fStartType != qelUT_POI || rel->fStartID != fID) continue;
    qelMedia_C* media = rel->GetMedia();
    // Relations whose medium cannot be found are skipped, kind 0 accepts every kind, and only
    // entries really added to the list are counted.
    if (media && (kind == 0 || media->fObjType == kind) && list->AddTail(media)) ++n;
  }
  return n;
}

int qelPOI_C::QueryTagRelations(kyPtrList_C* list) const { return i_POIRelations(this, list, qelUT_NTag); }

int qelPOI_C::QueryFileRelations(kyPtrList_C* list) const { return i_POIRelations(this, list, qelUT_FTag); }

int qelPOI_C::QueryVPs(kyPtrList_C* list) const {
  qelObjStore_I* store = GetObjStore();
  return store && list ? store->QueryByRef(list, qelUT_VP, qelUT_POI, fID) : 0;
}

int qelPOI_C::QueryTags(kyPtrList_C* list) const {
  if (!list) return 0;
  kyPtrList_C rels;
  int n = QueryTagRelations(&rels);
  for (kyPtrNode_S* pos = rels.GetHeadPosition(); pos;) {
    list->AddTail(static_cast<qelRelation_C*>(rels.GetNext(pos))->GetTag());
  }
  return n;
}

bool qelPOI_C::HasTags() const {
  qelObjStore_I* store = GetObjStore();
  if (!store) return false;
  // Walks the relations directly so that it can stop at the first match without building a list.
  for (qelObj_C* r = store->GetFirst(qelUT_NTag); r; r = store->GetNext(r)) {
    auto* rel = static_cast<qelRelation_C*>(r);
    if (rel->fStartType == qelUT_POI && rel->fStartID == fID) return true;
  }
  return false;
}

bool qelPOI_C::SetTime(uint32_t high, uint32_t low) {
  qelObjStore_I* store = GetObjStore();
  // The properties are looked up with the same scanning search that GetTime uses, so both work on
  // the same pair.
  return store && qelrec::SetTimeProps(store, this, high, low, &qelObjStore_I::FindPropScan);
}

namespace {

// The track point of the POI's first via point.
qelWayPoint_C* i_FirstVPPoint(const qelPOI_C* poi) {
  // Without a store the query leaves the list empty, so the null store is never used for the
  // lookup below.
  kyPtrList_C vps;
  poi->QueryVPs(&vps);
  auto* vp = static_cast<qelVP_C*>(vps.GetHead());
  return vp ? Live<qelWayPoint_C>(poi->GetObjStore(), qelUT_WP, vp->fWPID) : nullptr;
}

}  // namespace

bool qelPOI_C::GetTime(uint32_t* high, uint32_t* low) const {
  qelObjStore_I* store = GetObjStore();
  if (!store) return false;
  qelProp_C* t1 = store->FindPropScan(qelUT_PropInt, this, qelrec::kTimeHigh);
  qelProp_C* t2 = store->FindPropScan(qelUT_PropInt, this, qelrec::kTimeLow);
  // Both halves are needed for a time. If only one property exists it is ignored and the logged
  // time of the first via point's track point is used.
  if (t1 && t2) {
    // The halves are kept as signed integers; the cast gives back the unsigned bits, so a stored
    // -1 reads as 0xFFFFFFFF.
    if (high) *high = static_cast<uint32_t>(t1->GetInt());
    if (low) *low = static_cast<uint32_t>(t2->GetInt());
    return true;
  }
  qelWayPoint_C* p = i_FirstVPPoint(this);
  return p && p->GetLogTime(high, low, nullptr);
}

int32_t qelPOI_C::GetVPLineID() const {
  qelWayPoint_C* p = i_FirstVPPoint(this);
  // The parent of a track point is its line; 0 means that there is no via point or no live track
  // point.
  return p ? p->fParentID : 0;
}

// ---- Styles -----------------------------------------------------------------

int qelVStyle_C::QueryRelations(kyPtrList_C* list) const {
  qelObjStore_I* store = GetObjStore();
  if (!store || !list) return 0;
  int n = 0;
  // The style is the end of these relations, while the store's QueryRelations searches from a
  // start, so the whole table is walked.
  for (qelObj_C* r = store->GetFirst(qelUT_VSTag); r; r = store->GetNext(r)) {
    auto* rel = static_cast<qelRelation_C*>(r);
    if (rel->fEndType == qelUT_VStyle && rel->fEndID == fID && list->AddTail(rel)) ++n;
  }
  return n;
}

qelRelation_C* qelVStyle_C::LinkTo(const qelObj_C* obj) {
  qelObjStore_I* store = GetObjStore();
  // The object is the start and the style the end, as QueryRelations and Detach expect. Nothing
  // here looks for an existing link.
  return store && obj ? store->CreateRelation(qelUT_VSTag, obj, this) : nullptr;
}

// Removes the links between the object and this style, or all links when obj is null, and deletes
// the style once none is left. The caller must not go on using the style afterwards, as it may
// have been freed.
void qelVStyle_C::Detach(const qelObj_C* obj) {
  qelObjStore_I* store = GetObjStore();
  if (!store) return;
  kyPtrList_C rels;
  // The links are collected first, because a walk with GetNext would end at the first relation
  // deleted under it.
  int left = QueryRelations(&rels);
  for (kyPtrNode_S* pos = rels.GetHeadPosition(); pos;) {
    auto* rel = static_cast<qelRelation_C*>(rels.GetNext(pos));
    if (obj && (rel->fStartType != obj->userType || rel->fStartID != obj->fID)) continue;
    // Only successful deletions lower the count, so a link that could not be removed keeps the
    // style alive. With three links of which one belongs to obj, two remain and the style stays.
    if (store->DeleteObject(rel)) --left;
  }
  if (left == 0) store->DeleteObject(this);
}

bool qelVStyle_C::SetFColorRGBA(int red, int green, int blue, int alpha) {
  return SetFColor(i_Pack(red, green, blue, alpha), true);
}

bool qelVStyle_C::SetBColorRGBA(int red, int green, int blue, int alpha) {
  return SetBColor(i_Pack(red, green, blue, alpha), true);
}

void qelVStyle_C::GetFColorRGBA(uint8_t* red, uint8_t* green, uint8_t* blue, uint8_t* alpha) const {
  i_Unpack(fVSFColor, red, green, blue, alpha);
}

void qelVStyle_C::GetBColorRGBA(uint8_t* red, uint8_t* green, uint8_t* blue, uint8_t* alpha) const {
  i_Unpack(fVSBColor, red, green, blue, alpha);
}
