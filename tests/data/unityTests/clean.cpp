// A test file that works inside its namespace.
#include <gtest/gtest.h>

extern "C" const char* __lsan_default_suppressions() { return ""; }

namespace {
using namespace std::string_literals;
#define WITHIN 1
}  // namespace

TEST(Accepted, Clean) { EXPECT_EQ(WITHIN, 1); }
#undef WITHIN
