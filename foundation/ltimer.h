// QVFC::LTimer: a one-shot or periodic timer whose ticks run on a thread of
// its own (one thread per started timer), in place of the multimedia timer.
//
// A tick calls OnTimer on the timer's thread. Stop waits for a tick that is
// running (kill-synchronous), so once Stop returns OnTimer is not running and
// will not be called again. Called from inside OnTimer, Stop (and a restart)
// cannot wait for itself: the tick ends normally and no further tick comes.
//
// Ownership: the derived class must call Stop in its own destructor, before
// its members are gone: the base destructor stops too, but by then OnTimer
// would reach a half-destroyed object.
//
// Threads: every call may come from any thread. Nothing throws but
// std::bad_alloc and std::system_error when no thread can be started (then
// the timer stays stopped and Start answers 0).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace QVFC {

namespace detail {
struct TimerControl;
}

class LTimer {
public:
    // GetState's answers.
    enum State : uint32_t {
        kIdle = 0,     // no timer set
        kArmed = 1,    // waiting for the next tick
        kFiring = 2,   // OnTimer running; a one-shot timer stays here after its tick
    };

    LTimer();
    LTimer(const LTimer&) = delete;
    LTimer& operator=(const LTimer&) = delete;
    virtual ~LTimer();

    // The tick. Runs on the timer's thread.
    virtual void OnTimer() = 0;

    // Stops a running timer, then sets a timer that ticks once after ms
    // milliseconds (StartOnce) or every ms milliseconds (StartPeriodic; a
    // tick that overruns its period is not made up for). The timer's id (not
    // 0), or 0 when no thread could be started.
    uint32_t StartOnce(uint32_t ms);
    uint32_t StartPeriodic(uint32_t ms);
    // Kills the timer, waiting for a running tick (unless called from it).
    void Stop();

    uint32_t GetState() const;
    // A timer is set and still to tick (periodic, or a one-shot one before
    // its tick ended); true inside OnTimer of a periodic timer.
    bool IsRunning() const;
    // The id of the running timer; 0 when none.
    uint32_t GetId() const;

private:
    uint32_t Start(uint32_t ms, bool periodic);

    mutable std::mutex m_guard;  // m_thread, m_control, m_id
    std::thread m_thread;
    std::shared_ptr<detail::TimerControl> m_control;
    uint32_t m_id = 0;
};

}  // namespace QVFC
