/*
 * Drives the wave output and input devices as a caller would: open with a callback, prepare
 * headers, queue them, wait for them to come back, then close. Most cases route the devices to
 * files in a temporary folder, so the exact bytes can be compared, with python3's wave module as
 * an independent reader and writer; the last one uses ALSA's null device. The output and input
 * file are settings outside the device objects, so they have to be in place before a device is
 * opened and cleared afterwards.
 */
#include "platform/audio/waveaudio.h"

#include "platform/fs/faultfs.h"
#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

using namespace platform::audio;

// Collects the notices of one device.
struct Notices {
    // Guards the members below, since notices can arrive on another thread while the test waits.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<WaveHeader*> done;
    int opens = 0;
    int closes = 0;

    // Static because the device takes a plain function and hands back the instance pointer given
    // to Open. The Notices object must outlive the device, so the tests declare it before the
    // device pointer, which is then destroyed first.
    static void Fn(void* instance, WaveNotice notice, WaveHeader* header)
    {
        auto* self = static_cast<Notices*>(instance);
        std::lock_guard<std::mutex> hold(self->mutex);
        if (notice == WaveNotice::Open)
            ++self->opens;
        else if (notice == WaveNotice::Close)
            ++self->closes;
        else
            self->done.push_back(header);
        // Signalled with the lock still held: a waiter cannot return, and let this object go,
        // until the call is over.
        self->changed.notify_all();
    }

    // Waits until count headers have come back since the object was made, not since the last call.
    // The predicate also covers notices that came before the wait. There is no timeout, so count
    // must be a number the device will reach.
    void WaitDone(size_t count)
    {
        std::unique_lock<std::mutex> hold(mutex);
        changed.wait(hold, [&] { return done.size() >= count; });
    }
};

// python3's wave module reads the file back: channels, width, rate, frames,
// then the frames in hex.
std::string ReadWave(const std::string& path)
{
    auto text = qvtest::RunToolText(
        {"python3", "-c",
         "import sys, wave\n"
         "w = wave.open(sys.argv[1], 'rb')\n"
         "print(w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes())\n"
         "print(w.readframes(w.getnframes()).hex())\n",
         path});
    // A missing result becomes a word that no expected text equals, so the comparison fails and
    // shows it.
    return text ? *text : "unreadable";
}

class WaveAudio : public ::testing::Test {
protected:
    // An empty path clears the file settings, which would otherwise carry over to the next test
    // and point into a folder that is gone.
    void TearDown() override
    {
        SetOutputFile("");
        SetInputFile("");
    }

    qvtest::TempDir m_dir;
};

TEST_F(WaveAudio, FileSinkWritesTheBlocksInOrderAsAWaveFile)
{
    const std::string path = m_dir.Path() + "/out.wav";
    SetOutputFile(path);
    WaveFormat format;
    EXPECT_EQ(WaveOut::DeviceCount(), 1u);
    EXPECT_EQ(WaveOut::Query(kWaveMapper, format), WaveResult::Ok);
    // With one device the valid numbers are 0 and the mapper, so 1 is the first bad one.
    EXPECT_EQ(WaveOut::Query(1, format), WaveResult::BadDevice);
    WaveFormat stereo8 = format;
    // Only the block size changes, and 3 no longer agrees with one channel of two bytes per
    // sample.
    stereo8.blockAlign = 3;
    EXPECT_EQ(WaveOut::Query(0, stereo8), WaveResult::BadFormat);

    Notices notices;
    std::unique_ptr<WaveOut> out;
    ASSERT_EQ(WaveOut::Open(out, kWaveMapper, format, &Notices::Fn, &notices), WaveResult::Ok);
    // Read without waiting: the Open notice must have been given by the time Open returns.
    EXPECT_EQ(notices.opens, 1);
    // Three blocks of 4 bytes make 12 bytes, or 6 frames of 16-bit mono, the count ReadWave
    // reports at the end.
    uint8_t blocks[3][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    WaveHeader headers[3];
    for (int i = 0; i < 3; ++i) {
        headers[i].data = blocks[i];
        headers[i].bufferLength = 4;
        EXPECT_EQ(out->Write(&headers[i]), WaveResult::Unprepared);
        ASSERT_EQ(out->Prepare(&headers[i]), WaveResult::Ok);
    }
    // Paused, nothing is played; a queued header cannot be unprepared.
    out->Pause();
    for (auto& h : headers)
        ASSERT_EQ(out->Write(&h), WaveResult::Ok);
    EXPECT_EQ(out->Unprepare(&headers[0]), WaveResult::StillPlaying);
    // Close refuses while headers are queued and leaves the device usable, so the same device goes
    // on to play them.
    EXPECT_EQ(out->Close(), WaveResult::StillPlaying);
    out->Restart();
    notices.WaitDone(3);
    // Headers must come back in the order they were written, each one once.
    EXPECT_EQ(notices.done, (std::vector<WaveHeader*>{&headers[0], &headers[1], &headers[2]}));
    for (auto& h : headers) {
        EXPECT_TRUE(h.flags & kHeaderDone);
        EXPECT_EQ(out->Unprepare(&h), WaveResult::Ok);
    }
    // Nothing is there until the device closes.
    EXPECT_FALSE(qvtest::Exists(path));
    // Closing gives the file its place under its own name, so it can be read only after this call.
    ASSERT_EQ(out->Close(), WaveResult::Ok);
    EXPECT_EQ(notices.closes, 1);
    EXPECT_EQ(ReadWave(path), "1 2 8000 6\n0102030405060708090a0b0c\n");
}

TEST_F(WaveAudio, ResetGivesBackEveryQueuedHeader)
{
    SetOutputFile(m_dir.Path() + "/out.wav");
    Notices notices;
    std::unique_ptr<WaveOut> out;
    ASSERT_EQ(WaveOut::Open(out, 0, WaveFormat{}, &Notices::Fn, &notices), WaveResult::Ok);
    // Paused first, so that no block can be played before the reset and the count of written
    // frames is surely 0.
    out->Pause();
    uint8_t data[10][2] = {};
    WaveHeader headers[10];
    for (int i = 0; i < 10; ++i) {
        headers[i].data = data[i];
        headers[i].bufferLength = 2;
        ASSERT_EQ(out->Prepare(&headers[i]), WaveResult::Ok);
        ASSERT_EQ(out->Write(&headers[i]), WaveResult::Ok);
    }
    ASSERT_EQ(out->Reset(), WaveResult::Ok);
    // No wait here: all ten notices must have been given before Reset returns.
    EXPECT_EQ(notices.done.size(), 10u);
    // Both flags are masked and compared with the done flag alone, so a header still marked as
    // queued fails too.
    for (auto& h : headers)
        EXPECT_EQ(h.flags & (kHeaderDone | kHeaderInQueue), kHeaderDone);
    EXPECT_EQ(out->Close(), WaveResult::Ok);
    // Dropped blocks leave a valid wave file with no frames; the empty second line is the hex of
    // no data.
    EXPECT_EQ(ReadWave(m_dir.Path() + "/out.wav"), "1 2 8000 0\n\n");
}

TEST_F(WaveAudio, FailingSinkWriteIsReportedAtCloseAndTheFileKept)
{
    const std::string path = m_dir.Path() + "/out.wav";
    // The old content lets the end of the test tell a kept file from a replaced one. It is written
    // before the fault is set up, so this write does not count toward the third.
    qvtest::WriteText(path, "before");
    SetOutputFile(path);
    // Not passed to the device: it acts on file calls while it lives. It is declared before the
    // device pointer and so outlasts it.
    platform::fs::FaultyFileSystem faults;
    faults.FailNth(platform::fs::Op::Write, 3, ENOSPC, "out.wav");
    Notices notices;
    std::unique_ptr<WaveOut> out;
    ASSERT_EQ(WaveOut::Open(out, kWaveMapper, WaveFormat{}, &Notices::Fn, &notices), WaveResult::Ok);
    uint8_t data[3][2] = {};
    WaveHeader headers[3];
    for (int i = 0; i < 3; ++i) {
        headers[i].data = data[i];
        headers[i].bufferLength = 2;
        ASSERT_EQ(out->Prepare(&headers[i]), WaveResult::Ok);
        ASSERT_EQ(out->Write(&headers[i]), WaveResult::Ok);
    }
    // The blocks come back all the same, so a writer keeps its pace.
    notices.WaitDone(3);
    // The write error has not shown up in any Write result, so Close is where a caller learns that
    // the recording was lost.
    EXPECT_EQ(out->Close(), WaveResult::Error);
    EXPECT_EQ(qvtest::ReadText(path), "before");
}

TEST_F(WaveAudio, FileSourceFillsWholeBuffersThenHolds)
{
    const std::string path = m_dir.Path() + "/in.wav";
    // python3's wave module makes the input: 5 samples, 16-bit mono 8 kHz.
    ASSERT_TRUE(qvtest::RunToolText({"python3", "-c",
                                     "import sys, wave\n"
                                     "w = wave.open(sys.argv[1], 'wb')\n"
                                     "w.setnchannels(1); w.setsampwidth(2); w.setframerate(8000)\n"
                                     "w.writeframes(bytes(range(1, 11)))\n"
                                     "w.close()\n",
                                     path}));
    SetInputFile(path);
    WaveFormat format;
    EXPECT_EQ(WaveIn::Query(kWaveMapper, format), WaveResult::Ok);
    WaveFormat other = format;
    // Both rates change together, 16000 samples of 2 bytes making 32000 bytes a second, so the
    // format is consistent in itself and refused only because the file is 8 kHz.
    other.samplesPerSec = 16000;
    other.avgBytesPerSec = 32000;
    EXPECT_EQ(WaveIn::Query(kWaveMapper, other), WaveResult::BadFormat);

    const std::vector<uint8_t> file = qvtest::ReadBytes(path);
    ASSERT_GE(file.size(), 10u);
    // The wave module puts the samples last, so the final 10 bytes are the 5 samples whatever the
    // size of the header; the assertion above keeps the pointer inside the data.
    const uint8_t* samples = file.data() + file.size() - 10;

    Notices notices;
    std::unique_ptr<WaveIn> in;
    ASSERT_EQ(WaveIn::Open(in, 0, format, &Notices::Fn, &notices), WaveResult::Ok);
    uint8_t data[3][4] = {};
    WaveHeader headers[3];
    for (int i = 0; i < 3; ++i) {
        headers[i].data = data[i];
        headers[i].bufferLength = 4;
        ASSERT_EQ(in->Prepare(&headers[i]), WaveResult::Ok);
        ASSERT_EQ(in->AddBuffer(&headers[i]), WaveResult::Ok);
    }
    // Queued buffers stay empty until Start.
    EXPECT_TRUE(notices.done.empty());
    ASSERT_EQ(in->Start(), WaveResult::Ok);
    // Ten bytes fill two buffers of 4. Waiting for a third would never end, as the source holds
    // once it cannot fill a whole buffer.
    notices.WaitDone(2);
    EXPECT_EQ(std::memcmp(data[0], samples, 4), 0);
    EXPECT_EQ(std::memcmp(data[1], samples + 4, 4), 0);
    EXPECT_EQ(headers[0].bytesRecorded, 4u);
    // Two bytes are left: the third buffer stays queued until the reset.
    EXPECT_EQ(in->Close(), WaveResult::StillPlaying);
    ASSERT_EQ(in->Reset(), WaveResult::Ok);
    EXPECT_EQ(notices.done.size(), 3u);
    // The two bytes left over are not delivered: the header given back by the reset reports none.
    EXPECT_EQ(headers[2].bytesRecorded, 0u);
    EXPECT_EQ(in->Close(), WaveResult::Ok);
}

TEST_F(WaveAudio, FileSourceRefusesWhatIsNotPcmWave)
{
    const std::string path = m_dir.Path() + "/in.wav";
    // Set once for all the contents below: the file is written anew before each Open, so it is
    // Open that has to read and judge it.
    SetInputFile(path);
    std::unique_ptr<WaveIn> in;
    const std::vector<std::string> files = {
        "",
        "RIFF\x04\0\0\0WAVE",
        std::string("RIFF\x24\0\0\0WAVEdata\x04\0\0\0abcd", 24), // data before fmt
        std::string("RIFF\x24\0\0\0WAVEfmt \xff\xff\xff\x7f", 20), // chunk past the end
    };
    for (const std::string& text : files) {
        qvtest::WriteText(path, text);
        // No callback is given, since a device that fails to open has nothing to report.
        EXPECT_EQ(WaveIn::Open(in, kWaveMapper, WaveFormat{}, nullptr, nullptr), WaveResult::BadDevice) << text;
        EXPECT_FALSE(in);
    }
}

} // namespace

namespace {

using namespace platform::audio;

// ALSA's null device takes and gives samples without any card.
TEST(WaveAudioAlsa, PlaysAndCapturesThroughAnAlsaDevice)
{
    // Names the ALSA device to use. The file settings are cleared as well, so that neither
    // direction goes to a file.
    qvtest::ScopedEnv alsa("QUOVELLA_AUDIO_ALSA", "null");
    SetOutputFile("");
    SetInputFile("");
    WaveFormat format;
    EXPECT_EQ(WaveOut::Query(kWaveMapper, format), WaveResult::Ok);
    // Each pass makes its own Notices and device, so the counts at the end belong to one direction
    // only.
    for (bool input : {false, true}) {
        Notices notices;
        std::unique_ptr<WaveOut> out;
        std::unique_ptr<WaveIn> in;
        const WaveResult opened = input ? WaveIn::Open(in, kWaveMapper, format, &Notices::Fn, &notices)
                                        : WaveOut::Open(out, kWaveMapper, format, &Notices::Fn, &notices);
        ASSERT_EQ(opened, WaveResult::Ok);
        // One buffer cut into three parts of 640 bytes; each is 320 samples, or 40 ms at 8 kHz.
        std::vector<uint8_t> data(3 * 640, 0x55);
        WaveHeader headers[3];
        for (int i = 0; i < 3; ++i) {
            headers[i].data = &data[size_t(i) * 640];
            headers[i].bufferLength = 640;
            if (input) {
                ASSERT_EQ(in->Prepare(&headers[i]), WaveResult::Ok);
                ASSERT_EQ(in->AddBuffer(&headers[i]), WaveResult::Ok);
            } else {
                ASSERT_EQ(out->Prepare(&headers[i]), WaveResult::Ok);
                ASSERT_EQ(out->Write(&headers[i]), WaveResult::Ok);
            }
        }
        // Capture waits for Start, while playback begins with the first Write.
        if (input) {
            ASSERT_EQ(in->Start(), WaveResult::Ok);
        }
        notices.WaitDone(3);
        if (input) {
            // The null device never runs dry, so even the last buffer comes back full and Close
            // succeeds without a reset.
            EXPECT_EQ(headers[2].bytesRecorded, 640u);
            EXPECT_EQ(in->Close(), WaveResult::Ok);
        } else {
            EXPECT_EQ(out->Close(), WaveResult::Ok);
        }
        EXPECT_EQ(notices.closes, 1);
    }
}

} // namespace
