#include "players/audio/audioplayer.h"

#include "players/audio/debugout.h"

#include <cstdio>
#include <cstring>
#include <pthread.h>
#include <sched.h>
#include <system_error>

namespace sonwell {

using platform::audio::WaveHeader;
using platform::audio::WaveNotice;
using platform::audio::WaveOut;
using platform::audio::WaveResult;

void RaiseToTimeCritical()
{
    sched_param param{};
    param.sched_priority = sched_get_priority_max(SCHED_FIFO);
    // Without the privilege the thread keeps its priority.
    (void)pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}

LAudioPlayer::LAudioPlayer(IAudioCallback* callback, int mode, uint32_t device, int prefill, int half)
    : m_done(1), m_callback(callback), m_deviceId(device)
{
    if (WaveOut::Query(device, m_format) != WaveResult::Ok)
        DebugOutput("Format not supported\n");
    m_codec = CreateCodec(mode);
    if (!m_codec) {
        DebugOutput("Error Creating Codec\n");
        return;
    }
    const int packetSize = m_codec->PacketSize();
    if (packetSize == 0)
        DebugOutput("Codec not supported\n");
    if (!m_buffer.Init(prefill, half, packetSize))
        DebugOutput("Error initialising packet buffer\n");
}

LAudioPlayer::~LAudioPlayer()
{
    Stop();
}

int LAudioPlayer::GetCounter(int number)
{
    switch (number) {
    case 0:
    case 1:
    case 2:
    case 4:
        return m_counters[number].load(std::memory_order_relaxed);
    case 3:
        return m_buffer.GetCounter(3);
    default:
        return -1;
    }
}

void LAudioPlayer::ResetCounter(int number)
{
    if (number == 3)
        m_buffer.ResetCounter(3);
    else if (number >= 0 && number <= 4)
        m_counters[number].store(0, std::memory_order_relaxed);
}

void LAudioPlayer::Notice(void* instance, WaveNotice notice, WaveHeader* header)
{
    auto* self = static_cast<LAudioPlayer*>(instance);
    switch (notice) {
    case WaveNotice::Open:
        DebugOutput("Wave Out Open\n");
        break;
    case WaveNotice::Close:
        DebugOutput("Wave Out Close\n");
        break;
    case WaveNotice::Done:
        self->ReturnHeader(header, true);
        break;
    }
}

WaveHeader* LAudioPlayer::TakeHeader()
{
    std::lock_guard<std::mutex> hold(m_ringLock);
    if (m_inUse == kHeaders)
        return nullptr;
    const int slot = m_head;
    m_head = (m_head + 1) % kHeaders;
    ++m_inUse;
    m_device->Unprepare(m_ring[slot]);
    return m_ring[slot];
}

void LAudioPlayer::ReturnHeader(WaveHeader* header, bool signal)
{
    {
        std::lock_guard<std::mutex> hold(m_ringLock);
        const int slot = (m_head - m_inUse + kHeaders) % kHeaders;
        --m_inUse;
        m_ring[slot] = header;
    }
    if (signal)
        m_done.Release(1);
}

bool LAudioPlayer::WriteBlock(const uint8_t* block)
{
    WaveHeader* h = TakeHeader();
    if (!h) {
        m_counters[4].fetch_add(1, std::memory_order_relaxed);
        DebugOutput("No free waveheaders");
        return true;
    }
    std::memcpy(h->data, block, kBlockBytes);
    h->bufferLength = kBlockBytes;
    h->bytesRecorded = kBlockBytes;
    h->flags = 0;
    if (m_device->Prepare(h) != WaveResult::Ok) {
        ReturnHeader(h, false);
        m_device->Unprepare(h);
        DebugOutput("Failed to prepare waveheaders\n");
        return false;
    }
    if (m_priming > 0 && --m_priming == 0)
        m_device->Restart();
    m_device->Write(h);
    return true;
}

int LAudioPlayer::Start()
{
    if (!m_codec)
        return 2;
    if (m_started) {
        DebugOutput("Channel busy\n");
        return 1;
    }
    m_counters[1] = 0;
    m_counters[0] = 0;
    m_counters[2] = 0;

    m_head = 0;
    m_inUse = 0;
    for (int i = 0; i < kHeaders; ++i) {
        m_headers[i] = WaveHeader{};
        m_headers[i].data = m_blocks[i];
        m_ring[i] = &m_headers[i];
    }
    if (WaveOut::Open(m_device, m_deviceId, m_format, &LAudioPlayer::Notice, this) != WaveResult::Ok) {
        DebugOutput("Failed to open device\n");
        DebugOutput("Channel error\n");
        return 2;
    }
    for (auto& h : m_headers) {
        h.bufferLength = kBlockBytes;
        h.flags = 0;
        m_device->Prepare(&h);
    }
    // Counts left from the last run (or from its reset) allow no writes now.
    while (m_done.TryLock()) {
    }
    m_device->Pause();
    m_priming = 3;
    const uint8_t silence[kBlockBytes] = {};
    for (int i = 0; i < 3; ++i)
        (void)WriteBlock(silence);  // a refused block is not counted: a later one restarts the device

    m_running = true;
    m_startEvent.Reset();
    try {
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        m_running = false;
        CloseDevice();
        DebugOutput("Failed to create thread.\n");
        return 2;
    }
    m_started = true;
    m_startEvent.Wait(QVFC::LEvent::kInfinite);
    DebugOutput("Channel started\n");
    m_startEvent.Reset();
    return 0;
}

void LAudioPlayer::CloseDevice()
{
    m_device->Reset();
    for (auto& h : m_headers)
        m_device->Unprepare(&h);
    if (m_device->Close() != WaveResult::Ok)
        DebugOutput("Failed to close device\n");
    m_device.reset();
}

bool LAudioPlayer::Stop()
{
    if (!m_started)
        return false;
    m_running = false;
    // The thread waits for a finished block without limit, and a device
    // that stopped giving blocks back would keep it there: one more count
    // lets it see the flag.
    m_done.Release(1);
    if (m_thread.joinable()) {
        m_threadLock.Lock();
        m_thread.join();
        m_threadLock.Unlock();
    }
    CloseDevice();
    m_counters[1] = 0;
    m_counters[2] = 0;
    m_started = false;
    return true;
}

void LAudioPlayer::PutPacket(int sequence, int length, const uint8_t* bytes)
{
    if (!m_buffer.Put(sequence, length, bytes))
        DebugOutput("Unable to put packet\n");
    m_counters[0].fetch_add(1, std::memory_order_relaxed);
}

void LAudioPlayer::Run()
{
    QVFC::LSyncHold life(m_threadLock);
    m_startEvent.Set();
    RaiseToTimeCritical();
    const int packetSize = m_codec->PacketSize();
    uint8_t packet[LSimpleBuffer::kSlotBytes] = {};
    int16_t pcm[kBlockBytes / 2] = {};
    char text[16];
    try {
        while (m_running) {
            m_done.Lock();
            if (!m_running)
                break;
            // A block that cannot be queued is dropped; the next one goes on.
            (void)WriteBlock(reinterpret_cast<const uint8_t*>(pcm));
            const bool taken = !m_buffer.Get(packet);
            m_codec->Decode(packet, size_t(packetSize), pcm, !taken);
            if (taken) {
                const int n = m_counters[1].fetch_add(1, std::memory_order_relaxed) + 1;
                if (m_callback) {
                    std::snprintf(text, sizeof text, "i%d", n);
                    m_callback->ReceiveStatus(text);
                }
            } else {
                const int n = m_counters[2].fetch_add(1, std::memory_order_relaxed) + 1;
                if (m_callback) {
                    std::snprintf(text, sizeof text, "u%d", n);
                    m_callback->ReceiveStatus(text);
                }
            }
            if (m_callback) {
                std::snprintf(text, sizeof text, "r%d", m_counters[0].load(std::memory_order_relaxed));
                m_callback->ReceiveStatus(text);
            }
        }
    } catch (...) {
        // The thread ends; the hold gives the lock back and Stop joins it.
    }
}

} // namespace sonwell
