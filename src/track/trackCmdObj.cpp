#include "trackCmdObj.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

#include "CEventTrigger.h"
#include "CPhoto.h"
#include "CProjectMgr.h"
#include "MapCoordSys.h"
#include "appUi.h"
#include "kyPtrList.h"
#include "objectProps.h"
#include "qelProj.h"
#include "qelRecordedScope.h"
#include "qelRecords.h"
#include "trackUndo.h"
#include "undoStack.h"

namespace {

bool s_registered = false;

qelObj_C* Lookup(uint8_t type, int64_t id)
{
  qelProj_C* proj = prjActiveProj();
  if (!proj || id <= 0 || id > INT32_MAX)
    return nullptr;
  return proj->GetObject(type, static_cast<int32_t>(id));
}

kyJson_C* Member(kyJson_C* obj, const kyWChar* name)
{
  return obj && obj->GetType() == kyJT_Object ? obj->GetMember(name) : nullptr;
}

int64_t MemberInt(kyJson_C* obj, const kyWChar* name)
{
  kyJson_C* m = Member(obj, name);
  return m ? m->ToInt64(0) : 0;
}

double MemberDouble(kyJson_C* obj, const kyWChar* name)
{
  kyJson_C* m = Member(obj, name);
  return m ? m->ToDouble(0.0) : 0.0;
}

kyWStr_C MemberText(kyJson_C* obj, const kyWChar* name)
{
  kyJson_C* m = Member(obj, name);
  if (!m)
    return kyWStr_C();
  kyWChar* t = m->ToString(u"", false);
  kyWStr_C out(t);
  kyFree(t);
  return out;
}

void PutText(kyJson_C& obj, const kyWChar* name, const kyWChar* text)
{
  obj.SetMember(name, new kyJson_C(text ? text : u""));
}

void PutInt(kyJson_C& obj, const kyWChar* name, int64_t v)
{
  kyJson_C* j = new kyJson_C();
  j->SetInt64(v);
  obj.SetMember(name, j);
}

bool TargetOnGlobe(const kyGeoPoint_S& t)
{
  return std::isfinite(t.lon) && std::isfinite(t.lat) && std::isfinite(t.alt) && std::fabs(t.lat) <= 90.0 &&
         std::fabs(t.lon) <= 180.0;
}

// The pixel of a position in the shared map view; the unset (-1, -1) while
// the view has no scale yet or the position lies beyond what a pixel index
// can hold (a far position at a fine level).
kyIntPoint_S MapPixel(const kyGeoPoint_S& t)
{
  const MapCoordSys_C& m = g_MapCoordSys();
  const int zoom = m.zoom >= 0 && m.zoom < MapCoordSys_C::kLevels ? m.zoom : 0;
  const double fx = (t.lon - m.leftLon) / m.degX[zoom];
  const double fy = (m.topLat - t.lat) / m.degY[zoom];
  if (!(std::fabs(fx) < 2e9) || !(std::fabs(fy) < 2e9))
    return kyIntPoint_S(-1, -1);
  int x = 0, y = 0;
  m.GeoToPixel(t.lon, t.lat, x, y);
  return kyIntPoint_S(x, y);
}

void FireLineSelect(int32_t sender, const qelLine_C* line)
{
  evLineSelect_S ev{line ? line->GetKey() : qelObjKey_S(), 1};
  CEventTrigger::g_EventTrigger().Fire<LineSelect>(sender, ev);
}

// ---- Entries of the replayed record ------------------------------------------

CmdResult_S e_SplitTrack(kyJson_C* args)
{
  return g_TrackCmdObj()->SplitTrack(
      static_cast<qelWayPoint_C*>(Lookup(qelUT_WP, MemberInt(args, u"wayPointId"))));
}

CmdResult_S e_MergeTrack(kyJson_C* args)
{
  kyPtrList_C tracks;
  kyJson_C* ids = Member(args, u"trackIdList");
  if (ids && ids->GetType() == kyJT_Array)
    for (kyJson_C* id : *ids->GetArray())
      if (qelObj_C* line = Lookup(qelUT_Line, id ? id->ToInt64(0) : 0))
        tracks.AddTail(line);
  return g_TrackCmdObj()->MergeTrack(&tracks);
}

CmdResult_S e_MoveObject(kyJson_C* args)
{
  const uint8_t type = trackCmdObj_C::TypeFromName(MemberText(args, u"objectType").GetBuffer());
  if (!type)
    return CmdResult_S();
  kyJson_C* coord = Member(args, u"coord");
  const kyGeoPoint_S target(MemberDouble(coord, u"lng"), MemberDouble(coord, u"lat"), MemberDouble(coord, u"alt"));
  return g_TrackCmdObj()->MoveObject(Lookup(type, MemberInt(args, u"objectId")), target);
}

CmdResult_S e_RemoveObject(kyJson_C* args)
{
  qelObjList_C list;
  std::unordered_set<const qelObj_C*> listed;
  kyJson_C* ary = Member(args, u"objectAry");
  if (ary && ary->GetType() == kyJT_Array) {
    for (kyJson_C* el : *ary->GetArray()) {
      const uint8_t type = trackCmdObj_C::TypeFromName(MemberText(el, u"objectType").GetBuffer());
      if (!type)
        return CmdResult_S();
      qelObj_C* obj = Lookup(type, MemberInt(el, u"objectId"));
      // Each object once: a second mention would remove nothing more. The
      // record lists the objects in the order the run removed them; removing
      // them in that order again re-creates them on undo under the same ids.
      if (obj && listed.insert(obj).second)
        list.AddTail(obj);
    }
  }
  return g_TrackCmdObj()->RemoveObject(&list);
}

CmdResult_S e_ObjectProperty(kyJson_C* args)
{
  if (trackCmdObj_C::TypeFromName(MemberText(args, u"objectType").GetBuffer()) != qelUT_POI)
    return CmdResult_S();
  kyJson_C* info = Member(args, u"objectInfo");
  ObjectProperty_S props;
  props.name = MemberText(info, u"name");
  props.description = MemberText(info, u"description");
  props.iconName = MemberText(info, u"iconName");
  return g_TrackCmdObj()->ObjectProperty(Lookup(qelUT_POI, MemberInt(args, u"objectId")), props);
}

CmdResult_S e_Undo(kyJson_C*)
{
  return Undo();
}

CmdResult_S e_Redo(kyJson_C*)
{
  return Redo();
}

const kyCmdTableRow_S kTrackTable[] = {
    {u"splitTrack", e_SplitTrack},     {u"mergeTrack", e_MergeTrack},         {u"moveObject", e_MoveObject},
    {u"removeObject", e_RemoveObject}, {u"objectProperty", e_ObjectProperty}, {u"undo", e_Undo},
    {u"redo", e_Redo},
};

}  // namespace

// The state of one removal: the tracks whose points went (keys, each once)
// and the records pushed.
struct trackCmdObj_C::RemoveRun_S {
  std::vector<qelObjKey_S> touched;
  int records = 0;

  void Touch(const qelLine_C* line)
  {
    const qelObjKey_S k = line->GetKey();
    if (std::find(touched.begin(), touched.end(), k) == touched.end())
      touched.push_back(k);
  }
  void Untouch(const qelLine_C* line)
  {
    touched.erase(std::remove(touched.begin(), touched.end(), line->GetKey()), touched.end());
  }
};

trackCmdObj_C* g_TrackCmdObj()
{
  static trackCmdObj_C obj;
  return &obj;
}

trackCmdObj_C::trackCmdObj_C()
{
  // Only an id to send with: the object's own events never come back.
  m_events.Subscribe(nullptr);
}

void trackCmdObj_C::RegisterCommands()
{
  RegisterOnce(s_registered, static_cast<int>(sizeof kTrackTable / sizeof kTrackTable[0]), kTrackTable);
}

const kyWChar* trackCmdObj_C::TypeName(uint8_t userType)
{
  switch (userType) {
    case qelUT_POI: return u"placemark";
    case qelUT_WP: return u"waypoint";
    case qelUT_Line: return u"track";
    default: return nullptr;
  }
}

uint8_t trackCmdObj_C::TypeFromName(const kyWChar* name)
{
  for (uint8_t t : {uint8_t(qelUT_POI), uint8_t(qelUT_WP), uint8_t(qelUT_Line)})
    if (kyWcsEqual(name, TypeName(t)))
      return t;
  return 0;
}

CmdResult_S trackCmdObj_C::SplitTrack(qelWayPoint_C* point)
{
  kyCmdScope_C run;
  if (!run.Entered() || !point)
    return CmdResult_S();
  kyJson_C args;
  args.SetObject();
  PutInt(args, u"wayPointId", point->GetID());
  g_CmdRegistry()->LogCall(u"splitTrack", &args);

  // What the split makes its record accounts for.
  qelRecordedScope_C recorded;
  auto snapshot = std::make_unique<WayPointSnapshot_S>(point);
  qelLine_C* line = point->GetLine();
  qelLine_C* newLine = nullptr;
  const bool ok = qelLine_C::SplitAtPoint(point, &newLine) && newLine;
  if (ok)
    PushUndo(new SplitTrackUndo_C(line, newLine, std::move(snapshot)));
  trackFireModified(m_events.Id(), DBModRecord, nullptr);
  FireLineSelect(m_events.Id(), ok ? newLine : nullptr);
  return cmdResult(ok);
}

CmdResult_S trackCmdObj_C::MergeTrack(kyPtrList_C* tracks)
{
  kyCmdScope_C run;
  if (!run.Entered())
    return CmdResult_S();
  kyJson_C args;
  args.SetObject();
  kyJson_C* ids = new kyJson_C();
  ids->SetArray();
  kyPtrList_C distinct;
  for (kyPtrNode_S* pos = tracks ? tracks->GetHeadPosition() : nullptr; pos;) {
    qelLine_C* line = static_cast<qelLine_C*>(tracks->GetNext(pos));
    if (!line)
      continue;
    kyJson_C* id = new kyJson_C();
    id->SetInt64(line->GetID());
    ids->Append(id);
    if (!distinct.Find(line))
      distinct.AddTail(line);
  }
  args.SetMember(u"trackIdList", ids);
  g_CmdRegistry()->LogCall(u"mergeTrack", &args);

  qelLine_C* merged = distinct.GetCount() >= 2 ? qelLine_C::MergeLines(&distinct) : nullptr;
  if (!merged)
    return cmdResult(false);
  trackFireModified(m_events.Id(), DBModRecord, nullptr);
  FireLineSelect(m_events.Id(), merged);
  // The merged-away tracks are gone without records: nothing before the
  // merge can be undone any more.
  trackForgetHistory();
  return cmdResult(true);
}

CmdResult_S trackCmdObj_C::MoveObject(qelObj_C* obj, const kyGeoPoint_S& target)
{
  kyCmdScope_C run;
  if (!run.Entered() || !obj)
    return CmdResult_S();
  const uint8_t type = obj->GetUserType();
  kyJson_C args;
  args.SetObject();
  if (const kyWChar* name = TypeName(type))
    PutText(args, u"objectType", name);
  PutInt(args, u"objectId", obj->GetID());
  kyJson_C* coord = new kyJson_C();
  coord->SetObject();
  coord->SetMember(u"lat", new kyJson_C(target.lat));
  coord->SetMember(u"lng", new kyJson_C(target.lon));
  coord->SetMember(u"alt", new kyJson_C(target.alt));
  args.SetMember(u"coord", coord);
  g_CmdRegistry()->LogCall(u"moveObject", &args);

  if (type != qelUT_POI && type != qelUT_WP && type != qelUT_Line)
    return CmdResult_S();
  // A whole track is not moved; a target off the globe moves nothing.
  if (type == qelUT_Line || !TargetOnGlobe(target))
    return cmdResult(false);
  qelRecordedScope_C recorded;
  if (type == qelUT_POI)
    i_MovePlaceMark(static_cast<qelPOI_C*>(obj), target);
  else
    i_MoveWayPoint(static_cast<qelWayPoint_C*>(obj), target);
  return cmdResult(true);
}

void trackCmdObj_C::i_MovePlaceMark(qelPOI_C* placemark, const kyGeoPoint_S& target)
{
  PushUndo(new MovePlaceMarkUndo_C(placemark));
  placemark->SetMapPos(MapPixel(target));
  placemark->SetCoord(target);
  if (CPhoto* photo = CPhoto::FromObject(placemark))
    photo->SetPosition(target.lat, target.lon, target.alt);
  trackFireModified(m_events.Id(), DBModRecord, placemark);
}

namespace {

// Snapshots the points that the current zoom level hides on both sides of the
// point (the anchor is the previous visible point), which the removal deletes
// with it, as the map draws the track straight from the point to its visible
// neighbours.
void TakeHiddenNeighbours(qelWayPoint_C* point, PointUndoBase_C* record)
{
  const int level = g_MapCoordSys().zoom;
  qelLine_C* line = point->GetLine();
  qelWayPoint_C* prev = point->GetPrev(level);
  record->SetAnchor(prev);
  // Gathered first, so that each list of snapshots is made in one piece (at
  // a coarse level a removal takes nearly the whole track).
  static std::vector<qelWayPoint_C*> before, after;
  before.clear();
  after.clear();
  for (qelWayPoint_C* q = prev ? prev->GetNext(-1) : (line ? line->GetFirstPoint() : nullptr); q && q != point;
       q = q->GetNext(-1))
    before.push_back(q);
  qelWayPoint_C* nextVisible = point->GetNext(level);
  for (qelWayPoint_C* q = point->GetNext(-1); q && q != nextVisible; q = q->GetNext(-1))
    after.push_back(q);
  record->ReserveHidden(before.size(), after.size());
  for (qelWayPoint_C* q : before)
    record->AddHiddenBefore(q);
  for (qelWayPoint_C* q : after)
    record->AddHiddenAfter(q);
}

}  // namespace

void trackCmdObj_C::i_MoveWayPoint(qelWayPoint_C* point, const kyGeoPoint_S& target)
{
  auto* record = new MoveWayPointUndo_C(point);
  const kyIntPoint_S pixel = MapPixel(target);
  point->SetMapPos(pixel);
  kyGeoPoint_S to = target;
  point->MoveTo(&to);
  // Only the point moves: the points the current zoom level hides around it
  // are logged data and stay.
  PushUndo(record);
  if (qelVP_C* vp = point->GetVP())
    if (qelPOI_C* poi = vp->GetPOI()) {
      poi->SetMapPos(pixel);
      poi->SetCoord(point->GetCoord());
    }
  qelLine_C* line = point->GetLine();
  if (line)
    line->BuildZoomLevels();
  trackFireModified(m_events.Id(), DBModPointMoved, line);
}

CmdResult_S trackCmdObj_C::RemoveObject(qelObjList_C* list)
{
  kyCmdScope_C run;
  if (!run.Entered() || !list || list->IsEmpty())
    return CmdResult_S();
  CWaitCursor wait;
  kyJson_C args;
  args.SetObject();
  kyJson_C* ary = new kyJson_C();
  ary->SetArray();
  std::vector<qelObjKey_S> keys;
  for (kyPtrNode_S* pos = list->GetHeadPosition(); pos;) {
    qelObj_C* obj = static_cast<qelObj_C*>(list->GetNext(pos));
    kyJson_C* el = new kyJson_C();
    el->SetObject();
    if (obj && TypeName(obj->GetUserType())) {
      PutText(*el, u"objectType", TypeName(obj->GetUserType()));
      PutInt(*el, u"objectId", obj->GetID());
    }
    ary->Append(el);
    keys.push_back(obj ? obj->GetKey() : qelObjKey_S());
  }
  args.SetMember(u"objectAry", ary);
  g_CmdRegistry()->LogCall(u"removeObject", &args);

  // Every deletion of the call goes into its records.
  qelRecordedScope_C recorded;
  RemoveRun_S state;
  for (const qelObjKey_S& key : keys) {
    // What an earlier object of this call took with it resolves to nothing.
    qelObj_C* obj = qelResolve(key);
    if (!obj)
      continue;
    switch (obj->GetUserType()) {
      case qelUT_POI: i_RemovePlaceMark(static_cast<qelPOI_C*>(obj), state); break;
      case qelUT_WP: i_RemoveWayPoint(static_cast<qelWayPoint_C*>(obj), state); break;
      case qelUT_Line: i_RemoveTrack(static_cast<qelLine_C*>(obj), state); break;
      default: break;
    }
  }
  for (const qelObjKey_S& key : state.touched)
    if (qelLine_C* line = qelResolveAs<qelLine_C>(key, qelUT_Line)) {
      line->BuildZoomLevels();
      trackFireModified(m_events.Id(), DBModPointsRemoved, line);
    }
  list->RemoveAll();
  if (state.records > 1)
    PushUndo(new MultiUndoObj_C(state.records));
  return cmdResult(true);
}

void trackCmdObj_C::i_RemoveWayPoint(qelWayPoint_C* point, RemoveRun_S& run)
{
  qelLine_C* line = point ? point->GetLine() : nullptr;
  if (!line)
    return;
  auto* record = new RemoveWayPointUndo_C(point);
  TakeHiddenNeighbours(point, record);
  record->DeletePoints();
  PushUndo(record);
  ++run.records;
  // The first and last points are visible at every level, so the track
  // shows more than one point exactly when it still has two (listing the
  // visible points of a long track for every removed point would cost the
  // whole track each time).
  qelWayPoint_C* first = line->GetFirstPoint();
  if (first && first != line->GetLastPoint()) {
    run.Touch(line);
  } else {
    run.Untouch(line);
    i_RemoveTrack(line, run);
  }
}

void trackCmdObj_C::i_RemovePlaceMark(qelPOI_C* placemark, RemoveRun_S& run)
{
  PushUndo(new RemovePlaceMarkUndo_C(placemark));
  ++run.records;
  const int32_t id = placemark->GetID();
  trackDeletePlaceMark(placemark, m_events.Id());
  trackFireModified(m_events.Id(), DBModPOIDeleted, nullptr, id);
}

void trackCmdObj_C::i_RemoveTrack(qelLine_C* line, RemoveRun_S& run)
{
  PushUndo(new RemoveTrackUndo_C(line));
  ++run.records;
  run.Untouch(line);
  const int32_t id = line->GetID();
  qelLine_C::Delete(line, false);
  trackFireModified(m_events.Id(), DBModLineDeleted, nullptr, id);
}

CmdResult_S trackCmdObj_C::ObjectProperty(qelObj_C* obj, const ObjectProperty_S& props)
{
  kyCmdScope_C run;
  if (!run.Entered() || !obj || obj->GetUserType() != qelUT_POI)
    return CmdResult_S();
  qelPOI_C* poi = static_cast<qelPOI_C*>(obj);
  kyJson_C args;
  args.SetObject();
  PutText(args, u"objectType", u"placemark");
  PutInt(args, u"objectId", poi->GetID());
  kyJson_C* info = new kyJson_C();
  info->SetObject();
  PutText(*info, u"name", props.name.GetBuffer());
  PutText(*info, u"description", props.description.GetBuffer());
  PutText(*info, u"iconName", props.iconName.GetBuffer());
  args.SetMember(u"objectInfo", info);
  g_CmdRegistry()->LogCall(u"objectProperty", &args);

  bool changed = false;
  changed |= i_SetObjName(poi, props.name.GetBuffer());
  changed |= i_SetObjDescription(poi, props.description.GetBuffer());
  changed |= i_SetObjIcon(poi, props.iconName.GetBuffer());
  if (changed)
    trackFireModified(m_events.Id(), DBModRecord, poi);
  return cmdResult(true);
}
