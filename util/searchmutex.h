// A guard over the program's global task lock, the process-wide timed lock
// that index builds take (foundation/lsync.h, QVFC::LockGlobalMutex). Made
// without taking it; Lock waits (no limit by default), Unlock gives it back,
// and the guard's end gives back a take still held. Giving back what the
// guard does not hold does nothing.
//
// Threads: one guard belongs to the thread that uses it; the lock is
// recursive, so a thread's guards nest.
#pragma once

#include <cstdint>

class LockGlobalSearchMutex {
public:
    static constexpr uint32_t kNoLimit = 0xFFFFFFFFu;

    LockGlobalSearchMutex() = default;
    ~LockGlobalSearchMutex() { Unlock(); }
    LockGlobalSearchMutex(const LockGlobalSearchMutex&) = delete;
    LockGlobalSearchMutex& operator=(const LockGlobalSearchMutex&) = delete;

    // Waits up to timeoutMs for the lock. Throws as QVFC::LTimedMutex::Lock
    // does when it is not had (time-out, an owner that ended holding it);
    // the guard then holds nothing. A guard that already holds it takes
    // nothing more.
    void Lock(uint32_t timeoutMs = kNoLimit);
    void Unlock();
    bool IsLocked() const { return m_bHeld; }

private:
    bool m_bHeld = false;
};
