// CEventTrigger: the process-wide change-event bus.
//
// Windows, command objects and managers subscribe a callback once and keep
// the id they get; when they fire an event they pass that id as the sender
// and are not called back by their own event. Firing calls every other
// subscriber synchronously, in the firing thread, before Trigger returns.
// The bus belongs to the user-interface thread; nothing is locked.
//
// Every event id carries one payload type (EventPayload<id>::Type below); the
// data pointer handed to the callbacks points at a value of that type, owned
// by the firing code and valid only during the call. Records travel as keys
// (qelObjKey_S), not pointers: a listener that keeps the selection past the
// call keeps the key, and a record deleted meanwhile then resolves to nothing
// instead of to whatever took its slot.
#pragma once

#include <cstdint>
#include <type_traits>

#include "qelObj.h"

class CMedia;
class CPhoto;

typedef void (*EventCallback)(int32_t senderId, int32_t eventId, void* data, void* userData);

struct EventListener_S {
  int32_t id;
  void* userData;
  EventCallback callback;  // null while the slot is free
  EventListener_S* next;
};

// Event ids.
enum : int32_t {
  ProjectChange = 0,
  ProjectClose = 1,
  LogChange = 2,
  PhotoChange = 4,
  PhotoSelect = 5,
  MediaChange = 6,
  MediaSelect = 7,
  POISelect = 8,
  LineSelect = 9,
  WayPointSelect = 10,
  DBModified = 12,
  UnitChange = 13,
  PositionSelect = 14,
  DisplayTimeChange = 17,
  PlaybackMove = 18,
  DestinationFileImport = 19,
  DestinationUpdate = 20,
  LiveGpsUpdate = 21,
};

// Kinds of DBModified.
enum : int32_t {
  DBModRecord = 0,        // record: the changed POI or line; the null key: reload everything
  DBModLineAdded = 1,     // record: the line
  DBModLineDeleted = 2,   // id: the deleted line's id
  DBModPOIAdded = 3,      // record: the POI
  DBModPOIDeleted = 4,    // id: the deleted POI's id
  DBModPointsRemoved = 5, // record: the line
  DBModPointMoved = 6,    // record: the line
  DBModPhotoTimes = 7,    // nothing; listeners reload
};

// ---- Payloads ---------------------------------------------------------------

// Events 0, 1, 19 and 20 carry no data (a null pointer).
struct evNone_S {};

// 2 LogChange (0), 4 PhotoChange (sub-kind: 0 added or attached, 1 removed or
// detached, 2 changed by the photo manager window, 3 geotagged), 6 MediaChange
// (0 files added, 1 from the media list), 13 UnitChange (distance unit option),
// 17 DisplayTimeChange (display bias in minutes).
typedef int32_t evInt_T;

struct evPhotoSelect_S {
  CPhoto* photo;
};
struct evMediaSelect_S {
  CMedia* media;  // null: none
};
// flag 1 asks the map views to select the object, 0 not.
struct evPOISelect_S {
  qelObjKey_S poi;
  int32_t flag;
};
struct evLineSelect_S {
  qelObjKey_S line;
  int32_t flag;
};
struct evWayPointSelect_S {
  qelObjKey_S point;
};
// After a deletion the record no longer exists: kinds 2 and 4 carry its id
// and the null key.
struct evDBModified_S {
  int32_t kind;
  qelObjKey_S record;
  int32_t id;
};
struct evPositionSelect_S {
  qelObjKey_S point;
  double longitude;
  double latitude;
};
struct evPlaybackMove_S {
  int32_t show;   // 1 show, 0 hide
  CPhoto* photo;  // null with 0
};
struct evLiveGpsUpdate_S {
  double latitude;
  double longitude;
  double heading;
};

template <int32_t Id>
struct EventPayload;
#define EV_PAYLOAD(id, type)  \
  template <>                 \
  struct EventPayload<id> {   \
    typedef type Type;        \
  }
EV_PAYLOAD(ProjectChange, evNone_S);
EV_PAYLOAD(ProjectClose, evNone_S);
EV_PAYLOAD(LogChange, evInt_T);
EV_PAYLOAD(PhotoChange, evInt_T);
EV_PAYLOAD(PhotoSelect, evPhotoSelect_S);
EV_PAYLOAD(MediaChange, evInt_T);
EV_PAYLOAD(MediaSelect, evMediaSelect_S);
EV_PAYLOAD(POISelect, evPOISelect_S);
EV_PAYLOAD(LineSelect, evLineSelect_S);
EV_PAYLOAD(WayPointSelect, evWayPointSelect_S);
EV_PAYLOAD(DBModified, evDBModified_S);
EV_PAYLOAD(UnitChange, evInt_T);
EV_PAYLOAD(PositionSelect, evPositionSelect_S);
EV_PAYLOAD(DisplayTimeChange, evInt_T);
EV_PAYLOAD(PlaybackMove, evPlaybackMove_S);
EV_PAYLOAD(DestinationFileImport, evNone_S);
EV_PAYLOAD(DestinationUpdate, evNone_S);
EV_PAYLOAD(LiveGpsUpdate, evLiveGpsUpdate_S);
#undef EV_PAYLOAD

// The payload of a received event, typed by its id; null for the events
// without data.
template <int32_t Id>
const typename EventPayload<Id>::Type* EventData(const void* data)
{
  return static_cast<const typename EventPayload<Id>::Type*>(data);
}

class CEventTrigger {
public:
  static CEventTrigger& g_EventTrigger();

  // Takes the first free slot, or a new node in front of the list. Ids start
  // at 1; 0 is never a subscriber's.
  int32_t Subscribe(EventCallback callback, void* userData);
  // Frees every slot with the id; the slot keeps its id for the next subscriber.
  void Unsubscribe(int32_t id);
  // Calls every subscriber but the sender (sender 0: all of them).
  void Trigger(int32_t senderId, int32_t eventId, void* data);

  // Trigger with the payload type of the event.
  template <int32_t Id>
  void Fire(int32_t senderId, const typename EventPayload<Id>::Type& payload)
  {
    Trigger(senderId, Id, const_cast<typename EventPayload<Id>::Type*>(&payload));
  }
  template <int32_t Id>
  void Fire(int32_t senderId)
  {
    static_assert(std::is_same_v<typename EventPayload<Id>::Type, evNone_S>, "this event carries data");
    Trigger(senderId, Id, nullptr);
  }

  CEventTrigger() = default;
  // Nodes stay allocated while the bus lives; the process's bus is never
  // destroyed, so subscribers that unsubscribe at exit find it intact.
  ~CEventTrigger();
  CEventTrigger(const CEventTrigger&) = delete;
  CEventTrigger& operator=(const CEventTrigger&) = delete;

private:
  EventListener_S* m_first = nullptr;
  // Numbers the nodes; there is one bus per process, so this is the
  // process-wide counter.
  int32_t m_lastId = 0;
};
