// A named mutex shared by every thread of every process of the user: the
// stand-in for a named system mutex.
//
// Across processes it is an exclusive lock (flock) on a lock file named
// after the mutex in the user's runtime folder ($XDG_RUNTIME_DIR, else
// $TMPDIR, else /tmp), made 0600 and never followed through a link. The
// system drops the lock of a process that ends, so an owner that dies never
// leaves it taken. Within a process the handles of one name share one
// owner record: a thread that holds the mutex may take it again (it counts
// its takes), another thread waits.
//
// Failures: Open answers false when the lock file cannot be made; a handle
// that is not open refuses every Lock. Nothing throws but std::bad_alloc.
//
// Threads: a handle may be used from any thread; the owner is the thread
// that took it and only that thread gives it back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform::namedmutex {

namespace detail {
struct Shared;
}

inline constexpr uint32_t kInfinite = 0xFFFFFFFFu;

class NamedMutex {
public:
    NamedMutex() = default;
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // Opens the mutex of that name, creating it (not owned) when it does
    // not exist yet.
    bool Open(const std::string& name);
    bool IsOpen() const { return m_shared != nullptr; }
    // Waits up to timeoutMs (kInfinite: no limit) for the mutex; true when
    // the calling thread holds it.
    bool Lock(uint32_t timeoutMs = kInfinite);
    // Gives back one take of the calling thread; false when it holds none.
    bool Unlock();
    // Closes the handle; takes of the calling thread still held are given
    // back.
    void Close();

    // The lock file a name maps to (for tests and diagnostics).
    static std::string LockFilePath(const std::string& name);

private:
    std::shared_ptr<detail::Shared> m_shared;
    uint32_t m_heldByThisHandle = 0;
};

}  // namespace platform::namedmutex
