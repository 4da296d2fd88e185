// The check of a process-wide object that is meant for one thread (the
// managers' GetInstance, the event bus): the first call remembers its
// thread, and a later call from another thread is a programmer error that
// ends the program at once, naming the function, in every build. The check
// is one atomic load and a compare of thread ids, cheap enough for any
// build; it is on in optimised builds too, where the test suite runs, so
// that a violation cannot pass unseen there.
//
// Each use of QV_ASSERT_ONE_THREAD() has a record of its own, so put it in
// the one function that hands the object out.
#pragma once

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace qvdebug {

class COneThreadCheck {
public:
    void Check(const char* function)
    {
        const std::thread::id me = std::this_thread::get_id();
        std::thread::id owner = m_owner.load(std::memory_order_relaxed);
        if (owner == me)
            return;
        // The first call claims the object; the others compare.
        if (owner == std::thread::id{} && m_owner.compare_exchange_strong(owner, me))
            return;
        std::fprintf(stderr, "%s: a one-thread object was used from a second thread\n", function);
        std::abort();
    }

private:
    std::atomic<std::thread::id> m_owner{};
};

}  // namespace qvdebug

#define QV_ASSERT_ONE_THREAD()                            \
    do {                                                  \
        static ::qvdebug::COneThreadCheck qvOneThread;    \
        qvOneThread.Check(__PRETTY_FUNCTION__);           \
    } while (0)
