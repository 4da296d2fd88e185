#include "foundation/ltimer.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <system_error>

namespace QVFC {

namespace detail {

// What a timer's thread shares with its object. The thread keeps it alive,
// so that after a Stop from inside OnTimer the thread touches only this, not
// the timer object.
struct TimerControl {
    std::mutex m;
    std::condition_variable wake;
    bool stop = false;
    bool done = false;  // the thread will call OnTimer no more
    uint32_t state = LTimer::kArmed;
};

}  // namespace detail

namespace {

std::atomic<uint32_t> g_nextId{1};

uint32_t NewId() {
    uint32_t id = g_nextId.fetch_add(1);
    if (id == 0)
        id = g_nextId.fetch_add(1);
    return id;
}

}  // namespace

LTimer::LTimer() = default;

LTimer::~LTimer() { Stop(); }

uint32_t LTimer::StartOnce(uint32_t ms) { return Start(ms, false); }

uint32_t LTimer::StartPeriodic(uint32_t ms) { return Start(ms, true); }

uint32_t LTimer::Start(uint32_t ms, bool periodic) {
    auto control = std::make_shared<detail::TimerControl>();
    const auto period = std::chrono::milliseconds(ms);
    // Held while the thread starts, so that a first tick asking IsRunning
    // finds the timer set.
    std::unique_lock guard(m_guard, std::defer_lock);
    do {
        Stop();
        guard.lock();
        if (!m_thread.joinable())
            break;
        guard.unlock();  // another Start came between: stop its timer too
    } while (true);
    try {
        m_thread = std::thread([this, control, period, periodic] {
            std::unique_lock lock(control->m);
            auto due = std::chrono::steady_clock::now() + period;
            for (;;) {
                if (control->wake.wait_until(lock, due, [&] { return control->stop; }))
                    break;
                control->state = kFiring;
                lock.unlock();
                OnTimer();
                lock.lock();
                if (control->stop || !periodic)
                    break;
                control->state = kArmed;
                due += period;
                const auto now = std::chrono::steady_clock::now();
                if (due < now)
                    due = now + period;
            }
            if (control->stop)
                control->state = kIdle;
            control->done = true;
        });
    } catch (const std::system_error&) {
        m_control.reset();
        m_id = 0;
        return 0;
    }
    m_control = std::move(control);
    m_id = NewId();
    return m_id;
}

void LTimer::Stop() {
    std::thread thread;
    std::shared_ptr<detail::TimerControl> control;
    {
        std::lock_guard guard(m_guard);
        thread = std::move(m_thread);
        control = m_control;
        m_id = 0;
    }
    if (!control)
        return;
    {
        std::lock_guard lock(control->m);
        control->stop = true;
    }
    control->wake.notify_all();
    if (thread.joinable()) {
        if (thread.get_id() == std::this_thread::get_id()) {
            thread.detach();  // our own tick: it ends when OnTimer returns
            return;
        }
        thread.join();
    }
    std::lock_guard lock(control->m);
    control->state = kIdle;
}

uint32_t LTimer::GetState() const {
    std::shared_ptr<detail::TimerControl> control;
    {
        std::lock_guard guard(m_guard);
        control = m_control;
    }
    if (!control)
        return kIdle;
    std::lock_guard lock(control->m);
    return control->state;
}

bool LTimer::IsRunning() const {
    std::shared_ptr<detail::TimerControl> control;
    {
        std::lock_guard guard(m_guard);
        if (m_id == 0)
            return false;
        control = m_control;
    }
    std::lock_guard lock(control->m);
    return !control->stop && !control->done;
}

uint32_t LTimer::GetId() const {
    std::lock_guard guard(m_guard);
    return m_id;
}

}  // namespace QVFC
