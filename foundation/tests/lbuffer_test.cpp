#include "foundation/lbuffer.h"

#include <gtest/gtest.h>

#include <cstring>

using QVFC::LBuffer;

TEST(LBuffer, StartsEmpty)
{
    const LBuffer b;
    EXPECT_EQ(b.GetCapacity(), 0u);
    EXPECT_EQ(b.GetSize(), 0u);
    EXPECT_EQ(b.GetThirdCount(), 0u);
    EXPECT_EQ(b.GetBytes(), nullptr);
}

// Growing keeps the bytes in use (the size, not the capacity) and zero-fills
// the rest; reserving less than the capacity changes nothing.
TEST(LBuffer, ReserveKeepsBytesInUse)
{
    LBuffer b;
    ASSERT_TRUE(b.Reserve(8));
    std::memset(b.GetBytes(), 0xEE, 8);
    ASSERT_TRUE(b.SetSize(3));
    const uint8_t* before = b.GetBytes();
    EXPECT_TRUE(b.Reserve(4));
    EXPECT_EQ(b.GetBytes(), before);
    EXPECT_EQ(b.GetCapacity(), 8u);

    ASSERT_TRUE(b.Reserve(16));
    EXPECT_EQ(b.GetCapacity(), 16u);
    EXPECT_EQ(b.GetSize(), 3u);
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(b.GetBytes()[i], i < 3 ? 0xEE : 0) << i;

    EXPECT_FALSE(b.SetSize(17));
    EXPECT_EQ(b.GetSize(), 3u);
}

TEST(LBuffer, AppendGrowsAndCopiesDeeply)
{
    LBuffer b;
    ASSERT_TRUE(b.Append("abc", 3));
    ASSERT_TRUE(b.Append("defgh", 5));
    // From its own bytes while growing: the source array is freed midway.
    ASSERT_TRUE(b.Reserve(b.GetSize()));
    ASSERT_TRUE(b.Append(b.GetBytes(), b.GetSize()));
    ASSERT_EQ(b.GetSize(), 16u);
    EXPECT_EQ(std::memcmp(b.GetBytes(), "abcdefghabcdefgh", 16), 0);

    b.SetThirdCount(5);
    LBuffer copy(b);
    EXPECT_NE(copy.GetBytes(), b.GetBytes());
    EXPECT_EQ(copy.GetSize(), 16u);
    EXPECT_EQ(copy.GetThirdCount(), 5u);
    EXPECT_EQ(std::memcmp(copy.GetBytes(), b.GetBytes(), 16), 0);
    LBuffer assigned;
    assigned = copy;
    EXPECT_EQ(std::memcmp(assigned.GetBytes(), "abcdefgh", 8), 0);
}
