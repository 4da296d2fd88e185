// The player: packets put into the jitter buffer are decoded on a playback
// thread, one 40 ms block per block the wave output device finishes, with
// three blocks queued ahead. Failures are debug lines (debugout.h) and, for
// Start, its result.
//
// Threads: PutPacket, Start, Stop and the counters on the caller's threads;
// the playback thread decodes and sends the status texts; the device's
// thread returns finished headers.
#pragma once

#include "foundation/lmsgthread.h"
#include "foundation/lsync.h"
#include "platform/audio/waveaudio.h"
#include "players/audio/gsmcodec.h"
#include "players/audio/packetbuffer.h"
#include "players/audio/sonwell.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace sonwell {

class LAudioPlayer final : public IAudioPlayer {
public:
    static constexpr int kHeaders = 10;
    static constexpr int kBlockBytes = 640;

    LAudioPlayer(IAudioCallback* callback, int mode, uint32_t device, int prefill, int half);
    // Stops a player still started.
    ~LAudioPlayer();
    LAudioPlayer(const LAudioPlayer&) = delete;
    LAudioPlayer& operator=(const LAudioPlayer&) = delete;

    // 0 packets put, 1 blocks from packets, 2 blocks without, 3 the buffer's
    // overflow trims, 4 blocks dropped for want of a header.
    int GetCounter(int number) override;
    void ResetCounter(int number) override;
    bool IsReady() override { return true; }
    int Start() override;
    bool Stop() override;
    void PutPacket(int sequence, int length, const uint8_t* bytes) override;

private:
    static void Notice(void* instance, platform::audio::WaveNotice notice, platform::audio::WaveHeader* header);
    platform::audio::WaveHeader* TakeHeader();
    void ReturnHeader(platform::audio::WaveHeader* header, bool signal);
    // false when the block could not be queued (it is dropped).
    [[nodiscard]] bool WriteBlock(const uint8_t* block);
    void CloseDevice();
    void Run();

    std::unique_ptr<platform::audio::WaveOut> m_device;
    platform::audio::WaveFormat m_format;
    platform::audio::WaveHeader m_headers[kHeaders];
    uint8_t m_blocks[kHeaders][kBlockBytes] = {};
    platform::audio::WaveHeader* m_ring[kHeaders] = {};
    int m_head = 0;
    int m_inUse = 0;
    std::mutex m_ringLock;
    // One count per finished header: each allows one further write.
    QVFC::LSemaphore m_done;
    int m_priming = 3;
    IAudioCallback* m_callback;
    LSimpleBuffer m_buffer;
    std::atomic<bool> m_running{false};
    bool m_started = false;
    std::thread m_thread;
    uint32_t m_deviceId;
    std::unique_ptr<LCodec> m_codec;
    QVFC::LMutex m_threadLock;
    QVFC::LEvent m_startEvent{false};
    std::atomic<int32_t> m_counters[5] = {};
};

// Raises the calling thread to the highest priority the process may take.
void RaiseToTimeCritical();

} // namespace sonwell
