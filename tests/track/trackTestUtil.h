// A real project through the process's project manager, with tracks of
// logged points, placemarks, the map's zoom level and a log of the events
// the track commands and records fire.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "CEventTrigger.h"
#include "MapCoordSys.h"
#include "destTestUtil.h"
#include "kyJsonReader.h"
#include "kyPtrList.h"
#include "qelRecords.h"
#include "trackUndo.h"
#include "undoStack.h"

namespace tracktest {

using desttest::A;
using desttest::W;

constexpr uint64_t kT0 = 130000000000000000ULL;  // a FILETIME in 2012
// FILETIME counts ticks of 100 ns, so ten million make a second and kT0 + 3 * kSecond is three
// seconds after kT0.
constexpr uint64_t kSecond = 10000000ULL;

// Fields that an event's payload does not fill stay 0. Equality compares all three, so a test can
// match whole sequences of events.
struct Event {
  int32_t id;
  int32_t kind;  // DBModified kind, else the int payload or flag
  int32_t recId;
  bool operator==(const Event&) const = default;
};

// SetUp subscribes OnEvent with this fixture as its context, and whatever fires until TearDown is
// appended to events in firing order. Nothing here empties the log, so a test that wants only a
// later command's events has to clear it first.
struct TrackFixture : ::testing::Test {
  desttest::ActiveProject p;
  qelType_C* lineType = nullptr;
  qelType_C* poiType = nullptr;
  int32_t listener = 0;
  std::vector<Event> events;
  // The events of one id, in order.
  std::vector<Event> Of(int32_t id) const
  {
    std::vector<Event> v;
    for (const Event& e : events)
      if (e.id == id)
        v.push_back(e);
    return v;
  }

  // The subscription comes last, so events fired by the setup itself stay out of the log. The two
  // types are made in the project open now and are not refreshed if p.proj is later pointed at
  // another one.
  void SetUp() override
  {
    lineType = p.proj->CreateType(u"Route", u"r.png", nullptr, nullptr, qelUT_Line, true);
    poiType = p.proj->CreateType(u"Place Mark", u"pm.png", nullptr, nullptr, qelUT_POI, true);
    trackForgetHistory();
    Zoom(20);
    listener = CEventTrigger::g_EventTrigger().Subscribe(OnEvent, this);
  }
  // The trigger holds a raw pointer to this fixture, so the subscription has to end before the
  // fixture is destroyed.
  void TearDown() override
  {
    CEventTrigger::g_EventTrigger().Unsubscribe(listener);
    trackForgetHistory();
  }
  // The id alone decides which payload type data is read as, so a new branch must name the type
  // that its event is fired with.
  static void OnEvent(int32_t, int32_t id, void* data, void* self)
  {
    Event e{id, 0, 0};
    if (id == DBModified) {
      auto* d = EventData<DBModified>(data);
      e.kind = d->kind;
      // A change that carries no record key is logged under its plain id instead.
      e.recId = d->record.IsNull() ? d->id : d->record.id;
    } else if (id == LineSelect) {
      auto* d = EventData<LineSelect>(data);
      e.kind = d->flag;
      e.recId = d->line.id;
    } else if (id == PhotoChange) {
      e.kind = *EventData<PhotoChange>(data);
    } else if (id == WayPointSelect) {
      e.recId = EventData<WayPointSelect>(data)->point.id;
    } else if (id == PositionSelect) {
      e.recId = EventData<PositionSelect>(data)->point.id;
    } else if (id == PlaybackMove) {
      e.kind = EventData<PlaybackMove>(data)->show;
    } else if (id == PhotoSelect) {
    } else {
      // Other ids are not logged. PhotoSelect has an empty branch above so that it misses this
      // return and is logged with zeros.
      return;
    }
    static_cast<TrackFixture*>(self)->events.push_back(e);
  }
  static void Zoom(int level) { g_MapCoordSys().SetView(121.0, 24.0, level, 800, 600); }

  // A track of n logged points one second and 0.001 degrees apart.
  qelLine_C* Track(const char16_t* name, int n, uint64_t start = kT0, double lon0 = 121.0)
  {
    qelLine_C* line = p.proj->CreateLine(name, lineType, nullptr, nullptr);
    for (int i = 0; i < n; ++i) {
      // The time is passed on as its high and low 32-bit halves. With the defaults, point 2 is
      // logged two seconds after kT0 at longitude 121.002.
      const uint64_t t = start + i * kSecond;
      qelLine_C::AddLoggedPoint(p.proj, line, kyIntPoint_S(i, i), kyGeoPoint_S(lon0 + i * 0.001, 24.0, 10.0 + i),
                                nullptr, uint32_t(t >> 32), uint32_t(t), 5.0 + i, nullptr, 0, 0, 0, 0, 0, 0, 0, 0);
    }
    // An empty track gets no start time.
    if (n > 0)
      line->SetTime(uint32_t(start >> 32), uint32_t(start));
    line->BuildZoomLevels();
    return line;
  }
  qelPOI_C* Placemark(const char16_t* name, double lon, double lat)
  {
    qelPOI_C* poi = p.proj->CreatePOI(name, poiType, kyIntPoint_S(0, 0), kyGeoPoint_S(lon, lat, 3.0), nullptr, 0);
    if (qelVStyle_C* s = p.proj->CreateObjStyle(poi))
      s->SetIconName(u"pin.png");
    return poi;
  }
  static std::vector<qelWayPoint_C*> Points(const qelLine_C* line)
  {
    std::vector<qelWayPoint_C*> v;
    // A null line gives an empty vector.
    for (qelWayPoint_C* q = line ? line->GetFirstPoint() : nullptr; q; q = q->GetNext(-1))
      v.push_back(q);
    return v;
  }
  // Longitudes of the points, in track order, in thousandths past 121.
  static std::vector<int> Lons(const qelLine_C* line)
  {
    std::vector<int> v;
    // Rounding matters: 121.003 - 121.0 need not be exactly 0.003, and truncating a product just
    // under 3 would give 2.
    for (qelWayPoint_C* q : Points(line))
      v.push_back(static_cast<int>(std::lround((q->GetCoord().lon - 121.0) * 1000)));
    return v;
  }
  std::vector<qelLine_C*> Lines()
  {
    kyPtrList_C list;
    p.proj->QueryLines(&list, nullptr, true);
    std::vector<qelLine_C*> v;
    // GetNext returns the current item and moves pos on, hence the loop without a step.
    for (kyPtrNode_S* pos = list.GetHeadPosition(); pos;)
      v.push_back(static_cast<qelLine_C*>(list.GetNext(pos)));
    return v;
  }
  qelLine_C* LineNamed(const std::string& name)
  {
    // With duplicate names the first in query order wins.
    for (qelLine_C* l : Lines())
      if (A(l->GetName()) == name)
        return l;
    return nullptr;
  }
  static std::unique_ptr<kyJson_C> Json(const char* text)
  {
    // The reader ends with this call, while the parsed tree passes to the caller.
    kyJsonReader_C reader;
    return std::unique_ptr<kyJson_C>(reader.ParseAZ(text));
  }
};

}  // namespace tracktest
