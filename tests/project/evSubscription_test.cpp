/*
 * Checks who hears an event and for how long: each handler writes what it receives to a shared
 * log, and the tests compare that log after each round of fires.
 */
#include "evSubscription.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct Pane {
  std::vector<std::string>* log;
  std::string name;
  // Declared last so that it is destroyed first, while the log pointer and name its handler reads
  // still exist.
  evSubscription_C sub{this, &Pane::OnEvent};
  void OnEvent(int32_t eventId, void* data)
  {
    log->push_back(name + ":" + std::to_string(eventId) +
                   (data ? "=" + std::to_string(*EventData<LogChange>(data)) : ""));
  }
};

}  // namespace

TEST(evSubscription, OthersHearTheFireButNotItsOwnerAndItEndsWithTheOwner)
{
  std::vector<std::string> log;
  Pane a{&log, "A"};
  std::unique_ptr<Pane> b(new Pane{&log, "B"});
  ASSERT_TRUE(a.sub.IsSubscribed());
  ASSERT_NE(a.sub.Id(), b->sub.Id());

  a.sub.Fire<LogChange>(7);
  EXPECT_EQ(log, (std::vector<std::string>{"B:2=7"}));

  log.clear();
  // Taken before the reset, since the id is read through b. Fired under it, ProjectChange (0)
  // still reaches A.
  int32_t bId = b->sub.Id();
  b.reset();
  // The freed slot is silent until someone takes it again.
  CEventTrigger::g_EventTrigger().Fire<ProjectChange>(bId);
  a.sub.Fire<ProjectClose>();
  EXPECT_EQ(log, (std::vector<std::string>{"A:0"}));
}

TEST(evSubscription, HandlerMayEndOrReplaceItsOwnSubscription)
{
  std::vector<std::string> log;
  evSubscription_C once;
  once.Subscribe([&](int32_t ev, void*) {
    log.push_back("once:" + std::to_string(ev));
    once.Reset();
  });
  evSubscription_C swap;
  swap.Subscribe([&](int32_t, void*) {
    swap.Subscribe([&](int32_t ev, void*) { log.push_back("second:" + std::to_string(ev)); });
  });

  // Both handlers run, but the replacement set during this round first hears the next, hence
  // "second:1" without "second:0".
  CEventTrigger::g_EventTrigger().Fire<ProjectChange>(0);
  CEventTrigger::g_EventTrigger().Fire<ProjectClose>(0);
  EXPECT_FALSE(once.IsSubscribed());
  EXPECT_EQ(log, (std::vector<std::string>{"once:0", "second:1"}));
}
