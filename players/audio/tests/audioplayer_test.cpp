#include "players/audio/audioplayer.h"

#include "players/audio/tests/audiotestkit.h"
#include "players/audio/tests/signal.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

using namespace sonwelltest;
using sonwell::LAudioPlayer;


class AudioPlayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_wave = m_dir.Path() + "/played.wav";
        platform::audio::SetOutputFile(m_wave);
    }
    void TearDown() override { platform::audio::SetOutputFile(""); }

    // Nine packets of different tones, coded by a codec of their own.
    static std::vector<std::vector<uint8_t>> Packets(int mode, int count)
    {
        auto codec = sonwell::CreateCodec(mode);
        const std::vector<int16_t> signal = testSignal();
        std::vector<std::vector<uint8_t>> packets;
        for (int i = 0; i < count; ++i) {
            std::vector<uint8_t> p(size_t(codec->PacketSize()));
            codec->Encode(&signal[size_t(i) * 320], p.data());
            packets.push_back(p);
        }
        return packets;
    }

    qvtest::TempDir m_dir;
    std::string m_wave;
};

// Waits, without a fixed sleep, until the condition holds (a minute at
// most, so that a fault fails instead of hanging).
template <typename F>
bool WaitFor(F condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::yield();
    }
    return true;
}

TEST_F(AudioPlayer, PlaysBufferedPacketsInSequenceOrder)
{
    DebugLines debug;
    KeepingCallback callback;
    const auto packets = Packets(1, 9);
    {
        LAudioPlayer player(&callback, 1, kDefaultDevice, 8, 16);
        // Put before Start, out of order: they wait in the buffer.
        for (int s : {2, 1, 3, 4, 5, 6, 7, 8, 9})
            player.PutPacket(s, 65, packets[size_t(s - 1)].data());
        EXPECT_EQ(player.GetCounter(0), 9);
        EXPECT_EQ(player.Start(), 0);
        EXPECT_EQ(player.Start(), 1);
        // Blocks queued ahead are dropped by Stop: the fourth block without a
        // packet is decoded only once the ninth packet's block is done.
        ASSERT_TRUE(callback.WaitStatus("u4"));
        EXPECT_TRUE(player.Stop());
        EXPECT_FALSE(player.Stop());
        EXPECT_EQ(player.GetCounter(1), 0);
        EXPECT_EQ(player.GetCounter(2), 0);
    }
    const auto lines = debug.Lines();
    const std::vector<std::string> first(lines.begin(), lines.begin() + std::min<size_t>(lines.size(), 3));
    EXPECT_EQ(first, (std::vector<std::string>{"Wave Out Open\n", "Channel started\n", "Channel busy\n"}));
    EXPECT_EQ(lines.back(), "Wave Out Close\n");

    // Each pass sends the block's status and then the packets put since
    // Start (which zeroes that count); the first nine decode the packets.
    std::vector<std::string> texts;
    for (const Event& e : callback.Events())
        texts.push_back(e.text);
    ASSERT_GE(texts.size(), 20u);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(texts[size_t(2 * i)], "i" + std::to_string(i + 1));
        EXPECT_EQ(texts[size_t(2 * i + 1)], "r0");
    }
    EXPECT_EQ(texts[18], "u1");

    // The file: three blocks of silence to prime the device, the silence of
    // the first pass, then packets 1 to 9 as a codec of their own decodes
    // them.
    const std::vector<int16_t> played = ReadWaveSamples(m_wave);
    ASSERT_GE(played.size(), 13u * 320);
    EXPECT_TRUE(std::all_of(played.begin(), played.begin() + 4 * 320, [](int16_t v) { return v == 0; }));
    auto reference = sonwell::CreateCodec(1);
    for (int i = 0; i < 9; ++i) {
        int16_t pcm[320];
        reference->Decode(packets[size_t(i)].data(), 65, pcm, false);
        EXPECT_TRUE(std::equal(pcm, pcm + 320, played.begin() + (4 + i) * 320)) << "packet " << i + 1;
    }
}

TEST_F(AudioPlayer, RunsDryThenPlaysAgainAfterAFreshPrefill)
{
    KeepingCallback callback;
    const auto packets = Packets(2, 18);
    LAudioPlayer player(&callback, 2, kDefaultDevice, 8, 16);
    for (int s = 0; s < 9; ++s)
        player.PutPacket(s, 66, packets[size_t(s)].data());
    ASSERT_EQ(player.Start(), 0);
    ASSERT_TRUE(callback.WaitStatus("i9"));
    ASSERT_TRUE(callback.WaitStatus("u1"));
    for (int s = 9; s < 18; ++s)
        player.PutPacket(s, 66, packets[size_t(s)].data());
    ASSERT_TRUE(callback.WaitStatus("i18"));
    EXPECT_EQ(player.GetCounter(0), 9);
    EXPECT_TRUE(player.Stop());
    // Start zeroes the counters of packets put and blocks played; the
    // buffer keeps what it holds across Stop.
    player.PutPacket(0, 66, packets[0].data());
    ASSERT_EQ(player.Start(), 0);
    EXPECT_EQ(player.GetCounter(0), 0);
    ASSERT_TRUE(WaitFor([&] { return player.GetCounter(2) > 0; }));
    EXPECT_LE(player.GetCounter(1), 1);
    EXPECT_TRUE(player.Stop());
}

TEST_F(AudioPlayer, CountersAndRefusedPackets)
{
    DebugLines debug;
    LAudioPlayer player(nullptr, 1, kDefaultDevice, 8, 16);
    std::vector<uint8_t> big(67, 1);
    player.PutPacket(0, 67, big.data());
    EXPECT_EQ(debug.Lines(), std::vector<std::string>{"Unable to put packet\n"});
    EXPECT_EQ(player.GetCounter(0), 1);
    for (int s = 0; s < 33; ++s)
        player.PutPacket(s, 65, big.data());
    EXPECT_EQ(player.GetCounter(3), 1);
    player.ResetCounter(3);
    EXPECT_EQ(player.GetCounter(3), 0);
    player.ResetCounter(0);
    EXPECT_EQ(player.GetCounter(0), 0);
    EXPECT_EQ(player.GetCounter(5), -1);
    EXPECT_EQ(player.GetCounter(-1), -1);
    player.ResetCounter(5);
    EXPECT_TRUE(player.IsReady());
}

TEST_F(AudioPlayer, PlaysWithoutACallback)
{
    LAudioPlayer player(nullptr, 1, kDefaultDevice, 8, 16);
    const auto packets = Packets(1, 9);
    for (int s = 0; s < 9; ++s)
        player.PutPacket(s, 65, packets[size_t(s)].data());
    ASSERT_EQ(player.Start(), 0);
    ASSERT_TRUE(WaitFor([&] { return player.GetCounter(1) == 9 && player.GetCounter(2) >= 4; }));
    EXPECT_TRUE(player.Stop());
    EXPECT_GE(ReadWaveSamples(m_wave).size(), 13u * 320);
}

TEST_F(AudioPlayer, WithoutACodecStartFailsQuietly)
{
    DebugLines debug;
    LAudioPlayer player(nullptr, 3, kDefaultDevice, 8, 16);
    EXPECT_EQ(debug.Lines(), std::vector<std::string>{"Error Creating Codec\n"});
    debug.Clear();
    EXPECT_EQ(player.Start(), 2);
    EXPECT_TRUE(debug.Lines().empty());
    EXPECT_FALSE(player.Stop());
    // Its buffer was never set up: the packet is refused, yet counted.
    uint8_t packet[65] = {};
    player.PutPacket(0, 65, packet);
    EXPECT_EQ(player.GetCounter(0), 1);
    EXPECT_EQ(debug.Lines(), std::vector<std::string>{"Unable to put packet\n"});
}

TEST_F(AudioPlayer, DeviceThatCannotOpenLeavesItStopped)
{
    platform::audio::SetOutputFile(m_dir.Path() + "/missing/played.wav");
    DebugLines debug;
    LAudioPlayer player(nullptr, 1, kDefaultDevice, 8, 16);
    EXPECT_EQ(player.Start(), 2);
    EXPECT_EQ(debug.Lines(), (std::vector<std::string>{"Failed to open device\n", "Channel error\n"}));
    EXPECT_FALSE(player.Stop());
}

TEST_F(AudioPlayer, BufferThatRefusesItsSizesIsReported)
{
    DebugLines debug;
    LAudioPlayer player(nullptr, 1, kDefaultDevice, 128, 16);
    EXPECT_EQ(debug.Lines(), std::vector<std::string>{"Error initialising packet buffer\n"});
}

} // namespace
