// The recorder: 40 ms blocks captured from a wave input device, each handed
// to the callback raw and, when the codec says it is to be sent, as one
// packet. Start reports by its result; only construction and the device's
// notices write debug lines.
//
// Threads: Start and Stop on the caller's thread; every callback call on the
// capture thread; the device's thread hands back filled buffers.
#pragma once

#include "foundation/lmsgthread.h"
#include "foundation/lsync.h"
#include "platform/audio/waveaudio.h"
#include "players/audio/gsmcodec.h"
#include "players/audio/sonwell.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace sonwell {

class LAudioRecorder final : public IAudioRecorder {
public:
    static constexpr int kBlockBytes = 640;
    static constexpr int kFilledMax = 10;

    // callback: required.
    LAudioRecorder(IAudioCallback* callback, int mode, uint32_t device, int buffers);
    // Does not stop capturing: Stop comes first.
    ~LAudioRecorder() override;
    LAudioRecorder(const LAudioRecorder&) = delete;
    LAudioRecorder& operator=(const LAudioRecorder&) = delete;

    bool IsReady() override { return true; }
    int Start() override;
    bool Stop() override;

private:
    static void Notice(void* instance, platform::audio::WaveNotice notice, platform::audio::WaveHeader* header);
    void HandBack(platform::audio::WaveHeader* header);
    bool TakeBlock(int16_t* samples);
    void CloseDevice();
    void Run();

    std::unique_ptr<platform::audio::WaveIn> m_device;
    platform::audio::WaveFormat m_format;
    std::vector<platform::audio::WaveHeader> m_headers;
    std::vector<int16_t> m_blocks;
    platform::audio::WaveHeader* m_filled[kFilledMax] = {};
    int m_filledCount = 0;
    std::mutex m_filledLock;
    QVFC::LEvent m_wake{true};
    int m_buffers;
    IAudioCallback* m_callback;
    std::atomic<bool> m_running{false};
    bool m_started = false;
    std::thread m_thread;
    uint32_t m_deviceId;
    int m_sequence = 0;
    std::unique_ptr<LCodec> m_codec;
    QVFC::LMutex m_threadLock;
    QVFC::LEvent m_startEvent{false};
};

} // namespace sonwell
