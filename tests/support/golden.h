// Byte-for-byte comparison of a written file with its checked-in expected
// ("golden") file, for any subsystem's tests.
#pragma once

#include <string>

namespace testenv {

// Compares the file with the expected file at goldenPath and reports the first
// differing byte; with MIRELTA_UPDATE_GOLDEN=1 in the environment it rewrites
// the expected file instead.
void ExpectGolden(const std::string& file, const std::string& goldenPath);

}  // namespace testenv
