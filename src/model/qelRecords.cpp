/*
 * Changes and reads the positions, links, sizes and corners of project records held in memory. The
 * setters share one pattern: compare first, return false when nothing differs, otherwise assign
 * the fields together and call Save at most once. Where there is a save flag, clearing it leaves
 * the row unwritten, so a caller can gather several changes before saving. Links are stored as ids
 * and resolved through the store on each call, so their results need a null check.
 */
#include "qelRecords.h"

#include "qelObjStore.h"

// ---- qelObj_C -------------------------------------------------------------
// GetStore, Save and the lookups through the store are with the store
// (qelStore.cpp).

bool qelObj_C::SetUserFlag(uint8_t flag, bool save) { return i_Set(fUserFlag, flag, save); }

bool qelObj_C::i_SetText(const kyWChar*& field, const kyWChar* text, bool save) {
  return i_Set(field, i_Intern(text), save);
}

// ---- qelCP_C --------------------------------------------------------------

qelMap_C* qelCP_C::GetMap() const { return static_cast<qelMap_C*>(i_LookupLive(qelUT_Map, fParentID)); }

bool qelCP_C::SetPixel(const kyIntPoint_S& p, bool save) {
  if (fPosX == p.x && fPosY == p.y) return false;
  fPosX = p.x;
  fPosY = p.y;
  if (save) Save();
  return true;
}

bool qelCP_C::SetCoord(const kyGeoPoint_S& p, bool save) {
  if (fLongitude == p.lon && fLatitude == p.lat) return false;
  fLongitude = p.lon;
  fLatitude = p.lat;
  if (save) Save();
  return true;
}

// ---- qelPOI_C -------------------------------------------------------------

bool qelPOI_C::SetCoord(const kyGeoPoint_S& p, bool save) {
  if (fRealLong == p.lon && fRealLati == p.lat && fAltitude == p.alt) return false;
  fRealLong = p.lon;
  fRealLati = p.lat;
  fAltitude = p.alt;
  if (save) Save();
  return true;
}

bool qelPOI_C::SetMapPos(const kyIntPoint_S& p, bool save) {
  if (mapX == p.x && mapY == p.y) return false;
  mapX = p.x;
  mapY = p.y;
  if (save) Save();
  return true;
}

// ---- qelWayPoint_C --------------------------------------------------------

bool qelWayPoint_C::SetCoord(const kyGeoPoint_S& p, bool save) {
  // An unchanged position returns before the level check, so deferred levels stay deferred.
  if (fLongitude == p.lon && fLatitude == p.lat && fAltitude == p.alt) return false;
  if (lodValue != lodValue) ResolveLevel();  // deferred levels follow the old position
  fLongitude = p.lon;
  fLatitude = p.lat;
  fAltitude = p.alt;
  if (save) Save();
  return true;
}

// Needs no ResolveLevel, unlike SetCoord: the level of detail is measured in longitude and
// latitude, not in map position.
bool qelWayPoint_C::SetMapPos(const kyIntPoint_S& p, bool save) {
  if (fPosX == p.x && fPosY == p.y) return false;
  fPosX = p.x;
  fPosY = p.y;
  if (save) Save();
  return true;
}

// The cast is unchecked: the user type given to the lookup must be the one belonging to the class,
// here and in the two lookups below.
qelLine_C* qelWayPoint_C::GetLine() const { return static_cast<qelLine_C*>(i_LookupLive(qelUT_Line, fParentID)); }

qelMap_C* qelWayPoint_C::GetMap() const { return static_cast<qelMap_C*>(i_LookupLive(qelUT_Map, fMapID)); }

qelGPSLog_C* qelWayPoint_C::GetGPSLog() const {
  return static_cast<qelGPSLog_C*>(i_LookupLive(qelUT_GPSLog, fGPSLogID));
}

bool qelWayPoint_C::GetLogTime(uint32_t* high, uint32_t* low, double* speed) const {
  qelGPSLog_C* log = GetGPSLog();
  if (!log) return false;
  if (high) *high = log->fGPSTime1;
  if (low) *low = log->fGPSTime2;
  if (speed) *speed = log->fGPSSpeed;
  return true;
}

bool qelWayPoint_C::GetGSensor(double* x, double* y, double* z) const {
  qelGPSLog_C* log = GetGPSLog();
  if (!log) return false;
  if (x) *x = log->fGSensorX;
  if (y) *y = log->fGSensorY;
  if (z) *z = log->fGSensorZ;
  // False has two meanings: without a sample the outputs are untouched, while a sample of 0.0,
  // 0.0, 0.0 has already been written to them.
  return log->fGSensorX != 0.0 || log->fGSensorY != 0.0 || log->fGSensorZ != 0.0;
}

// ---- qelMap_C -------------------------------------------------------------

void qelMap_C::GetBounds(kyGeoQuad_C* quad) const {
  if (!quad) return;
  *quad = kyGeoQuad_C();
  // Must come before the IsGeoRef test, which is also true for the world map and would let its own
  // corner fields be used. Without a store or project the quad stays as just reset.
  if (IsGlobal()) {
    // The world map covers the whole project.
    qelObjStore_I* store = GetObjStore();
    if (qelObjProj_I* proj = store ? store->GetObjProj() : nullptr) proj->GetBounds(quad);
    return;
  }
  if (!IsGeoRef()) return;
  quad->SetCorners(fMapLBLong, fMapLBLati, fMapLULong, fMapLULati, fMapRULong, fMapRULati, fMapRBLong,
                   fMapRBLati);
}

bool qelMap_C::SetSize(const kyIntPoint_S& size) {
  qelObjStore_I* store = GetObjStore();
  if (!store || !store->IsOpen()) return false;
  // False therefore means either an unchanged size or no open store; the fields are untouched in
  // both cases.
  if (fMapWidth == size.x && fMapHeight == size.y) return false;
  fMapWidth = size.x;
  fMapHeight = size.y;
  Save();
  return true;
}

// Leaves fBeCal alone, so on an uncalibrated, non-global map GetBounds still gives an unset quad
// afterwards.
bool qelMap_C::SetCorners(const kyGeoQuad_C& quad, bool save) {
  const kyGeoPoint_S* c = quad.corner;
  if (fMapLBLong == c[0].lon && fMapLBLati == c[0].lat && fMapLULong == c[1].lon && fMapLULati == c[1].lat &&
      fMapRULong == c[2].lon && fMapRULati == c[2].lat && fMapRBLong == c[3].lon && fMapRBLati == c[3].lat)
    return false;
  fMapLBLong = c[0].lon;
  fMapLBLati = c[0].lat;
  fMapLULong = c[1].lon;
  fMapLULati = c[1].lat;
  fMapRULong = c[2].lon;
  fMapRULati = c[2].lat;
  fMapRBLong = c[3].lon;
  fMapRBLati = c[3].lat;
  if (save) Save();
  return true;
}

// ---- qelVP_C --------------------------------------------------------------

bool qelVP_C::SetPOIID(int32_t id, bool clear, bool save) {
  bool changed = false;
  // Dropping the other link counts as a change by itself: with fPOIID 3 and fWPID 7, SetPOIID(3,
  // true, true) sets fWPID to 0, saves once and returns true. Without clear, both links can stay
  // set.
  if (clear && fWPID != 0) {
    fWPID = 0;
    changed = true;
  }
  if (fPOIID != id) {
    fPOIID = id;
    changed = true;
  }
  if (changed && save) Save();
  return changed;
}

bool qelVP_C::SetWPID(int32_t id, bool clear, bool save) {
  bool changed = false;
  if (clear && fPOIID != 0) {
    fPOIID = 0;
    changed = true;
  }
  if (fWPID != id) {
    fWPID = id;
    changed = true;
  }
  if (changed && save) Save();
  return changed;
}
