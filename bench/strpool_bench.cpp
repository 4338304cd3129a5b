// String interning: one million distinct names into a pool the size the
// object store uses, then looking all of them up again.
#include "benchSize.h"
#include "kyStrPool.h"

#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

const int kNames = BenchSize(1000000, 1000);
constexpr uint32_t kStoreFirstBlock = 1048576;

// Waypoint-like names of varied length, built once.
const std::vector<std::u16string>& Names()
{
  // Built on the first call and then shared; the benchmarks call Names() before their timed loops,
  // so building is not measured.
  static const std::vector<std::u16string> names = [] {
    std::vector<std::u16string> v;
    v.reserve(kNames);
    static const char* const stems[] = {"WPT", "Track ", "Photo IMG_", "Lake shore camp ", "P"};
    char buf[64];
    for (int i = 0; i < kNames; ++i) {
      // The stem goes by i % 5 and the number is i itself, so i = 7 gives "Photo IMG_7". No stem
      // ends in a digit, which keeps the names distinct.
      std::snprintf(buf, sizeof buf, "%s%d", stems[i % 5], i);
      // Widens char by char, which is right only while the stems are ASCII.
      v.emplace_back(buf, buf + std::char_traits<char>::length(buf));
    }
    return v;
  }();
  return names;
}

void BM_InternNew(benchmark::State& state)
{
  const auto& names = Names();
  for (auto _ : state) {
    // A fresh pool each round, or later rounds would find every name already there. Its
    // construction and destruction are timed too.
    kyStrPool_C pool(kStoreFirstBlock);
    for (const std::u16string& n : names)
      benchmark::DoNotOptimize(pool.Intern(n.c_str()));
    uint32_t total = 0;
    // The call also fills total, so it must come before the next line.
    state.counters["used_bytes"] = pool.GetMemoryUse(&total);
    state.counters["total_bytes"] = total;
  }
  state.SetItemsProcessed(state.iterations() * kNames);
}
BENCHMARK(BM_InternNew)->Unit(benchmark::kMillisecond);

void BM_InternExisting(benchmark::State& state)
{
  const auto& names = Names();
  // Filled before the timed loop, so each timed call passes an outside copy of a string already
  // pooled.
  kyStrPool_C pool(kStoreFirstBlock);
  for (const std::u16string& n : names)
    pool.Intern(n.c_str());
  for (auto _ : state)
    for (const std::u16string& n : names)
      benchmark::DoNotOptimize(pool.Intern(n.c_str()));
  state.SetItemsProcessed(state.iterations() * kNames);
}
BENCHMARK(BM_InternExisting)->Unit(benchmark::kMillisecond);

// A pooled pointer given back: only the ownership check runs.
void BM_InternPooledPointer(benchmark::State& state)
{
  const auto& names = Names();
  kyStrPool_C pool(kStoreFirstBlock);
  // Relies on the pool's pointers staying valid while later names are added.
  std::vector<const kyWChar*> pooled;
  pooled.reserve(kNames);
  for (const std::u16string& n : names)
    pooled.push_back(pool.Intern(n.c_str()));
  for (auto _ : state)
    for (const kyWChar* p : pooled)
      benchmark::DoNotOptimize(pool.Intern(p));
  state.SetItemsProcessed(state.iterations() * kNames);
}
BENCHMARK(BM_InternPooledPointer)->Unit(benchmark::kMillisecond);

}  // namespace
