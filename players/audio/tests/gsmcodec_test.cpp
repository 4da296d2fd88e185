/*
 * Feeds 320-sample blocks through the codecs CreateCodec makes for modes 1 and 2 and compares mode
 * 1 with GsmPeer, packets byte for byte and output sample for sample. Both sides carry state from
 * block to block, so they get the same blocks in the same order, and the comparison loops stop at
 * the first mismatch because later blocks would inherit it. The remaining tests cover refused
 * modes, refused packet lengths and the independence of two codecs.
 */
#include "players/audio/gsmcodec.h"

#include "players/audio/tests/gsmpeer.h"
#include "players/audio/tests/signal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

using namespace sonwell;
using sonwelltest::GsmPeer;

TEST(GsmCodec, ModesAndPacketSizes)
{
    EXPECT_EQ(CreateCodec(0), nullptr);
    EXPECT_EQ(CreateCodec(3), nullptr);
    EXPECT_EQ(CreateCodec(-1), nullptr);
    auto gsm = CreateCodec(1);
    auto dtx = CreateCodec(2);
    ASSERT_TRUE(gsm && dtx);
    EXPECT_EQ(gsm->PacketSize(), 65);
    EXPECT_EQ(dtx->PacketSize(), 66);
    const int16_t silence[320] = {};
    uint8_t packet[66] = {};
    // Forty blocks of pure silence: mode 1 has no pause in transmission, so each packet is still
    // to be sent.
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(gsm->Encode(silence, packet), 65);
        EXPECT_TRUE(gsm->ShouldSend(packet, 65));
    }
}

// Our encoder's packets are byte for byte the peer's, and both decoders give
// the same samples from them.
TEST(GsmCodec, EncoderMatchesThePeerBitForBit)
{
    const std::vector<int16_t> signal = sonwelltest::testSignal();
    auto codec = CreateCodec(1);
    auto decoder = CreateCodec(1);
    GsmPeer peer;
    for (std::size_t at = 0; at < signal.size(); at += 320) {
        uint8_t ours[65], theirs[65];
        ASSERT_EQ(codec->Encode(&signal[at], ours), 65);
        peer.encode(&signal[at], theirs);
        ASSERT_EQ(std::memcmp(ours, theirs, 65), 0) << "block at sample " << at;
        int16_t a[320], b[320];
        ASSERT_EQ(decoder->Decode(ours, 65, a, false), 65);
        peer.decode(ours, b);
        ASSERT_EQ(std::memcmp(a, b, sizeof a), 0) << "block at sample " << at;
    }
}

// Any 65 bytes, including lags outside 40 .. 120 and extreme gains, decode
// as the peer decodes them.
TEST(GsmCodec, DecoderMatchesThePeerOnArbitraryBytes)
{
    std::mt19937 rng(99);
    auto codec = CreateCodec(1);
    GsmPeer peer;
    for (int n = 0; n < 300; ++n) {
        uint8_t packet[65];
        for (uint8_t& b : packet)
            b = static_cast<uint8_t>(rng());
        // Every seventh packet is a constant one, alternating by parity: n = 0 gives all zeros, n
        // = 7 all ones, n = 14 zeros again. These put every field at its lowest or highest code.
        if (n % 7 == 0)
            std::memset(packet, n % 2 ? 0xFF : 0x00, sizeof packet);
        int16_t a[320], b[320];
        ASSERT_EQ(codec->Decode(packet, 65, a, false), 65);
        peer.decode(packet, b);
        ASSERT_EQ(std::memcmp(a, b, sizeof a), 0) << "packet " << n;
    }
}

TEST(GsmCodec, PeerPacketsDecodeTheSameInOurs)
{
    const std::vector<int16_t> signal = sonwelltest::testSignal();
    auto codec = CreateCodec(1);
    GsmPeer encoder, decoder;
    for (std::size_t at = 0; at < signal.size(); at += 320) {
        uint8_t packet[65];
        encoder.encode(&signal[at], packet);
        int16_t a[320], b[320];
        ASSERT_EQ(codec->Decode(packet, 65, a, false), 65);
        decoder.decode(packet, b);
        ASSERT_EQ(std::memcmp(a, b, sizeof a), 0) << "block at sample " << at;
    }
}

TEST(GsmCodec, PacketOfTheWrongLengthIsRefused)
{
    auto gsm = CreateCodec(1);
    auto dtx = CreateCodec(2);
    uint8_t packet[67] = {};
    int16_t samples[320];
    // A marker value: the checks on the first and last sample below show that a refused packet
    // leaves the output as it was.
    for (int16_t& s : samples)
        s = 77;
    for (std::size_t len : {std::size_t(0), std::size_t(1), std::size_t(32), std::size_t(64), std::size_t(66)})
        EXPECT_EQ(gsm->Decode(packet, len, samples, false), 0) << len;
    for (std::size_t len : {std::size_t(0), std::size_t(65), std::size_t(67)})
        EXPECT_EQ(dtx->Decode(packet, len, samples, false), 0) << len;
    // The right length does not help when there are no bytes; a null packet is refused like a
    // wrong length.
    EXPECT_EQ(gsm->Decode(nullptr, 65, samples, false), 0);
    EXPECT_EQ(samples[0], 77);
    EXPECT_EQ(samples[319], 77);
    EXPECT_FALSE(dtx->ShouldSend(packet, 65));
}

// A constructed codec never disturbs another one's running state.
TEST(GsmCodec, CodecsKeepTheirOwnState)
{
    const std::vector<int16_t> signal = sonwelltest::testSignal();
    auto first = CreateCodec(1);
    GsmPeer peer;
    for (std::size_t at = 0; at < 3200; at += 320) {
        // The other codec is constructed between the fifth and sixth of ten blocks, when the first
        // one already has history. State shared between codecs would be reset here and the packets
        // would part from the peer's.
        if (at == 1600)
            CreateCodec(1);
        uint8_t ours[65], theirs[65];
        first->Encode(&signal[at], ours);
        peer.encode(&signal[at], theirs);
        ASSERT_EQ(std::memcmp(ours, theirs, 65), 0) << at;
    }
}
