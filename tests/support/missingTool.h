// What a test does when something it checks against is missing (an outside
// checker such as exiftool, exiv2, gpsbabel, mtkbabel or xmllint, the FTP
// server module, the German locale): on a developer's machine it is skipped;
// with MIRELTA_REQUIRE_TOOLS=1, as CI sets it, it fails, so that a check
// cannot silently stop running. Every test asks for an outside checker here
// (never testenv::FindProgram alone).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "toolRunner.h"

namespace testenv {

inline bool ToolsRequired()
{
  const char* v = std::getenv("MIRELTA_REQUIRE_TOOLS");
  return v && std::strcmp(v, "1") == 0;
}

// For a cross-check beside a test's own checks: the checker's path on PATH.
// When it is missing the result is empty, and the test fails (its own checks
// still run) when tools are required; otherwise its output says which
// cross-check was left out.
// (The caller's place comes from the builtins both compilers have: clang 14
// has no std::source_location with this standard library.)
inline std::string CrossCheckTool(const std::string& name, const char* file = __builtin_FILE(),
                                  int line = __builtin_LINE())
{
  std::string path = FindProgram(name);
  if (path.empty()) {
    if (ToolsRequired())
      ADD_FAILURE_AT(file, line) << name << " is not installed (MIRELTA_REQUIRE_TOOLS=1)";
    else
      std::cout << "[   NOTE   ] " << name << " is not installed: its cross-check is left out\n";
  }
  return path;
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

// The checker's path on PATH as `var`, for a test that cannot do without it;
// ends the test as MIRELTA_MISSING_TOOL does when it is not installed.
#define MIRELTA_NEED_TOOL(var, name)                                      \
  const std::string var = testenv::FindProgram(name);                     \
  if (var.empty())                                                        \
  MIRELTA_MISSING_TOOL(std::string(name) + " is not installed")
