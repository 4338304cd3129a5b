#include "trackUndo.h"

#include <algorithm>

#include "CDestMgr.h"
#include "CEventTrigger.h"
#include "CPhoto.h"
#include "CPhotoManager.h"
#include "CProjectMgr.h"
#include "kyPtrList.h"
#include "qelProj.h"
#include "qelRecords.h"

namespace {

const kyIntPoint_S kUnsetPos(-1, -1);

}  // namespace

// ---- Id maps ------------------------------------------------------------------

void trackIdMap_C::Put(int32_t recordedId, const qelObj_C* obj)
{
  if (recordedId < 0)
    return;
  if (obj)
    m_map[recordedId] = obj->GetKey();
  else
    m_map.erase(recordedId);
}

qelObj_C* trackIdMap_C::Get(int32_t recordedId) const
{
  auto it = m_map.find(recordedId);
  if (it == m_map.end())
    return nullptr;
  qelObj_C* obj = qelResolve(it->second);
  return obj && obj->GetUserType() == m_type ? obj : nullptr;
}

trackIdMap_C& g_UndoLineMap()
{
  static trackIdMap_C map(qelUT_Line);
  return map;
}

trackIdMap_C& g_UndoPlaceMarkMap()
{
  static trackIdMap_C map(qelUT_POI);
  return map;
}

trackIdMap_C& g_UndoWayPointMap()
{
  static trackIdMap_C map(qelUT_WP);
  return map;
}

void trackForgetHistory()
{
  ClearUndoHistory();
  g_UndoLineMap().Clear();
  g_UndoPlaceMarkMap().Clear();
  g_UndoWayPointMap().Clear();
}

void trackFireModified(int32_t sender, int32_t kind, const qelObj_C* record, int32_t id)
{
  evDBModified_S ev{kind, record ? record->GetKey() : qelObjKey_S(), id};
  CEventTrigger::g_EventTrigger().Fire<DBModified>(sender, ev);
}

// ---- Track point snapshot -------------------------------------------------------

WayPointSnapshot_S::WayPointSnapshot_S(qelWayPoint_C* point)
{
  if (!point)
    return;
  before = point->GetCoord();
  minZoom = point->GetMinZoom();
  double s = 0;
  hasLogTime = point->GetLogTime(&timeHigh, &timeLow, &s);
  speed = hasLogTime ? s : 0;
  pointId = point->GetID();
  mapPos = point->GetMapPos();
  mapId = point->GetMapID();
  order = point->GetOrder();
  temperature = point->GetTemperature();
  mbar = point->GetMBar();
  bpm = point->GetBPM();
  rpm = point->GetRPM();
  if (hasLogTime)
    point->GetGSensor(&gx, &gy, &gz);
  qelLine_C* line = point->GetLine();
  lineId = line ? line->GetID() : -1;
  g_UndoWayPointMap().Put(pointId, point);
  if (line)
    g_UndoLineMap().Put(lineId, line);
}

qelWayPoint_C* WayPointSnapshot_S::GetCurrent() const
{
  return static_cast<qelWayPoint_C*>(g_UndoWayPointMap().Get(pointId));
}

void WayPointSnapshot_S::RestoreBefore()
{
  if (qelWayPoint_C* p = GetCurrent()) {
    after = p->GetCoord();
    kyGeoPoint_S to = before;
    p->MoveTo(&to);
  }
}

void WayPointSnapshot_S::RestoreAfter()
{
  if (qelWayPoint_C* p = GetCurrent()) {
    before = p->GetCoord();
    kyGeoPoint_S to = after;
    p->MoveTo(&to);
  }
}

void WayPointSnapshot_S::DeleteCurrent()
{
  if (qelWayPoint_C* p = GetCurrent())
    p->Delete();
}

qelWayPoint_C* WayPointSnapshot_S::Recreate(qelWayPoint_C* anchor)
{
  qelProj_C* proj = prjActiveProj();
  if (!proj)
    return nullptr;
  qelLine_C* line = static_cast<qelLine_C*>(g_UndoLineMap().Get(lineId));
  if (!line)
    return nullptr;
  // An anchor of another track cannot place the point: start the track then.
  if (anchor && anchor->GetParentID() != line->GetID())
    anchor = nullptr;
  // A map deleted since is no map: the world map then. The world map goes
  // as none, which lets a point at the track's end be written once.
  qelMap_C* map = mapId > 0 ? static_cast<qelMap_C*>(proj->GetObject(qelUT_Map, mapId)) : nullptr;
  if (map == proj->GetWorldMap())
    map = nullptr;
  qelWayPoint_C* p;
  if (hasLogTime && anchor)
    p = qelLine_C::AddLoggedPoint(proj, line, mapPos, before, map, timeHigh, timeLow, speed, anchor, temperature, mbar,
                                  bpm, rpm, order, gx, gy, gz);
  else if (hasLogTime)
    p = qelLine_C::PrependLoggedPoint(proj, line, mapPos, before, map, timeHigh, timeLow, speed, temperature, mbar,
                                      bpm, rpm, order, gx, gy, gz);
  else if (anchor)
    p = qelLine_C::InsertPointAfter(proj, line, mapPos, before, map, anchor, temperature, mbar, bpm, rpm, order);
  else
    p = qelLine_C::PrependPoint(proj, line, mapPos, before, map, temperature, mbar, bpm, rpm, order);
  if (!p)
    return nullptr;
  p->lodValue = static_cast<double>(minZoom);
  g_UndoWayPointMap().Put(pointId, p);
  return p;
}

// ---- Via point snapshot ----------------------------------------------------------

ViaPointSnapshot_S::ViaPointSnapshot_S(qelVP_C* vp)
{
  if (!vp)
    return;
  name = vp->GetName();
  if (qelType_C* t = vp->GetType())
    type = t->GetKey();
  order = vp->GetOrder();
  if (qelLine_C* line = vp->GetLine()) {
    lineId = line->GetID();
    g_UndoLineMap().Put(lineId, line);
  }
  if (qelWayPoint_C* point = vp->GetPoint()) {
    pointId = point->GetID();
    g_UndoWayPointMap().Put(pointId, point);
  }
  if (qelPOI_C* poi = vp->GetPOI()) {
    placemarkId = poi->GetID();
    g_UndoPlaceMarkMap().Put(placemarkId, poi);
  }
}

void ViaPointSnapshot_S::Recreate(bool inChainOrder) const
{
  qelProj_C* proj = prjActiveProj();
  if (!proj)
    return;
  auto* line = static_cast<qelLine_C*>(g_UndoLineMap().Get(lineId));
  auto* point = static_cast<qelWayPoint_C*>(g_UndoWayPointMap().Get(pointId));
  qelPOI_C* poi = placemarkId < 0 ? nullptr : static_cast<qelPOI_C*>(g_UndoPlaceMarkMap().Get(placemarkId));
  if (!line || !point || point->GetParentID() != line->GetID() || (placemarkId >= 0 && !poi))
    return;
  qelType_C* t = qelResolveAs<qelType_C>(type, qelUT_TypeD);
  qelVP_C* after = nullptr;
  if (!inChainOrder && samePointBefore > 0) {
    kyPtrList_C here;
    point->QueryVPs(&here);
    int32_t n = samePointBefore;
    for (kyPtrNode_S* pos = here.GetHeadPosition(); pos && n-- > 0;)
      after = static_cast<qelVP_C*>(here.GetNext(pos));
  }
  qelVP_C* vp = inChainOrder || after ? proj->CreateVP(name.GetBuffer(), t, line, poi, point, after)
                                      : proj->CreateVPAtPoint(name.GetBuffer(), t, line, poi, point);
  if (vp)
    vp->SetOrder(order, true);
}

namespace {

std::vector<ViaPointSnapshot_S> TakeViaPoints(const kyPtrList_C& vps)
{
  std::vector<ViaPointSnapshot_S> out;
  for (kyPtrNode_S* pos = vps.GetHeadPosition(); pos;) {
    auto* vp = static_cast<qelVP_C*>(vps.GetNext(pos));
    if (vp->IsFree() || !vp->GetLine() || !vp->GetPoint() || (vp->GetPOIID() != 0 && !vp->GetPOI()))
      continue;
    out.emplace_back(vp);
  }
  return out;
}

}  // namespace

std::vector<ViaPointSnapshot_S> trackTakeViaPoints(qelLine_C* line)
{
  kyPtrList_C vps;
  uint32_t left = line ? line->QueryVPs(&vps) : 0;
  // In chain order, from the track's first via point.
  kyPtrList_C chain;
  for (qelVP_C* vp = line ? line->GetFirstVP() : nullptr; vp && left--; vp = vp->GetNextVP())
    chain.AddTail(vp);
  return TakeViaPoints(chain);
}

std::vector<ViaPointSnapshot_S> trackTakeViaPoints(qelPOI_C* placemark)
{
  kyPtrList_C vps;
  if (placemark)
    placemark->QueryVPs(&vps);
  std::vector<ViaPointSnapshot_S> out = TakeViaPoints(vps);
  for (ViaPointSnapshot_S& s : out) {
    kyPtrList_C here;
    if (qelWayPoint_C* point = static_cast<qelWayPoint_C*>(g_UndoWayPointMap().Get(s.pointId)))
      point->QueryVPs(&here);
    int32_t n = 0;
    for (kyPtrNode_S* pos = here.GetHeadPosition(); pos; ++n) {
      auto* vp = static_cast<qelVP_C*>(here.GetNext(pos));
      if (vp->GetPOIID() == s.placemarkId)
        break;
    }
    s.samePointBefore = n;
  }
  return out;
}

// ---- Placemark snapshot ----------------------------------------------------------

PlaceMarkSnapshot_S::PlaceMarkSnapshot_S(qelPOI_C* placemark)
{
  if (!placemark)
    return;
  placemarkId = placemark->GetID();
  before = placemark->GetCoord();
  name = placemark->GetName();
  if (qelType_C* t = placemark->GetType())
    type = t->GetKey();
  if (qelVStyle_C* style = placemark->GetStyle())
    iconName = style->GetIconName();
  kyPtrList_C photos;
  CPhotoManager::g_PhotoMgr().GetPlacemarkPhotos(placemark, &photos);
  for (kyPtrNode_S* pos = photos.GetHeadPosition(); pos;)
    photoPaths.push_back(static_cast<CPhoto*>(photos.GetNext(pos))->GetOrgPath());
  g_UndoPlaceMarkMap().Put(placemarkId, placemark);
  viaPoints = trackTakeViaPoints(placemark);
}

qelPOI_C* PlaceMarkSnapshot_S::GetCurrent() const
{
  return static_cast<qelPOI_C*>(g_UndoPlaceMarkMap().Get(placemarkId));
}

void PlaceMarkSnapshot_S::RestoreBefore()
{
  if (qelPOI_C* p = GetCurrent()) {
    after = p->GetCoord();
    p->SetCoord(before);
  }
}

void PlaceMarkSnapshot_S::RestoreAfter()
{
  if (qelPOI_C* p = GetCurrent()) {
    before = p->GetCoord();
    p->SetCoord(after);
  }
}

void trackDeletePlaceMark(qelPOI_C* placemark, int32_t sender)
{
  if (!placemark)
    return;
  const qelObjKey_S key = placemark->GetKey();
  CPhotoManager& lib = CPhotoManager::g_PhotoMgr();
  kyPtrList_C photos;
  if (lib.GetPlacemarkPhotos(placemark, &photos) > 0) {
    for (kyPtrNode_S* pos = photos.GetHeadPosition(); pos;)
      lib.RemovePhoto(static_cast<CPhoto*>(photos.GetNext(pos)));
    CEventTrigger::g_EventTrigger().Fire<PhotoChange>(sender, 1);
  }
  // Removing its last photo may have deleted an automatic placemark already.
  placemark = qelResolveAs<qelPOI_C>(key, qelUT_POI);
  if (!placemark)
    return;
  CDestMgr& dests = CDestMgr::g_DestMgr();
  if (CDestItem* dest = dests.FindByPOI(placemark))
    dests.DeleteDest(dest);
  if ((placemark = qelResolveAs<qelPOI_C>(key, qelUT_POI)))
    placemark->Delete();
}

void PlaceMarkSnapshot_S::DeleteCurrent()
{
  trackDeletePlaceMark(GetCurrent(), 0);
}

qelPOI_C* PlaceMarkSnapshot_S::Recreate()
{
  qelProj_C* proj = prjActiveProj();
  if (!proj)
    return nullptr;
  qelPOI_C* p = proj->CreatePOI(name.GetBuffer(), qelResolveAs<qelType_C>(type, qelUT_TypeD), kUnsetPos, before,
                                nullptr, 0);
  if (!p)
    return nullptr;
  if (qelVStyle_C* style = proj->CreateObjStyle(p))
    style->SetIconName(iconName.GetBuffer());
  CPhotoManager& lib = CPhotoManager::g_PhotoMgr();
  for (const kyWStr_C& path : photoPaths)
    if (CPhoto* photo = lib.AddPhoto(path.GetBuffer()))
      photo->SetPlacemark(p, false);
  g_UndoPlaceMarkMap().Put(placemarkId, p);
  for (const ViaPointSnapshot_S& vp : viaPoints)
    vp.Recreate(false);
  return p;
}

// ---- Point records ------------------------------------------------------------------

void PointUndoBase_C::i_DeletePoints(WayPointSnapshot_S* middle)
{
  for (auto it = m_hiddenAfter.rbegin(); it != m_hiddenAfter.rend(); ++it)
    it->DeleteCurrent();
  if (middle)
    middle->DeleteCurrent();
  for (auto it = m_hiddenBefore.rbegin(); it != m_hiddenBefore.rend(); ++it)
    it->DeleteCurrent();
}

void MoveWayPointUndo_C::Undo()
{
  m_moved.RestoreBefore();
  qelWayPoint_C* p = m_moved.GetCurrent();
  if (!p)
    return;
  qelWayPoint_C* a = m_anchor.GetCurrent();
  for (WayPointSnapshot_S& s : m_hiddenBefore)
    a = s.Recreate(a);
  a = p;
  for (WayPointSnapshot_S& s : m_hiddenAfter)
    a = s.Recreate(a);
  qelLine_C* line = p->GetLine();
  if (line)
    line->BuildZoomLevels();
  trackFireModified(0, DBModPointMoved, line);
}

void MoveWayPointUndo_C::Redo()
{
  m_moved.RestoreAfter();
  qelWayPoint_C* p = m_moved.GetCurrent();
  if (!p)
    return;
  i_DeletePoints(nullptr);
  qelLine_C* line = p->GetLine();
  if (line)
    line->BuildZoomLevels();
  trackFireModified(0, DBModPointMoved, line);
}

void RemoveWayPointUndo_C::Undo()
{
  qelWayPoint_C* a = m_anchor.GetCurrent();
  for (WayPointSnapshot_S& s : m_hiddenBefore)
    a = s.Recreate(a);
  a = m_removed.Recreate(a);
  for (WayPointSnapshot_S& s : m_hiddenAfter)
    a = s.Recreate(a);
  trackFireModified(0, DBModRecord, nullptr);
}

namespace {

// The tracks whose points the redo now running took, each once, in the order
// first touched.
std::vector<qelObjKey_S>& RedoneLines()
{
  static std::vector<qelObjKey_S> lines;
  return lines;
}

// As the removal ends: each track that still stands rebuilds its level of
// detail and is announced once.
void FinishRedoneLines()
{
  std::vector<qelObjKey_S> lines;
  lines.swap(RedoneLines());
  for (const qelObjKey_S& key : lines)
    if (qelLine_C* line = qelResolveAs<qelLine_C>(key, qelUT_Line)) {
      line->BuildZoomLevels();
      trackFireModified(0, DBModPointsRemoved, line);
    }
}

}  // namespace

void RemoveWayPointUndo_C::Redo()
{
  qelWayPoint_C* p = m_removed.GetCurrent();
  if (!p)
    return;
  qelLine_C* line = p->GetLine();
  const qelObjKey_S lineKey = line ? line->GetKey() : qelObjKey_S();
  DeletePoints();
  // A removal of many points is a group of one record per point: the track's
  // level of detail (a pass over all its points) is rebuilt once the whole
  // group has run, as the removal does, not once per point.
  std::vector<qelObjKey_S>& lines = RedoneLines();
  const bool first = lines.empty();
  if (std::find(lines.begin(), lines.end(), lineKey) == lines.end())
    lines.push_back(lineKey);
  if (first)
    RunAtStepEnd(FinishRedoneLines);
}

// ---- Placemark records -------------------------------------------------------------

void MovePlaceMarkUndo_C::Undo()
{
  if (m_snapshot.placemarkId < 0)
    return;
  m_snapshot.RestoreBefore();
  trackFireModified(0, DBModRecord, nullptr);
}

void MovePlaceMarkUndo_C::Redo()
{
  if (m_snapshot.placemarkId < 0)
    return;
  m_snapshot.RestoreAfter();
  trackFireModified(0, DBModRecord, nullptr);
}

void RemovePlaceMarkUndo_C::Undo()
{
  qelPOI_C* p = m_snapshot.Recreate();
  trackFireModified(0, DBModPOIAdded, p);
}

void RemovePlaceMarkUndo_C::Redo()
{
  qelPOI_C* p = m_snapshot.GetCurrent();
  if (!p)
    return;
  const int32_t id = p->GetID();
  m_snapshot.DeleteCurrent();
  trackFireModified(0, DBModPOIDeleted, nullptr, id);
}

// ---- Track records ---------------------------------------------------------------------

RemoveTrackUndo_C::RemoveTrackUndo_C(qelLine_C* line)
{
  if (!line)
    return;
  m_lineId = line->GetID();
  m_name = line->GetName();
  if (qelType_C* t = line->GetType())
    m_type = t->GetKey();
  g_UndoLineMap().Put(m_lineId, line);
  m_hasTime = line->GetTime(&m_timeHigh, &m_timeLow);
  if (qelVStyle_C* style = line->GetStyle()) {
    m_hasStyle = true;
    style->GetFColorRGBA(&m_colour[0], &m_colour[1], &m_colour[2], &m_colour[3]);
    m_width = style->GetWidth();
    m_pattern = style->GetPattern();
  }
  kyPtrList_C points;
  line->QueryPointsOfMap(&points, false, -1);
  m_points.reserve(points.GetCount());
  for (kyPtrNode_S* pos = points.GetHeadPosition(); pos;)
    m_points.emplace_back(static_cast<qelWayPoint_C*>(points.GetNext(pos)));
  m_viaPoints = trackTakeViaPoints(line);
}

void RemoveTrackUndo_C::Undo()
{
  qelProj_C* proj = prjActiveProj();
  if (!proj || m_lineId < 0)
    return;
  qelLine_C* line =
      proj->CreateLine(m_name.GetBuffer(), qelResolveAs<qelType_C>(m_type, qelUT_TypeD), nullptr, nullptr);
  if (!line)
    return;
  g_UndoLineMap().Put(m_lineId, line);
  if (m_hasTime)
    line->SetTime(m_timeHigh, m_timeLow);
  if (m_hasStyle)
    if (qelVStyle_C* style = proj->CreateObjStyle(line)) {
      style->SetFColorRGBA(m_colour[0], m_colour[1], m_colour[2], m_colour[3]);
      style->SetWidth(m_width);
      style->SetPattern(m_pattern);
    }
  // The track went first point first: re-created from its last point, each
  // point put at the front, every point takes back its own id.
  for (auto it = m_points.rbegin(); it != m_points.rend(); ++it)
    it->Recreate(nullptr);
  // The placemarks the removal left standing are bound to the points again.
  for (const ViaPointSnapshot_S& vp : m_viaPoints)
    vp.Recreate(true);
  // The track is no new one: its photos keep the placemarks they have (a new
  // matching would rebuild the automatic placemarks, and drop those whose
  // photo files are missing).
  CPhotoManager::KeepPlacemarks_C keep;
  trackFireModified(0, DBModLineAdded, line);
}

void RemoveTrackUndo_C::Redo()
{
  qelLine_C* line = static_cast<qelLine_C*>(g_UndoLineMap().Get(m_lineId));
  if (!line)
    return;
  const int32_t id = line->GetID();
  qelLine_C::Delete(line, false);
  trackFireModified(0, DBModLineDeleted, nullptr, id);
}

SplitTrackUndo_C::SplitTrackUndo_C(qelLine_C* line, qelLine_C* newLine, std::unique_ptr<WayPointSnapshot_S> splitPoint)
    : m_splitPoint(std::move(splitPoint))
{
  if (line) {
    m_lineId = line->GetID();
    g_UndoLineMap().Put(m_lineId, line);
  }
  if (newLine) {
    m_newLineId = newLine->GetID();
    g_UndoLineMap().Put(m_newLineId, newLine);
  }
}

void SplitTrackUndo_C::Undo()
{
  qelLine_C* a = static_cast<qelLine_C*>(g_UndoLineMap().Get(m_lineId));
  qelLine_C* b = static_cast<qelLine_C*>(g_UndoLineMap().Get(m_newLineId));
  if (!a || !b || a == b)
    return;
  kyPtrList_C list;
  list.AddTail(a);
  list.AddTail(b);
  qelLine_C* merged = qelLine_C::MergeLines(&list);
  g_UndoLineMap().Put(m_lineId, merged);
  trackFireModified(0, DBModRecord, nullptr);
}

void SplitTrackUndo_C::Redo()
{
  qelWayPoint_C* p = m_splitPoint ? m_splitPoint->GetCurrent() : nullptr;
  if (!p)
    return;
  qelLine_C* newLine = nullptr;
  if (qelLine_C::SplitAtPoint(p, &newLine) && newLine)
    g_UndoLineMap().Put(m_newLineId, newLine);
  trackFireModified(0, DBModRecord, nullptr);
}
