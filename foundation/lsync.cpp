#include "foundation/lsync.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <new>
#include <thread>
#include <vector>

namespace QVFC {

namespace detail {

// What stands in for the system mutex object: who holds it, how often, and
// whether its last owner ended while holding it.
struct TimedMutexState {
    std::mutex guard;
    std::condition_variable freed;
    std::thread::id owner;  // the default id: nobody
    uint32_t takes = 0;
    bool abandoned = false;
};

}  // namespace detail

namespace {

using detail::TimedMutexState;

// The timed locks the current thread holds. Its destructor runs when the
// thread ends; it frees what the thread still holds and marks it abandoned,
// so that waiters are not left blocked for ever.
class HeldLocks {
public:
    HeldLocks() = default;
    HeldLocks(const HeldLocks&) = delete;
    HeldLocks& operator=(const HeldLocks&) = delete;
    ~HeldLocks();

    void Add(const std::shared_ptr<TimedMutexState>& state) { m_held.push_back(state); }
    void Remove(const TimedMutexState* state);

private:
    // Weak: a lock destroyed while held must not be kept alive by its owner.
    std::vector<std::weak_ptr<TimedMutexState>> m_held;
};

// Trivially destructible, so it stays readable during the thread's teardown
// after HeldLocks is gone.
thread_local bool t_heldLocksGone = false;

// Null once the thread's HeldLocks has been destroyed.
HeldLocks* ThisThreadsLocks()
{
    if (t_heldLocksGone)
        return nullptr;
    thread_local HeldLocks held;
    return &held;
}

HeldLocks::~HeldLocks()
{
    t_heldLocksGone = true;
    const std::thread::id me = std::this_thread::get_id();
    for (const auto& weak : m_held) {
        const std::shared_ptr<TimedMutexState> state = weak.lock();
        if (!state)
            continue;
        std::lock_guard<std::mutex> guard(state->guard);
        if (state->owner != me)
            continue;
        state->owner = std::thread::id();
        state->takes = 0;
        state->abandoned = true;
        state->freed.notify_all();
    }
}

void HeldLocks::Remove(const TimedMutexState* state)
{
    std::erase_if(m_held, [state](const std::weak_ptr<TimedMutexState>& weak) {
        const std::shared_ptr<TimedMutexState> held = weak.lock();
        return !held || held.get() == state;
    });
}

enum class WaitResult { Acquired, TimedOut, Abandoned, Failed };

WaitResult Acquire(const std::shared_ptr<TimedMutexState>& statePtr, uint32_t timeoutMs)
{
    TimedMutexState& state = *statePtr;
    const std::thread::id me = std::this_thread::get_id();
    std::unique_lock<std::mutex> guard(state.guard);

    if (state.owner == me) {
        if (state.takes == UINT32_MAX)
            return WaitResult::Failed;
        ++state.takes;
        return WaitResult::Acquired;
    }

    const auto ready = [&state] { return state.abandoned || state.owner == std::thread::id(); };
    if (timeoutMs == LTimedMutex::kInfinite)
        state.freed.wait(guard, ready);
    else if (!state.freed.wait_for(guard, std::chrono::milliseconds(timeoutMs), ready))
        return WaitResult::TimedOut;

    // The abandonment is told to exactly one waiter, which holds nothing
    // afterwards; the lock itself is already free.
    if (state.abandoned) {
        state.abandoned = false;
        return WaitResult::Abandoned;
    }

    // Register before taking ownership: a lock the exit hook cannot see would
    // stay held for ever once this thread ends.
    HeldLocks* held = ThisThreadsLocks();
    if (!held)
        return WaitResult::Failed;
    try {
        held->Add(statePtr);
    } catch (const std::bad_alloc&) {
        return WaitResult::Failed;
    }
    state.owner = me;
    state.takes = 1;
    return WaitResult::Acquired;
}

}  // namespace

LTimedMutex::LTimedMutex()
{
    try {
        m_state = std::make_shared<TimedMutexState>();
    } catch (const std::bad_alloc&) {
        // Left without state: Lock reports it, the rest does nothing.
    }
}

LTimedMutex::~LTimedMutex() = default;

void LTimedMutex::Lock()
{
    Lock(kInfinite);
}

uint32_t LTimedMutex::Lock(uint32_t timeoutMs)
{
    if (!m_state) {
        // The state can only be missing for want of memory.
        errno = ENOMEM;
        throw LWin32Exception("Inavlid MUTEX handle");
    }
    if (Acquire(m_state, timeoutMs) != WaitResult::Acquired)
        throw Exception();
    return 0;
}

void LTimedMutex::Unlock()
{
    if (!m_state)
        return;
    TimedMutexState& state = *m_state;
    std::lock_guard<std::mutex> guard(state.guard);
    if (state.owner != std::this_thread::get_id())
        return;
    if (--state.takes > 0)
        return;
    state.owner = std::thread::id();
    if (HeldLocks* held = ThisThreadsLocks())
        held->Remove(&state);
    state.freed.notify_all();
}

bool LTimedMutex::TryLock()
{
    return m_state && Acquire(m_state, 0) == WaitResult::Acquired;
}

namespace {

LTimedMutex& GlobalMutex()
{
    static LTimedMutex mutex;
    return mutex;
}

}  // namespace

uint32_t LockGlobalMutex(uint32_t timeoutMs)
{
    return GlobalMutex().Lock(timeoutMs);
}

void UnlockGlobalMutex()
{
    GlobalMutex().Unlock();
}

void LockGlobalMutexIf(bool flag)
{
    if (flag)
        GlobalMutex().Lock(LTimedMutex::kInfinite);
}

}  // namespace QVFC
