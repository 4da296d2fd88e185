/*
 * Exercises the buffer that puts arriving packets back into sequence order before playback. Tests
 * put in packets marked by their first byte and read the marks back, so order, loss and
 * replacement all show as plain numbers. The buffer delivers nothing until more than the prefill
 * count is held, then plays until it is empty and prefills again, which is why most tests put in
 * at least nine packets before the first Get.
 */
#include "players/audio/packetbuffer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using sonwell::LSimpleBuffer;

// A packet whose first byte tells which one it is.
std::vector<uint8_t> Tagged(int tag, int size = 65)
{
    std::vector<uint8_t> p(size_t(size), uint8_t(0xA0));
    p[0] = uint8_t(tag);
    return p;
}

class PacketBuffer : public ::testing::Test {
protected:
    // Prefill count 8, at most 16 packets held, packets of 65 bytes.
    void SetUp() override { ASSERT_TRUE(m_buffer.Init(8, 16, 65)); }

    void Put(int sequence, int tag)
    {
        auto p = Tagged(tag);
        ASSERT_TRUE(m_buffer.Put(sequence, int(p.size()), p.data()));
    }

    // The tag of the packet Get delivers, or -1 when it delivers nothing.
    int Get()
    {
        // 66 bytes, because the buffer accepts packets one byte longer than the size given to
        // Init.
        uint8_t out[66] = {};
        return m_buffer.Get(out) ? -1 : out[0];
    }

    LSimpleBuffer m_buffer;
};

TEST_F(PacketBuffer, InitRefusesSizesPastTheSlots)
{
    LSimpleBuffer b;
    EXPECT_FALSE(b.Init(128, 16, 65));
    EXPECT_FALSE(b.Init(8, 129, 65));
    EXPECT_TRUE(b.Init(127, 128, 66));
    // Never initialised: every packet is refused.
    LSimpleBuffer idle;
    auto p = Tagged(1);
    EXPECT_FALSE(idle.Put(0, 65, p.data()));
}

TEST_F(PacketBuffer, PrefillsUntilMoreThanEightAreHeld)
{
    for (int s = 0; s < 8; ++s)
        Put(s, s);
    EXPECT_EQ(Get(), -1);
    EXPECT_TRUE(m_buffer.Prefilling());
    Put(8, 8);
    // Prefilling does not start again when the count falls back to eight or less; all nine come
    // out.
    for (int s = 0; s < 9; ++s)
        EXPECT_EQ(Get(), s);
}

TEST_F(PacketBuffer, PlaysInSequenceOrderWhateverTheArrival)
{
    for (int s : {2, 1, 3, 4, 5, 6, 7, 8, 9})
        Put(s, s);
    for (int s = 1; s <= 9; ++s)
        EXPECT_EQ(Get(), s);
}

TEST_F(PacketBuffer, SameSequenceCountsOnceAndTheLaterBytesWin)
{
    Put(0, 100);
    Put(0, 200);
    EXPECT_EQ(m_buffer.Count(), 1);
    for (int s = 1; s <= 8; ++s)
        Put(s, s);
    EXPECT_EQ(Get(), 200);
}

TEST_F(PacketBuffer, OverflowKeepsTheLatestSixteen)
{
    for (int s = 0; s < 33; ++s)
        Put(s, s);
    // Of sequences 0 .. 32 the buffer keeps 17 .. 32. Counter 3 stands at 1 although seventeen
    // packets are gone, so it does not count them singly.
    EXPECT_EQ(m_buffer.Count(), 16);
    EXPECT_EQ(m_buffer.GetCounter(3), 1);
    EXPECT_EQ(Get(), 17);
    m_buffer.ResetCounter(3);
    EXPECT_EQ(m_buffer.GetCounter(3), 0);
    EXPECT_EQ(m_buffer.GetCounter(5), -1);
}

TEST_F(PacketBuffer, SequenceNumbersWrapAtTheSlots)
{
    // Sequences 120 .. 128 carry tags 0 .. 8. With 128 slots the last one wraps round to slot 0
    // and must still play after 127.
    for (int s = 120; s < 129; ++s)
        Put(s, s - 120);
    for (int s = 0; s < 9; ++s)
        EXPECT_EQ(Get(), s);
}

TEST_F(PacketBuffer, SkipsGapsAndPrefillsAgainWhenDry)
{
    for (int s : {0, 1, 2, 4, 5, 6, 8, 9, 10})
        Put(s, s);
    // The missing 3 and 7 cost no empty Get: the next packet held follows directly.
    for (int s : {0, 1, 2, 4, 5, 6, 8, 9, 10})
        EXPECT_EQ(Get(), s);
    // Dry: nothing, and prefilling again.
    EXPECT_EQ(Get(), -1);
    EXPECT_TRUE(m_buffer.Prefilling());
    for (int s = 11; s < 19; ++s)
        Put(s, s);
    EXPECT_EQ(Get(), -1);
    Put(19, 19);
    EXPECT_EQ(Get(), 11);
}

TEST_F(PacketBuffer, RefusesLengthsOutsideTheSlot)
{
    // The data is 67 bytes long, so every non-negative length tried here stays inside it.
    auto p = Tagged(1, 67);
    EXPECT_FALSE(m_buffer.Put(0, 67, p.data()));
    EXPECT_FALSE(m_buffer.Put(0, -1, p.data()));
    EXPECT_EQ(m_buffer.Count(), 0);
    EXPECT_TRUE(m_buffer.Put(0, 66, p.data()));
}

} // namespace
