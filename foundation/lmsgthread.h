// The case library's threads, message targets, message timers and wait
// objects (namespace QVFC):
// - LEvent, LSemaphore: waitable objects behind the foundation's lock
//   interface (LSyncObject).
// - LThread: a thread running Run once per Start, with an ended event.
// - LMsgQueue: a queue of messages counted by a semaphore, so that a reader
//   sleeps while it is empty.
// - LMsgTarget: dispatches messages through chained message tables; its Run
//   loop takes them one at a time until Shutdown.
// - LMsgThread: a message target with a thread of its own.
// - LMsgTimer: a foundation timer (foundation/ltimer.h) that posts each tick
//   to a target.
//
// Threads: Post, Set, Release and the waits may be called from any thread;
// handlers run only on the thread that runs the target's loop.
#pragma once

#include "foundation/lsync.h"
#include "foundation/ltimer.h"
#include "foundation/lstring.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace QVFC {

namespace detail {
struct EventState;
}

// An unnamed event, not signalled at first. An auto-reset event lets one
// waiter through per Set; a manual-reset one stays signalled until Reset.
// A copy shares the event with the original (as a duplicated handle).
class LEvent : public LSyncObject {
public:
    static constexpr uint32_t kInfinite = 0xFFFFFFFFu;

    explicit LEvent(bool autoReset = false);
    LEvent(const LEvent& other);
    ~LEvent() override;

    // Waits without limit.
    void Lock() override;
    // Resets the event.
    void Unlock() override;
    // Whether the event is signalled now (taking it when auto-reset).
    bool TryLock() override;
    void Set();
    void Reset();
    // Waits up to ms milliseconds; true when the event was signalled.
    bool Wait(uint32_t ms);

private:
    std::shared_ptr<detail::EventState> m_state;
};

// An unnamed semaphore with count 0 and maximum 2147483647. The number given
// to the constructor is kept for callers (GetReleaseCount).
class LSemaphore : public LSyncObject {
public:
    explicit LSemaphore(int32_t releaseCount = 1);
    ~LSemaphore() override = default;

    // Waits without limit for a count and takes it.
    void Lock() override;
    // Releases one count.
    void Unlock() override { Release(1); }
    bool TryLock() override;
    // Raises the count by k; false (and unchanged) when it would pass the
    // maximum or k is not positive.
    bool Release(int32_t k);
    int32_t GetReleaseCount() const { return m_releaseCount; }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    int64_t m_count = 0;
    const int32_t m_releaseCount;
};

// A thread that runs Run once per Start. The derived class must see that its
// thread has ended (Wait) before it is destroyed: a thread still running at
// destruction is left to itself.
class LThread {
public:
    // SetPriority's kinds.
    enum Priority : int32_t { kNormal = 0, kAboveNormal = 1, kBelowNormal = 2, kTimeCritical = 3 };

    LThread();
    LThread(const LThread&) = delete;
    LThread& operator=(const LThread&) = delete;
    virtual ~LThread();

    virtual int32_t Run() = 0;

    // Starts a new run; false when no thread could be made.
    bool Start();
    // Waits up to ms milliseconds (LEvent::kInfinite: no limit) for the run
    // to end; true when it ended. False when no thread was started.
    bool Wait(uint32_t ms);
    bool IsRunning() const;
    bool WasStarted() const { return m_ended != nullptr; }
    // Anything but the three kinds counts as normal. Answers whether the
    // system took the priority (raising it may need privileges); false when
    // no thread runs. GetPriority answers the kind last asked for.
    bool SetPriority(int32_t kind);
    int32_t GetPriority() const { return m_priority; }
    uint32_t GetThreadId() const { return m_threadId.load(); }

private:
    void Release();

    std::thread m_thread;
    std::shared_ptr<LEvent> m_ended;
    std::atomic<uint32_t> m_threadId{0};
    std::atomic<int32_t> m_priority{kNormal};
};

// One message: a code, a value and an object the queue does not own. The
// value is pointer-wide so that a timer can post itself.
struct LMsg {
    uint32_t code = 0;
    uintptr_t value = 0;
    void* object = nullptr;
};

class LMsgQueue {
public:
    // releaseCount: how many waiting readers Clear wakes.
    explicit LMsgQueue(int32_t releaseCount = 1);
    LMsgQueue(const LMsgQueue&) = delete;
    LMsgQueue& operator=(const LMsgQueue&) = delete;
    virtual ~LMsgQueue();

    bool Post(uint32_t code, uintptr_t value, void* object);
    // With wait: first waits for a count. False when the queue is empty.
    bool Get(LMsg& out, bool wait);
    // Empties the queue and wakes the waiting readers, which find it empty.
    void Clear();
    size_t Count() const;

private:
    mutable LMutex m_mutex;
    std::deque<LMsg> m_messages;
    LSemaphore m_semaphore;
};

class LMsgTarget;

// A handler: a member function of the deriving target, cast with
// QV_MSG_HANDLER.
using LMsgHandler = int32_t (LMsgTarget::*)(uintptr_t value, void* object);

// One table entry; a null handler ends a table.
struct LMsgMapEntry {
    uint32_t code;
    uint32_t reserved1;
    LMsgHandler handler;
    uint32_t reserved2;
    uint32_t reserved3;
};

// A table in the chain: the next table (or null) and its entries.
struct LMsgMap {
    const LMsgMap* next;
    const LMsgMapEntry* entries;
};

#define QV_MSG_HANDLER(member) static_cast<::QVFC::LMsgHandler>(member)

class LMsgTarget {
public:
    LMsgTarget();
    LMsgTarget(const LMsgTarget&) = delete;
    LMsgTarget& operator=(const LMsgTarget&) = delete;

    // The first table of the chain; the base has none.
    virtual const LMsgMap* GetMessageMap() const { return nullptr; }
    // The base ignores messages no table handles.
    virtual int32_t OnUnhandledMessage(const LMsg& message);
    // Clears the running flag and posts the empty message.
    virtual void Shutdown();
    virtual ~LMsgTarget();
    // Takes and dispatches messages until Shutdown; the last result.
    virtual int32_t Run();

    // The first entry with the message's code, through the chain.
    int32_t Dispatch(const LMsg& message);
    bool Post(uint32_t code, uintptr_t value = 0, void* object = nullptr)
    {
        return m_queue.Post(code, value, object);
    }
    LMsgQueue& GetQueue() { return m_queue; }
    bool IsRunningLoop() const { return m_running.load(); }

protected:
    // The loop alone, for a caller that set the running flag itself.
    int32_t RunLoop();
    void SetRunningLoop(bool running) { m_running = running; }

private:
    std::atomic<bool> m_running{false};
    LMsgQueue m_queue;
};

// A message target whose loop runs on a thread of its own.
class LMsgThread : public LMsgTarget, public LThread {
public:
    explicit LMsgThread(const char* name = nullptr);
    // Shuts a running loop down first, so that no handler meets a
    // half-destroyed target.
    ~LMsgThread() override;

    // Sets the running flag before the thread begins, so that a Shutdown
    // that comes before the loop does is not undone by it.
    bool Start();
    // Stops the loop, waits for the thread to end (when one was started,
    // and unless called from it) and empties the queue.
    void Shutdown() override;
    // The thread body: names the thread and runs the target's loop.
    int32_t Run() override;

    const LString& GetName() const { return m_name; }

private:
    LString m_name;
};

// A timer that posts (code, this timer, object) to a target on each tick.
class LMsgTimer : public LTimer {
public:
    LMsgTimer() = default;
    ~LMsgTimer() override;

    void Set(LMsgTarget* target, uint32_t code, void* object);
    void OnTimer() override;

private:
    std::atomic<LMsgTarget*> m_target{nullptr};
    std::atomic<uint32_t> m_code{0};
    std::atomic<void*> m_object{nullptr};
};

}  // namespace QVFC
