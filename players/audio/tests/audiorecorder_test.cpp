/*
 * Runs the recorder on a WAVE file in place of a microphone and checks what reaches the callback.
 * The expected packets come from a second codec fed the same blocks from the start, so both build
 * up the same history. The input path is shared by the whole process and is set before a recorder
 * is made, because an unsuitable file is already reported on construction. Tests wait for a status
 * text or an event count instead of sleeping.
 */
#include "players/audio/audiorecorder.h"

#include "players/audio/tests/audiotestkit.h"
#include "players/audio/tests/signal.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace sonwelltest;
using sonwell::LAudioRecorder;


class AudioRecorder : public ::testing::Test {
protected:
    void SetUp() override { m_input = m_dir.Path() + "/captured.wav"; }
    void TearDown() override { platform::audio::SetInputFile(""); }

    // Returns void because ASSERT_TRUE needs it; a failed write ends this helper before the path
    // is set.
    void UseInput(const std::vector<int16_t>& samples)
    {
        ASSERT_TRUE(WriteWaveSamples(m_input, samples));
        platform::audio::SetInputFile(m_input);
    }

    qvtest::TempDir m_dir;
    std::string m_input;
};

TEST_F(AudioRecorder, EveryBlockGoesOutRawThenCodedThenCounted)
{
    // Ten blocks: no more than the filled list holds, so none is lost
    // however late the capture thread runs.
    std::vector<int16_t> signal = testSignal();
    signal.resize(10 * 320);
    UseInput(signal);
    DebugLines debug;
    KeepingCallback callback;
    LAudioRecorder recorder(&callback, 1, kDefaultDevice, 32);
    EXPECT_TRUE(debug.Lines().empty());
    EXPECT_EQ(recorder.Start(), 0);
    EXPECT_EQ(recorder.Start(), 1);
    // The status is the last of a block's three events, so once "o10" is here all 30 have been
    // kept.
    ASSERT_TRUE(callback.WaitStatus("o10"));
    EXPECT_TRUE(recorder.Stop());
    EXPECT_FALSE(recorder.Stop());
    // The exact list also shows that the refused second Start and second Stop write no line.
    EXPECT_EQ(debug.Lines(), (std::vector<std::string>{"Wave In Open\n", "Wave In Close\n"}));

    auto reference = sonwell::CreateCodec(1);
    const auto events = callback.Events();
    ASSERT_EQ(events.size(), 30u);
    for (int i = 0; i < 10; ++i) {
        const Event& pcm = events[size_t(3 * i)];
        const Event& packet = events[size_t(3 * i + 1)];
        const Event& status = events[size_t(3 * i + 2)];
        EXPECT_EQ(pcm.kind, 'c');
        EXPECT_EQ(pcm.sequence, i);
        ASSERT_EQ(pcm.bytes.size(), 640u);
        EXPECT_EQ(std::memcmp(pcm.bytes.data(), &signal[size_t(i) * 320], 640), 0) << "block " << i;
        uint8_t expected[65];
        reference->Encode(&signal[size_t(i) * 320], expected);
        EXPECT_EQ(packet.kind, 'p');
        EXPECT_EQ(packet.sequence, i);
        EXPECT_EQ(packet.bytes, std::vector<uint8_t>(expected, expected + 65)) << "block " << i;
        EXPECT_EQ(status.text, "o" + std::to_string(i + 1));
    }
}

TEST_F(AudioRecorder, DiscontinuousModeSendsNoPacketsForLongSilence)
{
    std::vector<int16_t> samples;
    // Six blocks of a 440 Hz tone, then 30 of silence: 36 blocks of 40 ms.
    for (int i = 0; i < 6 * 320; ++i)
        samples.push_back(int16_t(9000 * std::sin(i * 2 * M_PI * 440 / 8000)));
    samples.resize(samples.size() + 30 * 320, 0);
    UseInput(samples);
    KeepingCallback callback;
    LAudioRecorder recorder(&callback, 2, kDefaultDevice, 32);
    ASSERT_EQ(recorder.Start(), 0);
    // The status counts captured blocks, not packets, so it reaches 36 even when packets are held
    // back.
    ASSERT_TRUE(callback.WaitStatus("o36"));
    EXPECT_TRUE(recorder.Stop());

    // What a codec of our own would send for the same blocks.
    auto reference = sonwell::CreateCodec(2);
    std::vector<int> expected;
    for (int i = 0; i < 36; ++i) {
        uint8_t packet[66];
        if (reference->Encode(&samples[size_t(i) * 320], packet) > 0 && reference->ShouldSend(packet, 66))
            expected.push_back(i);
    }
    std::vector<int> sent;
    int blocks = 0;
    for (const Event& e : callback.Events()) {
        blocks += e.kind == 'c';
        if (e.kind == 'p') {
            EXPECT_EQ(e.bytes.size(), 66u);
            // A packet carries the number of its block, so held-back blocks show as gaps and the
            // list compares directly with the block indices in expected.
            sent.push_back(e.sequence);
        }
    }
    EXPECT_EQ(blocks, 36);
    EXPECT_EQ(sent, expected);
    // Guards against both codecs agreeing only because neither held anything back: more than six
    // of the 36 blocks must go unsent.
    EXPECT_LT(sent.size(), 30u);
}

TEST_F(AudioRecorder, StartFailsWithoutACodecOrADevice)
{
    UseInput(std::vector<int16_t>(640, 0));
    KeepingCallback callback;
    {
        // The scope ends this watcher before the next DebugLines is made; its destructor clears
        // the one process-wide watcher and would otherwise silence the later one.
        DebugLines debug;
        LAudioRecorder recorder(&callback, 5, kDefaultDevice, 32);
        EXPECT_EQ(debug.Lines(), std::vector<std::string>{"Codec not supported\n"});
        EXPECT_EQ(recorder.Start(), 2);
        EXPECT_FALSE(recorder.Stop());
    }
    // An input that is not a WAVE file of the format.
    qvtest::WriteText(m_input, "not a wave file");
    DebugLines debug;
    LAudioRecorder recorder(&callback, 1, kDefaultDevice, 32);
    EXPECT_EQ(debug.Lines(), std::vector<std::string>{"Format not supported\n"});
    EXPECT_EQ(recorder.Start(), 2);
    EXPECT_FALSE(recorder.Stop());
    EXPECT_TRUE(callback.Events().empty());
    // Made directly without a callback, it never starts.
    UseInput(std::vector<int16_t>(640, 0));
    // The input is valid again and the mode is supported, which leaves the null callback as the
    // reason for the failure.
    LAudioRecorder orphan(nullptr, 1, kDefaultDevice, 32);
    EXPECT_EQ(orphan.Start(), 2);
}

TEST_F(AudioRecorder, StopsWhileNothingMoreIsCaptured)
{
    // One block, then the source holds every buffer: the thread keeps
    // waking and Stop still ends it; a second run starts from sequence 0.
    UseInput(std::vector<int16_t>(320, 7));
    KeepingCallback callback;
    LAudioRecorder recorder(&callback, 1, kDefaultDevice, 32);
    ASSERT_EQ(recorder.Start(), 0);
    ASSERT_TRUE(callback.WaitStatus("o1"));
    EXPECT_TRUE(recorder.Stop());
    ASSERT_EQ(recorder.Start(), 0);
    // Waiting for "o1" would return at once, since the first run's events are still kept. Six
    // events are two runs of three, so the second run begins at index 3.
    ASSERT_TRUE(callback.WaitCount(6));
    EXPECT_TRUE(recorder.Stop());
    const auto events = callback.Events();
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events[3].kind, 'c');
    EXPECT_EQ(events[3].sequence, 0);
    EXPECT_EQ(events[5].text, "o1");
}

} // namespace
