// A test file that declares a global itself instead of including its header.
#include <gtest/gtest.h>

int a[2] = {1, 2};  // brackets; and a line continuation \

extern int g_counter;

TEST(Refused, Extern) { EXPECT_EQ(g_counter, 0); }
