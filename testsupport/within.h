// A call that must end within a bound of seconds. Header only.
//
// RunWithin runs the call on the calling thread (so objects that belong to
// one thread stay on theirs) while a watchdog thread waits at most
// `seconds` for it. Past the bound the watchdog stops the test program at
// once (abort) with a message naming what did not end: a call stuck inside
// a library cannot be ended from outside, and the rest of the run would
// only hang behind it. Answers the seconds the call took.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace qvtest {

template <class Call>
double RunWithin(double seconds, const char* what, Call&& call)
{
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                      std::chrono::duration<double>(seconds));
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (!ended.wait_until(lock, deadline, [&] { return done; })) {
            std::fprintf(stderr, "FAILED: %s did not end within %.0f s\n", what, seconds);
            std::fflush(stderr);
            std::abort();
        }
    });
    struct Ending {
        std::mutex& mutex;
        std::condition_variable& ended;
        bool& done;
        std::thread& watchdog;
        ~Ending()
        {
            {
                std::lock_guard<std::mutex> lock(mutex);
                done = true;
            }
            ended.notify_one();
            watchdog.join();
        }
    } ending{mutex, ended, done, watchdog};
    call();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace qvtest
