// Formatting throughput: the page and file writers format many short numeric
// records, so measure those against the C library's snprintf.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "kyAStr.h"
#include "kyWStr.h"

static void BM_WStrFormatTrackPoint(benchmark::State& state)
{
  kyWStr_C s;
  double lat = 48.856613, lon = 2.352222;
  int n = 0;
  for (auto _ : state) {
    s.Format(u"[%f,%f],%d,%s", lat, lon, n++, u"name");
    benchmark::DoNotOptimize(s.GetBuffer());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WStrFormatTrackPoint);

static void BM_AStrFormatIntegers(benchmark::State& state)
{
  kyAStr_C s;
  int n = 0;
  for (auto _ : state) {
    s.Format("%d,%05d,%x,%I64d", n, n & 0xFFFF, n, (long long)n * 1000003);
    ++n;
    benchmark::DoNotOptimize(s.GetBuffer());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AStrFormatIntegers);

static void BM_FormatGeneralDoubles(benchmark::State& state)
{
  char buf[128];
  double v = 0.1;
  for (auto _ : state) {
    kySPrintfA(buf, sizeof buf, "%g %.3e %.10g", v, v, v);
    v += 1.37;
    benchmark::DoNotOptimize(buf);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatGeneralDoubles);

// The C library on the same work, for comparison.
static void BM_SnprintfTrackPoint(benchmark::State& state)
{
  char buf[128];
  double lat = 48.856613, lon = 2.352222;
  int n = 0;
  for (auto _ : state) {
    std::snprintf(buf, sizeof buf, "[%f,%f],%d,%s", lat, lon, n++, "name");
    benchmark::DoNotOptimize(buf);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SnprintfTrackPoint);
