/*
 * Checks the order, ids and reentrancy of a listener list. Each test builds its own CEventTrigger,
 * subscribes plain callbacks with a pointer to local state, fires events and compares what the
 * callbacks left there. The bus calls back through those pointers, so the state has to live as
 * long as events are fired.
 */
#include "CEventTrigger.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Recorder {
  std::vector<std::string>* log;
  std::string name;
};

// One call becomes one entry: name, sender, event, then "+" for a non-null payload. A called for
// sender 2 and event 2 with data gives "A:2/2+".
void Record(int32_t sender, int32_t event, void* data, void* user)
{
  auto* r = static_cast<Recorder*>(user);
  r->log->push_back(r->name + ":" + std::to_string(sender) + "/" + std::to_string(event) +
                    (data ? "+" : ""));
}

}  // namespace

TEST(CEventTrigger, IdsStartAtOneAndFreedSlotsAreReusedWithTheirId)
{
  CEventTrigger bus;
  std::vector<std::string> log;
  Recorder a{&log, "A"}, b{&log, "B"}, c{&log, "C"};
  EXPECT_EQ(bus.Subscribe(Record, &a), 1);
  EXPECT_EQ(bus.Subscribe(Record, &b), 2);
  bus.Unsubscribe(1);
  // The freed node comes back with its id; the counter does not advance.
  EXPECT_EQ(bus.Subscribe(Record, &c), 1);
  EXPECT_EQ(bus.Subscribe(Record, &a), 3);
}

TEST(CEventTrigger, CallsOthersNewestFirstButNotTheSender)
{
  CEventTrigger bus;
  std::vector<std::string> log;
  bus.Trigger(0, ProjectChange, nullptr);  // empty list: nothing happens
  Recorder a{&log, "A"}, b{&log, "B"}, c{&log, "C"};
  int32_t ida = bus.Subscribe(Record, &a);
  int32_t idb = bus.Subscribe(Record, &b);
  bus.Subscribe(Record, &c);

  bus.Trigger(0, ProjectClose, nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"C:0/1", "B:0/1", "A:0/1"}));

  log.clear();
  int32_t v = 0;
  // idb is 2, so B is left out as the sender. The 0 used in the other calls matches no subscriber,
  // since ids start at 1, and reaches all three.
  bus.Trigger(idb, LogChange, &v);
  EXPECT_EQ(log, (std::vector<std::string>{"C:2/2+", "A:2/2+"}));

  // A reused slot keeps the place of its first subscription.
  log.clear();
  bus.Unsubscribe(ida);
  Recorder d{&log, "D"};
  EXPECT_EQ(bus.Subscribe(Record, &d), ida);
  bus.Trigger(0, UnitChange, &v);
  EXPECT_EQ(log, (std::vector<std::string>{"C:0/13+", "B:0/13+", "D:0/13+"}));
}

namespace {

struct Reentrant {
  CEventTrigger* bus;
  std::vector<std::string>* log;
  Recorder late;
  int32_t victim = 0;
  bool subscribeDuringCall = false;
};

void SubscribeOnCall(int32_t, int32_t, void*, void* user)
{
  auto* r = static_cast<Reentrant*>(user);
  r->log->push_back("R");
  // Subscribing has to come before unsubscribing: the other way round, Late would take the
  // victim's freed slot and its place in the list.
  if (r->subscribeDuringCall) r->bus->Subscribe(Record, &r->late);
  if (r->victim) r->bus->Unsubscribe(r->victim);
}

}  // namespace

TEST(CEventTrigger, ChangesDuringAWalk)
{
  CEventTrigger bus;
  std::vector<std::string> log;
  Recorder old{&log, "Old"};
  int32_t oldId = bus.Subscribe(Record, &old);
  Reentrant r{&bus, &log, Recorder{&log, "Late"}};
  r.subscribeDuringCall = true;
  r.victim = oldId;  // freed ahead of the walk: skipped
  bus.Subscribe(SubscribeOnCall, &r);

  bus.Trigger(0, ProjectChange, nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"R"}));

  // No slot was free when Late subscribed: it went in front of the list.
  log.clear();
  r.subscribeDuringCall = false;
  r.victim = 0;
  bus.Trigger(0, ProjectChange, nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"Late:0/0", "R"}));
}

namespace {

void TypedListener(int32_t, int32_t event, void* data, void* user)
{
  // The payload's type depends on the event, so the event is checked before data is read.
  if (event != DBModified) return;
  const evDBModified_S* p = EventData<DBModified>(data);
  *static_cast<int32_t*>(user) = p->kind * 1000 + p->id;
}

}  // namespace

TEST(CEventTrigger, TypedPayloads)
{
  CEventTrigger bus;
  int32_t seen = 0;
  bus.Subscribe(TypedListener, &seen);
  bus.Fire<DBModified>(0, evDBModified_S{DBModPOIDeleted, nullptr, 42});
  EXPECT_EQ(seen, 4042);
  // The listener returns before it reads data, so seen keeps 4 * 1000 + 42 from the DBModified
  // event.
  bus.Fire<ProjectClose>(0);
  EXPECT_EQ(seen, 4042);
  EXPECT_EQ(&CEventTrigger::g_EventTrigger(), &CEventTrigger::g_EventTrigger());
}
