// Raster map records (corners, calibration, grid values, order, what belongs
// to a map, overlapping maps) and calibration points.
#include "qelRecordUtil.h"

namespace {

// Compares the doubles exactly and reports a change without writing the row, so a caller can set
// several corners and save once at the end.
bool i_SetCorner(double& field, double value) {
  if (field == value) return false;
  field = value;
  return true;
}

}  // namespace

// ---- qelMap_C ---------------------------------------------------------------

qelMap_C* qelMap_C::GetParent() const { return static_cast<qelMap_C*>(i_LookupLive(qelUT_Map, fParentID)); }

// Without a store, i_Intern would hand back the caller's own pointer instead of a pooled copy, so
// the name is not set then.
bool qelMap_C::SetName(const kyWChar* text) { return GetObjStore() ? SetName(text, true) : false; }

bool qelMap_C::SetFile(const kyWChar* text) { return GetObjStore() ? SetFile(text, true) : false; }

// Corners and flag are set in memory first, so a calibration costs this map at most one row write.
// An invalid quad removes the calibration: corners go to 0 and the flag is cleared.
void qelMap_C::Calibrate(const kyGeoQuad_C& quad) {
  qelObjStore_I* store = GetObjStore();
  if (!store) return;
  if (quad.IsValid()) {
    bool changed = SetCorners(quad, false);
    // The setter stands left of the || so that it still runs when the corners have already
    // changed; the other way round it would be skipped.
    changed = SetBeCal(1, false) || changed;
    if (changed) Save();
    qelObjProj_I* proj = store->GetObjProj();
    // The world map only grows here; the branch that removes a calibration does not shrink it
    // again.
    if (qelMap_C* world = proj ? proj->GetWorldMap() : nullptr) world->ExtendCorners(quad, true);
  } else {
    bool changed = SetCorners(kyGeoQuad_C(0, 0, 0, 0, 0, 0, 0, 0), false);
    changed = SetBeCal(0, false) || changed;
    if (changed) Save();
  }
  // Calibrated maps count in the project bounds.
  if (qelObjProj_I* proj = store->GetObjProj()) proj->MarkBoundsStale();
}

// Returns whether a corner or the flag changed. With save false the change stays in memory and the
// caller has to write the row.
bool qelMap_C::ExtendCorners(const kyGeoQuad_C& quad, bool save) {
  // An unset quad has nothing to add.
  if (!GetObjStore() || !quad.min.IsValid() || !quad.max.IsValid()) return false;
  bool changed = false;
  // Without a georeference the quad is taken over whole. Growing from corners cleared to 0 would
  // pull in longitude 0: a quad from 10 to 12 would give 0 to 12.
  if (!IsGeoRef()) {
    changed = i_SetCorner(fMapLBLong, quad.min.lon);
    changed = i_SetCorner(fMapLULong, quad.min.lon) || changed;
    changed = i_SetCorner(fMapLBLati, quad.min.lat) || changed;
    changed = i_SetCorner(fMapRBLati, quad.min.lat) || changed;
    changed = i_SetCorner(fMapRULong, quad.max.lon) || changed;
    changed = i_SetCorner(fMapRBLong, quad.max.lon) || changed;
    changed = i_SetCorner(fMapRULati, quad.max.lat) || changed;
    changed = i_SetCorner(fMapLULati, quad.max.lat) || changed;
    changed = SetBeCal(1, false) || changed;
  } else {
    // Each edge is held by two corner fields, so both move together. With longitudes 10 to 12, a
    // quad from 11 to 13 leaves the left edge alone and moves the right one to 13.
    if (quad.min.lon < fMapLBLong) changed = (fMapLBLong = fMapLULong = quad.min.lon, true);
    if (quad.min.lat < fMapLBLati) changed = (fMapLBLati = fMapRBLati = quad.min.lat, true);
    if (quad.max.lon > fMapRULong) changed = (fMapRULong = fMapRBLong = quad.max.lon, true);
    if (quad.max.lat > fMapRULati) changed = (fMapRULati = fMapLULati = quad.max.lat, true);
  }
  if (changed && save) Save();
  return changed;
}

// Leaves the project bounds as they are, whereas Calibrate marks them stale.
void qelMap_C::ClearCorners(bool save) {
  if (!GetObjStore()) return;
  bool changed = SetCorners(kyGeoQuad_C(0, 0, 0, 0, 0, 0, 0, 0), false);
  changed = SetBeCal(0, false) || changed;
  if (changed && save) Save();
}

kyGeoQuad_C qelMap_C::GetCornerQuad() const {
  return kyGeoQuad_C(fMapLBLong, fMapLBLati, fMapLULong, fMapLULati, fMapRULong, fMapRULati, fMapRBLong,
                     fMapRBLati);
}

// Writes the row even when the four values are unchanged, unlike the setters with a save flag.
void qelMap_C::SetGrid(uint8_t level, uint16_t gridSize, int32_t width, int32_t height) {
  if (!GetObjStore()) return;
  fMapLevel = level;
  fMapGSize = gridSize;
  fMapWidth = width;
  fMapHeight = height;
  Save();
}

void qelMap_C::GetGrid(uint8_t* level, uint16_t* gridSize, int32_t* width, int32_t* height) const {
  if (level) *level = fMapLevel;
  if (gridSize) *gridSize = fMapGSize;
  if (width) *width = fMapWidth;
  if (height) *height = fMapHeight;
}

// Both maps must have the same parent, because the order is kept among siblings; the queried list
// is that parent's child maps.
void qelMap_C::MoveAfter(qelMap_C* after) {
  qelObjStore_I* store = GetObjStore();
  if (!store || after == this || (after && after->fParentID != fParentID)) return;
  kyPtrList_C siblings;
  store->QueryByRef(&siblings, qelUT_Map, qelUT_Map, fParentID);
  qelrec::MoveAmongSiblings(siblings, this, after);
}

int qelMap_C::QueryChildMaps(kyPtrList_C* list) const {
  qelObjStore_I* store = GetObjStore();
  return store ? store->QueryByRef(list, qelUT_Map, qelUT_Map, fID) : 0;
}

int qelMap_C::QueryPOIs(kyPtrList_C* list) const {
  qelObjStore_I* store = GetObjStore();
  return store ? store->QueryByRef(list, qelUT_POI, qelUT_Map, fID) : 0;
}

int qelMap_C::QueryCPs(kyPtrList_C* list) const {
  qelObjStore_I* store = GetObjStore();
  return store ? store->QueryByRef(list, qelUT_CP, qelUT_Map, fID) : 0;
}

int qelMap_C::QueryLines(kyPtrList_C* list) const {
  qelObjStore_I* store = GetObjStore();
  return store ? store->QueryLineRows(list, qelUT_Line, 0, 0, false, fID, nullptr) : 0;
}

int qelMap_C::QueryPoints(kyPtrList_C* list, int level) const {
  qelObjStore_I* store = GetObjStore();
  if (!store || !list) return 0;
  // A level outside 0 to 17 turns the zoom filter off and lists every point of the map.
  if (level < 0 || level > 17) return store->QueryByRef(list, qelUT_WP, qelUT_Map, fID);
  kyPtrList_C points;
  store->QueryByRef(&points, qelUT_WP, qelUT_Map, fID);
  int n = 0;
  for (kyPtrNode_S* pos = points.GetHeadPosition(); pos;) {
    auto* p = static_cast<qelWayPoint_C*>(points.GetNext(pos));
    int zoom = p->GetMinZoom();
    // At level 5 a point with minimum zoom 3 is listed; one with 7 or with -1 is not.
    if (zoom != -1 && zoom <= level && list->AddTail(p)) ++n;
  }
  return n;
}

int qelMap_C::QueryOverlapping(kyPtrList_C* list, const kyGeoQuad_C& quad) const {
  qelObjStore_I* store = GetObjStore();
  if (!store || !list) return 0;
  kyPtrList_C maps;
  if (store->QueryMaps(&maps, qelUT_Map, 1, 2, nullptr, 0) == 0) return 0;
  // Only a global map asked without a valid quad skips the area test; another map then falls back
  // to its own corners.
  const bool all = !quad.IsValid() && IsGlobal();
  const kyGeoQuad_C area = quad.IsValid() ? quad : GetCornerQuad();
  int n = 0;
  for (kyPtrNode_S* pos = maps.GetHeadPosition(); pos;) {
    auto* m = static_cast<qelMap_C*>(maps.GetNext(pos));
    if (m == this) continue;
    kyGeoQuad_C bounds;
    m->GetBounds(&bounds);
    // Counts just the maps that were really appended, so a failed AddTail does not inflate the
    // result.
    if ((all || area.Intersects(bounds)) && list->AddTail(m)) ++n;
  }
  return n;
}

// ---- Calibration points -----------------------------------------------------

bool qelCP_C::SetName(const kyWChar* text) { return GetObjStore() ? SetName(text, true) : false; }

// Pixel and coordinate are saved separately, so changing both writes the row twice.
void qelCP_C::SetPoint(const kyIntPoint_S& pixel, const kyGeoPoint_S& coord) {
  SetPixel(pixel, true);
  SetCoord(coord, true);
}

// The freed slot may go to the next new record, so the pointer must not be used afterwards.
void qelCP_C::Delete() {
  if (qelObjStore_I* store = GetObjStore()) store->DeleteObject(this);
}
