// The byte-order readers and writers: each field read from the same bytes in
// both orders, the sign and float bits carried through, and the writers
// giving back what the readers read.
#include "kyEndian.h"

#include <gtest/gtest.h>

TEST(kyEndian, ReadsBothOrders)
{
  const uint8_t b[8] = {0x01, 0x82, 0x03, 0xF4, 0x05, 0x06, 0x07, 0x88};
  EXPECT_EQ(Le16(b), 0x8201u);
  EXPECT_EQ(Le24(b), 0x038201u);
  EXPECT_EQ(Le32(b), 0xF4038201u);
  EXPECT_EQ(Le64(b), 0x88070605F4038201ull);
  EXPECT_EQ(Be16(b), 0x0182u);
  EXPECT_EQ(Be24(b), 0x018203u);
  EXPECT_EQ(Be32(b), 0x018203F4u);
  // High bits stay where they are: no sign spreads into the wider result.
  EXPECT_EQ(Le16(b + 1), 0x0382u);
  EXPECT_EQ(static_cast<int32_t>(Le32(b)), -201096703);

  const uint8_t one[4] = {0x00, 0x00, 0x80, 0x3F};  // 1.0f
  EXPECT_EQ(LeFloat(one), 1.0f);
  const uint8_t minusTwo[8] = {0, 0, 0, 0, 0, 0, 0x00, 0xC0};  // -2.0
  EXPECT_EQ(LeDouble(minusTwo), -2.0);
}

TEST(kyEndian, WritersRoundTrip)
{
  uint8_t b[6] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
  PutLe16(b, 0x12345);  // only the low 16 bits
  EXPECT_EQ(Le16(b), 0x2345u);
  EXPECT_EQ(b[2], 0xAA);
  PutLe32(b + 1, 0xDEADBEEF);
  EXPECT_EQ(Le32(b + 1), 0xDEADBEEFu);
  EXPECT_EQ(b[0], 0x45);
  EXPECT_EQ(b[5], 0xAA);
}
