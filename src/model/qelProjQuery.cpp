// The facade's queries by type, map, name and area, and the script arrays of
// all POIs and lines built from them. Each query appends to the caller's list
// and returns how many it appended; names reach SQL only as bound parameters
// (the store's filtered queries).
#include <algorithm>
#include <vector>

#include "kyFileTime.h"
#include "kyPtrList.h"
#include "kyWStr.h"
#include "qelLineEdit.h"
#include "qelProj.h"
#include "qelRecords.h"
#include "qelRecordUtil.h"
#include "qelStore.h"

namespace {

// The store's queries take an id, not a pointer, so a null record becomes 0. No live record has id
// 0; as a parent it stands for the top level, the way CreateType looks up the siblings of a type
// without a parent.
int32_t i_IdOf(const qelObj_C* rec) { return rec ? rec->fID : 0; }

// A minimum zoom of -1 needs its own test, because -1 <= zoom would hold for every level from 0
// up. At zoom 5 a point with minimum 3 or 5 passes, while 6 and -1 do not.
bool i_InZoom(const qelWayPoint_C* p, int zoom) {
  int z = p->GetMinZoom();
  return z != -1 && z <= zoom;
}

// Appends the items of `from` for which keep holds; the count appended.
template <class T, class Keep>
int i_AppendIf(kyPtrList_C* list, kyPtrList_C& from, Keep keep) {
  // GetNext moves pos on by itself, so the loop header has no step. The record is counted only
  // after AddTail succeeds, which keeps the result equal to what the caller's list really gained.
  int n = 0;
  for (kyPtrNode_S* pos = from.GetHeadPosition(); pos;) {
    auto* rec = static_cast<T*>(from.GetNext(pos));
    if (keep(rec) && list->AddTail(rec)) ++n;
  }
  return n;
}

}  // namespace

int qelProj_C::QueryChildTypes(kyPtrList_C* list, const qelType_C* parent) {
  if (!i_Ready() || !list) return 0;
  return m_store->QueryByRef(list, qelUT_TypeD, qelUT_TypeD, i_IdOf(parent));
}

int qelProj_C::QueryTags(kyPtrList_C* list) {
  if (!i_Ready() || !list) return 0;
  return m_store->QueryAll(list, qelUT_TagD);
}

int qelProj_C::QueryMedia(kyPtrList_C* list, uint8_t kind) {
  if (!i_Ready() || !list) return 0;
  int n = 0;
  for (qelObj_C* r = m_store->GetFirst(qelUT_FileD); r; r = m_store->GetNext(r)) {
    // Kind 0 takes media records of every kind; any other value must match fObjType exactly.
    if ((kind == 0 || static_cast<qelMedia_C*>(r)->fObjType == kind) && list->AddTail(r)) ++n;
  }
  return n;
}

int qelProj_C::QueryMaps(kyPtrList_C* list, const qelMap_C* parent, bool calibratedOnly, bool global) {
  if (!i_Ready() || !list) return 0;
  // The two flags become the store's selector numbers: 2 for global maps (as in FindWorldMap) or 1
  // for the others, then 2 for calibrated only or 0 for no such limit.
  return m_store->QueryMaps(list, qelUT_Map, global ? 2 : 1, calibratedOnly ? 2 : 0, nullptr, i_IdOf(parent));
}

int qelProj_C::QueryPOIs(kyPtrList_C* list, const qelMap_C* map, const kyGeoQuad_C& quad) {
  if (!i_Ready() || !list) return 0;
  // An invalid quad means no area limit, so the rows can go straight into the caller's list.
  if (!quad.IsValid()) return m_store->QueryPOIRows(list, qelUT_POI, nullptr, nullptr, i_IdOf(map), nullptr);
  // The caller's list may already hold records of earlier queries. A scratch list keeps the area
  // test, and the count, to the rows of this query.
  kyPtrList_C scratch;
  m_store->QueryPOIRows(&scratch, qelUT_POI, nullptr, nullptr, i_IdOf(map), nullptr);
  return i_AppendIf<qelPOI_C>(list, scratch,
                              [&](qelPOI_C* p) { return quad.Contains(p->fRealLong, p->fRealLati); });
}

int qelProj_C::QueryLines(kyPtrList_C* list, const kyWChar* name, bool all) {
  if (!i_Ready() || !list) return 0;
  // The store's flag is the reverse of `all`: true is passed on as false, the same value
  // QueryObjects uses for its lines.
  return m_store->QueryLineRows(list, qelUT_Line, 0, 0, !all, 0, name);
}

int qelProj_C::QueryMapsInArea(kyPtrList_C* list, const kyGeoQuad_C& quad) {
  if (!i_Ready() || !list || !m_worldMap) return 0;
  kyPtrList_C maps;
  // The selectors match QueryMaps with global false and calibratedOnly true, with 0 in place of a
  // parent id.
  m_store->QueryMaps(&maps, qelUT_Map, 1, 2, nullptr, 0);
  if (!quad.IsValid()) return i_AppendIf<qelMap_C>(list, maps, [](qelMap_C*) { return true; });
  return i_AppendIf<qelMap_C>(list, maps, [&](qelMap_C* m) {
    kyGeoQuad_C q;
    m->GetBounds(&q);
    // An overlap is enough, so a map that only partly reaches into the area is listed too.
    return quad.Intersects(q);
  });
}

int qelProj_C::QueryPOIsInPixelBox(kyPtrList_C* list, const qelMap_C* map, const kyIntRect_S& rect) {
  if (!i_Ready() || !list) return 0;
  return m_store->QueryPOIRows(list, qelUT_POI, &rect, nullptr, i_IdOf(map), nullptr);
}

int qelProj_C::QueryMarkedPOIs(kyPtrList_C* list) {
  if (!i_Ready() || !list) return 0;
  int n = 0;
  for (qelObj_C* r = m_store->GetFirst(qelUT_POI); r; r = m_store->GetNext(r)) {
    // The whole flag value is compared, not one bit: a POI whose flag is 129 would not be listed.
    if (r->fUserFlag == 128 && list->AddTail(r)) ++n;
  }
  return n;
}

// Runs one query per wanted type and adds up the counts, so the list grows in a fixed order:
// lines, POIs, calibration points, track points. The name does not narrow track points, and zoom
// affects nothing else.
int qelProj_C::QueryObjects(kyPtrList_C* list, const qelMap_C* map, const kyGeoQuad_C& quad,
                            const qelTypeMask_S& mask, const kyWChar* name, int zoom) {
  if (!i_Ready() || !list) return 0;
  const int32_t mapId = i_IdOf(map);
  const bool area = quad.IsValid();
  const kyGeoQuad_C* q = area ? &quad : nullptr;
  int n = 0;
  if (mask.Has(qelUT_Line)) {
    kyPtrList_C lines;
    m_store->QueryLineRows(&lines, qelUT_Line, 0, 0, false, mapId, name);
    n += i_AppendIf<qelLine_C>(list, lines, [&](qelLine_C* l) {
      if (!area) return true;
      kyGeoQuad_C box;
      // With an area given, a line for which GetBox reports no box is left out; without one, the
      // test above keeps it before any box is read.
      return l->GetBox(&box) && box.Intersects(quad);
    });
  }
  if (mask.Has(qelUT_POI)) n += m_store->QueryPOIRows(list, qelUT_POI, nullptr, q, mapId, name);
  if (mask.Has(qelUT_CP)) n += m_store->QueryCPs(list, qelUT_CP, nullptr, q, mapId, name);
  if (mask.Has(qelUT_WP)) {
    // A zoom outside 0 to 17 switches the zoom filter off. Passing -1, for example, also returns
    // points whose minimum zoom is -1, which no level from 0 to 17 would let through.
    if (zoom < 0 || zoom > 17) {
      n += m_store->QueryPoints(list, qelUT_WP, 0, mapId, nullptr, q, 0, -1);
    } else {
      kyPtrList_C points;
      m_store->QueryPoints(&points, qelUT_WP, 0, mapId, nullptr, q, 0, -1);
      n += i_AppendIf<qelWayPoint_C>(list, points, [zoom](qelWayPoint_C* p) { return i_InZoom(p, zoom); });
    }
  }
  return n;
}

int qelProj_C::QueryObjectsInPixelBox(kyPtrList_C* list, const qelMap_C* map, const kyIntRect_S& rect,
                                      const qelTypeMask_S& mask, const kyWChar* name) {
  if (!i_Ready() || !list) return 0;
  const int32_t mapId = i_IdOf(map);
  const bool area = rect.IsValid();
  int n = 0;
  if (mask.Has(qelUT_Line)) {
    kyPtrList_C lines;
    m_store->QueryLineRows(&lines, qelUT_Line, 0, 0, false, mapId, name);
    n += i_AppendIf<qelLine_C>(list, lines, [&](qelLine_C* l) {
      // An invalid rect lifts the box test for lines, so lines without a pixel box are kept as
      // well.
      if (!area) return true;
      kyIntRect_S box;
      return l->GetPixelBox(&box) && box.Intersects(rect);
    });
  }
  if (mask.Has(qelUT_POI)) n += m_store->QueryPOIRows(list, qelUT_POI, &rect, nullptr, mapId, name);
  if (mask.Has(qelUT_CP)) n += m_store->QueryCPs(list, qelUT_CP, &rect, nullptr, mapId, name);
  if (mask.Has(qelUT_WP)) n += m_store->QueryPoints(list, qelUT_WP, 0, mapId, &rect, nullptr, 0, -1);
  return n;
}

// ---- Orderings by time ------------------------------------------------------

int qelComparePointTime(const qelWayPoint_C* a, const qelWayPoint_C* b) {
  uint32_t ah = 0, al = 0, bh = 0, bl = 0;
  // A null point counts as untimed, since the && stops before GetLogTime is called on it.
  bool aTimed = a && a->GetLogTime(&ah, &al, nullptr);
  bool bTimed = b && b->GetLogTime(&bh, &bl, nullptr);
  // Two untimed points are equal: anything else would be no ordering.
  if (!aTimed && !bTimed) return 0;
  // Exactly one of the two can be untimed from here on, and the timed one sorts first: timed a
  // against untimed b gives -1, the reverse gives 1.
  if (!bTimed) return -1;
  if (!aTimed) return 1;
  return kyCompareTime(ah, al, bh, bl);
}

int qelComparePOITime(qelPOI_C* a, qelPOI_C* b) {
  return qelrec::CompareTimes(a, b);
}

// ---- Script arrays for the map pages ----------------------------------------

int qelProj_C::WriteMarkersJS(kyWStr_C* text, const kyWChar* mediaBase, bool chinaOffset, int mediaKind) {
  // While the project is not open the query adds nothing, and the text still receives a complete
  // empty array "[]" with a result of 0.
  if (!text) return 0;
  kyPtrList_C list;
  QueryPOIs(&list, nullptr, kyGeoQuad_C());
  std::vector<qelPOI_C*> pois;
  pois.reserve(static_cast<size_t>(list.GetCount()));
  for (kyPtrNode_S* pos = list.GetHeadPosition(); pos;) pois.push_back(static_cast<qelPOI_C*>(list.GetNext(pos)));
  // Each comparison reads two times; many POIs stay in table order.
  if (pois.size() >= 2 && pois.size() < 60) std::stable_sort(pois.begin(), pois.end(), qelPOITimeLess);
  text->Append(u"[");
  int n = 0;
  kyWStr_C marker;
  for (qelPOI_C* poi : pois) {
    // Skipping comes before the counter is touched, so a POI at an invalid position leaves no
    // stray comma and is not counted.
    if (!IsValidLonLat(poi->fRealLong, poi->fRealLati)) continue;
    poi->GetMarkerJS(&marker, mediaBase, chinaOffset, mediaKind, nullptr);
    // The comma goes before each object but the first: with three markers n is 0, 1 and 2 here,
    // which gives two commas and a final count of 3.
    if (n++ > 0) text->Append(u",");
    text->AppendStr(marker);
  }
  text->Append(u"]");
  return n;
}

int qelProj_C::WriteLinesJS(kyWStr_C* text, bool chinaOffset) {
  if (!text) return 0;
  kyPtrList_C list;
  QueryLines(&list, nullptr, true);
  std::vector<qelLine_C*> lines;
  lines.reserve(static_cast<size_t>(list.GetCount()));
  for (kyPtrNode_S* pos = list.GetHeadPosition(); pos;) lines.push_back(static_cast<qelLine_C*>(list.GetNext(pos)));
  // Lines are sorted whatever their number, unlike the POIs above. The sort is stable, so lines
  // that compare as equal keep the order of the query.
  if (lines.size() > 1) std::stable_sort(lines.begin(), lines.end(), qelLineTimeLess);
  text->Append(u"[");
  int n = 0;
  kyWStr_C object;
  for (qelLine_C* line : lines) {
    // A line without points has no path to draw.
    if (!line->GetFirstPoint()) continue;
    line->GetLineJS(&object, chinaOffset, true);
    if (n++ > 0) text->Append(u",");
    text->AppendStr(object);
  }
  text->Append(u"]");
  return n;
}
