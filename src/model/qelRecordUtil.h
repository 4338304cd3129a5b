// Helpers shared by the record operations and the project facade: bounds for
// walks along stored links, live lookups, deletion walks and the renumbering
// of siblings (types and raster maps are ordered the same way). They reach the
// store through the record code's view of it (qelObjStore.h).
#pragma once

#include <cstdint>

#include "kyFileTime.h"
#include "kyPtrList.h"
#include "qelObjStore.h"
#include "qelRecords.h"

namespace qelrec {

// Upper bound of the steps a walk along stored links may take: a chain read
// from a damaged file must not loop for ever.
inline uint32_t WalkLimit(const qelObj_C* rec, uint8_t userType) {
  qelObjStore_I* store = rec ? rec->GetObjStore() : nullptr;
  return store ? store->WalkLimitOf(userType) : 0;
}

// The live record of (user type, id) in the store; null for 0 or a freed id.
template <class T>
T* Live(qelObjStore_I* store, uint8_t userType, int32_t id) {
  if (!store || id == 0) return nullptr;
  qelObj_C* r = store->GetObject(userType, id);
  return r && !r->IsFree() ? static_cast<T*>(r) : nullptr;
}

inline qelObjProj_I* ProjOf(const qelObj_C* rec) {
  qelObjStore_I* store = rec ? rec->GetObjStore() : nullptr;
  return store ? store->GetObjProj() : nullptr;
}

// Deletes every listed record that is still live (an earlier deletion of the
// walk may have taken it along).
inline void DeleteListed(qelObjStore_I* store, kyPtrList_C& list) {
  for (kyPtrNode_S* pos = list.GetHeadPosition(); pos;) {
    auto* rec = static_cast<qelObj_C*>(list.GetNext(pos));
    if (rec && !rec->IsFree()) store->DeleteObject(rec);
  }
}

// Gives the listed siblings the numbers 1, 2, ... in list order, with rec
// put directly after `after` (first for null); only changed rows are written.
// With numbers 1 to n before, `after` keeps its number, rec follows it and
// only the siblings between its old and new place move by one; numbering
// afresh also mends gaps and ties that deletions leave behind.
template <class R>
void Renumber(kyPtrList_C& siblings, R* rec, const R* after) {
  int32_t counter = 1;
  if (!after) rec->SetOrder(counter++, true);
  for (kyPtrNode_S* pos = siblings.GetHeadPosition(); pos;) {
    auto* s = static_cast<R*>(siblings.GetNext(pos));
    if (s == rec) continue;
    s->SetOrder(counter++, true);
    if (s == after) rec->SetOrder(counter++, true);
  }
}

// A new record among its siblings (listed in fOrder order, without it): after
// `after` when that is one of them, else last (after the highest number).
template <class R>
void PlaceNew(kyPtrList_C& siblings, R* rec, const R* after) {
  if (!after || siblings.IsEmpty() || !siblings.Find(after)) {
    const auto* last = static_cast<const R*>(siblings.GetTail());
    int32_t n = siblings.GetCount();
    rec->SetOrder((last && last->fOrder > n ? last->fOrder : n) + 1, true);
    return;
  }
  Renumber(siblings, rec, after);
}

// Moves rec (one of the listed siblings) to follow `after`, or to the front
// for null; nothing when `after` is not a sibling.
template <class R>
void MoveAmongSiblings(kyPtrList_C& siblings, R* rec, const R* after) {
  if (!siblings.Find(rec)) return;
  if (!after) {
    if (rec->fOrder == 1) return;
  } else if (!siblings.Find(after)) {
    return;
  }
  Renumber(siblings, rec, after);
}

// A tag's display name and application text are text properties of these names.
inline constexpr kyWChar kShowName[] = u"_CAShowName";
inline constexpr kyWChar kAppStr[] = u"_CAAppStr";

// A line's or a POI's time is kept in two integer properties: the high and the
// low half of the 64-bit file time.
inline constexpr kyWChar kTimeHigh[] = u"t1";
inline constexpr kyWChar kTimeLow[] = u"t2";

// The store's lookup of a property by owner and name (FindProp or FindPropScan).
using PropFinder = qelProp_C* (qelObjStore_I::*)(uint8_t, const qelObj_C*, const kyWChar*);

// Writes both halves of the owner's time, creating the properties it lacks;
// false when one cannot be created (the other is written all the same).
inline bool SetTimeProps(qelObjStore_I* store, const qelObj_C* owner, uint32_t high, uint32_t low,
                         PropFinder find) {
  const kyWChar* names[2] = {kTimeHigh, kTimeLow};
  const uint32_t values[2] = {high, low};
  bool ok = true;
  for (int i = 0; i < 2; ++i) {
    auto v = static_cast<int32_t>(values[i]);
    if (qelProp_C* prop = (store->*find)(qelUT_PropInt, owner, names[i]))
      prop->SetInt(v, true);
    else
      ok = store->CreatePropInt(qelUT_PropInt, owner, names[i], v, 0) != nullptr && ok;
  }
  return ok;
}

// Orders two records (lines or POIs) by their times: timed ones first, two
// untimed ones equal, since anything else would be no ordering.
template <class R>
int CompareTimes(R* a, R* b) {
  uint32_t ah = 0, al = 0, bh = 0, bl = 0;
  bool aTimed = a && a->GetTime(&ah, &al);
  bool bTimed = b && b->GetTime(&bh, &bl);
  if (!aTimed && !bTimed) return 0;
  if (!bTimed) return -1;
  if (!aTimed) return 1;
  return kyCompareTime(ah, al, bh, bl);
}

}  // namespace qelrec
