// Hook entries that know their names: an empty one stops the process saying
// which it was, and a struct's list of entries is the one the check walks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kyHook.h"
#include "kyWStr.h"

namespace {

class Asker_I {
public:
  virtual ~Asker_I() = default;
  virtual int Answer() = 0;
};

class FortyTwo_C : public Asker_I {
public:
  int Answer() override { return 42; }
};

#define TEST_HOOKS_ENTRIES(X)                  \
  X(refresh, void())                           \
  X(count, int(const kyWChar* text, int base)) \
  X(asker, Asker_I*)
struct TestHooks_S {
  KY_HOOKS("TestHooks_S", TEST_HOOKS_ENTRIES)
};
#undef TEST_HOOKS_ENTRIES

std::vector<std::string> Missing(const TestHooks_S& hooks)
{
  std::vector<std::string> names;
  kyHookMissing(hooks, names);
  return names;
}

TEST(KyHook, FilledEntriesAreCalledAndEmptyOnesListedByName)
{
  TestHooks_S hooks;
  EXPECT_EQ(Missing(hooks), (std::vector<std::string>{"TestHooks_S::refresh", "TestHooks_S::count",
                                                      "TestHooks_S::asker"}));
  int refreshed = 0;
  hooks.refresh = [&refreshed] { ++refreshed; };
  hooks.count = [](const kyWChar* text, int base) { return base + int(kyWStr_C(text).GetLength()); };
  FortyTwo_C asker;
  hooks.asker = &asker;
  EXPECT_TRUE(Missing(hooks).empty());
  hooks.refresh();
  EXPECT_EQ(refreshed, 1);
  EXPECT_EQ(hooks.count(u"abc", 10), 13);
  EXPECT_EQ(hooks.asker->Answer(), 42);

  // A copy keeps the names; an entry emptied again is listed again.
  TestHooks_S copy = hooks;
  copy.count = nullptr;
  EXPECT_EQ(Missing(copy), std::vector<std::string>{"TestHooks_S::count"});
  copy = TestHooks_S();
  EXPECT_EQ(Missing(copy).size(), 3u);
}

TEST(KyHookDeathTest, AnEmptyEntryStopsTheProcessWithItsName)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TestHooks_S hooks;
  EXPECT_DEATH(hooks.refresh(), "hook TestHooks_S::refresh is empty");
  EXPECT_DEATH(hooks.count(u"x", 1), "hook TestHooks_S::count is empty");
  EXPECT_DEATH(hooks.asker->Answer(), "hook TestHooks_S::asker is empty");
}

}  // namespace
