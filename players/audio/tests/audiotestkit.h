// What the player and recorder tests share: a callback that keeps what it is
// told, the debug lines, and WAVE files read and made by python3.
#pragma once

#include "players/audio/debugout.h"
#include "players/audio/sonwell.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace sonwelltest {

// The id of the default wave device.
constexpr uint32_t kDefaultDevice = 0xFFFFFFFFu;

struct Event {
    char kind; // 'c' pcm, 'p' packet, 's' status
    int sequence;
    std::vector<uint8_t> bytes;
    std::string text;
};

class KeepingCallback : public sonwell::IAudioCallback {
public:
    virtual ~KeepingCallback() = default;

    void ReceivePcm(int sequence, int length, const int16_t* samples) override
    {
        auto* b = reinterpret_cast<const uint8_t*>(samples);
        Add({'c', sequence, std::vector<uint8_t>(b, b + length), {}});
    }
    void ReceiveStatus(const char* text) override { Add({'s', 0, {}, text}); }
    void ReceivePacket(int sequence, int length, const uint8_t* packet) override
    {
        Add({'p', sequence, std::vector<uint8_t>(packet, packet + length), {}});
    }

    // Waits (up to a minute, so that a fault fails instead of hanging) for a
    // status text; true when it came.
    bool WaitStatus(const std::string& text)
    {
        std::unique_lock<std::mutex> hold(m_mutex);
        return m_changed.wait_for(hold, std::chrono::minutes(1), [&] {
            for (const Event& e : m_events)
                if (e.kind == 's' && e.text == text)
                    return true;
            return false;
        });
    }

    // Waits (a minute at most) until count events came.
    bool WaitCount(size_t count)
    {
        std::unique_lock<std::mutex> hold(m_mutex);
        return m_changed.wait_for(hold, std::chrono::minutes(1), [&] { return m_events.size() >= count; });
    }

    std::vector<Event> Events()
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        return m_events;
    }

private:
    void Add(Event e)
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        m_events.push_back(std::move(e));
        m_changed.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Event> m_events;
};

// The debug lines written while it lives.
class DebugLines {
public:
    DebugLines()
    {
        sonwell::SetDebugWatcher([this](const std::string& line) {
            std::lock_guard<std::mutex> hold(m_mutex);
            m_lines.push_back(line);
        });
    }
    ~DebugLines() { sonwell::SetDebugWatcher({}); }
    DebugLines(const DebugLines&) = delete;
    DebugLines& operator=(const DebugLines&) = delete;

    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        return m_lines;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        m_lines.clear();
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

// The samples of a WAVE file as python3's wave module reads them, after a
// check of its format (8 kHz, 16-bit, mono); empty when it is not that.
inline std::vector<int16_t> ReadWaveSamples(const std::string& path)
{
    auto out = qvtest::RunTool({"python3", "-c",
                                "import sys, wave\n"
                                "w = wave.open(sys.argv[1], 'rb')\n"
                                "assert (w.getnchannels(), w.getsampwidth(), w.getframerate()) == (1, 2, 8000)\n"
                                "sys.stdout.buffer.write(w.readframes(w.getnframes()))\n",
                                path});
    std::vector<int16_t> samples;
    if (out) {
        samples.resize(out->size() / 2);
        std::memcpy(samples.data(), out->data(), samples.size() * 2);
    }
    return samples;
}

// Writes samples as an 8 kHz 16-bit mono WAVE file through python3.
inline bool WriteWaveSamples(const std::string& path, const std::vector<int16_t>& samples)
{
    qvtest::Bytes raw(samples.size() * 2);
    std::memcpy(raw.data(), samples.data(), raw.size());
    return qvtest::RunTool({"python3", "-c",
                            "import sys, wave\n"
                            "w = wave.open(sys.argv[1], 'wb')\n"
                            "w.setnchannels(1); w.setsampwidth(2); w.setframerate(8000)\n"
                            "w.writeframes(sys.stdin.buffer.read())\n"
                            "w.close()\n",
                            path},
                           raw)
        .has_value();
}

} // namespace sonwelltest
