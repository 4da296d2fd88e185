/*
 * Checks how a frame's parameters are laid out as bits in the 65-byte packet and how block maxima
 * are quantised. Random frames are packed in pairs and unpacked again, and a hand-made pair pins
 * down the bit order, which a round trip alone could not show. Frame 0 has to be packed before
 * frame 1, because the two share byte 32.
 */
#include "players/audio/gsmframe.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

using namespace sonwell;

namespace {

// Bits of each LARc. They add up to 36; four subframes of 7 + 2 + 2 + 6 + 13 * 3 = 56 bits bring a
// frame to 260, so two frames fill 520 bits, exactly 65 bytes.
constexpr int kFrameWidths[] = {6, 6, 5, 5, 4, 4, 3, 3};

GsmFrame randomFrame(std::mt19937& rng)
{
    auto bits = [&](int w) { return static_cast<int16_t>(rng() & ((1u << w) - 1)); };
    GsmFrame f;
    for (int i = 0; i < 8; ++i)
        f.LARc[i] = bits(kFrameWidths[i]);
    for (int k = 0; k < 4; ++k) {
        f.Nc[k] = bits(7);
        f.bc[k] = bits(2);
        f.Mc[k] = bits(2);
        f.xmaxc[k] = bits(6);
    }
    for (int16_t& x : f.xMc)
        x = bits(3);
    return f;
}

} // namespace

TEST(GsmFramePacking, TwoFramesRoundTripAndShareByte32)
{
    std::mt19937 rng(7);
    for (int n = 0; n < 200; ++n) {
        const GsmFrame a = randomFrame(rng);
        const GsmFrame b = randomFrame(rng);
        uint8_t packet[65];
        // Starts from all ones so that a field merely OR-ed into the packet would come back wrong.
        std::memset(packet, 0xFF, sizeof packet);
        gsmPackFrame(a, packet, 0);
        EXPECT_EQ(packet[32] & 0xF0, 0) << "frame 0 leaves the high half of byte 32 clear";
        gsmPackFrame(b, packet, 1);
        GsmFrame ua, ub;
        gsmUnpackFrame(packet, 0, ua);
        gsmUnpackFrame(packet, 1, ub);
        ASSERT_EQ(ua, a);
        ASSERT_EQ(ub, b);
    }
}

TEST(GsmFramePacking, BitOrderIsLeastSignificantFirst)
{
    GsmFrame a, b;
    a.LARc[0] = 0x2A;                // bits 0..5 of byte 0
    a.LARc[1] = 0x3F;                // bits 6..11
    a.xMc[51] = 5;                   // the last three bits of frame 0: 257..259
    b.LARc[0] = 0x39;                // frame 1 from bit 260: high half of byte 32
    uint8_t packet[65] = {};
    gsmPackFrame(a, packet, 0);
    gsmPackFrame(b, packet, 1);
    EXPECT_EQ(packet[0], 0x2A | 0xC0);
    EXPECT_EQ(packet[1] & 0x0F, 0x0F);
    // 5 << 1 is 0x0A and the low four bits of 0x39 make 0x90, together 0x9A. The remaining two
    // bits of 0x39, both set, open byte 33.
    EXPECT_EQ(packet[32], (5 << 1) | (0x9 << 4));
    EXPECT_EQ(packet[33] & 0x03, 0x3);
}

TEST(GsmQuantise, BlockMaximumFollowsTheExponentRule)
{
    struct Case { int16_t xmax; int16_t code; };
    // exponent = how many of 512, 1024, ... 16384 are reached;
    // code = exponent * 8 + (xmax >> (exponent + 5)).
    const Case cases[] = {{0, 0}, {31, 0}, {32, 1}, {511, 15}, {512, 16},
                          {1023, 8 + 15}, {1024, 16 + 8}, {16384, 48 + 8}, {32767, 63}};
    for (const Case& c : cases)
        EXPECT_EQ(gsmQuantiseXmax(c.xmax), c.code) << c.xmax;
}
