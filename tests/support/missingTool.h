// What a test does when something it checks against is missing (an outside
// checker such as gpsbabel, mtkbabel or xmllint, the FTP server module, the
// German locale): on a developer's machine it is skipped; with
// MIRELTA_REQUIRE_TOOLS=1, as CI sets it, it fails, so that a check cannot
// silently stop running.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace testenv {

inline bool ToolsRequired()
{
  const char* v = std::getenv("MIRELTA_REQUIRE_TOOLS");
  return v && std::strcmp(v, "1") == 0;
}

}  // namespace testenv

// Ends the current test: fails it when tools are required, skips it otherwise.
// `what` names the missing piece ("gpsbabel is not installed").
#define MIRELTA_MISSING_TOOL(what)                                        \
  do {                                                                    \
    if (testenv::ToolsRequired())                                         \
      FAIL() << what << " (MIRELTA_REQUIRE_TOOLS=1)";                     \
    GTEST_SKIP() << what;                                                 \
  } while (0)
