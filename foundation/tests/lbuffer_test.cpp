#include "foundation/lbuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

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

// Capacity doubles from 256 until it covers the request; enough room is left
// alone.
TEST(LBuffer, EnsureCapacityDoubles)
{
    LBuffer empty;
    EXPECT_TRUE(empty.EnsureCapacity(300));
    EXPECT_EQ(empty.GetCapacity(), 512u);
    LBuffer big;
    ASSERT_TRUE(big.Reserve(1000));
    EXPECT_TRUE(big.EnsureCapacity(1000));
    EXPECT_EQ(big.GetCapacity(), 1000u);
    EXPECT_TRUE(big.EnsureCapacity(1001));
    EXPECT_EQ(big.GetCapacity(), 2000u);
}

// Write puts bytes at the position: inside the bytes held it overwrites and
// keeps the size, past their end it raises it. Clear keeps the capacity.
TEST(LBuffer, WriteAtPositionAndSetPosition)
{
    LBuffer b;
    const std::string twenty(20, 'a');
    ASSERT_EQ(b.Write(twenty.data(), 20), 20u);
    EXPECT_EQ(b.GetPosition(), 20u);

    const char ten[] = "0123456789";
    b.SetPosition(5);
    EXPECT_EQ(b.Write(ten, 10), 10u);
    EXPECT_EQ(b.GetSize(), 20u);
    EXPECT_EQ(b.GetPosition(), 15u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.GetBytes()), 20), "aaaaa0123456789aaaaa");
    EXPECT_EQ(b.Write(ten, 10), 10u);
    EXPECT_EQ(b.GetSize(), 25u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.GetBytes()), 25), "aaaaa01234567890123456789");

    b.SetPosition(-3);
    EXPECT_EQ(b.GetPosition(), 0u);
    b.SetPosition(1000);
    EXPECT_EQ(b.GetPosition(), 25u);

    // Bytes taken from the buffer itself survive its growth.
    b.SetPosition(25);
    const uint32_t cap = b.GetCapacity();
    std::string copy(reinterpret_cast<const char*>(b.GetBytes()), 25);
    while (b.GetCapacity() == cap)
        ASSERT_EQ(b.Write(b.GetBytes(), 25), 25u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.GetBytes()) + b.GetSize() - 25, 25), copy);

    b.Clear();
    EXPECT_EQ(b.GetSize(), 0u);
    EXPECT_EQ(b.GetPosition(), 0u);
    EXPECT_GE(b.GetCapacity(), 256u);

    EXPECT_EQ(b.Write(nullptr, 4), 0u);
    b.Write("x", 1);
    b.SetPosition(1);
    EXPECT_EQ(b.Write("y", UINT32_MAX), 0u);  // position + n would wrap
    EXPECT_EQ(b.GetSize(), 1u);
}

TEST(LBuffer, AssignCopiesSizeAndPosition)
{
    LBuffer source;
    source.Write("hello", 5);
    LBuffer target;
    target.Write("0123456789", 10);
    target.SetPosition(7);
    target.Assign(source);
    EXPECT_EQ(target.GetSize(), 5u);
    EXPECT_EQ(target.GetPosition(), 5u);
    EXPECT_EQ(std::memcmp(target.GetBytes(), "hello", 5), 0);

    // An empty source empties the size and leaves the position.
    target.SetPosition(3);
    target.Assign(LBuffer());
    EXPECT_EQ(target.GetSize(), 0u);
    EXPECT_EQ(target.GetPosition(), 3u);
}
