// The debug-build check of a process-wide object that is meant for one
// thread (the managers' GetInstance, the event bus): the first call
// remembers its thread, and a later call from another thread fails an
// assertion. Release builds (NDEBUG) compile it to nothing.
//
// Each use of QV_ASSERT_ONE_THREAD() has a record of its own, so put it in
// the one function that hands the object out.
#pragma once

#ifdef NDEBUG

#define QV_ASSERT_ONE_THREAD() \
    do {                       \
    } while (0)

#else

#include <atomic>
#include <cassert>
#include <thread>

namespace qvdebug {

class COneThreadCheck {
public:
    void Check()
    {
        const std::thread::id me = std::this_thread::get_id();
        std::thread::id owner{};
        // The first call claims the object; the others compare.
        if (m_owner.compare_exchange_strong(owner, me))
            return;
        assert(owner == me && "a one-thread object was used from a second thread");
    }

private:
    std::atomic<std::thread::id> m_owner{};
};

}  // namespace qvdebug

#define QV_ASSERT_ONE_THREAD()                            \
    do {                                                  \
        static ::qvdebug::COneThreadCheck qvOneThread;    \
        qvOneThread.Check();                              \
    } while (0)

#endif
