/*
 * Carries messages from any thread to handlers that run one at a time on the thread running a
 * target's loop. Post appends to the queue and then raises a semaphore; the loop sleeps on that
 * semaphore, takes the front message and dispatches it through the chained tables. Stopping uses
 * the same path: the running flag is cleared first, then an empty message wakes the loop to see
 * it. The end of a thread is tracked by a manual-reset event made for each run, which can be
 * polled repeatedly without being used up.
 */
#include "foundation/lmsgthread.h"

#include <chrono>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace QVFC {

namespace detail {

struct EventState {
    std::mutex mutex;
    std::condition_variable cv;
    bool signalled = false;
    bool autoReset = false;
};

}  // namespace detail

// ---- LEvent

LEvent::LEvent(bool autoReset) : m_state(std::make_shared<detail::EventState>())
{
    m_state->autoReset = autoReset;
}

LEvent::LEvent(const LEvent& other) : LSyncObject(), m_state(other.m_state) {}

LEvent::~LEvent() = default;

void LEvent::Lock()
{
    Wait(kInfinite);
}

void LEvent::Unlock()
{
    Reset();
}

bool LEvent::TryLock()
{
    return Wait(0);
}

void LEvent::Set()
{
    {
        // Setting the flag under the mutex keeps a waiter from missing it between its check and
        // its sleep.
        std::lock_guard<std::mutex> hold(m_state->mutex);
        m_state->signalled = true;
    }
    if (m_state->autoReset)
        m_state->cv.notify_one();
    else
        m_state->cv.notify_all();
}

void LEvent::Reset()
{
    std::lock_guard<std::mutex> hold(m_state->mutex);
    m_state->signalled = false;
}

bool LEvent::Wait(uint32_t ms)
{
    detail::EventState& s = *m_state;
    std::unique_lock<std::mutex> hold(s.mutex);
    const auto ready = [&s] { return s.signalled; };
    if (ms == kInfinite)
        s.cv.wait(hold, ready);
    else if (!s.cv.wait_for(hold, std::chrono::milliseconds(ms), ready))
        return false;
    // Still under the mutex, so one Set on an auto-reset event satisfies one waiter; a wait that
    // timed out has already returned and takes nothing.
    if (s.autoReset)
        s.signalled = false;
    return true;
}

// ---- LSemaphore

namespace {
constexpr int64_t kSemaphoreMax = 2147483647;
}

LSemaphore::LSemaphore(int32_t releaseCount) : m_releaseCount(releaseCount) {}

void LSemaphore::Lock()
{
    std::unique_lock<std::mutex> hold(m_mutex);
    m_cv.wait(hold, [this] { return m_count > 0; });
    --m_count;
}

bool LSemaphore::TryLock()
{
    std::lock_guard<std::mutex> hold(m_mutex);
    if (m_count == 0)
        return false;
    --m_count;
    return true;
}

bool LSemaphore::Release(int32_t k)
{
    if (k <= 0)
        return false;
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        // The sum is 64-bit, so it cannot wrap: a count of 2147483647 plus 1 gives 2147483648,
        // which is refused.
        if (m_count + k > kSemaphoreMax)
            return false;
        m_count += k;
    }
    if (k == 1)
        m_cv.notify_one();
    else
        m_cv.notify_all();
    return true;
}

// ---- LThread

LThread::LThread() = default;

LThread::~LThread()
{
    Release();
}

void LThread::Release()
{
    if (!m_thread.joinable())
        return;
    // A thread whose Run has returned is joined; one still running keeps
    // going on its own, as a closed handle would leave it.
    if (m_ended && m_ended->TryLock())
        m_thread.join();
    else
        m_thread.detach();
}

bool LThread::Start()
{
    // Assigning to a std::thread that is still joinable would terminate the process, so the
    // earlier one is joined or detached first.
    Release();
    // Each run captures its own event by value: an earlier run that was detached still signals its
    // own, so it cannot mark the new run as ended.
    auto ended = std::make_shared<LEvent>(false);
    m_threadId = 0;
    m_priority = kNormal;
    try {
        m_thread = std::thread([this, ended] {
            m_threadId = static_cast<uint32_t>(::syscall(SYS_gettid));
            Run();
            ended->Set();
        });
    } catch (const std::system_error&) {
        m_ended.reset();
        return false;
    }
    m_ended = ended;
    return true;
}

bool LThread::Wait(uint32_t ms)
{
    return m_ended && m_ended->Wait(ms);
}

bool LThread::IsRunning() const
{
    return m_ended && !LEvent(*m_ended).TryLock();
}

bool LThread::SetPriority(int32_t kind)
{
    if (kind != kAboveNormal && kind != kBelowNormal && kind != kTimeCritical)
        kind = kNormal;
    m_priority = kind;
    const uint32_t tid = m_threadId.load();
    // To setpriority an id of 0 means the caller, so a thread that has not stored its id yet must
    // not get that far. The kind is remembered even so, until the next Start resets it to normal.
    if (!IsRunning() || tid == 0)
        return false;
    // Per-thread nice values: the closest the platform has to the four kinds.
    int nice = 0;
    switch (kind) {
    case kAboveNormal: nice = -5; break;
    case kBelowNormal: nice = 5; break;
    case kTimeCritical: nice = -15; break;
    default: break;
    }
    return ::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) == 0;
}

// ---- LMsgQueue

LMsgQueue::LMsgQueue(int32_t releaseCount) : m_semaphore(releaseCount) {}

LMsgQueue::~LMsgQueue()
{
    try {
        Clear();
    } catch (...) {
    }
}

bool LMsgQueue::Post(uint32_t code, uintptr_t value, void* object)
{
    {
        LSyncHold hold(m_mutex);
        m_messages.push_back(LMsg{code, value, object});
    }
    return m_semaphore.Release(1);
}

bool LMsgQueue::Get(LMsg& out, bool wait)
{
    try {
        // The count is awaited before the mutex is taken; sleeping with the mutex held would keep
        // Post from ever adding a message.
        if (wait)
            m_semaphore.Lock();
        {
            LSyncHold hold(m_mutex);
            if (m_messages.empty())
                return false;
            out = m_messages.front();
            m_messages.pop_front();
        }
        // Takes the count that belongs to the message just removed, so a later waiting Get does
        // not wake for it.
        if (!wait)
            m_semaphore.TryLock();
        return true;
    } catch (...) {
        return false;
    }
}

void LMsgQueue::Clear()
{
    {
        LSyncHold hold(m_mutex);
        m_messages.clear();
    }
    // The counts of the dropped messages stay, so a waiting Get may return false afterwards;
    // RunLoop simply tries again.
    m_semaphore.Release(m_semaphore.GetReleaseCount());
}

size_t LMsgQueue::Count() const
{
    LSyncHold hold(m_mutex);
    return m_messages.size();
}

// ---- LMsgTarget

LMsgTarget::LMsgTarget() : m_queue(1) {}

LMsgTarget::~LMsgTarget() = default;

int32_t LMsgTarget::OnUnhandledMessage(const LMsg&)
{
    return 0;
}

void LMsgTarget::Shutdown()
{
    m_running = false;
    m_queue.Post(0, 0, nullptr);
}

int32_t LMsgTarget::Dispatch(const LMsg& message)
{
    // The first match wins, so an entry in an earlier table hides one with the same code further
    // down the chain.
    for (const LMsgMap* map = GetMessageMap(); map; map = map->next) {
        for (const LMsgMapEntry* entry = map->entries; entry && entry->handler; ++entry) {
            if (entry->code == message.code)
                return (this->*(entry->handler))(message.value, message.object);
        }
    }
    return OnUnhandledMessage(message);
}

int32_t LMsgTarget::Run()
{
    m_running = true;
    return RunLoop();
}

int32_t LMsgTarget::RunLoop()
{
    int32_t result = 0;
    do {
        LMsg message;
        // Messages still queued when the flag goes false are not dispatched.
        if (m_queue.Get(message, true))
            result = Dispatch(message);
    } while (m_running);
    return result;
}

// ---- LMsgThread

LMsgThread::LMsgThread(const char* name) : m_name(name ? name : "") {}

LMsgThread::~LMsgThread()
{
    if (IsRunning())
        Shutdown();
}

void LMsgThread::Shutdown()
{
    LMsgTarget::Shutdown();
    // From a handler the loop cannot be waited for: it ends after the
    // handler returns.
    const bool ownThread = GetThreadId() == static_cast<uint32_t>(::syscall(SYS_gettid));
    if (WasStarted() && !ownThread)
        Wait(LEvent::kInfinite);
    GetQueue().Clear();
}

bool LMsgThread::Start()
{
    SetRunningLoop(true);
    if (LThread::Start())
        return true;
    SetRunningLoop(false);
    return false;
}

int32_t LMsgThread::Run()
{
    // The platform keeps 15 characters of a thread's name.
    ::pthread_setname_np(::pthread_self(), "QVFC Msg Target");
    return RunLoop();
}

// ---- LMsgTimer

LMsgTimer::~LMsgTimer()
{
    Stop();
}

void LMsgTimer::Set(LMsgTarget* target, uint32_t code, void* object)
{
    m_code = code;
    m_object = object;
    // Stored last, so a tick that finds the first target set also finds its code and object.
    m_target = target;
}

void LMsgTimer::OnTimer()
{
    if (LMsgTarget* target = m_target.load())
        target->Post(m_code.load(), reinterpret_cast<uintptr_t>(this), m_object.load());
}

}  // namespace QVFC
