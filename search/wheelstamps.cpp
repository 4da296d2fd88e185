#include "search/wheelstamps.h"

#include "platform/fs/fs.h"
#include "search/indexfolder.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>


struct CWheelStampLook::SShared {
    enum : uint8_t { kWaiting = 0, kLooking = 1, kLooked = 2 };
    struct SLook {
        bool found;
        wordplaces::SFileStamp stamp;
    };

    SShared(int fd, std::vector<uint32_t> d)
        : helperFd(fd), docs(std::move(d)), state(new std::atomic<uint8_t>[docs.size()]), looks(new SLook[docs.size()])
    {
        for (size_t k = 0; k < docs.size(); ++k)
            state[k].store(kWaiting, std::memory_order_relaxed);
    }
    ~SShared()
    {
        if (helperFd >= 0)
            (void)::close(helperFd);  // the helpers only read through it
    }
    SShared(const SShared&) = delete;
    SShared& operator=(const SShared&) = delete;

    void Look(size_t k, int folderFd)
    {
        struct stat st {};
        SLook& look = looks[k];
        look.found = folderFd >= 0 &&
                     platform::fs::Current().StatAt(folderFd, indexfiles::WheelRows(docs[k]).c_str(), &st) == 0;
        look.stamp = look.found ? wordplaces::StampOf(st) : wordplaces::SFileStamp{};
        state[k].store(kLooked, std::memory_order_release);
    }
    void Help()
    {
        // Counted in before stop is read: Stop then waits for this helper
        // or it sees stop.
        helping.fetch_add(1);
        while (!stop.load()) {
            const size_t k = next.fetch_add(1, std::memory_order_relaxed);
            if (k >= docs.size())
                break;
            uint8_t waiting = kWaiting;
            if (state[k].compare_exchange_strong(waiting, kLooking, std::memory_order_acq_rel))
                Look(k, helperFd);
        }
        helping.fetch_sub(1);
    }

    const int helperFd;  // the helpers' own, closed with the last of them
    const std::vector<uint32_t> docs;
    const std::unique_ptr<std::atomic<uint8_t>[]> state;
    // Written by whoever took the document, read once it is kLooked.
    const std::unique_ptr<SLook[]> looks;
    std::atomic<size_t> next{0};
    std::atomic<bool> stop{false};
    std::atomic<int> helping{0};  // helpers in Help
};

namespace {

// The process's helper threads, parked on a queue of tasks. A task holds
// what it works on, so nothing waits for one to start.
class CHelperThreads {
public:
    static constexpr unsigned kThreads = 3;

    static CHelperThreads& Get()
    {
        static CHelperThreads helpers;
        return helpers;
    }
    ~CHelperThreads()
    {
        {
            std::lock_guard<std::mutex> hold(m_mutex);
            m_closed = true;
        }
        m_wake.notify_all();
        for (std::thread& t : m_threads)
            t.join();
    }
    // Queues count runs of task; false when no thread takes them.
    bool Post(const std::function<void()>& task, unsigned count)
    {
        {
            std::lock_guard<std::mutex> hold(m_mutex);
            if (m_closed)
                return false;
            try {
                while (m_threads.size() < std::min(count, kThreads))
                    m_threads.emplace_back([this] { Run(); });
            } catch (const std::system_error&) {
                // as many as could be started
            }
            if (m_threads.empty())
                return false;
            for (unsigned k = 0; k < count; ++k)
                m_tasks.push_back(task);
        }
        m_wake.notify_one();  // the first to wake wakes the next
        return true;
    }

private:
    CHelperThreads() = default;
    void Run()
    {
        std::unique_lock<std::mutex> hold(m_mutex);
        for (;;) {
            m_wake.wait(hold, [this] { return m_closed || !m_tasks.empty(); });
            if (m_closed)
                return;  // the process is ending: what is queued is dropped
            std::function<void()> task = std::move(m_tasks.front());
            m_tasks.pop_front();
            const bool more = !m_tasks.empty();
            hold.unlock();
            // A wake costs its waker many microseconds: the query's thread
            // pays for one.
            if (more)
                m_wake.notify_one();
            task();
            task = nullptr;  // what it held goes before the next wait
            hold.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    std::vector<std::thread> m_threads;
    bool m_closed = false;
};

}  // namespace

CWheelStampLook::CWheelStampLook(int folderFd, std::vector<uint32_t> docs, unsigned helpers)
{
    // Without a descriptor of their own the helpers stay out: the engine's
    // may be closed before a helper is done.
    const int fd = folderFd >= 0 && helpers > 0 && !docs.empty() ? ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0) : -1;
    m_shared = std::make_shared<SShared>(fd, std::move(docs));
    if (fd >= 0) {
        std::shared_ptr<SShared> shared = m_shared;
        (void)CHelperThreads::Get().Post([shared] { shared->Help(); }, helpers);  // with no helper, Take makes every look itself
    }
}

CWheelStampLook::~CWheelStampLook() { Stop(); }

bool CWheelStampLook::Take(uint32_t doc, int folderFd, bool& found, wordplaces::SFileStamp& stamp)
{
    SShared& s = *m_shared;
    const auto at = std::lower_bound(s.docs.begin(), s.docs.end(), doc);
    if (at == s.docs.end() || *at != doc)
        return false;
    const size_t k = size_t(at - s.docs.begin());
    uint8_t state = SShared::kWaiting;
    if (s.state[k].compare_exchange_strong(state, SShared::kLooking, std::memory_order_acq_rel)) {
        s.Look(k, folderFd);
    } else if (state == SShared::kLooking) {
        // A helper is looking, and may be put off the processor mid-look:
        // a look of this thread's own is as good and never waits.
        struct stat st {};
        found = folderFd >= 0 &&
                platform::fs::Current().StatAt(folderFd, indexfiles::WheelRows(doc).c_str(), &st) == 0;
        stamp = found ? wordplaces::StampOf(st) : wordplaces::SFileStamp{};
        return true;
    }
    found = s.looks[k].found;
    stamp = s.looks[k].stamp;
    return true;
}

void CWheelStampLook::Stop()
{
    // A look under way is waited for: no helper is in the file layer
    // after the query, whose file system a test may take away.
    m_shared->stop.store(true);
    while (m_shared->helping.load() != 0)
        std::this_thread::yield();
}
