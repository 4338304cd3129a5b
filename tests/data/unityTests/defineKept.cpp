// A test file whose macro outlives it, beside one it takes back.
#include <gtest/gtest.h>

#define LOCAL_ONE 1
#define KEPT_TWO 2

TEST(Refused, Define) { EXPECT_EQ(LOCAL_ONE + KEPT_TWO, 3); }

#undef LOCAL_ONE
