// Locks behind one interface: QVFC::LMutex (an in-process recursive lock) and
// QVFC::LTimedMutex (a lock that can be waited for with a time-out and that
// reports when its owner thread ended while holding it). Both may be taken
// again by the thread that holds them; each take needs one Unlock by the same
// thread. No lock order is defined: take one lock at a time.
#pragma once

#include "foundation/lexception.h"

#include <cstdint>
#include <memory>
#include <mutex>

namespace QVFC {

namespace detail {
struct TimedMutexState;
}

// The common lock interface. Objects are neither copied nor moved.
class LSyncObject {
public:
    LSyncObject() = default;
    LSyncObject(const LSyncObject&) = delete;
    LSyncObject& operator=(const LSyncObject&) = delete;
    virtual ~LSyncObject() = default;

    // Blocks until the calling thread holds the lock.
    virtual void Lock() = 0;
    // Gives back one take of the calling thread.
    virtual void Unlock() = 0;
    // Takes the lock when that is possible at once; true only when taken.
    virtual bool TryLock() = 0;
};

// Holds a lock from construction to the end of the scope.
class LSyncHold {
public:
    explicit LSyncHold(LSyncObject& lock) : m_lock(lock) { m_lock.Lock(); }
    ~LSyncHold() { m_lock.Unlock(); }
    LSyncHold(const LSyncHold&) = delete;
    LSyncHold& operator=(const LSyncHold&) = delete;

private:
    LSyncObject& m_lock;
};

// An in-process recursive lock. Lock and Unlock report nothing. Unlock by a
// thread that does not hold the lock is a programmer error (undefined, as
// for the underlying std::recursive_mutex). Destroying a held LMutex is a
// programmer error too.
class LMutex : public LSyncObject {
public:
    LMutex() = default;
    ~LMutex() override = default;

    void Lock() override { m_cs.lock(); }
    void Unlock() override { m_cs.unlock(); }
    bool TryLock() override { return m_cs.try_lock(); }

private:
    std::recursive_mutex m_cs;
};

// A recursive lock with a time-out. When a thread ends while it holds the
// lock, the lock is freed and marked abandoned; the next wait for it (Lock or
// TryLock, on any thread) is told so once and leaves its caller holding
// nothing, and the wait after that proceeds as usual. A thread that does not
// hold the lock may call Unlock: nothing happens.
//
// Threads: all calls may come from any thread. Destroying the lock while a
// thread waits for it is a programmer error; destroying it while a thread
// holds it frees it.
class LTimedMutex : public LSyncObject {
public:
    // A timed Lock that did not take the lock: time-out, abandoned owner or
    // a failed wait. The caller holds nothing. Its text is empty.
    class Exception : public LException {
    public:
        Exception() = default;
    };

    // The time-out that means "no limit".
    static constexpr uint32_t kInfinite = 0xFFFFFFFFu;

    // Makes the lock, owned by nobody. Does not throw: when the lock's state
    // cannot be made, the object is left without one and every Lock throws.
    LTimedMutex();
    ~LTimedMutex() override;

    // Lock(kInfinite).
    void Lock() override;
    // Waits up to timeoutMs milliseconds (kInfinite: no limit) and returns 0
    // when the calling thread holds the lock. Throws LWin32Exception
    // ("Inavlid MUTEX handle: ...") when the lock has no state, and
    // LTimedMutex::Exception on time-out or when the previous owner ended
    // while holding it.
    virtual uint32_t Lock(uint32_t timeoutMs);
    // Gives back one take; does nothing for a thread that does not hold it.
    void Unlock() override;
    // Does not wait; true only when the lock was taken. Busy, abandoned (the
    // report is used up) and a lock without state all give false.
    bool TryLock() override;

protected:
    // A lock whose state could not be made, for tests of that path.
    struct NoStateTag {};
    explicit LTimedMutex(NoStateTag) {}

private:
    std::shared_ptr<detail::TimedMutexState> m_state;  // null: the lock could not be made
};

// The viewer's process-wide timed lock, which guards the word-index search
// client. It is made on first use and destroyed at exit.
//
// LockGlobalMutex: the timed Lock of that lock (returns 0 or throws as
// LTimedMutex::Lock does). UnlockGlobalMutex: its Unlock. LockGlobalMutexIf:
// takes it without limit when flag is set (throwing as Lock does), else does
// nothing.
uint32_t LockGlobalMutex(uint32_t timeoutMs);
void UnlockGlobalMutex();
void LockGlobalMutexIf(bool flag);

}  // namespace QVFC
