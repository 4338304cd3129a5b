#include "trackUndo.h"

#include <algorithm>
#include <unordered_set>

#include "CDestMgr.h"
#include "CEventTrigger.h"
#include "CPhoto.h"
#include "CPhotoManager.h"
#include "CProjectMgr.h"
#include "kyPtrList.h"
#include "photoMarks.h"
#include "qelProj.h"
#include "qelRecordUtil.h"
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

// The map pixel goes back and forth with the position: a move sets both.
void WayPointSnapshot_S::RestoreBefore()
{
  if (qelWayPoint_C* p = GetCurrent()) {
    after = p->GetCoord();
    afterMapPos = p->GetMapPos();
    p->SetMapPos(mapPos);
    kyGeoPoint_S to = before;
    p->MoveTo(&to);
  }
}

void WayPointSnapshot_S::RestoreAfter()
{
  if (qelWayPoint_C* p = GetCurrent()) {
    before = p->GetCoord();
    mapPos = p->GetMapPos();
    p->SetMapPos(afterMapPos);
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

// ---- Via point rows -----------------------------------------------------------------

ViaPointRow_S::ViaPointRow_S(qelVP_C* vp)
{
  if (!vp)
    return;
  vpId = vp->GetID();
  name = vp->GetName();
  if (qelType_C* t = vp->GetType())
    type = t->GetKey();
  order = vp->GetOrder();
  lineId = vp->GetParentID();
  pointId = vp->GetWPID();
  placemarkId = vp->GetPOIID();
  nextId = vp->GetVPID();
  if (qelLine_C* line = vp->GetLine())
    g_UndoLineMap().Put(lineId, line);
  if (qelWayPoint_C* point = vp->GetPoint())
    g_UndoWayPointMap().Put(pointId, point);
  if (qelPOI_C* poi = vp->GetPOI())
    g_UndoPlaceMarkMap().Put(placemarkId, poi);
}

std::vector<ViaPointRow_S> trackTakeViaPoints(const kyPtrList_C& vps)
{
  std::vector<ViaPointRow_S> out;
  out.reserve(vps.GetCount());
  for (kyPtrNode_S* pos = vps.GetHeadPosition(); pos;) {
    auto* vp = static_cast<qelVP_C*>(vps.GetNext(pos));
    if (!vp->IsFree())
      out.emplace_back(vp);
  }
  // Each row's next is the one its deletion links its predecessor to: the
  // chains are taken apart here in the order the deletion will.
  std::unordered_map<int32_t, std::pair<int32_t, int32_t>> links;  // id -> (before, after)
  std::vector<int32_t> walked;
  for (const ViaPointRow_S& row : out) {
    if (std::find(walked.begin(), walked.end(), row.lineId) != walked.end())
      continue;
    walked.push_back(row.lineId);
    auto* line = static_cast<qelLine_C*>(g_UndoLineMap().Get(row.lineId));
    if (!line)
      continue;
    int32_t before = 0;
    uint32_t limit = qelrec::WalkLimit(line, qelUT_VP);
    for (qelVP_C* vp = line->GetFirstVP(); vp && limit--; vp = vp->GetNextVP()) {
      links[vp->GetID()] = {before, vp->fVPID};
      before = vp->GetID();
    }
  }
  for (ViaPointRow_S& row : out) {
    auto it = links.find(row.vpId);
    if (it == links.end())
      continue;
    const auto [before, after] = it->second;
    row.nextId = after;
    if (auto b = links.find(before); b != links.end())
      b->second.second = after;
    if (auto a = links.find(after); a != links.end())
      a->second.first = before;
    links.erase(it);
  }
  return out;
}

namespace {

// The id an object recorded under id has now: the re-created one's when a
// record brought it back, else the recorded id (an object still gone comes
// back under it).
int32_t CurrentId(const trackIdMap_C& map, int32_t id)
{
  if (id <= 0)
    return id;
  const qelObj_C* obj = map.Get(id);
  return obj ? obj->GetID() : id;
}

}  // namespace

void trackRestoreViaPoints(const std::vector<ViaPointRow_S>& rows, qelPOI_C* placemark)
{
  if (!prjActiveProj())
    return;
  // Each re-created id by the recorded one, for the links of the rows after it.
  std::unordered_map<int32_t, int32_t> made;
  auto now = [&made](int32_t id) {
    auto it = made.find(id);
    return it == made.end() ? id : it->second;
  };
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    auto* line = static_cast<qelLine_C*>(g_UndoLineMap().Get(row->lineId));
    qelObjStore_I* store = line ? line->GetObjStore() : nullptr;
    if (!store)
      continue;
    const int32_t next = now(row->nextId);
    // The deletion linked the via point before it to the one after it (or
    // made that one the chain's first, or the one before it the last).
    qelVP_C* before = nullptr;
    bool found = next == 0 || line->fStartID == next;
    uint32_t limit = store->WalkLimitOf(qelUT_VP);
    for (qelVP_C* vp = line->GetFirstVP(); vp && limit--; vp = vp->GetNextVP()) {
      if (!found && vp->fVPID == next) {
        before = vp;
        found = true;
        break;
      }
      if (next == 0)
        before = vp;
    }
    // A chain that changed since: the via point goes to its end.
    const int32_t link = found ? next : 0;
    if (!found)
      before = line->GetLastVP();
    qelVP_C* vp = store->CreateVP(qelUT_VP, row->name.GetBuffer(), row->order,
                                  qelResolveAs<qelType_C>(row->type, qelUT_TypeD), line, nullptr, nullptr, nullptr);
    if (!vp)
      continue;
    made[row->vpId] = vp->GetID();
    const int32_t poi = placemark ? placemark->GetID() : CurrentId(g_UndoPlaceMarkMap(), row->placemarkId);
    vp->SetPOIID(row->placemarkId > 0 ? poi : 0, false, false);
    vp->SetWPID(CurrentId(g_UndoWayPointMap(), row->pointId), false, false);
    vp->SetVPID(link, false);
    vp->Save();
    if (before)
      before->SetVPID(vp->GetID(), true);
    else
      line->SetStartID(vp->GetID(), false);
    if (link == 0)
      line->SetEndID(vp->GetID(), false);
    line->Save();
  }
}

// ---- Placemark snapshot ----------------------------------------------------------

PlaceMarkSnapshot_S::PlaceMarkSnapshot_S(qelPOI_C* placemark)
{
  if (!placemark)
    return;
  placemarkId = placemark->GetID();
  before = placemark->GetCoord();
  mapPos = placemark->GetMapPos();
  mapId = placemark->GetMapID();
  if (qelType_C* t = placemark->GetType())
    type = t->GetKey();
  TakeProperties(placemark);
  kyPtrList_C photos;
  CPhotoManager::g_PhotoMgr().GetPlacemarkPhotos(placemark, &photos);
  for (kyPtrNode_S* pos = photos.GetHeadPosition(); pos;)
    photoPaths.push_back(static_cast<CPhoto*>(photos.GetNext(pos))->GetOrgPath());
  kyPtrList_C files;
  placemark->QueryFiles(&files, 0);
  for (kyPtrNode_S* pos = files.GetHeadPosition(); pos;) {
    auto* rec = static_cast<qelMedia_C*>(files.GetNext(pos));
    if (CPhotoManager::g_PhotoMgr().IsMissingRecord(rec))
      missingPhotos.push_back(rec->GetKey());
  }
  // Its own time only, not the one it has through its via point.
  if (qelObjStore_I* store = placemark->GetObjStore()) {
    qelProp_C* high = store->FindPropScan(qelUT_PropInt, placemark, qelrec::kTimeHigh);
    qelProp_C* low = store->FindPropScan(qelUT_PropInt, placemark, qelrec::kTimeLow);
    if (high && low) {
      hasTime = true;
      timeHigh = static_cast<uint32_t>(high->GetInt());
      timeLow = static_cast<uint32_t>(low->GetInt());
    }
  }
  g_UndoPlaceMarkMap().Put(placemarkId, placemark);
  kyPtrList_C vps;
  placemark->QueryVPs(&vps);
  viaPoints = trackTakeViaPoints(vps);
}

void PlaceMarkSnapshot_S::TakeProperties(qelPOI_C* placemark)
{
  name = placemark->GetName();
  hasStyle = false;
  sharedStyle = qelObjKey_S();
  style = trackStyleRow_S();
  relations.clear();
  if (qelVStyle_C* s = placemark->GetStyle()) {
    hasStyle = true;
    kyPtrList_C links;
    if (s->QueryRelations(&links) > 1)
      sharedStyle = s->GetKey();
    style.name = trackText_S(s->GetName());
    style.defineType = s->GetDefineType();
    style.styleType = s->GetStyleType();
    style.pattern = s->GetPattern();
    style.width = s->GetWidth();
    style.height = s->GetHeight();
    style.fColour = s->GetFColor();
    style.bColour = s->GetBColor();
    style.oColour = s->GetOColor();
    style.fontSize = s->GetFontSize();
    style.fontName = trackText_S(s->GetFontName());
    style.patternName = trackText_S(s->GetPatternName());
    style.iconName = trackText_S(s->GetIconName());
  }
  kyPtrList_C rels;
  placemark->QueryValues(&rels, nullptr);
  const int values = rels.GetCount();
  placemark->QueryTagRelations(&rels);
  int n = 0;
  for (kyPtrNode_S* pos = rels.GetHeadPosition(); pos; ++n) {
    auto* rel = static_cast<qelRelation_C*>(rels.GetNext(pos));
    if (rel->IsFree())
      continue;
    trackRelationRow_S row;
    row.userType = rel->GetUserType();
    row.endType = rel->GetEndType();
    row.endId = rel->GetEndID();
    if (n < values)
      row.value = trackText_S(static_cast<qelValue_C*>(rel)->GetValue());
    relations.push_back(row);
  }
}

qelPOI_C* PlaceMarkSnapshot_S::GetCurrent() const
{
  return static_cast<qelPOI_C*>(g_UndoPlaceMarkMap().Get(placemarkId));
}

namespace {

// The placemark to a position and map pixel; an attached photo follows, as
// when the placemark was moved.
void PutPlaceMark(qelPOI_C* p, const kyGeoPoint_S& to, const kyIntPoint_S& pixel)
{
  p->SetMapPos(pixel);
  p->SetCoord(to);
  if (CPhoto* photo = CPhoto::FromObject(p))
    photo->SetPosition(to.lat, to.lon, to.alt);
}

}  // namespace

void PlaceMarkSnapshot_S::RestoreBefore()
{
  if (qelPOI_C* p = GetCurrent()) {
    after = p->GetCoord();
    afterMapPos = p->GetMapPos();
    PutPlaceMark(p, before, mapPos);
  }
}

void PlaceMarkSnapshot_S::RestoreAfter()
{
  if (qelPOI_C* p = GetCurrent()) {
    before = p->GetCoord();
    mapPos = p->GetMapPos();
    PutPlaceMark(p, after, afterMapPos);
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
  // A map deleted since is no map.
  qelMap_C* map = mapId > 0 ? static_cast<qelMap_C*>(proj->GetObject(qelUT_Map, mapId)) : nullptr;
  qelPOI_C* p =
      proj->CreatePOI(name.GetBuffer(), qelResolveAs<qelType_C>(type, qelUT_TypeD), mapPos, before, map, 0);
  qelObjStore_I* store = p ? p->GetObjStore() : nullptr;
  if (!store)
    return nullptr;
  if (hasTime)
    p->SetTime(timeHigh, timeLow);
  if (qelVStyle_C* shared = qelResolveAs<qelVStyle_C>(sharedStyle, qelUT_VStyle)) {
    shared->LinkTo(p);
  } else if (hasStyle) {
    if (qelVStyle_C* s = proj->CreateObjStyle(p)) {
      s->SetName(style.name.Get(), false);
      s->SetDefineType(style.defineType, false);
      s->SetStyleType(style.styleType, false);
      s->SetPattern(style.pattern, false);
      s->SetWidth(style.width, false);
      s->SetHeight(style.height, false);
      s->SetFColor(style.fColour, false);
      s->SetBColor(style.bColour, false);
      s->SetOColor(style.oColour, false);
      s->SetFontSize(style.fontSize, false);
      s->SetFontName(style.fontName.Get(), false);
      s->SetPatternName(style.patternName.Get(), false);
      s->SetIconName(style.iconName.Get(), false);
      s->Save();
    }
  }
  // Last deleted first, so that each row takes back its own id.
  for (auto it = relations.rbegin(); it != relations.rend(); ++it) {
    qelObj_C* end = store->GetObject(it->endType, it->endId);
    if (!end || end->IsFree())
      continue;
    if (it->userType == qelUT_Val)
      store->CreateValue(qelUT_Val, p, end, it->value.Get());
    else
      store->CreateRelation(it->userType, p, end);
  }
  // The photos' records and tags as the relations above: last deleted
  // first, each under its own id.
  for (auto it = missingPhotos.rbegin(); it != missingPhotos.rend(); ++it)
    if (auto* rec = qelResolveAs<qelMedia_C>(*it, qelUT_FileD))
      rec->AttachTo(p, false);
  CPhotoManager& lib = CPhotoManager::g_PhotoMgr();
  for (auto it = photoPaths.rbegin(); it != photoPaths.rend(); ++it) {
    CPhoto* photo = lib.AddPhoto(it->GetBuffer());
    if (!photo)
      continue;
    // A photo added again since has an automatic placemark of its own: the
    // placemark it comes back to takes its place, as two placemarks for one
    // photo would be.
    qelMedia_C* rec = photo->GetFileRecord();
    qelPOI_C* other = rec ? rec->GetFirstLinkedPOI() : nullptr;
    photo->SetPlacemark(p, false);
    photo->SetPosition(before.lat, before.lon, before.alt);
    kyPtrList_C files;
    if (other && other != p && IsAutoBindPlacemark(other) && other->QueryFiles(&files, 0) == 0) {
      const int32_t id = other->GetID();
      other->Delete();
      trackFireModified(0, DBModPOIDeleted, nullptr, id);
    }
  }
  g_UndoPlaceMarkMap().Put(placemarkId, p);
  trackRestoreViaPoints(viaPoints, p);
  return p;
}

// ---- Point records ------------------------------------------------------------------

void PointUndoBase_C::i_DeletePoints(WayPointSnapshot_S* middle)
{
  // Every via point naming one of the points, whichever track's chain it
  // is in (a merge may leave one in another's).
  qelObjStore_I* store = nullptr;
  for (const WayPointSnapshot_S* s : {middle, m_hiddenBefore.empty() ? nullptr : &m_hiddenBefore.front(),
                                      m_hiddenAfter.empty() ? nullptr : &m_hiddenAfter.front()})
    if (qelWayPoint_C* p = s && !store ? s->GetCurrent() : nullptr)
      store = p->GetObjStore();
  kyPtrList_C vps;
  if (qelObj_C* first = store ? store->GetFirst(qelUT_VP) : nullptr) {
    std::unordered_set<int32_t> ids;
    auto note = [&ids](const WayPointSnapshot_S& s) {
      if (qelWayPoint_C* p = s.GetCurrent())
        ids.insert(p->GetID());
    };
    for (const WayPointSnapshot_S& s : m_hiddenBefore)
      note(s);
    if (middle)
      note(*middle);
    for (const WayPointSnapshot_S& s : m_hiddenAfter)
      note(s);
    for (qelObj_C* r = first; r; r = store->GetNext(r))
      if (static_cast<qelVP_C*>(r)->GetWPID() != 0 && ids.count(static_cast<qelVP_C*>(r)->GetWPID()))
        vps.AddTail(r);
  }
  m_viaPoints = trackTakeViaPoints(vps);
  for (kyPtrNode_S* pos = vps.GetHeadPosition(); pos;) {
    auto* vp = static_cast<qelVP_C*>(vps.GetNext(pos));
    if (!vp->IsFree())
      vp->Delete();
  }
  for (auto it = m_hiddenAfter.rbegin(); it != m_hiddenAfter.rend(); ++it)
    it->DeleteCurrent();
  if (middle)
    middle->DeleteCurrent();
  for (auto it = m_hiddenBefore.rbegin(); it != m_hiddenBefore.rend(); ++it)
    it->DeleteCurrent();
}

MoveWayPointUndo_C::MoveWayPointUndo_C(qelWayPoint_C* point) : m_moved(point)
{
  if (qelVP_C* vp = point ? point->GetVP() : nullptr)
    if (qelPOI_C* poi = vp->GetPOI())
      m_placemark = std::make_unique<PlaceMarkSnapshot_S>(poi);
}

void MoveWayPointUndo_C::Undo()
{
  m_moved.RestoreBefore();
  qelWayPoint_C* p = m_moved.GetCurrent();
  if (!p)
    return;
  if (m_placemark)
    m_placemark->RestoreBefore();
  qelWayPoint_C* a = m_anchor.GetCurrent();
  for (WayPointSnapshot_S& s : m_hiddenBefore)
    a = s.Recreate(a);
  a = p;
  for (WayPointSnapshot_S& s : m_hiddenAfter)
    a = s.Recreate(a);
  i_RestoreViaPoints();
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
  if (m_placemark)
    m_placemark->RestoreAfter();
  i_DeletePoints(nullptr);
  qelLine_C* line = p->GetLine();
  if (line)
    line->BuildZoomLevels();
  trackFireModified(0, DBModPointMoved, line);
}

namespace {

// The tracks whose points the undo or redo step now running changed, each
// once, in the order first touched; the first note of a step has `finish`
// run once the whole step (the group of one record per point) has run.
void NoteStepLine(std::vector<qelObjKey_S>& lines, const qelObjKey_S& key, void (*finish)())
{
  const bool first = lines.empty();
  if (std::find(lines.begin(), lines.end(), key) == lines.end())
    lines.push_back(key);
  if (first)
    RunAtStepEnd(finish);
}

std::vector<qelObjKey_S>& UndoneLines()
{
  static std::vector<qelObjKey_S> lines;
  return lines;
}

// As the undo of a removal ends: each track it gave points back follows its
// first point's time again (the removal of the first point moved its start
// on) and rebuilds its level of detail. The re-created points carry the
// levels of the track before the removal, while the points the removal left
// took the levels of the track without them: only a rebuild makes them one
// track again (a stretch of the line index with no point shown at a zoom is
// drawn as no track at all). Then the views are told once.
void FinishUndoneLines()
{
  std::vector<qelObjKey_S> lines;
  lines.swap(UndoneLines());
  for (const qelObjKey_S& key : lines)
    if (qelLine_C* line = qelResolveAs<qelLine_C>(key, qelUT_Line)) {
      line->GetTime(nullptr, nullptr);
      line->BuildZoomLevels();
    }
  trackFireModified(0, DBModRecord, nullptr);
}

// The tracks whose points the redo now running took.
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

void RemoveWayPointUndo_C::Undo()
{
  qelWayPoint_C* a = m_anchor.GetCurrent();
  for (WayPointSnapshot_S& s : m_hiddenBefore)
    a = s.Recreate(a);
  a = m_removed.Recreate(a);
  for (WayPointSnapshot_S& s : m_hiddenAfter)
    a = s.Recreate(a);
  i_RestoreViaPoints();
  qelWayPoint_C* p = m_removed.GetCurrent();
  qelLine_C* line = p ? p->GetLine() : nullptr;
  NoteStepLine(UndoneLines(), line ? line->GetKey() : qelObjKey_S(), FinishUndoneLines);
}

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
  NoteStepLine(RedoneLines(), lineKey, FinishRedoneLines);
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
  // Renamed or described since the undo: the next undo gives that back.
  m_snapshot.TakeProperties(p);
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
  if (qelType_C* t = line->GetType())
    m_type = t->GetKey();
  g_UndoLineMap().Put(m_lineId, line);
  m_hasTime = line->GetTime(&m_timeHigh, &m_timeLow);
  i_TakeLook(line);
  kyPtrList_C points;
  line->QueryPointsOfMap(&points, false, -1);
  m_points.reserve(points.GetCount());
  for (kyPtrNode_S* pos = points.GetHeadPosition(); pos;)
    m_points.emplace_back(static_cast<qelWayPoint_C*>(points.GetNext(pos)));
  // Every via point the deletion takes, those whose point an earlier
  // removal took too (its undo brings the point back after this one).
  kyPtrList_C vps;
  line->QueryVPs(&vps);
  m_viaPoints = trackTakeViaPoints(vps);
}

void RemoveTrackUndo_C::i_TakeLook(qelLine_C* line)
{
  m_name = line->GetName();
  m_hasStyle = false;
  if (qelVStyle_C* style = line->GetStyle()) {
    m_hasStyle = true;
    style->GetFColorRGBA(&m_colour[0], &m_colour[1], &m_colour[2], &m_colour[3]);
    m_width = style->GetWidth();
    m_pattern = style->GetPattern();
  }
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
  trackRestoreViaPoints(m_viaPoints);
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
  // Renamed or restyled since the undo: the next undo gives that back.
  i_TakeLook(line);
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
