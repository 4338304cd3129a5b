// The golden-file comparison.
#include "golden.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "testEnv.h"

namespace testenv {

void ExpectGolden(const std::string& file, const std::string& goldenPath)
{
  // An empty result counts as not written. The check comes before the update, so a run that
  // produced nothing cannot replace the expected file.
  const auto actual = ReadBytes(file);
  ASSERT_FALSE(actual.empty()) << file << " was not written";
  const char* update = std::getenv("MIRELTA_UPDATE_GOLDEN");
  // Only the exact value 1 updates, and nothing is compared then.
  if (update && std::string(update) == "1") {
    std::filesystem::create_directories(std::filesystem::path(goldenPath).parent_path());
    ASSERT_TRUE(WriteBytes(goldenPath, actual)) << goldenPath;
    return;
  }
  const auto expected = ReadBytes(goldenPath);
  ASSERT_FALSE(expected.empty()) << "no expected file " << goldenPath << " (MIRELTA_UPDATE_GOLDEN=1 writes it)";
  if (expected != actual) {
    // Show the first difference rather than two large blobs.
    size_t i = 0;
    // Stops at the end of the shorter file too: if 5 expected bytes match the first 5 of 8 actual
    // ones, i is 5, the expected text is empty and the actual one shows the last 3.
    while (i < expected.size() && i < actual.size() && expected[i] == actual[i])
      ++i;
    const std::string e(expected.begin() + static_cast<long>(i),
                        expected.begin() + static_cast<long>(std::min(expected.size(), i + 80)));
    const std::string a(actual.begin() + static_cast<long>(i),
                        actual.begin() + static_cast<long>(std::min(actual.size(), i + 80)));
    ADD_FAILURE() << goldenPath << " differs at byte " << i << "\nexpected: " << e << "\nactual:   " << a;
  }
}

}  // namespace testenv
