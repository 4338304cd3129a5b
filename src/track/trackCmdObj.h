// trackCmdObj_C: the editing commands on the objects the map shows: split a
// track, merge tracks, move an object, remove objects, set a placemark's
// properties; plus the named entries of the shared undo and redo. Each
// command records itself before it acts, so a replay takes the same steps;
// each undoable action pushes a record of trackUndo.h.
//
// Results are returned by value (cmdObj.h): status 0 not run, 1 done, 2
// failed, and {"return": "true"|"false"}.
#pragma once

#include <cstdint>

#include "cmdObj.h"
#include "evSubscription.h"
#include "kyGeo.h"
#include "qelObjList.h"

class kyPtrList_C;
class qelLine_C;
class qelObj_C;
class qelPOI_C;
class qelWayPoint_C;
struct ObjectProperty_S;

class trackCmdObj_C : public cmdObj_V {
public:
  trackCmdObj_C();
  trackCmdObj_C(const trackCmdObj_C&) = delete;
  trackCmdObj_C& operator=(const trackCmdObj_C&) = delete;

  void RegisterCommands() override;

  // Splits after the point; 2 on the track's last point.
  CmdResult_S SplitTrack(qelWayPoint_C* point);
  // Joins the tracks (each once) into the earliest; clears the undo history.
  // 2 when fewer than two distinct tracks are given or the merge fails.
  CmdResult_S MergeTrack(kyPtrList_C* tracks);
  // A placemark or track point to the target (lon, lat, alt). A whole track
  // is recorded but not moved (2), as is a target off the globe.
  CmdResult_S MoveObject(qelObj_C* obj, const kyGeoPoint_S& target);
  // Removes the objects (placemarks, track points, tracks) and empties the
  // list; one undo step takes the whole removal back.
  CmdResult_S RemoveObject(qelObjList_C* list);
  // Name, description and icon of a placemark; no undo record.
  CmdResult_S ObjectProperty(qelObj_C* obj, const ObjectProperty_S& props);

  int32_t GetListenerId() const { return m_events.Id(); }

  // The names of the object types in arguments: 9 "placemark", 10
  // "waypoint", 11 "track"; null for others.
  static const kyWChar* TypeName(uint8_t userType);
  static uint8_t TypeFromName(const kyWChar* name);

private:
  struct RemoveRun_S;
  void i_MovePlaceMark(qelPOI_C* placemark, const kyGeoPoint_S& target);
  void i_MoveWayPoint(qelWayPoint_C* point, const kyGeoPoint_S& target);
  void i_RemoveWayPoint(qelWayPoint_C* point, RemoveRun_S& run);
  void i_RemovePlaceMark(qelPOI_C* placemark, RemoveRun_S& run);
  void i_RemoveTrack(qelLine_C* line, RemoveRun_S& run);

  evSubscription_C m_events;
};

trackCmdObj_C* g_TrackCmdObj();
