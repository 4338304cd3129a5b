// The sizes of a benchmark's data: the measured ones, or, with
// MIRELTA_BENCH_SMOKE=1 in the environment, the smallest that still takes
// every path. The build's "bench_" tests run each program that way once
// (tests of nothing but that it runs to the end; no time is judged), so that
// a benchmark that can no longer run fails CI.
#pragma once

#include <cstdlib>

inline bool BenchSmoke()
{
  static const bool smoke = [] {
    const char* v = std::getenv("MIRELTA_BENCH_SMOKE");
    return v && *v && *v != '0';
  }();
  return smoke;
}

// measured normally, smoke in a smoke run.
template <typename T>
T BenchSize(T measured, T smoke)
{
  return BenchSmoke() ? smoke : measured;
}
