// The fuzz targets' own checks: a property that does not hold ends the run
// with the place it failed at, so libFuzzer keeps the input.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace fuzzcheck {

inline void CheckAt(bool ok, const char* file, int line)
{
  if (ok) return;
  std::fprintf(stderr, "check failed at %s:%d\n", file, line);
  std::abort();
}

// No NUL code unit inside a text (its length counts them all).
template <class Text>
bool NoNulUnits(const Text& text)
{
  const auto* p = text.GetBuffer();
  for (int i = 0; i < text.GetLength(); ++i)
    if (p[i] == 0) return false;
  return true;
}

}  // namespace fuzzcheck

#define Check(ok) ::fuzzcheck::CheckAt((ok), __FILE__, __LINE__)
