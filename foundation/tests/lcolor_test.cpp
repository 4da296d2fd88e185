#include "foundation/lcolor.h"

#include <gtest/gtest.h>

TEST(LColor, PartsAndReference)
{
    EXPECT_EQ(LColor(255, 255, 145).GetValue(), 9568255u);  // 0x91FFFF
    EXPECT_EQ(LColor(256 + 1, -1, 2).GetValue(), 0x0002FF01u);  // each part modulo 256
    const uint32_t ref = 0x00123456u;
    EXPECT_EQ(LColor(&ref).GetValue(), ref);
    EXPECT_EQ(LColor(ref).Blue(), 0x12);
    EXPECT_EQ(LColor(ref).Red(), 0x56);
}
