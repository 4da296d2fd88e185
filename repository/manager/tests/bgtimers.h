// Timers for the background thread that tick only when a test fires them.
#pragma once

#include "repository/manager/bgthread.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace bgtest {

using NGRepos::LBGThread;

// Gives the background thread timers that run on no clock: a tick happens when a test calls Fire.
// MakeTimer hands ownership of each timer to its caller and keeps a plain pointer in order of
// making, which At looks up for the test. StartOnce and Stop just set the armed flag, under the
// timer's mutex, so the thread and the test may use one timer at the same time.
class ManualTimers : public LBGThread::ITimerSource {
public:
    struct Timer : LBGThread::ITimer {
        explicit Timer(std::function<void()> t) : tick(std::move(t)) {}
        void StartOnce(uint32_t ms) override
        {
            std::lock_guard<std::mutex> lock(mutex);
            armed = true;
            lastMs = ms;
            ++starts;
        }
        void Stop() override
        {
            std::lock_guard<std::mutex> lock(mutex);
            armed = false;
        }
        // Ticks once when armed (a one-shot timer disarms itself).
        bool Fire()
        {
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (!armed)
                    return false;
                armed = false;
            }
            // Called with the mutex released, because a tick may call StartOnce on this same
            // timer, and locking the mutex twice would hang.
            tick();
            return true;
        }
        bool Armed()
        {
            std::lock_guard<std::mutex> lock(mutex);
            return armed;
        }
        std::function<void()> tick;
        std::mutex mutex;
        bool armed = false;
        uint32_t lastMs = 0;
        int starts = 0;
    };

    std::unique_ptr<LBGThread::ITimer> MakeTimer(std::function<void()> tick) override
    {
        auto timer = std::make_unique<Timer>(std::move(tick));
        std::lock_guard<std::mutex> lock(m_mutex);
        // Not owned and not removed when the timer dies, so use the pointer only while the owner
        // keeps its timer.
        m_made.push_back(timer.get());
        return timer;
    }
    // The n-th timer made (0: the thread's lease timer).
    Timer* At(size_t n)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return n < m_made.size() ? m_made[n] : nullptr;
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_made.size();
    }

private:
    std::mutex m_mutex;
    std::vector<Timer*> m_made;
};

}  // namespace bgtest
