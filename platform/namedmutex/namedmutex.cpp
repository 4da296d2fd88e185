/*
 * Provides a mutex known by name across processes, which its holding thread may take again. Open
 * turns the name into a lock file, and handles on the same path within a process share one Shared,
 * found through a registry. Lock then works in two stages: owner and depth decide between this
 * process's threads, and flock on the common descriptor decides between processes. Unlock gives up
 * both at the outermost level, and Close returns the levels its handle still holds.
 */
#include "platform/namedmutex/namedmutex.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace platform::namedmutex {

namespace detail {
// m guards owner and depth, which mean something only together: depth 0 is free. fd is set before
// the object is shared and stays until the destructor.
struct Shared {
    std::mutex m;
    std::condition_variable cv;
    std::thread::id owner;
    uint32_t depth = 0;
    int fd = -1;
    ~Shared()
    {
        if (fd >= 0)
            ::close(fd);
    }
};
}  // namespace detail

namespace {

using Clock = std::chrono::steady_clock;

std::mutex& RegistryMutex()
{
    static std::mutex m;
    return m;
}

std::map<std::string, std::weak_ptr<detail::Shared>>& Registry()
{
    // Weak references, so the map does not keep a lock file open after its last handle; Open
    // refills an expired entry.
    static std::map<std::string, std::weak_ptr<detail::Shared>> r;
    return r;
}

bool IsFolder(const char* path)
{
    struct stat st {};
    return path && *path && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string NamedMutex::LockFilePath(const std::string& name)
{
    std::string safe;
    // Unsigned, since isalnum is undefined for negative values. "Global\App" becomes "Global_App";
    // no slash survives to change the folder.
    for (unsigned char c : name)
        safe += (std::isalnum(c) != 0) ? static_cast<char>(c) : '_';
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (IsFolder(runtime))
        return std::string(runtime) + "/quovella-mutex-" + safe + ".lock";
    const char* tmp = std::getenv("TMPDIR");
    const std::string folder = IsFolder(tmp) ? tmp : "/tmp";
    // A shared folder: the user's id keeps users' lock files apart.
    return folder + "/quovella-" + std::to_string(::getuid()) + "-mutex-" + safe + ".lock";
}

NamedMutex::~NamedMutex()
{
    Close();
}

bool NamedMutex::Open(const std::string& name)
{
    // Must come before the registry is locked: Close takes that same non-recursive mutex.
    Close();
    const std::string path = LockFilePath(name);
    std::lock_guard<std::mutex> guard(RegistryMutex());
    auto& entry = Registry()[path];
    if (auto shared = entry.lock()) {
        m_shared = shared;
        return true;
    }
    // O_CLOEXEC matters because a flock lives as long as any copy of its descriptor, including one
    // inherited by a started program.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    auto shared = std::make_shared<detail::Shared>();
    shared->fd = fd;
    entry = shared;
    m_shared = std::move(shared);
    return true;
}

bool NamedMutex::Lock(uint32_t timeoutMs)
{
    if (!m_shared)
        return false;
    detail::Shared& s = *m_shared;
    const auto me = std::this_thread::get_id();
    const bool limited = timeoutMs != kInfinite;
    const auto deadline = Clock::now() + std::chrono::milliseconds(limited ? timeoutMs : 0);

    std::unique_lock<std::mutex> lock(s.m);
    if (s.depth > 0 && s.owner == me) {
        ++s.depth;
        ++m_heldByThisHandle;
        return true;
    }
    auto free = [&] { return s.depth == 0; };
    if (limited) {
        if (!s.cv.wait_until(lock, deadline, free))
            return false;
    } else {
        s.cv.wait(lock, free);
    }
    // This process's take is reserved; now the other processes'.
    s.owner = me;
    // Keeps this process's other threads waiting on cv while m is released, so they can still time
    // out during the polling below.
    s.depth = 1;
    lock.unlock();
    for (;;) {
        if (::flock(s.fd, LOCK_EX | LOCK_NB) == 0)
            break;
        const int error = errno;
        if (error == EINTR)
            continue;
        const auto now = Clock::now();
        if (error != EWOULDBLOCK || (limited && now >= deadline)) {
            lock.lock();
            s.depth = 0;
            s.owner = {};
            s.cv.notify_one();
            return false;
        }
        // Another process holds it; flock has no timed wait.
        auto slice = std::chrono::milliseconds(5);
        // The cast rounds down, hence the extra millisecond: with 2.7 ms left the sleep is 3 ms,
        // followed by one last try.
        if (limited)
            slice = std::min(slice, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now) +
                                        std::chrono::milliseconds(1));
        std::this_thread::sleep_for(slice);
    }
    ++m_heldByThisHandle;
    return true;
}

bool NamedMutex::Unlock()
{
    if (!m_shared)
        return false;
    detail::Shared& s = *m_shared;
    std::lock_guard<std::mutex> lock(s.m);
    if (s.depth == 0 || s.owner != std::this_thread::get_id())
        return false;
    if (m_heldByThisHandle > 0)
        --m_heldByThisHandle;
    // Inner levels only count down; the file lock goes before a waiting thread is woken to try for
    // it.
    if (--s.depth == 0) {
        ::flock(s.fd, LOCK_UN);
        s.owner = {};
        s.cv.notify_one();
    }
    return true;
}

void NamedMutex::Close()
{
    if (!m_shared)
        return;
    while (m_heldByThisHandle > 0 && Unlock()) {
    }
    m_heldByThisHandle = 0;
    // Dropping the last reference under the registry's mutex keeps it from overlapping with an
    // Open of the same path.
    std::lock_guard<std::mutex> guard(RegistryMutex());
    m_shared.reset();
}

}  // namespace platform::namedmutex
