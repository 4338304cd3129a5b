// A project archive made by the real project manager, for the tests that open
// or convert one.
#pragma once

#include <string>

namespace apptest {

// Writes `archive`: a project `name` with a POI "Pin" of a type "Sights" and
// `tracks` tracks of three logged points (one a second from 2009-03-05
// 07:05:09 UTC) in a type "Tracks", then closes the project. A failed step
// is a fatal failure of the running test (ASSERT_NO_FATAL_FAILURE).
void MakeProjectArchive(const std::string& archive, const std::string& name, int tracks);

}  // namespace apptest
