#include "players/audio/audiorecorder.h"

#include "players/audio/audioplayer.h"
#include "players/audio/debugout.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace sonwell {

using platform::audio::WaveHeader;
using platform::audio::WaveIn;
using platform::audio::WaveNotice;
using platform::audio::WaveResult;

LAudioRecorder::LAudioRecorder(IAudioCallback* callback, int mode, uint32_t device, int buffers)
    : m_headers(size_t(buffers > 0 ? buffers : 0)), m_blocks(m_headers.size() * (kBlockBytes / 2)),
      m_buffers(buffers > 0 ? buffers : 0), m_callback(callback), m_deviceId(device)
{
    if (WaveIn::Query(device, m_format) != WaveResult::Ok)
        DebugOutput("Format not supported\n");
    m_codec = CreateCodec(mode);
    if (!m_codec || m_codec->PacketSize() == 0)
        DebugOutput("Codec not supported\n");
}

LAudioRecorder::~LAudioRecorder()
{
    // A recorder destroyed while capturing would leave its thread on freed
    // memory: it is stopped after all.
    Stop();
}

void LAudioRecorder::Notice(void* instance, WaveNotice notice, WaveHeader* header)
{
    auto* self = static_cast<LAudioRecorder*>(instance);
    switch (notice) {
    case WaveNotice::Open:
        DebugOutput("Wave In Open\n");
        break;
    case WaveNotice::Close:
        DebugOutput("Wave In Close\n");
        break;
    case WaveNotice::Done:
        self->HandBack(header);
        break;
    }
}

void LAudioRecorder::HandBack(WaveHeader* header)
{
    {
        std::lock_guard<std::mutex> hold(m_filledLock);
        // A full list drops the buffer from circulation.
        if (m_filledCount < kFilledMax)
            m_filled[m_filledCount++] = header;
    }
    m_wake.Set();
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
}

bool LAudioRecorder::TakeBlock(int16_t* samples)
{
    for (;;) {
        {
            std::lock_guard<std::mutex> hold(m_filledLock);
            if (m_filledCount > 0)
                break;
        }
        if (!m_wake.Wait(1000))
            return false;
    }
    WaveHeader* h;
    {
        std::lock_guard<std::mutex> hold(m_filledLock);
        h = m_filled[0];
    }
    h->bufferLength = kBlockBytes;
    std::memcpy(samples, h->data, kBlockBytes);
    m_device->AddBuffer(h);
    std::lock_guard<std::mutex> hold(m_filledLock);
    for (int i = 1; i < m_filledCount; ++i)
        m_filled[i - 1] = m_filled[i];
    --m_filledCount;
    return true;
}

void LAudioRecorder::CloseDevice()
{
    m_device->Reset();
    m_device->Close();
    m_device.reset();
}

int LAudioRecorder::Start()
{
    // Without a callback the captured blocks would have nowhere to go.
    if (!m_codec || m_codec->PacketSize() == 0 || !m_callback)
        return 2;
    if (m_started)
        return 1;
    m_sequence = 0;
    {
        std::lock_guard<std::mutex> hold(m_filledLock);
        m_filledCount = 0;
    }
    if (WaveIn::Open(m_device, m_deviceId, m_format, &LAudioRecorder::Notice, this) != WaveResult::Ok)
        return 2;
    for (int i = 0; i < m_buffers; ++i) {
        WaveHeader& h = m_headers[size_t(i)];
        h = WaveHeader{};
        h.data = reinterpret_cast<uint8_t*>(&m_blocks[size_t(i) * (kBlockBytes / 2)]);
        h.bufferLength = kBlockBytes;
        if (m_device->Prepare(&h) != WaveResult::Ok || m_device->AddBuffer(&h) != WaveResult::Ok) {
            CloseDevice();
            return 2;
        }
    }
    if (m_device->Start() != WaveResult::Ok) {
        CloseDevice();
        return 2;
    }
    m_running = true;
    m_startEvent.Reset();
    try {
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        m_running = false;
        CloseDevice();
        return 2;
    }
    m_started = true;
    m_startEvent.Wait(QVFC::LEvent::kInfinite);
    m_startEvent.Reset();
    return 0;
}

bool LAudioRecorder::Stop()
{
    if (!m_started)
        return false;
    m_running = false;
    if (m_thread.joinable()) {
        m_threadLock.Lock();
        m_thread.join();
        m_threadLock.Unlock();
    }
    CloseDevice();
    m_started = false;
    m_sequence = 0;
    return true;
}

void LAudioRecorder::Run()
{
    QVFC::LSyncHold life(m_threadLock);
    m_startEvent.Set();
    RaiseToTimeCritical();
    std::vector<uint8_t> packet(size_t(m_codec->PacketSize()));
    int16_t samples[kBlockBytes / 2];
    char text[16];
    try {
        while (m_running) {
            if (!TakeBlock(samples))
                continue;
            m_callback->ReceivePcm(m_sequence, kBlockBytes, samples);
            const int length = m_codec->Encode(samples, packet.data());
            if (length > 0 && m_codec->ShouldSend(packet.data(), size_t(length)))
                m_callback->ReceivePacket(m_sequence, length, packet.data());
            ++m_sequence;
            std::snprintf(text, sizeof text, "o%d", m_sequence);
            m_callback->ReceiveStatus(text);
        }
    } catch (...) {
        // The thread ends; the hold gives the lock back and Stop joins it.
    }
}

} // namespace sonwell
