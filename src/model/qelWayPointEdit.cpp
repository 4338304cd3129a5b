// Track point editing: inserting, prepending, logging, deleting and moving
// single points of a line's chain. Each keeps the chain, the line's first and
// last ids, the line index and the project bounds consistent and writes every
// changed record at once.
#include <vector>

#include "qelLineSeg.h"
#include "qelObjStore.h"
#include "qelRecords.h"

namespace {

qelObjStore_I* i_StoreOf(qelProj_C* proj) {
  qelObjProj_I* owner = qelObjProjOf(proj);
  return owner ? owner->GetObjStore() : nullptr;
}

// A new slot may be a reused one: its in-memory node link is stale.
qelWayPoint_C* i_NewPoint(qelObjStore_I* store, qelLine_C* line, const kyIntPoint_S& pos, const kyGeoPoint_S& coord,
                          qelMap_C* map, qelWayPoint_C* next, double temperature, double mbar, double bpm, double rpm,
                          int32_t order, const qelGPSLog_C* log = nullptr) {
  qelWayPoint_C* p =
      store->CreateWayPoint(qelUT_WP, line, pos, coord, map, next, log, order, temperature, mbar, bpm, rpm);
  if (p) {
    p->segNode = nullptr;
    // Shown at every zoom level until the line's levels are computed again.
    p->lodValue = 0.0;
  }
  return p;
}

void i_AddSample(qelObjStore_I* store, qelWayPoint_C* p, uint32_t timeHigh, uint32_t timeLow, double speed, double gx,
                 double gy, double gz) {
  if (!p) return;
  qelGPSLog_C* log = store->CreateGPSLog(qelUT_GPSLog, timeHigh, timeLow, speed, gx, gy, gz);
  if (log) p->SetGPSLogID(log->fID, true);
}

}  // namespace

qelWayPoint_C* qelLine_C::InsertPointAfter(qelProj_C* proj, qelLine_C* line, const kyIntPoint_S& pos,
                                           const kyGeoPoint_S& coord, qelMap_C* map, qelWayPoint_C* after,
                                           double temperature, double mbar, double bpm, double rpm, int32_t order,
                                           const qelGPSLog_C* log) {
  qelObjStore_I* store = i_StoreOf(proj);
  if (!store || !line) return nullptr;
  if (!map && !coord.IsValid()) return nullptr;
  if (!map) map = qelObjProjOf(proj)->GetWorldMap();
  // Deferred levels are those of the chain as it is before the change.
  line->EnsureZoomLevels();
  qelWayPoint_C* following = nullptr;
  if (after)
    following = after->GetNext(-1);
  else
    after = line->GetLastPoint();
  qelWayPoint_C* p = i_NewPoint(store, line, pos, coord, map, following, temperature, mbar, bpm, rpm, order, log);
  if (!p) return nullptr;
  bool lineChanged = false;
  if (after)
    after->SetNextID(p->fID, true);
  else
    lineChanged = line->Set1stWPID(p->fID, false);
  if (!following) lineChanged = line->SetLstWPID(p->fID, false) || lineChanged;
  line->IndexInsertPoint(p, after);
  if (lineChanged) line->Save();
  return p;
}

qelWayPoint_C* qelLine_C::PrependPoint(qelProj_C* proj, qelLine_C* line, const kyIntPoint_S& pos,
                                       const kyGeoPoint_S& coord, qelMap_C* map, double temperature, double mbar,
                                       double bpm, double rpm, int32_t order) {
  qelObjStore_I* store = i_StoreOf(proj);
  if (!store || !line) return nullptr;
  if (line->f1stWPID == 0)
    return InsertPointAfter(proj, line, pos, coord, map, nullptr, temperature, mbar, bpm, rpm, order);
  if (!map) map = qelObjProjOf(proj)->GetWorldMap();
  line->EnsureZoomLevels();
  qelWayPoint_C* p =
      i_NewPoint(store, line, pos, coord, map, line->GetFirstPoint(), temperature, mbar, bpm, rpm, order);
  if (!p) return nullptr;
  line->Set1stWPID(p->fID, false);
  line->IndexInsertPoint(p, nullptr);
  line->Save();
  return p;
}

int qelLine_C::AppendLoggedPoints(qelProj_C* proj, qelLine_C* line, const qelLoggedFix_S* fixes, int count,
                                  qelWayPoint_C** created) {
  for (int i = 0; created && i < count; ++i) created[i] = nullptr;
  qelObjStore_I* store = i_StoreOf(proj);
  if (!store || !line || !fixes || count <= 0) return 0;
  qelMap_C* map = qelObjProjOf(proj)->GetWorldMap();
  line->EnsureZoomLevels();

  // Every slot first, so that each row is written once, already naming the
  // next point: linking afterwards would rewrite every row.
  struct Slot {
    qelWayPoint_C* point;
    bool reused;
    int fix;
  };
  std::vector<Slot> slots;
  slots.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const qelLoggedFix_S& f = fixes[i];
    if (!f.coord.IsValid()) continue;
    bool reused = false;
    qelWayPoint_C* p = store->NewWayPoint(qelUT_WP, line, f.pos, f.coord, map, nullptr, nullptr, f.order,
                                          f.temperature, f.mbar, f.bpm, f.rpm, &reused);
    if (!p) break;
    p->segNode = nullptr;
    p->lodValue = 0.0;
    if (!slots.empty()) slots.back().point->SetNextID(p->fID, false);
    slots.push_back({p, reused, i});
  }

  size_t written = 0;
  for (; written < slots.size(); ++written) {
    const Slot& s = slots[written];
    const qelLoggedFix_S& f = fixes[s.fix];
    // The next fix was read long ago, and each row's writing pushes it out
    // of the caches: it is fetched while this row is written.
    if (written + 1 < slots.size()) {
      const char* next = reinterpret_cast<const char*>(&fixes[slots[written + 1].fix]);
      __builtin_prefetch(next);
      __builtin_prefetch(next + sizeof(qelLoggedFix_S) - 1);
    }
    bool logReused = false;
    qelGPSLog_C* log =
        store->NewGPSLog(qelUT_GPSLog, f.timeHigh, f.timeLow, f.speed, f.gx, f.gy, f.gz, &logReused);
    s.point->SetGPSLogID(log ? log->fID : 0, false);
    if (!store->WriteNew(s.point, s.reused)) {
      if (log) store->DropNew(log, logReused);
      break;
    }
    // Without its sample the point stays, as with a single logged point.
    if (log && !store->WriteNew(log, logReused)) {
      store->DropNew(log, logReused);
      s.point->SetGPSLogID(0, true);
    }
  }
  // The slots of rows not written go back, the newest first.
  for (size_t k = slots.size(); k > written; --k) store->DropNew(slots[k - 1].point, slots[k - 1].reused);
  if (written == 0) return 0;
  qelWayPoint_C* last = slots[written - 1].point;
  // Its row named a point that was given back.
  if (last->fNextID != 0) last->SetNextID(0, true);

  qelWayPoint_C* prev = line->GetLastPoint();
  bool lineChanged = false;
  if (prev)
    prev->SetNextID(slots[0].point->fID, true);
  else
    lineChanged = line->Set1stWPID(slots[0].point->fID, false);
  for (size_t k = 0; k < written; ++k) {
    qelWayPoint_C* p = slots[k].point;
    // The index takes each point as the end of the chain, as when appended alone.
    const int32_t link = p->fNextID;
    p->fNextID = 0;
    line->IndexInsertPoint(p, prev);
    p->fNextID = link;
    prev = p;
    if (created) created[slots[k].fix] = p;
  }
  lineChanged = line->SetLstWPID(last->fID, false) || lineChanged;
  if (lineChanged) line->Save();
  return static_cast<int>(written);
}

qelWayPoint_C* qelLine_C::AddLoggedPoint(qelProj_C* proj, qelLine_C* line, const kyIntPoint_S& pos,
                                         const kyGeoPoint_S& coord, qelMap_C* map, uint32_t timeHigh, uint32_t timeLow,
                                         double speed, qelWayPoint_C* after, double temperature, double mbar,
                                         double bpm, double rpm, int32_t order, double gx, double gy, double gz) {
  if (!map && line && (!after || after == line->GetLastPoint())) {
    // At the end: each row written once.
    qelLoggedFix_S fix;
    fix.pos = pos;
    fix.coord = coord;
    fix.timeHigh = timeHigh;
    fix.timeLow = timeLow;
    fix.speed = speed;
    fix.temperature = temperature;
    fix.mbar = mbar;
    fix.bpm = bpm;
    fix.rpm = rpm;
    fix.order = order;
    fix.gx = gx;
    fix.gy = gy;
    fix.gz = gz;
    qelWayPoint_C* created = nullptr;
    AppendLoggedPoints(proj, line, &fix, 1, &created);
    return created;
  }
  // The sample's slot first, so that the point's row is written once,
  // already naming it (as AppendLoggedPoints does).
  qelObjStore_I* store = i_StoreOf(proj);
  bool logReused = false;
  qelGPSLog_C* log = store && line && (map || coord.IsValid())
                         ? store->NewGPSLog(qelUT_GPSLog, timeHigh, timeLow, speed, gx, gy, gz, &logReused)
                         : nullptr;
  qelWayPoint_C* p = InsertPointAfter(proj, line, pos, coord, map, after, temperature, mbar, bpm, rpm, order, log);
  if (!p) {
    if (log) store->DropNew(log, logReused);
    return nullptr;
  }
  // Without its sample the point stays, as when appended.
  if (log && !store->WriteNew(log, logReused)) {
    store->DropNew(log, logReused);
    p->SetGPSLogID(0, true);
  }
  return p;
}

qelWayPoint_C* qelLine_C::PrependLoggedPoint(qelProj_C* proj, qelLine_C* line, const kyIntPoint_S& pos,
                                             const kyGeoPoint_S& coord, qelMap_C* map, uint32_t timeHigh,
                                             uint32_t timeLow, double speed, double temperature, double mbar,
                                             double bpm, double rpm, int32_t order, double gx, double gy, double gz) {
  qelWayPoint_C* p = PrependPoint(proj, line, pos, coord, map, temperature, mbar, bpm, rpm, order);
  if (p) i_AddSample(i_StoreOf(proj), p, timeHigh, timeLow, speed, gx, gy, gz);
  return p;
}

void qelWayPoint_C::Delete() {
  qelObjStore_I* store = GetObjStore();
  if (!store) return;
  if (qelGPSLog_C* log = GetGPSLog()) store->DeleteObject(log);
  if (qelLine_C* line = GetLine()) {
    line->EnsureZoomLevels();
    qelWayPoint_C* prev = GetPrev(-1);
    qelWayPoint_C* next = GetNext(-1);
    bool wasLast = line->fLstWPID == fID;
    line->IndexRemovePoint(this);
    if (prev) {
      prev->SetNextID(next ? next->fID : 0, true);
    } else {
      line->Set1stWPID(next ? next->fID : 0, false);
      uint32_t high, low, nextHigh, nextLow;
      // The line's start time follows its new first point.
      if (next && line->GetTime(&high, &low) && next->GetLogTime(&nextHigh, &nextLow, nullptr))
        line->SetTime(nextHigh, nextLow);
    }
    if (wasLast) line->SetLstWPID(prev ? prev->fID : 0, false);
    if (!prev || wasLast) line->Save();
  }
  store->DeleteObject(this);
}

void qelWayPoint_C::DeleteWithSample(qelObjStore_I* store) {
  if (!store) return;
  if (fGPSLogID != 0) {
    qelObj_C* log = store->GetObject(qelUT_GPSLog, fGPSLogID);
    if (log && !log->IsFree()) store->DeleteObject(log);
  }
  store->DeleteObject(this);
}

void qelWayPoint_C::MoveTo(kyGeoPoint_S* coord) {
  qelObjStore_I* store = GetObjStore();
  if (!store || !coord) return;
  if (lodValue != lodValue) ResolveLevel();
  lodValue = 0.0;
  const kyGeoPoint_S old = GetCoord();
  if (coord->alt <= 0.0) coord->alt = fAltitude;
  const kyGeoPoint_S now = *coord;
  bool boundsStale = false;
  qelLine_C* line = GetLine();
  qelLineSeg_C* node = nullptr;
  qelLineSeg_C* prevNode = nullptr;
  if (line && line->LocatePoint(this, &node, &prevNode)) {
    qelWayPoint_C* prev = GetPrev(-1);
    qelWayPoint_C* next = GetNext(-1);
    auto d = [](const kyGeoPoint_S& a, const kyGeoPoint_S& b) { return kyGeoPointDistanceKm(a, b); };
    // Each node takes the change of the steps it holds.
    double len = node->GetLength();
    if (next) len += d(now, next->GetCoord()) - d(old, next->GetCoord());
    if (prev && this != node->firstPoint) len += d(prev->GetCoord(), now) - d(prev->GetCoord(), old);
    node->SetLength(len, true);
    if (prevNode && prev)
      prevNode->SetLength(prevNode->GetLength() + d(prev->GetCoord(), now) - d(prev->GetCoord(), old), true);

    // Boxes: one the old position touched may shrink; otherwise grow them.
    if (node->AddGeoPosition(old.lon, old.lat, false)) {
      node->MarkStale();
      boundsStale = true;
    } else {
      for (qelLineSeg_C* n = node; n && n->boxFresh; n = n->parent) {
        if (!n->AddPosition(fPosX, fPosY, now.lon, now.lat, true)) break;
        if (n == line->GetSegRoot()) {
          if (n->parent) n->parent->boxFresh = 0;
          boundsStale = true;
          break;
        }
      }
    }
    if (prevNode) {
      if (prevNode->AddGeoPosition(old.lon, old.lat, false)) {
        prevNode->MarkStale();
        boundsStale = true;
      } else {
        prevNode->AddPosition(fPosX, fPosY, now.lon, now.lat, true);
      }
    }
  }
  SetCoord(now, true);
  if (boundsStale) {
    if (qelObjProj_I* proj = store->GetObjProj()) {
      kyGeoQuad_C quad;
      proj->GetBounds(&quad);
    }
  }
}

void qelWayPoint_C::MoveAfter(qelWayPoint_C* after) {
  if (after == this) return;
  if (after && after->fParentID != fParentID) return;
  qelLine_C* line = GetLine();
  if (!GetObjStore() || !line || line->f1stWPID == line->fLstWPID) return;
  line->EnsureZoomLevels();
  qelWayPoint_C* prev = GetPrev(-1);
  qelWayPoint_C* next = GetNext(-1);
  line->IndexRemovePoint(this);
  bool lineChanged = false;
  // Out of the chain...
  if (prev) {
    prev->SetNextID(next ? next->fID : 0, true);
    if (!next) lineChanged = line->SetLstWPID(prev->fID, false);
  } else {
    lineChanged = line->Set1stWPID(next ? next->fID : 0, false);
  }
  // ...and back in after `after`, or first.
  qelWayPoint_C* following = after ? after->GetNext(-1) : line->GetFirstPoint();
  if (after)
    after->SetNextID(fID, true);
  else
    lineChanged = line->Set1stWPID(fID, false) || lineChanged;
  SetNextID(following ? following->fID : 0, true);
  if (!following) lineChanged = line->SetLstWPID(fID, false) || lineChanged;
  if (lineChanged) line->Save();
  line->IndexInsertPoint(this, after);
}
